#pragma once

// The variable-dimmer modules: XDV4 (four channels, 1024 bytes) and the
// single dimmers XDV1D and XDV1E (256 bytes). Each channel has a 256-byte
// block with its action records, presets and settings; the module fields
// (caption, dim speed, terminator, layer) appear with the extended maps. The
// maps are field tables chosen by build (XDV4Maps, XDV1DMaps).

#include "core/Module.h"
#include "models/Dimmer.h"
#include "models/ModelRegistry.h"

#include <memory>

// One variable-dimmer map of a build table. Offsets of the channel
// fields are relative to the channel's block, those of the module fields
// absolute; -1 where the map has no such field.
struct TVariableDimmerMap
{
    int RecordSize;
    int Presets;
    int Filler; // written 0xFF
    int LogCurve;
    int Mode;
    int StartDelay;
    int SwitchOffDelay;
    int Master;
    int MinLevel;
    bool MinLevelAsVoltage; // 255 - MinLevel x 2.55, else the raw percent
    int CaptionPieces;      // 16 characters of the module caption per block
    int ModuleCaption;      // the whole module caption (64 characters) in block 0
    int DimSpeed;
    int Terminator;
    int Layer;              // low byte, high byte
};


// The XDV4 minimum-level byte: 255 - MinLevel x 2.55 and back, each rounded
// half to even; MinLevel is held to 0..100.
std::uint8_t MinLevelToByte(int minLevel);
int ByteToMinLevel(std::uint8_t value);

class TXDVV : public TModule
{
public:
    static constexpr int BlockSize = 256;

    ~TXDVV() override;

    TVariableDimmers &Dimmers() { return *m_dimmers; }
    TDimSpeed GetDimSpeed() const { return m_dimSpeed; }
    void SetDimSpeed(TDimSpeed value) { m_dimSpeed = value; }

    // Serial from data bytes 2 and 3, build from 5 and 6; a shorter answer
    // changes nothing.
    void ModuleTypeReceived(const TPacket &packet) override;
    // The caption takes the characters the build's map keeps of it (the
    // pieces of every block, or the whole caption), any length where it
    // keeps none.
    void BuildChanged() override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

    // The map of the model at Build.
    virtual const TVariableDimmerMap &MapFor(int build) const = 0;

protected:
    // The most-derived constructor runs Init, CreateChannels and ResetToDefaults.
    TXDVV() = default;
    void CreateChannels(int channelCount);

private:
    std::unique_ptr<TVariableDimmers> m_dimmers;
    TDimSpeed m_dimSpeed = dsFast;
};

class TXDV4 : public TXDVV
{
public:
    // The basic map holds 35 records: 214-221 are the module's own.
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "basic"}, {5172, "extended"}, {6421, "extended with dim speed"}};
    static const TVariableDimmerMap Maps[];

    TXDV4();

    int GetMemorySize() const override { return 4 * BlockSize; }
    // Bytes 214-221 of every block stay the module's own, at every build.
    void BuildChanged() override;
    const TVariableDimmerMap &MapFor(int build) const override { return Maps[LayoutIndexOf(BuildLayouts, build)]; }
};

class TXDV1D : public TXDVV
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "basic"}, {5136, "extended"}, {6421, "extended with dim speed"}};
    static const TVariableDimmerMap Maps[];

    TXDV1D();

    // The extended map (build above 5135).
    static bool IsExtendedMap(int build);

    int GetMemorySize() const override { return BlockSize; }
    // Mode 1 (inductive load) and minimum level 0.
    void ResetToDefaults() override;
    const TVariableDimmerMap &MapFor(int build) const override { return Maps[LayoutIndexOf(BuildLayouts, build)]; }

protected:
    explicit TXDV1D(TModuleType typeId);
};

class TXDV1E : public TXDV1D
{
public:
    TXDV1E();
};
