#include "models/XEG4D.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "catalogue/ParameterTexts.h"
#include "core/ModuleMemory.h"
#include "core/PowerSettings.h"
#include "models/EdgeLitOledDrawer.h"
#include "models/RLEncoder.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace {

constexpr std::uint8_t ThermostatId = 33;
constexpr int ThermostatSlot = 4;
constexpr std::uint8_t OpenCollectorId = 42;
constexpr std::uint8_t AmbientColour = 31;

// Memory map.
constexpr int ButtonsAddress = 28;
constexpr int KeyBytesAddress = 668;
constexpr int SettingsAddress = 670; // 670-675, see SettingFields
constexpr int MemoPagesAddress = 671;
constexpr int ColorTimerAddress = 680;
constexpr int PaletteAddress = 684;
constexpr int AmbientAddress = 1324;
constexpr int FeedbackAddress[] = {1328, 1360, 1392}; // continuous, slow, fast; + 4 x page
constexpr int ProgramFlagsAddress = 1427;
constexpr int AlarmTimesAddress[] = {1428, 1432};
constexpr int CalendarAddress = 1436;
constexpr int ThermostatAddress = 1492;
constexpr int OutputCaptionAddress = 1544;
constexpr int ActionTableAddress = 1960;
constexpr int ProgramStepsAddress = 2920;
constexpr int ModuleCaptionAddress = 3908;
constexpr int ZeroBytes[][2] = {{1424, 1426}, {3904, 3907}};

// Energy-counter records.
constexpr int CounterRecordSize = 20;
constexpr int CounterCaptionOffset = 4;
constexpr int CounterCaptionSize = 16;
constexpr std::uint8_t NoCounter = 0xFF;
constexpr std::uint8_t NoCounterUnit = 3;


constexpr int SlotDataAddress = TXEG4D::PictureAreaAddress + 16;
constexpr int SlotSize = OledPackedSize;

// The thermostat flags of the panel (bits 3-6 of the block's flags byte).
constexpr std::uint8_t TemporaryModeBit = 0x08;
constexpr std::uint8_t LockButtonsBit = 0x10;
constexpr std::uint8_t LongPressControlBit = 0x20;
constexpr std::uint8_t HideLocalSensorBit = 0x40;

// One setting packed into bytes 670-675: Width bits from bit Shift of the
// byte at Address; read only from build FirstReadBuild on.
struct TSettingField
{
    int Address;
    int Shift;
    int Width;
    int FirstReadBuild;
    int (*Get)(const TXEG4D &);
    void (*Set)(TXEG4D &, int);
};

constexpr int PriorityColoursBuild = 6480;

