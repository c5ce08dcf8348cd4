/*
 * Models a glass panel with four buttons, four motion outputs and a thermostat, and translates it
 * to and from its memory image. Construction builds the channels first, since the reset, both
 * memory directions and GetPirParams reach the motion parameters through m_pirChannels.
 * DecodeMemory and EncodeMemory share one set of address constants and two field tables, so a
 * change of layout reaches both. Bus packets take a separate path: HandlePacket and
 * ModuleStatusReceived copy live readings into fields and call Changed.
 */
#include "models/XGL4M.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/Capabilities.h"
#include "core/Frame.h"
#include "core/ModuleMemory.h"
#include "core/ProgramSteps.h"
#include "core/PushButtonSettings.h"
#include "models/FrameData.h"
#include "models/Thermostat.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr int SensitivityAddress = 104;
constexpr int OneButtonAddress = 105;
constexpr int AbsenceTimeoutAddress = 110;
constexpr int AbsenceModeAddress = 111;
constexpr int LightOutputAddress = 112;
constexpr int ZeroFillLast = 1021;

constexpr std::uint8_t ThermostatId = 0x01;
constexpr std::uint8_t ButtonActionListType = 5;
constexpr std::uint8_t MotionActionListType = 4;

// Motion channels by position.
enum { Twilight = 0, Motion = 1, LightMotion = 2, Absence = 3 };

using TSetRef = TPirSetRef;

// Each row ties an address to one parameter set, named by motion channel and dark flag. The dark
// set of LightMotion appears twice, at 106 and 108, and only the last flag tells the two apart.
constexpr TPirValueField ValueFields[] = {
    {84, {Twilight, true}, false},
    {86, {Twilight, false}, false},
    {106, {LightMotion, true}, false},
    {108, {LightMotion, true}, true},
};

// Absence has no row here or in ValueFields; its timeout and mode are single bytes that
// DecodeMemory and EncodeMemory handle themselves.
constexpr TPirBlockField BlockFields[] = {
    {88, {Twilight, true}, false},
    {92, {Motion, false}, false},
    {96, {LightMotion, false}, true},
    {100, {LightMotion, true}, true},
};

constexpr const char *MotionCaptions[TXGL4M::MotionCount] = {
    QT_TRANSLATE_NOOP("TXGL4M", "Sortie obscurité/lumière"),
    QT_TRANSLATE_NOOP("TXGL4M", "Sortie mouvement"),
    QT_TRANSLATE_NOOP("TXGL4M", "Sortie mouv. (DL)"),
    QT_TRANSLATE_NOOP("TXGL4M", "Sortie absence"),
};

// The factory values of one parameter set; a negative number keeps what the
// channel reset gave.
struct TSetDefaults
{
    TSetRef Set;
    int Value;
    int ReactionTime;
    int Mode;
    int Timeout;
    int CyclingProtect;
};

// The light set of Twilight, for example, gets only Value 128; its four -1 entries leave the rest
// as it was.
constexpr TSetDefaults SetDefaults[] = {
    {{Twilight, true}, 384, 60, 0, 0, 0},       {{Twilight, false}, 128, -1, -1, -1, -1},
    {{Motion, false}, -1, 0, 255, 120, 0},      {{LightMotion, false}, 376, 0, 255, 120, 1},
    {{LightMotion, true}, 384, 5, 0, 0, 0},     {{Absence, false}, -1, -1, 0, 152, -1},
};

// Zero counts as a real value and is stored; only negative numbers are skipped.
void Assign(int &field, int value)
{
    if (value >= 0)
        field = value;
}

// DecodeMemory compares these bytes with 0xFF, so any other value in memory, even 1, reads back as
// false.
std::uint8_t BooleanByte(bool value)
{
    return value ? 0xFF : 0x00;
}

} // namespace

// Resets only after the delegated constructor has finished, because the reset uses the motion
// channels and buttons. The constructor that takes a type does not run this reset, so a class
// built on it has to do so itself.
TXGL4M::TXGL4M() : TXGL4M(XGL4M)
{
    ResetToDefaults();
}

TXGL4M::TXGL4M(TModuleType type)
{
    SetButtonActionListType(ButtonActionListType);
    InitGlassPanel(type, 4, 4);
}

