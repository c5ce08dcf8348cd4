#pragma once

// Capability interfaces of modules and channels. Callers test for them with
// dynamic_cast and raise an error that names the missing capability (the
// accessors of core/Capabilities.h do that for the common cases).

#include "core/Enums.h"

#include <QDateTime>
#include <cstdint>
#include <memory>

class TAlarm;
class TCapParameters;
class TChannel;
class TEnergyCounters;
class TPowerSettings;
class TProgramCollection;
class TRemoteSensors;
class TSolarCalendar;

// The clock of a module: the date and time it last broadcast or received.
class TTimeCollection
{
public:
    explicit TTimeCollection(bool hasDate) : HasDate(hasDate) {}

    std::uint8_t DayOfWeek = 0;
    QDateTime DateTime{QDate(1899, 12, 30), QTime(0, 0), Qt::UTC};
    bool DaylightSaving = false;
    // The module has reported its clock since it was loaded.
    bool HasTime = false;
    // The module keeps a date: the clock window shows date and time, else only the time.
    const bool HasDate;
};

class ITime
{
public:
    virtual ~ITime() = default;
    virtual TTimeCollection &GetTime() = 0;
};

// A module that can be the bus's master clock: only modules with the flag set
// take the clock broadcasts.
class IMasterClock
{
public:
    virtual ~IMasterClock() = default;
    virtual bool GetMasterClock() const = 0;
    virtual void SetMasterClock(bool value) = 0;
};

// ---------------------------------------------------------------------------
// Module capabilities

// Programs: solar calendar, alarm clocks and program steps.
class IPrograms
{
public:
    virtual ~IPrograms() = default;
    virtual TProgramCollection &GetPrograms() = 0;
    // Data index of the program byte in the module's 0xED status frame.
    virtual int GetProgramStatusIndex() const = 0;
};

// Long-pressed time of dual-mode buttons, level 0-2.
class IDualModeLongPressedTime
{
public:
    virtual ~IDualModeLongPressedTime() = default;
    virtual std::uint8_t GetDualModeLongPressedTime() const = 0;
    virtual void SetDualModeLongPressedTime(std::uint8_t level) = 0;
};

// Long-pressed delay, level 0-1.
class IModuleLongPressedDelay
{
public:
    virtual ~IModuleLongPressedDelay() = default;
    virtual std::uint8_t GetModuleLongPressedDelay() const = 0;
    virtual void SetModuleLongPressedDelay(std::uint8_t level) = 0;
};

// Backlight intensity of a module (a byte up to the maximum), or the
// backlight switch of a push button (0 or 1).
class IBacklightIntensity
{
public:
    virtual ~IBacklightIntensity() = default;
    virtual std::uint8_t GetBacklightIntensity() const = 0;
    virtual void SetBacklightIntensity(std::uint8_t value) = 0;
    virtual int GetMaxBacklightIntensity() const { return 255; }
};

class IFeedbackIntensity
{
public:
    virtual ~IFeedbackIntensity() = default;
    virtual std::uint8_t GetFeedbackIntensity() const = 0;
    virtual void SetFeedbackIntensity(std::uint8_t value) = 0;
    // The lowest feedback intensity the model takes (1 on most, 41 on the glass panels).
    virtual int GetFeedbackIntensityLow() const = 0;
    virtual int GetMaxFeedbackIntensity() const = 0;
};

class ILedConnectionType
{
public:
    virtual ~ILedConnectionType() = default;
    virtual std::uint8_t GetLedConnectionType() const = 0;
    virtual void SetLedConnectionType(std::uint8_t value) = 0;
};

// Energy counters of other modules that a panel shows.
class IEnergyCounters
{
public:
    virtual ~IEnergyCounters() = default;
    virtual TEnergyCounters &GetEnergyCounters() = 0;
};

// Temperature sensors a panel shows: its own and those of other modules.
class IRemoteSensors
{
public:
    virtual ~IRemoteSensors() = default;
    virtual bool GetLocalSensorVisible() const = 0;
    virtual void SetLocalSensorVisible(bool value) = 0;
    // The panel's own thermostat channel.
    virtual TChannel *GetLocalSensor() = 0;
    virtual TRemoteSensors &GetRemoteSensors() = 0;
};