const TSettingField SettingFields[] = {
    {670, 0, 1, 0, [](const TXEG4D &p) { return int(p.KeyBeep); }, [](TXEG4D &p, int v) { p.KeyBeep = v != 0; }},
    {670, 1, 1, 0, [](const TXEG4D &p) { return int(!p.ScreensaverAllEdgeLights); },
     [](TXEG4D &p, int v) { p.ScreensaverAllEdgeLights = v == 0; }},
    {670, 2, 1, 0, [](const TXEG4D &p) { return int(p.GroupNavigation); },
     [](TXEG4D &p, int v) { p.GroupNavigation = v != 0; }},
    {670, 3, 1, PriorityColoursBuild, [](const TXEG4D &p) { return int(p.ScreensaverLowPriorityColors); },
     [](TXEG4D &p, int v) { p.ScreensaverLowPriorityColors = v != 0; }},
    {670, 4, 1, PriorityColoursBuild, [](const TXEG4D &p) { return int(p.ScreensaverMediumPriorityColors); },
     [](TXEG4D &p, int v) { p.ScreensaverMediumPriorityColors = v != 0; }},
    {670, 5, 1, PriorityColoursBuild, [](const TXEG4D &p) { return int(p.ScreensaverHighPriorityColors); },
     [](TXEG4D &p, int v) { p.ScreensaverHighPriorityColors = v != 0; }},
    {672, 0, 3, 0, [](const TXEG4D &p) { return int(p.Language); },
     [](TXEG4D &p, int v) { p.Language = static_cast<std::uint8_t>(v); }},
    {672, 3, 5, 0, [](const TXEG4D &p) { return int(p.ScreensaverPage); },
     [](TXEG4D &p, int v) { p.ScreensaverPage = static_cast<std::uint8_t>(v); }},
    {673, 0, 8, 0, [](const TXEG4D &p) { return int(p.ScreensaverDelay); },
     [](TXEG4D &p, int v) { p.ScreensaverDelay = static_cast<std::uint8_t>(v); }},
    {674, 0, 8, 0, [](const TXEG4D &p) { return int(FormatEdgeLitOledIntensity(p.OledIntensity)); },
     [](TXEG4D &p, int v) { p.OledIntensity = static_cast<std::uint8_t>(ParseEdgeLitOledIntensity(static_cast<std::uint8_t>(v))); }},
    {675, 0, 5, 0, [](const TXEG4D &p) { return int(p.StartupPage); },
     [](TXEG4D &p, int v) { p.StartupPage = static_cast<std::uint8_t>(v); }},
    {675, 5, 1, 0, [](const TXEG4D &p) { return int(p.OperateImmediately); },
     [](TXEG4D &p, int v) { p.OperateImmediately = v != 0; }},
    {675, 6, 2, 0, [](const TXEG4D &p) { return int(p.ScreensaverEffect); },
     [](TXEG4D &p, int v) { p.ScreensaverEffect = static_cast<std::uint8_t>(v); }},
};

constexpr std::uint8_t IntensityBytes[] = {0, 77, 155, 193, 255};

// The page names, a pattern per range of codes.
struct TPageNameRange
{
    int First;
    int Count;
    const char *Pattern; // %1: the number within the range, from 1
};

const TPageNameRange PageNameRanges[] = {
    {elpButtonPage1, 8, QT_TRANSLATE_NOOP("TXEG4D", "Page de boutons %1")},
    {elpCounter1, 4, QT_TRANSLATE_NOOP("TXEG4D", "Compteur à impulsions %1")},
    {elpLocalTemperature, 1, QT_TRANSLATE_NOOP("TXEG4D", "Capteur de température local")},
    {elpRemoteTemperature1, 12, QT_TRANSLATE_NOOP("TXEG4D", "Capteur de temp. %1")},
    {elpRemoteAnalog1, 4, QT_TRANSLATE_NOOP("TXEG4D", "Capteur analogique %1")},
    {elpClock, 1, QT_TRANSLATE_NOOP("TXEG4D", "Horloge")},
    {elpUnused, 1, QT_TRANSLATE_NOOP("TXEG4D", "Non utilisé")},
    {elpCurrentPage, 1, QT_TRANSLATE_NOOP("TXEG4D", "Page actuelle")},
};

QString Tr(const char *text)
{
    return QCoreApplication::translate("TXEG4D", text);
}

// The default texts of page I: the numbers of its four channels at the
// left, top, right and bottom.
struct TDefaultText
{
    int Line;
    QString TEdgeLitOledLine::*Text;
};

const TDefaultText DefaultTexts[] = {
    {4, &TEdgeLitOledLine::TextLeft},
    {0, &TEdgeLitOledLine::TextCenter},
    {4, &TEdgeLitOledLine::TextRight},
    {8, &TEdgeLitOledLine::TextCenter},
};

} // namespace

// Energy counters

namespace {

TEnergyCounters &EdgeLitEnergyCountersOf(TModule &panel)
{
    if (auto *counters = dynamic_cast<IEnergyCounters *>(&panel))
        return counters->GetEnergyCounters();
    throw Exception(QStringLiteral("Module does not support EnergyCounters"));
}

} // namespace

