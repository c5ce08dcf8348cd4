// The four tables in which modules keep the actions whose subject is one of
// their channels, with their readers and writers.

#include "core/ActionLookup.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <QCoreApplication>
#include <algorithm>
#include <bit>

namespace {

QString Hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0'));
}

const QString LoadActionsTag = QStringLiteral("LoadActions");

// End (exclusive) of mask group G.
int MaskGroupEnd(int address, int g, int groupCount, int groupSize, int lastGroupSize)
{
    const int size = g == groupCount - 1 && lastGroupSize >= 0 ? std::min(lastGroupSize, groupSize) : groupSize;
    return address + g * groupSize + size;
}

// Bytes of a table of Size bytes that its records of RecordSize bytes take:
// bytes past the last whole record belong to no record.
int WholeRecordBytes(int size, int recordSize)
{
    return size > 0 ? size / recordSize * recordSize : 0;
}

constexpr int MaskPairSize = 2;
constexpr int ActionRecordSize = 6;
constexpr int ActionTableRecordSize = 5;

// The actions of Actions that the tables of its channel's module store:
// those whose subject is that channel and that have an initiator, in list
// order.
std::vector<const TChannelAction *> StoredActions(const TChannelActions &actions)
{
    std::vector<const TChannelAction *> stored;
    for (int i = 0; i < actions.GetCount(); ++i) {
        const TChannelAction *action = actions.GetItem(i);
        if (action->GetSubject() == actions.GetChannel() && action->GetInitiator())
            stored.push_back(action);
    }
    return stored;
}

// The channel bits of the initiators at InitiatorAddress of the actions of
// code Group whose subject is Actions' channel: what its mask pair holds.
std::uint8_t MaskOf(const TChannelActions &actions, int group, int initiatorAddress)
{
    std::uint8_t mask = 0;
    for (const TChannelAction *action : StoredActions(actions))
        if (action->GetActionCode() == group && action->GetInitiator()->GetAddress() == initiatorAddress)
            mask = static_cast<std::uint8_t>(mask | action->GetInitiator()->GetId());
    return mask;
}

// The six-byte record of Action: initiator address and Id, code, parameters.
TRawMemory ActionRecordOf(const TChannelAction &action)
{
    return {action.GetInitiator()->GetAddress(), action.GetInitiator()->GetId(),
            static_cast<std::uint8_t>(action.GetActionCode()), action.GetParam(0), action.GetParam(1),
            action.GetParam(2)};
}

// How many of the actions Actions stores write Record.
int CountRecord(const TChannelActions &actions, const TRawMemory &record)
{
    const std::vector<const TChannelAction *> stored = StoredActions(actions);
    return static_cast<int>(std::count_if(stored.begin(), stored.end(), [&record](const TChannelAction *action) {
        return ActionRecordOf(*action) == record;
    }));
}

// The six-byte records a moved kept action stands for: its own bytes with
// its code (converted) where it was one, one record a bit of its Ids where
// it was a mask pair or an atmosphere pair.
std::vector<TRawMemory> MovedRecords(const TKeptAction &action)
{
    if (action.Form == TKeptAction::kfRecord && action.Bytes.size() == 6) {
        TRawMemory record = action.Bytes;
        record[2] = static_cast<std::uint8_t>(action.Code);
        return {record};
    }
    std::vector<TRawMemory> records;
    for (int k = 0; k < 8; ++k)
        if (action.Ids & 1u << k)
            records.push_back({action.Address, static_cast<std::uint8_t>(1u << k), static_cast<std::uint8_t>(action.Code),
                               action.Params[0], action.Params[1], action.Params[2]});
    return records;
}

// Forms whose records name their subject channel and code: they go to any
// table of that channel that stores that code.
bool NamesChannelAndCode(const TKeptAction &action)
{
    return action.Channel >= 0
           && (action.Form == TKeptAction::kfMaskPair || action.Form == TKeptAction::kfRecord
               || action.Form == TKeptAction::kfAtmosphere);
}

