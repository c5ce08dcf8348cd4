#pragma once

// Thermostat and temperature channels shared by the room thermostat and the
// panels that contain one. A temperature travels as one byte in half-degree
// steps (core/Conversions.h); the frames go to the module's main address
// with the low priority:
//   [0xE4, index, value]  set one setting      [0xE5, interval] auto-send interval
//   [0xDE|0xDD|0xDC|0xDB, 0, 0] safe, night, day, comfort mode
//   [0xDF, 0xFF] cooling, [0xE0, 0xFF] heating  [0xE7, 0x00] request the settings
// and the module reports with 0xE6 (temperature), 0xE9 (settings, interval in
// data 7) and 0xEA (mode byte, options, outputs, temperature, target).

#include "core/Channel.h"
#include "core/Enums.h"
#include "core/ModuleInterfaces.h"
#include "core/TemperatureAlarm.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class TPacket;

// The preset temperature of each thermostat mode, indexed by TSensorMode.
class TTemperatureSet
{
public:
    TTemperatureSet() = default;
    TTemperatureSet(double safe, double night, double day, double comfort) : m_values{safe, night, day, comfort} {}

    // The presets a thermostat starts with.
    static TTemperatureSet DefaultHeating() { return {5.0, 15.0, 20.0, 22.0}; }
    static TTemperatureSet DefaultCooling() { return {36.0, 26.0, 23.0, 21.0}; }

    // Raise an Exception for an index outside 0..3.
    double GetTemperature(int index) const;
    void SetTemperature(int index, double value);

    bool operator==(const TTemperatureSet &) const = default;

private:
    std::array<double, 4> m_values{};
};

// The allowed target range of heating or of cooling.
class TTemperatureRange
{
public:
    double Minimum = 0.0;
    double Maximum = 0.0;

    bool operator==(const TTemperatureRange &) const = default;
};

// Alarm temperatures 1 to 4 of the first kind.
class TTemperatureAlarms
{
public:
    // Raise an Exception for an index outside 0..3.
    double GetAlarmTemperature(int index) const;
    void SetAlarmTemperature(int index, double value);

private:
    std::array<double, 4> m_values{};
};

// Owning list of alarms of the second kind.
class TTemperatureAlarms_V2
{
public:
    explicit TTemperatureAlarms_V2(int count = 0);

    TTemperatureAlarm_V2 *Add();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    TTemperatureAlarm_V2 *GetAlarm(int index) const;

private:
    std::vector<std::unique_ptr<TTemperatureAlarm_V2>> m_items;
};

// The auto-send interval of a temperature channel: code 0 unknown, 1-4
// never, 5-9 on every change, 10-255 every that many seconds. Sent with
// 0xE5 to the module's main address; it takes no parameters.
class TTemperatureAutoSend : public IAutoSendInterval
{
public:
    int GetAutoSendFlags() const override { return 0x0101; }
    int GetAutoSendInterval() const override { return AutoSendInterval; }
    void SetAutoSendInterval(int value) override { AutoSendInterval = value; }
    int GetAutoSendParameter(int) const override { return 0; }
    void SetAutoSendParameter(int, int) override {}

    int AutoSendInterval = 0;
};

// Frames and status bytes the thermostat channels share.
namespace thermostat {

// Data bytes of a 0xEA status: 1 mode byte, 2 options, 3 outputs, 4 temperature, 5 target.
constexpr int StatusSize = 6;

// Command of the mode frame: 0xDE safe, 0xDD night, 0xDC day, 0xDB comfort.
std::uint8_t SensorModeCommand(TSensorMode mode);
// Bits 4-6 of a 0xEA mode byte: none set is safe, bit 4 night, bit 5 day,
// bit 6 comfort; any other combination leaves Current.
TSensorMode ModeFromStatus(std::uint8_t modeByte, TSensorMode current);
// A frame with the low priority to the main address of the channel's module.
void Send(TChannel &channel, std::initializer_list<std::uint8_t> data);
// The 0xE4 frame of one setting.
void SendSetting(TChannel &channel, int index, std::uint8_t value);
// 0xE6 sets Temperature from data 1, marks it Read and notifies the channel;
// 0xE9 sets the interval from data 7 and notifies the module, then the
// channel. True when the frame was one of them; a frame too short for its
// byte changes nothing.
bool HandleTemperatureReport(TChannel &channel, const TPacket &packet, double &temperature, bool &read,
                             int &interval);

} // namespace thermostat

// One output of a thermostat: heater, boost heater, pump, cooler or one of
// the four alarms. Status bsPressed means the output is on.
class TTemperatureOutput : public TChannel, public IButtonStatus
{
public:
    TTemperatureOutput(TChannels *owner, std::uint8_t id);

    TPushButtonStatus GetStatus() const { return m_status; }
    // Stores and notifies only when the value differs.
    void SetStatus(TPushButtonStatus value);
    TPushButtonStatus GetButtonStatus() const override { return m_status; }

    // 0x00 button status (on when data 1 holds the Id, else off when data 2
    // does) and 0xEA (on when data 3 holds the Id).
    void HandlePacket(const TPacket &packet) override;
    bool IsActive() const override { return m_status == bsPressed; }
    // The base reset; the output is off.
    void Reset() override;

private:
    TPushButtonStatus m_status = bsReleased;
};

// The typed view over a thermostat's eight outputs.
class TTemperatureOutputs : public TSubChannels
{
public:
    using TSubChannels::TSubChannels;
    // Raises an Exception when the channel there is no thermostat output.
    TTemperatureOutput *GetItem(int index) const;
};

