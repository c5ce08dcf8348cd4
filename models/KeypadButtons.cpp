/*
 * Keeps three bus modules with eight buttons each in step with a memory image and with the frames
 * they send. The base class builds the hub and buttons and moves settings, programs, action table
 * and caption between its members and the image; the derived classes pass in the addresses that
 * differ and supply bytes 162-164 through virtual methods. Each derived constructor runs
 * InitKeypad, then registers its step types, then resets, because the reset reaches the buttons
 * through the collection InitKeypad creates. Reading and writing use the same addresses, so a
 * change to one side needs its match on the other.
 */
#include "models/KeypadButtons.h"

#include "bus/Packet.h"
#include "core/Capabilities.h"
#include "core/Frame.h"
#include "core/ProgramCollection.h"
#include "core/PushButtonSettings.h"

#include <QCoreApplication>

namespace {

constexpr int SettingsAddress = 0;
constexpr int LongPressedDelayAddress = 160;
constexpr int LongPressedTimeAddress = 161;
constexpr int IntensitiesAddress = 162; // 162 backlight, 163 feedback, 164 LED connection
constexpr int ProgramFlagsAddress = 167;
constexpr int Alarm1Address = 168;
constexpr int Alarm2Address = 172;
constexpr int CalendarAddress = 176;
// Sixty records of five bytes. The program steps follow directly: 232 + 300 = 532, or 296 + 300 =
// 596 for XBT4.
constexpr int ActionTableSize = 300;
constexpr int LayerAddress = 954;
constexpr int CaptionAddress = 956;
// The caption ends before 956 + 64 = 1020, inside the 1024-byte image.
constexpr int CaptionSize = 64;
// Four names fill 232 to 295, which is why XBT4's action table starts at 296.
constexpr int OutputNameSize = 16;

// Data bytes of 0xED.
constexpr int PressedByte = 1;
constexpr int OutputLockedByte = 3;
constexpr int LockedByte = 4;
constexpr int StepsDisabledByte = 5;
constexpr int OutputStateByte = 7;

constexpr std::uint8_t TerminatorBit = 0x01;

// The context is fixed because a free function has no class context of its own. The French text is
// the lookup key, and Qt returns it unchanged when no translation is found.
QString Translate(const char *text)
{
    return QCoreApplication::translate("TKeypadButtonsModule", text);
}

// Bit 0 is the lowest; the shift binds tighter than the mask, so 0x10 with bit 4 gives true.
bool Bit(std::uint8_t value, int bit)
{
    return (value >> bit & 1) != 0;
}

} // namespace

// TKeypadButtonsModule

TKeypadButtonsModule::~TKeypadButtonsModule()
{
    // The collections were built over Channels(), which belongs to the base class, so they go
    // while it still exists.
    m_pushButtons.reset();
    m_programs.reset();
    m_time.reset();
}

void TKeypadButtonsModule::InitKeypad(TModuleType type)
{
    Init(type);
    SetDynamicAddress(true);
    SetCaptionSize(CaptionSize);
    m_time = std::make_unique<TTimeCollection>(true);
    m_programs = std::make_unique<TProgramCollection>(m_layout.ProgramStepCapacity);
    m_hub = Channels().Add(std::make_unique<THub>(&Channels(), 0));
    for (int i = 0; i < ButtonCount; ++i) {
        // The id is a one-bit mask, 1 for the first button up to 128 for the eighth, while
        // InternalId and ChannelIdx count from 1 to 8.
        auto *button = Channels().Add(std::make_unique<TPushButton_V2>(&Channels(), static_cast<std::uint8_t>(1u << i)));
        button->SetInternalId(static_cast<std::uint8_t>(i + 1));
        button->SetChannelIdx(i + 1);
        button->SetAddressIdx(0);
    }
    // The range 1 to 8 matches the numbers given in the loop and leaves out the hub. Button(index)
    // works only from here on and counts from 0.
    m_pushButtons = std::make_unique<TPushButtons_V2>(&Channels(), 1, ButtonCount);
}