void EncodeEdgeLitEnergyCounters(TModule &panel, int address)
{
    TEnergyCounters &counters = EdgeLitEnergyCountersOf(panel);
    TModuleMemory &memory = panel.Memory();
    // The records are one field; the kept ones go back in their places.
    memory.LinkField(address, address + CounterRecordSize * counters.GetMaxCount() - 1);
    for (int k = 0; k < counters.GetMaxCount(); ++k) {
        memory.SetByte(address + CounterRecordSize * k + 2, 0);
        memory.SetByte(address + CounterRecordSize * k + 3, NoCounterUnit);
    }
    const std::vector<TKeptRecords::TSlot> order = counters.Kept().Order(counters.GetCount());
    const int count = std::min(static_cast<int>(order.size()), counters.GetMaxCount());
    for (int n = 0; n < count; ++n) {
        const int at = address + CounterRecordSize * n;
        const TKeptRecords::TSlot &slot = order[static_cast<size_t>(n)];
        if (slot.Kept) {
            const TRawMemory &bytes = counters.Kept().GetRecord(slot.Index).Bytes;
            if (at + static_cast<int>(bytes.size()) <= memory.GetSize())
                memory.WriteBytes(at, bytes);
            continue;
        }
        TChannel *channel = counters.GetCounter(slot.Index);
        if (!channel) {
            // A place without counter: a record the module skips.
            memory.SetByte(at, NoCounter);
            memory.WriteString(QString(), at + CounterCaptionOffset, CounterCaptionSize);
            continue;
        }
        TPowerSettings defaults;
        const TPowerSettings *settings = &defaults;
        if (auto *power = dynamic_cast<IPowerSettings *>(channel); power && power->GetPowerSettings())
            settings = power->GetPowerSettings();
        memory.SetByte(at, channel->GetAddress());
        memory.SetByte(at + 1, channel->GetId());
        memory.SetByte(at + 2, static_cast<std::uint8_t>(settings->Factor));
        memory.SetByte(at + 3, static_cast<std::uint8_t>(settings->UnitType + 1));
        memory.WriteString(channel->GetCaption(), at + CounterCaptionOffset, CounterCaptionSize);
    }
}

void DecodeEdgeLitEnergyCounters(TModule &panel, int address)
{
    DecodeEnergyCounterRecords(panel, address, CounterRecordSize);
}

// Page names and the intensity codec

QString EdgeLitPageNames(int code)
{
    for (const TPageNameRange &range : PageNameRanges)
        if (code >= range.First && code < range.First + range.Count)
            return range.Count == 1 ? Tr(range.Pattern) : Tr(range.Pattern).arg(code - range.First + 1);
    return QString::number(code);
}

void InstallEdgeLitPageNames()
{
    EdgeLitPageNameFunc = &EdgeLitPageNames;
}

std::uint8_t FormatEdgeLitOledIntensity(int level)
{
    if (level < 0 || level >= static_cast<int>(std::size(IntensityBytes)))
        throw Exception(QStringLiteral("OLED intensity %1 out of range 0..4").arg(level));
    return IntensityBytes[level];
}

int ParseEdgeLitOledIntensity(std::uint8_t value)
{
    switch (value) {
    case 0: return 0;
    case 77: return 1;
    case 193: return 3;
    case 255: return 4;
    default: return 2;
    }
}

// TEdgeLitOledPage

TEdgeLitOledPage::TEdgeLitOledPage() : m_picture(std::make_unique<TEdgeLitOledPicture>()) {}

void TEdgeLitOledPage::Clear()
{
    ShowMemo = false;
    FeedbackContinuous.SetAll(AmbientColour);
    FeedbackSlowBlinking.SetAll(AmbientColour);
    FeedbackFastBlinking.SetAll(AmbientColour);
    m_picture->Clear();
}

void TEdgeLitOledPage::SetPicture(const TEdgeLitOledPicture &picture)
{
    m_picture = picture.Clone();
}

// TEdgeLitOledPages

TEdgeLitOledPages::TEdgeLitOledPages(int count)
{
    for (int i = 0; i < count; ++i)
        m_items.push_back(std::make_unique<TEdgeLitOledPage>());
}

TEdgeLitOledPage &TEdgeLitOledPages::GetItem(int index)
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("OLED page index %1 out of range").arg(index));
    return *m_items[static_cast<size_t>(index)];
}

