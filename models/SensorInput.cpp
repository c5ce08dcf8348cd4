/*
 * Turns status packets of the XSI1 input module into channel and module state, and converts its
 * settings to and from a 512-byte memory image. The TXSI1 constructor builds a hub and eight input
 * channels, then lays range groups over those same channels; program steps, default captions and
 * the memory code go through these groups. Channels pick their own bits out of a packet by a
 * one-bit id, while TXSI1 takes the program byte and the test mode. DecodeMemory and EncodeMemory
 * share the address constants, so a layout change must suit both.
 */
#include "models/SensorInput.h"

#include "bus/BusCommands.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/Frame.h"
#include "core/ProgramSteps.h"
#include "core/SolarCalendar.h"
#include "models/FrameData.h"

#include <QCoreApplication>

namespace {

// Data bytes of the 0xED status.
constexpr int StatusOnByte = 1;
constexpr int StatusLockedByte = 2;
constexpr int StatusMotionStepsOffByte = 3;
constexpr int StatusStepsOffByte = 5;
constexpr std::uint8_t TestModeBit = 0x80;

constexpr int VirtualCaptionAddress[] = {0, 16};
constexpr int VirtualCaptionSize = 16;
constexpr int VirtualReactionTimeAddress[] = {32, 33};
// ReactionTime, (not used), Timeout, flags.
constexpr int MotionBlockAddress[] = {34, 38};
constexpr int ZeroAddress = 42;
constexpr int AlarmTimesAddress[] = {44, 48};
constexpr int SolarCalendarAddress = 52;
constexpr int TerminatorAddress = 171;
constexpr int LayerAddress = 174;
// The 64 characters end at 239, below the write-protected bytes that start at 245.
constexpr int ModuleCaptionAddress = 176;
constexpr int ModuleCaptionSize = 64;
// 25 actions of 5 bytes fill 256 to 380, so the table ends just before the program steps at 384.
constexpr int ActionTableAddress = 256;
constexpr int ProgramStepsAddress = 384;

// The address arrays above hold two entries and are indexed up to this count, and the
// constructor's group ranges are plain numbers. A different count needs all of them changed.
constexpr int ChannelsPerKind = 2;

QString Tr(const char *text)
{
    // The context must match the one in the QT_TRANSLATE_NOOP calls, or Qt finds no translation
    // and returns the source text.
    return QCoreApplication::translate("TXSI1", text);
}

// "Sonnette %d" with Number.
QString Numbered(const char *text, int number)
{
    // The number goes in after translation, so a translated text can put it elsewhere in the
    // phrase.
    return Tr(text).replace(QLatin1String("%d"), QString::number(number));
}

} // namespace

// TXSIGenericChannel

TXSIGenericChannel::TXSIGenericChannel(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chXSIGeneric)
{
    SetActionType({atSubject, atInitiator});
    SetCaptionSize(16);
    SetOptions({});
}

bool TXSIGenericChannel::GetDisabled() const
{
    return TChannel::GetDisabled() || ReactionTime == DisabledReactionTime;
}

void TXSIGenericChannel::HandlePacket(const TPacket &packet)
{
    // The highest index needed is 1, hence a length of 2. Later bytes are optional and checked one
    // by one.
    if (!packet.HasCommand() || packet.GetAddress() != GetAddress() || !HasData(packet, StatusOnByte + 1))
        return;
    const std::uint8_t id = GetId();
    switch (packet.GetCommand()) {
    case CmdButtonStatus:
        if (BitsSetAt(packet, 1, id).value_or(false))
            m_status = bsPressed;
        if (BitsSetAt(packet, 2, id).value_or(false))
            m_status = bsReleased;
        if (BitsSetAt(packet, 3, id).value_or(false))
            m_status = bsLongPressed;
        Changed();
        break;
    case CmdInputSwitchStatus:
        // This frame only tells on from off: a channel that was long pressed becomes plainly
        // pressed while its on bit is set.
        m_status = BitsSetAt(packet, StatusOnByte, id).value_or(false) ? bsPressed : bsReleased;
        // A frame too short to hold this byte leaves the lock as it was; a missing byte does not
        // mean unlocked.
        if (const auto locked = BitsSetAt(packet, StatusLockedByte, id))
            m_locked = *locked;
        // The bit is inverted: set means the steps are off.
        if (const auto stepsOff = BitsSetAt(packet, StatusStepsOffByte, id))
            m_programStepsEnabled = !*stepsOff;
        Changed();
        break;
    default:
        break;
    }
}