void TKeypadButtonsModule::ResetCommon()
{
    // The qualified call matters: an unqualified one would dispatch to the derived
    // ResetToDefaults, which calls this method again without end.
    TModule::ResetToDefaults();
    m_longPressedTime = 1;
    m_longPressedDelay = 0;
}

// The index is the zero-based button position, the number is what the caption shows. The options
// are replaced as a whole, so a virtual button keeps no others.
void TKeypadButtonsModule::MakeVirtual(int index, int number)
{
    TPushButton_V2 *button = Button(index);
    button->SetCaption(Translate("Bouton virtuel %1").arg(number));
    button->SetResponseTime(4);
    button->SetOptions({coCanEditName, coVirtual});
}

void TKeypadButtonsModule::ModuleTypeReceived(const TPacket &packet)
{
    // HasData is asked for one more than the highest index read, as data bytes count from 0. The
    // high byte comes first: 0x12 and 0x34 give 18 * 256 + 52 = 4660.
    if (HasData(packet, 4))
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
    if (HasData(packet, 7))
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
    if (HasData(packet, 8))
        SetTerminator((packet.GetData(7) & TerminatorBit) != 0);
}

// Does not announce the change itself; the callers do that once, after their remaining bytes are
// applied.
void TKeypadButtonsModule::ButtonStatusReceived(const TPacket &packet)
{
    if (!HasData(packet, PressedByte + 1))
        return;
    for (int i = 0; i < ButtonCount; ++i) {
        TPushButton_V2 *button = Button(i);
        if (Bit(packet.GetData(PressedByte), i))
            button->SetStatus(bsPressed);
        // Unlike the pressed bit, this one is applied both ways, so a clear bit unlocks the
        // button.
        if (HasData(packet, LockedByte + 1))
            button->SetLocked(Bit(packet.GetData(LockedByte), i));
        // The bit means disabled, hence the negation: 0x05 switches program steps off for the
        // first and third buttons and on for the other six.
        if (HasData(packet, StepsDisabledByte + 1))
            button->SetProgramStepsEnabled(!Bit(packet.GetData(StepsDisabledByte), i));
    }
}

void TKeypadButtonsModule::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    const TModuleMemory &memory = Memory();
    DecodePushButtonSettings(memory, *m_pushButtons, SettingsAddress);
    m_longPressedDelay = ParseModuleLongPressedDelay(*this, memory.GetByte(LongPressedDelayAddress));
    m_longPressedTime = ParseDualModeLongPressedTime(*this, memory.GetByte(LongPressedTimeAddress));
    // A no-op unless the derived class overrides it, so for XKY8 and XDI8 the stored bytes are
    // ignored on reading.
    DecodeIntensities(memory);
    DecodeProgramFlags(*this, memory.GetByte(ProgramFlagsAddress));
    DecodeAlarmTimes(memory, m_programs->Alarm1(), Alarm1Address);
    DecodeAlarmTimes(memory, m_programs->Alarm2(), Alarm2Address);
    // The last argument must be the same here and in EncodeMemory, or the calendar would be read
    // in another layout than it was written.
    DecodeSolarCalendar(memory, m_programs->Calendar(), CalendarAddress, true);
    LoadActionTable(m_layout.ActionTableAddress, ActionTableSize);
    DecodeProgramSteps(memory, m_programs->Group(), m_layout.ProgramStepsAddress);
    SetLayer(memory.ReadWordLE(LayerAddress));
    SetCaption(memory.ReadString(CaptionAddress, CaptionSize));
}