const TEdgeLitOledPage &TEdgeLitOledPages::GetItem(int index) const
{
    return const_cast<TEdgeLitOledPages *>(this)->GetItem(index);
}

void TEdgeLitOledPages::Exchange(int index1, int index2)
{
    GetItem(index1);
    GetItem(index2);
    std::swap(m_items[static_cast<size_t>(index1)], m_items[static_cast<size_t>(index2)]);
}

// TXEG4D

namespace {

constexpr TTouchPresetBytes XEG4DTouchPresets{{128, 47},
                                              {80, 90, 80, 90, 80, 70, 50, 90},
                                              {120, 120, 120, 120, 120, 90, 65, 120},
                                              {40, 60, 40, 60, 40, 50, 35, 60}};

const TEdgeLit::TPanelMap XEG4DMap{ButtonsAddress,      KeyBytesAddress,      ColorTimerAddress,    PaletteAddress,
                                   ProgramFlagsAddress, AlarmTimesAddress[0], AlarmTimesAddress[1], CalendarAddress,
                                   ThermostatAddress,   OutputCaptionAddress, ActionTableAddress,   ProgramStepsAddress,
                                   ModuleCaptionAddress};

} // namespace

TXEG4D::TXEG4D() : TEdgeLit(XEG4D), m_pages(PageCount)
{
    Memory().SetSize(ImageSize);
    Addresses().SetCount(5);
    for (int slot = 0; slot < 4; ++slot) {
        const int first = slot * ButtonsPerAddress + 1;
        Addresses().SetName(slot, Tr("Boutons-poussoirs %1-%2").arg(first).arg(first + ButtonsPerAddress - 1));
        Addresses().SetAddressType(slot, slot == 0 ? 0 : 1);
    }
    Addresses().SetName(ThermostatSlot, Tr("Thermostat"));
    Addresses().SetAddressType(ThermostatSlot, 2);
    SetDynamicAddress(true);
    AddButtons(ButtonCount, ButtonCount, ButtonsPerAddress);
    AddThermostatAndOutput(ThermostatId, ThermostatSlot, OpenCollectorId);
    m_programs = std::make_unique<TProgramCollection>(ProgramStepCount);
    m_programs->Group().AddStepType(0, 0, m_pushButtons.get());
    m_thermostatSteps = std::make_unique<TSubChannels>(&Channels(), ThermostatId, ThermostatId);
    m_programs->Group().AddStepType(2, 2, m_thermostatSteps.get());
    m_outputSteps = std::make_unique<TOpenCollectors>(&Channels(), OpenCollectorId, OpenCollectorId);
    m_programs->Group().AddStepType(3, 6, m_outputSteps.get());
    ResetToDefaults();
}

TXEG4D::~TXEG4D() = default;

const TTouchPresetBytes &TXEG4D::TouchPresets() const
{
    return XEG4DTouchPresets;
}

std::uint8_t TXEG4D::PanelThermostatFlags() const
{
    std::uint8_t flags = 0;
    if (Thermostat.TemporaryMode)
        flags |= TemporaryModeBit;
    if (Thermostat.LockButtons)
        flags |= LockButtonsBit;
    if (Thermostat.LongPressControl)
        flags |= LongPressControlBit;
    if (HideLocalSensor)
        flags |= HideLocalSensorBit;
    return flags;
}

void TXEG4D::SetPanelThermostatFlags(std::uint8_t flags)
{
    Thermostat.TemporaryMode = (flags & TemporaryModeBit) != 0;
    Thermostat.LockButtons = (flags & LockButtonsBit) != 0;
    Thermostat.LongPressControl = (flags & LongPressControlBit) != 0;
    // The block carries the bit only from build 6440 on (the base leaves it
    // out before): an older build keeps the value.
    if (LayoutIndexOf(BuildLayouts, GetBuild()) >= 1)
        HideLocalSensor = (flags & HideLocalSensorBit) != 0;
}

