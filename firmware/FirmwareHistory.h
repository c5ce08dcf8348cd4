#pragma once

// The release history: per module type, the firmware builds released, in
// release order, each possibly excluded from upgrading by the tool and
// possibly carrying a release note for the user. Built into the program as
// one table (FirmwareHistory.cpp).

#include <QString>
#include <memory>
#include <vector>

// One released build.
class TFirmwareHistory
{
public:
    explicit TFirmwareHistory(int build) : m_build(build) {}

    int GetBuild() const { return m_build; }
    // A module running this build must not be upgraded with the tool.
    bool IsExcluded() const { return m_excluded; }
    bool HasNote() const { return m_hasNote; }
    const QString &GetReleaseNote() const { return m_releaseNote; }

    void SetFlag() { m_excluded = true; }
    void SetReleaseNote(const QString &text)
    {
        m_hasNote = true;
        m_releaseNote = text;
    }

private:
    int m_build;
    bool m_excluded = false;
    bool m_hasNote = false;
    QString m_releaseNote;
};

// The builds of one module type in release order. The lists of the history
// own their entries; a query result only refers to them.
class TFirmwareHistoryList
{
public:
    TFirmwareHistoryList(int typeId, bool owning) : m_typeId(typeId), m_owning(owning) {}
    ~TFirmwareHistoryList();
    TFirmwareHistoryList(const TFirmwareHistoryList &) = delete;
    TFirmwareHistoryList &operator=(const TFirmwareHistoryList &) = delete;

    int GetTypeId() const { return m_typeId; }
    bool IsOwning() const { return m_owning; }

    // Appends a new entry (owning lists).
    TFirmwareHistory *AddBuild(int build);
    // Appends an existing entry (lists that do not own theirs).
    void Add(TFirmwareHistory *entry);

    bool ContainsBuild(int build) const;
    // The first entry of Build; raises "Build " + 4 hexadecimal digits +
    // " does not exist!" when there is none.
    TFirmwareHistory *GetByBuild(int build) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    TFirmwareHistory *GetItem(int index) const;
    // The last entry; null for an empty list.
    TFirmwareHistory *GetLatest() const { return m_items.empty() ? nullptr : m_items.back(); }

private:
    int m_typeId;
    bool m_owning;
    std::vector<TFirmwareHistory *> m_items;
};

// Every type's list, at most one per type.
class TModuleFirmwareHistory
{
public:
    // The list of TypeId; an empty one is appended when there is none.
    TFirmwareHistoryList &GetTypeHistory(int typeId);
    // The list of TypeId without changing the history: an empty list when
    // there is none.
    const TFirmwareHistoryList &FindTypeHistory(int typeId) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    const TFirmwareHistoryList &GetItem(int index) const { return *m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<std::unique_ptr<TFirmwareHistoryList>> m_items;
};

// Fills History from the release table, type by type.
void BuildHistory(TModuleFirmwareHistory &history);
