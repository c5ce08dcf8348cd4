/*
 * Keeps a button panel with display pages in step with its memory image and with the button frames
 * on the bus. The constructor builds the program, counter and page objects first, then the address
 * slots and channels, and finally loads the defaults, which need all of them. DecodeMemory and
 * EncodeMemory are counterparts that share one set of address constants, so a change to a field's
 * place or coding has to suit both. Button frames bypass the module class: a panel button picks
 * its own status out of the frame. The page text functions stand apart from the class and work on
 * any page list and start address.
 */
#include "models/XLC1.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/Capabilities.h"
#include "core/Frame.h"
#include "core/ModuleMemory.h"
#include "core/ProgramSteps.h"
#include "core/PushButtonSettings.h"
#include "core/SolarCalendar.h"
#include "models/RemoteSensors.h"

#include <QCoreApplication>
#include <algorithm>
#include <utility>

namespace {

constexpr int ButtonSettingsAddress = 0;
constexpr int LongPressedDelayAddress = 640;
constexpr int LongPressedTimeAddress = 641;
constexpr std::uint8_t LongPressedTimeLevel = 1; // the byte written at 641
constexpr int LedBacklightAddress = 642;
constexpr int LedIntensityAddress = 643;
constexpr int ProgramFlagsAddress = 644;
constexpr int Alarm1Address = 645;
constexpr int Alarm2Address = 649;
constexpr int CalendarAddress = 653;
constexpr int FlagsAddress = 705;
// The two timers take three bytes each, 706-708 and 709-711, and the energy counters follow
// directly at 712.
constexpr int DayTimerAddress = 706;   // hour, minute, value
constexpr int NightTimerAddress = 709; // hour, minute, value
constexpr int EnergyCountersAddress = 712;
constexpr int PagesInUseAddress = 784;
constexpr int LanguageAddress = 785;
constexpr int ActionTableAddress = 800;
// The table ends at 800 + 480 = 1280, exactly where the program steps begin, so it cannot grow
// without moving them.
constexpr int ActionTableSize = 480;
constexpr int ProgramStepsAddress = 1280;
constexpr int ProgramStepsLast = 2299; // zero-filled before the steps
constexpr int PageTextsAddress = 2304;
// A page is stored as its two lines back to back, so page n starts at PageTextsAddress + n *
// PageTextSize.
constexpr int PageTextSize = 2 * TLcdPage::LineSize;

// Byte 705.
constexpr std::uint8_t MasterClockBit = 0x01;
constexpr std::uint8_t BatteryWarningBit = 0x02;
constexpr std::uint8_t AutoReturnBit = 0x04;
constexpr std::uint8_t ShowClockBit = 0x08;
// Energy counter n is marked by bit 4 + n, which leaves room for four counters in the byte.
constexpr int CounterPresentShift = 4;

// [0x00, pressed, released, long pressed].
constexpr int PressedByte = 1;
constexpr int ReleasedByte = 2;
constexpr int LongPressedByte = 3;

constexpr int ButtonCaptionSize = 16;

// Since the texts pass through this wrapper, the literals at the call sites carry
// QT_TRANSLATE_NOOP with the same context. Without that mark Qt's extraction tool would not pick
// them up for translation.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TXLC1", text);
}

void ReadTimer(const TModuleMemory &memory, TBacklightTimer &timer, int address)
{
    timer.Time = memory.ReadTime(address, address + 1);
    timer.Value = memory.GetByte(address + 2);
}

void WriteTimer(TModuleMemory &memory, const TBacklightTimer &timer, int address)
{
    memory.WriteTime(address, address + 1, timer.Time);
    // The mask keeps the low eight bits of the value, the part that fits the byte.
    memory.SetByte(address + 2, static_cast<std::uint8_t>(timer.Value & 0xFF));
}

// Counts the space and the control characters below it, such as tab and line feed, as blank. A
// no-break space, 0xA0, is not blank here.
bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

} // namespace

// TLcdPages

void TLcdPages::AddPages(int count)
{
    for (int i = 0; i < count; ++i)
        m_pages.push_back(std::make_unique<TLcdPage>());
}

// The list being const does not protect the pages: the reference allows changes, and the decoder
// and ResetToDefaults write through it.
TLcdPage &TLcdPages::GetPage(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("LCD page %1 does not exist").arg(index));
    return *m_pages[static_cast<size_t>(index)];
}

