/*
 * Keeps the settings of a glass panel with display pages and converts them to and from the
 * module's memory image. A model's constructor builds channels and address slots through
 * InitOledGlassPanel and then loads the defaults; after that the encode methods fill the image and
 * the decode methods read it back. TOledGlassPanel_V2 chooses between two memory layouts by the
 * module's build, and both layouts share the helpers for buttons, programs, flag bytes and page
 * pictures. Page pictures depend on three things that must stay in step: the page's Visible bit,
 * the address of its slot, and HasReceivedData, which tells whether the module's picture is known.
 * Protection of the picture ranges follows the addresses and is renewed before memory is encoded,
 * decoded or transferred.
 */
#include "models/OledGlassPanel.h"

#include "bus/Exception.h"
#include "core/Module.h"
#include "core/ModuleMemory.h"
#include "core/ProgramSteps.h"
#include "core/PushButton.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// First layout.
constexpr int FirstRemoteSensorsAddress = 830;
constexpr int FirstActionTableAddress = 1056;
// The table takes bytes 1056 to 1535. The second layout starts its own table at 1120, inside this
// range, so an image must be decoded with the layout it was encoded with.
constexpr int FirstActionTableSize = 480;
// Second layout.
constexpr int OledTerminatorAddress = 750;
// Bit n stands for page n, counted from 0.
constexpr int MemoAddress = 751;
constexpr int SecondRemoteSensorsAddress = 832;
constexpr int SecondActionTableAddress = 1120;
// Two bytes, 2490 and 2491, directly before the layer word. The second layout encodes them as
// zero, and BuildChanged write-protects them for the builds that use it.
constexpr int ProtectedAddress = 2490;
constexpr int OledLayerAddress = 2492;
constexpr int OledCaptionAddress = 2494;

// Byte 752.
constexpr std::uint8_t GroupScrollBit = 0x08;
constexpr std::uint8_t ActionOnWakeBit = 0x10;
constexpr std::uint8_t InfraredBit = 0x20;
constexpr std::uint8_t Bit7 = 0x80;
// Byte 756.
constexpr std::uint8_t ClockPageBit = 0x10;
constexpr std::uint8_t TemperaturePagesBit = 0x20;
constexpr std::uint8_t LocalSensorHiddenBit = 0x40;

constexpr std::uint8_t LanguageMask = 0x07;
// The page code sits above the three language bits and so has bits 3-7, five bits with 31 as the
// highest code.
constexpr int ScreensaverPageShift = 3;

// The index is the level the model keeps, the entry is the byte the module stores; level 2, the
// default, is stored as 63.
constexpr std::array<std::uint8_t, 5> IntensityBytes = {15, 31, 63, 127, 255};
constexpr std::uint8_t DefaultIntensityLevel = 2;
// Buttons 1-8 take normal and double mode, the others none.
constexpr std::uint8_t FirstGroupModes = 3;
// Eight buttons share an address slot because each one is a single bit of a one-byte Id.
constexpr int ButtonsPerSlot = 8;

// The order in which a screensaver page is looked for in byte 754.
constexpr TScreensaverPage ScreensaverSearchOrder[] = {
    scrsvrpStartupPage,  scrsvrpClock,        scrsvrpAnalogSensor4, scrsvrpAnalogSensor3, scrsvrpAnalogSensor2,
    scrsvrpAnalogSensor1, scrsvrpRemoteTemp12, scrsvrpRemoteTemp11, scrsvrpRemoteTemp10, scrsvrpRemoteTemp9,
    scrsvrpRemoteTemp8,  scrsvrpRemoteTemp7,  scrsvrpRemoteTemp6,   scrsvrpRemoteTemp5,   scrsvrpRemoteTemp4,
    scrsvrpRemoteTemp3,  scrsvrpRemoteTemp2,  scrsvrpRemoteTemp1,   scrsvrpLocalTemp,     scrsvrpEnergy4,
    scrsvrpEnergy3,      scrsvrpEnergy2,      scrsvrpEnergy1};

// The context is given by the caller, so a text can come from another class's translations.
// Callers mark their literals with QT_TRANSLATE_NOOP, since Qt's text extraction does not see a
// literal passed through this helper.
QString TrIn(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

std::uint8_t Bit(bool value, std::uint8_t mask)
{
    return value ? mask : 0;
}

} // namespace