void TXEG4D::ResetPages()
{
    for (int i = 0; i < PageCount; ++i) {
        TEdgeLitOledPage &page = m_pages.GetItem(i);
        page.Clear();
        page.Visible = i == 0;
        TEdgeLitOledPicture &picture = page.Picture();
        for (size_t k = 0; k < std::size(DefaultTexts); ++k)
            picture.Lines().GetLine(DefaultTexts[k].Line).*DefaultTexts[k].Text =
                Tr("Ch. %1").arg(4 * i + static_cast<int>(k) + 1);
        TEdgeLitOledDrawer drawer(picture);
    }
}

void TXEG4D::ResetToDefaults()
{
    TEdgeLit::ResetToDefaults();
    for (int i = 0; i < ButtonCount; ++i)
        Button(i)->InitCaption(Tr("Bouton %1").arg(i + 1));
    ResetPages();
    LocalSensorVisible = false;
    Language = 0;
    ShowClockPage = false;
    AllowMenuAccess = true;
    GroupNavigation = false;
    OledIntensity = 2;
    ScreensaverDelay = 15;
    ScreensaverPage = elpCurrentPage;
    StartupPage = elpCurrentPage;
    ScreensaverEffect = 1;
    OperateImmediately = true;
    ScreensaverAllEdgeLights = true;
    RemoteSensors.Clear();
    RemoteAnalogSensors.Clear();
    EnergyCounters.Clear();
    Thermostat.Init();
}

void TXEG4D::ChannelFreed(TChannel *channel)
{
    TEdgeLit::ChannelFreed(channel);
    DropFreedChannel(*this, channel);
}

void TXEG4D::DropReferencesTo(const TModule &removed)
{
    TEdgeLit::DropReferencesTo(removed);
    DropModuleReferences(*this, removed);
}

std::uint32_t TXEG4D::GetPageMask() const
{
    std::uint32_t mask = 0;
    auto set = [&mask](int code, bool on) {
        if (on)
            mask |= 1u << code;
    };
    for (int i = 0; i < PageCount; ++i)
        set(elpButtonPage1 + i, m_pages.GetItem(i).Visible);
    auto listed = [&set](int first, int count, int maxCount) {
        for (int i = 0; i < std::min(count, maxCount); ++i)
            set(first + i, true);
    };
    // A page for every record the lists write, the kept ones included.
    listed(elpCounter1, EnergyCounters.GetRecordCount(), EnergyCounters.GetMaxCount());
    set(elpLocalTemperature, LocalSensorVisible);
    listed(elpRemoteTemperature1, RemoteSensors.GetRecordCount(), RemoteSensors.GetMaxCount());
    listed(elpRemoteAnalog1, RemoteAnalogSensors.GetRecordCount(), RemoteAnalogSensors.GetMaxCount());
    set(elpClock, ShowClockPage);
    set(elpUnused, AllowMenuAccess);
    return mask;
}

std::vector<TEdgeLitOledPicture *> TXEG4D::Pictures()
{
    std::vector<TEdgeLitOledPicture *> pictures;
    for (int i = 0; i < PageCount; ++i)
        pictures.push_back(&m_pages.GetItem(i).Picture());
    return pictures;
}

