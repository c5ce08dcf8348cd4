/*
 * Lists the program steps of a whole project in one sortable, filterable table and checks them for
 * settings that keep them from running as expected. BuildList gathers a row per step, Sort orders
 * the pointers in m_order, and ApplyFilters hides rows by type and weekday. On the first show
 * FormShow checks at once when offline; online it requests clocks and states, and the timer waits
 * until notifications fall silent before CheckSteps fills the error and warning tabs. The rows
 * point at steps owned by the modules or by m_builtSteps, so changes to the row list go through a
 * model reset.
 */
#include "editors/ProgramStepOverviewForm.h"

#include "editors/DisplayTexts.h"

#include "app/dialogs/ModalRun.h"
#include "app/dialogs/ProgramStepOverviewHook.h"
#include "app/dialogs/StatusDialog.h"
#include "app/project/ChannelTexts.h"
#include "app/services/ImageLookups.h"
#include "bus/Diagnostics.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/ModuleSenders.h"
#include "core/Modules.h"
#include "core/ProgramCollection.h"
#include "core/TimerSteps.h"
#include "models/TemperatureController.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// How often the timer looks whether the notifications have gone quiet. This is the starting value;
// SetCheckInterval can replace it.
constexpr int CheckIntervalMs = 500;
// The modulus that keeps a time with its offset inside one day when rows are compared.
constexpr int MinutesPerDay = 24 * 60;
// The offset table runs from +15 quarter hours (code 0) down to -16 (code 31).
constexpr int FirstOffset = 15;
// The last offset with a table entry: 15 - (-16) = 31.
constexpr int LastOffset = -16;
// Action-list type of the temperature controller's rows.
constexpr int ControllerActionListType = 2;
// Type-name numbers of the catalogue, and the box that accepts each.
constexpr TProgramStepOverviewForm::TTypeBox TypeBoxOfName[] = {
    TProgramStepOverviewForm::tbInput, TProgramStepOverviewForm::tbSensor, TProgramStepOverviewForm::tbThermostat,
    TProgramStepOverviewForm::tbOutput, TProgramStepOverviewForm::tbAlert};
// Weekday bits (bit 0 Monday) each recurrence code runs on.
constexpr int RecurrenceDays[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x60, 0x1F, 0x3F, 0x7F};

// The position is the check kind, the same number that CheckSteps passes to its tests and that
// indexes ChannelKind. A new text needs its place in both. The entries are only marked for
// translation here; Tr looks them up when they are shown.
const char *const CheckTexts[] = {
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Aucun programme actif sur ce module"),
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Etappe de programme dans programme actuellement désactivé"),
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Etapes de programme désactivé pour le canal"),
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Le temps de réaction est différent de 'Immédiat'"),
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Lever du soleil désactivé sur le module"),
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Coucher du soleil désactivé sur le module"),
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Alerte 1 désactivée sur le module"),
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Alerte 2 désactivée sur le module"),
};
// Has to equal the number of texts above: CheckText tests its argument against it, and the report
// flags are sized by it.
constexpr int CheckKindCount = 8;
// Kinds 0-2 are errors; the rest warnings. Module-wide kinds are reported
// once per module, the others once per channel.
constexpr bool ChannelKind[CheckKindCount] = {false, false, true, true, false, false, false, false};

// Indexed by the action code that AddRowsOfController derives, where 0 is comfort and 3 is frost
// protection.
const char *const ControllerActions[] = {
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Mettre en mode confort (ou III)"),
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Mettre en mode jour (ou II)"),
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Mettre en mode nuit (ou I)"),
    QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Mettre en mode antigel (ou standby)"),
};

// Translates outside the class, where tr() is not at hand. The context must match the one in the
// QT_TRANSLATE_NOOP marks, or the lookup returns the source text.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TProgramStepOverviewForm", text);
}

// Gives null for a module without programs and for a null module alike, so callers need one test.
IPrograms *ProgramsOf(TModule *module)
{
    return dynamic_cast<IPrograms *>(module);
}

// The checks take the module from the channel and not from the row, since a controller's row can
// name a sensor that belongs to another module. Without a channel there is no owner.
TModule *OwnerOf(const TOverviewRow &row)
{
    return row.Channel ? row.Channel->GetParent() : nullptr;
}

// The picture of a step's time base: sunrise, sunset or a clock.
QIcon TimeBaseImage(int timeBase)
{
    return GetListImage(ilSunriseSunsetClock, timeBase == 5 ? 0 : timeBase == 6 ? 1 : 2);
}

// The common look of the overview and check lists: flat, read-only and selected by whole rows.
// Uniform heights spare the view from measuring each row.
QTreeView *NewStepList(QWidget *parent, const char *name)
{
    auto *view = new QTreeView(parent);
    view->setObjectName(QLatin1String(name));
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    return view;
}

} // namespace

// TSortOrderHeader

TSortOrderHeader::TSortOrderHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // A header built by hand is not clickable at first, and without this sectionClicked is not
    // emitted.
    setSectionsClickable(true);
    setHighlightSections(false);
}

