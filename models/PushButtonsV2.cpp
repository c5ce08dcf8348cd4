/*
 * Holds a push-button module's settings as model values and converts them to and from a 1024-byte
 * image at fixed addresses. The most-derived constructors first build the clock, programs and
 * channels through InitXBT_V2 and then call ResetToDefaults, which needs the buttons to exist.
 * Decoding and encoding run the base class first and the derived part after it, so a derived class
 * has the last word on a shared byte. The build number decides which blocks are present, and
 * values of an absent block keep what the model already holds. Modules with energy counters also
 * remember the units of the last decode, which the next encode compares with the current ones.
 */
#include "models/PushButtonsV2.h"

#include "bus/BusCommands.h"
#include "bus/Packet.h"
#include "core/Capabilities.h"
#include "core/Frame.h"
#include "core/ModuleSenders.h"
#include "core/ProgramCollection.h"
#include "core/PushButtonSettings.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int SettingsAddress = 0;
constexpr int BacklightAddress = 138;
constexpr int FeedbackAddress = 143;
constexpr int ProgramFlagsAddress = 147;
constexpr int Alarm1Address = 148;
constexpr int Alarm2Address = 152;
constexpr int LongPressedTimeAddress = 174;
constexpr int LongPressedDelayAddress = 175;
constexpr int CalendarAddress = 176;
constexpr int TerminatorAddress = 248;
constexpr int MainAddressAddress = 253;
constexpr int SerialAddress = 254; // high byte first
constexpr int ActionTableAddress = 256;
constexpr int ActionTableSize = 256;
constexpr int ProgramStepsAddress = 512;
// 960 + 64 = 1024, so the caption ends with the image's last byte; a longer field would run past
// it.
constexpr int TailCaptionAddress = 960;
constexpr int TailCaptionSize = 64;

// These are the last builds without the tail, so tests against them use > and the first build with
// a tail is one higher, 0x1409 or 0x1439.
constexpr int LastBuildWithoutTail = 0x1408;
constexpr int LastXBT2BuildWithoutTail = 0x1438;
constexpr int ExtendedStepCapacity = 74;

// Each entry starts at its build and holds until the next one, in ascending order: here 0, 0x1204
// and 0x1409. The start builds must match the tests in DecodeMemory and EncodeMemory.
constexpr TBuildLayout XBT8BLayouts[] = {
    {0, "base"}, {TXBT_V2::FirstBuildWithFeedback, "feedback byte"}, {LastBuildWithoutTail + 1, "tail at 956"}};
constexpr TBuildLayout XBT2Layouts[] = {
    {0, "base"}, {TXBT_V2::FirstBuildWithFeedback, "feedback byte"}, {LastXBT2BuildWithoutTail + 1, "tail at 956"}};
constexpr TBuildLayout XDI7Layouts[] = {
    {0, "base"}, {TXBT_V2::FirstBuildWithFeedback, "feedback byte"}, {TXDI7::FirstBuildWithCounters, "counters"}};

QString Translate(const char *text)
{
    // The context is fixed, so texts used by the derived classes are also looked up under TXBT_V2.
    return QCoreApplication::translate("TXBT_V2", text);
}

} // namespace

// TXBT_V2

TBuildLayouts TXBT_V2::BuildLayoutsOf(TModuleType type)
{
    switch (type) {
    case XBT2:
        return XBT2Layouts;
    case XDI7:
        return XDI7Layouts;
    // XBT6 has no case of its own and shares the XBT8B table, as does every type not named above.
    default:
        return XBT8BLayouts;
    }
}

// Until InitXBT_V2 has run, the hub, button, program and clock pointers are null, so Button and
// GetButtonCount must not be used before it.
TXBT_V2::TXBT_V2() = default;

TXBT_V2::~TXBT_V2()
{
    // The view goes before the channels, the collections before the module.
    m_pushButtons.reset();
    m_programs.reset();
    m_time.reset();
}

void TXBT_V2::InitXBT_V2(TModuleType type, int buttonCount)
{
    // Sizes the image and may reach BuildChanged while there are no channels yet, so overrides of
    // BuildChanged must cope with that.
    Init(type);
    m_time = std::make_unique<TTimeCollection>(true);
    // Must exist before CreateChannels, which registers the buttons' step type in its group.
    m_programs = std::make_unique<TProgramCollection>(ProgramStepCapacity);
    // Called while a constructor runs, so the override reached is the one of the class under
    // construction, not of a class derived further.
    CreateChannels(buttonCount);
    // Set back to zero here, so a module with energy inputs has to set its count after this call.
    m_energyInputCount = 0;
    SetDynamicAddress(true);
}

