/*
 * Models the motion detectors XMS1, XMS2 and XMS3 and converts their settings to and from the
 * module's memory image. TPirChannel takes status frames, while TXMS builds the channels, handles
 * module-wide frames and holds DecodeMemory and EncodeMemory. Both directions walk the same field
 * tables and reach the parameter sets through a lookup function, so a table address is changed in
 * one place. The flag m_outdoor, true for XMS3 only, decides the channel count, who owns the
 * temperature sensor and which bytes are protected. The constructors of TXMS1 to TXMS3 load the
 * defaults once the base has built the channels.
 */
#include "models/MotionDetector.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/Conversions.h"
#include "core/Frame.h"
#include "core/ModuleSenders.h"
#include "core/ProgramSteps.h"
#include "core/SolarCalendar.h"
#include "models/FrameData.h"
#include "models/Thermostat.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// Data bytes of the motion channel's 0xED status.
constexpr int StatusOnByte = 1;
constexpr int StatusLockedByte = 4;
constexpr int StatusStepsOffByte = 5;

constexpr int MotionChannelCaptionSize = 128;

} // namespace

// Only bits 0 and 1 carry flags, so both set gives 0x03. The other six bits are written as 0 and a
// decode ignores them, so they do not survive a read and write back.
std::uint8_t EncodePirFlags(const TPirParamArray &set)
{
    return static_cast<std::uint8_t>((set.CyclingProtect ? 0x01 : 0) | (set.ExternalOverride ? 0x02 : 0));
}

void DecodePirFlags(TPirParamArray &set, std::uint8_t value)
{
    set.CyclingProtect = (value & 0x01) != 0;
    set.ExternalOverride = (value & 0x02) != 0;
}

// Fills the live sets that setOf returns by reference for each table row. A derived word is not
// read into a set; it is only declared to the memory together with its source word, which is found
// by equal channel and dark flag.
void DecodePirSetFields(const TModuleMemory &memory, std::span<const TPirValueField> values,
                        std::span<const TPirBlockField> blocks, const TPirSetLookup &setOf)
{
    for (const TPirValueField &field : values) {
        if (!field.Derived) {
            setOf(field.Set).Value = memory.ReadWordLE(field.Address);
            continue;
        }
        // Written from its set's value: one value with that word.
        for (const TPirValueField &source : values)
            if (!source.Derived && source.Set.Channel == field.Set.Channel && source.Set.Dark == field.Set.Dark)
                memory.DeclareValue({{source.Address, source.Address + 1}, {field.Address, field.Address + 1}});
    }
    for (const TPirBlockField &field : blocks) {
        TPirParamArray &set = setOf(field.Set);
        set.ReactionTime = memory.GetByte(field.Address);
        // Where ReadsMode is false the set keeps the Mode it had, since the encoder writes that
        // byte but the decoder does not take it back.
        if (field.ReadsMode)
            set.Mode = memory.GetByte(field.Address + 1);
        set.Timeout = memory.GetByte(field.Address + 2);
        DecodePirFlags(set, memory.GetByte(field.Address + 3));
    }
}

void EncodePirSetFields(TModuleMemory &memory, std::span<const TPirValueField> values,
                        std::span<const TPirBlockField> blocks, const TPirSetLookup &setOf)
{
    for (const TPirValueField &field : values) {
        const int value = setOf(field.Set).Value;
        // A derived word is 98 % of its set's value, rounded to the nearest integer: 384 gives
        // 376.32 and is stored as 376. Values above 65535 would wrap in the cast to 16 bits.
        const auto stored =
            static_cast<std::uint16_t>(field.Derived ? static_cast<int>(std::nearbyint(0.98 * value)) : value);
        memory.WriteWordLE(field.Address, stored);
        // A derived word is written from its set's value: one field with it.
        if (field.Derived)
            for (const TPirValueField &source : values)
                if (!source.Derived && source.Set.Channel == field.Set.Channel && source.Set.Dark == field.Set.Dark)
                    memory.LinkFieldPair(source.Address, field.Address);
    }
    for (const TPirBlockField &field : blocks) {
        const TPirParamArray &set = setOf(field.Set);
        // Each block takes four bytes in the order reaction time, mode, timeout, flags, one byte
        // each, so a value above 255 does not come back unchanged.
        memory.SetByte(field.Address, GetByte0(set.ReactionTime));
        memory.SetByte(field.Address + 1, GetByte0(set.Mode));
        memory.SetByte(field.Address + 2, GetByte0(set.Timeout));
        memory.SetByte(field.Address + 3, EncodePirFlags(set));
    }
}

