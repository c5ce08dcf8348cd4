/*
 * Translates the settings and action lists of a one- or two-blind module to and from its memory
 * image, and handles its status packets, type answer and mode commands. Tables of byte fields
 * drive both directions, so those addresses are stated once. DecodeMemory sets a blind's delays
 * before it calls LoadActionRecords, because positions in the records are converted with them;
 * SaveActionRecords converts them back. The hub's actions are shared: they are written into each
 * blind's block, and reading merges the copies. BuildChanged write-protects the bytes the module
 * does not take from the image, and SendBlindMode sends the mode instead.
 */
#include "models/XSHB.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/ActionLookup.h"
#include "core/Frame.h"
#include "core/ModuleSenders.h"
#include "models/FrameData.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int BlindCaptionLength = 16;
// 64 characters from 76 end at 139, right before the first sunrise offset at 140, so the caption
// has no room to grow.
constexpr int ModuleCaptionAddress = 76;
constexpr int ModuleCaptionLength = 64;
constexpr int SolarCalendarAddress = 176;
constexpr int LedFeedbackAddress = 228;
constexpr int TerminatorAddress = 229;
constexpr int ModeAddress = 244; // blind i at 244 + 2i
constexpr int ModeStride = 2;
// Blind 1's block starts at 256 + 128 = 384 and ends at 511, the last byte of a 512-byte memory.
constexpr int ActionBlocksAddress = 256;
// Unwind and collapse delays of blind i at 38 + i and 40 + i: a position
// parameter of its actions is stored through them.
constexpr int UnwindAddress = 38;
constexpr int CollapseAddress = 40;
const QString LoadActionsTag = QStringLiteral("LoadActions");

// A byte of each blind: blind i's at Offset + i x Stride.
struct TBlindByteField
{
    int Offset;
    int Stride;
    bool TXSHBLayout::*Requires; // stored only by the builds whose layout says so; nil: every build
    bool ErasedReadsZero;        // a 255 reads as 0
    // Plain function pointers, so the table's lambdas can capture nothing and are handed the blind
    // they work on.
    std::uint8_t (*Get)(const TBlind_V2 &blind);
    void (*Set)(TBlind_V2 &blind, std::uint8_t value);
};

// EncodeMemory and DecodeMemory go through the same rows, so an address changed here changes for
// both. For blind 1 the timeout is at 32 + 3 = 35 and the mode at 244 + 2 = 246. What the mode row
// writes is replaced afterwards by the byte CommandOnlyByte chooses.
constexpr TBlindByteField BlindFields[] = {
    {32, 3, nullptr, false, [](const TBlind_V2 &b) { return GetByte0(b.GetTimeout()); },
     [](TBlind_V2 &b, std::uint8_t v) { b.SetTimeout(v); }},
    {UnwindAddress, 1, nullptr, true, [](const TBlind_V2 &b) { return GetByte0(b.GetUnwind()); },
     [](TBlind_V2 &b, std::uint8_t v) { b.SetUnwind(v); }},
    {CollapseAddress, 1, nullptr, true, [](const TBlind_V2 &b) { return GetByte0(b.GetCollapse()); },
     [](TBlind_V2 &b, std::uint8_t v) { b.SetCollapse(v); }},
    {42, 1, &TXSHBLayout::SlatsMode, true, [](const TBlind_V2 &b) { return b.GetSlatsRotateTime(); },
     [](TBlind_V2 &b, std::uint8_t v) { b.SetSlatsRotateTime(v); }},
    {ModeAddress, ModeStride, nullptr, false, [](const TBlind_V2 &b) { return b.GetMode(); },
     [](TBlind_V2 &b, std::uint8_t v) { b.SetMode(v); }},
};

// A byte of the module written once per blind at Offset + i x Stride and
// read from blind 0's copy.
struct TModuleByteField
{
    int Offset;
    int Stride;
    std::uint8_t (*Get)(TXSHB &module);
    void (*Set)(TXSHB &module, std::uint8_t value);
};