void TXEG4D::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    SkipRanges().Clear();
    EncodePanelMemory(XEG4DMap);
    TModuleMemory &memory = Memory();
    // Bits no setting uses keep what the module holds.
    for (int a = SettingsAddress; a < PageMaskAddress; ++a)
        memory.WriteFlags(a, 0, {});
    for (const TSettingField &field : SettingFields) {
        const int mask = (1 << field.Width) - 1;
        memory.SetBitField(field.Address, static_cast<std::uint8_t>(mask << field.Shift),
                           static_cast<std::uint8_t>((field.Get(*this) & mask) << field.Shift));
    }
    std::uint8_t memo = 0;
    for (int i = 0; i < PageCount; ++i)
        if (m_pages.GetItem(i).ShowMemo)
            memo |= static_cast<std::uint8_t>(1u << i);
    memory.SetByte(MemoPagesAddress, memo);
    const std::uint32_t mask = GetPageMask();
    for (int i = 0; i < 4; ++i)
        memory.SetByte(PageMaskAddress + i, static_cast<std::uint8_t>(mask >> (8 * i)));
    EncodeColorEdgeOption(memory, AmbientColors, AmbientAddress);
    for (int i = 0; i < PageCount; ++i) {
        const TEdgeLitOledPage &page = m_pages.GetItem(i);
        EncodeColorEdgeOption(memory, page.FeedbackContinuous, FeedbackAddress[0] + 4 * i);
        EncodeColorEdgeOption(memory, page.FeedbackSlowBlinking, FeedbackAddress[1] + 4 * i);
        EncodeColorEdgeOption(memory, page.FeedbackFastBlinking, FeedbackAddress[2] + 4 * i);
    }
    for (const auto &range : ZeroBytes)
        for (int a = range[0]; a <= range[1]; ++a)
            memory.SetByte(a, 0);
    EncodeEdgeLitEnergyCounters(*this, EnergyCountersAddress);
    EncodeRemoteSensors(*this, RemoteSensorsAddress);
    EncodeRemoteAnalogSensors(*this, RemoteAnalogSensorsAddress);
    const std::vector<TEdgeLitOledPicture *> pictures = Pictures();
    EncodeEdgeLitOledPages(memory, pictures, PictureAreaAddress, SkipRanges());
}

void TXEG4D::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    DecodePanelMemory(XEG4DMap);
    const TModuleMemory &memory = Memory();
    for (const TSettingField &field : SettingFields)
        if (build >= field.FirstReadBuild)
            field.Set(*this, (memory.GetByte(field.Address) >> field.Shift) & ((1 << field.Width) - 1));
    const std::uint8_t memo = memory.GetByte(MemoPagesAddress);
    for (int i = 0; i < PageCount; ++i)
        m_pages.GetItem(i).ShowMemo = (memo >> i & 1u) != 0;
    std::uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        mask |= static_cast<std::uint32_t>(memory.GetByte(PageMaskAddress + i)) << (8 * i);
    for (int i = 0; i < PageCount; ++i)
        m_pages.GetItem(i).Visible = (mask >> (elpButtonPage1 + i) & 1u) != 0;
    LocalSensorVisible = (mask >> elpLocalTemperature & 1u) != 0;
    ShowClockPage = (mask >> elpClock & 1u) != 0;
    AllowMenuAccess = (mask >> elpUnused & 1u) != 0;
    DecodeColorEdgeOption(memory, AmbientColors, AmbientAddress);
    for (int i = 0; i < PageCount; ++i) {
        TEdgeLitOledPage &page = m_pages.GetItem(i);
        DecodeColorEdgeOption(memory, page.FeedbackContinuous, FeedbackAddress[0] + 4 * i);
        DecodeColorEdgeOption(memory, page.FeedbackSlowBlinking, FeedbackAddress[1] + 4 * i);
        DecodeColorEdgeOption(memory, page.FeedbackFastBlinking, FeedbackAddress[2] + 4 * i);
    }
    DecodeEdgeLitEnergyCounters(*this, EnergyCountersAddress);
    DecodeRemoteSensors(*this, RemoteSensorsAddress);
    DecodeRemoteAnalogSensors(*this, RemoteAnalogSensorsAddress);
    const std::vector<TEdgeLitOledPicture *> pictures = Pictures();
    DecodeEdgeLitOledPages(memory, pictures, PictureAreaAddress);
}

bool TXEG4D::IsUnusedAddress(int address) const
{
    if (address < SlotDataAddress || address >= SlotDataAddress + PageCount * SlotSize)
        return false;
    const int page = (address - SlotDataAddress) / SlotSize;
    const TModuleMemory &memory = Memory();
    const int length = memory.ReadWordLE(PictureAreaAddress + 2 * page);
    return address > SlotDataAddress + SlotSize * page + length;
}

