/*
 * Edits the alarm times and the solar calendar held in a module's program objects, without a copy
 * of its own. Each alarm control writes its value back as soon as it changes, while a calendar
 * point goes through a modal dialog, is checked by the calendar and is then copied to the other
 * modules of the project. Both editors register a link with the module, so that a module change
 * refreshes the status labels, and remove it in their destructor. The module must therefore
 * outlive the editor. User actions and module changes run inside an exception reporter.
 */
#include "editors/ClockAlarmEditors.h"

#include "editors/ConfigForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"
#include "core/ProgramCollection.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A null module ends in the same exception as one without programs, because dynamic_cast of a null
// pointer gives null. The returned pointer is the module itself seen through another interface, so
// the caller must not delete it.
IPrograms *RequirePrograms(TModule *module, const QString &message)
{
    auto *programs = dynamic_cast<IPrograms *>(module);
    if (!programs)
        throw Exception(message);
    return programs;
}

// The format limits what the user sees and edits to hours and minutes. It does not strip seconds
// from a time set by code.
QTimeEdit *NewTimeEdit(QWidget *parent, const char *name, const QTime &time)
{
    auto *edit = new QTimeEdit(time, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

QString ActiveText(bool enabled)
{
    return enabled ? QObject::tr("Actif") : QObject::tr("Inactif");
}

QString HourMinute(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace

// TConfigFormClockAlarms

TConfigFormClockAlarms::TConfigFormClockAlarms(QWidget *owner, TModule *module)
    : QWidget(owner), m_module(module),
      m_programs(RequirePrograms(module, QStringLiteral("Module does not support Clock Alarms")))
{
    setObjectName(QStringLiteral("ConfigFormClockAlarms"));
    setWindowTitle(tr("Alertes d'horloge"));

    // The programs check in the initializer list has already passed here. If it throws, no link
    // has been added yet, so there is nothing to undo even though the destructor will not run.
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Alertes d'horloge"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *info = new QLabel(tr("Les alertes d'horloge peuvent être utilisées comme temps relatifs pour des étapes de "
                               "programme. Les changements pour un membre d'un groupe d'alerte seront appliqués à "
                               "tous les membres du groupe.") +
                                QStringLiteral("\n\n") +
                                tr("Les étapes de programme concernant les alertes d'horloge peuvent seulement être "
                                   "activées ou désactivées par des actions, ou dans la fenêtre Piloter (clic droite "
                                   "sur le module)."),
                            this);
    info->setWordWrap(true);
    layout->addWidget(info);

    // Takes the member pointers by reference and fills them, so one body builds both groups. The
    // times 07:00 and 22:00 only last until the alarms are loaded below.
    auto addGroup = [&](int number, QLabel *&status, QCheckBox *&global, QTimeEdit *&wakeUp, QTimeEdit *&bed,
                        const char *wakeName, const char *bedName, const char *globalName, const char *statusName) {
        auto *group = new QGroupBox(tr("Alerte d'horloge %1").arg(number), this);
        auto *grid = new QFormLayout(group);
        status = new QLabel(group);
        status->setObjectName(QLatin1String(statusName));
        grid->addRow(tr("Alerte d'horloge %1 est").arg(number), status);
        global = new QCheckBox(tr("Appartient au groupe d'alerte %1").arg(number), group);
        global->setObjectName(QLatin1String(globalName));
        grid->addRow(global);
        wakeUp = NewTimeEdit(group, wakeName, QTime(7, 0));
        bed = NewTimeEdit(group, bedName, QTime(22, 0));
        grid->addRow(tr("Heure de lever:"), wakeUp);
        grid->addRow(tr("Heure de coucher:"), bed);
        layout->addWidget(group);
    };
    addGroup(1, lblStatus1, chkGlobal1, txtWakeUpTime1, txtBedTime1, "txtWakeUpTime1", "txtBedTime1", "chkGlobal1",
             "lblStatus1");
    addGroup(2, lblStatus2, chkGlobal2, txtWakeUpTime2, txtBedTime2, "txtWakeUpTime2", "txtBedTime2", "chkGlobal2",
             "lblStatus2");
    layout->addStretch();

    // Must come before the connections: setting a picker's time emits timeChanged, which would
    // call the handlers and write to the alarms during loading.
    LoadAlarms();
    // Wraps a member function so that its exceptions are reported instead of escaping into Qt. The
    // returned lambda holds the handler by value because it lives on in the connection after this
    // constructor has ended.
    auto guarded = [this](void (TConfigFormClockAlarms::*handler)()) {
        return [this, handler] { ReportExceptions([&] { (this->*handler)(); }); };
    };
    connect(chkGlobal1, &QCheckBox::clicked, this, guarded(&TConfigFormClockAlarms::chkGlobal1Click));
    connect(chkGlobal2, &QCheckBox::clicked, this, guarded(&TConfigFormClockAlarms::chkGlobal2Click));
    connect(txtWakeUpTime1, &QTimeEdit::timeChanged, this, guarded(&TConfigFormClockAlarms::txtWakeUpTime1Change));
    connect(txtBedTime1, &QTimeEdit::timeChanged, this, guarded(&TConfigFormClockAlarms::txtBedTime1Change));
    connect(txtWakeUpTime2, &QTimeEdit::timeChanged, this, guarded(&TConfigFormClockAlarms::txtWakeUpTime2Change));
    connect(txtBedTime2, &QTimeEdit::timeChanged, this, guarded(&TConfigFormClockAlarms::txtBedTime2Change));

    // The callback is set before the link is added, so it is in place for the first notification.
    // It refreshes only the Enabled texts; the pickers and check boxes are not reloaded.
    m_moduleLink.OnChange = [this](TModule *) { ReportExceptions([this] { RefreshStatus(); }); };
    m_module->AddLink(&m_moduleLink);
}

TConfigFormClockAlarms::~TConfigFormClockAlarms()
{
    // The link is a member and its callback uses this form, so the module must let go of it before
    // the form's members are destroyed.
    m_module->RemoveLink(&m_moduleLink);
}

// The index counts from 0 while the captions count from 1, so Alarm(0) is the alarm shown as
// number 1. It returns a reference, so an assignment through it changes the module's own program
// object. The alarm is looked up again on each call and no reference is kept between events.
TAlarm &TConfigFormClockAlarms::Alarm(int index) const
{
    return m_programs->GetPrograms().GetAlarm(index);
}

void TConfigFormClockAlarms::LoadAlarms()
{
    txtWakeUpTime1->setTime(Alarm(0).WakeUpTime.Time);
    txtBedTime1->setTime(Alarm(0).BedTime.Time);
    txtWakeUpTime2->setTime(Alarm(1).WakeUpTime.Time);
    txtBedTime2->setTime(Alarm(1).BedTime.Time);
    // setChecked fires no click.
    chkGlobal1->setChecked(Alarm(0).Global);
    chkGlobal2->setChecked(Alarm(1).Global);
    RefreshStatus();
}

// Enabled is only displayed in this form; as the text in the window says, it is switched by
// actions or from the control window.
void TConfigFormClockAlarms::RefreshStatus()
{
    lblStatus1->setText(ActiveText(Alarm(0).Enabled));
    lblStatus2->setText(ActiveText(Alarm(1).Enabled));
}

void TConfigFormClockAlarms::chkGlobal1Click()
{
    // Only the group flag of this alarm is set; its times are left as they are.
    Alarm(0).Global = chkGlobal1->isChecked();
}

void TConfigFormClockAlarms::chkGlobal2Click()
{
    Alarm(1).Global = chkGlobal2->isChecked();
}

// Each picker writes its time at once; the offset stays.
void TConfigFormClockAlarms::txtWakeUpTime1Change()
{
    Alarm(0).WakeUpTime.Time = txtWakeUpTime1->time();
}

void TConfigFormClockAlarms::txtBedTime1Change()
{
    Alarm(0).BedTime.Time = txtBedTime1->time();
}

void TConfigFormClockAlarms::txtWakeUpTime2Change()
{
    Alarm(1).WakeUpTime.Time = txtWakeUpTime2->time();
}

void TConfigFormClockAlarms::txtBedTime2Change()
{
    Alarm(1).BedTime.Time = txtBedTime2->time();
}

// TSunCalendarDialog

TSunCalendarDialog::TSunCalendarDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SunCalendarDialog"));
    setWindowTitle(tr("Réglages lever et coucher du soleil"));
    auto *form = new QFormLayout;
    // 10:00 is a placeholder in both pickers. The caller sets the real times before it opens the
    // dialog.
    txtSunrise = NewTimeEdit(this, "txtSunrise", QTime(10, 0));
    txtSunset = NewTimeEdit(this, "txtSunset", QTime(10, 0));
    form->addRow(tr("Lever du soleil"), txtSunrise);
    form->addRow(tr("Coucher du soleil"), txtSunset);
    QHBoxLayout *buttons = NewOkCancelRow(this).Row;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TSunCalendarDialog::SetSunrise(const QTime &time)
{
    txtSunrise->setTime(time);
}

void TSunCalendarDialog::SetSunset(const QTime &time)
{
    txtSunset->setTime(time);
}

// Rebuilds the time from its parts because the picker may hold seconds it does not show. A picker
// set to 06:42:30 gives 06:42:00.
QTime TSunCalendarDialog::GetSunrise() const
{
    return QTime(txtSunrise->time().hour(), txtSunrise->time().minute(), 0);
}

QTime TSunCalendarDialog::GetSunset() const
{
    return QTime(txtSunset->time().hour(), txtSunset->time().minute(), 0);
}

// TSunriseSunsetForm

TSunriseSunsetForm::TSunriseSunsetForm(QWidget *owner, TModule *module)
    : QWidget(owner), m_module(module), m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("SunriseSunsetForm"));
    setWindowTitle(tr("Lever/coucher du soleil"));
    // 1
    m_calendar = &RequirePrograms(module, QStringLiteral("Module does not support Sunrise/Sunset"))
                      ->GetPrograms()
                      .Calendar();

    // The calendar pointer found above refers to an object inside the module's programs, so it is
    // borrowed and edits take effect there directly. The exception for a module without programs
    // comes before the link is added, so a failed construction leaves no link behind.
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    actEditCalendar = new QAction(tr("&Modifier"), this);
    actEditCalendar->setObjectName(QStringLiteral("actEditCalendar"));
    actResetCalendar = new QAction(tr("&Tout réinitialiser"), this);
    actResetCalendar->setObjectName(QStringLiteral("actResetCalendar"));
    for (QAction *action : {actEditCalendar, actResetCalendar}) {
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        bar->addWidget(button);
    }
    bar->addStretch();
    layout->addLayout(bar);

    VTS = new QTreeView(this);
    VTS->setObjectName(QStringLiteral("VTS"));
    m_model = new QStandardItemModel(0, 3, VTS);
    m_model->setHorizontalHeaderLabels({tr("Date"), tr("Lever du soleil"), tr("Coucher du soleil")});
    for (int column = 1; column < 3; ++column)
        m_model->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignCenter);
    VTS->setModel(m_model);
    VTS->setRootIsDecorated(false);
    VTS->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected at once, so the edit handler has to check the number itself.
    VTS->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells are never edited in place. This leaves the double click free to open the dialog, where
    // new times pass the calendar's check.
    VTS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting would break the match between row number and cycle index that the text lookup and
    // the edit handler depend on.
    VTS->setSortingEnabled(false);
    VTS->setColumnWidth(0, 160);
    VTS->setColumnWidth(1, 130);
    layout->addWidget(VTS, 1);

    auto *bottom = new QWidget(this);
    auto *grid = new QGridLayout(bottom);
    auto *title = new QLabel(tr("Lever et coucher du soleil"), bottom);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 3);
    lblSunriseStatus = new QLabel(bottom);
    lblSunriseStatus->setObjectName(QStringLiteral("lblSunriseStatus"));
    lblSunsetStatus = new QLabel(bottom);
    lblSunsetStatus->setObjectName(QStringLiteral("lblSunsetStatus"));
    lblSunriseToday = new QLabel(QStringLiteral("00:00"), bottom);
    lblSunriseToday->setObjectName(QStringLiteral("lblSunriseToday"));
    lblSunsetToday = new QLabel(QStringLiteral("00:00"), bottom);
    lblSunsetToday->setObjectName(QStringLiteral("lblSunsetToday"));
    grid->addWidget(new QLabel(tr("Étapes de programme concernant le lever du soleil"), bottom), 1, 0);
    grid->addWidget(lblSunriseStatus, 1, 1);
    grid->addWidget(lblSunriseToday, 1, 2);
    grid->addWidget(new QLabel(tr("Étapes de programme concernant le coucher du soleil"), bottom), 2, 0);
    grid->addWidget(lblSunsetStatus, 2, 1);
    grid->addWidget(lblSunsetToday, 2, 2);
    auto *info = new QLabel(tr("Le lever et coucher du soleil peuvent être utilisés dans les étapes de programme.") +
                                QStringLiteral("\n\n") +
                                tr("Les actions concernant le lever et coucher du soleil peuvent uniquement être "
                                   "activées et désactivées par des actions, ou dans le dialogue ") +
                                QStringLiteral("\"") + tr("Piloter") + QStringLiteral("\"") +
                                tr(" (clic droite sur le module)."),
                            bottom);
    info->setWordWrap(true);
    grid->addWidget(info, 3, 0, 1, 3);
    layout->addWidget(bottom);

    connect(actEditCalendar, &QAction::triggered, this, [this] { ReportExceptions([this] { actEditCalendarExecute(); }); });
    // Calls the handler directly and not through the action, so the action's enabled state plays
    // no part here.
    connect(VTS, &QTreeView::doubleClicked, this, [this] { ReportExceptions([this] { actEditCalendarExecute(); }); });
    connect(actResetCalendar, &QAction::triggered, this, [this] { ReportExceptions([this] { actResetCalendarExecute(); }); });
    // Must follow setModel, which gives the view a new selection model; a connection made to an
    // earlier one would not see the selections in this table.
    connect(VTS->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { actEditCalendar->setEnabled(VTS->selectionModel()->hasSelection()); });
    // Nothing is selected yet and no signal has been sent, so the initial state is set by hand.
    actEditCalendar->setEnabled(false);

    // 2
    m_moduleLink.OnChange = [this](TModule *) { ReportExceptions([this] { RefreshStatus(); }); };
    m_module->AddLink(&m_moduleLink);
    // 3: row index = cycle index.
    const QIcon picture = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    // Creates the cells without text. All three must exist in each row before RepaintRows runs,
    // since it uses the items without a null check.
    for (int row = 0; row < m_calendar->GetCount(); ++row) {
        QList<QStandardItem *> cells;
        for (int column = 0; column < 3; ++column) {
            auto *cell = new QStandardItem;
            cell->setEditable(false);
            if (column > 0)
                cell->setTextAlignment(Qt::AlignCenter);
            cells << cell;
        }
        cells.front()->setIcon(picture);
        m_model->appendRow(cells);
    }
    RepaintRows();
    // 4
    RefreshStatus();
    RefreshToday();
}

