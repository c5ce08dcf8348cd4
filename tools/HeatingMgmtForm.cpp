/*
 * Lists a project's temperature sensors and keeps the list current by polling. The constructor
 * makes one row per suitable sensor, keeps the sensor's pointer in the row and asks for a first
 * status. On each timer tick one sensor is asked for its status, and RefreshRows copies what the
 * sensor objects now hold into texts, icons and data roles. Sorting and the bar delegate read
 * those roles, not the sensors. The sensors are not owned, so they must live as long as the form.
 */
#include "tools/HeatingMgmtForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/LiveControlHook.h"
#include "app/project/ChannelTexts.h"
#include "app/project/Project.h"
#include "app/shell/SelectionCommands.h"
#include "bus/Diagnostics.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "editors/DisplayTexts.h"
#include "models/TemperatureSensor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString Tr(const char *text)
{
    // Must be the context named in the QT_TRANSLATE_NOOP calls, otherwise the French source text
    // is returned.
    return QCoreApplication::translate("THeatingMgmtForm", text);
}

// Hands out a reference to one value shared by all forms, so that SetRefreshInterval can replace
// it in place. It starts at 1000 milliseconds.
int &RefreshInterval()
{
    static int interval = 1000;
    return interval;
}

// These three roles are stored on column 0 whatever column they serve. They start above
// Qt::UserRole because that role already holds the sort keys: the caption in column 0 and the mode
// in column 1.
constexpr int SensorRole = Qt::UserRole + 1;
constexpr int CurrentRole = Qt::UserRole + 2;
constexpr int TargetRole = Qt::UserRole + 3;
constexpr int BarColumn = 4;

// The form's pictures: the four modes (0-3), the sensor (4), the current
// temperature (9) and the lock (10).
QIcon Picture(int index)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared first. An index without a case below
    // therefore gives a blank icon.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3: {
        // The table is indexed directly, which holds only because the case labels limit the index
        // to 0 to 3. A further mode needs both a label and a colour.
        const QColor colours[] = {QColor(90, 160, 220), QColor(70, 70, 140), QColor(240, 190, 40), QColor(220, 90, 60)};
        p.setBrush(colours[index]);
        p.setPen(colours[index].darker());
        p.drawEllipse(2, 2, 12, 12);
        break;
    }
    case 4:
    case 9:
        p.setPen(QPen(QColor(180, 40, 40), 2));
        p.drawLine(8, 2, 8, 11);
        p.setBrush(QColor(180, 40, 40));
        p.drawEllipse(5, 10, 6, 6);
        break;
    case 10:
        p.setPen(QPen(QColor(60, 60, 60), 2));
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 draws the upper half circle
        // of the lock's shackle.
        p.drawArc(4, 1, 8, 10, 0, 180 * 16);
        p.setBrush(QColor(200, 160, 40));
        p.drawRect(3, 7, 10, 8);
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}

// Rows sort by the sensor's caption, its mode, or the rounded difference
// of the temperatures.
class TSensorRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Called by the tree when it sorts. The sort column belongs to the tree, so a row outside a
    // tree is compared by caption, as are columns without a case of their own.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        switch (column) {
        case 1:
            return data(1, Qt::UserRole).toInt() < other.data(1, Qt::UserRole).toInt();
        case 2:
            // The difference is rounded before the test: 20.0 against 20.8 gives -0.8, rounded to
            // -1, and sorts lower, while 20.4 against 20.8 gives -0.4, rounded to zero, and does
            // not. A value not yet reported is an empty variant and counts as 0.
            return std::nearbyint(data(0, CurrentRole).toDouble() - other.data(0, CurrentRole).toDouble()) < 0;
        case 3:
            return std::nearbyint(data(0, TargetRole).toDouble() - other.data(0, TargetRole).toDouble()) < 0;
        default:
            return data(0, Qt::UserRole).toString().compare(other.data(0, Qt::UserRole).toString(),
                                                             Qt::CaseInsensitive) < 0;
        }
    }
};

// Passed as the formatter for both temperature columns; 21.46 becomes "21.5°C". The decimal sign
// is a point in every locale.
QString Degrees(double value)
{
    return QString::asprintf("%.1f", value) + QStringLiteral("°C");
}

} // namespace