void EncodeLcdPages(TModuleMemory &memory, const TLcdPages &pages, int address)
{
    for (int n = 0; n < pages.GetCount(); ++n) {
        const TLcdPage &page = pages.GetPage(n);
        const int at = address + PageTextSize * n;
        memory.WriteString(page.Line1, at, TLcdPage::LineSize);
        memory.WriteString(page.Line2, at + TLcdPage::LineSize, TLcdPage::LineSize);
    }
}

// Fills pages that already exist and adds none, so the list must have its full number of pages
// beforehand.
void DecodeLcdPages(const TModuleMemory &memory, TLcdPages &pages, int address)
{
    for (int n = 0; n < pages.GetCount(); ++n) {
        TLcdPage &page = pages.GetPage(n);
        const int at = address + PageTextSize * n;
        // A line that begins with a zero byte is empty.
        page.Line1 = memory.ReadStringDef(at, TLcdPage::LineSize, QString());
        page.Line2 = memory.ReadStringDef(at + TLcdPage::LineSize, TLcdPage::LineSize, QString());
    }
}

// Trims blanks at both ends, cuts to the width and pads on the right, so the result has exactly
// width characters. "  Salon " becomes "Salon" plus three spaces at width 8 and "Sal" at width 3.
// Trimming comes before cutting, so leading blanks use up no room. Empty or blank text gives all
// spaces, and a negative width gives an empty string.
QString FixedWidthText(const QString &text, int width)
{
    int first = 0;
    int last = static_cast<int>(text.size()) - 1;
    while (first <= last && IsBlank(text[first]))
        ++first;
    while (last >= first && IsBlank(text[last]))
        --last;
    const QString trimmed = text.mid(first, last - first + 1).left(std::max(width, 0));
    return trimmed + QString(std::max(width, 0) - trimmed.size(), QLatin1Char(' '));
}

// Puts one text at the left edge and the other against the right edge of a line of width
// characters. "CH1" and "CH2" at width 16 end up with ten spaces between them.
QString SpreadText(const QString &left, const QString &right, int width)
{
    width = std::max(width, 0);
    QString result(width, QLatin1Char(' '));
    result.replace(0, std::min<int>(left.size(), width), left.left(width));
    const QString tail = right.right(width);
    // Written second, so the right text wins where the two collide: "ABCDE" and "XYZ" at width 6
    // give "ABCXYZ". A right text longer than the line keeps its end, a left one its beginning.
    result.replace(width - tail.size(), tail.size(), tail);
    return result;
}

// TXLC1

TXLC1::TXLC1()
{
    Init(XLC1);
    m_time = std::make_unique<TTimeCollection>(true);
    // Must exist before CreateChannels, which registers the buttons with the program group.
    m_programs = std::make_unique<TProgramCollection>(ProgramStepCapacity);
    m_energyCounters = std::make_unique<TEnergyCounters>(this, EnergyCounterCount);
    m_pages = std::make_unique<TLcdPages>(PageCount);
    m_dayTimer.Init(7, 0, 51);
    m_nightTimer.Init(23, 0, 20);
    SetDynamicAddress(true);
    // The division has to come out even. With a remainder, the last buttons would get an address
    // index that has no slot.
    Addresses().SetCount(ButtonCount / ButtonsPerAddress);
    for (int slot = 0; slot < Addresses().GetCount(); ++slot) {
        const int first = slot * ButtonsPerAddress + 1;
        Addresses().SetName(slot, Tr(QT_TRANSLATE_NOOP("TXLC1", "Boutons-poussoirs %1-%2"))
                                      .arg(first)
                                      .arg(first + ButtonsPerAddress - 1));
        Addresses().SetAddressType(slot, slot == 0 ? 0 : 1);
    }
    CreateChannels();
    // Writes to the buttons, pages and counters, so it can only run once all of them have been
    // created.
    ResetToDefaults();
}

TXLC1::~TXLC1() = default;

namespace {

// A panel button. Each button on the sender's address, the sub-addresses'
// included (the module only sees its main address's frames), takes the
// first byte of a button status frame [0x00, pressed, released, long
// pressed] that names it; a byte the frame lacks names nobody, and a button
// named nowhere keeps its status.
class TLcdButton final : public TPushButton_V2
{
public:
    using TPushButton_V2::TPushButton_V2;

    // Ids repeat from one address to the next and the address is not checked here, so a button
    // must be handed only the frames of its own address.
    void HandlePacket(const TPacket &packet) override
    {
        if (!packet.HasCommand() || packet.GetCommand() != CmdButtonStatus) {
            TPushButton_V2::HandlePacket(packet);
            return;
        }
        for (const auto &[index, status] : {std::pair{PressedByte, bsPressed}, std::pair{ReleasedByte, bsReleased},
                                            std::pair{LongPressedByte, bsLongPressed}})
            if (HasData(packet, index + 1) && (packet.GetData(index) & GetId()) != 0) {
                SetStatus(status);
                // Stops at the first match, so a button named in both the pressed and the released
                // byte ends up pressed.
                return;
            }
    }
};

} // namespace