// The base class paints first, so the triangles lie on top of the captions. Without an IsSorted
// callback the header looks like an ordinary one.
void TSortOrderHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    if (!IsSorted)
        return;
    // Qt draws one sort indicator at most; every key of the order gets one:
    // a small triangle pointing up (ascending) at the right of its section.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::WindowText));
    // Sections are logical columns. The viewport position accounts for scrolling, so a triangle
    // moves with its column.
    for (int section = 0; section < count(); ++section) {
        if (isSectionHidden(section) || !IsSorted(section))
            continue;
        const int left = sectionViewportPosition(section);
        const QRect rect(left, 0, sectionSize(section), viewport()->height());
        const qreal size = 8;
        // A section at x 100 that is 170 wide ends at 269, which puts the centre at 261 and the
        // base from 257 to 265.
        const QPointF centre(rect.right() - size, rect.center().y() + 0.5);
        painter.drawPolygon(QPolygonF{QPointF(centre.x() - size / 2, centre.y() + size / 3),
                                      QPointF(centre.x() + size / 2, centre.y() + size / 3),
                                      QPointF(centre.x(), centre.y() - size / 3)});
    }
}

// The modifiers are kept because sectionClicked carries just the column.
void TSortOrderHeader::mousePressEvent(QMouseEvent *event)
{
    m_modifiers = event->modifiers();
    QHeaderView::mousePressEvent(event);
}

// The base class emits sectionClicked from within this call, and the form reads ClickModifiers()
// in its slot. The modifiers must therefore be stored before the event is passed on.
void TSortOrderHeader::mouseReleaseEvent(QMouseEvent *event)
{
    m_modifiers = event->modifiers();
    QHeaderView::mouseReleaseEvent(event);
}

// The overview table over the form's rows in table order.
class TProgramStepOverviewForm::TOverviewModel : public QAbstractTableModel
{
public:
    // The model keeps no rows of its own and reads the form's m_order on each request. The form is
    // also its parent and owner.
    explicit TOverviewModel(TProgramStepOverviewForm &form) : QAbstractTableModel(&form), m_form(form) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_form.m_order.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Indexed by the column number, so the captions have to follow the order of the col
        // constants.
        static const char *const captions[] = {
            QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Module"),
            QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Canal"),
            QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Programme"),
            QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Récurrence"),
            QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Heure"),
            QT_TRANSLATE_NOOP("TProgramStepOverviewForm", "Action"),
        };
        if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
            return {};
        if (role == Qt::DisplayRole)
            return Tr(captions[section]);
        if (role == Qt::TextAlignmentRole && section == colTime)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Refuses an index that is out of range or belongs to another model, which makes the
        // unchecked access to m_order below valid.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const TOverviewRow &row = *m_form.m_order[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return m_form.VTGetText(row, index.column());
        case Qt::DecorationRole:
            if (index.column() == colModule && row.Module)
                return GetModuleImage(ikNormal, *row.Module);
            if (index.column() == colChannel && row.Channel)
                return GetChannelImage(ikNormal, *row.Channel);
            // Module and channel are tested above, the step is not: each row is created with one.
            if (index.column() == colTime)
                return TimeBaseImage(row.Step->TimeBase);
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == colTime)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return {};
        default:
            return {};
        }
    }

    // The one way to change m_order or the rows behind it. The views drop their indexes before the
    // change and ask again after it; changing the rows outside would leave them drawing from freed
    // ones. Calls must not be nested, which is why BuildList calls Sort after its own reset has
    // ended.
    void Reset(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    TProgramStepOverviewForm &m_form;
};

// TProgramStepOverviewForm