void TKeypadButtonsModule::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    EncodePushButtonSettings(memory, *m_pushButtons, SettingsAddress);
    memory.SetByte(LongPressedDelayAddress, FormatModuleLongPressedDelay(*this, m_longPressedDelay));
    memory.SetByte(LongPressedTimeAddress, FormatDualModeLongPressedTime(*this, m_longPressedTime));
    // Three bytes of their own (backlight, feedback, LED connection).
    const TIntensityBytes intensities = IntensityBytes();
    // Virtual, so modules without such settings write constants here, whatever the image held
    // before.
    for (size_t i = 0; i < intensities.size(); ++i)
        memory.SetByte(IntensitiesAddress + static_cast<int>(i), intensities[i]);
    memory.SetByte(165, 0);
    memory.SetByte(166, 0);
    memory.SetByte(ProgramFlagsAddress, EncodeProgramFlags(*this));
    EncodeAlarmTimes(memory, m_programs->Alarm1(), Alarm1Address);
    EncodeAlarmTimes(memory, m_programs->Alarm2(), Alarm2Address);
    EncodeSolarCalendar(memory, m_programs->Calendar(), CalendarAddress, true);
    SaveActionTable(m_layout.ActionTableAddress, ActionTableSize);
    EncodeProgramSteps(memory, m_programs->Group(), m_layout.ProgramStepsAddress);
    memory.SetByte(952, 0);
    memory.SetByte(953, 0);
    memory.WriteWordLE(LayerAddress, GetLayer());
    memory.WriteString(GetCaption(), CaptionAddress, CaptionSize);
}

// TXKY8

TXKY8::TXKY8() : TKeypadButtonsModule({232, 532, 70})
{
    InitKeypad(XKY8);
    // Program steps never target the tamper alarm.
    m_stepList = std::make_unique<TChannels>(this, false);
    // Channel indexes are passed on unchanged, 1, 2 and 4 to 8, so leaving out the tamper button
    // does not renumber those after it.
    for (int i = 0; i < ButtonCount; ++i)
        if (i != TamperButton)
            m_stepList->AddWithIndex(Button(i), Button(i)->GetChannelIdx());
    m_stepButtons = std::make_unique<TPushButtons_V2>(m_stepList.get());
    // The group gets a bare pointer; m_stepButtons keeps the ownership.
    m_programs->Group().AddStepType(0, 0, m_stepButtons.get());
    Button(TamperButton)->SetInvertible(false);
    ResetToDefaults();
}

TXKY8::~TXKY8()
{
    // The button collection is built on the list, so it must go first.
    m_stepButtons.reset();
    m_stepList.reset();
}

void TXKY8::ResetToDefaults()
{
    ResetCommon();
    Button(0)->SetCaption(Translate("Groupe d'util. %1").arg(1));
    Button(1)->SetCaption(Translate("Groupe d'util. %1").arg(2));
    Button(TamperButton)->SetCaption(Translate("Alarme sabotage"));
    Button(TamperButton)->SetInverted(true);
    // Buttons at positions 3 to 7 become virtual buttons 1 to 5.
    for (int i = 3; i < ButtonCount; ++i)
        MakeVirtual(i, i - 2);
    // Runs last so that it covers the virtual buttons too.
    for (int i = 0; i < ButtonCount; ++i) {
        Button(i)->SetBacklight(false);
        Button(i)->SetFeedbackDisabled(true);
        Button(i)->SetFeedbackEvents(0);
    }
}

TKeypadButtonsModule::TIntensityBytes TXKY8::IntensityBytes() const
{
    return {0, 0, 0};
}

// TXDI8

TXDI8::TXDI8() : TKeypadButtonsModule({232, 532, 70})
{
    InitKeypad(XDI8);
    m_programs->Group().AddStepType(0, 0, m_pushButtons.get());
    ResetToDefaults();
}

void TXDI8::ResetToDefaults()
{
    ResetCommon();
    Button(0)->SetCaption(Translate("Entrée"));
    // Only position 0 is a real input; positions 1 to 7 become virtual buttons with the same
    // numbers.
    for (int i = 1; i < ButtonCount; ++i)
        MakeVirtual(i, i);
}

void TXDI8::ModuleStatusReceived(const TPacket &packet)
{
    // Without the pressed byte the frame is dropped whole, and no change is announced.
    if (!HasData(packet, PressedByte + 1))
        return;
    ButtonStatusReceived(packet);
    DoChange();
}

TKeypadButtonsModule::TIntensityBytes TXDI8::IntensityBytes() const
{
    return {1, 64, 0};
}

// TXBT4