// For blind 1 the sunrise offset is copied to 140 + 2 = 142 and the wake-up offset of alarm 1 to
// 144 + 8 = 152. With two blinds the sunrise and sunset bytes fill 140 to 143, right up to the
// alarm offsets.
constexpr TModuleByteField ModuleFields[] = {
    {140, 2, [](TXSHB &m) { return GetByte0(m.GetSunriseOffset()); },
     [](TXSHB &m, std::uint8_t v) { m.SetSunriseOffset(v); }},
    {141, 2, [](TXSHB &m) { return GetByte0(m.GetSunsetOffset()); },
     [](TXSHB &m, std::uint8_t v) { m.SetSunsetOffset(v); }},
    {144, 8, [](TXSHB &m) { return GetByte0(m.GetAlarm1().WakeUpTime.Offset); },
     [](TXSHB &m, std::uint8_t v) { m.GetAlarm1().WakeUpTime.Offset = v; }},
    {146, 8, [](TXSHB &m) { return GetByte0(m.GetAlarm1().BedTime.Offset); },
     [](TXSHB &m, std::uint8_t v) { m.GetAlarm1().BedTime.Offset = v; }},
    {148, 8, [](TXSHB &m) { return GetByte0(m.GetAlarm2().WakeUpTime.Offset); },
     [](TXSHB &m, std::uint8_t v) { m.GetAlarm2().WakeUpTime.Offset = v; }},
    {150, 8, [](TXSHB &m) { return GetByte0(m.GetAlarm2().BedTime.Offset); },
     [](TXSHB &m, std::uint8_t v) { m.GetAlarm2().BedTime.Offset = v; }},
    {245, 2, [](TXSHB &m) { return EncodeProgramFlags(m); },
     [](TXSHB &m, std::uint8_t v) { DecodeProgramFlags(m, v); }},
};

// Alarm 1 and alarm 2 times of each blind's copy: at Offset + 8i.
constexpr int AlarmTimesAddress[] = {160, 164};
constexpr int AlarmTimesStride = 8;
// Speed word of blind i at 33 + 3i, low byte first.
constexpr int SpeedWordAddress = 33;
constexpr int SpeedWordStride = 3;
// Layer block of blind i at 60 + 8i: the layer in its bytes 2 (low) and 3 (high).
constexpr int LayerBlockAddress = 60;
constexpr int LayerBlockStride = 8;

// LoadActionRecords and BlockRecord both test against this list, one to convert the position on
// the way in and the other on the way out. A code missing here has its second parameter passed
// through unchanged in both directions.
constexpr int PositionActionCodes[] = {7, 8, 16, 17, 30, 31, 42, 43};

// A write-protected byte that reaches the module only by command, whose
// image byte is the model's: the module's own byte (the snapshot) while it
// reads as the model's value, so that a byte the model reads only in part
// stays whole; else the model's value.
std::uint8_t CommandOnlyByte(const TModuleMemory &memory, int address, std::uint8_t value,
                             std::uint8_t (*read)(std::uint8_t))
{
    // With a reader that keeps the low two bits, an own byte 0xFE reads as 2: for model value 2
    // the whole 0xFE is kept, for model value 1 the result is plain 1.
    const std::uint8_t own = memory.GetSnapshotByte(address);
    return read(own) == read(value) ? own : value;
}

} // namespace

TXSHB::TXSHB() = default;
TXSHB::~TXSHB() = default;

void TXSHB::Create(int blindCount, TModuleType typeId)
{
    m_blindCount = blindCount;
    Init(typeId);
    SetDynamicAddress(true);
    m_hub = Channels().Add(std::make_unique<THub>(&Channels(), 0));
    // Blind i is added under an index equal to its id, 1 for blind 0 and 2 for blind 1, while the
    // hub has id 0.
    for (int i = 0; i < blindCount; ++i)
        Channels().AddWithIndex(std::make_unique<TBlind_V2>(&Channels(), static_cast<std::uint8_t>(1 << i)), 1 << i);
    m_blinds = std::make_unique<TBlinds_V2>(&Channels(), 1, blindCount);
    // Comes last because the reset goes through m_blinds, which does not exist until the line
    // above has run.
    ResetToDefaults();
}