// The five-byte record of Action of Channel, its bytes 3 and 4 as the
// catalogue says; raises when the catalogue does not allow the action for
// the channel.
TRawMemory ActionTableRecordOf(const TChannel &channel, const TChannelAction &action)
{
    const TBrindoAction catalogueAction = GetActionForChannel(channel, action.GetActionCode());
    std::array<std::uint8_t, 2> bytes{0xFF, 0xFF};
    const TParameterWritingMethods &methods = catalogueAction.Map->WriteMethods;
    for (int p = 0; p < 2 && p < static_cast<int>(methods.size()); ++p) {
        switch (methods[static_cast<std::size_t>(p)]) {
        case pwmChannelId:
            bytes[static_cast<std::size_t>(p)] = channel.GetInternalId();
            break;
        case pwmValue:
            bytes[static_cast<std::size_t>(p)] = action.GetParam(p);
            break;
        case pwmValueToP1:
            bytes[static_cast<std::size_t>(p)] = action.GetParam(0);
            break;
        case pwmFF:
            break;
        }
    }
    return {action.GetInitiator()->GetAddress(), action.GetInitiator()->GetId(),
            static_cast<std::uint8_t>(action.GetActionCode()), bytes[0], bytes[1]};
}

} // namespace

TChannel *TModule::FindInitiator(std::uint8_t address, std::uint8_t id) const
{
    return m_brindo ? m_brindo->Modules().FindChannel(address, id, atInitiator) : nullptr;
}

void TModule::LogBadChannelReference(const QString &tag, std::uint8_t id, std::uint8_t address)
{
    LogMessage(tag, QCoreApplication::translate("TModule", "Référence incorrecte au canal [%1] à l'adresse [%2]")
                        .arg(Hex2(id), Hex2(address)));
}

void TModule::LogTableFull(const QString &tag, int address, int dropped)
{
    m_droppedActions += dropped;
    if (m_weighingTables)
        return;
    LogMessage(tag, QCoreApplication::translate("TModule",
                                                "Table d'actions pleine à l'adresse %1 : %2 action(s) non enregistrée(s)")
                        .arg(address)
                        .arg(dropped));
}

TRawMemory TModule::RecordAt(int at, int size) const
{
    TRawMemory record;
    for (int k = 0; k < size && at + k < m_memory.GetSize(); ++k)
        record.push_back(m_memory.GetByteRaw(at + k));
    return record;
}

TKeptAction TModule::MaskPairAction(const TChannel &channel, int code, std::uint8_t address, std::uint8_t ids) const
{
    TKeptAction action;
    action.Form = TKeptAction::kfMaskPair;
    action.Channel = m_channels->IndexOf(&channel);
    action.Code = code;
    action.Address = address;
    action.Ids = ids;
    action.Bytes = {address, ids};
    return action;
}

TKeptAction TModule::RecordAction(TKeptAction::TForm form, const TChannel *channel, TRawMemory bytes) const
{
    TKeptAction action;
    action.Form = form;
    action.Channel = channel ? m_channels->IndexOf(channel) : -1;
    if (bytes.size() >= 3) {
        action.Address = bytes[0];
        action.Ids = bytes[1];
        action.Code = bytes[2];
        for (size_t p = 0; p < 3 && 3 + p < bytes.size(); ++p)
            action.Params[p] = bytes[3 + p];
    }
    action.Bytes = std::move(bytes);
    return action;
}

std::vector<TMovedAction *> TModule::MovedActionsOf(const TChannelActions &actions)
{
    const int channel = m_channels->IndexOf(actions.GetChannel());
    std::vector<TMovedAction *> moved;
    for (TMovedAction &action : m_movedActions)
        if (action.Action.Channel == channel && channel >= 0)
            moved.push_back(&action);
    return moved;
}

