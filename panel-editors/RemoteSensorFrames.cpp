/*
 * Shows the sensors a panel can display as a flat table and edits the panel's TRemoteSensors list
 * through it. TRemoteSensorPart holds the widgets and the shared actions, while its two frames
 * choose the candidate sensors, the cell texts and the rules for adding one. Rebuild gathers
 * candidates from the project, puts the shown ones on top in list order and hands the rows to
 * TRemoteSensorModel, which asks the part back for texts and check boxes. The rows are a snapshot,
 * so showing, hiding and moving change the list first and then call Rebuild. The module must be
 * assigned before that.
 */
#include "panel-editors/RemoteSensorFrames.h"

#include "editors/PartGrids.h"
#include "editors/PowerSettingsFrame.h"

#include "app/dialogs/CaptionDelegate.h"
#include "app/services/ImageLookups.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"
#include "models/AnalogChannels.h"
#include "models/RemoteSensors.h"
#include "models/XAI4.h"
#include "models/XEG4D.h"
#include "models/XWS1.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Marks an address that is not assigned yet. It is compared with a module's main address as well
// as with a channel's own address.
constexpr std::uint8_t NoAddress = 0xFF;
const QColor HiddenText(128, 128, 128);

// Picture 5 of the parts' list: a sensor without a page of its own.
QIcon HiddenPicture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(HiddenText, 1.5));
    painter.drawEllipse(QRectF(2, 5, 12, 6));
    painter.drawLine(3, 13, 13, 3);
    return QIcon(pixmap);
}

QString AddressNotValidText(const QString &first)
{
    return first + QLatin1Char('\n') +
           QCoreApplication::translate("TRemoteSensorFrame",
                                       "Veuillez assigner une adresse au capteur dans le gestionnaire d'adresses.");
}

QString MaximumText(int maxCount)
{
    return QCoreApplication::translate("TRemoteSensorFrame",
                                       "Vous avez atteint le nombre maximum de capteurs visibles (%1) sur ce module.")
        .arg(maxCount);
}

} // namespace

// Ranks what a sensor's control box can do: 3 switches the panel's own sensor, 2 switches the
// Visible flag of a list entry, 1 gives a greyed, unchecked box and 0 gives no box. A missing
// address lowers 3 or 2 to 1, so own and noAddress together yield 1.
int ControlKind(bool own, bool remote, bool noAddress)
{
    if (own && !noAddress)
        return 3;
    if (remote && !noAddress)
        return 2;
    if (remote || own)
        return 1;
    return 0;
}

// TRemoteSensorModel

TRemoteSensorModel::TRemoteSensorModel(TRemoteSensorPart &part) : QAbstractTableModel(&part), m_part(part) {}

int TRemoteSensorModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent has no children, which keeps the model a flat table.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TRemoteSensorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_part.Captions().size());
}

QVariant TRemoteSensorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_part.Captions().size())
        return m_part.Captions().at(section);
    return {};
}

QVariant TRemoteSensorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const TRow &row = m_rows[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return m_part.CellText(index.row(), column);
    case Qt::EditRole:
        // The editor starts from the bare caption; the other columns offer nothing to edit.
        return column == m_part.CaptionColumn() ? QVariant(row.Sensor->GetCaption()) : QVariant();
    case Qt::ForegroundRole:
        return row.Shown ? QVariant() : QVariant(HiddenText);
    case Qt::DecorationRole:
        if (column == 0 && !row.Shown)
            return HiddenPicture();
        if (column == m_part.CaptionColumn() && row.Sensor->GetParent())
            return GetModuleImage(ikNormal, *row.Sensor->GetParent());
        return {};
    case Qt::CheckStateRole: {
        bool enabled = true;
        const int state = m_part.ControlState(index.row(), enabled);
        // The box belongs to the last column, so a frame with a control must put that caption
        // last. A negative state returns no value, and the view then draws no box at all.
        if (state < 0 || column != m_part.Captions().size() - 1)
            return {};
        return QVariant::fromValue(static_cast<Qt::CheckState>(state));
    }
    default:
        return {};
    }
}