bool TXSHB::IsPositionAction(int code)
{
    return std::find(std::begin(PositionActionCodes), std::end(PositionActionCodes), code)
           != std::end(PositionActionCodes);
}

void TXSHB::SendBlindMode(TBlind_V2 &blind)
{
    blind.SendPacket(MakeFrame(ppLow, blind.GetAddress(), {CmdSelectProgram, blind.GetId(), blind.GetMode()}));
}

void TXSHB::BuildChanged()
{
    TModule::BuildChanged();
    SetCaptionSize(Layout(GetBuild()).LayerAndCaption ? ModuleCaptionLength : 0);
    TModuleMemory &memory = Memory();
    // Bytes 245 and 247 are left out of the protected ranges because the program flags of the two
    // blinds are stored there.
    memory.WriteProtectRange(LedFeedbackAddress, 244, true);
    memory.WriteProtect(246, true);
    memory.WriteProtectRange(248, 255, true);
    // Must follow the range above, which includes this byte. The range is protected again at each
    // build change, so going back to a build without LED feedback closes the byte again.
    if (Layout(GetBuild()).LedFeedback)
        memory.WriteProtect(LedFeedbackAddress, false);
    // Counts with m_blindCount because m_blinds is still null when Init brings the first call.
    for (int i = 0; i < m_blindCount; ++i)
        memory.KeepModelValue(ModeAddress + ModeStride * i, true);
    memory.KeepModelValue(TerminatorAddress, Layout(GetBuild()).LayerAndCaption);
}

void TXSHB::HandlePacket(const TPacket &packet)
{
    if (packet.GetCommand() == CmdBlindStatus && DataByte(packet, 1) == 1) {
        // A status too short to have this byte leaves the switches as they are. A value of 0x44
        // turns alarm 1 and sunrise on and clears the other four switches.
        if (const auto flags = DataByte(packet, 7)) {
            m_alarm1.Enabled = (*flags & 0x04) != 0;
            m_alarm1.Global = (*flags & 0x08) != 0;
            m_alarm2.Enabled = (*flags & 0x10) != 0;
            m_alarm2.Global = (*flags & 0x20) != 0;
            m_calendar.SunriseEnabled = (*flags & 0x40) != 0;
            m_calendar.SunsetEnabled = (*flags & 0x80) != 0;
            Changed();
        }
    }
    // The channels get every blind status from the base's dispatch.
    TModule::HandlePacket(packet);
}

void TXSHB::ModuleTypeReceived(const TPacket &packet)
{
    // An answer too short for one of these words leaves that value as it was. A build equal to the
    // current one is not set again.
    if (const auto serial = DataWord(packet, 2))
        SetSerial(*serial);
    if (const auto build = DataWord(packet, 5); build && *build != GetBuild())
        SetBuild(*build);
}