// A level above 4 has no entry and gives the default's byte, 63, so the table is not read past its
// end.
std::uint8_t FormatOledIntensity(std::uint8_t level)
{
    return level < IntensityBytes.size() ? IntensityBytes[level] : IntensityBytes[DefaultIntensityLevel];
}

// Only an exact table value is recognised, without rounding to the nearest: 127 gives level 3, but
// 126 gives the default level 2. Levels 0-4 survive a round trip through FormatOledIntensity.
std::uint8_t ParseOledIntensity(std::uint8_t value)
{
    for (size_t level = 0; level < IntensityBytes.size(); ++level)
        if (IntensityBytes[level] == value)
            return static_cast<std::uint8_t>(level);
    return DefaultIntensityLevel;
}

// The startup page is 31, all five bits set; the others are their enumerator value plus 8.
// DecodeSecondLayout compares bit by bit, so a new page must still fit five bits and needs a
// fitting place in ScreensaverSearchOrder.
std::uint8_t ScreensaverPageCode(TScreensaverPage page)
{
    return page == scrsvrpStartupPage ? 31 : static_cast<std::uint8_t>(page + 8);
}

// TOledGlassPanel

TOledGlassPanel::TOledGlassPanel()
    : m_remoteSensors(std::make_unique<TRemoteSensors>(this, 12, TRemoteSensorKey::Module)),
      m_remoteAnalogSensors(std::make_unique<TRemoteSensors>(this, 4, TRemoteSensorKey::ModuleAndChannel)), m_pages(std::make_unique<TOledPages>(PageCount)),
      m_energyCounters(std::make_unique<TEnergyCounters>(this, 4)), m_transferLink(std::make_unique<TModuleLink>())
{
    // Addresses may have been stored without their event (project file,
    // detection): the protection is brought up to date before any transfer.
    m_transferLink->OnTransferStarted = [this](TModule *, const TTransfer &) { ApplyPageProtection(); };
    m_transferLink->OnTransferFinished = [this](TModule *module) { TransferFinished(module); };
}

TOledGlassPanel::~TOledGlassPanel()
{
    // The link was registered by raw pointer while m_transferLink owns it. It has to be withdrawn
    // here, because the member is destroyed right after this body and its handlers call back into
    // this object.
    RemoveLink(m_transferLink.get());
}

void TOledGlassPanel::InitOledGlassPanel(TModuleType type, bool modelFlag)
{
    // Goes out as bit 7 of the display byte in the first layout; the second layout uses that bit
    // for Screensaver.
    m_modelFlag = modelFlag;
    InitGlassPanel(type, ButtonCount, 4);
    TBusAddresses &addresses = Addresses();
    // The slots have to exist before they are named below and before ApplyPageProtection asks for
    // their addresses.
    addresses.SetCount(AddressSlotCount);
    for (int slot = 0; slot < ThermostatSlot; ++slot) {
        // The numbers are 1-based: slot 0 is named 1-8, slot 1 is named 9-16.
        addresses.SetName(slot, TrIn("TOledGlassPanel", QT_TRANSLATE_NOOP("TOledGlassPanel", "Boutons-poussoirs %1-%2"))
                                    .arg(slot * ButtonsPerSlot + 1)
                                    .arg(slot * ButtonsPerSlot + ButtonsPerSlot));
        addresses.SetAddressType(slot, slot == 0 ? 0 : 1);
    }
    addresses.SetName(ThermostatSlot, TrIn("TGlassPanel", QT_TRANSLATE_NOOP("TGlassPanel", "Thermostat")));
    addresses.SetAddressType(ThermostatSlot, 2);
    AddLink(m_transferLink.get());
    ApplyPageProtection();
}