const QColor THeatingMgmtForm::WarmBar(125, 146, 180);
const QColor THeatingMgmtForm::ColdBar(218, 149, 140);
const QColor THeatingMgmtForm::TargetLine(62, 79, 106);

void THeatingBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The delegate is set for the whole tree, so the other columns are handed to the standard
    // painting.
    if (index.column() != BarColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The background and selection as for any cell, no text.
    QStyleOptionViewItem plain = option;
    // Fills in the cell's text and icon from the model, so both have to be cleared after this
    // call, not before.
    initStyleOption(&plain, index);
    plain.text.clear();
    plain.icon = QIcon();
    QStyle *style = plain.widget ? plain.widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);

    // The temperatures are kept on column 0, so they are read from that cell of the same row. An
    // unreported one reads as 0 and leaves nothing to draw.
    const QModelIndex first = index.siblingAtColumn(0);
    const double current = first.data(CurrentRole).toDouble();
    const double target = first.data(TargetRole).toDouble();
    const QRect inner = option.rect.adjusted(2, 2, -2, -2);
    // 70 degrees fill the cell.
    const int unit = inner.width() / 70;
    // The unit is a whole number of pixels per degree: an inner width of 197 gives 2, so 21.5
    // degrees make a bar of 43 pixels. A width under 70 gives 0 and no bar. The sign is dropped
    // here and shown by the colour instead.
    const int barWidth = static_cast<int>(std::abs(current) * unit);
    painter->save();
    if (barWidth > 0)
        painter->fillRect(QRect(inner.left() + 1, inner.top() + 1, barWidth, inner.height() - 1 - 2),
                          current > 0 ? THeatingMgmtForm::WarmBar : THeatingMgmtForm::ColdBar);
    // Drawn after the bar, so that the target stays visible where the two overlap. It uses the
    // same unit, which makes the two lengths comparable.
    const int lineWidth = static_cast<int>(std::abs(target) * unit);
    if (lineWidth > 0)
        painter->fillRect(QRect(inner.left(), inner.bottom() - 1, lineWidth, 2), THeatingMgmtForm::TargetLine);
    painter->restore();
}

int THeatingMgmtForm::SetRefreshInterval(int milliseconds)
{
    // Only the stored value changes; a form copies it into its timer once, when constructed, so
    // open forms keep their pace.
    return std::exchange(RefreshInterval(), milliseconds);
}