void TXBT_V2::CreateChannels(int buttonCount)
{
    // The channel list takes ownership; m_hub only points into it and must not be deleted.
    m_hub = static_cast<THub *>(Channels().Add(std::make_unique<THub>(&Channels(), 0)));
    for (int i = 0; i < buttonCount; ++i) {
        // One bit per button: i = 0 gives 0x01 and i = 7 gives 0x80. A ninth button would shift to
        // 256 and be cut to 0, so eight is the limit for distinct ids.
        const auto id = static_cast<std::uint8_t>(1u << i);
        auto *button = Channels().Add(std::make_unique<TPushButton_V2>(&Channels(), id));
        button->SetChannelIdx(i + 1);
        button->SetInternalId(id);
        button->SetAddressIdx(0);
        static_cast<TPushButton_V2 *>(button)->SetHasFeedback(true);
    }
    // The view starts at channel 1 to skip the hub, so Button(0) is the channel at position 1.
    m_pushButtons = std::make_unique<TPushButtons_V2>(&Channels(), 1, buttonCount);
    // The action list type is read at this moment; a later SetButtonActionListType does not alter
    // the registered step type.
    m_programs->Group().AddStepType(0, m_buttonActionListType, m_pushButtons.get());
}

void TXBT_V2::RaiseProgramStepCapacity(int capacity)
{
    // A smaller request is ignored: once 74 is set, asking for 70 leaves 74, so going back to an
    // older build does not shrink the step list.
    if (capacity > m_programs->Steps().GetMaxCount())
        m_programs->Steps().SetMaxCount(capacity);
}

void TXBT_V2::MakeVirtual(int index, int number)
{
    // The index counts from 0 over all buttons, while the number is what the caption shows and
    // counts from 1.
    TPushButton_V2 *button = Button(index);
    button->InitCaption(Translate("Bouton virtuel %1").arg(number));
    button->SetResponseTime(4);
    button->SetOptions({coCanEditName, coVirtual});
    button->SetHasFeedback(false);
}

void TXBT_V2::ModuleTypeReceived(const TPacket &packet)
{
    // High byte first: data 0x12, 0x34 give serial 0x1234. An answer too short for the build still
    // sets the serial.
    if (HasData(packet, 4))
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
    // Data 0x14, 0x09 give build 0x1409, the first one with the XBT8B tail.
    if (HasData(packet, 7))
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
}

void TXBT_V2::BuildChanged()
{
    TModule::BuildChanged();
    // The build can change before the image has its full size; the ranges below would then lie
    // outside it.
    if (Memory().GetSize() < ImageSize)
        return;
    Memory().WriteProtectRange(144, 146, true);
    Memory().WriteProtectRange(249, 255, true);
}

void TXBT_V2::ResetToDefaults()
{
    TModule::ResetToDefaults();
    m_backlightIntensity = 1;
    m_feedbackIntensity = 64;
    m_longPressedTime = 0;
    // Every button gets an ordinary caption here, so classes with virtual buttons must call
    // MakeVirtual again after this method.
    for (int i = 0; i < GetButtonCount(); ++i) {
        TPushButton_V2 *button = Button(i);
        button->InitCaption(Translate("Bouton %1").arg(i + 1));
        button->Reset();
    }
    m_hub->Actions().ClearSubjectActions();
}