void TXSHB::LoadActionRecords(TChannelActions &actions, int address, int size)
{
    // Null when the list belongs to another kind of channel; the second parameter is then taken as
    // it stands, with no position conversion.
    auto *blind = dynamic_cast<TBlind_V2 *>(actions.GetChannel());
    actions.ClearSubjectActions();
    // Last byte of the last whole record. For a block at 256 with 128 bytes, 128 / 5 * 5 = 125
    // gives 380, and bytes 381 to 383 belong to no record.
    const int listEnd = address + size / RecordSize * RecordSize - 1;
    bool positions = false;
    // Records the model cannot place stay in the module: kept as read and
    // written back after the block's own, unless one of the block's own
    // records is now the very same record.
    TKeptRecords &kept = KeptActionRecords(address);
    kept.Clear();
    kept.SetHolds([this, &actions](const TRawMemory &key) { return BlockHolds(actions, key); });
    int placed = 0;
    for (int at = address; at + RecordSize <= address + size; at += RecordSize) {
        const std::uint8_t initiatorAddress = Memory().GetByte(at);
        // An initiator address of 0xFF ends the list; whatever follows it in the block is not
        // read.
        if (initiatorAddress == 0xFF)
            break;
        // Stores the raw five bytes together with the number of records placed before them, which
        // marks their position in the list: an unknown record after two placed ones is kept with
        // 2.
        const auto keep = [&] {
            const TRawMemory record = RecordAt(at, RecordSize);
            kept.KeepAction(placed, RecordAction(TKeptAction::kfBlock, actions.GetChannel(), record), record);
        };
        const std::uint8_t id = Memory().GetByte(at + 1);
        const std::uint8_t code = Memory().GetByte(at + 2);
        TChannel *initiator = FindInitiator(initiatorAddress, id);
        if (!initiator) {
            LogBadChannelReference(LoadActionsTag, id, initiatorAddress);
            keep();
            continue;
        }
        const std::optional<TBrindoAction> row = GetModuleAction(*this, code);
        if (!row) {
            LogMessage(LoadActionsTag, QStringLiteral("Action code %1 is unknown for this module and build "
                                                      "(initiator [%2] at [%3]); the record is kept as read")
                                           .arg(code)
                                           .arg(id, 2, 16, QLatin1Char('0'))
                                           .arg(initiatorAddress, 2, 16, QLatin1Char('0')));
            keep();
            continue;
        }
        // A module-level action goes to the hub whichever blind's block it was found in, so with
        // two blinds the same action can arrive once from each block.
        TChannel *subject = row->ChannelType == chHub ? static_cast<TChannel *>(m_hub) : actions.GetChannel();
        TChannelAction *action = subject->Actions().Add(initiator, row->Code);
        if (!action) {
            LogBadChannelReference(LoadActionsTag, id, initiatorAddress);
            keep();
            continue;
        }
        const std::uint8_t second = Memory().GetByte(at + 4);
        if (blind && IsPositionAction(code)) {
            // The blind's number follows from the block address: 384 gives (384 - 256) / 128 = 1,
            // so the delays concerned are at 39 and 41.
            const int i = (address - ActionBlocksAddress) / BlockSize;
            Memory().DeclareValue(
                {{at + 4, at + 4}, {UnwindAddress + i, UnwindAddress + i}, {CollapseAddress + i, CollapseAddress + i}});
            positions = true;
        }
        action->SetParam(0, Memory().GetByte(at + 3));
        // PositionFromModule works with the blind's unwind and collapse delays, so these must
        // already be decoded when this runs. BlockRecord makes the opposite conversion.
        action->SetParam(1, blind && IsPositionAction(code) ? GetByte0(blind->PositionFromModule(second)) : second);
        ++placed;
    }
    // A packed list; one that holds a position reads it through the blind's
    // delays, which makes them part of the list as it is read.
    if (positions) {
        const int i = (address - ActionBlocksAddress) / BlockSize;
        Memory().DeclareList(
            {{address, listEnd}, {UnwindAddress + i, UnwindAddress + i}, {CollapseAddress + i, CollapseAddress + i}});
    } else {
        Memory().DeclareList(address, listEnd - address + 1);
    }
    // SaveActionRecords puts the hub's actions into each block, so reading the second block adds
    // them again; the repeats are removed here. BlockHolds also counts the hub's actions, so its
    // counts are final only after this step.
    m_hub->Actions().RemoveDuplicates();
    kept.Settle();
}