THeatingMgmtForm::THeatingMgmtForm(QWidget *owner, TProject &project, TSelectionCommands *operate)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      m_operate(operate)
{
    setObjectName(QStringLiteral("HeatingMgmtForm"));
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("THeatingMgmtForm", "Gestion du chauffage")));

    TT = new QTreeWidget(this);
    TT->setObjectName(QStringLiteral("TT"));
    TT->setRootIsDecorated(false);
    TT->setUniformRowHeights(true);
    TT->setSelectionMode(QAbstractItemView::SingleSelection);
    TT->setHeaderLabels({Tr(QT_TRANSLATE_NOOP("THeatingMgmtForm", "Capteur")),
                         Tr(QT_TRANSLATE_NOOP("THeatingMgmtForm", "Fonctionnement")),
                         Tr(QT_TRANSLATE_NOOP("THeatingMgmtForm", "Actuel")),
                         Tr(QT_TRANSLATE_NOOP("THeatingMgmtForm", "Objectif")), QString(),
                         Tr(QT_TRANSLATE_NOOP("THeatingMgmtForm", "Verrouillé"))});
    // One width per column, in the order of the header labels; the loop's 6 must match both.
    const int widths[] = {250, 75, 70, 70, 201, 70};
    for (int c = 0; c < 6; ++c)
        TT->setColumnWidth(c, widths[c]);
    // The bar column takes the spare width. Stretching of the last section is turned off so that
    // the lock column keeps its 70 pixels.
    TT->header()->setSectionResizeMode(BarColumn, QHeaderView::Stretch);
    TT->header()->setStretchLastSection(false);
    TT->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    TT->headerItem()->setTextAlignment(3, Qt::AlignCenter);
    // A view does not own its delegate, so the tree is made its parent to have it deleted.
    TT->setItemDelegate(new THeatingBarDelegate(TT));
    TT->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));
    // Without this policy the tree does not emit customContextMenuRequested, which opens the menu
    // below.
    TT->setContextMenuPolicy(Qt::CustomContextMenu);

    actOperate = new QAction(Tr(QT_TRANSLATE_NOOP("THeatingMgmtForm", "&Piloter")), this);
    actOperate->setObjectName(QStringLiteral("actOperate"));
    actToggleLock = new QAction(Tr(QT_TRANSLATE_NOOP("THeatingMgmtForm", "&Verrouiller/déverrouiller")), this);
    actToggleLock->setObjectName(QStringLiteral("actToggleLock"));
    pmSensor = new QMenu(this);
    pmSensor->setObjectName(QStringLiteral("pmSensor"));
    pmSensor->addAction(actOperate);
    pmSensor->addAction(actToggleLock);

    btnClose = new QPushButton(Tr(QT_TRANSLATE_NOOP("THeatingMgmtForm", "Fe&rmer")), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TT, 1);
    layout->addLayout(NewButtonRow({btnClose}));
    resize(780, 360);

    for (TModule *module : project.Modules()) {
        // The count is tested before GetItem(0) is used. Only the first channel of a module is
        // considered, and the module is passed over if that is not a TSensor.
        if (module->GetTypeId() != XTM1 || module->Channels().GetCount() == 0)
            continue;
        auto *sensor = dynamic_cast<TSensor *>(module->Channels().GetItem(0));
        if (!sensor)
            continue;
        auto *row = new TSensorRow(TT);
        // SensorOf casts the void pointer straight back to TSensor, so exactly a TSensor pointer
        // must go in; a pointer to another base class could hold a different address.
        row->setData(0, SensorRole, QVariant::fromValue(static_cast<void *>(sensor)));
        row->setIcon(0, Picture(4));
        row->setIcon(2, Picture(9));
        row->setTextAlignment(2, Qt::AlignCenter);
        row->setTextAlignment(3, Qt::AlignCenter);
        // Asks all listed sensors at once, since the timer takes one per tick: with ten sensors at
        // 1000 milliseconds the last would otherwise wait about ten seconds.
        sensor->RequestStatus();
    }
    // Fills the rows while sorting is still off, so that they do not move during this first pass.
    RefreshRows();
    TT->setSortingEnabled(true);
    // Column -1 means no sort column, so no header is marked as sorted until the user clicks one.
    TT->sortByColumn(-1, Qt::AscendingOrder);

    tmrRefresh = new QTimer(this);
    tmrRefresh->setObjectName(QStringLiteral("tmrRefresh"));
    tmrRefresh->setInterval(RefreshInterval());
    // Qt does not support exceptions leaving a slot, so the timer and action handlers run inside
    // ReportExceptions.
    connect(tmrRefresh, &QTimer::timeout, this, [this] { ReportExceptions([this] { tmrRefreshTimer(); }); });
    m_cursor = nullptr;
    tmrRefresh->start();

    connect(actToggleLock, &QAction::triggered, this, [this] { ReportExceptions([this] { actToggleLockExecute(); }); });
    connect(actOperate, &QAction::triggered, this, [this] { ReportExceptions([this] { actOperateExecute(); }); });
    // The enabled state may date from the last selection change, while the module or the
    // connection has changed since, so it is worked out again before the action is triggered.
    connect(TT, &QTreeWidget::itemDoubleClicked, this, [this] {
        UpdateActions();
        if (actOperate->isEnabled())
            actOperate->trigger();
    });
    connect(TT, &QTreeWidget::itemSelectionChanged, this, &THeatingMgmtForm::UpdateActions);
    connect(TT, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The menu's actions work on the selected row, so a click without a selection opens
        // nothing.
        if (TT->selectedItems().isEmpty())
            return;
        UpdateActions();
        pmSensor->popup(TT->viewport()->mapToGlobal(at));
    });
    UpdateActions();
}

THeatingMgmtForm::~THeatingMgmtForm() = default;

TSensor *THeatingMgmtForm::SensorOf(const QTreeWidgetItem *row) const
{
    // A null row gives a null sensor; a row made by the constructor gives the pointer stored
    // there.
    return row ? static_cast<TSensor *>(row->data(0, SensorRole).value<void *>()) : nullptr;
}