// Bits 1-0 hold the active program, bits 2 and 4 enable the alarms, bits 3 and 5 make them global,
// and bits 6 and 7 enable sunrise and sunset. 0x45 selects program 1 with alarm 1 and sunrise
// enabled and the rest disabled. Without withGlobal the Global flags keep their values, as for the
// module status of TXMS.
void ApplyProgramStatusByte(TProgramCollection &programs, std::uint8_t value, bool withGlobal)
{
    programs.ActiveProgram = value & 3;
    programs.Alarm1().Enabled = (value & 0x04) != 0;
    programs.Alarm2().Enabled = (value & 0x10) != 0;
    if (withGlobal) {
        programs.Alarm1().Global = (value & 0x08) != 0;
        programs.Alarm2().Global = (value & 0x20) != 0;
    }
    programs.Calendar().SunriseEnabled = (value & 0x40) != 0;
    programs.Calendar().SunsetEnabled = (value & 0x80) != 0;
}

// TPirChannel

TPirChannel::TPirChannel(TChannels *owner, int paramCount, std::uint8_t id)
    : TChannel(owner, id, chPirSensor), m_pirParams(std::make_unique<TPirParams>(paramCount))
{
    SetActionType({atSubject, atInitiator});
    SetOptions({});
    SetCaptionSize(64);
}

TPirChannel::~TPirChannel() = default;

std::optional<bool> TPirChannel::IdBitsAt(const TPacket &packet, int index) const
{
    return BitsSetAt(packet, index, GetId());
}

// Guards both status handlers: the frame needs a command, this channel's address and at least the
// on byte. Later bytes may be missing and are checked where they are read.
bool TPirChannel::IsOwnStatus(const TPacket &packet) const
{
    return packet.HasCommand() && packet.GetAddress() == GetAddress() && HasData(packet, StatusOnByte + 1);
}

void TPirChannel::HandlePacket(const TPacket &packet)
{
    if (!packet.HasCommand())
        return;
    switch (packet.GetCommand()) {
    case CmdButtonStatus:
        ButtonStatusReceived(packet);
        break;
    case CmdInputSwitchStatus:
        HandleButtonStatusV2(packet);
        break;
    default:
        break;
    }
}

void TPirChannel::ButtonStatusReceived(const TPacket &packet)
{
    if (!IsOwnStatus(packet))
        return;
    if (IdBitsAt(packet, 1).value_or(false))
        m_status = 1;
    else if (IdBitsAt(packet, 2).value_or(false))
        m_status = 0;
    Changed();
}

void TPirChannel::HandleButtonStatusV2(const TPacket &packet)
{
    if (!IsOwnStatus(packet))
        return;
    m_status = IdBitsAt(packet, StatusOnByte).value_or(false) ? 1 : 0;
    // Local channels keep their lock state, and a frame too short for the lock or steps-off byte
    // leaves that field alone.
    if (const auto locked = IdBitsAt(packet, StatusLockedByte); locked && !GetOptions().Contains(coLocal))
        m_locked = *locked;
    if (const auto stepsOff = IdBitsAt(packet, StatusStepsOffByte))
        m_programStepsEnabled = !*stepsOff;
    Changed();
}

void TPirChannel::Reset()
{
    TChannel::Reset();
    m_locked = false;
    m_programStepsEnabled = true;
    m_pirParams->Reset();
}

// TXMS