TSunriseSunsetForm::~TSunriseSunsetForm()
{
    m_module->RemoveLink(&m_moduleLink);
}

// The clock must hold a callable, because it is called at once and an empty std::function throws
// when called. A fixed clock makes the times shown for today repeatable.
void TSunriseSunsetForm::SetClock(TClock clock)
{
    m_clock = std::move(clock);
    RefreshToday();
}

// The row is used directly as the cycle index, so it must lie within the calendar's count. Dates
// are shown without the year and with the month name in the default locale, such as "5 mars" in
// French. A column outside 0 to 2 gives an empty string.
QString TSunriseSunsetForm::VTSGetText(int row, int column) const
{
    const TSolarCalendarCycle &cycle = m_calendar->GetCycle(row);
    switch (column) {
    case 0:
        return QLocale().toString(cycle.Date, QStringLiteral("d MMMM"));
    case 1:
        return HourMinute(cycle.Sunrise);
    case 2:
        return HourMinute(cycle.Sunset);
    default:
        return QString();
    }
}

// Rewrites the text of the existing items and adds or removes no rows, so the selection survives
// an edit or a reset. It relies on the number of cycles staying what it was at construction.
void TSunriseSunsetForm::RepaintRows()
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        for (int column = 0; column < 3; ++column)
            m_model->item(row, column)->setText(VTSGetText(row, column));
}

