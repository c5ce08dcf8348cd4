#pragma once

// Records of a list in module memory that the list's decoder read but could
// not turn into an entry of the model: a remote sensor or energy counter of
// a module that is not in the project, a program step for a channel or an
// action the model does not know, an alarm condition whose value is out of
// its range. The module still holds them and uses them, so they are kept as
// read and written back whenever the model writes the list.
//
// Where they go: a module reads such a list slot after slot until its end
// marker (or its last slot), so a kept record must stay inside the list,
// between the entries the model writes; and the panels number their pages
// by slot, so it keeps its place too. Each kept record remembers how many of
// the model's entries came before it as read, and goes back in front of the
// entry that now has that index (after the last entry when fewer are left).
// An image the user did not touch thus encodes exactly as it was read, and a
// list the user edits is written whole with the kept records in it.
//
// Once the model can place what a record stands for (the sensor's module
// joined the project) the user may list it again: the record then stands
// for an entry of the list, and the module must not get it twice. Each
// record keeps the key the list names its entries by (the sensor's module,
// a channel's address and Id, ...); the list tells which keys its entries
// hold now (SetHolds), and a record whose key an entry holds is left out
// of the list as written, of its count and of its room. Each entry stands
// for one record: of two records with one key, an entry added for that key
// takes the place of the first, and the second stays. A record whose key
// the list held already as read (a second record for one sensor) is the
// module's own: it stays while an entry holds its key, and goes with the
// last of them (the user took what it stands for out of the list). It goes
// for good: an entry the user gives that key afterwards is a new one, and
// the module gets it alone. The records cannot see the list change, so a
// list whose decoder keeps such records calls ForgetReleased whenever an
// entry leaves it and before it writes itself; without that the record
// would come back, in front of the new entry, with the next one given.

#include "core/ModuleMemory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What a kept action record stands for, as far as the table it was read
// from tells: the subject channel, the action code, the initiator and the
// parameters. A record keeps it so that it can go with a change of the
// module's memory layout (a firmware upgrade, a replacement at a newer
// build) to the table that holds that channel's actions of that code in the
// new layout, as the model's own actions do.
struct TKeptAction
{
    // The kinds of table a record comes from; each has its own record.
    enum TForm {
        kfMaskPair,    // (initiator address, Id bits) in the group of its code
        kfRecord,      // [address, Id, code, P0, P1, P2]
        kfAtmosphere,  // (address, Id) with its first and second parameter
        kfTableRecord, // [address, Id, code, B3, B4] of the whole module
        kfBlock,       // a blind's five-byte block record
    };

    TForm Form = kfRecord;
    // Index of the subject channel among the module's channels; -1 where
    // the record does not tell (a module record of an unknown code).
    int Channel = -1;
    // The code at the build the record was read at, or converted since.
    int Code = 0;
    std::uint8_t Address = 0xFF;
    // The initiator's Id, or its Id bits (a mask pair).
    std::uint8_t Ids = 0;
    std::array<std::uint8_t, 3> Params{};
    // The record as read.
    TRawMemory Bytes;
};

class TKeptRecords
{
public:
    struct TRecord
    {
        // The model's entries read before this record.
        int Before = 0;
        // The record's bytes as read (a list may add what belongs to the
        // record outside it, such as its bits of a shared byte).
        TRawMemory Bytes;
        // What the record stands for, as the list names its entries; empty
        // when no entry can stand for it.
        TRawMemory Key;
        // An entry of the list as read held the key already.
        bool HeldAtRead = false;
        // An action record: what it stands for.
        std::optional<TKeptAction> Action;
    };

    // How many of the list's entries, as they are now, hold one for Key.
    using THolds = std::function<int(const TRawMemory &key)>;

    // One slot of the list as written: an entry of the model (Index into the
    // entries) or a kept record (Index into the kept records).
    struct TSlot
    {
        bool Kept = false;
        int Index = 0;
    };

    // The records go; the list's Holds stays.
    void Clear() { m_records.clear(); }
    // How the list tells the keys its entries hold; without it every record
    // is written.
    void SetHolds(THolds holds) { m_holds = std::move(holds); }
    // A record read after Before entries of the list, standing for Key;
    // records are kept in the order they were read.
    void Keep(int before, TRawMemory bytes, TRawMemory key = {});
    // The same for an action record, with what it stands for.
    void KeepAction(int before, TKeptAction action, TRawMemory key);
    // Once the whole list is read: marks the records whose key an entry of
    // the list as read holds.
    void Settle();
    // Forgets, for good, each record marked by Settle whose key no entry
    // holds now. The list calls it when an entry leaves it (and may at any
    // moment its entries are whole, such as before it writes itself); never
    // between taking an entry out and putting it back (a move).
    void ForgetReleased();
    int GetCount() const { return static_cast<int>(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }
    const TRecord &GetRecord(int index) const;
    // Record Index is written with the list: no entry took its place.
    bool IsWritten(int index) const;
    // The records written with the list.
    int GetWrittenCount() const;

    // The slots of a list of Entries entries with the records written in
    // it, in the order they are written.
    std::vector<TSlot> Order(int entries) const;
    // The slot entry Index takes in a list of Entries entries.
    int SlotOf(int index, int entries) const;
    // The entry in slot Slot of a list of Entries entries; -1 for a kept
    // record or a slot past the list.
    int EntryAt(int slot, int entries) const;
    // The records a list of Entries entries with these records in it
    // writes, at most MaxCount; and how many entries it can still take.
    int RecordCount(int entries, int maxCount) const { return std::min(entries + GetWrittenCount(), maxCount); }
    int Room(int entries, int maxCount) const { return std::max(maxCount - entries - GetWrittenCount(), 0); }
    // Whether a list of Entries entries can take one more that holds Key:
    // the records that entry takes the place of make room for it.
    bool HasRoomFor(int entries, int maxCount, const TRawMemory &key) const;

private:
    // Whether record Index is written when Extra more entries than now
    // hold Key.
    bool IsWrittenWith(int index, const TRawMemory &key, int extra) const;

    std::vector<TRecord> m_records;
    THolds m_holds;
};