TProgramStepOverviewForm::TProgramStepOverviewForm(QWidget *owner, TBrindo &project)
    : QDialog(owner), m_project(project)
{
    setObjectName(QStringLiteral("ProgramStepOverviewForm"));
    setWindowTitle(tr("Liste étapes de programme température"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(900, 560);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));

    // Vue d'ensemble
    auto *overview = new QWidget;
    overview->setObjectName(QStringLiteral("tsOverview"));
    pcMain->addTab(overview, tr("Vue d'ensemble"));
    auto *overviewLayout = new QVBoxLayout(overview);
    VT = NewStepList(overview, "VT");
    VTHeader = new TSortOrderHeader(VT);
    // The header asks the form's sort order on each paint and holds no copy, so a changed order
    // needs a repaint and nothing more.
    VTHeader->IsSorted = [this](int column) {
        return std::find(m_sortOrder.begin(), m_sortOrder.end(), column) != m_sortOrder.end();
    };
    VT->setHeader(VTHeader);
    m_model = new TOverviewModel(*this);
    VT->setModel(m_model);
    // The view makes its header clickable only for its own sorting.
    VTHeader->setSectionsClickable(true);
    VT->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const int widths[] = {170, 170, 100, 170, 110, 200};
    for (int column = 0; column < ColumnCount; ++column)
        VT->setColumnWidth(column, widths[column]);
    overviewLayout->addWidget(VT, 1);
    auto *filters = new QHBoxLayout;
    auto *types = new QGroupBox(tr("Filtrer sur type"), overview);
    auto *typesLayout = new QHBoxLayout(types);
    // Accepts reads chkType by TTypeBox value, so these captions have to keep the order of that
    // enumeration.
    const QString typeCaptions[] = {tr("Entrée"), tr("Thermostat"), tr("Capteur"), tr("Sortie"), tr("Alerte")};
    for (int i = 0; i < TypeBoxCount; ++i) {
        auto *box = new QCheckBox(typeCaptions[i], types);
        box->setObjectName(QStringLiteral("chkType%1").arg(i));
        // The boxes are checked before their signals are connected further down, so building the
        // form does not start the filter.
        box->setChecked(true);
        chkType[static_cast<size_t>(i)] = box;
        typesLayout->addWidget(box);
    }
    auto *days = new QGroupBox(tr("Filtrer sur calendrier"), overview);
    auto *daysLayout = new QHBoxLayout(days);
    // Box i stands for bit i of RecurrenceDays, from Monday at 0 to Sunday at 6.
    const QString dayCaptions[] = {tr("lundi"), tr("mardi"), tr("mercredi"), tr("jeudi"),
                                   tr("vendredi"), tr("samedi"), tr("dimanche")};
    for (int i = 0; i < 7; ++i) {
        auto *box = new QCheckBox(dayCaptions[i], days);
        box->setObjectName(QStringLiteral("chkDay%1").arg(i));
        box->setChecked(true);
        chkDay[static_cast<size_t>(i)] = box;
        daysLayout->addWidget(box);
    }
    filters->addWidget(types);
    filters->addWidget(days, 1);
    overviewLayout->addLayout(filters);

    // Erreurs, Avertissements
    auto addCheckTab = [this](const char *name, const QString &caption, const QString &info) {
        auto *sheet = new QWidget;
        pcMain->addTab(sheet, caption);
        auto *layout = new QVBoxLayout(sheet);
        QTreeView *view = NewStepList(sheet, name);
        // Three columns, as VTWGetText numbers them. FillCheckList fetches this model back from
        // the view, so it has to stay a QStandardItemModel.
        auto *model = new QStandardItemModel(0, 3, view);
        model->setHorizontalHeaderLabels({tr("Module"), tr("Canal"), tr("Info")});
        view->setModel(model);
        view->setColumnWidth(0, 200);
        view->setColumnWidth(1, 200);
        layout->addWidget(view, 1);
        auto *panel = new QLabel(info, sheet);
        panel->setWordWrap(true);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setContentsMargins(6, 6, 6, 6);
        layout->addWidget(panel);
        return view;
    };
    VTE = addCheckTab("VTE", tr("Erreurs"), tr("Infos erreurs"));
    VTW = addCheckTab("VTW", tr("Avertissements"), tr("Infos avertissements"));

    pnlSyncClock = new QLabel(tr("SYNC.HORLOGE"), this);
    pnlSyncClock->setObjectName(QStringLiteral("pnlSyncClock"));
    pnlSyncClock->setAlignment(Qt::AlignCenter);
    pnlSyncClock->setStyleSheet(QStringLiteral("QLabel { background: #C62828; color: white; font-weight: bold; "
                                               "padding: 4px 10px; }"));
    // Hidden until CheckSteps has compared the clocks.
    pnlSyncClock->hide();
    btnClose = new QPushButton(tr("Fe&rmer"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(pnlSyncClock);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcMain, 1);
    layout->addLayout(bottom);

    for (QCheckBox *box : chkType)
        connect(box, &QCheckBox::toggled, this, [this] { ReportExceptions([this] { ApplyFilters(); }); });
    for (QCheckBox *box : chkDay)
        connect(box, &QCheckBox::toggled, this, [this] { ReportExceptions([this] { ApplyFilters(); }); });
    connect(VTHeader, &QHeaderView::sectionClicked, this, [this](int column) {
        ReportExceptions([&] { VTHeaderClick(column, VTHeader->ClickModifiers()); });
    });

    // In this order: the timer, the project link, the list.
    m_timer = new QTimer(this);
    // The timer is only prepared here. FormShow starts it, and just for a project that is online.
    m_timer->setInterval(CheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] { ReportExceptions([this] { CheckWhenQuiet(); }); });
    m_projectLink = std::make_unique<TProjectLink>();
    // A change moves the quiet period on and nothing else. The table is not rebuilt for it, since
    // a burst of answers would reset the view again and again.
    m_projectLink->OnModuleChanged = [this](TBrindo *, TModule *) { Notified(); };
    m_projectLink->OnChannelChanged = [this](TBrindo *, TChannel *) { Notified(); };
    m_projectLink->OnModuleRemoved = [this](TBrindo *, TModule *module) {
        // A module that leaves takes its rows with it.
        if (std::find(m_clockWatched.begin(), m_clockWatched.end(), module) != m_clockWatched.end()) {
            // The link is taken off while the module pointer can still be used, and the module
            // leaves m_clockWatched so that the destructor does not touch it later.
            module->RemoveLink(m_clockLink.get());
            m_clockWatched.erase(std::remove(m_clockWatched.begin(), m_clockWatched.end(), module),
                                 m_clockWatched.end());
        }
        // The rows point at the leaving module and its steps, so the list is rebuilt here and not
        // at some later moment.
        ReportExceptions([this] { BuildList(); });
    };
    m_project.AddProjectLink(m_projectLink.get());
    // Clock answers do not change a module: its time link tells of them.
    m_clockLink = std::make_unique<TModuleLink>();
    // One link object serves all watched modules, because the answer of each does the same thing:
    // it restarts the quiet period.
    m_clockLink->OnTimeChanged = [this](TModule *) { Notified(); };
    BuildList();
}

