#include "models/XEG2M.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/Frame.h"
#include "core/ProgramSteps.h"
#include "core/PushButtonSettings.h"
#include "core/SolarCalendar.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr std::uint8_t TestModeBit = 0x80;
constexpr std::uint8_t InhibitedBit = 0x08;
constexpr std::uint8_t ThermostatId = 9;
constexpr std::uint8_t OpenCollectorId = 18;
constexpr int FirstMotion = 3;

constexpr int ButtonsAddress = 28;
constexpr int KeyBytesAddress = 68;
constexpr int AbsenceTimeoutAddress = 112;
constexpr int AbsenceModeAddress = 113;
constexpr int ColorTimerAddress = 116;
constexpr int PaletteAddress = 120;
constexpr int EdgeOptionsAddress = 760; // extra, ambient, continuous, slow, fast
constexpr int ProgramFlagsAddress = 783;
constexpr int AlarmTimesAddress[] = {784, 788};
constexpr int CalendarAddress = 792;
constexpr int ThermostatAddress = 848;
constexpr int OutputCaptionAddress = 900;
constexpr int ActionTableAddress = 916;
constexpr int ProgramStepsAddress = 1256;
constexpr int LayerAddress = 1654;
constexpr int ModuleCaptionAddress = 1656;

enum { M0, M1, M2, M3, M4, M5 };

const char *const MotionCaptions[TXEG2M::MotionCount] = {
    QT_TRANSLATE_NOOP("TXEG2M", "Sortie obscurité"),    QT_TRANSLATE_NOOP("TXEG2M", "Sortie lumière"),
    QT_TRANSLATE_NOOP("TXEG2M", "Sortie mouvement"),    QT_TRANSLATE_NOOP("TXEG2M", "Sortie mouv. 1 (DL)"),
    QT_TRANSLATE_NOOP("TXEG2M", "Sortie mouv. 2 (DL)"), QT_TRANSLATE_NOOP("TXEG2M", "Sortie absence"),
};

// Light thresholds and blocks, by address: channel and set (true: dark).
struct TValueField
{
    int Address;
    int Channel;
    bool Dark;
    bool Derived; // written as 0.98 x the dark Value, read into the light set
};

constexpr TValueField ValueFields[] = {
    {72, M0, false, false}, {74, M1, false, false}, {88, M3, true, false},
    {90, M3, false, true},  {100, M4, true, false}, {102, M4, false, true},
};

struct TBlockField
{
    int Address;
    int Channel;
    bool Dark;
};

constexpr TBlockField BlockFields[] = {
    {76, M0, false}, {80, M1, false}, {84, M2, false}, {92, M3, true},
    {96, M3, false}, {104, M4, true}, {108, M4, false},
};

QString Tr(const char *text)
{
    return QCoreApplication::translate("TXEG2M", text);
}

std::uint16_t DerivedValue(int value)
{
    return static_cast<std::uint16_t>(std::nearbyint(0.98 * value));
}

} // namespace

TXEG2M::TXEG2M() : TEdgeLit(XEG2M)
{
    Memory().SetSize(ImageSize);
    Addresses().SetCount(2);
    Addresses().SetAddressType(0, 0);
    Addresses().SetName(0, Tr("Boutons-poussoirs %1-%2").arg(1).arg(8));
    Addresses().SetName(1, Tr("Thermostat"));
    Addresses().SetAddressType(1, 2);
    SetDynamicAddress(true);
    AddButtons(ButtonCount, 1);
    for (int i = 0; i < MotionCount; ++i) {
        auto *channel =
            Channels().Add(std::make_unique<TPirChannel>(&Channels(), 2, static_cast<std::uint8_t>(1u << (i + 2))));
        channel->SetInternalId(static_cast<std::uint8_t>(i + FirstMotion));
        channel->SetChannelIdx(i + FirstMotion);
        channel->SetAddressIdx(0);
    }
    m_pirChannels = std::make_unique<TPirChannels>(&Channels(), FirstMotion, FirstMotion + MotionCount - 1);
    AddThermostatAndOutput();
    m_programs = std::make_unique<TProgramCollection>(ProgramStepCount);
    m_programs->Group().AddStepType(0, 0, m_pushButtons.get());
    m_programs->Group().AddStepType(1, 7, m_pirChannels.get());
    m_thermostatSteps = std::make_unique<TSubChannels>(&Channels(), ThermostatId, ThermostatId);
    m_programs->Group().AddStepType(2, 2, m_thermostatSteps.get());
    m_outputSteps = std::make_unique<TOpenCollectors>(&Channels(), OpenCollectorId, OpenCollectorId);
    m_programs->Group().AddStepType(3, 8, m_outputSteps.get());
    ResetToDefaults();
}