void TSunriseSunsetForm::RefreshStatus()
{
    lblSunriseStatus->setText(ActiveText(m_calendar->SunriseEnabled));
    lblSunsetStatus->setText(ActiveText(m_calendar->SunsetEnabled));
}

// Today's times are calculated from the calendar and the clock. The labels do not follow calendar
// changes by themselves, so each path here that alters the calendar calls this afterwards.
void TSunriseSunsetForm::RefreshToday()
{
    const std::unique_ptr<TSolarCalendarCycle> today = m_calendar->CalculateCycle(true, m_clock());
    lblSunriseToday->setText(HourMinute(today->Sunrise));
    lblSunsetToday->setText(HourMinute(today->Sunset));
}

void TSunriseSunsetForm::actEditCalendarExecute()
{
    const QModelIndexList rows = VTS->selectionModel()->selectedRows();
    // A double click or a selection of several rows can also lead here, so anything other than
    // exactly one row is ignored.
    if (rows.size() != 1)
        return;
    const int index = rows.front().row();
    const TSolarCalendarCycle &cycle = m_calendar->GetCycle(index);
    TSunCalendarDialog dialog(this);
    // The dialog gets the current times and works on them alone; cancelling it leaves the calendar
    // untouched.
    dialog.SetSunrise(cycle.Sunrise);
    dialog.SetSunset(cycle.Sunset);
    if (!IsPositiveResult(ExecModal(dialog)))
        return;
    try {
        // Times the module cannot step to are refused; the calendar stays.
        m_calendar->SetTimes(index, dialog.GetSunrise(), dialog.GetSunset());
    } catch (const Exception &e) {
        // Returning here skips the repaint and the copy, so refused times never reach the other
        // modules.
        ShowErrorMessage(e.Message());
        return;
    }
    // Runs only after the calendar has accepted the times. The table is repainted first, then the
    // other modules receive the same calendar, and today's times are calculated last.
    RepaintRows();
    CopyToOtherModules();
    RefreshToday();
}