Qt::ItemFlags TRemoteSensorModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == m_part.CaptionColumn())
        result |= Qt::ItemIsEditable;
    bool enabled = true;
    if (index.column() == m_part.Captions().size() - 1 && m_part.ControlState(index.row(), enabled) >= 0) {
        result |= Qt::ItemIsUserCheckable;
        // Disables this one cell: the box is greyed and takes no clicks, while the rest of the row
        // can still be selected.
        if (!enabled)
            result &= ~Qt::ItemIsEnabled;
    }
    return result;
}

bool TRemoteSensorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    bool done = false;
    if (role == Qt::EditRole && index.column() == m_part.CaptionColumn()) {
        RunShowingErrors([&] {
            m_part.NewText(index.row(), value.toString());
            // Not reached when NewText throws, so a refused name is reported to the view as a
            // failure and sends no dataChanged.
            done = true;
        });
    } else if (role == Qt::CheckStateRole) {
        bool enabled = true;
        const int state = m_part.ControlState(index.row(), enabled);
        // ToggleControl flips the state instead of setting it, so a request for the state already
        // in force must be dropped; otherwise checking a checked box would clear it.
        if (state >= 0 && enabled && value.toInt() != state) {
            RunShowingErrors([&] {
                m_part.ToggleControl(index.row());
                done = true;
            });
        }
    }
    if (done)
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return done;
}

