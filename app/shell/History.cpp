/*
 * Keeps a short list of paths and mirrors it in the settings and in a submenu. Add and Remove
 * change the list and then rebuild the menu through UpdateMenu, which ends by firing OnChange.
 * Each menu item carries its list index, which MenuItemClick turns back into a path for OnOpen, so
 * the menu has to be rebuilt whenever the list changes.
 */
#include "app/shell/History.h"

#include "app/services/Settings.h"

#include <QAction>
#include <QMenu>

THistory::THistory(QMenu *menu, TApplicationSettings &settings) : m_settings(settings), m_menu(menu)
{
    Load();
    // Needed when nothing is stored: Load then adds nothing, and this call hides the empty
    // submenu.
    UpdateMenu();
}

THistory::~THistory()
{
    // The menu may outlive the list: its items must not call back.
    if (m_menu)
        RemoveMenuItems();
}

void THistory::RemoveMenuItems()
{
    // The item being clicked may rebuild the menu from its own handler: old
    // items go away once that handler has returned.
    for (QAction *action : m_menu->actions()) {
        m_menu->removeAction(action);
        action->deleteLater();
    }
}

int THistory::IndexOf(const QString &path) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_paths[i].compare(path, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void THistory::Add(const QString &path, bool save)
{
    Remove(path);
    m_paths.prepend(path);
    while (Count() > MaxCount)
        m_paths.removeAt(MaxCount);
    if (save)
        Save();
    UpdateMenu();
}

void THistory::Remove(const QString &path)
{
    const int index = IndexOf(path);
    if (index < 0)
        return;
    m_paths.removeAt(index);
    Save();
    UpdateMenu();
}

void THistory::Clear()
{
    for (int i = Count() - 1; i >= 0; --i)
        Remove(m_paths[i]);
}

void THistory::Load()
{
    m_paths.clear();
    // Read from the oldest slot to the newest, because Add puts each path in front: slot 4 goes in
    // first and slot 0 ends up at the top.
    for (int i = MaxCount - 1; i >= 0; --i) {
        const QString path = m_settings.GetHistoryItem(i);
        if (!path.isEmpty())
            Add(path, false);
    }
}

void THistory::Save()
{
    // Slots past the end are emptied, or a removed path would return with the next Load. With two
    // entries, slots 2 to 4 are cleared.
    for (int i = 0; i < MaxCount; ++i)
        m_settings.SetHistoryItem(i, i < Count() ? m_paths[i] : QString());
}

void THistory::UpdateMenu()
{
    if (m_menu) {
        RemoveMenuItems();
        for (int i = 0; i < Count(); ++i) {
            // Qt reads a single & in an item's text as a shortcut mark, so "A&B" is written "A&&B"
            // to show as it is.
            QAction *item = m_menu->addAction(QString(m_paths[i]).replace(QLatin1Char('&'), QStringLiteral("&&")));
            item->setData(i);
            QObject::connect(item, &QAction::triggered, item, [this, item] { MenuItemClick(item); });
        }
        m_menu->menuAction()->setVisible(Count() > 0);
    }
    if (OnChange)
        OnChange(*this);
}

void THistory::MenuItemClick(QAction *sender)
{
    const int index = sender ? sender->data().toInt() : -1;
    if (OnOpen && index >= 0 && index < Count())
        OnOpen(sender, m_paths[index]);
}