TXGL4M::~TXGL4M() = default;

void TXGL4M::CreateChannels(int buttonCount)
{
    TXBT_V2::CreateChannels(buttonCount);
    // Taken after the base class has added its channels, so it is the list position of the first
    // motion channel.
    const int first = Channels().GetCount();
    for (int i = 0; i < MotionCount; ++i) {
        // One bit per channel: 0x10, 0x20, 0x40, 0x80. With four buttons these become channels 5
        // to 8.
        const auto id = static_cast<std::uint8_t>(0x10u << i);
        auto *channel = Channels().Add(std::make_unique<TPirChannel>(&Channels(), 2, id));
        channel->SetChannelIdx(buttonCount + 1 + i);
        channel->SetInternalId(static_cast<std::uint8_t>(buttonCount + 1 + i));
    }
    // The range includes its last index. It is fixed before the thermostat channel is added, which
    // therefore stays outside it.
    m_pirChannels = std::make_unique<TPirChannels>(&Channels(), first, first + MotionCount - 1);
    GetPrograms().Group().AddStepType(1, MotionActionListType, m_pirChannels.get());
    AddThermostatChannel(ThermostatId);
}

// Index is a position among the motion channels, 0 to 3, not a channel number; anything else
// raises an Exception.
TPirParams &TXGL4M::GetPirParams(int index) const
{
    if (index < 0 || index >= m_pirChannels->GetCount())
        throw Exception(QStringLiteral("Motion channel %1 does not exist").arg(index));
    return m_pirChannels->GetItem(index)->PirParams();
}

void TXGL4M::SendLightValueRequest()
{
    SendPacket(MakeFrame(ppLow, GetMainAddress(), {CmdLightValueRequest, AutoSendInterval}));
}

// A build of zero or less leaves the step limit as the base class set it.
void TXGL4M::SetBuild(int value)
{
    TXBT_V2::SetBuild(value);
    if (value > 0)
        GetPrograms().Steps().SetMaxCount(StepCapacity);
}

void TXGL4M::HandlePacket(const TPacket &packet)
{
    if (packet.HasCommand() && packet.GetCommand() == CmdSensorSettings1) {
        Changed();
        return;
    }
    // The packet ends here even when byte 7 is missing; the interval then keeps its value and
    // Changed is not called.
    if (packet.HasCommand() && packet.GetCommand() == CmdSensorSettings2) {
        if (const auto interval = DataByte(packet, 7)) {
            TemperatureSensor().AutoSendInterval = *interval;
            Changed();
        }
        return;
    }
    TGlassPanel::HandlePacket(packet);
}

// The base class sees every status packet, but one too short for bytes 2 and 3 changes nothing
// here. Byte 7 is optional, and without it AutoSendInterval stays.
void TXGL4M::ModuleStatusReceived(const TPacket &packet)
{
    TGlassPanel::ModuleStatusReceived(packet);
    const auto flags = DataByte(packet, 2);
    const auto low = DataByte(packet, 3);
    if (!flags || !low)
        return;
    DispatchToChannels(packet);
    TestMode = (*flags & 0x80) != 0;
    // Ten-bit value: bits 4-5 of the flags are the high part. Flags 0xB0 with low byte 0x10 give 3
    // * 256 + 16 = 784, and bit 7 turns TestMode on.
    LightValue = static_cast<std::uint16_t>(((*flags >> 4) & 0x03) * 256 + *low);
    LightValueRead = true;
    if (const auto interval = DataByte(packet, 7))
        AutoSendInterval = *interval;
    Changed();
}