void TSunriseSunsetForm::CopyToOtherModules()
{
    // Without a project there are no other modules to reach, and the edit stays in this module.
    TBrindo *engine = m_module->GetBrindo();
    if (!engine)
        return;
    // The form that holds this editor encodes the modules changed here.
    TConfigForm *form = nullptr;
    // Walks up the parent chain to the nearest configuration form. If there is none, the calendars
    // are still copied but no module is marked as changed.
    for (QObject *parent = this->parent(); parent && !form; parent = parent->parent())
        form = dynamic_cast<TConfigForm *>(parent);
    TModules &modules = engine->Modules();
    for (int i = 0; i < modules.GetCount(); ++i) {
        TModule *other = modules.GetItem(i);
        auto *programs = dynamic_cast<IPrograms *>(other);
        // Skips the edited module, which would otherwise copy its calendar onto itself, and
        // modules without programs.
        if (other == m_module || !programs)
            continue;
        // CopyFrom receives the whole calendar, not just the edited point, so differences at other
        // points of the target are not kept apart from this edit.
        programs->GetPrograms().Calendar().CopyFrom(*m_calendar);
        if (form)
            form->MarkModuleChanged(other);
    }
}

void TSunriseSunsetForm::actResetCalendarExecute()
{
    // Any answer other than yes, including closing the question, leaves the calendar as it is.
    if (AskConfirmation(tr("Remettre tous les temps à leurs valeurs par défaut?")) != mrYes)
        return;
    // This module only; the status labels follow at the next module change.
    m_calendar->SetDefaults();
    // The table and today's labels both still show the old calendar, so both are refreshed after
    // the defaults are set.
    RepaintRows();
    RefreshToday();
}
