/*
 * Keeps eight button channels, programs and a clock in step with a 1024-byte memory image, and
 * drives the module's learn mode. The learn commands only send a frame; the learn state follows
 * when a status packet reports it, and the setters then notify the listener. DecodeMemory and
 * EncodeMemory go through the same addresses and have to be changed in pairs.
 */
#include "models/XRX8.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/Capabilities.h"
#include "core/Frame.h"
#include "core/PushButtonSettings.h"

#include <QCoreApplication>

namespace {

constexpr int SettingsAddress = 0;
constexpr int ProgramFlagsAddress = 147;
constexpr int Alarm1Address = 148;
constexpr int Alarm2Address = 152;
constexpr int LongPressedTimeAddress = 174;
constexpr int LongPressedDelayAddress = 175;
constexpr int CalendarAddress = 176;
constexpr int TerminatorAddress = 248;
constexpr int ActionTableAddress = 256;
constexpr int ProgramStepsAddress = 512;
// The 74 program steps of six bytes end at 955; two zero bytes fill the gap before this word.
constexpr int LayerAddress = 958;
constexpr int CaptionAddress = 960;
constexpr int CaptionSize = 64;

constexpr int LearnStatusByte = 7;
// This value and EraseAll serve both as commands and as reported states. They follow directly on
// the channels 1 to 8, so ButtonCount can't grow without a clash.
constexpr std::uint8_t StopLearning = 9;
constexpr std::uint8_t EraseAll = 10;

} // namespace

TXRX8::TXRX8()
{
    Init(XRX8);
    SetDynamicAddress(true);
    m_learnState = rlIdle;
    m_learnChannel = 0;
    m_hub = Channels().Add(std::make_unique<THub>(&Channels(), 0));
    m_programs = std::make_unique<TProgramCollection>(ProgramStepCapacity);
    m_time = std::make_unique<TTimeCollection>(true);
    for (int i = 0; i < ButtonCount; ++i) {
        // One bit per button, from 0x01 to 0x80: eight buttons use up the whole Id byte.
        auto *button = Channels().Add(std::make_unique<TPushButton_V2>(&Channels(), static_cast<std::uint8_t>(1u << i)));
        button->SetChannelIdx(i + 1);
        button->SetAddressIdx(0);
        button->SetCaptionSize(16);
        button->SetHasFeedback(false);
    }
    m_pushButtons = std::make_unique<TPushButtons_V2>(&Channels(), 1, ButtonCount);
    m_programs->Group().AddStepType(0, 0, m_pushButtons.get());
    // Comes last because it names the buttons through m_pushButtons.
    ResetToDefaults();
}

TXRX8::~TXRX8()
{
    m_pushButtons.reset();
    m_programs.reset();
    m_time.reset();
}

void TXRX8::SetLearnState(std::uint8_t value)
{
    if (value == m_learnState)
        return;
    // Stored before the call, so a handler that asks for the state gets the new one.
    m_learnState = value;
    if (OnLearnStateChange)
        OnLearnStateChange(this, m_learnState);
}

void TXRX8::SetLearnChannel(std::uint8_t value)
{
    if (value == m_learnChannel)
        return;
    m_learnChannel = value;
    // Passes the state, not the channel: a handler has to read the channel from the sender.
    if (OnLearnStateChange)
        OnLearnStateChange(this, m_learnState);
}

void TXRX8::BuildChanged()
{
    TModule::BuildChanged();
    SetCaptionSize(CaptionSize);
    // The ranges below lie inside the full image, so a smaller memory is left alone.
    if (Memory().GetSize() < ImageSize)
        return;
    // Stops at 146 because the program flags at 147 are written by EncodeMemory; the second range
    // likewise starts just after the terminator at 248.
    Memory().WriteProtectRange(138, 146, true);
    Memory().WriteProtectRange(249, 255, true);
}

void TXRX8::ModuleTypeReceived(const TPacket &packet)
{
    if (HasData(packet, 4))
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
    if (HasData(packet, 7))
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
}