int TModule::PutMovedRecords(const std::vector<TMovedAction *> &moved, TKeptAction::TForm form, int at, int end,
                             int size, int &dropped, const std::function<bool(const TRawMemory &)> &held)
{
    for (TMovedAction *action : moved) {
        // Once an encode: a table of this form takes each record it may.
        if (action->Placed || action->Action.Form != form || static_cast<int>(action->Action.Bytes.size()) != size)
            continue;
        if (held(action->Action.Bytes)) {
            action->Placed = true;
            continue;
        }
        if (at + size > end) {
            ++dropped;
            continue;
        }
        m_memory.WriteBytes(at, action->Action.Bytes);
        at += size;
        action->Placed = true;
    }
    return at;
}

int TModule::PutKeptActionRecords(int tableAddress, int at, int end, int size, int &dropped)
{
    const TKeptRecords *kept = KeptActionRecordsOf(tableAddress);
    for (int k = 0; kept && k < kept->GetCount(); ++k) {
        // A record the table's own records hold now is theirs: written once.
        if (!kept->IsWritten(k))
            continue;
        const TRawMemory &record = kept->GetRecord(k).Bytes;
        if (static_cast<int>(record.size()) != size || at + size > end) {
            ++dropped;
            continue;
        }
        m_memory.WriteBytes(at, record);
        at += size;
    }
    return at;
}

// Mask table

void TModule::LoadActionMasks(TChannelActions &actions, int address, int groupCount, int groupSize,
                              int lastGroupSize)
{
    TChannel *channel = actions.GetChannel();
    actions.ClearSubjectActions();
    const TBrindo *engine = m_brindo;
    for (int g = 0; g < groupCount; ++g) {
        const int groupAddress = address + g * groupSize;
        // A kept pair is keyed by its address and mask. The bits of a mask
        // are actions of their own: the pair the user's actions write for
        // that address holds the bits it has, and only a pair whose every
        // bit it holds is held whole.
        TKeptRecords &kept = KeptActionRecords(groupAddress);
        kept.Clear();
        kept.SetHolds([&actions, g](const TRawMemory &key) {
            return key.size() == MaskPairSize && (key[1] & ~MaskOf(actions, g, key[0])) == 0;
        });
        int placed = 0;
        const int end = MaskGroupEnd(address, g, groupCount, groupSize, lastGroupSize);
        // Each group is a packed list of pairs.
        m_memory.DeclareList(groupAddress, WholeRecordBytes(end - groupAddress, MaskPairSize));
        for (int at = groupAddress; at + MaskPairSize <= end; at += MaskPairSize) {
            const std::uint8_t initiatorAddress = m_memory.GetByte(at);
            if (initiatorAddress == 0xFF)
                break;
            const std::uint8_t mask = m_memory.GetByte(at + 1);
            if (!engine || !engine->Modules().FindByAddress(initiatorAddress)) {
                LogMessage(LoadActionsTag,
                           QCoreApplication::translate("TModule", "Référence incorrecte au module à l'adresse [%1]")
                               .arg(Hex2(initiatorAddress)));
                kept.KeepAction(placed, MaskPairAction(*channel, g, initiatorAddress, mask), {initiatorAddress, mask});
                continue;
            }
            std::uint8_t unplaced = 0;
            for (int k = 0; k < 8; ++k) {
                const auto id = static_cast<std::uint8_t>(1u << k);
                if (!(mask & id))
                    continue;
                TChannel *initiator = FindInitiator(initiatorAddress, id);
                if (initiator && initiator != channel && actions.Add(initiator, g))
                    continue;
                unplaced = static_cast<std::uint8_t>(unplaced | id);
                LogBadChannelReference(LoadActionsTag, id, initiatorAddress);
            }
            if (unplaced)
                kept.KeepAction(placed, MaskPairAction(*channel, g, initiatorAddress, unplaced),
                                {initiatorAddress, unplaced});
            else
                ++placed;
        }
    }
    for (int g = 0; g < groupCount; ++g)
        KeptActionRecords(address + g * groupSize).Settle();
}