void TXBT_V2::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    TModuleMemory &memory = Memory();
    DecodePushButtonSettings(memory, *m_pushButtons, SettingsAddress);
    m_longPressedDelay = ParseModuleLongPressedDelay(*this, memory.GetByte(LongPressedDelayAddress));
    // A stored 0 is read as 1, the lowest level the model takes from the image.
    m_backlightIntensity = std::max<std::uint8_t>(memory.GetByte(BacklightAddress), 1);
    DecodeProgramFlags(*this, memory.GetByte(ProgramFlagsAddress));
    DecodeAlarmTimes(memory, m_programs->Alarm1(), Alarm1Address);
    DecodeAlarmTimes(memory, m_programs->Alarm2(), Alarm2Address);
    m_longPressedTime = ParseDualModeLongPressedTime(*this, memory.GetByte(LongPressedTimeAddress));
    LoadActionTable(ActionTableAddress, ActionTableSize);
    DecodeSolarCalendar(memory, m_programs->Calendar(), CalendarAddress, false);
    DecodeProgramSteps(memory, m_programs->Group(), ProgramStepsAddress);
    // For an older build byte 143 is not read and the intensity keeps its current value.
    if (build >= FirstBuildWithFeedback) {
        const int low = GetFeedbackIntensityLow();
        // Clamped as int before narrowing: 0 becomes 1, and 200 or 255 becomes 64.
        m_feedbackIntensity = static_cast<std::uint8_t>(
            std::clamp<int>(memory.GetByte(FeedbackAddress), low, GetMaxFeedbackIntensity()));
    }
    // The serial number is written and never read: one value all the same.
    memory.DeclareValue(SerialAddress, 2);
}

void TXBT_V2::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    EncodePushButtonSettings(memory, *m_pushButtons, SettingsAddress);
    // Address 138 lies inside the range of the settings block, so this byte is set after the block
    // has been encoded.
    memory.SetByte(BacklightAddress, m_backlightIntensity);
    memory.SetByte(ProgramFlagsAddress, EncodeProgramFlags(*this));
    EncodeAlarmTimes(memory, m_programs->Alarm1(), Alarm1Address);
    EncodeAlarmTimes(memory, m_programs->Alarm2(), Alarm2Address);
    memory.SetByte(LongPressedTimeAddress, FormatDualModeLongPressedTime(*this, m_longPressedTime));
    memory.SetByte(LongPressedDelayAddress, FormatModuleLongPressedDelay(*this, m_longPressedDelay));
    memory.SetByte(MainAddressAddress, GetMainAddress());
    // Serial 0x1234 puts 0x12 at 254 and 0x34 at 255, the byte order in which ModuleTypeReceived
    // gets it.
    memory.WriteWordBE(SerialAddress, GetSerial());
    SaveActionTable(ActionTableAddress, ActionTableSize);
    EncodeSolarCalendar(memory, m_programs->Calendar(), CalendarAddress, false);
    EncodeProgramSteps(memory, m_programs->Group(), ProgramStepsAddress);
    if (build >= FirstBuildWithFeedback)
        memory.SetByte(FeedbackAddress, m_feedbackIntensity);
}

void TXBT_V2::RequestStatus()
{
    TModule::RequestStatus();
    SendClockRequest(*this);
}

// TXBT_V2Tail

void TXBT_V2Tail::BuildChanged()
{
    TXBT_V2::BuildChanged();
    // Uses the same test as decoding and encoding: build 0x1408 of an XBT8B gives 0, build 0x1409
    // gives 64.
    SetCaptionSize(GetBuild() > m_tail.LastBuildWithout ? TailCaptionSize : 0);
}

void TXBT_V2Tail::ResetToDefaults()
{
    TXBT_V2::ResetToDefaults();
    // The virtual buttons are the last ones: with two of eight, indexes 6 and 7 get numbers 1 and
    // 2; with six, indexes 2 to 7 get 1 to 6. With none the loop does not run.
    const int first = GetButtonCount() - m_virtualButtons;
    for (int n = 0; n < m_virtualButtons; ++n)
        MakeVirtual(first + n, n + 1);
}

void TXBT_V2Tail::DecodeMemory(int build)
{
    TXBT_V2::DecodeMemory(build);
    // Without the tail these addresses hold no such values, so terminator, layer and caption stay
    // as they are.
    if (build <= m_tail.LastBuildWithout)
        return;
    const TModuleMemory &memory = Memory();
    // Any non-zero byte counts as set, and encoding writes it back as 1.
    SetTerminator(memory.GetByte(TerminatorAddress) != 0);
    SetLayer(memory.ReadWordLE(m_tail.LayerAddress));
    const QString caption = memory.ReadString(TailCaptionAddress, TailCaptionSize);
    // Where empty captions do not keep the current one, the empty text is passed on to SetCaption.
    if (!caption.isEmpty() || !m_tail.EmptyCaptionKeeps)
        SetCaption(caption);
}