void TXLC1::CreateChannels()
{
    // The hub has to be the first channel, because the button list below covers channels 1 to
    // ButtonCount.
    m_hub = static_cast<THub *>(Channels().Add(std::make_unique<THub>(&Channels(), 0)));
    for (int i = 0; i < ButtonCount; ++i) {
        // The bit starts again at 0x01 on each address: button number ButtonsPerAddress, counted
        // from 0, has Id 0x01 on address index 1. The internal Id and the channel number run on
        // over the whole panel instead.
        const auto id = static_cast<std::uint8_t>(1u << (i % ButtonsPerAddress));
        auto *button = static_cast<TPushButton_V2 *>(Channels().Add(std::make_unique<TLcdButton>(&Channels(), id)));
        button->SetAddressIdx(i / ButtonsPerAddress);
        button->SetInternalId(static_cast<std::uint8_t>(i + 1));
        button->SetChannelIdx(i + 1);
        button->SetHasFeedback(true);
    }
    m_pushButtons = std::make_unique<TPushButtons_V2>(&Channels(), 1, ButtonCount);
    // The program group receives a plain pointer to the list, so the list has to be created first.
    m_programs->Group().AddStepType(0, 0, m_pushButtons.get());
}

void TXLC1::ModuleTypeReceived(const TPacket &packet)
{
    // The two checks are independent: a frame long enough for the serial number but not for the
    // build sets the first and leaves the second as it was.
    if (HasData(packet, 4))
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
    if (HasData(packet, 7))
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
}

void TXLC1::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < ButtonCount; ++i) {
        TPushButton_V2 *button = Button(i);
        button->InitCaption(Tr(QT_TRANSLATE_NOOP("TXLC1", "Bouton %1")).arg(button->GetChannelIdx()));
        button->SetCaptionSize(ButtonCaptionSize);
        button->SetResponseTime(0);
        button->SetBacklight(false);
    }
    Language = 0;
    m_pages->AutoReturn = false;
    m_pages->ShowClock = false;
    const QString channel = Tr(QT_TRANSLATE_NOOP("TXLC1", "CH%1"));
    // By default the first two pages are shown, and the first cannot be hidden by its Visible flag
    // alone because AlwaysVisible is set too.
    for (int n = 0; n < m_pages->GetCount(); ++n) {
        TLcdPage &page = m_pages->GetPage(n);
        page.AlwaysVisible = n == 0;
        page.Visible = n < 2;
        // Four channels go on a page, numbered clockwise from the top left: page 0 shows CH1 and
        // CH2 above CH4 and CH3, page 1 shows CH5 and CH6 above CH8 and CH7.
        page.Line1 = SpreadText(channel.arg(4 * n + 1), channel.arg(4 * n + 2), TLcdPage::LineSize);
        page.Line2 = SpreadText(channel.arg(4 * n + 4), channel.arg(4 * n + 3), TLcdPage::LineSize);
    }
    m_energyCounters->Clear();
    LedIntensity = 58;
    LedBacklightIntensity = 1;
    ModuleLongPressedDelay = 0;
    m_dayTimer.Init(7, 0, 51);
    m_nightTimer.Init(23, 0, 20);
}