bool TModule::SaveActionMasks(TChannelActions &actions, int address, int groupCount, int groupSize,
                              int lastGroupSize)
{
    int dropped = 0;
    for (int g = 0; g < groupCount; ++g) {
        const int end = MaskGroupEnd(address, g, groupCount, groupSize, lastGroupSize);
        int at = address + g * groupSize;
        // Each group is a packed list of its own: kept as read or written
        // whole, whatever the other groups do.
        const int pairBytes = WholeRecordBytes(end - at, MaskPairSize);
        if (pairBytes > 0)
            m_memory.LinkField(at, at + pairBytes - 1);
        for (int initiatorAddress = 0; initiatorAddress <= 0xFF; ++initiatorAddress) {
            const std::uint8_t mask = MaskOf(actions, g, initiatorAddress);
            if (mask == 0)
                continue;
            // A pair that does not fit would overwrite the next group; each
            // of its bits is an action not written.
            if (at + MaskPairSize > end) {
                dropped += std::popcount(mask);
                for (const TChannelAction *action : StoredActions(actions))
                    if (action->GetActionCode() == g && action->GetInitiator()->GetAddress() == initiatorAddress)
                        NoteActionDropped(*action);
                continue;
            }
            m_memory.SetByte(at, static_cast<std::uint8_t>(initiatorAddress));
            m_memory.SetByte(at + 1, mask);
            at += MaskPairSize;
            for (const TChannelAction *action : StoredActions(actions))
                if (action->GetActionCode() == g && action->GetInitiator()->GetAddress() == initiatorAddress)
                    NoteActionWritten(*action);
        }
        // The kept pairs, less the bits the pairs above now hold; a pair
        // the group held as read stays whole (the module's own). No bit of
        // a kept pair had an action as read, so the user's pair takes out
        // only bits the user gave.
        const TKeptRecords *kept = KeptActionRecordsOf(address + g * groupSize);
        for (int k = 0; kept && k < kept->GetCount(); ++k) {
            const TKeptRecords::TRecord &record = kept->GetRecord(k);
            if (!kept->IsWritten(k) || record.Bytes.size() != MaskPairSize)
                continue;
            const std::uint8_t initiatorAddress = record.Bytes[0];
            const auto mask = static_cast<std::uint8_t>(
                record.HeldAtRead ? record.Bytes[1] : record.Bytes[1] & ~MaskOf(actions, g, initiatorAddress));
            if (at + MaskPairSize > end) {
                ++dropped;
                continue;
            }
            m_memory.SetByte(at, initiatorAddress);
            m_memory.SetByte(at + 1, mask);
            at += MaskPairSize;
        }
        // Kept pairs and records of this channel's actions of code G that
        // came with a change of layout, less the bits the pairs above hold.
        for (TMovedAction *moved : MovedActionsOf(actions)) {
            const TKeptAction &action = moved->Action;
            if (!NamesChannelAndCode(action) || action.Code != g)
                continue;
            const auto mask = static_cast<std::uint8_t>(action.Ids & ~MaskOf(actions, g, action.Address));
            if (mask == 0) {
                moved->Placed = true;
                continue;
            }
            if (at + MaskPairSize > end) {
                ++dropped;
                continue;
            }
            m_memory.SetByte(at, action.Address);
            m_memory.SetByte(at + 1, mask);
            at += MaskPairSize;
            moved->Placed = true;
        }
    }
    if (dropped > 0)
        LogTableFull(QStringLiteral("SaveActions"), address, dropped);
    return dropped == 0;
}

// Record table