TProgramStepOverviewForm::~TProgramStepOverviewForm()
{
    // The views ask for their rows until they are gone: empty them while
    // the rows still exist.
    m_model->Reset([this] { m_order.clear(); });
    // After the timer is stopped, the links come off the modules and the project. They are owned
    // by this form, and the senders would otherwise keep pointers to freed links.
    m_timer->stop();
    CloseStatusDialog();
    for (TModule *module : m_clockWatched)
        module->RemoveLink(m_clockLink.get());
    m_project.RemoveProjectLink(m_projectLink.get());
}

// Changes how often the silence is tested. How long the silence must last is set by
// QuietMilliseconds.
void TProgramStepOverviewForm::SetCheckInterval(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

// Returns an empty text for a kind outside the table.
QString TProgramStepOverviewForm::CheckText(int kind)
{
    return kind >= 0 && kind < CheckKindCount ? Tr(CheckTexts[kind]) : QString();
}

// Notes the moment of the latest sign of life. CheckWhenQuiet measures the silence from here.
void TProgramStepOverviewForm::Notified()
{
    m_lastNotification = Now();
}

// Picks out the temperature controller that keeps its steps in sensor programs. A module of the
// same type id that offers IPrograms is handled like the other program modules.
bool TProgramStepOverviewForm::IsController(const TModule *module) const
{
    return module && module->GetTypeId() == XTM1C && !dynamic_cast<const IPrograms *>(module);
}

// Turns the controller's older steps into TProgramStep_V2 objects, so that sorting, filtering and
// display work on one kind of step. These are copies for display, owned by m_builtSteps; changing
// them would not reach the controller.
void TProgramStepOverviewForm::AddRowsOfController(TModule &controller)
{
    auto *xtm = dynamic_cast<TXTM1C *>(&controller);
    if (!xtm)
        return;
    TSensorPrograms &programs = xtm->SensorPrograms();
    for (int p = 0; p < programs.GetCount(); ++p) {
        TSensorProgram *program = programs.GetItem(p);
        auto *sensor = dynamic_cast<ITemperatureSensor *>(program->GetSensor());
        TChannel *channel = sensor ? sensor->GetSensor() : nullptr;
        // A program whose sensor has no temperature channel has nothing to show.
        if (!channel)
            continue;
        for (int s = 0; s < program->Steps().GetCount(); ++s) {
            const TProgramStep &old = *program->Steps().GetItem(s);
            auto step = std::make_unique<TProgramStep_V2>();
            // Mode 1 is the weekly recurrence, and DayOfWeek below then carries the schedule code.
            step->RecurrenceMode = 1;
            step->TimeBase = old.TimeMode;
            // The controller counts minutes and the new steps count quarter hours: 90 becomes 6,
            // and 240 becomes 16, one more than the offset table holds. A step at a fixed time
            // gets no offset.
            step->RelativeTime = old.TimeMode == 0 ? 0 : old.RelativeTime / 15;
            step->Program = 0;
            step->DayOfWeek = old.Schedule;
            step->Channel = channel;
            step->Time = old.Time;
            // The two numberings run in opposite directions: mode 3 becomes action 0, mode 0
            // becomes action 3. The clamp keeps the result an index into ControllerActions, so a
            // mode of 7 counts as 3.
            step->ActionCode = 3 - std::clamp<int>(old.Mode, 0, 3);
            // The row takes the plain pointer before the step is moved into m_builtSteps. Moving a
            // unique_ptr leaves the object where it is, so the pointer stays valid.
            m_rows.push_back(std::make_unique<TOverviewRow>(TOverviewRow{step.get(), &controller, channel}));
            m_builtSteps.push_back(std::move(step));
        }
    }
}

// Throws the old rows away and collects them anew from the project, in project order. The sort
// order returns to the default as well, so a choice made in the header does not survive a rebuild.
void TProgramStepOverviewForm::BuildList()
{
    m_model->Reset([this] {
        // m_order goes first because it points into m_rows, whose entries in turn point at the
        // built steps.
        m_order.clear();
        m_rows.clear();
        m_builtSteps.clear();
        m_modules.clear();
        const TModules &modules = m_project.Modules();
        for (int m = 0; m < modules.GetCount(); ++m) {
            TModule *module = modules.GetItem(m);
            if (IPrograms *programs = ProgramsOf(module)) {
                // A module without step types adds no rows, whatever its step list holds.
                if (programs->GetPrograms().Group().GetCount() == 0)
                    continue;
                const TProgramSteps_V2 &steps = programs->GetPrograms().Steps();
                for (int s = 0; s < steps.GetCount(); ++s) {
                    TProgramStep_V2 *step = steps.GetItem(s);
                    // Each module is entered once, at its first step. Controllers are not entered,
                    // so the clock requests and the clock comparison leave them out.
                    if (std::find(m_modules.begin(), m_modules.end(), module) == m_modules.end())
                        m_modules.push_back(module);
                    m_rows.push_back(std::make_unique<TOverviewRow>(TOverviewRow{step, module, step->Channel}));
                }
            } else if (IsController(module)) {
                AddRowsOfController(*module);
            }
        }
        // m_rows owns the rows and keeps them in place. Sorting moves the pointers in m_order and
        // nothing else.
        for (const auto &row : m_rows)
            m_order.push_back(row.get());
    });
    // The keys run from least to most important. The last one is primary, so the list starts out
    // by module, then channel, then program.
    m_sortOrder = {colAction, colTime, colRecurrence, colProgram, colChannel, colModule};
    Sort();
}

// An empty order leaves the rows as they stand.
void TProgramStepOverviewForm::Sort()
{
    if (m_sortOrder.empty())
        return;
    m_model->Reset([this] {
        // A stable sort keeps rows that compare equal in their former order, so sorting by one
        // column preserves the previous arrangement within equal values.
        std::stable_sort(m_order.begin(), m_order.end(), [this](const TOverviewRow *left, const TOverviewRow *right) {
            return VTCompareNodes(*left, *right) < 0;
        });
    });
    VTHeader->viewport()->update();
    // Rows are hidden by position and the reset drops that state, so the filters have to be
    // applied again after each sort.
    ApplyFilters();
}

// Groups the rows for the action column, since an action code has its meaning within its own list.
// Controller rows get a fixed type because the catalogue is not asked about them.
int TProgramStepOverviewForm::ActionListType(const TOverviewRow &row) const
{
    if (IsController(row.Module))
        return ControllerActionListType;
    try {
        return ProgramStepsActionsLoader ? ProgramStepsActionsLoader->GetStepActionListType(*row.Step) : -1;
    } catch (const std::exception &) {
        // A code the catalogue does not know sorts before every known one.
        return -1;
    }
}

// Compares two rows key by key and stops at the first difference. The result is negative, zero or
// positive, and zero means equal under all keys of the order.
int TProgramStepOverviewForm::VTCompareNodes(const TOverviewRow &left, const TOverviewRow &right) const
{
    // Compares with < alone, so no subtraction can overflow.
    auto compare = [](auto a, auto b) { return a < b ? -1 : b < a ? 1 : 0; };
    // Read from the back, where the primary key is.
    for (auto key = m_sortOrder.rbegin(); key != m_sortOrder.rend(); ++key) {
        int result = 0;
        const TProgramStep_V2 &l = *left.Step;
        const TProgramStep_V2 &r = *right.Step;
        switch (*key) {
        case colModule:
            result = compare(left.Module->GetMainAddress(), right.Module->GetMainAddress());
            break;
        case colChannel:
            // A row without a channel compares as id -1.
            result = compare(left.Channel ? left.Channel->GetInternalId() : -1,
                             right.Channel ? right.Channel->GetInternalId() : -1);
            break;
        case colProgram:
            result = compare(l.Program, r.Program);
            break;
        case colRecurrence: {
            // Weekly before monthly; "every day" and "every month" first.
            auto rank = [](const TProgramStep_V2 &s) {
                // Month 0 gives 100, month 11 gives 111 and month 12, every month, gives 99 and so
                // comes first. The day of the month is not compared; such rows tie and the next
                // key decides.
                if (s.RecurrenceMode == 2)
                    return 100 + (s.Month == 12 ? -1 : s.Month);
                return s.DayOfWeek == 10 ? -1 : int(s.DayOfWeek);
            };
            result = compare(l.RecurrenceMode == 2, r.RecurrenceMode == 2);
            if (result == 0)
                result = compare(rank(l), rank(r));
            break;
        }
        case colTime: {
            // Only the time of day counts, offset included.
            auto minutes = [this](const TOverviewRow &row) {
                bool known = false;
                const QTime base = BaseTime(row, known);
                // 23:30 with +4 quarter hours is 1410 + 60 = 1470 and wraps to 30, half past
                // midnight. A base time that cannot be told counts as 0.
                const int total = (base.isValid() ? base.hour() * 60 + base.minute() : 0) + row.Step->RelativeTime * 15;
                // The remainder of a negative number is negative in C++, hence the second step:
                // 00:15 with -2 gives -15, which becomes 1425, or 23:45.
                return ((total % MinutesPerDay) + MinutesPerDay) % MinutesPerDay;
            };
            result = compare(minutes(left), minutes(right));
            break;
        }
        case colAction:
            // The codes are compared only within one list type, where their numbers can be set
            // against each other.
            result = compare(ActionListType(left), ActionListType(right));
            if (result == 0)
                result = compare(l.ActionCode, r.ActionCode);
            break;
        default:
            break;
        }
        if (result != 0)
            return result;
    }
    return 0;
}

// Finds the clock time a step refers to, before its offset. known turns false when the time base
// cannot be resolved for this module; a time that is known can still be invalid, so callers test
// both.
QTime TProgramStepOverviewForm::BaseTime(const TOverviewRow &row, bool &known) const
{
    known = true;
    const TProgramStep_V2 &step = *row.Step;
    if (step.TimeBase == 0)
        return step.Time;
    // A controller has one wake-up and one bed time, so it answers bases 1 and 2. Any other base
    // is unknown here.
    if (IsController(row.Module)) {
        const auto *xtm = dynamic_cast<const TXTM1C *>(row.Module);
        if (xtm && step.TimeBase == 1)
            return xtm->WakeUpTime;
        if (xtm && step.TimeBase == 2)
            return xtm->BedTime;
        known = false;
        return {};
    }
    IPrograms *programs = ProgramsOf(row.Module);
    if (!programs) {
        known = false;
        return {};
    }
    TProgramCollection &collection = programs->GetPrograms();
    // Odd bases up to 3 are wake-up times and the even ones up to 4 are bed times: 1 and 2 of the
    // first alarm, 3 and 4 of the second.
    switch (step.TimeBase) {
    case 1:
        return collection.Alarm1().WakeUpTime.Time;
    case 2:
        return collection.Alarm1().BedTime.Time;
    case 3:
        return collection.Alarm2().WakeUpTime.Time;
    case 4:
        return collection.Alarm2().BedTime.Time;
    case 5:
    case 6: {
        // Computed for the current day, so a step tied to the sun shows and sorts differently as
        // the year goes on. A sort by time repeats this for each comparison.
        const std::unique_ptr<TSolarCalendarCycle> cycle =
            collection.Calendar().CalculateCycle(true, Now().date());
        return step.TimeBase == 5 ? cycle->Sunrise : cycle->Sunset;
    }
    default:
        known = false;
        return {};
    }
}

// Shows the base time followed by the offset in brackets. The two are not added up here, though
// the sort uses their sum.
QString TProgramStepOverviewForm::TimeText(const TOverviewRow &row) const
{
    bool known = false;
    QTime time;
    try {
        time = BaseTime(row, known);
    } catch (const std::exception &) {
        // An error while finding the time blanks the time alone. The offset still appears and the
        // table goes on painting.
        known = false;
    }
    QString text = known && time.isValid() ? time.toString(QStringLiteral("H:mm")) : QString();
    const int offset = row.Step->RelativeTime;
    if (offset != 0) {
        QString offsetText;
        // Both ends have an entry: +15 reads 0 and -16 reads 31. The test comes before the lookup
        // to keep the index in the table.
        if (offset <= FirstOffset && offset >= LastOffset)
            offsetText = TableText(DisplayTexts().SunOffsetNames, FirstOffset - offset);
        else if (offset == FirstOffset + 1)
            // The table ends at +3h45min; the temperature controller's steps
            // can lie four hours after their reference.
            offsetText = tr("+4h");
        // An offset beyond these cases adds nothing to the text.
        if (!offsetText.isEmpty())
            text += QStringLiteral(" (") + offsetText + QLatin1Char(')');
    }
    return text;
}

// Supplies the text of each cell while the view paints, so unknown codes have to end in a text and
// not in an exception.
QString TProgramStepOverviewForm::VTGetText(const TOverviewRow &row, int column) const
{
    const TProgramStep_V2 &step = *row.Step;
    const TDisplayTexts &texts = DisplayTexts();
    switch (column) {
    case colModule:
        return row.Module ? row.Module->GetFullCaption() : QString();
    case colChannel:
        return row.Channel ? row.Channel->GetFullCaption() : QString();
    case colProgram:
        return TableText(texts.ActiveProgramNames, step.Program);
    case colRecurrence:
        if (step.RecurrenceMode == 1)
            return TableText(texts.ProgramDayNames, step.DayOfWeek);
        // DayOfMonth counts from 0: a stored 0 reads "Jour 1".
        if (step.RecurrenceMode == 2)
            return tr("Jour %1 de %2").arg(step.DayOfMonth + 1).arg(TableText(texts.ProgramMonthNames, step.Month));
        return {};
    case colTime:
        return TimeText(row);
    case colAction:
        // Controller codes come from AddRowsOfController and have their own four texts; the
        // catalogue would not know them by this numbering.
        if (IsController(row.Module))
            return step.ActionCode >= 0 && step.ActionCode < 4 ? Tr(ControllerActions[step.ActionCode]) : QString();
        try {
            if (ProgramStepsActionsLoader)
                return ProgramStepsActionsLoader->GetStepActionMap(step).Name;
        } catch (const std::exception &) {
        }
        // Reached when there is no catalogue or when it raised on the step. The number stays
        // visible, so the step can still be identified.
        return FillPlaceholders(QCoreApplication::translate("TMainForm", "Action inconnue (%d)"),
                                {QString::number(step.ActionCode)});
    default:
        return {};
    }
}

// A row has to pass the weekday boxes first and the type boxes second.
bool TProgramStepOverviewForm::Accepts(const TOverviewRow &row) const
{
    const int recurrence = row.Step->DayOfWeek;
    // A code outside the table has no weekdays to compare with, so the row is hidden.
    if (recurrence < 0 || recurrence >= static_cast<int>(std::size(RecurrenceDays)))
        return false;
    bool day = false;
    // One shared day is enough. Code 7 is 0x60, bits 5 and 6, so the row shows while Saturday or
    // Sunday is checked; code 8 is 0x1F, Monday to Friday.
    for (int d = 0; d < 7; ++d)
        if (RecurrenceDays[recurrence] >> d & 1 && chkDay[static_cast<size_t>(d)]->isChecked())
            day = true;
    if (!day)
        return false;
    // Controller rows go by the thermostat box without asking the catalogue.
    if (IsController(row.Module))
        return chkType[tbThermostat]->isChecked();
    int typeName = -1;
    try {
        if (ProgramStepsActionsLoader)
            typeName = ProgramStepsActionsLoader->GetStepTypeName(*row.Step);
    } catch (const std::exception &) {
        // A step the catalogue cannot place stays in sight whatever the
        // type boxes say: it needs the installer's attention.
        return true;
    }
    // Also takes the case without a catalogue, where the number is still -1.
    if (typeName < 0 || typeName >= static_cast<int>(std::size(TypeBoxOfName)))
        return false;
    return chkType[TypeBoxOfName[typeName]]->isChecked();
}

// Hides rows in the view and leaves m_order whole, so CheckSteps looks at hidden steps too.
void TProgramStepOverviewForm::ApplyFilters()
{
    for (int i = 0; i < static_cast<int>(m_order.size()); ++i)
        VT->setRowHidden(i, QModelIndex(), !Accepts(*m_order[static_cast<size_t>(i)]));
}

// A click with Shift or Ctrl builds up an order over several columns. From {time, module} with
// module primary, such a click on time gives {module, time}, and a second one on time leaves
// {module}.
void TProgramStepOverviewForm::VTHeaderClick(int column, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // A key of the order that is not the primary one becomes it; the
        // primary key leaves the order; any other column joins it as primary.
        const auto found = std::find(m_sortOrder.begin(), m_sortOrder.end(), column);
        // Asked before the erase below, which would change what stands at the back.
        const bool primary = !m_sortOrder.empty() && m_sortOrder.back() == column;
        if (found != m_sortOrder.end())
            m_sortOrder.erase(found);
        if (!primary)
            m_sortOrder.push_back(column);
    } else {
        // A plain click starts over with one key. The stable sort keeps the earlier arrangement
        // among equal rows.
        m_sortOrder = {column};
    }
    // Repainted here as well, because Sort returns early for an empty order and the last triangle
    // would stay on screen.
    VTHeader->viewport()->update();
    Sort();
}