void TXRX8::ModuleStatusReceived(const TPacket &packet)
{
    TModule::ModuleStatusReceived(packet);
    if (GetMainAddress() == TBusAddresses::Unassigned || !HasData(packet, LearnStatusByte + 1))
        return;
    const std::uint8_t value = packet.GetData(LearnStatusByte);
    // Zero is handled first, since the value - 1 below would turn it into channel 255.
    if (value == 0) {
        SetLearnState(rlIdle);
    } else if (value <= ButtonCount) {
        // The channel is set before the state, so it is already right when learning is announced.
        // Going from idle on channel 0, a value of 3 fires twice: first with rlIdle for channel 2,
        // then with rlLearning. A value of 1 would fire once, as the channel stays 0.
        SetLearnChannel(static_cast<std::uint8_t>(value - 1));
        SetLearnState(rlLearning);
    } else if (value == StopLearning) {
        SetLearnState(rlLeft);
    } else if (value == EraseAll) {
        SetLearnState(rlErasing);
    }
}

void TXRX8::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < ButtonCount; ++i)
        Button(i)->SetCaption(QCoreApplication::translate("TXRX8", "Bouton %1").arg(i + 1));
}

void TXRX8::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    const TModuleMemory &memory = Memory();
    DecodePushButtonSettings(memory, *m_pushButtons, SettingsAddress);
    DecodeProgramFlags(*this, memory.GetByte(ProgramFlagsAddress));
    DecodeAlarmTimes(memory, m_programs->Alarm1(), Alarm1Address);
    DecodeAlarmTimes(memory, m_programs->Alarm2(), Alarm2Address);
    // Memory holds a coded byte and the member a level; the matching Format function in
    // EncodeMemory turns it back.
    m_longPressedTime = ParseDualModeLongPressedTime(*this, memory.GetByte(LongPressedTimeAddress));
    m_longPressedDelay = ParseModuleLongPressedDelay(*this, memory.GetByte(LongPressedDelayAddress));
    SetTerminator(memory.GetByte(TerminatorAddress) != 0);
    LoadActions(ActionTableAddress);
    DecodeSolarCalendar(memory, m_programs->Calendar(), CalendarAddress, false);
    DecodeProgramSteps(memory, m_programs->Group(), ProgramStepsAddress);
    SetLayer(memory.ReadWordLE(LayerAddress));
    SetCaption(memory.ReadString(CaptionAddress, CaptionSize));
}

void TXRX8::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    EncodePushButtonSettings(memory, *m_pushButtons, SettingsAddress);
    memory.SetByte(ProgramFlagsAddress, EncodeProgramFlags(*this));
    EncodeAlarmTimes(memory, m_programs->Alarm1(), Alarm1Address);
    EncodeAlarmTimes(memory, m_programs->Alarm2(), Alarm2Address);
    memory.SetByte(LongPressedTimeAddress, FormatDualModeLongPressedTime(*this, m_longPressedTime));
    memory.SetByte(LongPressedDelayAddress, FormatModuleLongPressedDelay(*this, m_longPressedDelay));
    memory.SetByte(TerminatorAddress, GetTerminator() ? 1 : 0);
    SaveActions(ActionTableAddress);
    EncodeSolarCalendar(memory, m_programs->Calendar(), CalendarAddress, false);
    EncodeProgramSteps(memory, m_programs->Group(), ProgramStepsAddress);
    // Two zero bytes before the layer: no value, each its own field.
    memory.SetByte(LayerAddress - 2, 0);
    memory.SetByte(LayerAddress - 1, 0);
    memory.WriteWordLE(LayerAddress, GetLayer());
    // The 64 characters from 960 end exactly at the last byte of the image, 1023.
    memory.WriteString(GetCaption(), CaptionAddress, CaptionSize);
}

void TXRX8::SendLearnCommand(std::uint8_t value)
{
    SendPacket(MakeFrame(ppLow, GetMainAddress(), {CmdRfLearningMode, value}));
}

// Counts from 1, while GetLearnChannel counts from 0: StartLearnMode(3) is reported back as 3 and
// stored as channel 2.
void TXRX8::StartLearnMode(int channel)
{
    // Any other value would tell the module to stop learning or to forget
    // every transmitter.
    if (channel < 1 || channel > ButtonCount)
        throw Exception(QStringLiteral("Learn channel should be between 1 and %1, got %2").arg(ButtonCount).arg(channel));
    SendLearnCommand(static_cast<std::uint8_t>(channel));
}

void TXRX8::StopLearnMode()
{
    // Leaves the learn state as it is; rlLeft is set once the module reports 9.
    SendLearnCommand(StopLearning);
}

void TXRX8::EraseAllTransmitters()
{
    // Likewise, rlErasing waits for a reported 10.
    SendLearnCommand(EraseAll);
}