void TModule::LoadActionRecords(TChannelActions &actions, int address, int size)
{
    TChannel *channel = actions.GetChannel();
    // A kept record is keyed by its bytes: the user's action that writes
    // the very same record holds it.
    TKeptRecords &kept = KeptActionRecords(address);
    kept.Clear();
    kept.SetHolds([&actions](const TRawMemory &key) { return CountRecord(actions, key); });
    int placed = 0;
    m_memory.DeclareList(address, WholeRecordBytes(size, ActionRecordSize));
    for (int at = address; at + ActionRecordSize <= address + size; at += ActionRecordSize) {
        const std::uint8_t initiatorAddress = m_memory.GetByte(at);
        if (initiatorAddress == 0xFF)
            break;
        const std::uint8_t id = m_memory.GetByte(at + 1);
        TChannel *initiator = FindInitiator(initiatorAddress, id);
        TChannelAction *action =
            initiator && initiator != channel ? actions.Add(initiator, m_memory.GetByte(at + 2)) : nullptr;
        if (!action) {
            LogBadChannelReference(LoadActionsTag, id, initiatorAddress);
            const TRawMemory record = RecordAt(at, ActionRecordSize);
            kept.KeepAction(placed, RecordAction(TKeptAction::kfRecord, channel, record), record);
            continue;
        }
        for (int p = 0; p < 3; ++p)
            action->SetParam(p, m_memory.GetByte(at + 3 + p));
        ++placed;
    }
    kept.Settle();
}

bool TModule::SaveActionRecords(TChannelActions &actions, int address, int size)
{
    // A table is a packed list: its records are kept as read or written
    // whole (bytes past the last whole record are no record).
    if (size > 0)
        m_memory.Fill(address, address + size - 1, 0xFF);
    if (const int recordBytes = WholeRecordBytes(size, ActionRecordSize); recordBytes > 0)
        m_memory.LinkField(address, address + recordBytes - 1);
    int at = address;
    int dropped = 0;
    for (const TChannelAction *action : StoredActions(actions)) {
        if (at + ActionRecordSize > address + size) {
            ++dropped;
            NoteActionDropped(*action);
            continue;
        }
        const TRawMemory record = ActionRecordOf(*action);
        for (int k = 0; k < ActionRecordSize; ++k)
            m_memory.SetByte(at + k, record[static_cast<std::size_t>(k)]);
        at += ActionRecordSize;
        NoteActionWritten(*action);
    }
    at = PutKeptActionRecords(address, at, address + size, ActionRecordSize, dropped);
    // Kept actions of this channel that came with a change of layout, as
    // records, but those the records above hold.
    for (TMovedAction *moved : MovedActionsOf(actions)) {
        if (!NamesChannelAndCode(moved->Action))
            continue;
        bool whole = true;
        for (const TRawMemory &record : MovedRecords(moved->Action)) {
            if (CountRecord(actions, record) > 0)
                continue;
            if (at + ActionRecordSize > address + size) {
                ++dropped;
                whole = false;
                continue;
            }
            m_memory.WriteBytes(at, record);
            at += ActionRecordSize;
        }
        moved->Placed = moved->Placed || whole;
    }
    if (dropped > 0)
        LogTableFull(QStringLiteral("SaveActions"), address, dropped);
    return dropped == 0;
}

// Atmosphere table

namespace {

// The actions Actions stores in the atmosphere table of code ActionCode, in
// list order.
std::vector<const TChannelAction *> AtmosphereEntries(const TChannelActions &actions, int actionCode)
{
    std::vector<const TChannelAction *> entries = StoredActions(actions);
    std::erase_if(entries, [actionCode](const TChannelAction *action) { return action->GetActionCode() != actionCode; });
    return entries;
}

// How many of those entries name the initiator Pair (address, Id).
int CountPairs(const TChannelActions &actions, int actionCode, const TRawMemory &pair)
{
    int count = 0;
    for (const TChannelAction *action : AtmosphereEntries(actions, actionCode))
        count += TRawMemory{action->GetInitiator()->GetAddress(), action->GetInitiator()->GetId()} == pair ? 1 : 0;
    return count;
}

} // namespace

