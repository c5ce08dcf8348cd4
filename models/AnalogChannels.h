#pragma once

// The channels of the analog module XAI4, all on its main address.
//
// Alarm outputs (Id 1 shl k, InternalId k + 1) are switched by threshold
// conditions on the inputs' values; they report like push buttons:
//   0x00: [0x00, pressed bits, released bits, long-pressed bits]
//   0xED: [0xED, on bits, locked bits, program-steps-off bits, ...]
//
// Analog inputs (Id and InternalId 9..12) turn a raw 24-bit reading into a
// value through their calibration curve. Their frames carry the InternalId
// in data 1; the program sends, priority low, to the main address:
//   [0xE4, id, 0x11, sensor type]          sensor type
//   [0xE3, id, sleep time hi, lo]           default sleep time
//   [0xE5, id, 0x00]                        readout request (-> 0xA9)
//   [0xE5, id, interval]                    auto-send interval
//   [0xBA, id, i]                           calibration word i request (-> 0xBB)
//   [0xE4, id, i, lo, hi]                   calibration word i, i = 0..10
//   [0xDE | 0xDD | 0xDC | 0xDB, id, 0, 0]   sensor mode 0..3
// and the module answers:
//   0xA9: [0xA9, id, sensor type, raw hi, mid, lo]
//   0xEA: [0xEA, id, flags, ?, ?, interval]; flags bits 0-1 sensor type,
//         4-5 mode, 6 locked, 7 off the program steps
//   0xBB: [0xBB, id, i, lo, hi]
//
// Analog outputs (13..16) only carry a caption.

#include "core/AnalogInput.h"
#include "core/Channel.h"
#include "core/ModuleInterfaces.h"
#include "models/AnalogCalibration.h"
#include "models/TypedSubChannels.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TAnalogInChannel;
class TXAI4;

// One threshold condition of an alarm output. A level mode of 0 stores the
// limit as a raw reading of the input's curve; 1..4 as the input's
// Mode1..Mode4 plus an offset of round(offset x 10^DecimalPoints); 15 means
// no level (limit 0).
struct TAnalogAlarmCondition
{
    TAnalogInChannel *Sensor = nullptr;
    std::uint8_t Operator = 0;   // how the conditions of one output combine: 0 or, 1 and
    std::uint8_t Comperator = 0; // TAlarmComperator: 0 greater or equal, 1 less than
    std::uint8_t ActivationMode = 0;
    std::uint8_t DeactivationMode = 0;
    int ActivationLimit = 0; // signed 24 bits
    int DeActivationLimit = 0;
    std::uint8_t ActivationTime = 0; // seconds
    std::uint8_t DeActivationTime = 0;
};

// The owning list of one output's conditions.
class TAnalogAlarmConditions
{
public:
    TAnalogAlarmCondition *Add();
    void Clear() { m_items.clear(); }
    // Takes the condition out and frees it; one not in the list is ignored.
    void Remove(const TAnalogAlarmCondition *condition);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises ERangeError for an index out of range.
    TAnalogAlarmCondition *GetItem(int index) const;

private:
    std::vector<std::unique_ptr<TAnalogAlarmCondition>> m_items;
};

class TAnalogAlarmOutput : public TChannel, public IButtonStatus, public IChannelProgramSteps, public ILockable
{
public:
    TAnalogAlarmOutput(TChannels *owner, int index);

    TPushButtonStatus GetStatus() const { return m_status; }
    // Notifies only on a change.
    void SetStatus(TPushButtonStatus value);
    bool GetLocked() const override { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }
    bool GetProgramStepsEnabled() const override { return m_programStepsEnabled; }
    void SetProgramStepsEnabled(bool value) { m_programStepsEnabled = value; }
    bool SupportsProgramSteps() const override { return true; }
    TPushButtonStatus GetButtonStatus() const override { return m_status; }
    TAnalogAlarmConditions &AlarmConditions() { return m_conditions; }
    const TAnalogAlarmConditions &AlarmConditions() const { return m_conditions; }

    // 0x00 and 0xED; other frames are ignored, short ones change nothing.
    void HandlePacket(const TPacket &packet) override;
    bool IsActive() const override { return m_status != bsReleased; }
    // Inherited, conditions cleared, on the program steps, unlocked.
    void Reset() override;

private:
    TPushButtonStatus m_status = bsReleased;
    bool m_locked = false;
    bool m_programStepsEnabled = true;
    TAnalogAlarmConditions m_conditions;
};