TEdgeLitPageFileData TXEG4D::GetEdgeLitPageFileData(int page) const
{
    const TEdgeLitOledPicture &picture = m_pages.GetItem(page).Picture();
    TEdgeLitPageFileData data;
    data.Bold = picture.Bold;
    data.FontSize = picture.GetFontSize();
    for (int j = 0; j < TEdgeLitPageFileData::LineCount; ++j) {
        const TEdgeLitOledLine &line = picture.Lines().GetLine(j);
        data.Lines[static_cast<size_t>(j)] = {{line.TextLeft, line.TextCenter, line.TextRight},
                                              {line.IconLeft, line.IconCenter, line.IconRight}};
    }
    return data;
}

void TXEG4D::SetEdgeLitPageFileData(int page, const TEdgeLitPageFileData &data)
{
    TEdgeLitOledPicture &picture = m_pages.GetItem(page).Picture();
    picture.Bold = data.Bold;
    picture.SetFontSize(data.FontSize);
    for (int j = 0; j < TEdgeLitPageFileData::LineCount; ++j) {
        TEdgeLitOledLine &line = picture.Lines().GetLine(j);
        const TEdgeLitLineFileData &from = data.Lines[static_cast<size_t>(j)];
        line.TextLeft = from.Texts[0];
        line.TextCenter = from.Texts[1];
        line.TextRight = from.Texts[2];
        line.SetIconLeft(from.Icons[0]);
        line.SetIconCenter(from.Icons[1]);
        line.SetIconRight(from.Icons[2]);
    }
}

// TEdgeLitScreensaverStartupPageHelper

TEdgeLitScreensaverStartupPageHelper::TEdgeLitScreensaverStartupPageHelper(TXEG4D *module) : Module(module)
{
    UpdatePages();
}

void TEdgeLitScreensaverStartupPageHelper::UpdatePages()
{
    Pages.clear();
    auto append = [this](int first, int count) {
        for (int code = first; code < first + count; ++code)
            Pages.push_back(static_cast<TEdgeLitPage>(code));
    };
    // With a module, one page per record of the list (a record kept as
    // read included), as far as the panel has pages for them.
    auto listed = [this, &append](int first, int pages, auto member) {
        append(first, Module ? std::min((Module->*member).GetRecordCount(), pages) : pages);
    };
    append(elpButtonPage1, 8);
    listed(elpCounter1, 4, &TXEG4D::EnergyCounters);
    if (!Module || Module->LocalSensorVisible)
        append(elpLocalTemperature, 1);
    listed(elpRemoteTemperature1, 12, &TXEG4D::RemoteSensors);
    listed(elpRemoteAnalog1, 4, &TXEG4D::RemoteAnalogSensors);
    append(elpClock, 1);
    append(elpCurrentPage, 1);
}

int TEdgeLitScreensaverStartupPageHelper::IndexOfPage(int code) const
{
    const auto it = std::find(Pages.begin(), Pages.end(), code);
    return it == Pages.end() ? static_cast<int>(Pages.size()) - 1 : static_cast<int>(it - Pages.begin());
}

QString TEdgeLitScreensaverStartupPageHelper::GetPageName(int code) const
{
    const QString name = EdgeLitPageNames(code);
    if (!Module)
        return name;
    // The channel the page shows; none for a place without counter, an
    // entry without sensor or a record kept as read, which keep the plain
    // name.
    const TChannel *channel = nullptr;
    auto sensorOf = [](const TRemoteSensors &list, int slot) -> const TChannel * {
        const int index = list.EntryAt(slot);
        return index >= 0 ? list.GetSensor(index)->Sensor : nullptr;
    };
    if (IsEnergyCounterPage(code)) {
        const int index = Module->EnergyCounters.EntryAt(code - elpCounter1);
        channel = index >= 0 ? Module->EnergyCounters.GetCounter(index) : nullptr;
    } else if (IsRemoteSensorPage(code)) {
        channel = sensorOf(Module->RemoteSensors, code - elpRemoteTemperature1);
    } else if (IsRemoteAnalogSensorPage(code)) {
        channel = sensorOf(Module->RemoteAnalogSensors, code - elpRemoteAnalog1);
    }
    return channel ? name + QStringLiteral(" (") + channel->GetCaption() + QLatin1Char(')') : name;
}
