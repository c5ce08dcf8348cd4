#pragma once

// The second-generation relay modules (1280 bytes, one 256-byte block per
// relay, five relays of which the last or the last four are virtual): XRL4B,
// XRL4C, XRL1B, XRL1C, and XRL1D with its external input. Their build comes
// with a serial number in the module-type answer; the map changes at 5129
// (XRL2Layouts); XRL1D has one map of its own.

#include "core/Module.h"
#include "models/ModelRegistry.h"
#include "models/Relay.h"

#include <memory>

// The block layout of the second-generation relays in one layout of the build table.
struct TXRLV2Layout
{
    // Bytes of the action records at the start of each block.
    int RecordSize;
    // Inverted: 0x00 inverted, 0xFF not.
    int InvertedOffset;
    // Module caption pieces, terminator and layer are stored.
    bool StoresModule;
};

class TXRL_V2 : public TModule
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "records 234"}, {5129, "records 216, module fields"}};
    static const TXRLV2Layout Layouts[];
    static constexpr int RelayCount = 5;
    static constexpr int BlockSize = 256;
    static constexpr int ModuleCaptionPiece = 13;
    // The module caption: a piece in each relay block.
    static constexpr int ModuleCaptionSize = RelayCount * ModuleCaptionPiece;

    ~TXRL_V2() override;

    TRelays &Relays() { return *m_relays; }

    // Serial from data bytes 2 and 3, build from 5 and 6; a shorter answer
    // changes nothing.
    void ModuleTypeReceived(const TPacket &packet) override;
    // The caption takes ModuleCaptionSize characters where the build's
    // layout stores it, any length elsewhere.
    void BuildChanged() override;
    int GetMemorySize() const override { return RelayCount * BlockSize; }
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

protected:
    // The most-derived constructor runs Init, CreateChannels and ResetToDefaults.
    TXRL_V2() = default;
    // Five relays, the fifth virtual; a single-relay model makes relays 2 to 5 virtual.
    void CreateChannels(bool singleRelay);

    // Reads the serial and the build; false for an answer too short for them.
    bool ReadTypeAnswer(const TPacket &packet);
    // Whether the layout of Build stores the module caption, terminator and layer.
    virtual bool KeepsModuleFields(int build) const;
    // Per relay block: the action records at its start, the relay caption at
    // 240 and, at an offset of 0 or more, the Inverted flag; the encoder also
    // zeroes ZeroFirst..ZeroLast of each block when ZeroFirst is 0 or more.
    void DecodeRelayBlocks(int recordSize, int invertedOffset);
    void EncodeRelayBlocks(int recordSize, int invertedOffset, int zeroFirst, int zeroLast);
    // The module caption from pieces of 13 characters at Offset of each block.
    void DecodeModuleCaption(int offset);
    void EncodeModuleCaption(int offset);

private:
    bool m_singleRelay = false;
    std::unique_ptr<TRelays> m_relays;
};

class TXRL4B : public TXRL_V2
{
public:
    TXRL4B();
};

class TXRL4C : public TXRL_V2
{
public:
    TXRL4C();
};

class TXRL1B : public TXRL_V2
{
public:
    TXRL1B();
};

class TXRL1C : public TXRL_V2
{
public:
    TXRL1C();
};

class TXRL1D : public TXRL_V2, public IModuleLongPressedDelay
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "records 210, input"}};
    TXRL1D();

    TXRL1DInput &Input() { return *m_input; }

    std::uint8_t GetModuleLongPressedDelay() const override { return m_longPressedDelay; }
    void SetModuleLongPressedDelay(std::uint8_t level) override { m_longPressedDelay = level; }

    // As the other second-generation models, then the terminator from bit 0
    // of data byte 7 (which this model does not keep).
    void ModuleTypeReceived(const TPacket &packet) override;
    int GetMaxActions() const override { return 175; }
    bool KeepsModuleFields(int) const override { return true; }
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    bool SupportsTerminator() const override { return false; }

private:
    TXRL1DInput *m_input = nullptr;
    std::uint8_t m_longPressedDelay = 0;
};