void TXBT_V2Tail::EncodeMemory(int build)
{
    TXBT_V2::EncodeMemory(build);
    if (build <= m_tail.LastBuildWithout)
        return;
    TModuleMemory &memory = Memory();
    memory.SetByte(TerminatorAddress, GetTerminator() ? 1 : 0);
    // Two zero bytes before the layer: no value, each its own field.
    if (m_tail.ZeroBeforeLayer) {
        // With the layer at 958 these are bytes 956 and 957.
        memory.SetByte(m_tail.LayerAddress - 2, 0);
        memory.SetByte(m_tail.LayerAddress - 1, 0);
    }
    memory.WriteWordLE(m_tail.LayerAddress, GetLayer());
    memory.WriteString(GetCaption(), TailCaptionAddress, TailCaptionSize);
}

TXBT8B::TXBT8B() : TXBT_V2Tail({LastBuildWithoutTail, 958, true, true})
{
    InitXBT_V2(XBT8B, 8);
    ResetToDefaults();
}

void TXBT8B::SetBuild(int value)
{
    TXBT_V2Tail::SetBuild(value);
    if (value > LastBuildWithoutTail)
        RaiseProgramStepCapacity(ExtendedStepCapacity);
}

TXBT6::TXBT6() : TXBT_V2Tail({LastBuildWithoutTail, 958, true, true})
{
    // Must be set before ResetToDefaults, which reads it to choose the buttons to make virtual.
    m_virtualButtons = 2;
    InitXBT_V2(XBT6, 8);
    ResetToDefaults();
}

void TXBT6::SetBuild(int value)
{
    if (value > LastBuildWithoutTail)
        RaiseProgramStepCapacity(ExtendedStepCapacity);
    TXBT_V2Tail::SetBuild(value);
}

// The layer sits at 956 itself, so no zero bytes are written ahead of it; they would land at 954
// and 955, in the program-step area.
TXBT2::TXBT2() : TXBT_V2Tail({LastXBT2BuildWithoutTail, 956, false, false})
{
    m_virtualButtons = 6;
    InitXBT_V2(XBT2, 8);
    ResetToDefaults();
}

// TXDI7

namespace {

constexpr int EnergyInputs = 4;
// With a stride of 5 the counters start at 228, 233, 238 and 243; the last one ends at 247, right
// before the interval at 248.
constexpr int PulsesAddress = 228;
constexpr int CounterStride = 5;
constexpr int CounterTailAddress = 936;
constexpr int CounterLayerAddress = 938;
// The blocks adjoin: 940 + 64 = 1004 starts the thresholds, and four counters of 4 bytes each end
// at 1019, before the masks.
constexpr int CounterCaptionAddress = 940;
constexpr int ThresholdsAddress = 1004;
constexpr int InvertedMaskAddress = 1020;
constexpr int EnabledMaskAddress = 1021;
constexpr int UnitsAddress = 1022;
constexpr int CounterTerminatorAddress = 1023;

} // namespace

TXDI7::TXDI7()
{
    InitXBT_V2(XDI7, 8);
    SetEnergyInputCount(EnergyInputs);
    // Needed before any decode or encode, because both dereference the power settings of these
    // four buttons without a test.
    for (int i = 0; i < EnergyInputs; ++i)
        Button(i)->CreatePowerSettings();
    MakeVirtual(7, 1);
    // Whatever reaches 248 is the interval and never a change to write back.
    m_intervalListener = Memory().AddListener(std::make_unique<TMemoryListener>(
        IntervalAddress, [this](TModuleMemory &memory, int address, std::uint8_t value) {
            m_interval = value;
            memory.SetByteRaw(address, value);
            memory.SetSnapshotByte(address, value);
            DoChange();
        }));
    ResetToDefaults();
}

TXDI7::~TXDI7()
{
    // The listener's function holds this object's pointer, so it is removed while the object is
    // still whole; the memory belongs to the base and outlives this destructor.
    Memory().RemoveListener(m_intervalListener);
}