namespace {

// Zero-based positions in m_pirChannels. The module's channel list starts with the hub, so the
// same channel stands one higher there: M0 is channel 1 with the id 0x01.
enum TMotion { M0, M1, M2, M3, M4, M5, M6 };

// The factory values that differ between the three kinds.
struct TXmsDefaults
{
    int DarkOutputValue;   // M0 first Value
    int LightOutputValue;  // M1 first Value
    // Equals 98 % of DarkValue after rounding in all three rows, as the derived words do: 384
    // gives 376, 736 gives 721, 752 gives 737.
    int LightValue;        // M3, M5 first Value
    bool LightCyclingProtect;
    int DarkValue;         // M3, M5 dark Value
    int DarkReactionTime;
    bool DarkCyclingProtect;
};

const TXmsDefaults &DefaultsOf(TModuleType type)
{
    static constexpr TXmsDefaults xms1{384, 128, 376, false, 384, 5, true};
    static constexpr TXmsDefaults xms2{592, 512, 721, true, 736, 5, false};
    static constexpr TXmsDefaults xms3{752, 560, 737, false, 752, 60, true};
    switch (type) {
    case XMS1:
        return xms1;
    case XMS2:
        return xms2;
    default:
        return xms3;
    }
}

// 16-bit light thresholds and their derived values.
constexpr TPirValueField ValueFields[] = {
    {0, {M0, false}, false}, {2, {M1, false}, false}, {38, {M3, true}, false},
    {40, {M3, true}, true},  {42, {M5, true}, false}, {44, {M5, true}, true},
};

// The first sets' Mode is written only.
constexpr TPirBlockField BlockFields[] = {
    {4, {M0, false}, false},  {8, {M1, false}, false},  {12, {M2, false}, false}, {16, {M3, false}, false},
    {20, {M4, false}, false}, {24, {M5, false}, false}, {28, {M3, true}, true},   {32, {M5, true}, true},
};

constexpr int SensitivityAddress = 36;
constexpr int AbsenceTimeoutAddress = 46;
constexpr int AbsenceModeAddress = 47;
constexpr int ProgramFlagsAddress = 49;
constexpr int AlarmTimesAddress[] = {50, 54};
constexpr int SolarCalendarAddress = 58;
constexpr int TemperatureCaptionAddress = 128;
constexpr int TemperatureCaptionSize = 16;
// The terminator flag takes 171, with 172 and 173 written as 0, and the layer word takes 174 and
// 175. The module caption then fills 176 to 239, just below the range that BuildChanged protects
// up to the action table at 256.
constexpr int TerminatorAddress = 171;
constexpr int LayerAddress = 174;
constexpr int ModuleCaptionAddress = 176;
constexpr int ModuleCaptionSize = 64;
constexpr int ActionTableAddress = 256;
constexpr int ProgramStepsAddress = 384;

// The temperature channel's bytes: written on the outdoor kind only (the
// indoor kinds keep them write-protected), read on every kind.
struct TTemperatureField
{
    int Address;
    // False for the calibration gain at 111, whose Set is null, so Read must be tested before Set
    // is called.
    bool Read;
    std::uint8_t (*Get)(const TTemperatureSensor &sensor);
    void (*Set)(TTemperatureSensor &sensor, std::uint8_t value);
};

constexpr TTemperatureField TemperatureFields[] = {
    {110, true, [](const TTemperatureSensor &s) { return TemperatureToByte(s.CalibrationOffset); },
     [](TTemperatureSensor &s, std::uint8_t v) { s.CalibrationOffset = ByteToTemperature(v); }},
    {111, false, [](const TTemperatureSensor &s) { return GetByte0(s.CalibrationGain); }, nullptr},
    {112, true, [](const TTemperatureSensor &s) { return TemperatureToByte(s.LowTemperatureAlarm); },
     [](TTemperatureSensor &s, std::uint8_t v) { s.LowTemperatureAlarm = ByteToTemperature(v); }},
    {113, true, [](const TTemperatureSensor &s) { return TemperatureToByte(s.HighTemperatureAlarm); },
     [](TTemperatureSensor &s, std::uint8_t v) { s.HighTemperatureAlarm = ByteToTemperature(v); }},
    {114, true, [](const TTemperatureSensor &s) { return GetByte0(s.Zone); },
     [](TTemperatureSensor &s, std::uint8_t v) { s.Zone = v; }},
};

// Indexed by motion channel. QT_TRANSLATE_NOOP only marks the text for the translators; Tr
// translates it when it is used and must pass the same context, TXMS, or no translation is found.
constexpr const char *MotionCaptions[] = {
    QT_TRANSLATE_NOOP("TXMS", "Sortie obscurité"),   QT_TRANSLATE_NOOP("TXMS", "Sortie lumière"),
    QT_TRANSLATE_NOOP("TXMS", "Sortie mouvement 1"), QT_TRANSLATE_NOOP("TXMS", "Sortie mouv. 1 (DL)"),
    QT_TRANSLATE_NOOP("TXMS", "Sortie mouvement 2"), QT_TRANSLATE_NOOP("TXMS", "Sortie mouv. 2 (DL)"),
};
constexpr const char *AbsenceCaption = QT_TRANSLATE_NOOP("TXMS", "Sortie absence");
constexpr const char *AlarmCaptions[] = {QT_TRANSLATE_NOOP("TXMS", "Alerte basse"),
                                         QT_TRANSLATE_NOOP("TXMS", "Alerte haute")};
constexpr const char *TemperatureCaption = QT_TRANSLATE_NOOP("TXMS", "Température extérieure");
constexpr const char *NoAbsenceSensorText = QT_TRANSLATE_NOOP("TXMS", "Can not get Abscence sensor for XMS3");

QString Tr(const char *text)
{
    return QCoreApplication::translate("TXMS", text);
}

TPirParamArray &SetOf(const TXMS &module, TPirSetRef ref)
{
    return module.GetPirParams(ref.Channel).GetParamSet(ref.Dark);
}

} // namespace

