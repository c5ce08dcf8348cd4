#pragma once

// Push-button channels: the initiators of almost every action on the bus.
// TPushButton is the first generation's button; TPushButton_V2 adds LED
// feedback (it is a subject too), button modes, locking, per-button program
// steps and, on inputs that count pulses, energy-counter settings.

#include "core/Channel.h"
#include "core/ModuleInterfaces.h"
#include "core/PirParams.h"
#include "core/PowerSettings.h"

#include <cstdint>
#include <memory>

class TPushButton : public TChannel,
                    public IBacklightIntensity,
                    public IButtonStatus,
                    public IInvertible,
                    public IResponseTime,
                    public ISimulatableInput
{
public:
    TPushButton(TChannels *owner, std::uint8_t id);

    TPushButtonStatus GetStatus() const { return m_status; }
    // Stores it and notifies when it differs.
    void SetStatus(TPushButtonStatus value);
    TPushButtonStatus GetButtonStatus() const override { return m_status; }
    bool GetBacklight() const { return m_backlight; }
    void SetBacklight(bool value) { m_backlight = value; }
    // The backlight switch as an intensity: 0 off, anything else on.
    std::uint8_t GetBacklightIntensity() const override { return m_backlight ? 1 : 0; }
    void SetBacklightIntensity(std::uint8_t value) override { m_backlight = value != 0; }
    int GetMaxBacklightIntensity() const override { return 1; }
    // Response-time level 0 to 4 (4: input disabled).
    std::uint8_t GetResponseTime() const override { return m_responseTime; }
    void SetResponseTime(std::uint8_t value) override { m_responseTime = value; }
    // False normally open, true normally closed.
    bool GetInverted() const override { return m_inverted; }
    void SetInverted(bool value) override { m_inverted = value; }
    // An editor lists only invertible buttons.
    bool GetInvertible() const override { return m_invertible; }
    void SetInvertible(bool value) override { m_invertible = value; }

    // 0x00 button status, 0xEA sensor status; other frames go to the base.
    void HandlePacket(const TPacket &packet) override;
    bool IsActive() const override { return m_status == bsPressed || m_status == bsLongPressed; }
    void Reset() override;

protected:
    void ButtonStatusReceived(const TPacket &packet);
    void SensorStatusReceived(const TPacket &packet);

    // The Id bits are all set in data byte Index (false when the frame is shorter).
    bool IdBitsSet(const TPacket &packet, int index) const;

private:
    TPushButtonStatus m_status = bsReleased;
    bool m_backlight = false;
    std::uint8_t m_responseTime = 0;
    bool m_inverted = false;
    bool m_invertible = true;
};

class TPushButton_V2 : public TPushButton,
                       public IPowerSettings,
                       public IButtonMode,
                       public ILedFeedback,
                       public IChannelProgramSteps,
                       public ILockable
{
public:
    TPushButton_V2(TChannels *owner, std::uint8_t id);
    ~TPushButton_V2() override;

    // Button modes: bit 0 normal, bit 1 double, bit 2 multiple.
    std::uint8_t GetButtonModeCapability() const override { return m_buttonModeCapability; }
    void SetButtonModeCapability(std::uint8_t value) { m_buttonModeCapability = value; }
    // 0 normal, 1 double, 2 multiple.
    std::uint8_t GetButtonMode() const override { return m_buttonMode; }
    void SetButtonMode(std::uint8_t value) override { m_buttonMode = value; }
    // Channel numbers (1-based, within the module) of the double and
    // multiple modes; a stored 0 reads as the channel's own InternalId.
    int GetFirstChannelId() const override;
    int GetSecondChannelId() const override;
    void SetFirstChannelId(int value) override { m_firstChannelId = value; }
    void SetSecondChannelId(int value) override { m_secondChannelId = value; }
    bool GetAutoReset() const override { return m_autoReset; }
    void SetAutoReset(bool value) override { m_autoReset = value; }
    // Normal mode, both channel ids the channel's own number.
    void ResetChannelIds() override;

    bool GetFeedbackDisabled() const override { return m_feedbackDisabled; }
    void SetFeedbackDisabled(bool value) override { m_feedbackDisabled = value; }
    // Three bits: a set bit selects the normal feedback, a clear one the continuous.
    std::uint8_t GetFeedbackEvents() const override { return m_feedbackEvents; }
    void SetFeedbackEvents(std::uint8_t value) override { m_feedbackEvents = value & 0x07; }
    bool GetHasFeedback() const override { return m_hasFeedback; }
    void SetHasFeedback(bool value) override { m_hasFeedback = value; }

    bool GetLocked() const override { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }
    bool GetProgramStepsEnabled() const override { return m_programStepsEnabled; }
    void SetProgramStepsEnabled(bool value) { m_programStepsEnabled = value; }
    bool SupportsProgramSteps() const override { return true; }

    // Energy-counter settings; only inputs that count pulses create them.
    TPowerSettings *GetPowerSettings() override { return m_powerSettings.get(); }
    const TPowerSettings *GetPowerSettings() const { return m_powerSettings.get(); }
    bool HasPowerSettings() const override { return m_powerSettings != nullptr; }
    // Defaults are applied by the next reset.
    void CreatePowerSettings() override;
    TPirParams &GetPirParams() { return m_pirParams; }

    // 0xBE energy counter and 0xED input status; others as TPushButton.
    void HandlePacket(const TPacket &packet) override;
    // The base rule, or the input is disabled (response time 4).
    bool GetDisabled() const override;
    void Reset() override;

protected:
    void HandleInputStatus(const TPacket &packet);
    // Raises, changing nothing, for a frame without pulses or period, or
    // when the button has no energy-counter settings.
    void HandleEnergyCounterStatus(const TPacket &packet);

private:
    std::uint8_t m_buttonModeCapability = 7;
    std::uint8_t m_buttonMode = 0;
    int m_firstChannelId = 0;
    int m_secondChannelId = 0;
    bool m_autoReset = false;
    bool m_feedbackDisabled = false;
    std::uint8_t m_feedbackEvents = 7;
    bool m_hasFeedback = false;
    bool m_locked = false;
    bool m_programStepsEnabled = true;
    std::unique_ptr<TPowerSettings> m_powerSettings;
    TPirParams m_pirParams{1};
};

// Typed views over a module's buttons.
class TPushButtons : public TSubChannels
{
public:
    using TSubChannels::TSubChannels;
    // Raises an Exception when the channel there is no push button.
    TPushButton *GetItem(int index) const;
};

class TPushButtons_V2 : public TSubChannels
{
public:
    using TSubChannels::TSubChannels;
    // Raises an Exception when the channel there is no second-generation button.
    TPushButton_V2 *GetItem(int index) const;
    // Backlight of every button of the view.
    void SetBacklight(bool value);
};