void TXSIGenericChannel::Reset()
{
    TChannel::Reset();
    ReactionTime = 0;
    m_locked = false;
    m_programStepsEnabled = true;
}

// TXSIPirChannel

void TXSIPirChannel::HandleButtonStatusV2(const TPacket &packet)
{
    if (!IsOwnStatus(packet))
        return;
    SetStatus(IdBitsAt(packet, StatusOnByte).value_or(false) ? 1 : 0);
    // A channel with coLocal keeps its present lock state whatever the frame says.
    if (const auto locked = IdBitsAt(packet, StatusLockedByte); locked && !GetOptions().Contains(coLocal))
        SetLocked(*locked);
    if (const auto stepsOff = IdBitsAt(packet, StatusMotionStepsOffByte))
        SetProgramStepsEnabled(!*stepsOff);
    Changed();
}

// TXSI1

TXSI1::TXSI1()
{
    Init(XSI1);
    SetCaptionSize(ModuleCaptionSize);
    SetDynamicAddress(true);
    Channels().Add(std::make_unique<THub>(&Channels(), 0));
    int position = 1;
    // The id is a single bit taken from the position: positions 1 and 2 give 0x01 and 0x02. The
    // position carries on into the next loop.
    for (int i = 0; i < ChannelsPerKind; ++i, ++position)
        Channels().AddWithIndex(
            std::make_unique<TXSIPirChannel>(&Channels(), static_cast<std::uint8_t>(1 << (position - 1))), position);
    // Covers positions 3 to 8, with ids 0x04 to 0x80.
    for (; position <= 4 * ChannelsPerKind; ++position) {
        auto *channel = Channels().AddWithIndex(
            std::make_unique<TXSIGenericChannel>(&Channels(), static_cast<std::uint8_t>(1 << (position - 1))),
            position);
        // True for positions 7 and 8, the virtual buttons.
        if (position > 3 * ChannelsPerKind)
            channel->SetOptions({coCanEditName, coVirtual});
    }
    // Both bounds are channel positions and are inclusive. The last group spans 3 to 6, so it
    // overlaps the bell and door groups and shows the same channels again.
    m_pirChannels = std::make_unique<TPirChannels>(&Channels(), 1, 2);
    m_bellChannels = std::make_unique<TXSIGenericChannels>(&Channels(), 3, 4);
    m_doorChannels = std::make_unique<TXSIGenericChannels>(&Channels(), 5, 6);
    m_virtualChannels = std::make_unique<TXSIGenericChannels>(&Channels(), 7, 8);
    m_bellAndDoorChannels = std::make_unique<TXSIGenericChannels>(&Channels(), 3, 6);
    // The groups must exist by now, since get() would otherwise pass null. The module keeps
    // ownership of them.
    m_programs.Group().AddStepType(1, 1, m_pirChannels.get());
    m_programs.Group().AddStepType(4, 1, m_bellAndDoorChannels.get());
    m_programs.Group().AddStepType(0, 0, m_virtualChannels.get());
    // Stays last: it dereferences the groups created above.
    ResetToDefaults();
}

TXSI1::~TXSI1() = default;

void TXSI1::BuildChanged()
{
    // Protection is lifted from the whole image first, then put back on the tail. In reverse
    // order, 245 to 255 would end up writable.
    Memory().WriteProtectRange(0, ImageSize - 1, false);
    Memory().WriteProtectRange(245, 255, true);
}

void TXSI1::ModuleTypeReceived(const TPacket &packet)
{
    // Serial and build are taken independently, so a packet too short for the build can still set
    // the serial.
    if (const auto serial = DataWord(packet, 2))
        SetSerial(*serial);
    if (const auto build = DataWord(packet, 5); build && *build != GetBuild())
        SetBuild(*build);
}

void TXSI1::ModuleStatusReceived(const TPacket &packet)
{
    const auto program = DataByte(packet, ProgramStatusIndex);
    const auto flags = DataByte(packet, StatusStepsOffByte);
    if (!program && !flags)
        return;
    if (program)
        ApplyProgramStatusByte(m_programs, *program, true);
    // Only bit 7 counts here: 0x84 turns test mode on, and its 0x04 is the steps-off bit of the
    // channel at position 3.
    if (flags)
        m_testMode = (*flags & TestModeBit) != 0;
    Changed();
}