void TXLC1::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    const TModuleMemory &memory = Memory();
    DecodePushButtonSettings(memory, *m_pushButtons, ButtonSettingsAddress);
    DecodeSolarCalendar(memory, m_programs->Calendar(), CalendarAddress, false);
    DecodeProgramSteps(memory, m_programs->Group(), ProgramStepsAddress);
    DecodeLcdPages(memory, *m_pages, PageTextsAddress);
    Language = memory.GetByte(LanguageAddress);
    DecodeProgramFlags(*this, memory.GetByte(ProgramFlagsAddress));
    DecodeAlarmTimes(memory, m_programs->Alarm1(), Alarm1Address);
    DecodeAlarmTimes(memory, m_programs->Alarm2(), Alarm2Address);
    LoadActionTable(ActionTableAddress, ActionTableSize);
    DecodeEnergyCounters(*this, EnergyCountersAddress);
    ReadTimer(memory, m_dayTimer, DayTimerAddress);
    ReadTimer(memory, m_nightTimer, NightTimerAddress);
    // The low four bits are taken from here. The counter bits above them are not used at this
    // point; EncodeMemory works them out again from the counter list.
    const std::uint8_t flags = memory.GetByte(FlagsAddress);
    m_masterClock = (flags & MasterClockBit) != 0;
    BatteryWarning = (flags & BatteryWarningBit) != 0;
    m_pages->AutoReturn = (flags & AutoReturnBit) != 0;
    m_pages->ShowClock = (flags & ShowClockBit) != 0;
    // Bit n belongs to page n, so 0x05 makes pages 0 and 2 visible and hides the others.
    // AlwaysVisible is not changed by the image.
    const std::uint8_t pages = memory.GetByte(PagesInUseAddress);
    for (int n = 0; n < m_pages->GetCount(); ++n)
        m_pages->GetPage(n).Visible = (pages >> n & 1) != 0;
    ModuleLongPressedDelay = ParseModuleLongPressedDelay(*this, memory.GetByte(LongPressedDelayAddress));
    LedBacklightIntensity = memory.GetByte(LedBacklightAddress);
    LedIntensity = memory.GetByte(LedIntensityAddress);
}

void TXLC1::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    EncodePushButtonSettings(memory, *m_pushButtons, ButtonSettingsAddress);
    EncodeSolarCalendar(memory, m_programs->Calendar(), CalendarAddress, false);
    // Clears 1280 to 2299 before the steps are written. Otherwise the end of a longer earlier
    // program could remain behind a shorter new one, and in the reverse order the new steps would
    // be wiped.
    memory.Fill(ProgramStepsAddress, ProgramStepsLast, 0x00);
    EncodeProgramSteps(memory, m_programs->Group(), ProgramStepsAddress);
    EncodeLcdPages(memory, *m_pages, PageTextsAddress);
    memory.SetByte(LanguageAddress, Language);
    memory.SetByte(ProgramFlagsAddress, EncodeProgramFlags(*this));
    EncodeAlarmTimes(memory, m_programs->Alarm1(), Alarm1Address);
    EncodeAlarmTimes(memory, m_programs->Alarm2(), Alarm2Address);
    SaveActionTable(ActionTableAddress, ActionTableSize);
    EncodeEnergyCounters(*this, EnergyCountersAddress);
    WriteTimer(memory, m_dayTimer, DayTimerAddress);
    WriteTimer(memory, m_nightTimer, NightTimerAddress);
    // Built up from zero, so options that were switched off leave no old bit behind. Master clock,
    // clock display and one counter record give 0x01 | 0x08 | 0x10 = 0x19.
    std::uint8_t flags = 0;
    if (m_masterClock)
        flags |= MasterClockBit;
    if (BatteryWarning)
        flags |= BatteryWarningBit;
    if (m_pages->AutoReturn)
        flags |= AutoReturnBit;
    if (m_pages->ShowClock)
        flags |= ShowClockBit;
    // A bit for every record of the list, a record kept as read included.
    for (int n = 0; n < EnergyCounterCount; ++n)
        if (m_energyCounters->GetRecordCount() > n)
            flags |= static_cast<std::uint8_t>(1u << (CounterPresentShift + n));
    memory.SetByte(FlagsAddress, flags);
    // Filled from IsUsed, while DecodeMemory puts the same bits into Visible.
    std::uint8_t pages = 0;
    for (int n = 0; n < m_pages->GetCount(); ++n)
        if (m_pages->GetPage(n).IsUsed())
            pages |= static_cast<std::uint8_t>(1u << n);
    memory.SetByte(PagesInUseAddress, pages);
    memory.SetByte(LongPressedDelayAddress, FormatModuleLongPressedDelay(*this, ModuleLongPressedDelay));
    // The level is a constant and not a setting of the panel, so DecodeMemory above has no
    // matching read for this byte.
    memory.SetByte(LongPressedTimeAddress, FormatDualModeLongPressedTime(*this, LongPressedTimeLevel));
    memory.SetByte(LedBacklightAddress, LedBacklightIntensity);
    memory.SetByte(LedIntensityAddress, LedIntensity);
}

void TXLC1::ChannelFreed(TChannel *channel)
{
    TModule::ChannelFreed(channel);
    // Runs after the base class has dealt with the freed channel. The pointer serves to find
    // references to it.
    DropFreedChannel(*this, channel);
}

void TXLC1::DropReferencesTo(const TModule &removed)
{
    TModule::DropReferencesTo(removed);
    // Has no early return for the module itself, unlike the one in TXIF8: the helper is also
    // called when the removed module is this one.
    DropModuleReferences(*this, removed);
}