// Show events come again, for instance after the window was minimised. m_shown limits the requests
// and the first check to one run.
void TProgramStepOverviewForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    ReportExceptions([this] { FormShow(); });
}

// Adds the shared link to each module once. m_clockWatched is the record the destructor works
// from, so each AddLink gets its matching RemoveLink.
void TProgramStepOverviewForm::WatchModuleClocks()
{
    for (TModule *module : m_modules)
        if (std::find(m_clockWatched.begin(), m_clockWatched.end(), module) == m_clockWatched.end()) {
            module->AddLink(m_clockLink.get());
            m_clockWatched.push_back(module);
        }
}

// Offline there is no answer to wait for, so the check runs on what is known. Online the modules
// are asked first and the timer decides when to check.
void TProgramStepOverviewForm::FormShow()
{
    if (!m_project.GetOnline()) {
        CheckSteps();
        return;
    }
    m_statusDialog = new TStatusDialog(this);
    m_statusDialog->show();
    // The links go in before the requests are sent, so that an early answer is not missed.
    WatchModuleClocks();
    for (TModule *module : m_modules) {
        SendClockRequest(*module);
        module->RequestStatus();
        module->RequestSensorStatus();
    }
    // The silence is counted from the last request, which gives the modules the full quiet period
    // to start answering.
    m_lastNotification = Now();
    m_timer->start();
}

