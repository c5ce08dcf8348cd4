#pragma once

// What the grid parts of the push-button editors share: a read-only list
// view over its own item model, cell painting, the selected rows, a quick
// bar, and a guard that shows what an action raised in the error box.

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QToolBar;
class QTreeView;
class QWidget;
class TChannel;
struct TChannelLink;

// A list view (no tree lines, whole rows selected, nothing editable) over a
// new model with the given column captions; the model belongs to the view.
QTreeView *NewPartGrid(QWidget *parent, const QStringList &captions, bool multiSelection);
QStandardItemModel *GridModel(const QTreeView *grid);
// The selected row numbers, in order.
std::vector<int> SelectedGridRows(const QTreeView *grid);
void SelectGridRows(QTreeView *grid, const std::vector<int> &rows);

// A cell with Text, on Background (invalid: none), white and bold when asked.
QStandardItem *NewGridCell(const QString &text, const QColor &background = QColor(), bool whiteBold = false);
// The first cell of a channel's row: its full caption and picture.
QStandardItem *NewChannelCell(const TChannel &channel);

// A push button named Name with Action's text that triggers Action and is
// enabled while it is.
QPushButton *NewActionPushButton(QWidget *parent, const char *name, QAction *action);
// A quick bar action on Bar, named Name.
QAction *NewQuickAction(QToolBar *bar, const char *name, const QString &caption, int picture);

// Watches channels: OnChange runs when any of them announces a change (a
// status answer, say). Unregisters from every channel when it goes.
class TChannelWatch
{
public:
    explicit TChannelWatch(std::function<void()> onChange);
    ~TChannelWatch();
    TChannelWatch(const TChannelWatch &) = delete;
    TChannelWatch &operator=(const TChannelWatch &) = delete;

    // Watches Channels in place of the ones watched so far.
    void Watch(const std::vector<TChannel *> &channels);

private:
    void Clear();

    std::unique_ptr<TChannelLink> m_link;
    std::vector<TChannel *> m_channels;
};

// Runs Action; what it raises goes to the standard error box.
void RunShowingErrors(const std::function<void()> &action);

// For the selected Rows of a list whose rows are shown or hidden (Shown
// tells which): show while a hidden row is selected, hide while a shown one
// is, and edit the name of one row alone.
void EnableShowHideActions(const std::vector<int> &rows, const std::function<bool(int row)> &shown, QAction *show,
                           QAction *hide, QAction *editName);
// Whether the entry at Position of a list of Count entries (-1: not in the
// list) can move up, and down.
struct TMoveLimits
{
    bool Up = false;
    bool Down = false;
};
TMoveLimits MoveLimitsAt(int position, int count);
