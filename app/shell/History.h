#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class TApplicationSettings;

// The most recently opened or saved project files, newest first, kept in the
// settings (History00 .. History04) and mirrored as the items of the
// "Ouvrir &récent" submenu. Paths compare without regard to letter case.
class THistory
{
public:
    static constexpr int MaxCount = 5;

    // Menu may be null (no menu to keep up to date). Loads the stored list.
    THistory(QMenu *menu, TApplicationSettings &settings);
    virtual ~THistory();
    THistory(const THistory &) = delete;
    THistory &operator=(const THistory &) = delete;

    int Count() const { return static_cast<int>(m_paths.size()); }
    QString GetItem(int index) const { return m_paths.at(index); }

    // Makes Path the newest entry (moving it when listed, dropping the oldest
    // beyond MaxCount); stores the list when Save is set.
    void Add(const QString &path, bool save);
    // Drops Path when listed, then stores the list and rebuilds the menu.
    void Remove(const QString &path);
    // Removes every entry.
    void Clear();
    // Replaces the list by the stored one; Save stores all five values.
    void Load();
    void Save();
    // Rebuilds the submenu (hidden while the list is empty), then fires OnChange.
    virtual void UpdateMenu();
    // The click handler of each submenu item.
    void MenuItemClick(QAction *sender);

    // A submenu item was clicked: Sender is the item, FileName its path.
    std::function<void(QAction *sender, const QString &fileName)> OnOpen;
    // Fired after every rebuild of the menu.
    std::function<void(THistory &sender)> OnChange;

private:
    int IndexOf(const QString &path) const;
    void RemoveMenuItems();

    TApplicationSettings &m_settings;
    QPointer<QMenu> m_menu;
    QStringList m_paths;
};