class IRemoteAnalogSensors
{
public:
    virtual ~IRemoteAnalogSensors() = default;
    virtual TRemoteSensors &GetRemoteAnalogSensors() = 0;
};

// Tuning of the capacitive touch controller.
class ICapParameters
{
public:
    virtual ~ICapParameters() = default;
    virtual TCapParameters &GetCapParameters() = 0;
    // Takes ownership of the new set and frees the old one.
    virtual void SetCapParameters(std::unique_ptr<TCapParameters> parameters) = 0;
    virtual std::uint8_t GetTouchPrintRevision() const = 0;
    // New sets the caller owns; the medium one is the default.
    virtual std::unique_ptr<TCapParameters> GetPresetMedium() const = 0;
    virtual std::unique_ptr<TCapParameters> GetPresetMinimum() const = 0;
    virtual std::unique_ptr<TCapParameters> GetPresetMaximum() const = 0;
};

// Values sent automatically at an interval (modules and channels).
class IAutoSendInterval
{
public:
    virtual ~IAutoSendInterval() = default;
    // Capability word: bit 0 command 0xE5, bit 1 command 0xAA, bit 5 the
    // interval is sent to the channel's own address.
    virtual int GetAutoSendFlags() const = 0;
    virtual int GetAutoSendInterval() const = 0;
    virtual void SetAutoSendInterval(int value) = 0;
    virtual int GetAutoSendParameter(int kind) const = 0;
    virtual void SetAutoSendParameter(int kind, int value) = 0;
};

// Modules that accept the test-mode command 0xB5.
class ITestMode
{
public:
    virtual ~ITestMode() = default;
    virtual bool GetTestMode() const = 0;
};

class ITemperatureSensor
{
public:
    virtual ~ITemperatureSensor() = default;
    // The module's own temperature channel.
    virtual TChannel *GetSensor() = 0;
    // True when that sensor is a thermostat.
    virtual bool HasSensor() const = 0;
};

// Alarm clocks of a module without programs.
class IClockAlarms
{
public:
    virtual ~IClockAlarms() = default;
    virtual TAlarm &GetAlarm1() = 0;
    virtual TAlarm &GetAlarm2() = 0;
};

// Solar calendar of a module without programs.
class ISunriseSunset
{
public:
    virtual ~ISunriseSunset() = default;
    virtual TSolarCalendar &GetSolarCalendar() = 0;
};

// ---------------------------------------------------------------------------
// Channel capabilities

// Response-time level 0-4 (4: the input is disabled).
class IResponseTime
{
public:
    virtual ~IResponseTime() = default;
    virtual std::uint8_t GetResponseTime() const = 0;
    virtual void SetResponseTime(std::uint8_t level) = 0;
};

// Normal, double and multiple button modes.
class IButtonMode
{
public:
    virtual ~IButtonMode() = default;
    // Bit 0 normal, bit 1 double, bit 2 multiple.
    virtual std::uint8_t GetButtonModeCapability() const = 0;
    virtual std::uint8_t GetButtonMode() const = 0;
    virtual void SetButtonMode(std::uint8_t value) = 0;
    virtual int GetFirstChannelId() const = 0;
    virtual int GetSecondChannelId() const = 0;
    virtual void SetFirstChannelId(int value) = 0;
    virtual void SetSecondChannelId(int value) = 0;
    virtual bool GetAutoReset() const = 0;
    virtual void SetAutoReset(bool value) = 0;
    virtual void ResetChannelIds() = 0;
};

class ILedFeedback
{
public:
    virtual ~ILedFeedback() = default;
    virtual void SetFeedbackDisabled(bool value) = 0;
    virtual void SetFeedbackEvents(std::uint8_t value) = 0;
    virtual void SetHasFeedback(bool value) = 0;
    virtual std::uint8_t GetFeedbackEvents() const = 0;
    virtual bool GetFeedbackDisabled() const = 0;
    virtual bool GetHasFeedback() const = 0;
};

// Energy-counter settings of an input that counts pulses.
class IPowerSettings
{
public:
    virtual ~IPowerSettings() = default;
    // Nil until CreatePowerSettings.
    virtual TPowerSettings *GetPowerSettings() = 0;
    virtual bool HasPowerSettings() const = 0;
    virtual void CreatePowerSettings() = 0;
};