// Builds the hub at index 0, the motion channels from index 1 and the temperature sensor with
// index 9. Channel i gets the id 1 << i, so i = 7 has the id 0x80. The indoor kinds have seven
// motion channels, the outdoor one eight, of which the last two are local alert outputs.
TXMS::TXMS(TModuleType type) : m_outdoor(type == XMS3)
{
    Init(type);
    SetDynamicAddress(true);
    SetCaptionSize(ModuleCaptionSize);
    Channels().Add(std::make_unique<THub>(&Channels(), 0));
    const int motionCount = m_outdoor ? 8 : 7;
    for (int i = 0; i < motionCount; ++i) {
        auto *channel = Channels().AddWithIndex(
            std::make_unique<TPirChannel>(&Channels(), 2, static_cast<std::uint8_t>(1 << i)), i + 1);
        if (m_outdoor && i >= AbsenceIndex) {
            channel->SetOptions({coLocal});
            channel->SetActionType({atInitiator});
        }
    }
    m_pirChannels = std::make_unique<TPirChannels>(&Channels(), 1, motionCount);
    m_programs.Group().AddStepType(1, 1, m_pirChannels.get());
    if (m_outdoor) {
        m_temperature = Channels().AddWithIndex(std::make_unique<TTemperatureSensor>(&Channels(), 0x01), 9);
    } else {
        // The indoor kinds keep the sensor outside the channel list and own it here. m_temperature
        // is therefore set for both, and the code that decodes or resets it need not ask which
        // kind it is.
        m_ownedTemperature = std::make_unique<TTemperatureSensor>(&Channels(), 0x01);
        m_temperature = m_ownedTemperature.get();
        m_temperature->SetChannelIdx(9);
    }
    m_temperature->SetOptions({coCanEditName, coLocal});
    m_temperature->SetCaptionSize(16);
}

TXMS::~TXMS() = default;

TPirParams &TXMS::GetPirParams(int index) const
{
    // This test comes first because on the outdoor kind that index lies within the channel count,
    // but belongs to an alert output.
    if (m_outdoor && index == AbsenceIndex)
        throw Exception(Tr(NoAbsenceSensorText));
    if (index < 0 || index >= m_pirChannels->GetCount())
        throw Exception(QStringLiteral("Motion channel %1 does not exist").arg(index));
    return m_pirChannels->GetItem(index)->PirParams();
}

void TXMS::SendAutoSendInterval()
{
    SendPacket(MakeFrame(ppLow, GetMainAddress(), {CmdLightValueRequest, AutoSendInterval}));
}

void TXMS::BuildChanged()
{
    TModuleMemory &memory = Memory();
    // Protection is cleared over the whole image first, so the ranges set below start from a known
    // state after each change of build.
    memory.WriteProtectRange(0, ImageSize - 1, false);
    if (m_outdoor) {
        memory.WriteProtect(SensitivityAddress, true);
        memory.WriteProtectRange(AbsenceTimeoutAddress, AbsenceModeAddress, true);
        memory.WriteProtectRange(115, 127, true);
        memory.WriteProtectRange(144, 170, true);
    } else {
        // Covers the temperature fields from 110 and the caption at 128 to 143, which EncodeMemory
        // does not write on the indoor kinds, and ends before the terminator at 171.
        memory.WriteProtectRange(110, 170, true);
    }
    memory.WriteProtect(37, true);
    memory.WriteProtect(48, true);
    memory.WriteProtectRange(240, 255, true);
}

void TXMS::ModuleTypeReceived(const TPacket &packet)
{
    if (const auto serial = DataWord(packet, 2))
        SetSerial(*serial);
    if (const auto build = DataWord(packet, 5); build && *build != GetBuild())
        SetBuild(*build);
}