// The reset drops the view's selection and current row, and row numbers or row references taken
// before it no longer hold. A caller that wants the same sensor selected afterwards must look it
// up again, as Move does.
void TRemoteSensorModel::Replace(std::vector<TRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TRemoteSensorModel::RowsChanged()
{
    // Without rows the last index would be built for row -1, which is not a valid cell.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// TRemoteSensorPart

TRemoteSensorPart::TRemoteSensorPart(QWidget *parent, bool analog, const QStringList &captions, int captionColumn)
    : TConfigPart(parent), m_captions(captions), m_captionColumn(captionColumn)
{
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
    auto *layout = new QVBoxLayout(this);
    auto newAction = [this](const char *name, const QString &caption) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    actShow = newAction(analog ? "actShowAnalogSensor" : "actShowSensor", tr("&Afficher"));
    actHide = newAction(analog ? "actHideAnalogSensor" : "actHideSensor", tr("&Masquer"));
    actEditName = newAction(analog ? "actEditNameAnalogSensor" : "actEditName", tr("&Modifier nom"));
    actUpdate = newAction(analog ? "actUpdateAnalogSensors" : "actUpdateSensors", tr("Actualiser"));
    auto *bar = new QHBoxLayout;
    for (QAction *action : {actShow, actHide, actEditName}) {
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        bar->addWidget(button);
    }
    bar->addStretch();
    btnListUp = new QPushButton(tr("Monter"), this);
    btnListUp->setObjectName(QStringLiteral("btnListUp"));
    btnListDown = new QPushButton(tr("Descendre"), this);
    btnListDown->setObjectName(QStringLiteral("btnListDown"));
    bar->addWidget(btnListUp);
    bar->addWidget(btnListDown);
    layout->addLayout(bar);
    Tree = new QTreeView(this);
    Tree->setObjectName(QLatin1String(analog ? "VTTAnalog" : "VTT"));
    Tree->setRootIsDecorated(false);
    Tree->setItemsExpandable(false);
    Tree->setUniformRowHeights(true);
    Tree->setAllColumnsShowFocus(true);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double-click serves the control box, so typing a name starts with the edit key or with
    // EditName, which opens the editor itself and does not depend on these triggers.
    Tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_model = new TRemoteSensorModel(*this);
    Tree->setModel(m_model);
    // Looked up when the delegate asks, because Rebuild replaces the rows and the limit comes from
    // the sensor itself. An index past the rows gives -1.
    const auto captionLimit = [this](const QModelIndex &index) {
        const auto at = static_cast<size_t>(index.row());
        return at < m_model->Rows().size() ? m_model->Rows()[at].Sensor->GetCaptionLimit() : -1;
    };
    Tree->setItemDelegateForColumn(CaptionColumn(), new TCaptionDelegate(captionLimit, Tree));
    layout->addWidget(Tree, 1);

    // Wraps a handler for use as a slot. An exception must not escape into Qt's signal delivery,
    // so the handler runs inside RunShowingErrors; UpdateActions follows because the handler may
    // have changed what the buttons can do.
    auto run = [this](void (TRemoteSensorPart::*handler)()) {
        return [this, handler] {
            RunShowingErrors([&] { (this->*handler)(); });
            UpdateActions();
        };
    };
    connect(actShow, &QAction::triggered, this, run(&TRemoteSensorPart::ShowSelected));
    connect(actHide, &QAction::triggered, this, run(&TRemoteSensorPart::HideSelected));
    connect(actEditName, &QAction::triggered, this, run(&TRemoteSensorPart::EditName));
    connect(actUpdate, &QAction::triggered, this, run(&TRemoteSensorPart::Rebuild));
    connect(btnListUp, &QPushButton::clicked, this, run(&TRemoteSensorPart::MoveUp));
    connect(btnListDown, &QPushButton::clicked, this, run(&TRemoteSensorPart::MoveDown));
    connect(Tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        RunShowingErrors([&] {
            bool enabled = true;
            // A double-click on any column counts, but it toggles under the same condition as a
            // click on the box: the row has a box and that box is enabled.
            if (m_model->Rows()[static_cast<size_t>(index.row())].Shown && ControlState(index.row(), enabled) >= 0 &&
                enabled)
                ToggleControl(index.row());
            Repaint();
        });
    });
    // setModel creates the selection model, so this connection has to come after it.
    connect(Tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    // A model reset clears the selection without sending selectionChanged, so the buttons need
    // this second trigger.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
}

// Default for a frame without a control column: -1 makes the model offer no box and leave the cell
// uncheckable.
int TRemoteSensorPart::ControlState(int row, bool &enabled) const
{
    (void)row;
    enabled = false;
    return -1;
}

std::vector<int> TRemoteSensorPart::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : Tree->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no row order. Sorting lets ShowSelected add sensors to the list
    // from the top row down, in the order the user sees them.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TRemoteSensorPart::SelectRow(int row)
{
    Tree->selectionModel()->select(m_model->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Tree->setCurrentIndex(m_model->index(row, 0));
}

// Kind is 0 after hiding, 1 after a move up, 2 after a move down and 3 after a rename or after
// showing sensors. Index is the row for hiding and renaming, the list position before the move for
// 1 and 2, and -1 for showing.
void TRemoteSensorPart::Fire(int kind, int index)
{
    if (OnListChanged)
        OnListChanged(this, kind, index);
}

// Refreshes the cells without a model reset, so the selection survives, unlike after Rebuild. It
// suits changes that leave the set and order of rows alone, such as a toggled box.
void TRemoteSensorPart::Repaint()
{
    m_model->RowsChanged();
    Tree->viewport()->update();
}

// Pulls the rows of listed sensors to start and below, in list order, and leaves the others behind
// them in their sorted order. With start 1, rows own, A, B, C and list C, A, the result is own, C,
// A, B. A list entry without a row is skipped and takes no place.
void TRemoteSensorPart::MoveListRowsTo(std::vector<TRemoteSensorModel::TRow> &rows, int start) const
{
    const TRemoteSensors &list = List();
    int target = start;
    for (int i = 0; i < list.GetCount(); ++i) {
        TChannel *sensor = list.GetSensor(i)->Sensor;
        const auto found = std::find_if(rows.begin() + std::min<int>(target, static_cast<int>(rows.size())), rows.end(),
                                        [sensor](const TRemoteSensorModel::TRow &row) { return row.Sensor == sensor; });
        if (found == rows.end())
            continue;
        // Copied first, because after erase the iterator no longer refers to this row. The row was
        // found at target or later, so erasing it does not shift target.
        const TRemoteSensorModel::TRow moved = *found;
        rows.erase(found);
        rows.insert(rows.begin() + target, moved);
        ++target;
    }
}

QString TRemoteSensorPart::ListNumber(const TChannel *sensor) const
{
    // The page the panel shows the sensor on: records kept for modules that
    // are not in the project hold their pages too.
    const TRemoteSensors &list = List();
    const int index = list.IndexOfSensor(sensor);
    // Slot 0 is shown as 1. The number follows the slot and not the row, so the column can have
    // gaps.
    return index < 0 ? QString() : QString::number(list.SlotOf(index) + 1);
}

void TRemoteSensorPart::UpdateActions()
{
    const std::vector<int> rows = SelectedRows();
    const auto &all = m_model->Rows();
    EnableShowHideActions(
        rows, [&all](int row) { return all[static_cast<size_t>(row)].Shown; }, actShow, actHide, actEditName);
    TMoveLimits move;
    // Moving needs exactly one shown row that has a list entry; the panel's own sensor is kept
    // outside the list. The limits use the list position, since row numbers are offset by the own
    // sensor and by entries that have no row.
    if (rows.size() == 1 && all[static_cast<size_t>(rows.front())].Shown && !IsOwnSensor(rows.front()))
        move = MoveLimitsAt(List().IndexOfSensor(all[static_cast<size_t>(rows.front())].Sensor), List().GetCount());
    btnListUp->setEnabled(move.Up);
    btnListDown->setEnabled(move.Down);
}

// Hiding the own sensor clears a setting of the module, while hiding another removes its list
// entry. Rebuild waits until the loop is done, because it reorders the rows and would make the
// remaining selected row numbers point at other sensors. The event for a row is fired before that,
// so its index is the row as it was when selected.
void TRemoteSensorPart::HideSelected()
{
    auto *remote = dynamic_cast<IRemoteSensors *>(Module());
    for (int row : SelectedRows()) {
        TRemoteSensorModel::TRow &r = m_model->Rows()[static_cast<size_t>(row)];
        if (!r.Shown)
            continue;
        r.Shown = false;
        if (IsOwnSensor(row) && remote)
            remote->SetLocalSensorVisible(false);
        else if (TRemoteSensor *entry = List().FindSensor(r.Sensor))
            List().Remove(entry);
        Fire(0, row);
    }
    Rebuild();
}

void TRemoteSensorPart::EditName()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.size() == 1)
        Tree->edit(m_model->index(rows.front(), CaptionColumn()));
}

// Called from the model's setData with the typed name. SetCaption comes first, so if it throws, no
// module is marked as changed and no event is sent.
void TRemoteSensorPart::NewText(int row, const QString &text)
{
    TChannel *sensor = m_model->Rows().at(static_cast<size_t>(row)).Sensor;
    sensor->SetCaption(text);
    // The name lives in the other module's memory image: encode that module
    // too, or closing the editor would not see it as changed.
    TModule *owner = sensor->GetParent();
    if (TConfigForm *form = OwningConfigForm(this); form && owner && owner != Module())
        form->MarkModuleChanged(owner);
    Fire(3, row);
}

// Moves the selected sensor by delta places in the list: -1 is up, 1 is down. A move past either
// end, or of a sensor without a list entry, does nothing.
void TRemoteSensorPart::Move(int delta)
{
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    TChannel *sensor = m_model->Rows()[static_cast<size_t>(rows.front())].Sensor;
    TRemoteSensors &list = List();
    TRemoteSensor *entry = list.FindSensor(sensor);
    const int position = list.IndexOf(entry);
    const int target = position + delta;
    if (!entry || target < 0 || target >= list.GetCount())
        return;
    // The move replaces the entry with a new one, so the flag is read before the removal; without
    // it a move would lose the state of the control box.
    const bool visible = entry->Visible;
    list.Remove(entry);
    // Target is the final position, with no correction for the removed entry: moving B down in A,
    // B, C leaves A, C, and inserting at 2 gives A, C, B.
    list.Insert(target, std::make_unique<TRemoteSensor>(sensor, visible));
    Rebuild();
    // Rebuild has cleared the selection, so the sensor is found again by its pointer. This keeps
    // it selected for another press of the same button.
    const auto &all = m_model->Rows();
    for (int row = 0; row < static_cast<int>(all.size()); ++row)
        if (all[static_cast<size_t>(row)].Sensor == sensor)
            SelectRow(row);
    Fire(delta < 0 ? 1 : 2, position);
}

// TRemoteSensorFrame

TRemoteSensorFrame::TRemoteSensorFrame(QWidget *parent)
    : TRemoteSensorPart(parent, false,
                        {QString(), tr("Type"), tr("Capteur"), tr("Principal"), tr("Temp."), tr("Contrôle")}, colSensor)
{
    setObjectName(QStringLiteral("RemoteSensorFrame"));
    Tree->setColumnWidth(colNumber, 40);
    Tree->setColumnWidth(colType, 70);
    Tree->setColumnWidth(colSensor, 200);
}

// Rejects an unsuitable module at once with a readable message. List and Rebuild cast the module
// by reference and count on this check; there a wrong module would end in a std::bad_cast.
void TRemoteSensorFrame::ModuleAssigned()
{
    if (!dynamic_cast<IRemoteSensors *>(Module()))
        throw Exception(QStringLiteral("Module does not support remote sensors"));
}

TRemoteSensors &TRemoteSensorFrame::List() const
{
    return dynamic_cast<IRemoteSensors &>(*Module()).GetRemoteSensors();
}

// False for a row out of range or a module without the interface, so callers need no checks of
// their own.
bool TRemoteSensorFrame::IsOwnSensor(int row) const
{
    auto *remote = dynamic_cast<IRemoteSensors *>(Module());
    return remote && row >= 0 && row < static_cast<int>(Rows().size()) &&
           Rows()[static_cast<size_t>(row)].Sensor == remote->GetLocalSensor();
}

// A local sensor counts as own only on an XEG4D from build FirstBuildWithOwnControl on; on another
// panel it gets kind 0 and so no box. A sensor in another module counts as remote when that module
// reports having one. A null channel also yields 0.
int TRemoteSensorFrame::ControlKindOf(TChannel *channel) const
{
    TModule *owner = channel ? channel->GetParent() : nullptr;
    const bool own = owner == Module() && Module()->GetTypeId() == XEG4D &&
                     Module()->GetBuild() >= FirstBuildWithOwnControl;
    auto *sensor = dynamic_cast<ITemperatureSensor *>(owner);
    const bool remote = owner != Module() && sensor && sensor->HasSensor();
    return ControlKind(own, remote, channel && channel->GetAddress() == NoAddress);
}

// Builds the rows anew: the local sensor if there is one, then the temperature sensors of the
// project's other modules. They are sorted first and the shown ones lifted afterwards, so the
// hidden ones below stay in address order. A list entry whose module is not in the project gets no
// row but remains in the list.
void TRemoteSensorFrame::Rebuild()
{
    auto &remote = dynamic_cast<IRemoteSensors &>(*Module());
    std::vector<TRemoteSensorModel::TRow> rows;
    TChannel *own = remote.GetLocalSensor();
    if (own)
        rows.push_back({own, remote.GetLocalSensorVisible(), ControlKindOf(own)});
    if (TBrindo *engine = Module()->GetBrindo()) {
        const TModules &modules = engine->Modules();
        for (int m = 0; m < modules.GetCount(); ++m) {
            TModule *module = modules.GetItem(m);
            auto *sensor = dynamic_cast<ITemperatureSensor *>(module);
            // This module's sensor was added above and would otherwise appear twice.
            if (module == Module() || !sensor || !sensor->GetSensor())
                continue;
            rows.push_back({sensor->GetSensor(), List().ContainsSensor(sensor->GetSensor()),
                            ControlKindOf(sensor->GetSensor())});
        }
    }
    // By "Principal": the panel's own sensor first, then by main address.
    std::stable_sort(rows.begin(), rows.end(), [this](const auto &a, const auto &b) {
        const bool ownA = a.Sensor->GetParent() == Module();
        const bool ownB = b.Sensor->GetParent() == Module();
        // Ownership decides before the address, so the panel's sensor leads even when another
        // module has a lower main address.
        if (ownA != ownB)
            return ownA;
        return a.Sensor->GetParent()->GetMainAddress() < b.Sensor->GetParent()->GetMainAddress();
    });
    // Then the shown sensors on top, in display order.
    int start = 0;
    // A shown local sensor holds row 0 and the listed sensors start at row 1. A hidden one leaves
    // start at 0, so the listed sensors move above it.
    if (own && remote.GetLocalSensorVisible()) {
        const auto found = std::find_if(rows.begin(), rows.end(), [own](const auto &row) { return row.Sensor == own; });
        const TRemoteSensorModel::TRow moved = *found;
        rows.erase(found);
        rows.insert(rows.begin(), moved);
        start = 1;
    }
    MoveListRowsTo(rows, start);
    m_model->Replace(std::move(rows));
}

QString TRemoteSensorFrame::CellText(int row, int column) const
{
    const TRemoteSensorModel::TRow &r = Rows().at(static_cast<size_t>(row));
    const bool own = IsOwnSensor(row);
    switch (column) {
    case colNumber:
        // The local sensor has no slot in the list, so it gets no number even when shown.
        if (!r.Shown || own)
            return {};
        return ListNumber(r.Sensor);
    case colType:
        return own ? tr("Local") : tr("Externe");
    case colSensor:
        return r.Sensor->GetCaption();
    case colMain:
        return AddressToStr(r.Sensor->GetParent()->GetMainAddress());
    case colTemperature:
        return AddressToStr(r.Sensor->GetAddress());
    default:
        return {};
    }
}

// Translates the row's ControlKind into a box: -1 for none, otherwise a Qt check state. A hidden
// sensor has no box whatever its kind, and kind 1 returns with enabled still false, which greys
// the box.
int TRemoteSensorFrame::ControlState(int row, bool &enabled) const
{
    const TRemoteSensorModel::TRow &r = Rows().at(static_cast<size_t>(row));
    enabled = false;
    if (!r.Shown || r.ControlKind == 0)
        return -1;
    if (r.ControlKind == 1)
        return Qt::Unchecked;
    enabled = true;
    if (r.ControlKind == 3) {
        auto *panel = dynamic_cast<TXEG4D *>(Module());
        // The module stores the opposite of what the box shows: HideLocalSensor true means
        // unchecked.
        return panel && !panel->HideLocalSensor ? Qt::Checked : Qt::Unchecked;
    }
    const TRemoteSensor *entry = List().FindSensor(r.Sensor);
    return entry && entry->Visible ? Qt::Checked : Qt::Unchecked;
}

// Flips the value that ControlState reads for the same kind, so the two must change together.
// Kinds 0 and 1 have nothing to store and fall through to the repaint.
void TRemoteSensorFrame::ToggleControl(int row)
{
    const TRemoteSensorModel::TRow &r = Rows().at(static_cast<size_t>(row));
    if (!r.Shown)
        return;
    if (r.ControlKind == 3) {
        if (auto *panel = dynamic_cast<TXEG4D *>(Module()))
            panel->HideLocalSensor = !panel->HideLocalSensor;
    } else if (r.ControlKind == 2) {
        if (TRemoteSensor *entry = List().FindSensor(r.Sensor))
            entry->Visible = !entry->Visible;
    }
    Repaint();
}

// Adds the selected hidden sensors. The local one needs neither an address nor room, since it is a
// setting of the module; another needs a main address for its module and then a place in the list.
// Rebuild comes after the loop to keep the selected row numbers valid.
void TRemoteSensorFrame::ShowSelected()
{
    auto &remote = dynamic_cast<IRemoteSensors &>(*Module());
    TRemoteSensors &list = List();
    bool fullShown = false;
    for (int row : SelectedRows()) {
        TRemoteSensorModel::TRow &r = m_model->Rows()[static_cast<size_t>(row)];
        if (r.Shown)
            continue;
        if (IsOwnSensor(row)) {
            remote.SetLocalSensorVisible(true);
            r.Shown = true;
        } else if (r.Sensor->GetParent()->GetMainAddress() == NoAddress) {
            ShowErrorMessage(AddressNotValidText(
                tr("Ce capteur de température ne peut pas être ajouté parce qu'il n'a pas encore reçu une adresse "
                   "valable.")));
        } else if (list.HasRoomFor(r.Sensor)) {
            // The entry starts with Visible false, so the sensor appears with its control box
            // unchecked.
            list.Add(r.Sensor, false);
            r.Shown = true;
        } else if (!fullShown) {
            // The message appears once per call, but the loop goes on, because room is judged per
            // sensor and a later row may still fit or be the local sensor.
            fullShown = true;
            ShowErrorMessage(MaximumText(list.GetMaxCount()));
        }
    }
    Rebuild();
    // One event stands for the whole selection, hence -1 instead of a row.
    Fire(3, -1);
}

// TRemoteAnalogSensorFrame

TRemoteAnalogSensorFrame::TRemoteAnalogSensorFrame(QWidget *parent)
    : TRemoteSensorPart(parent, true, {QString(), tr("Capteur"), tr("Adresse")}, colSensor)
{
    setObjectName(QStringLiteral("RemoteAnalogSensorFrame"));
    Tree->setColumnWidth(colNumber, 40);
    Tree->setColumnWidth(colSensor, 220);
}

// List casts by reference and relies on this check having passed.
void TRemoteAnalogSensorFrame::ModuleAssigned()
{
    if (!dynamic_cast<IRemoteAnalogSensors *>(Module()))
        throw Exception(QStringLiteral("Module does not support Remote Analog Sensors"));
}

TRemoteSensors &TRemoteAnalogSensorFrame::List() const
{
    return dynamic_cast<IRemoteAnalogSensors &>(*Module()).GetRemoteAnalogSensors();
}

// Takes its candidates from two kinds of modules: the illuminance, rain and wind channels of a
// TXWS1 and the analog inputs of a TXAI4. Control kind is 0 throughout, as this table has no
// control column.
void TRemoteAnalogSensorFrame::Rebuild()
{
    std::vector<TRemoteSensorModel::TRow> rows;
    if (TBrindo *engine = Module()->GetBrindo()) {
        const TModules &modules = engine->Modules();
        for (int m = 0; m < modules.GetCount(); ++m) {
            TModule *module = modules.GetItem(m);
            std::vector<TChannel *> channels;
            if (auto *meteo = dynamic_cast<TXWS1 *>(module)) {
                channels = {meteo->IlluminanceSensor(), meteo->RainSensor(), meteo->WindSensor()};
            } else if (auto *analog = dynamic_cast<TXAI4 *>(module)) {
                for (int i = 0; i < analog->AnalogInputs().GetCount(); ++i)
                    channels.push_back(analog->AnalogInputs().GetItem(i));
            }
            // A channel may be null and then gets no row; the sort and the cell texts below use
            // the sensor without checking it.
            for (TChannel *channel : channels)
                if (channel)
                    rows.push_back({channel, List().ContainsSensor(channel), 0});
        }
    }
    // Channels of one module share its main address and compare equal, so the sort must be stable
    // to keep them in the order gathered, such as input 0 before input 1.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.Sensor->GetParent()->GetMainAddress() < b.Sensor->GetParent()->GetMainAddress();
    });
    MoveListRowsTo(rows, 0);
    m_model->Replace(std::move(rows));
}

