/*
 * Keeps the settings of a display panel with eight buttons and converts them to and from its
 * memory image. The setters check or trim their input, and ResetToDefaults restores a full set of
 * defaults. DecodeMemory and EncodeMemory mirror each other and run the TXBT part first. Several
 * bytes are shared between settings: timer-step minutes carry button-timer flags in bit 6, and the
 * backlight-timer hours carry switches in bit 5. Encoding therefore writes the whole steps first
 * and sets the flags afterwards. AfterLoad then sends the two backlight levels as commands.
 */
#include "models/DisplayPanel.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "core/Frame.h"
#include "core/PushButton.h"

#include <QCoreApplication>

namespace {

constexpr int LcdLinesAddress = 128;
// Step i starts at 192 + 3i, so step 19 fills bytes 249-251 and ends just below the backlight
// timers.
constexpr int TimerStepsAddress = 192;
constexpr int TimerStepSize = 3;
constexpr int BacklightTimer1Address = 252;
constexpr int BacklightTimer2Address = 253;
constexpr int DisplayLevelsAddress = 254;
constexpr int BusAddressAddress = 255;
// Bit 6 of the minute bytes of some timer steps carries flags.
constexpr std::uint8_t FlagBit = 0x40;
constexpr int ButtonFlagsAddress = 193;  // + 3·n for button n
constexpr int SpareFlagAddress = 244;    // set when SpareTimerFlag is false
constexpr int AnyButtonFlagAddress = 247; // set when any button is timed
constexpr int UpperButtonsFlagAddress = 250; // always set; buttons 5-8 need it
constexpr int BacklightEnabledBit = 0x20;

const QString DecodeTag = QStringLiteral("LoadFromMemory");

// The record of the timer step that holds byte Address.
TLayoutSpan StepHolding(int address)
{
    // The integer division rounds down to the step's first byte: for 247, 55 / 3 = 18, so the span
    // is 246 to 248.
    const int first = TimerStepsAddress + (address - TimerStepsAddress) / TimerStepSize * TimerStepSize;
    return {first, first + TimerStepSize - 1};
}

// Both limits are allowed. The setters call this before they assign, so a rejected value leaves
// the old one in place.
void CheckLevel(int value, int max, const char *what)
{
    if (value < 0 || value > max)
        throw Exception(QStringLiteral("%1 %2 is outside 0..%3").arg(QLatin1String(what)).arg(value).arg(max));
}

} // namespace

TXBT4D::TXBT4D()
{
    InitButtons(XBT4D, 8);
    m_backlightTimer1.Init(8, 0, blMaximum);
    m_backlightTimer2.Init(20, 0, blOff);
    // The steps must exist before ResetToDefaults, which resets them through the list and adds
    // none itself.
    for (int i = 0; i < TimerStepCount; ++i)
        m_timerSteps.Add(std::make_unique<TTimerStep>(this));
    ResetToDefaults();
}

TXBT4D::~TXBT4D() = default;

void TXBT4D::ResetToDefaults()
{
    TXBT::ResetToDefaults();
    m_lcdLines = {QStringLiteral("Button1  Button2"), QStringLiteral("Button3  Button4"),
                  QStringLiteral("Button5  Button6"), QStringLiteral("Button7  Button8")};
    m_timerSteps.ResetAll();
    m_buttonTimerEnabled.fill(false);
    // The pair describes a day, maximum from 8:00 and off from 20:00, but the enable switch below
    // starts as false.
    m_backlightTimer1.Init(8, 0, blMaximum);
    m_backlightTimer2.Init(20, 0, blOff);
    m_backlightTimersEnabled = false;
    m_lcdBacklight = 3;
    m_buttonBacklight = 1;
    m_contrast = 0;
    m_masterClock = false;
    m_spareTimerFlag = false;
}

QString TXBT4D::GetLcdLine(int index) const
{
    if (index < 0 || index >= LcdLineCount)
        throw Exception(QStringLiteral("LCD line %1 does not exist").arg(index));
    return m_lcdLines[static_cast<size_t>(index)];
}

void TXBT4D::SetLcdLine(int index, const QString &text)
{
    // Called only for its range check, which raises the Exception before the array is touched.
    GetLcdLine(index);
    m_lcdLines[static_cast<size_t>(index)] = text.left(LcdLineSize);
}

bool TXBT4D::GetButtonTimerEnabled(int button) const
{
    // An index out of range raises std::out_of_range here, not the Exception used for LCD lines. A
    // negative button becomes a huge size_t and is caught too.
    return m_buttonTimerEnabled.at(static_cast<size_t>(button));
}

void TXBT4D::SetButtonTimerEnabled(int button, bool value)
{
    m_buttonTimerEnabled.at(static_cast<size_t>(button)) = value;
}

// Only stores the level; the module receives it through EncodeMemory or AfterLoad.
void TXBT4D::SetLcdBacklight(int value)
{
    CheckLevel(value, MaxLevel, "LCD backlight level");
    m_lcdBacklight = value;
}