// Can be called at any time: without a dialog it does nothing, and afterwards the pointer is null
// again. CheckWhenQuiet and the destructor both rely on that.
void TProgramStepOverviewForm::CloseStatusDialog()
{
    if (!m_statusDialog)
        return;
    m_statusDialog->close();
    delete m_statusDialog;
    m_statusDialog = nullptr;
}

// Each notification postpones the check, so it runs once the modules have stopped answering,
// however many there are.
void TProgramStepOverviewForm::CheckWhenQuiet()
{
    if (m_lastNotification.msecsTo(Now()) < QuietMilliseconds)
        return;
    // Stopped first, so the check is not repeated on the next tick.
    m_timer->stop();
    CheckSteps();
    CloseStatusDialog();
}

// Rebuilds both check lists from the rows in their current table order. The flags below are
// cleared when the module or channel changes from one row to the next, so reporting a kind once
// rests on the rows of one module, and of one channel, standing together as the default order
// places them.
void TProgramStepOverviewForm::CheckSteps()
{
    m_errors.clear();
    m_warnings.clear();

    // The clocks agree when every module has told its time and no two lie
    // five minutes or more apart.
    bool disagree = false;
    std::vector<QDateTime> clocks;
    for (TModule *module : m_modules) {
        auto *time = dynamic_cast<ITime *>(module);
        // A module that cannot tell the time counts as a disagreement, but it adds no clock to the
        // comparison.
        if (!time || !time->GetTime().HasTime) {
            disagree = true;
            continue;
        }
        clocks.push_back(time->GetTime().DateTime);
    }
    if (!clocks.empty()) {
        // The two extremes suffice: if they lie close enough together, so does each other pair.
        // 10:00:00 and 10:05:00 bring up the panel, 10:00:00 and 10:04:59 do not.
        const auto [earliest, latest] = std::minmax_element(clocks.begin(), clocks.end());
        if (earliest->secsTo(*latest) >= SyncClockLimitSeconds)
            disagree = true;
    }
    pnlSyncClock->setVisible(disagree);

    const TModule *currentModule = nullptr;
    const TChannel *currentChannel = nullptr;
    // One flag per kind, set when that kind has been reported for the current module or channel.
    bool moduleReported[CheckKindCount] = {};
    bool channelReported[CheckKindCount] = {};
    for (const TOverviewRow *row : m_order) {
        if (row->Module != currentModule) {
            currentModule = row->Module;
            std::fill(std::begin(moduleReported), std::end(moduleReported), false);
        }
        if (row->Channel != currentChannel) {
            currentChannel = row->Channel;
            std::fill(std::begin(channelReported), std::end(channelReported), false);
        }
        const TProgramStep_V2 &step = *row->Step;
        // Taken from the channel, as in the texts of the check lists. Without an owner, programs
        // is null and the tests that need it do not hit.
        TModule *owner = OwnerOf(*row);
        IPrograms *programs = ProgramsOf(owner);
        // Runs one check unless its kind is already reported, and files the first hit under errors
        // or warnings. The condition comes as a function, so it is not evaluated for a kind that
        // is done.
        auto test = [&](int kind, const std::function<bool()> &hit) {
            bool &reported = ChannelKind[kind] ? channelReported[kind] : moduleReported[kind];
            if (reported || !hit())
                return;
            reported = true;
            (kind <= 2 ? m_errors : m_warnings).push_back({kind, row});
        };
        // A null channel makes the cast give null, so a step without one passes this test and the
        // next.
        test(2, [&] {
            auto *steps = dynamic_cast<IChannelProgramSteps *>(step.Channel);
            return steps && steps->SupportsProgramSteps() && !steps->GetProgramStepsEnabled();
        });
        test(3, [&] {
            auto *response = dynamic_cast<IResponseTime *>(step.Channel);
            return response && response->GetResponseTime() != 0;
        });
        // With no active program, a step of program 2 hits this test and the next one, since 0
        // also differs from 2. With program 1 active it hits the next one alone.
        test(0, [&] { return programs && programs->GetPrograms().ActiveProgram == 0; });
        test(1, [&] { return programs && programs->GetPrograms().ActiveProgram != step.Program; });
        // Bases 5 and 6 are sunrise and sunset. Each is tested just for steps that use it, so a
        // disabled moment nobody refers to brings no warning.
        test(4, [&] { return step.TimeBase == 5 && programs && !programs->GetPrograms().Calendar().SunriseEnabled; });
        test(5, [&] { return step.TimeBase == 6 && programs && !programs->GetPrograms().Calendar().SunsetEnabled; });
        // Bases 1 and 2 belong to the first alarm, 3 and 4 in the next test to the second.
        test(6, [&] {
            return (step.TimeBase == 1 || step.TimeBase == 2) && programs && !programs->GetPrograms().Alarm1().Enabled;
        });
        test(7, [&] {
            return (step.TimeBase == 3 || step.TimeBase == 4) && programs && !programs->GetPrograms().Alarm2().Enabled;
        });
    }
    FillCheckList(VTE, m_errors);
    FillCheckList(VTW, m_warnings);
}

