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

#include "core/ModuleMemory.h"

#include <algorithm>
#include <vector>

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
    };

    // One slot of the list as written: an entry of the model (Index into the
    // entries) or a kept record (Index into the kept records).
    struct TSlot
    {
        bool Kept = false;
        int Index = 0;
    };

    void Clear() { m_records.clear(); }
    // A record read after Before entries of the list; records are kept in
    // the order they were read.
    void Keep(int before, TRawMemory bytes);
    int GetCount() const { return static_cast<int>(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }
    const TRecord &GetRecord(int index) const;

    // The slots of a list of Entries entries with these records in it, in
    // the order they are written.
    std::vector<TSlot> Order(int entries) const;
    // The slot entry Index takes in a list of Entries entries.
    int SlotOf(int index, int entries) const;
    // The entry in slot Slot of a list of Entries entries; -1 for a kept
    // record or a slot past the list.
    int EntryAt(int slot, int entries) const;
    // The records a list of Entries entries with these records in it
    // writes, at most MaxCount; and how many entries it can still take.
    int RecordCount(int entries, int maxCount) const { return std::min(entries + GetCount(), maxCount); }
    int Room(int entries, int maxCount) const { return std::max(maxCount - entries - GetCount(), 0); }

private:
    std::vector<TRecord> m_records;
};