TXBT4::TXBT4() : TKeypadButtonsModule({296, 596, 59})
{
    InitKeypad(XBT4);
    for (int i = 0; i < 4; ++i)
        Button(i)->SetHasFeedback(true);
    for (int j = 0; j < OutputCount; ++j) {
        // Numbers 9 to 12, directly after the buttons, and the range given to m_outputs below has
        // to cover exactly these.
        const auto number = static_cast<std::uint8_t>(ButtonCount + 1 + j);
        auto *output = Channels().Add(std::make_unique<TOpenCollector>(&Channels(), number));
        output->SetInternalId(number);
        output->SetChannelIdx(number);
        output->SetAddressIdx(0);
        output->SetOptions({coCanEditName, coLocal});
    }
    m_outputs = std::make_unique<TOpenCollectors>(&Channels(), ButtonCount + 1, ButtonCount + OutputCount);
    m_programs->Group().AddStepType(0, 0, m_pushButtons.get());
    m_programs->Group().AddStepType(3, 6, m_outputs.get());
    // Must stay last: the reset names the outputs through m_outputs.
    ResetToDefaults();
}

TXBT4::~TXBT4()
{
    m_outputs.reset();
}

void TXBT4::ResetToDefaults()
{
    ResetCommon();
    for (int i = 0; i < ButtonCount; ++i) {
        // Comes before the captions and virtual options are set, so those have the last word over
        // anything Reset changes.
        Button(i)->Reset();
        Button(i)->SetBacklight(false);
    }
    for (int i = 0; i < 4; ++i)
        Button(i)->SetCaption(Translate("Bouton %1").arg(i + 1));
    for (int i = 4; i < ButtonCount; ++i)
        MakeVirtual(i, i - 3);
    for (int j = 0; j < OutputCount; ++j)
        Output(j)->SetCaption(Translate("Sortie %1").arg(j + 1));
    m_ledConnectionType = 0;
    m_backlightIntensity = 1;
    m_feedbackIntensity = 64;
}

void TXBT4::ModuleStatusReceived(const TPacket &packet)
{
    if (!HasData(packet, PressedByte + 1))
        return;
    ButtonStatusReceived(packet);
    for (int j = 0; j < OutputCount; ++j) {
        TOpenCollector *output = Output(j);
        if (HasData(packet, OutputLockedByte + 1))
            output->Locked = Bit(packet.GetData(OutputLockedByte), j + 4);
        if (HasData(packet, OutputStateByte + 1)) {
            // One byte carries two states: 0x21 turns the first output on and disables program
            // steps for the second, while the other outputs are off with steps enabled.
            output->IsOn = Bit(packet.GetData(OutputStateByte), j);
            output->ProgramStepsEnabled = !Bit(packet.GetData(OutputStateByte), j + 4);
        }
    }
    DoChange();
}

void TXBT4::DecodeMemory(int build)
{
    TKeypadButtonsModule::DecodeMemory(build);
    // Names lie at 232, 248, 264 and 280, a gap the base class does not touch with this module's
    // addresses.
    for (int j = 0; j < OutputCount; ++j)
        Output(j)->SetCaption(Memory().ReadString(OutputNamesAddress + OutputNameSize * j, OutputNameSize));
}

void TXBT4::EncodeMemory(int build)
{
    TKeypadButtonsModule::EncodeMemory(build);
    for (int j = 0; j < OutputCount; ++j)
        Memory().WriteString(Output(j)->GetCaption(), OutputNamesAddress + OutputNameSize * j, OutputNameSize);
}

TKeypadButtonsModule::TIntensityBytes TXBT4::IntensityBytes() const
{
    return {m_backlightIntensity, m_feedbackIntensity, m_ledConnectionType};
}

void TXBT4::DecodeIntensities(const TModuleMemory &memory)
{
    // Taken over without a range check, in the order IntensityBytes returns them.
    m_backlightIntensity = memory.GetByte(IntensitiesAddress);
    m_feedbackIntensity = memory.GetByte(IntensitiesAddress + 1);
    m_ledConnectionType = memory.GetByte(IntensitiesAddress + 2);
}