// Spreads the buttons over the address slots, eight to a slot. The tenth button (i = 9) gets Id 1
// << 1 = 2, slot 1 and internal id 10; the Id repeats in each slot, the internal id does not.
void TOledGlassPanel::CreateChannels(int buttonCount)
{
    TGlassPanel::CreateChannels(buttonCount);
    for (int i = 0; i < GetButtonCount(); ++i) {
        TPushButton_V2 *button = Button(i);
        button->SetId(static_cast<std::uint8_t>(1u << (i % ButtonsPerSlot)));
        button->SetAddressIdx(i / ButtonsPerSlot);
        button->SetInternalId(static_cast<std::uint8_t>(i + 1));
        button->SetResponseTime(0);
        button->SetButtonModeCapability(i < ButtonsPerSlot ? FirstGroupModes : 0);
    }
    TTemperatureSensorWithOutputs &thermostat = TemperatureSensor();
    thermostat.SetAddressIdx(ThermostatSlot);
    // The outputs answer under the thermostat's slot, not a button slot. The pointer may be null,
    // in which case there is nothing to move.
    if (TTemperatureOutputs *outputs = thermostat.GetOutputs())
        for (int i = 0; i < outputs->GetCount(); ++i)
            outputs->GetItem(i)->SetAddressIdx(ThermostatSlot);
}

// A slot beyond the current count is treated like one without an address, so the check can be made
// before the slots are set up.
bool TOledGlassPanel::IsPageAssigned(int page) const
{
    const int slot = SlotOfPage(page);
    return slot < Addresses().GetCount() && Addresses().GetAddress(slot) != TBusAddresses::Unassigned;
}

// Bars reading and writing of the picture of a page whose slot has no address, and lifts the bar
// again once it has one. Both directions are set on each call, so it can be repeated freely and
// must be called after a change of addresses, build or memory size.
void TOledGlassPanel::ApplyPageProtection()
{
    TModuleMemory &memory = Memory();
    // A memory smaller than the full image may not reach the picture ranges, so nothing is marked
    // yet; BuildChanged calls again later.
    if (memory.GetSize() < ImageSize)
        return;
    for (int page = 0; page < PageCount; ++page) {
        const int first = PictureAddress + PictureSize * page;
        const bool missing = !IsPageAssigned(page);
        memory.ReadProtectRange(first, first + PictureSize - 1, missing);
        memory.WriteProtectRange(first, first + PictureSize - 1, missing);
    }
}

// Protection comes after the base step, so that it is applied to the memory as that step leaves
// it.
void TOledGlassPanel::BuildChanged()
{
    TModule::BuildChanged();
    ApplyPageProtection();
}

void TOledGlassPanel::AddressesChanged()
{
    TGlassPanel::AddressesChanged();
    ApplyPageProtection();
}

void TOledGlassPanel::AfterLoad()
{
    TGlassPanel::AfterLoad();
    ApplyPageProtection();
}

void TOledGlassPanel::SetBuild(int value)
{
    TGlassPanel::SetBuild(value);
    // A build of 0 or less leaves the step capacity as it was.
    if (value > 0)
        GetPrograms().Steps().SetMaxCount(StepCapacity);
}

void TOledGlassPanel::ChannelFreed(TChannel *channel)
{
    TGlassPanel::ChannelFreed(channel);
    DropFreedChannel(*this, channel);
}

void TOledGlassPanel::DropReferencesTo(const TModule &removed)
{
    TGlassPanel::DropReferencesTo(removed);
    DropModuleReferences(*this, removed);
}

void TOledGlassPanel::ResetToDefaults()
{
    // The glass-panel defaults make buttons 5-32 virtual; here they are the
    // buttons of the display pages and keep their options and feedback LED.
    std::vector<std::pair<TChannelOptions, bool>> kinds;
    // Saved before the base reset, which overwrites them, and put back button by button below.
    for (int i = 0; i < GetButtonCount(); ++i)
        kinds.emplace_back(Button(i)->GetOptions(), Button(i)->GetHasFeedback());
    TGlassPanel::ResetToDefaults();
    for (int i = 0; i < GetButtonCount(); ++i) {
        TPushButton_V2 *button = Button(i);
        button->SetOptions(kinds[static_cast<size_t>(i)].first);
        button->SetHasFeedback(kinds[static_cast<size_t>(i)].second);
        const QString caption = QCoreApplication::translate("TXBT_V2", "Bouton %1").arg(i + 1);
        button->SetDefaultCaption(caption);
        button->SetCaption(caption);
        button->SetBacklight(false);
        button->SetResponseTime(0);
    }
    for (int n = 0; n < PageCount; ++n) {
        TOledPage &page = m_pages->GetPage(n);
        // Only the first page starts out visible.
        page.Visible = n == 0;
        // The default picture is not what the module holds. With the flag cleared, EncodePages
        // sends the picture of a visible, addressed page whole and leaves a hidden page's picture
        // alone.
        page.HasReceivedData = false;
        page.Picture().Bitmap() = LoadOledPageBitmap(QStringLiteral("OLED_PAGE%1").arg(n + 1));
        page.Clear();
        // Numbers run on across the pages, four to a page: n = 0 gives Chan. 1 to 4, n = 1 gives
        // Chan. 5 to 8.
        const auto label = [n](int k) { return QStringLiteral("Chan. %1").arg(4 * n + k); };
        page.Picture().SetText(6, label(1));
        page.Picture().SetText(8, label(2));
        page.Picture().SetText(5, label(3));
        page.Picture().SetText(3, label(4));
        page.Picture().Bold = true;
    }
    StartPage = 1;
    GroupScroll = false;
    ActionOnWake = true;
    UseInfrared = false;
    KeyBeep = true;
    OledIntensity = DefaultIntensityLevel;
    Language = 0;
    ShowClockPage = false;
    TemperaturePages = false;
    LocalSensorHidden = false;
    AnalogPages = false;
    m_remoteSensors->Clear();
    m_remoteAnalogSensors->Clear();
    m_energyCounters->Clear();
}