void TModule::LoadAtmospheres(TChannelActions &actions, int address, bool hasSecondParameter,
                              int secondParameterAddress, int firstParameterAddress, int actionCode, int size)
{
    TChannel *channel = actions.GetChannel();
    // The pairs and their parameters are one packed list.
    const int capacity = size / 2;
    const int secondParameterLast = hasSecondParameter ? secondParameterAddress + capacity - 1 : -1;
    if (capacity > 0)
        m_memory.DeclareList({{address, address + 2 * capacity - 1},
                              {firstParameterAddress, firstParameterAddress + capacity - 1},
                              {hasSecondParameter ? secondParameterAddress : 0, secondParameterLast}});
    // A pair whose initiator is not in the project is kept with its
    // parameters, in its place among the others.
    TKeptRecords &kept = KeptListRecords(address);
    kept.Clear();
    // A pair names its initiator: once the user gives that initiator an
    // atmosphere of this channel, it is the user's pair.
    kept.SetHolds([&actions, actionCode](const TRawMemory &key) { return CountPairs(actions, actionCode, key); });
    for (int n = 0; 2 * n + 2 <= size; ++n) {
        const int at = address + 2 * n;
        const std::uint8_t initiatorAddress = m_memory.GetByte(at);
        if (initiatorAddress == 0xFF)
            break;
        const std::uint8_t id = m_memory.GetByte(at + 1);
        // The n-th pair's parameters are the n-th bytes, as the writer puts them.
        const std::uint8_t first = m_memory.GetByte(firstParameterAddress + n);
        const std::uint8_t second = hasSecondParameter ? m_memory.GetByte(secondParameterAddress + n) : 0xFF;
        TChannel *initiator = FindInitiator(initiatorAddress, id);
        const int before = static_cast<int>(AtmosphereEntries(actions, actionCode).size());
        TChannelAction *action = initiator && initiator != channel ? actions.Add(initiator, actionCode) : nullptr;
        if (!action) {
            LogBadChannelReference(QStringLiteral("LoadAtmospheres"), id, initiatorAddress);
            TKeptAction pair;
            pair.Form = TKeptAction::kfAtmosphere;
            pair.Channel = m_channels->IndexOf(channel);
            pair.Code = actionCode;
            pair.Address = initiatorAddress;
            pair.Ids = id;
            pair.Params = {first, second, 0};
            pair.Bytes = {initiatorAddress, id, first, second};
            kept.KeepAction(before, std::move(pair), {initiatorAddress, id});
            continue;
        }
        action->SetParam(0, first);
        if (hasSecondParameter)
            action->SetParam(1, second);
    }
    kept.Settle();
}