void TXSI1::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < ChannelsPerKind; ++i) {
        const int number = i + 1;
        m_pirChannels->GetItem(i)->InitCaption(Tr(QT_TRANSLATE_NOOP("TXSI1", "Sortie mouvement")) + QLatin1Char(' ') + QString::number(number));
        m_bellChannels->GetItem(i)->InitCaption(Numbered(QT_TRANSLATE_NOOP("TXSI1", "Sonnette %d"), number));
        m_doorChannels->GetItem(i)->InitCaption(Numbered(QT_TRANSLATE_NOOP("TXSI1", "Porte %d"), number));
        m_virtualChannels->GetItem(i)->InitCaption(Numbered(QT_TRANSLATE_NOOP("TXSI1", "Bouton virtuel %d"), number));
    }
}

void TXSI1::DecodeMemory(int)
{
    const TModuleMemory &memory = Memory();
    for (int i = 0; i < ChannelsPerKind; ++i) {
        TXSIGenericChannel *button = m_virtualChannels->GetItem(i);
        // A non-empty text becomes caption and default caption; an empty one
        // puts the default caption back.
        button->InitCaption(memory.ReadStringDef(VirtualCaptionAddress[i], VirtualCaptionSize, QString()));
        // A stored 255 makes the button report itself disabled through GetDisabled.
        button->ReactionTime = memory.GetByte(VirtualReactionTimeAddress[i]);
        TPirParamArray &set = m_pirChannels->GetItem(i)->PirParams().GetFirstParamSet();
        // For the second motion channel the block starts at 38, so the timeout is at 40 and the
        // flags at 41.
        set.ReactionTime = memory.GetByte(MotionBlockAddress[i]);
        set.Timeout = memory.GetByte(MotionBlockAddress[i] + 2);
        DecodePirFlags(set, memory.GetByte(MotionBlockAddress[i] + 3));
    }
    DecodeAlarmTimes(memory, m_programs.Alarm1(), AlarmTimesAddress[0]);
    DecodeAlarmTimes(memory, m_programs.Alarm2(), AlarmTimesAddress[1]);
    DecodeSolarCalendar(memory, m_programs.Calendar(), SolarCalendarAddress, false);
    // Any non-zero byte counts as true, but encoding writes 1, so a stored 5 comes back as 1.
    SetTerminator(memory.GetByte(TerminatorAddress) != 0);
    SetLayer(memory.ReadWordLE(LayerAddress));
    // Unlike the button captions, an empty text here keeps the module's current caption.
    SetCaption(memory.ReadStringDef(ModuleCaptionAddress, ModuleCaptionSize, GetCaption()));
    LoadActions(ActionTableAddress);
    DecodeProgramSteps(memory, m_programs.Group(), ProgramStepsAddress);
}

void TXSI1::EncodeMemory(int)
{
    TModuleMemory &memory = Memory();
    for (int i = 0; i < ChannelsPerKind; ++i) {
        const TXSIGenericChannel *button = m_virtualChannels->GetItem(i);
        memory.WriteString(button->GetCaption(), VirtualCaptionAddress[i], VirtualCaptionSize);
        memory.SetByte(VirtualReactionTimeAddress[i], button->ReactionTime);
        const TPirParamArray &set = m_pirChannels->GetItem(i)->PirParams().GetFirstParamSet();
        memory.SetByte(MotionBlockAddress[i], GetByte0(set.ReactionTime));
        memory.SetByte(MotionBlockAddress[i] + 2, GetByte0(set.Timeout));
        memory.SetByte(MotionBlockAddress[i] + 3, EncodePirFlags(set));
    }
    // DecodeMemory does not read this byte back.
    memory.SetByte(ZeroAddress, 0);
    EncodeAlarmTimes(memory, m_programs.Alarm1(), AlarmTimesAddress[0]);
    EncodeAlarmTimes(memory, m_programs.Alarm2(), AlarmTimesAddress[1]);
    EncodeSolarCalendar(memory, m_programs.Calendar(), SolarCalendarAddress, false);
    memory.SetByte(TerminatorAddress, GetTerminator() ? 1 : 0);
    memory.WriteWordLE(LayerAddress, GetLayer());
    memory.WriteString(GetCaption(), ModuleCaptionAddress, ModuleCaptionSize);
    SaveActions(ActionTableAddress);
    EncodeProgramSteps(memory, m_programs.Group(), ProgramStepsAddress);
}