// The start page is one bit of bits 0-2, so page 3 gives 0x04; a StartPage outside 1-3 sets none
// of them. The caller decides what bit 7 carries, as the layouts differ there.
std::uint8_t TOledGlassPanel::EncodeDisplayByte(bool bit7) const
{
    std::uint8_t value = 0;
    if (StartPage >= 1 && StartPage <= 3)
        value |= static_cast<std::uint8_t>(1u << (StartPage - 1));
    return value | Bit(GroupScroll, GroupScrollBit) | Bit(ActionOnWake, ActionOnWakeBit) | Bit(UseInfrared, InfraredBit) |
           Bit(KeyBeep, KeyBeepBit) | Bit(bit7, Bit7);
}

// Reverses EncodeDisplayByte and returns bit 7 for the caller to interpret. If several start page
// bits are set the lowest wins, and none gives 0. For example 0x94 gives StartPage 3, ActionOnWake
// on and a result of true.
bool TOledGlassPanel::DecodeDisplayByte(std::uint8_t value)
{
    StartPage = value & 1 ? 1 : value & 2 ? 2 : value & 4 ? 3 : 0;
    GroupScroll = value & GroupScrollBit;
    ActionOnWake = value & ActionOnWakeBit;
    UseInfrared = value & InfraredBit;
    KeyBeep = value & KeyBeepBit;
    return value & Bit7;
}

std::uint8_t TOledGlassPanel::EncodePagesFlags(bool bit7) const
{
    std::uint8_t value = 0;
    // A counter's bit only for a record that holds one: a nil entry is a
    // record without counter, a record kept as read is one the module shows.
    for (int n = 0; n < std::min(m_energyCounters->GetRecordCount(), 4); ++n)
        if (m_energyCounters->HoldsCounter(n))
            value |= static_cast<std::uint8_t>(1u << n);
    return value | Bit(ShowClockPage, ClockPageBit) | Bit(TemperaturePages, TemperaturePagesBit) |
           Bit(LocalSensorHidden, LocalSensorHiddenBit) | Bit(bit7, Bit7);
}

// The counter bits 0-3 are not taken over, because EncodePagesFlags derives them from the counter
// list, which is decoded separately. Bit 7 is returned: the second layout stores it as
// AnalogPages, the first drops it.
bool TOledGlassPanel::DecodePagesFlags(std::uint8_t value)
{
    ShowClockPage = value & ClockPageBit;
    TemperaturePages = value & TemperaturePagesBit;
    LocalSensorHidden = value & LocalSensorHiddenBit;
    return value & Bit7;
}

