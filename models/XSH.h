#pragma once

// First-generation blind modules: XSH1 (one blind, 128 bytes) and XSH2 (two
// blinds, 256 bytes, 512 from build 2069). Each blind owns one block of the
// memory: its action mask table (one group of initiators per action code)
// at the block start and its 16-character caption further on. Some builds
// store nothing at all.

#include "core/Module.h"
#include "models/Blind.h"
#include "models/ModelRegistry.h"

#include <array>
#include <iterator>
#include <memory>
#include <span>

// The blocks of one layout; offsets are relative to the blind's block.
struct TXSHLayout
{
    int BlockSize;                    // blind i's block starts at i x BlockSize
    int GroupCount;                   // action mask groups at the block start; 0: nothing is stored
    int GroupSize;                    // bytes per group
    int CaptionOffset;                // the 16-character caption
    std::array<int, 2> MarkerOffsets; // bytes written as 0x05 and never read; -1: none
};

class TXSH : public TModule
{
public:
    TBlinds &Blinds() { return *m_blinds; }
    const TBlinds &Blinds() const { return *m_blinds; }

    // Build from data bytes 3 (high) and 4 (low); a shorter answer keeps it.
    void ModuleTypeReceived(const TPacket &packet) override;
    // Inherited reset; blind i is "Volet i+1" without actions.
    void ResetToDefaults() override;
    int GetMemorySize() const override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

    // The builds at which the model's layout changes, and the layout of
    // each row of that table.
    virtual TBuildLayouts GetBuildLayouts() const = 0;
    virtual std::span<const TXSHLayout> GetLayouts() const = 0;

protected:
    TXSH() = default;
    // The family set-up, run by the most-derived constructor: the module
    // initialiser, the blinds, the view and the defaults.
    void Create(TModuleType typeId, int blindCount);

private:
    const TXSHLayout &Layout(int build) const { return GetLayouts()[LayoutIndexOf(GetBuildLayouts(), build)]; }

    int m_blindCount = 0;
    std::unique_ptr<TBlinds> m_blinds;
};

class TXSH1 : public TXSH
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "4 groups of 28"},
        {1860, "5 groups of 22"},
        {2069, "5 groups of 16 and markers"},
    };
    static constexpr TXSHLayout Layouts[] = {
        {128, 4, 28, 112, {-1, -1}},
        {128, 5, 22, 112, {-1, -1}},
        {128, 5, 16, 112, {95, 111}},
    };
    static_assert(std::size(BuildLayouts) == std::size(Layouts));

    TXSH1() { Create(XSH1, 1); }
    TBuildLayouts GetBuildLayouts() const override { return BuildLayouts; }
    std::span<const TXSHLayout> GetLayouts() const override { return Layouts; }
};

class TXSH2 : public TXSH
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "4 groups of 28"},
        {2051, "nothing stored"},
        {2053, "5 groups of 22"},
        {2067, "nothing stored"},
        {2069, "512 bytes, 5 groups of 40 and markers"},
    };
    static constexpr TXSHLayout Layouts[] = {
        {128, 4, 28, 112, {-1, -1}},
        {128, 0, 0, 0, {-1, -1}},
        {128, 5, 22, 112, {-1, -1}},
        {128, 0, 0, 0, {-1, -1}},
        {256, 5, 40, 240, {223, 239}},
    };
    static_assert(std::size(BuildLayouts) == std::size(Layouts));

    TXSH2() { Create(XSH2, 2); }
    TBuildLayouts GetBuildLayouts() const override { return BuildLayouts; }
    std::span<const TXSHLayout> GetLayouts() const override { return Layouts; }
};