class TAnalogInChannel : public TChannel,
                         public ILockable,
                         public ISensorMode,
                         public IChannelProgramSteps,
                         public IAutoSendInterval,
                         public IAnalogInput
{
public:
    static constexpr int CalibrationWordCount = 11;
    static constexpr int ModeCount = 4;
    static constexpr int UnitCharacterSize = 6;

    TAnalogInChannel(TChannels *owner, int index);

    TXAI4 *Parent() const;

    int GetCurrentValue() const { return m_currentValue; }
    // The module reported its reading (a raw-data frame) since the input was
    // made or reset; until then GetCurrentValue is a placeholder.
    bool HasCurrentValue() const { return m_currentValueRead; }
    // GetSensorType (IAnalogInput) gives the TSensorType ordinal as the
    // module reported it, possibly above stPeriod.
    void SetSensorType(TSensorType value) { m_sensorType = value; }
    void SetSensorMode(TSensorMode) override;
    TSensorMode GetSensorMode() const override { return m_sensorMode; }
    int GetSleepTime() const { return m_sleepTime; }
    void SetSleepTime(int value) { m_sleepTime = value; }
    int GetAutoSendSleepTimeInterval() const { return m_autoSendSleepTimeInterval; }
    void SetAutoSendSleepTimeInterval(int value) { m_autoSendSleepTimeInterval = value; }
    void SetUnitCharacter(const QString &value) { m_unitCharacter = value; }
    // Mode levels (raw counts) and names, Mode 0..3.
    int GetMode(int mode) const { return m_modes.at(static_cast<size_t>(mode)); }
    void SetMode(int mode, int value) { m_modes.at(static_cast<size_t>(mode)) = value; }
    QString GetNameMode(int mode) const { return m_modeNames.at(static_cast<size_t>(mode)); }
    void SetNameMode(int mode, const QString &value) { m_modeNames.at(static_cast<size_t>(mode)) = value; }
    // The factory calibration words 0..10 and whether each came from the module.
    int GetCalibrationData(int index) const { return m_calibration.at(static_cast<size_t>(index)); }
    void SetCalibrationData(int index, int value) { m_calibration.at(static_cast<size_t>(index)) = value; }
    bool GetCalibrationDataRecv(int index) const { return m_calibrationRecv.at(static_cast<size_t>(index)); }
    // The word as the module gave it (or a project file kept it): value and received flag.
    void ReceiveCalibrationData(int index, int value);
    // All eleven words came from the module.
    bool GetReceivedCalibrationData() const;
    // More than one configuration point.
    bool GetIsConfigured() const { return m_analogData.ConfigurationPoints().GetCount() > 1; }
    int GetLowestRaw() const { return 0; }
    // By sensor type: 40000 voltage, 4000 current, 8000 resistance, 0xFFFFFF period.
    int GetHighestRaw() const;
    TAnalogData &AnalogData() { return m_analogData; }
    const TAnalogData &AnalogData() const { return m_analogData; }
    void SetLocked(bool value) { m_locked = value; }
    void SetProgramStepsEnabled(bool value) { m_programStepsEnabled = value; }

    // Raw count to electrical value and back by the sensor type's step
    // (0.25, 5, 0.25, 0.5); both 0 for a sensor type above 3.
    double RawToMeasurement(int raw) const;
    int MeasurementToRaw(double value) const;

    void SendSensorType();
    void SendSleepTime();
    void RequestSensorReadout();
    void RequestCalibrationData();
    // Raises, sending nothing, when a word does not fit 16 bits.
    void SendCalibrationData();
    // The same check alone.
    void CheckCalibrationData() const;
    void SendSensorMode(TSensorMode mode);

    // Capabilities
    bool GetLocked() const override { return m_locked; }
    bool GetProgramStepsEnabled() const override { return m_programStepsEnabled; }
    bool SupportsProgramSteps() const override { return true; }
    int GetAutoSendFlags() const override { return 0x0139; }
    int GetAutoSendInterval() const override { return m_autoSendInterval; }
    void SetAutoSendInterval(int value) override { m_autoSendInterval = value; }
    // Kind 3: AutoSendSleepTimeInterval, kind 8: 4, any other kind 0.
    int GetAutoSendParameter(int kind) const override;
    // Kind 3 sets AutoSendSleepTimeInterval; other kinds are ignored.
    void SetAutoSendParameter(int kind, int value) override;
    int GetSensorType() const override { return m_sensorType; }
    QString GetUnitCharacter() const override { return m_unitCharacter; }
    int GetDecimals() const override { return m_analogData.GetDecimalPoints(); }
    int GetRawOffset() const override { return m_analogData.GetCalibrationOffset(); }
    double RawToValue(int raw, int offset) const override;

    // 0xA9, 0xEA and 0xBB for this input (data 1 = InternalId).
    void HandlePacket(const TPacket &packet) override;
    // The sensor type, then the sleep time (the module base then sends the interval).
    void AfterLoad() override;
    // The values of a new input; the curve's decimals and the calibration
    // words stay.
    void Reset() override;

private:
    void Send(std::initializer_list<std::uint8_t> data);

    int m_currentValue = 0;
    bool m_currentValueRead = false;
    std::uint8_t m_sensorType = stVoltage;
    TSensorMode m_sensorMode = smSafe;
    int m_autoSendInterval = 4;
    int m_autoSendSleepTimeInterval = 60;
    int m_sleepTime = 1;
    QString m_unitCharacter;
    std::array<int, ModeCount> m_modes{};
    std::array<QString, ModeCount> m_modeNames;
    std::array<int, CalibrationWordCount> m_calibration{};
    std::array<bool, CalibrationWordCount> m_calibrationRecv{};
    bool m_locked = false;
    bool m_programStepsEnabled = true;
    TAnalogData m_analogData;
};

class TAnalogOutChannel : public TChannel
{
public:
    TAnalogOutChannel(TChannels *owner, int index);
    bool GetDisabled() const override { return true; }
};

class TAnalogAlarmOutputs : public TTypedSubChannels<TAnalogAlarmOutput>
{
public:
    using TTypedSubChannels::TTypedSubChannels;
};

class TAnalogInChannels : public TTypedSubChannels<TAnalogInChannel>
{
public:
    using TTypedSubChannels::TTypedSubChannels;
    // Some input has a curve.
    bool IsAnyConfigured() const;
};

class TAnalogOutChannels : public TTypedSubChannels<TAnalogOutChannel>
{
public:
    using TTypedSubChannels::TTypedSubChannels;
};