// Writes the visibility bits and the pictures. A hidden page the model has no module data for
// contributes its bit alone; a page whose data was received is written as an ordinary field, so
// unchanged bytes need not go out; a visible, addressed page without received data is forced out
// whole.
void TOledGlassPanel::EncodePages(TModuleMemory &memory)
{
    for (int n = 0; n < PageCount; ++n) {
        TOledPage &page = m_pages->GetPage(n);
        // One bit field a page: showing or hiding a page sends its bit alone.
        memory.SetBits(VisibilityAddress, page.Visible, static_cast<std::uint8_t>(1u << n));
        // A hidden page's picture the module holds stays there as it is.
        if (!page.Visible && !page.HasReceivedData)
            continue;
        const int first = PictureAddress + PictureSize * n;
        // Each picture is a field of its own (SaveToData writes it as one),
        // but goes with its page's bit: the module reads it only while the
        // bit is set, and a picture just shown may hold the very bytes the
        // hidden page left unwritten (all lit is 512 bytes 0xFF).
        page.Picture().SaveToData(memory, first);
        memory.LinkBitField(VisibilityAddress, static_cast<std::uint8_t>(1u << n), first);
        // The module's picture is read only while its page is visible: one
        // the model did not read (or never sent) goes out whole, even when
        // only changes are written; a protected one is not written at all.
        if (page.Visible && !page.HasReceivedData && IsPageAssigned(n)) {
            memory.ForceField(first, first + PictureSize - 1);
            memory.SendField(first, first + PictureSize - 1);
        }
    }
}

// Takes over a picture only where the page is visible and its slot has an address. The other pages
// keep the picture of the model but lose HasReceivedData, so a page shown later is sent whole. A
// visibility byte of 0x05 shows the first and third page.
void TOledGlassPanel::DecodePages(const TModuleMemory &memory)
{
    const std::uint8_t visible = memory.GetByte(VisibilityAddress);
    for (int n = 0; n < PageCount; ++n) {
        TOledPage &page = m_pages->GetPage(n);
        page.Visible = visible >> n & 1;
        page.HasReceivedData = page.Visible && IsPageAssigned(n);
        if (page.HasReceivedData)
            page.Picture().LoadFromData(memory, PictureAddress + PictureSize * n);
    }
}

void TOledGlassPanel::DeclareCountedRemoteSensors(const TModuleMemory &memory, int listAddress) const
{
    // The range covers the list's full capacity, not just the records in use, and its end is
    // inclusive, hence the - 1.
    const int last = listAddress + RemoteSensorRecordSize(*this) * m_remoteSensors->GetMaxCount() - 1;
    memory.DeclareList({{RemoteCountAddress, RemoteCountAddress}, {listAddress, last}});
}

// Both EncodeMemory and DecodeMemory take the size from here, so that saving and loading cover the
// same table.
int TOledGlassPanel::GetFirstActionTableSize() const
{
    return FirstActionTableSize;
}

// Holds the parts that lie at the same addresses in both layouts; a change here affects both.
void TOledGlassPanel::EncodeCommon(TModuleMemory &memory)
{
    EncodeButtonSettings(memory);
    EncodeProgramSettings(memory, ProgramFlagsAddress);
}

void TOledGlassPanel::DecodeCommon(const TModuleMemory &memory)
{
    DecodeButtonSettings(memory);
    DecodeProgramSettings(memory, ProgramFlagsAddress);
}

// Writes the first layout. It calls TModule's encoding directly, because the glass-panel parts are
// written here at this layout's own addresses. DecodeMemory must use the same addresses and sizes.
void TOledGlassPanel::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    ApplyPageProtection();
    TModuleMemory &memory = Memory();
    EncodeCommon(memory);
    EncodeGlassPanelThermostat(memory, *this, OledThermostatAddress);
    SaveActionTable(FirstActionTableAddress, GetFirstActionTableSize());
    memory.SetByte(DisplayAddress, EncodeDisplayByte(m_modelFlag));
    memory.SetByte(IntensityAddress, FormatOledIntensity(OledIntensity));
    memory.WriteFlags(LanguageAddress, Language, {LanguageMask});
    // Bit 7 stays clear, as AnalogPages is stored in the second layout only.
    memory.SetByte(PagesFlagsAddress, EncodePagesFlags(false));
    // The number of records belongs to the list: one field with it.
    memory.SetByte(RemoteCountAddress, static_cast<std::uint8_t>(m_remoteSensors->GetRecordCount()));
    memory.LinkFieldPair(RemoteCountAddress, FirstRemoteSensorsAddress);
    EncodeRemoteSensors(*this, FirstRemoteSensorsAddress);
    EncodeEnergyCounters(*this, EnergyCountersAddress);
    EncodeProgramSteps(memory, GetPrograms().Group(), StepsAddress);
    EncodePages(memory);
}