void TXBT4D::SetButtonBacklight(int value)
{
    CheckLevel(value, MaxLevel, "Button backlight level");
    m_buttonBacklight = value;
}

void TXBT4D::SetContrast(int value)
{
    CheckLevel(value, MaxContrast, "Contrast");
    m_contrast = value;
}

// The callers pass a 5-bit field, which can hold 24 to 31. Those hours would make an invalid
// QTime, so they are logged and replaced by 0; what names the item in the log.
int TXBT4D::ValidHour(int hour, const QString &what)
{
    if (hour <= 23)
        return hour;
    LogMessage(DecodeTag, QCoreApplication::translate("TXBT4D", "%1 : heure %2 invalide, lue comme 0").arg(what).arg(hour));
    return 0;
}

// Bits 0-4 are the hour and bits 6-7 the backlight value, so 0xC8 is 8:00 with value 3. There are
// no minutes in the byte. Bit 5 belongs to another setting, which DecodeMemory reads itself.
void TXBT4D::DecodeBacklightTimer(TSimpleBacklightTimer &timer, int address)
{
    const std::uint8_t b = Memory().GetByte(address);
    const QString what = QCoreApplication::translate("TXBT4D", "Minuterie de rétroéclairage à l'octet %1").arg(address);
    timer.Time = QTime(ValidHour(b & 0x1F, what), 0);
    timer.Value = static_cast<TBacklight>(b >> 6);
}

void TXBT4D::DecodeTimerStep(int index)
{
    const int address = TimerStepsAddress + TimerStepSize * index;
    Memory().DeclareRecord(address, TimerStepSize);
    const std::uint8_t b0 = Memory().GetByte(address);
    const std::uint8_t b1 = Memory().GetByte(address + 1);
    const std::uint8_t b2 = Memory().GetByte(address + 2);
    TTimerStep *step = m_timerSteps.GetItem(index);
    // The recurrence has four bits: the low three are bits 5-7 of the first byte, and bit 7 of the
    // second supplies the 8. Anything above tsNever is read as tsNever, which keeps the cast
    // within the enumeration.
    const int recurrence = std::min<int>(tsNever, ((b0 >> 5) & 7) | ((b1 & 0x80) >> 4));
    step->Recurrence = static_cast<TTimerStepRecurrence>(recurrence);
    if (step->Recurrence == tsNever)
        return; // time and buttons stay as they are
    const QString what = QCoreApplication::translate("TXBT4D", "Pas de minuterie %1").arg(index + 1);
    const int hour = ValidHour(b0 & 0x1F, what);
    // Bit 6 is left out because it may hold a button-timer flag. The remaining six bits reach 63,
    // hence the check for 60 to 63.
    int minute = b1 & 0x3F;
    if (minute > 59) {
        LogMessage(DecodeTag,
                   QCoreApplication::translate("TXBT4D", "%1 : minute %2 invalide, lue comme 0").arg(what).arg(minute));
        minute = 0;
    }
    step->Time = QTime(hour, minute);
    step->Buttons = b2;
}

void TXBT4D::DecodeMemory(int build)
{
    TXBT::DecodeMemory(build);
    const TModuleMemory &memory = Memory();
    const auto flag = [&memory](int address) { return (memory.GetByte(address) & FlagBit) != 0; };

    for (int i = 0; i < LcdLineCount; ++i)
        m_lcdLines[static_cast<size_t>(i)] = memory.ReadString(LcdLinesAddress + LcdLineSize * i, LcdLineSize);

    // One byte holds three levels: contrast in bits 0-3, button backlight in bits 4-5 and LCD
    // backlight in bits 6-7. The defaults 0, 1 and 3 make 0xD0.
    const std::uint8_t levels = memory.GetByte(DisplayLevelsAddress);
    m_buttonBacklight = (levels >> 4) & 0x03;
    m_lcdBacklight = (levels >> 6) & 0x03;
    m_contrast = levels & 0x0F;

    // Bit 5 of the two timer bytes means different things: here it enables both timers, in the
    // second byte it is the master clock.
    m_backlightTimersEnabled = (memory.GetByte(BacklightTimer1Address) & BacklightEnabledBit) != 0;
    DecodeBacklightTimer(m_backlightTimer1, BacklightTimer1Address);
    m_masterClock = (memory.GetByte(BacklightTimer2Address) & BacklightEnabledBit) != 0;
    DecodeBacklightTimer(m_backlightTimer2, BacklightTimer2Address);

    // The flag is stored inverted, so a byte of 0xFF reads as false, which is also the default.
    m_spareTimerFlag = !flag(SpareFlagAddress);

    for (int n = 0; n < static_cast<int>(m_buttonTimerEnabled.size()); ++n) {
        // A button's timer is on by its own flag and the shared ones together.
        const int own = ButtonFlagsAddress + TimerStepSize * n;
        if (n < 4)
            memory.DeclareValue({{own, own}, {AnyButtonFlagAddress, AnyButtonFlagAddress}});
        else
            memory.DeclareValue({{own, own},
                                 {AnyButtonFlagAddress, AnyButtonFlagAddress},
                                 {UpperButtonsFlagAddress, UpperButtonsFlagAddress}});
        // For n = 4 this needs bit 6 in bytes 205, 247 and 250; for n = 0 bytes 193 and 247 are
        // enough. The spans declared above name the same bytes and must change with this
        // condition.
        m_buttonTimerEnabled[static_cast<size_t>(n)] = flag(ButtonFlagsAddress + TimerStepSize * n)
                                                       && flag(AnyButtonFlagAddress)
                                                       && (n < 4 || flag(UpperButtonsFlagAddress));
    }

    for (int i = 0; i < TimerStepCount; ++i)
        DecodeTimerStep(i);
}