TRawMemory TXSHB::BlockRecord(const TChannelActions &actions, const TChannelAction &action)
{
    const auto *blind = dynamic_cast<const TBlind_V2 *>(actions.GetChannel());
    const int code = action.GetActionCode();
    const std::uint8_t second = action.GetParam(1);
    // The order is the one LoadActionRecords reads: initiator address, initiator id, action code,
    // first parameter, second parameter. The initiator must not be null; both callers check that
    // before they call.
    return {action.GetInitiator()->GetAddress(), action.GetInitiator()->GetId(), GetByte0(code), action.GetParam(0),
            blind && IsPositionAction(code) ? GetByte0(blind->PositionToModule(second)) : second};
}

int TXSHB::BlockHolds(const TChannelActions &actions, const TRawMemory &record) const
{
    const TChannelActions &hub = m_hub->Actions();
    int count = 0;
    // Goes through the same lists with the same subject and initiator conditions as
    // SaveActionRecords; a change to one has to be made in the other. Hub actions are encoded with
    // this block's blind, as they are when written.
    for (const TChannelActions *list : {&actions, &hub}) {
        for (int i = 0; i < list->GetCount(); ++i) {
            const TChannelAction *action = list->GetItem(i);
            if (action->GetSubject() == list->GetChannel() && action->GetInitiator()
                && BlockRecord(actions, *action) == record)
                ++count;
        }
    }
    return count;
}

bool TXSHB::SaveActionRecords(TChannelActions &actions, int address, int size)
{
    const auto *blind = dynamic_cast<const TBlind_V2 *>(actions.GetChannel());
    // The fill provides the end mark: the byte after the last record stays 0xFF without being
    // written separately, and a block without actions reads as an empty list.
    if (size > 0)
        Memory().Fill(address, address + size - 1, 0xFF);
    // A block is a packed list: its records are kept as read or written
    // whole (the bytes past the last whole record are no record).
    if (size >= RecordSize)
        Memory().LinkField(address, address + size / RecordSize * RecordSize - 1);
    int at = address;
    int dropped = 0;
    // The blind's own actions go first, so when space runs out the hub's are the first to be left
    // out.
    for (const TChannelActions *list : {&actions, &m_hub->Actions()}) {
        for (int i = 0; i < list->GetCount(); ++i) {
            const TChannelAction *action = list->GetItem(i);
            // Passes over actions in the list whose subject is another channel, and those without
            // an initiator, for which no record can be built.
            if (action->GetSubject() != list->GetChannel() || !action->GetInitiator())
                continue;
            // In a block at 256 the 25th record takes 376 to 380. The 26th would start at 381 and
            // need bytes up to 385, past the end at 383, so it is dropped. The loop goes on so
            // that each dropped action is counted and noted.
            if (at + RecordSize > address + size) {
                ++dropped;
                NoteActionDropped(*action);
                continue;
            }
            const int code = action->GetActionCode();
            const TRawMemory record = BlockRecord(actions, *action);
            for (int k = 0; k < RecordSize; ++k)
                Memory().SetByte(at + k, record[static_cast<std::size_t>(k)]);
            if (blind && IsPositionAction(code)) {
                // A position is stored through the blind's delays: one field with them.
                const int b = (address - ActionBlocksAddress) / BlockSize;
                Memory().LinkFieldPair(at + 4, UnwindAddress + b);
                Memory().LinkFieldPair(at + 4, CollapseAddress + b);
            }
            at += RecordSize;
            NoteActionWritten(*action);
        }
    }
    // Kept records follow the block's own, and the returned address is where the moved ones start.
    // Both calls are given the drop count, so it is tested after them.
    at = PutKeptActionRecords(address, at, address + size, RecordSize, dropped);
    // The block keeps its form in every layout: the records that came with
    // a change of layout go as read, but those the block's own hold.
    PutMovedRecords(MovedActionsOf(actions), TKeptAction::kfBlock, at, address + size, RecordSize, dropped,
                    [this, &actions](const TRawMemory &record) { return BlockHolds(actions, record) > 0; });
    if (dropped > 0)
        LogTableFull(QStringLiteral("SaveActions"), address, dropped);
    return dropped == 0;
}