TXEG2M::~TXEG2M()
{
    m_pirChannels.reset();
}

TPirParams &TXEG2M::GetPirParams(int index) const
{
    if (index < 0 || index >= MotionCount)
        throw Exception(QStringLiteral("Motion channel %1 does not exist").arg(index));
    return m_pirChannels->GetItem(index)->PirParams();
}

void TXEG2M::RequestLightLevel()
{
    SendPacket(MakeFrame(ppLow, GetMainAddress(), {CmdLightValueRequest, 0x00}));
}

void TXEG2M::HandlePacket(const TPacket &packet)
{
    if (packet.GetAddress() == GetMainAddress() && HasData(packet, 1) && packet.GetData(0) == CmdSensorRawData) {
        if (HasData(packet, 3)) {
            LightLevel = static_cast<std::uint16_t>(packet.GetData(1) * 256 + packet.GetData(2));
            LightLevelRead = true;
            DoChange();
        }
        return;
    }
    TEdgeLit::HandlePacket(packet);
}

void TXEG2M::ModuleStatusReceived(const TPacket &packet)
{
    if (!HasData(packet, 3))
        return;
    TestMode = (packet.GetData(2) & TestModeBit) != 0;
    if (HasData(packet, 4))
        ColorInhibited = (packet.GetData(3) & InhibitedBit) != 0;
    if (HasData(packet, 8))
        AutoSendInterval = packet.GetData(7);
    DoChange();
}

void TXEG2M::ResetToDefaults()
{
    TEdgeLit::ResetToDefaults();
    Button(0)->InitCaption(Tr("Bouton-poussoir"));
    Button(1)->InitCaption(Tr("Bouton virtuel"));
    for (int i = 0; i < MotionCount; ++i)
        m_pirChannels->GetItem(i)->InitCaption(Tr(MotionCaptions[i]));
    auto set = [this](int channel, bool dark, int value, int reactionTime, int mode, int timeout, bool cycling) {
        TPirParamArray &s = GetPirParams(channel).GetParamSet(dark);
        if (value >= 0)
            s.Value = value;
        s.ReactionTime = reactionTime;
        s.Mode = mode;
        s.Timeout = timeout;
        s.CyclingProtect = cycling;
        s.ExternalOverride = false;
    };
    set(M0, false, 500, 60, 0, 0, true);
    set(M1, false, 384, 60, 0, 0, false);
    set(M2, false, -1, 0, 255, 120, false);
    GetPirParams(M2).GetFirstParamSet().TimeoutBase = 3;
    for (int channel : {M3, M4}) {
        set(channel, false, 490, 0, 255, 120, true);
        GetPirParams(channel).GetFirstParamSet().TimeoutBase = 3;
        set(channel, true, 500, 0, 0, 0, false);
    }
    GetPirParams(M5).GetFirstParamSet().Timeout = 152;
    AutoSendInterval = 1;
}

namespace {

const TEdgeLit::TPanelMap XEG2MMap{ButtonsAddress,      KeyBytesAddress,      ColorTimerAddress,    PaletteAddress,
                                   ProgramFlagsAddress, AlarmTimesAddress[0], AlarmTimesAddress[1], CalendarAddress,
                                   ThermostatAddress,   OutputCaptionAddress, ActionTableAddress,   ProgramStepsAddress,
                                   ModuleCaptionAddress};

} // namespace