// The thermostat of a panel: presets, ranges, alarms and eight outputs. The
// panel model adds it to its channel list, then calls CreateOutputs once,
// and keeps the values in its own memory map.
class TTemperatureSensorWithOutputs : public TChannel,
                                      public TTemperatureAutoSend,
                                      public IChannelProgramSteps,
                                      public ITemperatureReading,
                                      public ITemperatureTarget,
                                      public ISensorMode
{
public:
    // Positions of the outputs.
    enum { HeaterOutput = 0, BoostOutput = 1, PumpOutput = 2, CoolerOutput = 3, OutputCount = 8 };

    // Creates the owned objects; neither resets nor creates the outputs.
    TTemperatureSensorWithOutputs(TChannels *owner, std::uint8_t id);
    ~TTemperatureSensorWithOutputs() override;

    // Appends the eight outputs to the owner list, local, on the module's
    // address slot AddressIdx, and makes Outputs the view over them.
    void CreateOutputs(int addressIdx);
    // Nil until CreateOutputs.
    TTemperatureOutputs *GetOutputs() const { return m_outputs.get(); }

    double Target = 0.0;
    // Target holds the module's target (a status came in).
    bool TargetRead = false;
    double Temperature = 0.0;
    // Temperature holds a reading of the module (a status or report came in).
    bool TemperatureRead = false;
    TSensorMode Mode = smSafe;
    TSensorDisposition Disposition = sdHeater;
    bool ModeLocked = false;
    bool UnjamPump = false;
    bool UnjamValve = false;
    int Zone = 0;
    bool RelativeAlarms = false;
    bool DependentAlarms = false;
    int CalibrationGain = 128;
    double CalibrationOffset = 0.0;
    double Hysteresis = 0.5;
    double BoostDifference = 3.0;
    int PumpOnDelay = 0;
    int PumpOffDelay = 0;
    int SleepTime = 60;
    int ValveSwitchingTime = 60;
    TTemperatureRange HeaterRange;
    TTemperatureRange CoolerRange;
    TTemperatureSet HeaterSet;
    TTemperatureSet CoolerSet;
    TTemperatureAlarms Alarms;
    TTemperatureAlarms_V2 Alarms_V2;
    TKeyPress KeyPress = keyLongPress;
    // Set by the panel models from their module status.
    bool ProgramStepsEnabled = true;

    // Output 0 (heater) and output 3 (cooler) are on.
    bool GetHeaterOn() const;
    bool GetCoolerOn() const;

    bool GetProgramStepsEnabled() const override { return ProgramStepsEnabled; }
    bool SupportsProgramSteps() const override { return m_supportsProgramSteps; }
    // A panel model sets it in its reset when its thermostat takes program steps.
    void SetSupportsProgramSteps(bool value) { m_supportsProgramSteps = value; }
    double GetTemperature() const override { return Temperature; }
    bool HasTemperature() const override { return TemperatureRead; }
    double GetTarget() const override { return Target; }
    bool HasTarget() const override { return TargetRead; }
    TSensorMode GetSensorMode() const override { return Mode; }
    void SetSensorMode(TSensorMode mode) override { SendSensorMode(mode); }

    // Senders.
    void SendSetTemperature(int index, std::uint8_t value);
    // Indexes 1-11, 17, 18, 22, 23, 26-28 in this order (not the target).
    void SendSettings();
    void SendSensorMode(TSensorMode mode);
    void SendHeatingMode();
    void SendCoolingMode();
    void SendAutoSendInterval();
    // The same, for callers outside the channel.
    void SendAutoSendIntervalCommand() { SendAutoSendInterval(); }
    void SendRequestSettings();

    // Caption "Capteur tempér." and the defaults; keeps the actions whose
    // subject is this channel.
    void Reset() override;
    void AfterLoad() override;
    // 0xFA with the Id, then the settings request.
    void RequestStatus() override;
    // 0xE6, 0xE9 and 0xEA; other frames go to the outputs on the frame's address.
    void HandlePacket(const TPacket &packet) override;

private:
    std::unique_ptr<TTemperatureOutputs> m_outputs;
    bool m_supportsProgramSteps = false;
};

// The plain measuring channel (motion detectors); the owning model fills
// its values from memory.
class TTemperatureSensor : public TChannel, public TTemperatureAutoSend, public ITemperatureReading
{
public:
    TTemperatureSensor(TChannels *owner, std::uint8_t id);

    double Temperature = 0.0;
    // Temperature holds a reading of the module (a report came in).
    bool TemperatureRead = false;
    double LowTemperatureAlarm = 0.0;
    double HighTemperatureAlarm = 0.0;
    int CalibrationGain = 0;
    double CalibrationOffset = 0.0;
    int Zone = 0;

    double GetTemperature() const override { return Temperature; }
    bool HasTemperature() const override { return TemperatureRead; }
    // 0xE6 and 0xE9; other frames go to the base.
    void HandlePacket(const TPacket &packet) override;
};


// The local-control settings of a panel thermostat with a display (all
// false after Init).
class TThermostat
{
public:
    void Init() { *this = TThermostat(); }

    // "Verrouiller tous les boutons"
    bool LockButtons = false;
    // The mode keys act on a long press ("Pression longue"); false: short
    // press ("Pression courte (défaut)").
    bool LongPressControl = false;
    // A selected mode holds temporarily ("en fonctionnement temporaire");
    // false: until the next program step ("en fonctionnement automatique (défaut)").
    bool TemporaryMode = false;
};
