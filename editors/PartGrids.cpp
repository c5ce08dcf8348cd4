/*
 * Provides building blocks for list editors: creating a grid and its cells, reading and setting
 * selected rows, tying buttons to actions, and working out which actions apply to a selection.
 * Grids are tree views over a QStandardItemModel, and rows are passed around as plain numbers.
 * TChannelWatch registers one shared link with a set of channels and takes it back before changing
 * the set or going away.
 */
#include "editors/PartGrids.h"

#include "app/services/ImageLookups.h"
#include "app/services/UiServices.h"
#include "core/Channel.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>

#include <exception>

QTreeView *NewPartGrid(QWidget *parent, const QStringList &captions, bool multiSelection)
{
    auto *grid = new QTreeView(parent);
    grid->setObjectName(QStringLiteral("VT"));
    // setModel does not take ownership, so the view is made the model's parent here.
    auto *model = new QStandardItemModel(0, static_cast<int>(captions.size()), grid);
    model->setHorizontalHeaderLabels(captions);
    grid->setModel(model);
    grid->setRootIsDecorated(false);
    grid->setItemsExpandable(false);
    // Lets the view measure one row instead of each, which requires that all rows have the same
    // height.
    grid->setUniformRowHeights(true);
    grid->setAllColumnsShowFocus(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(multiSelection ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    grid->header()->setStretchLastSection(false);
    return grid;
}

// Gives null when the view has no model or one of another type.
QStandardItemModel *GridModel(const QTreeView *grid)
{
    return qobject_cast<QStandardItemModel *>(grid->model());
}

std::vector<int> SelectedGridRows(const QTreeView *grid)
{
    std::vector<int> rows;
    if (!grid->selectionModel())
        return rows;
    for (const QModelIndex &index : grid->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model reports rows in no promised order, so they are sorted for callers that
    // work from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Clears first because the Select flag adds to the selection; that is also what lets several rows
// build up in the loop.
void SelectGridRows(QTreeView *grid, const std::vector<int> &rows)
{
    grid->clearSelection();
    for (int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The new cell has no owner until it is put into a model. An invalid colour leaves the background
// unset.
QStandardItem *NewGridCell(const QString &text, const QColor &background, bool whiteBold)
{
    auto *cell = new QStandardItem(text);
    cell->setEditable(false);
    if (background.isValid())
        cell->setBackground(background);
    if (whiteBold) {
        cell->setForeground(QColor(Qt::white));
        QFont font = cell->font();
        font.setBold(true);
        cell->setFont(font);
    }
    return cell;
}

QStandardItem *NewChannelCell(const TChannel &channel)
{
    QStandardItem *cell = NewGridCell(channel.GetFullCaption());
    cell->setIcon(GetChannelImage(ikNormal, channel));
    return cell;
}

QPushButton *NewActionPushButton(QWidget *parent, const char *name, QAction *action)
{
    auto *button = new QPushButton(action->text(), parent);
    button->setObjectName(QLatin1String(name));
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // With the button as context object, the connection ends when the button is destroyed, so the
    // lambda cannot reach a deleted button.
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

QAction *NewQuickAction(QToolBar *bar, const char *name, const QString &caption, int picture)
{
    QAction *action = bar->addAction(GetListImage(imgQuickbar, picture), caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

// Keeps exceptions from escaping into Qt's event handling when used inside a slot. The message
// bytes are read as UTF-8, and anything not derived from std::exception gets a fixed text.
void RunShowingErrors(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorMessage(QStringLiteral("Unknown exception"));
    }
}

TChannelWatch::TChannelWatch(std::function<void()> onChange) : m_link(std::make_unique<TChannelLink>())
{
    // The announcing channel is dropped: the callback learns that something changed, not where.
    m_link->OnChange = [onChange = std::move(onChange)](TChannel *) { onChange(); };
}

TChannelWatch::~TChannelWatch()
{
    // Runs before the members are destroyed, so the channels let go of the link while it still
    // exists.
    Clear();
}

// Channels are held as raw pointers and used again by Clear, so they must stay alive until the
// next Watch call or the end of this object.
void TChannelWatch::Watch(const std::vector<TChannel *> &channels)
{
    Clear();
    m_channels = channels;
    for (TChannel *channel : m_channels)
        channel->AddLink(m_link.get());
}

void TChannelWatch::Clear()
{
    for (TChannel *channel : m_channels)
        channel->RemoveLink(m_link.get());
    m_channels.clear();
}

void EnableShowHideActions(const std::vector<int> &rows, const std::function<bool(int row)> &shown, QAction *show,
                           QAction *hide, QAction *editName)
{
    bool anyShown = false;
    bool anyHidden = false;
    // The conditional picks which flag to set. With row 2 shown and row 5 hidden, both flags
    // become true, so show and hide are enabled and the name edit is not. With no rows, all three
    // are disabled.
    for (int row : rows)
        (shown(row) ? anyShown : anyHidden) = true;
    show->setEnabled(anyHidden);
    hide->setEnabled(anyShown);
    editName->setEnabled(rows.size() == 1);
}

// In a list of 3, position 0 can only move down, 2 only up, and 1 both ways. Position -1 gives
// false twice, as does the sole entry of a list of 1.
TMoveLimits MoveLimitsAt(int position, int count)
{
    return {position > 0, position >= 0 && position < count - 1};
}