void TXBT4D::EncodeMemory(int build)
{
    TXBT::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    for (int i = 0; i < LcdLineCount; ++i)
        memory.WriteString(m_lcdLines[static_cast<size_t>(i)], LcdLinesAddress + LcdLineSize * i, LcdLineSize);

    // Each step is one record. The button-timer flags ride in bit 6 of the
    // minute bytes of steps 0-7, 18 (byte 247) and 19 (byte 250), and one
    // flag is read from three of them: those steps go out together.
    const int lastOwnFlag = ButtonFlagsAddress + TimerStepSize * (static_cast<int>(m_buttonTimerEnabled.size()) - 1);
    // With eight buttons the linked ranges are bytes 192-215 (steps 0-7) and 246-251 (steps 18 and
    // 19).
    memory.LinkWideField(TWideField::ButtonTimerFlags,
                         {{StepHolding(ButtonFlagsAddress).First, StepHolding(lastOwnFlag).Last},
                          {StepHolding(AnyButtonFlagAddress).First, StepHolding(UpperButtonsFlagAddress).Last}});
    for (int i = 0; i < TimerStepCount; ++i) {
        const TTimerStep *step = m_timerSteps.GetItem(i);
        const int address = TimerStepsAddress + TimerStepSize * i;
        memory.LinkField(address, address + TimerStepSize - 1);
        const int recurrence = step->Recurrence;
        // The mask cuts off the recurrence's fourth bit, which the next byte takes: 9 at 7:30
        // gives 0x27 and then 0x9E. A tsNever step is written with its time and buttons too,
        // although decoding ignores them.
        memory.SetByte(address, static_cast<std::uint8_t>(((recurrence << 5) | (step->Time.hour() & 0x1F)) & 0xFF));
        memory.SetByte(address + 1,
                       static_cast<std::uint8_t>((((recurrence >> 3) << 7) | (step->Time.minute() & 0x7F)) & 0xFF));
        memory.SetByte(address + 2, step->Buttons);
    }

    const auto timerByte = [](const TSimpleBacklightTimer &timer, bool bit5) {
        // The parts do not overlap, so adding them acts like combining bits: 20:00 with value 0
        // and bit 5 set gives 20 + 32 = 52.
        return static_cast<std::uint8_t>(((timer.Time.hour() & 0x1F) + (timer.Value & 0x03) * 64 + (bit5 ? BacklightEnabledBit : 0))
                                         & 0xFF);
    };
    memory.SetByte(BacklightTimer1Address, timerByte(m_backlightTimer1, m_backlightTimersEnabled));
    memory.SetByte(BacklightTimer2Address, timerByte(m_backlightTimer2, m_masterClock));

    memory.SetByte(DisplayLevelsAddress, static_cast<std::uint8_t>(((m_buttonBacklight << 4) & 0x3F) | (m_contrast & 0x0F)
                                                                   | ((m_lcdBacklight & 0x03) << 6)));

    bool any = false;
    for (int n = 0; n < static_cast<int>(m_buttonTimerEnabled.size()); ++n) {
        const bool enabled = m_buttonTimerEnabled[static_cast<size_t>(n)];
        // This has to follow the step loop, whose SetByte on the minute byte clears bit 6. SetBits
        // then changes the flag and keeps the minute and recurrence bits.
        memory.SetBits(ButtonFlagsAddress + TimerStepSize * n, enabled, FlagBit);
        any = any || enabled;
    }
    memory.SetBits(SpareFlagAddress, !m_spareTimerFlag, FlagBit);
    // Cleared when no button is timed, which makes each button's timer read as off whatever its
    // own flag says.
    memory.SetBits(AnyButtonFlagAddress, any, FlagBit);
    memory.SetBits(UpperButtonsFlagAddress, true, FlagBit);
    memory.SetByte(BusAddressAddress, GetMainAddress());
}

// Sends the levels as the fields hold them at this point, so they must be decoded or set before
// the call. Both lie in 0 to 3 and fit the single data byte.
void TXBT4D::AfterLoad()
{
    TXBT::AfterLoad();
    SendPacket(MakeFrame(ppLow, GetMainAddress(), {CmdSetLcdBacklight, static_cast<std::uint8_t>(m_lcdBacklight)}));
    SendPacket(
        MakeFrame(ppLow, GetMainAddress(), {CmdSetButtonBacklight, static_cast<std::uint8_t>(m_buttonBacklight)}));
}