void TXMS::HandlePacket(const TPacket &packet)
{
    // This frame ends here, even when it is too short for byte 6, and is not passed on to the base
    // class.
    if (packet.HasCommand() && packet.GetCommand() == CmdSensorSettings1) {
        if (const auto interval = DataByte(packet, 6)) {
            m_temperature->AutoSendInterval = *interval;
            Changed();
        }
        return;
    }
    TModule::HandlePacket(packet);
}

void TXMS::ModuleStatusReceived(const TPacket &packet)
{
    if (!HasData(packet, 2))
        return;
    if (const auto light = DataWord(packet, 2)) {
        LightValue = *light;
        LightValueRead = true;
    }
    if (const auto flags = DataByte(packet, 4))
        TestMode = (*flags & 0x80) != 0;
    // The status byte is applied without its global bits, so Alarm1 and Alarm2 keep the Global
    // flags they had.
    if (const auto program = DataByte(packet, ProgramStatusIndex))
        ApplyProgramStatusByte(m_programs, *program, false);
    if (const auto interval = DataByte(packet, 7))
        AutoSendInterval = *interval;
    // The module base hands the frame to the channels once more afterwards;
    // that pass changes nothing.
    DispatchToChannels(packet);
    Changed();
}

void TXMS::ResetToDefaults()
{
    TModule::ResetToDefaults();
    Sensitivity = 1;
    for (int i = 0; i < m_pirChannels->GetCount(); ++i) {
        TPirChannel *channel = m_pirChannels->GetItem(i);
        channel->SetCaptionSize(MotionChannelCaptionSize);
        const char *caption = i < AbsenceIndex ? MotionCaptions[i]
                              : m_outdoor     ? AlarmCaptions[i - AbsenceIndex]
                                              : AbsenceCaption;
        channel->InitCaption(Tr(caption));
    }
    if (!m_outdoor)
        GetPirParams(AbsenceIndex).GetFirstParamSet().Timeout = 152;

    // Standing outside the channel list, the owned sensor is reset here by itself; on the outdoor
    // kind this pointer is null.
    if (m_ownedTemperature)
        m_ownedTemperature->Reset();
    m_temperature->LowTemperatureAlarm = 0.0;
    m_temperature->HighTemperatureAlarm = 60.0;
    m_temperature->CalibrationOffset = -5.0;
    m_temperature->CalibrationGain = 128;
    m_temperature->InitCaption(Tr(TemperatureCaption));

    const TXmsDefaults &d = DefaultsOf(GetTypeId());
    // A negative value leaves Value alone. M2 and M4 use this, as ValueFields holds no threshold
    // for them.
    auto setFirst = [this](int channel, int value, int reactionTime, int mode, int timeout, bool cyclingProtect) {
        TPirParamArray &set = GetPirParams(channel).GetFirstParamSet();
        if (value >= 0)
            set.Value = value;
        set.ReactionTime = reactionTime;
        set.Mode = mode;
        set.Timeout = timeout;
        set.CyclingProtect = cyclingProtect;
        set.ExternalOverride = false;
    };
    setFirst(M0, d.DarkOutputValue, 60, 0, 0, false);
    setFirst(M1, d.LightOutputValue, 60, 0, 0, false);
    for (int channel : {M2, M4})
        setFirst(channel, -1, 0, 255, 120, false);
    for (int channel : {M3, M5}) {
        // ValueFields has no row for this first Value; the image gets the word derived from the
        // dark set instead. For M3 the XMS1 defaults put 384 at address 38 and 376 at address 40.
        setFirst(channel, d.LightValue, 0, 255, 120, d.LightCyclingProtect);
        TPirParamArray &dark = GetPirParams(channel).GetParamSet(true);
        dark.Value = d.DarkValue;
        dark.ReactionTime = d.DarkReactionTime;
        dark.Mode = 0;
        dark.Timeout = 0;
        dark.CyclingProtect = d.DarkCyclingProtect;
        dark.ExternalOverride = false;
    }
}