void TXSHB::ResetToDefaults()
{
    m_alarm1.Reset();
    m_alarm1.BedTime.SetTime(22, 0);
    // The switches are set after Reset here, and after SetDefaults for the calendar below, so that
    // they end up off whatever those calls leave in them.
    m_alarm1.Enabled = false;
    m_alarm2.Reset();
    m_alarm2.WakeUpTime.SetTime(8, 0);
    m_alarm2.Enabled = false;
    m_sunriseOffset = 0;
    m_sunsetOffset = 0;
    for (int i = 0; i < m_blinds->GetCount(); ++i)
        m_blinds->GetItem(i)->InitCaption(QCoreApplication::translate("TXSHB", "Volet %1").arg(i + 1));
    m_calendar.SetDefaults();
    m_calendar.SunriseEnabled = false;
    m_calendar.SunsetEnabled = false;
    m_ledFeedback = true;
    TModule::ResetToDefaults();
}

void TXSHB::DecodeMemory(int build)
{
    const TXSHBLayout &layout = Layout(build);
    TModuleMemory &memory = Memory();
    for (int i = 0; i < m_blinds->GetCount(); ++i)
        m_blinds->GetItem(i)->SetCaption(memory.ReadStringDef(BlindCaptionLength * i, BlindCaptionLength, QString()));
    // The hub is cleared once here and not in LoadActionRecords. That method runs once per blind,
    // and clearing there would lose the hub actions found in the first block.
    m_hub->Actions().ClearSubjectActions();
    DecodeSolarCalendar(memory, m_calendar, SolarCalendarAddress, false);
    for (const TModuleByteField &field : ModuleFields)
        field.Set(*this, memory.GetByte(field.Offset));
    DecodeAlarmTimes(memory, m_alarm1, AlarmTimesAddress[0]);
    DecodeAlarmTimes(memory, m_alarm2, AlarmTimesAddress[1]);

    for (int i = 0; i < m_blinds->GetCount(); ++i) {
        TBlind_V2 *blind = m_blinds->GetItem(i);
        if (i > 0) {
            // The other blinds' copies of the alarm times and of the layer
            // are written from blind 0's and never read: values all the same.
            for (int address : AlarmTimesAddress) {
                memory.DeclareValue(address + i * AlarmTimesStride, 2);
                memory.DeclareValue(address + i * AlarmTimesStride + 2, 2);
            }
            if (layout.LayerAndCaption)
                memory.DeclareValue(LayerBlockAddress + i * LayerBlockStride + 2, 2);
        }
        // The speed word after the timeout is written from it.
        memory.DeclareValue(SpeedWordAddress - 1 + i * SpeedWordStride, 3);
        // Has to run before LoadActionRecords below, since this loop sets the unwind and collapse
        // delays that stored positions are converted with.
        for (const TBlindByteField &field : BlindFields) {
            // A field the build does not store is not read, so the blind keeps the value it had.
            if (field.Requires && !(layout.*field.Requires))
                continue;
            const std::uint8_t value = memory.GetByte(field.Offset + i * field.Stride);
            // An erased delay or slats time becomes 0, while a timeout or mode of 255 is passed on
            // as 255.
            field.Set(*blind, field.ErasedReadsZero && value == 0xFF ? 0 : value);
        }
        LoadActionRecords(blind->Actions(), ActionBlocksAddress + i * BlockSize, BlockSize);
        // Caught per blind, so that a failure here is logged and the next blind and the module
        // values after the loop are still read.
        try {
            LimitBlindDelayParameters(*blind);
        } catch (const Exception &e) {
            LogMessage(LoadActionsTag, e.Message());
        }
    }

    if (layout.LayerAndCaption) {
        SetLayer(memory.ReadWordLE(LayerBlockAddress + 2));
        // The current caption is passed as the default, unlike for the blinds, whose captions
        // default to an empty string.
        SetCaption(memory.ReadStringDef(ModuleCaptionAddress, ModuleCaptionLength, GetCaption()));
        SetTerminator(memory.GetByte(TerminatorAddress) == 1);
    }
    // On only for exactly 0xFF. A build without this byte leaves the setting alone.
    if (layout.LedFeedback)
        m_ledFeedback = memory.GetByte(LedFeedbackAddress) == 0xFF;
}