QString TRemoteAnalogSensorFrame::CellText(int row, int column) const
{
    const TRemoteSensorModel::TRow &r = Rows().at(static_cast<size_t>(row));
    switch (column) {
    case colNumber:
        return r.Shown ? ListNumber(r.Sensor) : QString();
    case colSensor:
        return r.Sensor->GetCaption();
    case colAddress:
        // The module's main address stands in brackets and the channel's own address after it,
        // which tells apart several channels of one module.
        return QStringLiteral("[%1] %2").arg(AddressToStr(r.Sensor->GetParent()->GetMainAddress()),
                                             AddressToStr(r.Sensor->GetAddress()));
    default:
        return {};
    }
}

// Here the channel's own address must be assigned, not the module's main address. Room is tested
// before the address, so a full list gives the maximum message and ends the loop, while a missing
// address skips just that row.
void TRemoteAnalogSensorFrame::ShowSelected()
{
    TRemoteSensors &list = List();
    for (int row : SelectedRows()) {
        TRemoteSensorModel::TRow &r = m_model->Rows()[static_cast<size_t>(row)];
        // A sensor whose record the panel kept takes that record's room.
        if (!list.HasRoomFor(r.Shown ? nullptr : r.Sensor)) {
            ShowErrorMessage(MaximumText(list.GetMaxCount()));
            break;
        }
        if (r.Shown)
            continue;
        if (r.Sensor->GetAddress() == NoAddress) {
            ShowErrorMessage(AddressNotValidText(
                tr("Ce capteur analogue ne peut pas être ajouté parce qu'il n'a pas encore reçu une adresse valable.")));
            continue;
        }
        list.Add(r.Sensor, false);
        r.Shown = true;
    }
    // Also runs after the loop was broken off, so sensors added before the limit was met still
    // move to their place on top.
    Rebuild();
    Fire(3, -1);
}