void TOledGlassPanel::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    ApplyPageProtection();
    const TModuleMemory &memory = Memory();
    DecodeCommon(memory);
    DecodeGlassPanelThermostat(memory, *this, OledThermostatAddress);
    LoadActionTable(FirstActionTableAddress, GetFirstActionTableSize());
    DecodePages(memory);
    DecodeDisplayByte(memory.GetByte(DisplayAddress)); // the model flag is not read
    OledIntensity = ParseOledIntensity(memory.GetByte(IntensityAddress));
    Language = memory.GetByte(LanguageAddress) & LanguageMask;
    DecodePagesFlags(memory.GetByte(PagesFlagsAddress));
    DecodeEnergyCounters(*this, EnergyCountersAddress);
    DecodeRemoteSensors(*this, FirstRemoteSensorsAddress);
    DeclareCountedRemoteSensors(memory, FirstRemoteSensorsAddress);
    {
        // This layout keeps no such list: the bytes are the action table's.
        const TModuleMemory::TLayoutPause notTheirs(memory);
        DecodeRemoteAnalogSensors(*this, RemoteAnalogAddress);
    }
    DecodeProgramSteps(memory, GetPrograms().Group(), StepsAddress);
}

TOledPageFileData TOledGlassPanel::GetOledPageFileData(int index) const
{
    const TOledPage &page = m_pages->GetPage(index);
    const TOledPicture &picture = page.Picture();
    TOledPageFileData data;
    data.Visible = page.Visible;
    data.HasReceivedData = page.HasReceivedData;
    data.ForeColor = static_cast<std::int32_t>(picture.ForeColor);
    data.BackColor = static_cast<std::int32_t>(picture.BackColor);
    data.Bold = picture.Bold;
    data.HorizontalDivider = picture.HorizontalDivider;
    data.VerticalDivider = picture.VerticalDivider;
    for (int slot = 0; slot < TOledPicture::TextCount; ++slot)
        data.Texts[static_cast<size_t>(slot)] = picture.GetText(slot);
    // Icons are numbered from 1 in the picture but from 0 in the file data.
    for (int icon = 0; icon < TOledPageFileData::IconCount; ++icon)
        data.Icons[static_cast<size_t>(icon)] = picture.GetIcon(icon + 1);
    return data;
}

void TOledGlassPanel::SetOledPageFileData(int index, const TOledPageFileData &data)
{
    TOledPage &page = m_pages->GetPage(index);
    TOledPicture &picture = page.Picture();
    // Restored with the picture, so that one already known to be in the module is not forced out
    // again by the next encoding.
    page.HasReceivedData = data.HasReceivedData;
    // Keeps the low 24 bits of the signed file value; -1, for instance, becomes 0xFFFFFF.
    picture.ForeColor = static_cast<TColorNumber>(data.ForeColor) & 0xFFFFFF;
    picture.BackColor = static_cast<TColorNumber>(data.BackColor) & 0xFFFFFF;
    picture.Bold = data.Bold;
    picture.HorizontalDivider = data.HorizontalDivider;
    picture.VerticalDivider = data.VerticalDivider;
    for (int slot = 0; slot < TOledPicture::TextCount; ++slot)
        picture.SetText(slot, data.Texts[static_cast<size_t>(slot)]);
    for (int icon = 0; icon < TOledPageFileData::IconCount; ++icon)
        picture.GetIcon(icon + 1) = data.Icons[static_cast<size_t>(icon)];
}

// After a write, marks the pictures the module now holds, which ends their forced sending in
// EncodePages. The transfer must span a picture from first to last byte; one covered in part keeps
// its flag as it was, and no flag is cleared here.
void TOledGlassPanel::TransferFinished(TModule *)
{
    const TTransfer &transfer = Transfer();
    if (transfer.Mode != tmWrite)
        return;
    // Only pictures the write went over and that were not protected are in the module now.
    for (int n = 0; n < PageCount; ++n) {
        TOledPage &page = m_pages->GetPage(n);
        const int first = PictureAddress + PictureSize * n;
        if (page.Visible && IsPageAssigned(n) && transfer.First <= first && transfer.Last >= first + PictureSize - 1)
            page.HasReceivedData = true;
    }
}

// TOledGlassPanel_V2

TOledGlassPanel_V2::TOledGlassPanel_V2() = default;