bool TModule::SaveAtmospheres(TChannelActions &actions, int address, bool hasSecondParameter,
                              int secondParameterAddress, int firstParameterAddress, int actionCode, int size)
{
    const int capacity = size / 2;
    int n = 0;
    int dropped = 0;
    // The pairs and their parameters are one packed list.
    if (capacity > 0) {
        m_memory.LinkField(address, address + WholeRecordBytes(size, MaskPairSize) - 1);
        m_memory.LinkField(firstParameterAddress, firstParameterAddress + capacity - 1);
        m_memory.LinkFieldPair(address, firstParameterAddress);
        if (hasSecondParameter) {
            m_memory.LinkField(secondParameterAddress, secondParameterAddress + capacity - 1);
            m_memory.LinkFieldPair(address, secondParameterAddress);
        }
    }
    const std::vector<const TChannelAction *> entries = AtmosphereEntries(actions, actionCode);
    const TKeptRecords &kept = KeptListRecords(address);
    for (const TKeptRecords::TSlot &slot : kept.Order(static_cast<int>(entries.size()))) {
        if (n >= capacity) {
            ++dropped;
            if (!slot.Kept)
                NoteActionDropped(*entries[static_cast<size_t>(slot.Index)]);
            continue;
        }
        // Initiator address, Id, first and second parameter.
        TRawMemory record;
        if (slot.Kept) {
            record = kept.GetRecord(slot.Index).Bytes;
        } else {
            const TChannelAction *action = entries[static_cast<size_t>(slot.Index)];
            record = {action->GetInitiator()->GetAddress(), action->GetInitiator()->GetId(), action->GetParam(0),
                      action->GetParam(1)};
            NoteActionWritten(*action);
        }
        m_memory.SetByte(address + 2 * n, record[0]);
        m_memory.SetByte(address + 2 * n + 1, record[1]);
        m_memory.SetByte(firstParameterAddress + n, record[2]);
        if (hasSecondParameter)
            m_memory.SetByte(secondParameterAddress + n, record[3]);
        ++n;
    }
    // Kept actions of this channel and code that came with a change of
    // layout: a pair a bit of their Ids, but those the pairs above name.
    for (TMovedAction *moved : MovedActionsOf(actions)) {
        const TKeptAction &action = moved->Action;
        if (!NamesChannelAndCode(action) || action.Code != actionCode)
            continue;
        bool whole = true;
        for (int k = 0; k < 8; ++k) {
            const auto id = static_cast<std::uint8_t>(1u << k);
            if (!(action.Ids & id) || CountPairs(actions, actionCode, {action.Address, id}) > 0)
                continue;
            if (n >= capacity) {
                ++dropped;
                whole = false;
                continue;
            }
            m_memory.SetByte(address + 2 * n, action.Address);
            m_memory.SetByte(address + 2 * n + 1, id);
            m_memory.SetByte(firstParameterAddress + n, action.Params[0]);
            if (hasSecondParameter)
                m_memory.SetByte(secondParameterAddress + n, action.Params[1]);
            ++n;
        }
        moved->Placed = moved->Placed || whole;
    }
    if (dropped > 0)
        LogTableFull(QStringLiteral("SaveAtmospheres"), address, dropped);
    return dropped == 0;
}

// Five-byte action table of the whole module

void TModule::LoadActionTable(int address, int size)
{
    for (TChannel *channel : *m_channels)
        channel->Actions().ClearSubjectActions();
    // A kept record is keyed by its bytes: the user's action that writes
    // the very same record holds it.
    TKeptRecords &kept = KeptActionRecords(address);
    kept.Clear();
    kept.SetHolds([this](const TRawMemory &key) { return ActionTableHolds(key); });
    int placed = 0;
    m_memory.DeclareList(address, WholeRecordBytes(size, ActionTableRecordSize));
    for (int at = address; at + ActionTableRecordSize <= address + size; at += ActionTableRecordSize) {
        const std::uint8_t initiatorAddress = m_memory.GetByte(at);
        if (initiatorAddress == 0xFF)
            break;
        if (LoadActionTableRecord(at)) {
            ++placed;
            continue;
        }
        const TRawMemory record = RecordAt(at, ActionTableRecordSize);
        kept.KeepAction(placed, RecordAction(TKeptAction::kfTableRecord, nullptr, record), record);
    }
    kept.Settle();
}

int TModule::ActionTableHolds(const TRawMemory &record) const
{
    int count = 0;
    for (TChannel *channel : *m_channels) {
        for (const TChannelAction *action : StoredActions(channel->Actions())) {
            // An action the catalogue refuses the channel writes no record
            // (the save raises).
            try {
                count += ActionTableRecordOf(*channel, *action) == record ? 1 : 0;
            } catch (const Exception &) {
            }
        }
    }
    return count;
}