void TXDI7::BuildChanged()
{
    TXBT_V2::BuildChanged();
    SetCaptionSize(GetBuild() >= FirstBuildWithCounters ? TailCaptionSize : 0);
    if (Memory().GetSize() < ImageSize)
        return;
    // Covers the four bytes after each pulse byte, 229-232 for the first counter and 244-247 for
    // the last; the pulse bytes stay writable.
    for (int i = 0; i < EnergyInputs; ++i)
        Memory().WriteProtectRange(PulsesAddress + 1 + CounterStride * i, PulsesAddress + 4 + CounterStride * i, true);
    Memory().WriteProtect(IntervalAddress, true);
    // The interval goes by command; the image keeps the model's.
    Memory().KeepModelValue(IntervalAddress, true);
    // The protection depends on the build as well as on the alarm, so it is worked out again here.
    ProtectDisabledThresholds();
}

void TXDI7::ProtectDisabledThresholds()
{
    TModuleMemory &memory = Memory();
    // Init sizes the image before the channels exist.
    if (memory.GetSize() < ImageSize || Channels().GetCount() == 0)
        return;
    for (int i = 0; i < EnergyInputs; ++i) {
        const TPowerSettings *settings = Button(i)->GetPowerSettings();
        // Without power settings, as while the constructor is still running, or below the
        // counters' build nothing is held back. Both marks below are set or cleared from this one
        // value, so enabling an alarm lifts them at the next call.
        const bool keep = settings && GetBuild() >= FirstBuildWithCounters && !settings->Alarm.Enabled;
        for (int a = ThresholdsAddress + 4 * i; a < ThresholdsAddress + 4 * (i + 1); ++a) {
            memory.WriteProtect(a, keep);
            memory.KeepModelValue(a, keep);
        }
    }
}

void TXDI7::ResetToDefaults()
{
    TXBT_V2::ResetToDefaults();
    for (int i = 0; i < GetButtonCount(); ++i) {
        TPushButton_V2 *button = Button(i);
        // Inputs without a counter have no power settings to reset.
        if (button->HasPowerSettings())
            button->GetPowerSettings()->SetDefaults();
        button->SetHasFeedback(false);
    }
    // The base reset has just given the eighth button an ordinary caption, so it is made virtual
    // again.
    MakeVirtual(7, 1);
    // With no unit remembered, the next encode has nothing to compare and does not force the
    // thresholds.
    m_unitsRead.fill(std::nullopt);
    ProtectDisabledThresholds();
}