void TXMS::DecodeMemory(int)
{
    const TModuleMemory &memory = Memory();
    DecodePirSetFields(memory, ValueFields, BlockFields, [this](TPirSetRef ref) -> TPirParamArray & { return SetOf(*this, ref); });
    Sensitivity = memory.GetByte(SensitivityAddress);
    if (!m_outdoor) {
        TPirParamArray &absence = GetPirParams(AbsenceIndex).GetFirstParamSet();
        absence.Timeout = memory.GetByte(AbsenceTimeoutAddress);
        absence.Mode = memory.GetByte(AbsenceModeAddress);
    }
    DecodeProgramFlags(*this, memory.GetByte(ProgramFlagsAddress));
    DecodeAlarmTimes(memory, m_programs.Alarm1(), AlarmTimesAddress[0]);
    DecodeAlarmTimes(memory, m_programs.Alarm2(), AlarmTimesAddress[1]);
    DecodeSolarCalendar(memory, m_programs.Calendar(), SolarCalendarAddress, false);
    // Read on the indoor kinds too, though EncodeMemory writes these bytes on the outdoor kind
    // only. The caption below is limited to the outdoor kind in both directions.
    for (const TTemperatureField &field : TemperatureFields)
        if (field.Read)
            field.Set(*m_temperature, memory.GetByte(field.Address));
    if (m_outdoor)
        m_temperature->SetCaption(memory.ReadStringDef(TemperatureCaptionAddress, TemperatureCaptionSize, QString()));
    SetTerminator(memory.GetByte(TerminatorAddress) != 0);
    SetLayer(memory.ReadWordLE(LayerAddress));
    // An empty caption keeps the current one.
    if (const QString caption = memory.ReadStringDef(ModuleCaptionAddress, ModuleCaptionSize, GetCaption());
        !caption.isEmpty())
        SetCaption(caption);
    LoadActions(ActionTableAddress);
    DecodeProgramSteps(memory, m_programs.Group(), ProgramStepsAddress);
}

// Uses the same tables and address constants as DecodeMemory, but some bytes go one way: the
// calibration gain and the Mode of the first sets in BlockFields are written and not read back.
void TXMS::EncodeMemory(int)
{
    TModuleMemory &memory = Memory();
    EncodePirSetFields(memory, ValueFields, BlockFields, [this](TPirSetRef ref) -> TPirParamArray & { return SetOf(*this, ref); });
    memory.SetByte(SensitivityAddress, Sensitivity);
    if (!m_outdoor) {
        const TPirParamArray &absence = GetPirParams(AbsenceIndex).GetFirstParamSet();
        memory.SetByte(AbsenceTimeoutAddress, GetByte0(absence.Timeout));
        memory.SetByte(AbsenceModeAddress, GetByte0(absence.Mode));
    }
    memory.SetByte(ProgramFlagsAddress, EncodeProgramFlags(*this));
    EncodeAlarmTimes(memory, m_programs.Alarm1(), AlarmTimesAddress[0]);
    EncodeAlarmTimes(memory, m_programs.Alarm2(), AlarmTimesAddress[1]);
    EncodeSolarCalendar(memory, m_programs.Calendar(), SolarCalendarAddress, false);
    if (m_outdoor) {
        for (const TTemperatureField &field : TemperatureFields)
            memory.SetByte(field.Address, field.Get(*m_temperature));
        memory.WriteString(m_temperature->GetCaption(), TemperatureCaptionAddress, TemperatureCaptionSize);
    }
    memory.SetByte(TerminatorAddress, GetTerminator() ? 1 : 0);
    memory.SetByte(TerminatorAddress + 1, 0);
    memory.SetByte(TerminatorAddress + 2, 0);
    memory.WriteWordLE(LayerAddress, GetLayer());
    memory.WriteString(GetCaption(), ModuleCaptionAddress, ModuleCaptionSize);
    SaveActions(ActionTableAddress);
    EncodeProgramSteps(memory, m_programs.Group(), ProgramStepsAddress);
}

void TXMS::RequestStatus()
{
    TModule::RequestStatus();
    SendClockRequest(*this);
}

void TXMS::RequestSensorStatus()
{
    if (!m_outdoor)
        return;
    // The second byte carries the sensor's current interval, which HandlePacket updates from a
    // CmdSensorSettings1 frame.
    SendPacket(MakeFrame(ppLow, GetMainAddress(),
                         {CmdTemperatureRequest, GetByte0(m_temperature->AutoSendInterval)}));
}

TXMS1::TXMS1() : TXMS(XMS1)
{
    // Called from the concrete class, after TXMS has built the channels and the temperature sensor
    // that the defaults are written to.
    ResetToDefaults();
}

TXMS2::TXMS2() : TXMS(XMS2)
{
    ResetToDefaults();
}

TXMS3::TXMS3() : TXMS(XMS3)
{
    ResetToDefaults();
}

TChannel *TXMS3::GetSensor()
{
    return TemperatureSensor();
}