// The channel is named for kinds 2 and 3 alone, the ones reported per channel. For the module-wide
// kinds it would merely be the first row that hit. Keep this in step with ChannelKind.
QString TProgramStepOverviewForm::VTWGetText(const TCheckRow &row, int column) const
{
    switch (column) {
    case 0: {
        const TModule *owner = OwnerOf(*row.Row);
        return owner ? owner->GetFullCaption() : QString();
    }
    case 1:
        return (row.Kind == 2 || row.Kind == 3) && row.Row->Channel ? row.Row->Channel->GetFullCaption() : QString();
    case 2:
        return CheckText(row.Kind);
    default:
        return {};
    }
}

// Replaces the rows of one check list. Texts and icons are copied into the items, so painting the
// list does not go back to the overview rows.
void TProgramStepOverviewForm::FillCheckList(QTreeView *view, const std::vector<TCheckRow> &rows)
{
    auto *model = qobject_cast<QStandardItemModel *>(view->model());
    // Empties the rows and keeps the header captions.
    model->setRowCount(0);
    for (const TCheckRow &row : rows) {
        QList<QStandardItem *> cells;
        for (int column = 0; column < 3; ++column) {
            auto *cell = new QStandardItem(VTWGetText(row, column));
            cell->setEditable(false);
            if (column == 0 && OwnerOf(*row.Row))
                cell->setIcon(GetModuleImage(ikNormal, *OwnerOf(*row.Row)));
            // VTWGetText gives a text here only when the row has a channel, so the text also
            // guards the pointer used below.
            if (column == 1 && !cell->text().isEmpty())
                cell->setIcon(GetChannelImage(ikNormal, *row.Row->Channel));
            cells << cell;
        }
        model->appendRow(cells);
    }
}

// Registers the function that opens the form, so callers reach it through the hook and need not
// know the class. The form lives on the stack for the length of the modal run, and its links are
// taken off again when it returns.
void InstallProgramStepOverview()
{
    SetProgramStepOverviewOpener([](QWidget *owner, TBrindo &project) {
        TProgramStepOverviewForm form(owner, project);
        return ExecModal(form);
    });
}