void TXDI7::DecodeMemory(int build)
{
    TXBT_V2::DecodeMemory(build);
    const TModuleMemory &memory = Memory();
    // The two top bits belong to the factor: a byte 0xC5 holds 5 pulses and factor 3.
    for (int i = 0; i < EnergyInputs; ++i)
        Button(i)->GetPowerSettings()->Pulses = memory.GetByte(PulsesAddress + CounterStride * i) & 0x3F;
    m_interval = memory.GetByte(IntervalAddress);
    SetModuleLongPressedDelay(ParseModuleLongPressedDelay(*this, memory.GetByte(175)));
    // Cleared before the build test, so that units of an earlier decode do not survive reading an
    // image without counters.
    m_unitsRead.fill(std::nullopt);
    if (GetBuild() < FirstBuildWithCounters)
        return;
    const std::uint8_t units = memory.GetByte(UnitsAddress);
    for (int i = 0; i < EnergyInputs; ++i) {
        TPowerSettings &settings = *Button(i)->GetPowerSettings();
        // Factor and unit are set before the thresholds are converted, because ThresholdToPower
        // gets only the count and takes the rest from these settings.
        settings.Factor = static_cast<TEnergyCounterFactor>(memory.GetByte(PulsesAddress + CounterStride * i) >> 6);
        // Two bits per counter, holding the unit plus one. Byte 0x1B gives codes 3, 2, 1, 0 for
        // counters 1 to 4, thus units 2, 1, 0 and, for code 0, the kilowatt-hour default.
        const int unit = (units >> (2 * i)) & 3;
        settings.UnitType = unit == 0 ? cuKilowattHour : static_cast<TEnergyCounterUnit>(unit - 1);
        m_unitsRead[static_cast<size_t>(i)] = settings.UnitType;
        settings.Alarm.Inverted = (memory.GetByte(InvertedMaskAddress) >> i & 1) != 0;
        settings.Alarm.Enabled = (memory.GetByte(EnabledMaskAddress) >> i & 1) != 0;
        const int on = memory.ReadWordLE(ThresholdsAddress + 4 * i);
        const int off = memory.ReadWordLE(ThresholdsAddress + 2 + 4 * i);
        // The thresholds count in units of the input's pulse rate and unit.
        const int pulses = PulsesAddress + CounterStride * i;
        // The unit and the enabled flag are bits of bytes the four counters
        // share: a changed unit rewrites the thresholds (see EncodeMemory).
        memory.DeclareValue({{ThresholdsAddress + 4 * i, ThresholdsAddress + 4 * i + 3}, {pulses, pulses}});
        // A disabled alarm whose four bytes are the module's 0xFF holds no
        // thresholds: the values stay as they are. Otherwise they are the
        // thresholds the image keeps for it.
        if (!settings.Alarm.Enabled && on == 0xFFFF && off == 0xFFFF)
            continue;
        // 0xFFFF is also where a threshold above the word's range stops: read
        // it as the largest power that is written 0xFFFF again, if any.
        std::int64_t onPower = settings.ThresholdToPower(on);
        if (on == 0xFFFF) {
            std::int64_t p = onPower;
            // Goes down one by one until the power encodes to 0xFFFF again, so that reading and
            // writing back leaves the bytes unchanged. Reaching 0 means there is no such power,
            // and the plain conversion stands.
            while (p > 0 && settings.PowerToThreshold(static_cast<int>(p)) != 0xFFFF)
                --p;
            if (p > 0)
                onPower = p;
        }
        settings.Alarm.OnValue = static_cast<int>(onPower);
        // The off threshold 1 is stored as 0xFFFF: read it back as 1.
        settings.Alarm.OffValue = static_cast<int>(settings.ThresholdToPower(off == 0xFFFF ? 1 : off));
    }
    SetLayer(memory.ReadWordLE(CounterLayerAddress));
    const QString caption = memory.ReadString(CounterCaptionAddress, TailCaptionSize);
    if (!caption.isEmpty())
        SetCaption(caption);
    // Only 1 counts as set here, so a byte still at 0xFF reads as not set.
    SetTerminator(memory.GetByte(CounterTerminatorAddress) == 1);
    // The enabled flags have just been read, so the protection has to follow them.
    ProtectDisabledThresholds();
}