void TXSHB::EncodeMemory(int build)
{
    const TXSHBLayout &layout = Layout(build);
    TModuleMemory &memory = Memory();
    for (int i = 0; i < m_blinds->GetCount(); ++i) {
        TBlind_V2 *blind = m_blinds->GetItem(i);
        memory.WriteString(blind->GetCaption(), BlindCaptionLength * i, BlindCaptionLength);
        // Each blind's copy gets the same module values. DecodeMemory reads back the first copy
        // alone, so the copies must not be made to differ.
        for (const TModuleByteField &field : ModuleFields)
            memory.SetByte(field.Offset + i * field.Stride, field.Get(*this));
        EncodeAlarmTimes(memory, m_alarm1, AlarmTimesAddress[0] + i * AlarmTimesStride);
        EncodeAlarmTimes(memory, m_alarm2, AlarmTimesAddress[1] + i * AlarmTimesStride);
        for (const TBlindByteField &field : BlindFields)
            if (!field.Requires || layout.*field.Requires)
                memory.SetByte(field.Offset + i * field.Stride, field.Get(*blind));
        // Must come after the field loop, which has just written the bare mode to this address. If
        // the module's own byte is 0xFE and the mode is 2, the low two bits agree and 0xFE goes
        // back whole.
        const int mode = ModeAddress + ModeStride * i;
        memory.SetByte(mode, CommandOnlyByte(memory, mode, blind->GetMode(),
                                             [](std::uint8_t b) { return static_cast<std::uint8_t>(b & 3); }));
        // For blind 1 the timeout is at 35 and the word at 36 and 37. It is computed by the blind,
        // and DecodeMemory does not read it back.
        memory.WriteWordLE(SpeedWordAddress + i * SpeedWordStride, blind->GetSpeedWord());
        // The speed word is written from the timeout before it: one field.
        memory.LinkFieldPair(SpeedWordAddress - 1 + i * SpeedWordStride, SpeedWordAddress + i * SpeedWordStride);
        SaveActionRecords(blind->Actions(), ActionBlocksAddress + i * BlockSize, BlockSize);
        if (layout.LayerAndCaption)
            memory.WriteWordLE(LayerBlockAddress + i * LayerBlockStride + 2, GetLayer());
    }
    EncodeSolarCalendar(memory, m_calendar, SolarCalendarAddress, false);
    if (layout.LayerAndCaption) {
        memory.WriteString(GetCaption(), ModuleCaptionAddress, ModuleCaptionLength);
        // Only 1 reads as on, so with the terminator off an own byte of 0xFF is kept, and with it
        // on the byte becomes 1.
        memory.SetByte(TerminatorAddress,
                       CommandOnlyByte(memory, TerminatorAddress, GetTerminator() ? 1 : 0,
                                       [](std::uint8_t b) { return static_cast<std::uint8_t>(b == 1 ? 1 : 0); }));
    }
    if (layout.LedFeedback)
        memory.SetByte(LedFeedbackAddress, m_ledFeedback ? 0xFF : 0x00);
}

void TXSHB::AfterLoad()
{
    TModule::AfterLoad();
    // The mode bytes are write-protected, so a changed mode would not reach the module without
    // these packets.
    for (int i = 0; i < m_blinds->GetCount(); ++i)
        SendBlindMode(*m_blinds->GetItem(i));
}

void TXSHB::RequestStatus()
{
    TModule::RequestStatus();
    SendClockRequest(*this);
}