void TXGL4M::ResetToDefaults()
{
    // Must come first: the negative entries of SetDefaults rely on the values the channel reset
    // leaves behind.
    TGlassPanel::ResetToDefaults();
    KeyBeep = true;
    OneButtonControl = false;
    Sensitivity = 1;
    LightOutput = false;
    LightValue = 0;
    LightValueRead = false;
    TestMode = false;
    for (int i = 0; i < MotionCount; ++i)
        m_pirChannels->GetItem(i)->InitCaption(QCoreApplication::translate("TXGL4M", MotionCaptions[i]));
    for (int i = 0; i < GetButtonCount(); ++i)
        Button(i)->SetResponseTime(0);
    for (const TSetDefaults &d : SetDefaults) {
        TPirParamArray &set = GetPirParams(d.Set.Channel).GetParamSet(d.Set.Dark);
        Assign(set.Value, d.Value);
        Assign(set.ReactionTime, d.ReactionTime);
        Assign(set.Mode, d.Mode);
        Assign(set.Timeout, d.Timeout);
        // An entry of 0 or 1 also clears ExternalOverride; -1 leaves both flags untouched.
        if (d.CyclingProtect >= 0) {
            set.CyclingProtect = d.CyclingProtect != 0;
            set.ExternalOverride = false;
        }
    }
}

void TXGL4M::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    const TModuleMemory &memory = Memory();
    DecodeButtonSettings(memory);
    // Turns a table row into the parameter set it names; EncodeMemory uses the same mapping, so
    // both directions meet the same fields.
    DecodePirSetFields(memory, ValueFields, BlockFields, [this](TSetRef ref) -> TPirParamArray & {
        return GetPirParams(ref.Channel).GetParamSet(ref.Dark);
    });
    Sensitivity = memory.GetByte(SensitivityAddress);
    OneButtonControl = memory.GetByte(OneButtonAddress) == 0xFF;
    TPirParamArray &absence = GetPirParams(Absence).GetFirstParamSet();
    absence.Timeout = memory.GetByte(AbsenceTimeoutAddress);
    absence.Mode = memory.GetByte(AbsenceModeAddress);
    LightOutput = memory.GetByte(LightOutputAddress) == 0xFF;
    DecodeProgramSettings(memory);
    DecodeGlassPanelThermostat_V2(memory, *this, ThermostatAddress);
    KeyBeep = (memory.GetByte(PreferencesBAddress) & KeyBeepBit) != 0;
    // Read whether or not the model has a terminator setting.
    StoreTerminator(memory.GetByte(TerminatorAddress) != 0);
    LoadActions(ActionTableAddress);
    DecodeProgramSteps(memory, GetPrograms().Group(), ProgramStepsAddress);
    DecodeLayerAndCaption(memory, QString());
}

void TXGL4M::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    EncodePirSetFields(memory, ValueFields, BlockFields, [this](TSetRef ref) -> TPirParamArray & {
        return GetPirParams(ref.Channel).GetParamSet(ref.Dark);
    });
    memory.SetByte(SensitivityAddress, Sensitivity);
    memory.SetByte(OneButtonAddress, BooleanByte(OneButtonControl));
    const TPirParamArray &absence = GetPirParams(Absence).GetFirstParamSet();
    // Timeout and mode get one byte each, so a number above 255 would not survive a write and
    // read. The default timeout of 152 fits.
    memory.SetByte(AbsenceTimeoutAddress, GetByte0(absence.Timeout));
    memory.SetByte(AbsenceModeAddress, GetByte0(absence.Mode));
    memory.SetByte(LightOutputAddress, BooleanByte(LightOutput));
    EncodeButtonSettings(memory);
    EncodeProgramSettings(memory);
    EncodeGlassPanelThermostat_V2(memory, *this, ThermostatAddress);
    // The mask names KeyBeepBit alone, so this call is concerned with no other bit of the byte.
    memory.WriteFlags(PreferencesBAddress, KeyBeep ? KeyBeepBit : 0, {KeyBeepBit});
    memory.SetByte(TerminatorAddress, GetTerminator() ? 1 : 0);
    SaveActions(ActionTableAddress);
    // Clears leftovers of a longer, earlier program. The fill also runs into the caption area,
    // which ends at 1023, so both the steps and the caption have to be written after it.
    memory.Fill(ProgramStepsAddress, ZeroFillLast, 0x00);
    EncodeProgramSteps(memory, GetPrograms().Group(), ProgramStepsAddress);
    // The caption holds at most the 63 characters the panel reads back; the
    // 64th byte of its area (1023) is the image's end marker, always 0xFF,
    // and no part of the caption.
    EncodeLayerAndCaption(memory, CaptionSize);
}