void TOledGlassPanel_V2::InitOledGlassPanel(TModuleType type, bool modelFlag)
{
    TOledGlassPanel::InitOledGlassPanel(type, modelFlag);
    SetCaptionSize(CaptionSize);
}

TOledGlassPanel_V2::~TOledGlassPanel_V2() = default;

// A value outside the limits is ignored and the former time kept, which DecodeSecondLayout relies
// on when it passes in whatever the memory holds. The time is stored beside the terminator bit, so
// it has seven bits at most.
void TOledGlassPanel_V2::SetScreensaverTime(int value)
{
    if (value >= MinScreensaverTime && value <= MaxScreensaverTime)
        m_screensaverTime = static_cast<std::uint8_t>(value);
}

void TOledGlassPanel_V2::BuildChanged()
{
    TOledGlassPanel::BuildChanged();
    // The flag is set anew for each build, so a change back to a first-layout build lifts the
    // protection.
    if (Memory().GetSize() >= ImageSize)
        Memory().WriteProtectRange(ProtectedAddress, ProtectedAddress + 1, GetBuild() > LastBuildOfFirstLayout);
}

// Adds to the common defaults the settings that, ActionOnWake apart, only the second layout
// stores.
void TOledGlassPanel_V2::ResetToDefaults()
{
    TOledGlassPanel::ResetToDefaults();
    Screensaver = true;
    ActionOnWake = true;
    m_thermostatSettings.Init();
    m_screensaverTime = MinScreensaverTime;
    ScreensaverPage = scrsvrpStartupPage;
}

// The layout follows GetBuild(), not the argument, which is handed on and, in the second layout,
// decides about the screensaver bits. DecodeMemory has to make the same choice.
void TOledGlassPanel_V2::EncodeMemory(int build)
{
    if (GetBuild() > LastBuildOfFirstLayout)
        EncodeSecondLayout(Memory(), build);
    else
        TOledGlassPanel::EncodeMemory(build);
}

void TOledGlassPanel_V2::DecodeMemory(int build)
{
    if (GetBuild() > LastBuildOfFirstLayout)
        DecodeSecondLayout(Memory(), build);
    else
        TOledGlassPanel::DecodeMemory(build);
}

// Goes to TModule's encoding and not to the base panel's, whose sensor and action table addresses
// differ from those used here. DecodeSecondLayout is its counterpart and must change along with
// it.
void TOledGlassPanel_V2::EncodeSecondLayout(TModuleMemory &memory, int build)
{
    TModule::EncodeMemory(build);
    ApplyPageProtection();
    const bool screensaverBits = build > LastBuildWithoutScreensaver;
    EncodeCommon(memory);
    EncodeOledThermostat(memory, *this, m_thermostatSettings, OledThermostatAddress);
    memory.WriteFlags(OledTerminatorAddress, SupportsTerminator() && GetTerminator() ? 1 : 0, {0x01});
    std::uint8_t memo = 0;
    // One bit per page, so a memo on the first and third page gives 0x05.
    for (int n = 0; n < PageCount; ++n)
        if (Pages().GetPage(n).ShowMemo)
            memo |= static_cast<std::uint8_t>(1u << n);
    memory.SetByte(MemoAddress, memo);
    memory.SetByte(DisplayAddress, EncodeDisplayByte(Screensaver));
    memory.SetByte(IntensityAddress, FormatOledIntensity(OledIntensity));
    // The language keeps to its three bits where the screensaver page follows.
    memory.WriteFlags(LanguageAddress, screensaverBits ? Language & LanguageMask : Language, {LanguageMask});
    memory.SetByte(PagesFlagsAddress, EncodePagesFlags(AnalogPages));
    EncodeOledEnergyCounters(*this, EnergyCountersAddress);
    TRemoteSensors &sensors = GetRemoteSensors();
    memory.SetByte(RemoteCountAddress, static_cast<std::uint8_t>(sensors.GetRecordCount()));
    memory.LinkFieldPair(RemoteCountAddress, SecondRemoteSensorsAddress);
    EncodeRemoteSensors(*this, SecondRemoteSensorsAddress);
    EncodeRemoteAnalogSensors(*this, RemoteAnalogAddress);
    SaveActions(SecondActionTableAddress);
    EncodeProgramSteps(memory, GetPrograms().Group(), StepsAddress);
    EncodePages(memory);
    memory.WriteString(GetCaption(), OledCaptionAddress, CaptionSize);
    memory.SetByte(ProtectedAddress, 0);
    memory.SetByte(ProtectedAddress + 1, 0);
    memory.WriteWordLE(OledLayerAddress, GetLayer());
    if (screensaverBits) {
        // The time fills bits 1-7 and leaves bit 0 to the terminator: a time of 10 is stored as
        // 20, or 21 with the terminator on.
        memory.SetBitField(OledTerminatorAddress, 0xFE, static_cast<std::uint8_t>(m_screensaverTime << 1));
        // Bits 3-7 take the page code beside the language: the startup page gives 31 << 3 = 0xF8,
        // and with language 2 the byte is 0xFA.
        memory.SetBitField(LanguageAddress, static_cast<std::uint8_t>(0xFF << ScreensaverPageShift),
                           static_cast<std::uint8_t>(ScreensaverPageCode(ScreensaverPage) << ScreensaverPageShift));
    }
}

