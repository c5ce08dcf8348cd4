#pragma once

// The variable-dimmer modules: XDV4 (four channels, 1024 bytes) and the
// single dimmers XDV1D and XDV1E (256 bytes). Each channel has a 256-byte
// block with its action records, presets and settings; the module fields
// (caption, dim speed, terminator, layer) appear with the extended maps. The
// maps are field tables chosen by build (XDV4Maps, XDV1DMaps).

#include "core/Module.h"
#include "models/Dimmer.h"

#include <memory>
#include <span>

// One variable-dimmer map from a first build on. Offsets of the channel
// fields are relative to the channel's block, those of the module fields
// absolute; -1 where the map has no such field.
struct TVariableDimmerMap
{
    int FirstBuild;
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

// Basic map up to 5171 (records capped at 35: 214-221 are the module's own),
// extended from 5172, with the dim speed from 6421.
std::span<const TVariableDimmerMap> XDV4Maps();
// Basic map up to 5135, extended from 5136, with the dim speed from 6421.
std::span<const TVariableDimmerMap> XDV1DMaps();
const TVariableDimmerMap &VariableDimmerMapFor(std::span<const TVariableDimmerMap> maps, int build);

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
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

    // The map table of the model.
    virtual std::span<const TVariableDimmerMap> GetMaps() const = 0;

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
    TXDV4();

    int GetMemorySize() const override { return 4 * BlockSize; }
    // Bytes 214-221 of every block stay the module's own, at every build.
    void BuildChanged() override;
    std::span<const TVariableDimmerMap> GetMaps() const override { return XDV4Maps(); }
};

class TXDV1D : public TXDVV
{
public:
    TXDV1D();

    // The extended map (build above 5135).
    static bool IsExtendedMap(int build);

    int GetMemorySize() const override { return BlockSize; }
    // Mode 1 (inductive load) and minimum level 0.
    void ResetToDefaults() override;
    std::span<const TVariableDimmerMap> GetMaps() const override { return XDV1DMaps(); }

protected:
    explicit TXDV1D(TModuleType typeId);
};

class TXDV1E : public TXDV1D
{
public:
    TXDV1E();
};