void TXDI7::EncodeMemory(int build)
{
    TXBT_V2::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    // The mask limits this write to the pulse bits; the factor bits are set further down, and only
    // from the counters' build on.
    for (int i = 0; i < EnergyInputs; ++i)
        memory.WriteFlags(PulsesAddress + CounterStride * i,
                          static_cast<std::uint8_t>(Button(i)->GetPowerSettings()->Pulses & 0x3F), {0x3F});
    memory.SetByte(175, FormatModuleLongPressedDelay(*this, GetModuleLongPressedDelay()));
    memory.SetByte(137, 0);
    // Replaces the backlight intensity the base has just written, as 255 at address 143 replaces
    // the feedback intensity; the model's own values do not reach the image here.
    memory.SetByte(138, 32);
    memory.SetByte(139, 0);
    memory.SetByte(143, 255);
    // Past the listener: the snapshot keeps the module's byte.
    if (memory.GetSize() > IntervalAddress)
        memory.SetByteRaw(IntervalAddress, static_cast<std::uint8_t>(m_interval & 0xFF));
    if (GetBuild() < FirstBuildWithCounters)
        return;
    // Starts the block from 0xFF, so thresholds skipped below read as none; the bytes from 1020 on
    // are all written later in this method.
    memory.Fill(ThresholdsAddress, CounterTerminatorAddress, 0xFF);
    std::uint8_t units = 0;
    std::uint8_t inverted = 0;
    std::uint8_t enabled = 0;
    for (int i = 0; i < EnergyInputs; ++i) {
        const TPowerSettings &settings = *Button(i)->GetPowerSettings();
        const int pulses = PulsesAddress + CounterStride * i;
        // Factor 2 with 5 pulses makes the byte 0x85.
        memory.SetBitField(pulses, 0xC0, static_cast<std::uint8_t>((settings.Factor & 3) << 6));
        // The inverse of decoding: unit 2 on the second counter is code 3 shifted by 2, 0x0C. A
        // written code is never 0 for a unit from 0 to 2.
        units = static_cast<std::uint8_t>(units | (settings.UnitType + 1) << (2 * i));
        // A disabled alarm's thresholds stay in the image only: those bytes
        // are write-protected then (ProtectDisabledThresholds). With the
        // thresholds of no alarm set they keep the module's 0xFF.
        const TPowerAlarm none;
        // Compares with a freshly made alarm, so the meaning of unset follows the defaults of
        // TPowerAlarm.
        const bool unset = settings.Alarm.OnValue == none.OnValue && settings.Alarm.OffValue == none.OffValue;
        if (settings.Alarm.Enabled || !unset) {
            memory.WriteWordLE(ThresholdsAddress + 4 * i, settings.PowerToThreshold(settings.Alarm.OnValue));
            const int off = settings.PowerToThreshold(settings.Alarm.OffValue);
            // Decoding turns 0xFFFF back into the count 1, so the two places must change together.
            memory.WriteWordLE(ThresholdsAddress + 2 + 4 * i, off == 1 ? 0xFFFF : off);
        }
        // An alarm's two thresholds are what the module compares for a power
        // at the counter's rate and in its unit: one field with the rate
        // byte, and written anew when the unit is no longer the one read
        // (the unit byte holds all four counters' units: linking it would
        // tie the four alarms together).
        const int thresholds = ThresholdsAddress + 4 * i;
        memory.LinkField(thresholds, thresholds + 3);
        memory.LinkFieldPair(pulses, thresholds);
        // The same counts mean another power in another unit, so the bytes may look unchanged and
        // still need writing. Encoding does not update the remembered unit; the next decode or
        // reset does.
        if (const auto read = m_unitsRead[static_cast<size_t>(i)]; read && *read != settings.UnitType)
            memory.ForceField(thresholds, thresholds + 3);
        // One bit per counter: alarms on counters 1 and 3 give 0x05.
        if (settings.Alarm.Enabled)
            enabled = static_cast<std::uint8_t>(enabled | 1u << i);
        if (settings.Alarm.Inverted)
            inverted = static_cast<std::uint8_t>(inverted | 1u << i);
    }
    // Each counter owns its own bits of the shared unit and flag bytes.
    memory.WriteFlags(UnitsAddress, units, {0x03, 0x0C, 0x30, 0xC0});
    // Two zero bytes before the layer: no value, each its own field.
    memory.SetByte(CounterTailAddress, 0);
    memory.SetByte(CounterTailAddress + 1, 0);
    memory.WriteWordLE(CounterLayerAddress, GetLayer());
    memory.WriteString(GetCaption(), CounterCaptionAddress, TailCaptionSize);
    memory.SetByte(CounterTerminatorAddress, GetTerminator() ? 1 : 0);
    memory.WriteFlags(InvertedMaskAddress, inverted, {0x01, 0x02, 0x04, 0x08});
    memory.WriteFlags(EnabledMaskAddress, enabled, {0x01, 0x02, 0x04, 0x08});
    // Applies the flags just encoded, so an alarm enabled since the last call has its thresholds
    // released for writing.
    ProtectDisabledThresholds();
}

void TXDI7::RequestStatus()
{
    TXBT_V2::RequestStatus();
    SendEnergyCounterStatusRequest(*this);
}

// Senders

void SendClearAllLeds(TModule &module)
{
    // The cast gives null for a module outside the family, and then no packet is sent.
    if (dynamic_cast<TXBT_V2 *>(&module))
        module.SendPacket(MakeFrame(ppLow, module.GetMainAddress(), {CmdClearLed, 0xFF}));
}

void SendEnergyCounterStatusRequest(TModule &module)
{
    // 0x0F has one bit for each of the four counters. The module's type is not checked here, so
    // the caller has to choose a suitable one.
    module.SendPacket(MakeFrame(ppLow, module.GetMainAddress(), {CmdEnergyCounterStatusRequest, 0x0F, 0x00}));
}

void SendEnergyCounters(TModule &module, int build)
{
    auto *family = dynamic_cast<TXBT_V2 *>(&module);
    if (!family)
        return;
    for (int i = 0; i < family->GetButtonCount(); ++i) {
        TPushButton_V2 *button = family->Button(i);
        // Skips buttons that count no energy; a module whose buttons have no power settings sends
        // nothing.
        if (button->HasPowerSettings())
            SendEnergyCounterValue(*button, button->GetPowerSettings()->Energy, build);
    }
}