void TOledGlassPanel_V2::DecodeSecondLayout(const TModuleMemory &memory, int build)
{
    TModule::DecodeMemory(build);
    ApplyPageProtection();
    DecodeCommon(memory);
    DecodeOledThermostat(memory, *this, m_thermostatSettings, OledThermostatAddress);
    // Kept for later, as the same byte also holds the screensaver time in newer builds.
    const std::uint8_t terminatorByte = memory.GetByte(OledTerminatorAddress);
    if (SupportsTerminator())
        SetTerminator(terminatorByte & 1);
    const std::uint8_t memo = memory.GetByte(MemoAddress);
    for (int n = 0; n < PageCount; ++n)
        Pages().GetPage(n).ShowMemo = memo >> n & 1;
    DecodePages(memory);
    Screensaver = DecodeDisplayByte(memory.GetByte(DisplayAddress));
    OledIntensity = ParseOledIntensity(memory.GetByte(IntensityAddress));
    const std::uint8_t languageByte = memory.GetByte(LanguageAddress);
    Language = languageByte & LanguageMask;
    AnalogPages = DecodePagesFlags(memory.GetByte(PagesFlagsAddress));
    DecodeOledEnergyCounters(*this, EnergyCountersAddress);
    DecodeRemoteSensors(*this, SecondRemoteSensorsAddress);
    DeclareCountedRemoteSensors(memory, SecondRemoteSensorsAddress);
    DecodeRemoteAnalogSensors(*this, RemoteAnalogAddress);
    LoadActions(SecondActionTableAddress);
    DecodeProgramSteps(memory, GetPrograms().Group(), StepsAddress);
    // The present caption is passed as the default for the read.
    SetCaption(memory.ReadStringDef(OledCaptionAddress, GetCaptionSize(), GetCaption()));
    SetLayer(memory.ReadWordLE(OledLayerAddress));
    // In older builds these bits carry no screensaver data, so the time and page in the model stay
    // as they are.
    if (build > LastBuildWithoutScreensaver) {
        SetScreensaverTime(terminatorByte >> 1);
        for (TScreensaverPage page : ScreensaverSearchOrder) {
            const int bits = ScreensaverPageCode(page) << ScreensaverPageShift;
            // A page matches when all its code bits are set, even if the byte has more, so the
            // first match in the search order counts. The startup page must come first: a stored
            // 31 contains the bits of the other five-bit codes too. Without a match
            // ScreensaverPage keeps its value.
            if ((languageByte & bits) == bits) {
                ScreensaverPage = page;
                break;
            }
        }
    }
}

// The models

TXGL4D::TXGL4D()
{
    // Set up in the model's own constructor, because virtual calls made while a base class is
    // being constructed do not reach the overrides of derived classes. The defaults follow, since
    // they need the buttons and pages to exist.
    InitOledGlassPanel(XGL4D, false);
    ResetToDefaults();
}

TXGL4H::TXGL4H()
{
    // The flag sets bit 7 (0x80) of the display byte in the first layout; XGL4D leaves it clear.
    InitOledGlassPanel(XGL4H, true);
    ResetToDefaults();
}

TXGL4E::TXGL4E()
{
    // Differs from XGL4H here only in the module type.
    InitOledGlassPanel(XGL4E, true);
    ResetToDefaults();
}
