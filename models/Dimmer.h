#pragma once

// The dimmer channels. A plain dimmer follows the dimmer status frame
// (0xEE, level in data byte 2); a variable dimmer follows 0xB8 and 0xEE
// addressed to its Id (state in data byte 2, level in data byte 3) and keeps
// the settings of the variable-dimmer modules: presets, master, dim curve,
// load mode, delays and minimum level.

#include "core/Channel.h"
#include "core/ModuleInterfaces.h"

#include <array>
#include <cstdint>

class TDimmer : public TChannel, public IDimmerLevel, public IDimable
{
public:
    TDimmer(TChannels *owner, std::uint8_t id);

    // Percent, as the module last reported it.
    int GetLevel() const { return m_level; }
    int GetDimmerLevel() const override { return m_level; }

    // 0xEE dimmer status (DimmerStatusReceived); anything else goes to the base.
    void HandlePacket(const TPacket &packet) override;
    bool IsActive() const override { return m_level != 0; }
    // Level := data byte 2, whatever data byte 1 holds.
    virtual void DimmerStatusReceived(const TPacket &packet);

protected:
    void SetLevel(int value) { m_level = value; }

private:
    int m_level = 0;
};

class TVariableDimmer : public TDimmer, public IChannelState
{
public:
    static constexpr int PresetCount = 14;
    // Presets 0 to 12 are kept in memory.
    static constexpr int StoredPresetCount = 13;
    static constexpr int NoPreset = 255;

    TVariableDimmer(TChannels *owner, std::uint8_t id);

    // Index 0 to 13; any other index raises an Exception.
    int GetPreset(int index) const;
    void SetPreset(int index, int value);
    // Every preset 255 (no preset).
    void ClearPresets();

    std::uint8_t GetMaster() const { return m_master; }
    void SetMaster(std::uint8_t value) { m_master = value; }
    bool GetLogCurve() const { return m_logCurve; }
    void SetLogCurve(bool value) { m_logCurve = value; }
    // 0 or 1: XDV4 0-10 V or 1-10 V control; XDV1D and XDV1E resistive or inductive load.
    int GetMode() const { return m_mode; }
    void SetMode(int value) { m_mode = value; }
    // Raw memory bytes; the editors show 0 to 3 seconds (ByteToLevel).
    int GetStartDelay() const { return m_startDelay; }
    void SetStartDelay(int value) { m_startDelay = value; }
    int GetSwitchOffDelay() const { return m_switchOffDelay; }
    void SetSwitchOffDelay(int value) { m_switchOffDelay = value; }
    // XDV1D and XDV1E: minimum offset in percent. XDV4: minimum control voltage.
    int GetMinLevel() const { return m_minLevel; }
    void SetMinLevel(int value) { m_minLevel = value; }
    TChannelState GetState() const { return m_state; }
    TChannelState GetChannelState() const override { return m_state; }

    // 0xB8 and 0xEE go to DimmerStatusReceived; anything else to the base.
    void HandlePacket(const TPacket &packet) override;
    // Only a frame naming the Id: state from data byte 2 (0-3, any other
    // value keeps it), level from data byte 3.
    void DimmerStatusReceived(const TPacket &packet) override;

private:
    std::array<int, PresetCount> m_presets;
    std::uint8_t m_master = 0;
    bool m_logCurve = false;
    int m_mode = 0;
    int m_startDelay = 0;
    int m_switchOffDelay = 0;
    int m_minLevel = 0;
    TChannelState m_state = csNormal;
};

// Typed views over a module's dimmers.
class TDimmers : public TSubChannels
{
public:
    using TSubChannels::TSubChannels;
    // Raises an Exception when the channel there is no dimmer.
    TDimmer *GetItem(int index) const;
};

class TVariableDimmers : public TSubChannels
{
public:
    using TSubChannels::TSubChannels;
    // Raises an Exception when the channel there is no variable dimmer.
    TVariableDimmer *GetItem(int index) const;
};