// One record of the five-byte table at At; false when the model cannot
// place it.
bool TModule::LoadActionTableRecord(int at)
{
    const std::uint8_t initiatorAddress = m_memory.GetByte(at);
    const std::uint8_t id = m_memory.GetByte(at + 1);
    const std::uint8_t code = m_memory.GetByte(at + 2);
    const std::optional<TBrindoAction> catalogueAction = GetModuleAction(*this, code);
    if (!catalogueAction || !catalogueAction->Map)
        return false;

    std::array<std::uint8_t, 3> values{0xFF, 0xFF, 0xFF};
    TChannel *subject = nullptr;
    const TParameterWritingMethods &methods = catalogueAction->Map->WriteMethods;
    for (int i = 0; i < 2 && i < static_cast<int>(methods.size()); ++i) {
        const std::uint8_t value = m_memory.GetByte(at + 3 + i);
        switch (methods[static_cast<std::size_t>(i)]) {
        case pwmValueToP1:
            values[0] = value;
            break;
        case pwmValue:
            values[static_cast<std::size_t>(i)] = value;
            break;
        case pwmChannelId:
            subject = m_channels->FindByInternalId(value);
            break;
        case pwmFF:
            break;
        }
    }
    if (!subject) {
        const int count = m_channels->CountByType(catalogueAction->ChannelType);
        if (count != 1) {
            // One record the module cannot place must not cost the others.
            LogMessage(LoadActionsTag, QStringLiteral("[%1] Could not get subject for action %2 (numchannels: %3)")
                                           .arg(ModuleInfos[m_typeId].GetDisplayName())
                                           .arg(code)
                                           .arg(count));
            return false;
        }
        subject = m_channels->FindByType(catalogueAction->ChannelType);
    }
    TChannel *initiator = FindInitiator(initiatorAddress, id);
    if (!subject || !initiator || subject == initiator)
        return false;
    // A record naming a channel that cannot take the action (another
    // kind of channel) would make the next save fail: it is kept as read.
    try {
        GetActionForChannel(*subject, catalogueAction->Code);
    } catch (const Exception &e) {
        LogMessage(LoadActionsTag, e.Message());
        return false;
    }
    TChannelAction *action = subject->Actions().Add(initiator, catalogueAction->Code);
    if (!action)
        return false;
    for (int p = 0; p < 3; ++p)
        action->SetParam(p, values[static_cast<std::size_t>(p)]);
    return true;
}

bool TModule::SaveActionTable(int address, int size)
{
    int at = address;
    int dropped = 0;
    // A packed list: its records are kept as read or written whole; bytes
    // past the last whole record are no record and stay as the module has them.
    if (const int recordBytes = WholeRecordBytes(size, ActionTableRecordSize); recordBytes > 0)
        m_memory.LinkField(address, address + recordBytes - 1);
    for (TChannel *channel : *m_channels) {
        for (const TChannelAction *action : StoredActions(channel->Actions())) {
            if (at + ActionTableRecordSize > address + size) {
                ++dropped;
                NoteActionDropped(*action);
                continue;
            }
            const TRawMemory record = ActionTableRecordOf(*channel, *action);
            for (int k = 0; k < ActionTableRecordSize; ++k)
                m_memory.SetByte(at + k, record[static_cast<std::size_t>(k)]);
            at += ActionTableRecordSize;
            NoteActionWritten(*action);
        }
    }
    at = PutKeptActionRecords(address, at, address + size, ActionTableRecordSize, dropped);
    // Records of the module's table that came with a change of layout: the
    // table keeps one form in every layout, so they go as read.
    std::vector<TMovedAction *> moved;
    for (TMovedAction &action : m_movedActions)
        moved.push_back(&action);
    PutMovedRecords(moved, TKeptAction::kfTableRecord, at, address + size, ActionTableRecordSize, dropped,
                    [this](const TRawMemory &record) { return ActionTableHolds(record) > 0; });
    if (dropped > 0)
        LogTableFull(QStringLiteral("SaveActions"), address, dropped);
    return dropped == 0;
}