void TXEG2M::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    EncodePanelMemory(XEG2MMap);
    TModuleMemory &memory = Memory();
    for (const TValueField &field : ValueFields) {
        const int dark = GetPirParams(field.Channel).GetParamSet(true).Value;
        const int value = field.Derived ? DerivedValue(dark) : GetPirParams(field.Channel).GetParamSet(field.Dark).Value;
        memory.WriteWordLE(field.Address, value);
        // Written from the dark value: one field with it.
        if (field.Derived)
            for (const TValueField &source : ValueFields)
                if (!source.Derived && source.Channel == field.Channel && source.Dark)
                    memory.LinkFieldPair(source.Address, field.Address);
    }
    for (const TBlockField &field : BlockFields) {
        const TPirParamArray &s = GetPirParams(field.Channel).GetParamSet(field.Dark);
        memory.SetByte(field.Address, static_cast<std::uint8_t>(s.ReactionTime));
        memory.SetByte(field.Address + 1, static_cast<std::uint8_t>(s.Mode));
        memory.SetByte(field.Address + 2, static_cast<std::uint8_t>(s.Timeout));
        memory.SetByte(field.Address + 3, EncodePirFlags(s));
    }
    const TPirParamArray &absence = GetPirParams(M5).GetFirstParamSet();
    memory.SetByte(AbsenceTimeoutAddress, static_cast<std::uint8_t>(absence.Timeout));
    memory.SetByte(AbsenceModeAddress, static_cast<std::uint8_t>(absence.Mode));
    memory.SetByte(114, 0);
    memory.SetByte(115, 0);
    const TColorEdgeOption *options[] = {&ExtraEdgeColors, &AmbientColors, &FeedbackContinuous, &FeedbackSlowBlinking,
                                         &FeedbackFastBlinking};
    for (int i = 0; i < 5; ++i)
        EncodeColorEdgeOption(memory, *options[i], EdgeOptionsAddress + 4 * i);
    for (int a = 780; a <= 782; ++a)
        memory.SetByte(a, 0);
    memory.SetByte(1652, 0);
    memory.SetByte(1653, 0);
    memory.WriteWordLE(LayerAddress, GetLayer());
}

void TXEG2M::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    DecodePanelMemory(XEG2MMap);
    const TModuleMemory &memory = Memory();
    for (const TValueField &field : ValueFields) {
        GetPirParams(field.Channel).GetParamSet(field.Dark).Value = memory.ReadWordLE(field.Address);
        // Written from the dark value: one value with that word.
        if (field.Derived)
            for (const TValueField &source : ValueFields)
                if (!source.Derived && source.Channel == field.Channel && source.Dark)
                    memory.DeclareValue({{source.Address, source.Address + 1}, {field.Address, field.Address + 1}});
    }
    for (const TBlockField &field : BlockFields) {
        TPirParamArray &s = GetPirParams(field.Channel).GetParamSet(field.Dark);
        s.ReactionTime = memory.GetByte(field.Address);
        s.Mode = memory.GetByte(field.Address + 1);
        s.Timeout = memory.GetByte(field.Address + 2);
        DecodePirFlags(s, memory.GetByte(field.Address + 3));
    }
    TPirParamArray &absence = GetPirParams(M5).GetFirstParamSet();
    absence.Timeout = memory.GetByte(AbsenceTimeoutAddress);
    absence.Mode = memory.GetByte(AbsenceModeAddress);
    TColorEdgeOption *options[] = {&ExtraEdgeColors, &AmbientColors, &FeedbackContinuous, &FeedbackSlowBlinking,
                                   &FeedbackFastBlinking};
    for (int i = 0; i < 5; ++i)
        DecodeColorEdgeOption(memory, *options[i], EdgeOptionsAddress + 4 * i);
    SetLayer(memory.ReadWordLE(LayerAddress));
}