void THeatingMgmtForm::RefreshRows()
{
    for (int i = 0; i < TT->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = TT->topLevelItem(i);
        const TSensor *sensor = SensorOf(row);
        // The parent may be null, in which case the text begins with an empty module caption.
        const TModule *module = sensor->GetParent();
        row->setText(0, QStringLiteral("%1, %2").arg(module ? module->GetFullCaption() : QString(),
                                                    sensor->GetFullCaption()));
        // The sort key is the sensor's caption alone, without the module name that the visible
        // text puts in front.
        row->setData(0, Qt::UserRole, sensor->GetFullCaption());
        // No bar and no line for a value the sensor has not reported.
        row->setData(0, CurrentRole, sensor->HasTemperature() ? QVariant(sensor->Temperature) : QVariant());
        row->setData(0, TargetRole, sensor->HasTarget() ? QVariant(sensor->Target) : QVariant());
        row->setText(1, ThermostatModeName(sensor->Mode));
        // The number is kept beside the translated name, so sorting follows the mode's value and
        // not the language.
        row->setData(1, Qt::UserRole, static_cast<int>(sensor->Mode));
        row->setIcon(1, Picture(sensor->Mode));
        // "-" until the sensor reported its temperature and its target.
        row->setText(2, FormatTemperatureReading(*sensor, Degrees));
        row->setText(3, FormatTargetReading(*sensor, Degrees));
        row->setIcon(5, sensor->ModeLocked ? Picture(10) : QIcon());
        row->setData(5, Qt::UserRole, sensor->ModeLocked);
    }
    TT->viewport()->update();
}

void THeatingMgmtForm::tmrRefreshTimer()
{
    // With no rows there is nothing to poll, and topLevelItem(0) would be null.
    if (TT->topLevelItemCount() > 0) {
        QTreeWidgetItem *row = m_cursor ? m_cursor : TT->topLevelItem(0);
        SensorOf(row)->RequestStatus();
        // The position is looked up on each tick because sorting can move the row. After the last
        // row the cursor becomes null, which makes the next tick begin at the top again.
        const int next = TT->indexOfTopLevelItem(row) + 1;
        m_cursor = next < TT->topLevelItemCount() ? TT->topLevelItem(next) : nullptr;
    }
    RefreshRows();
}

void THeatingMgmtForm::UpdateActions()
{
    const QList<QTreeWidgetItem *> selected = TT->selectedItems();
    TSensor *sensor = selected.isEmpty() ? nullptr : SensorOf(selected.front());
    // Locking needs only a selected sensor, whereas operating also depends on the connection and
    // the module.
    actToggleLock->setEnabled(sensor != nullptr);
    // As the main window's command: online, the module detected, the
    // channel operable.
    const TModule *module = sensor ? sensor->GetParent() : nullptr;
    const TBrindo *engine = module ? module->GetBrindo() : nullptr;
    // The order matters: engine is non-null only if module is, so testing it first protects both
    // calls that follow. A form made without operation commands keeps the action off.
    actOperate->setEnabled(m_operate && sensor && engine && engine->GetOnline() && module->GetDetected() &&
                           CanOperateChannelLive(*sensor));
}

void THeatingMgmtForm::actToggleLockExecute()
{
    const QList<QTreeWidgetItem *> selected = TT->selectedItems();
    if (selected.isEmpty())
        return;
    TSensor *sensor = SensorOf(selected.front());
    // Sends the opposite of the lock state last known here, so the result depends on how fresh
    // ModeLocked is.
    sensor->SendLockLocalControl(!sensor->ModeLocked);
    RefreshRows();
}

void THeatingMgmtForm::actOperateExecute()
{
    // Checked again at the moment of use. An enabled action also guarantees that m_operate and the
    // sensor's parent module are not null, which the last line relies on.
    UpdateActions();
    const QList<QTreeWidgetItem *> selected = TT->selectedItems();
    if (!actOperate->isEnabled() || selected.isEmpty())
        return;
    TSensor *sensor = SensorOf(selected.front());
    m_operate->OpenOperateWindow(this, sensor->GetParent(), {sensor});
}