class IButtonStatus
{
public:
    virtual ~IButtonStatus() = default;
    virtual TPushButtonStatus GetButtonStatus() const = 0;
};

class IInvertible
{
public:
    virtual ~IInvertible() = default;
    virtual bool GetInverted() const = 0;
    virtual void SetInverted(bool value) = 0;
    virtual bool GetInvertible() const = 0;
    virtual void SetInvertible(bool value) = 0;
};

// An input that live control may press.
class ISimulatableInput
{
public:
    virtual ~ISimulatableInput() = default;
};

// An output that live control may switch like a relay.
class ISimulatableRelay
{
public:
    virtual ~ISimulatableRelay() = default;
};

class ILockable
{
public:
    virtual ~ILockable() = default;
    virtual bool GetLocked() const = 0;
};

class IChannelProgramSteps
{
public:
    virtual ~IChannelProgramSteps() = default;
    virtual bool GetProgramStepsEnabled() const = 0;
    // The channel takes program steps.
    virtual bool SupportsProgramSteps() const = 0;
};

class IForceable
{
public:
    virtual ~IForceable() = default;
    virtual bool GetForced() const = 0;
};

class IInhibitable
{
public:
    virtual ~IInhibitable() = default;
    virtual bool GetInhibited() const = 0;
};

class IChannelState
{
public:
    virtual ~IChannelState() = default;
    virtual TChannelState GetChannelState() const = 0;
};

// A channel that live control may dim.
class IDimable
{
public:
    virtual ~IDimable() = default;
};

class IDimmerLevel
{
public:
    virtual ~IDimmerLevel() = default;
    // Percent.
    virtual int GetDimmerLevel() const = 0;
};

class ITemperatureReading
{
public:
    virtual ~ITemperatureReading() = default;
    // Degrees Celsius.
    virtual double GetTemperature() const = 0;
    // The module reported a temperature since the channel was made or reset;
    // until then GetTemperature holds a placeholder, not a reading.
    virtual bool HasTemperature() const = 0;
};

// The target temperature a thermostat works to, as its module reports it.
class ITemperatureTarget
{
public:
    virtual ~ITemperatureTarget() = default;
    // Degrees Celsius.
    virtual double GetTarget() const = 0;
    // The module reported its target since the channel was made or reset;
    // until then GetTarget holds a placeholder, not the module's target.
    virtual bool HasTarget() const = 0;
};

// The light sensor of a module with motion outputs: the raw light value
// (0 bright .. 1023 dark) that the twilight thresholds compare with.
class ILightReading
{
public:
    virtual ~ILightReading() = default;
    virtual int GetLightValue() const = 0;
    // The module reported its light value since it was made or reset;
    // until then GetLightValue holds a placeholder, not a reading.
    virtual bool HasLightValue() const = 0;
};

class ISensorMode
{
public:
    virtual ~ISensorMode() = default;
    virtual TSensorMode GetSensorMode() const = 0;
    // Sends the mode command.
    virtual void SetSensorMode(TSensorMode mode) = 0;
};

class IBlindStatus
{
public:
    virtual ~IBlindStatus() = default;
    virtual TBlindStatus GetBlindStatus() const = 0;
};

// A blind that live control may move.
class IBlindOperation
{
public:
    virtual ~IBlindOperation() = default;
};

class IBlindState
{
public:
    virtual ~IBlindState() = default;
    virtual std::uint8_t GetBlindState() const = 0;
};

class IBlindPosition
{
public:
    virtual ~IBlindPosition() = default;
    // Percent.
    virtual int GetBlindPosition() const = 0;
};

// 1 not forced, 2 forced.
class IForceableBlind
{
public:
    virtual ~IForceableBlind() = default;
    virtual std::uint8_t GetBlindForced() const = 0;
};

// 1 not inhibited, 2 inhibited.
class IInhibitableBlind
{
public:
    virtual ~IInhibitableBlind() = default;
    virtual std::uint8_t GetBlindInhibited() const = 0;
};

class IBlindMode
{
public:
    virtual ~IBlindMode() = default;
    virtual std::uint8_t GetBlindMode() const = 0;
};
