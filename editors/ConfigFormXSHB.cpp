/*
 * Edits a blind module, with changes reaching it at different moments. Sun offsets, alarm group
 * membership and calendar times are written at once, alarm times and their offsets when the
 * control loses the focus, and the LED option only in SaveToModule(). LoadFromModule() fills the
 * controls under m_loading, so that filling them does not count as editing. The alarm and calendar
 * pages are usable only while an application setting is on, and whether an alarm or sun time is
 * active is merely displayed, refreshed by ModuleChanged().
 */
#include "editors/ConfigFormXSHB.h"

#include "editors/ClockAlarmEditors.h"
#include "editors/ConfigFormBlindV2.h"
#include "editors/FormLabels.h"

#include "app/dialogs/ControlUtils.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "core/SolarCalendar.h"
#include "models/Blind.h"
#include "models/XSHB.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Which field of which alarm an alarm control writes.
enum TAlarmField { afWakeUpTime, afWakeUpOffset, afBedTime, afBedOffset };
// Both marks are set on an alarm control and on its child widgets, so the event filter can tell
// from either which value to write. An object without the index is not an alarm control.
const char *const AlarmIndexProperty = "alarmIndex";
const char *const AlarmFieldProperty = "alarmField";

QSpinBox *OffsetEdit(const QString &name)
{
    auto *edit = new QSpinBox;
    edit->setObjectName(name);
    // The range of a signed byte. A value outside it is clamped by the box: setting 200 leaves
    // 127.
    edit->setRange(-128, 127);
    return edit;
}

QTimeEdit *TimeEdit(const QString &name)
{
    auto *edit = new QTimeEdit;
    edit->setObjectName(name);
    // Hours and minutes on a 24-hour clock, whatever the locale prefers.
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

// A free function has no tr(), so the context is given by hand. It must stay equal to the class
// name, or the translations are not found.
QString ActiveText(bool active)
{
    return active ? QCoreApplication::translate("TConfigFormXSHB", "Actif")
                  : QCoreApplication::translate("TConfigFormXSHB", "Inactif");
}

} // namespace

// ---------------------------------------------------------------------------

TConfigFormXSHB::TConfigFormXSHB(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    setObjectName(QStringLiteral("ConfigFormXSHB"));
    pctrlConfiguration = Own(new QTabWidget(Client()));
    pctrlConfiguration->setObjectName(QStringLiteral("pctrlConfiguration"));
    ClientLayout()->addWidget(pctrlConfiguration);

    // "Général"
    tabGeneral = new QWidget;
    // Pages are created without a parent; addTab() makes the tab widget their owner.
    tabGeneral->setObjectName(QStringLiteral("tabGeneral"));
    chkLedFeedback = new QCheckBox(tr("LED de rétroaction allumé sur positions 0% et 100%"));
    chkLedFeedback->setObjectName(QStringLiteral("chkLedFeedback"));
    auto *generalLayout = new QVBoxLayout(tabGeneral);
    generalLayout->addWidget(chkLedFeedback);
    generalLayout->addStretch();
    pctrlConfiguration->addTab(tabGeneral, tr("Général"));

    // "Programmes"
    tabPrograms = new QWidget;
    tabPrograms->setObjectName(QStringLiteral("tabPrograms"));
    pctrlPrograms = new QTabWidget(tabPrograms);
    pctrlPrograms->setObjectName(QStringLiteral("pctrlPrograms"));
    (new QVBoxLayout(tabPrograms))->addWidget(pctrlPrograms);
    pctrlConfiguration->addTab(tabPrograms, tr("Programmes"));

    tabInfo = new QWidget;
    tabInfo->setObjectName(QStringLiteral("tabInfo"));
    auto *warning = new QLabel(tr("Cette option est obsolète. Veuillez utiliser des étapes de programme sur des modules "
                                  "d'entrées (boutons-poussoir)."));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("background: #fff2c0; border: 1px solid #d0a000; padding: 8px;"));
    chkUsePrograms = new QCheckBox(tr("Je suis conscient de ceci et choisis d'utiliser cette option tout de même"));
    chkUsePrograms->setObjectName(QStringLiteral("chkUsePrograms"));
    // clicked reports the user's action alone, so the setChecked() in LoadFromModule() does not
    // write the setting back.
    connect(chkUsePrograms, &QCheckBox::clicked, this, &TConfigFormXSHB::chkUseProgramsClick);
    auto *infoLayout = new QVBoxLayout(tabInfo);
    infoLayout->addWidget(warning);
    infoLayout->addWidget(NewWordWrapLabel(
        tr("Tout changement à cette option sera perdu quand Tarnwell établit une connexion avec l'installation.\r\n\r\n"
           "Quand un bouton-poussoir est configuré pour activer/désactiver la montée/descente automatique lors du \r\n"
           "lever/coucher de soleil/alarme d'horloge, Tarnwell ne sera plus capable de modifier cette option ici.")));
    infoLayout->addWidget(chkUsePrograms);
    infoLayout->addStretch();
    // EnablePrograms() leaves this page out, so the box that opens the other two can be reached
    // while they are disabled.
    pctrlPrograms->addTab(tabInfo, tr("Info"));

    tabClockAlarms = new QWidget;
    tabClockAlarms->setObjectName(QStringLiteral("tabClockAlarms"));
    auto *alarmsLayout = new QVBoxLayout(tabClockAlarms);
    alarmsLayout->addWidget(NewHeadingLabel(tr("Alertes d'horloge")));
    alarmsLayout->addWidget(NewWordWrapLabel(
        tr("Les alertes d'horloge peuvent être utilisées comme temps relatifs pour monter et descendre les volets. Les "
           "changements pour un membre d'un groupe d'alerte seront appliqués à tous les membres du groupe.\r\n\r\nLa "
           "montée et la descente automatiques des volets peuvent seulement être activées ou désactivées par des "
           "actions, ou dans la fenêtre Piloter (clic droite sur le module).")));
    auto *groups = new QHBoxLayout;
    // The two calls fill Alarms[0] and Alarms[1]; loading, saving and the status texts expect both
    // to exist.
    groups->addWidget(NewAlarmGroup(0));
    groups->addWidget(NewAlarmGroup(1));
    alarmsLayout->addLayout(groups);
    alarmsLayout->addStretch();
    pctrlPrograms->addTab(tabClockAlarms, tr("Alertes d'horloge"));

    tabSunriseSunset = new QWidget;
    tabSunriseSunset->setObjectName(QStringLiteral("tabSunriseSunset"));
    VTS = new QTreeWidget;
    VTS->setObjectName(QStringLiteral("VTS"));
    VTS->setRootIsDecorated(false);
    // Several rows can be marked, but editing takes exactly one.
    VTS->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VTS->setHeaderLabels({tr("Date"), tr("Lever du soleil"), tr("Coucher du soleil")});
    VTS->setColumnWidth(0, 160);
    actEditCalendar = new QAction(tr("&Modifier"), this);
    actEditCalendar->setObjectName(QStringLiteral("actEditCalendar"));
    actResetCalendar = new QAction(tr("&Tout réinitialiser"), this);
    actResetCalendar->setObjectName(QStringLiteral("actResetCalendar"));
    connect(actEditCalendar, &QAction::triggered, this, &TConfigFormXSHB::actEditCalendarExecute);
    connect(actResetCalendar, &QAction::triggered, this, &TConfigFormXSHB::actResetCalendarExecute);
    btnEditCalendar = new QPushButton(actEditCalendar->text());
    btnEditCalendar->setObjectName(QStringLiteral("btnEditCalendar"));
    btnResetCalendar = new QPushButton(actResetCalendar->text());
    btnResetCalendar->setObjectName(QStringLiteral("btnResetCalendar"));
    // The buttons go through the actions, and a disabled action ignores trigger(), so the enabled
    // state is decided in one place.
    connect(btnEditCalendar, &QPushButton::clicked, actEditCalendar, &QAction::trigger);
    connect(btnResetCalendar, &QPushButton::clicked, actResetCalendar, &QAction::trigger);
    // Passes the action's enabled state on to the button. With the button as context, the
    // connection ends when the button is destroyed.
    connect(actEditCalendar, &QAction::changed, btnEditCalendar, [this] {
        btnEditCalendar->setEnabled(actEditCalendar->isEnabled());
    });
    // Whether editing is possible depends on the selection, so each change of it asks for a new
    // check.
    connect(VTS, &QTreeWidget::itemSelectionChanged, this, [this] { ScheduleUpdateActions(); });
    // Goes straight to the handler, which still insists on a single selected row.
    connect(VTS, &QTreeWidget::itemDoubleClicked, this, [this] { actEditCalendarExecute(); });

    auto *sunPanel = new QGroupBox(tr("Lever et coucher du soleil"));
    sunPanel->setObjectName(QStringLiteral("pnlSunriseSunset"));
    lblSunriseStatus = new QLabel;
    lblSunriseStatus->setObjectName(QStringLiteral("lblSunriseStatus"));
    lblSunsetStatus = new QLabel;
    lblSunsetStatus->setObjectName(QStringLiteral("lblSunsetStatus"));
    txtSunriseOffset = OffsetEdit(QStringLiteral("txtSunriseOffset"));
    txtSunsetOffset = OffsetEdit(QStringLiteral("txtSunsetOffset"));
    // The offset reaches the module with each change of the value, except while LoadFromModule()
    // is setting the box.
    connect(txtSunriseOffset, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_loading)
            Blinds().SetSunriseOffset(value);
    });
    connect(txtSunsetOffset, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_loading)
            Blinds().SetSunsetOffset(value);
    });
    auto *sunGrid = new QGridLayout(sunPanel);
    sunGrid->addWidget(new QLabel(tr("Monter au lever du soleil")), 0, 0);
    sunGrid->addWidget(lblSunriseStatus, 0, 1);
    sunGrid->addWidget(new QLabel(tr("Décalage:")), 1, 0);
    sunGrid->addWidget(txtSunriseOffset, 1, 1);
    sunGrid->addWidget(new QLabel(tr("min.")), 1, 2);
    sunGrid->addWidget(new QLabel(tr("Descendre au coucher du soleil")), 2, 0);
    sunGrid->addWidget(lblSunsetStatus, 2, 1);
    sunGrid->addWidget(new QLabel(tr("Décalage:")), 3, 0);
    sunGrid->addWidget(txtSunsetOffset, 3, 1);
    sunGrid->addWidget(new QLabel(tr("min.")), 3, 2);
    sunGrid->addWidget(
        NewWordWrapLabel(
            tr("Le lever et coucher du soleil peuvent être utilisées pour monter et descendre les volets.\r\n\r\n"
               "La montée et la descente automatiques des volets peuvent seulement être activées ou désactivées "
               "par des actions, ou dans la fenêtre Piloter (clic droite sur le module).")),
        4, 0, 1, 3);
    // Row 5 is empty and takes the spare height, which keeps the rows above it together.
    sunGrid->setRowStretch(5, 1);

    auto *calendarButtons = new QHBoxLayout;
    calendarButtons->addWidget(btnEditCalendar);
    calendarButtons->addWidget(btnResetCalendar);
    calendarButtons->addStretch();
    auto *calendarColumn = new QVBoxLayout;
    calendarColumn->addWidget(VTS, 1);
    calendarColumn->addLayout(calendarButtons);
    auto *sunLayout = new QHBoxLayout(tabSunriseSunset);
    sunLayout->addLayout(calendarColumn, 3);
    sunLayout->addWidget(sunPanel, 2);
    pctrlPrograms->addTab(tabSunriseSunset, tr("Lever / coucher du soleil"));

    // The blind tabs, first.
    TBlinds_V2 &blinds = Blinds().Blinds();
    const int count = blinds.GetCount();
    // Each tab is moved to position i as soon as it is added, so the blinds keep their order in
    // front of the others. With two blinds the result is Volet 1, Volet 2, Général, Programmes.
    for (int i = 0; i < count; ++i) {
        TConfigTab tab = AddBlindTab(pctrlConfiguration, module, *blinds.GetItem(i));
        Parts().Add(tab.Control, tab.Part);
        // This index holds only until moveTab(), so the text is set first.
        const int at = pctrlConfiguration->indexOf(tab.Control);
        // A single blind is shown without a number.
        pctrlConfiguration->setTabText(at, count < 2 ? tr("Volet") : tr("Volet") + QStringLiteral(" %1").arg(i + 1));
        pctrlConfiguration->tabBar()->moveTab(at, i);
    }
    // Builds up to 6451 get no general page, whose one control is the LED option. removeTab() does
    // not delete the page, so chkLedFeedback remains a valid pointer.
    if (module->GetBuild() <= 6451)
        pctrlConfiguration->removeTab(pctrlConfiguration->indexOf(tabGeneral));
    // Moving tabs does not change which page is current, so the first one is selected explicitly.
    pctrlConfiguration->setCurrentIndex(0);
    FillCalendarList();
    resize(780, 560);
}

// The index is 0 or 1 and picks the slot in Alarms, while captions and object names count from 1:
// index 1 creates txtBedTime2.
QWidget *TConfigFormXSHB::NewAlarmGroup(int index)
{
    // A reference into the form's own array, so that loading and writing find the controls created
    // here.
    TAlarmControls &c = Alarms[static_cast<size_t>(index)];
    const QString n = QString::number(index + 1);
    auto *group = new QGroupBox(tr("Alerte %1").arg(n));
    c.lblStatus = new QLabel;
    c.lblStatus->setObjectName(QStringLiteral("lblStatusAlarm") + n);
    c.txtWakeUpTime = TimeEdit(QStringLiteral("txtWakeUpTime") + n);
    c.txtWakeUpTimeOffset = OffsetEdit(QStringLiteral("txtWakeUpTimeOffset") + n);
    c.txtBedTime = TimeEdit(QStringLiteral("txtBedTime") + n);
    c.txtBedTimeOffset = OffsetEdit(QStringLiteral("txtBedTimeOffset") + n);
    c.chkGlobal = new QCheckBox(tr("Appartient au groupe d'alerte %1").arg(n));
    c.chkGlobal->setObjectName(QStringLiteral("chkGlobal") + n);
    // Membership is written on the click itself and therefore needs neither the marks nor the
    // event filter.
    connect(c.chkGlobal, &QCheckBox::clicked, this, [this, index](bool on) { AlarmOf(index).Global = on; });

    // Pairs each control with the alarm value it edits. WriteAlarmControl() maps the field back to
    // the same control, so the two must change together.
    const std::pair<QWidget *, TAlarmField> fields[] = {{c.txtWakeUpTime, afWakeUpTime},
                                                        {c.txtWakeUpTimeOffset, afWakeUpOffset},
                                                        {c.txtBedTime, afBedTime},
                                                        {c.txtBedTimeOffset, afBedOffset}};
    for (const auto &[control, field] : fields) {
        control->setProperty(AlarmIndexProperty, index);
        control->setProperty(AlarmFieldProperty, int(field));
        control->installEventFilter(this);
        // The line edit inside a spin or time box receives mouse events of its own, so it carries
        // the same marks and filter as the box. Children that are not widgets are left out.
        for (QObject *child : control->children())
            if (child->isWidgetType()) {
                child->setProperty(AlarmIndexProperty, index);
                child->setProperty(AlarmFieldProperty, int(field));
                child->installEventFilter(this);
            }
    }

    auto *grid = new QGridLayout(group);
    grid->addWidget(c.lblStatus, 0, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Monter/descendre les volets lors d'alerte d'horloge %1").arg(n)), 1, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Heure de lever:")), 2, 0);
    grid->addWidget(c.txtWakeUpTime, 2, 1);
    grid->addWidget(new QLabel(tr("Décalage:")), 3, 0);
    grid->addWidget(c.txtWakeUpTimeOffset, 3, 1);
    grid->addWidget(new QLabel(tr("min.")), 3, 2);
    grid->addWidget(new QLabel(tr("Heure de coucher:")), 4, 0);
    grid->addWidget(c.txtBedTime, 4, 1);
    grid->addWidget(new QLabel(tr("Décalage:")), 5, 0);
    grid->addWidget(c.txtBedTimeOffset, 5, 1);
    grid->addWidget(new QLabel(tr("min.")), 5, 2);
    grid->addWidget(c.chkGlobal, 6, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    return group;
}

// The form works for an XSHB alone: with another module the reference cast throws std::bad_cast.
TXSHB &TConfigFormXSHB::Blinds() const
{
    return dynamic_cast<TXSHB &>(*Module());
}

TAlarm &TConfigFormXSHB::AlarmOf(int index) const
{
    // Index 0 is alarm 1 and any other index alarm 2. Callers assign through the returned
    // reference, so their changes need no separate store.
    return index == 0 ? Blinds().GetAlarm1() : Blinds().GetAlarm2();
}

bool TConfigFormXSHB::eventFilter(QObject *watched, QEvent *event)
{
    // An unmarked object yields an invalid QVariant. Testing that first matters, because toInt()
    // would turn it into 0, the index of alarm 1.
    const QVariant index = watched->property(AlarmIndexProperty);
    if (index.isValid()) {
        // Leaving a control writes it; those of alarm 1 write on a click too.
        if (event->type() == QEvent::FocusOut)
            WriteAlarmControl(watched);
        else if (event->type() == QEvent::MouseButtonRelease && index.toInt() == 0)
            WriteAlarmControl(watched);
    }
    // The event is not swallowed here: the control itself still has to handle the click or the
    // loss of focus.
    return TConfigForm::eventFilter(watched, event);
}

// Copies one value into its alarm. It reads the box kept in Alarms and not the object passed in,
// so a line edit inside the box leads to the same result.
void TConfigFormXSHB::WriteAlarmControl(QObject *control)
{
    // The null test serves SaveToModule(), where no widget may have the focus.
    if (m_loading || !control)
        return;
    const QVariant indexValue = control->property(AlarmIndexProperty);
    // The focused widget can be one without marks, such as the LED box; it is not written here.
    if (!indexValue.isValid())
        return;
    const int index = indexValue.toInt();
    const TAlarmControls &c = Alarms[static_cast<size_t>(index)];
    TAlarm &alarm = AlarmOf(index);
    // Only the one field is written. With index 1, afBedOffset and -15 in the box, BedTime.Offset
    // of alarm 2 becomes -15 and its time stays as it was.
    switch (static_cast<TAlarmField>(control->property(AlarmFieldProperty).toInt())) {
    case afWakeUpTime: alarm.WakeUpTime.Time = c.txtWakeUpTime->time(); break;
    case afWakeUpOffset: alarm.WakeUpTime.Offset = c.txtWakeUpTimeOffset->value(); break;
    case afBedTime: alarm.BedTime.Time = c.txtBedTime->time(); break;
    case afBedOffset: alarm.BedTime.Offset = c.txtBedTimeOffset->value(); break;
    }
}

void TConfigFormXSHB::EnablePrograms(bool enabled)
{
    for (QWidget *tab : {tabClockAlarms, tabSunriseSunset}) {
        SetEnabledRecursive(tab, enabled);
        // The tab is switched along with its contents, so a disabled page cannot be opened either.
        pctrlPrograms->setTabEnabled(pctrlPrograms->indexOf(tab), enabled);
    }
    // Enabling a whole page can also enable the edit button while no row is selected; the
    // scheduled UpdateActions() sets it by the real conditions.
    if (enabled)
        ScheduleUpdateActions();
}

void TConfigFormXSHB::LoadFromModule()
{
    // setValue() emits valueChanged, whose handlers would write the sun offsets back to the module
    // in the middle of loading.
    m_loading = true;
    for (int i = 0; i < 2; ++i) {
        const TAlarm &alarm = AlarmOf(i);
        TAlarmControls &c = Alarms[static_cast<size_t>(i)];
        c.txtWakeUpTime->setTime(alarm.WakeUpTime.Time);
        c.txtWakeUpTimeOffset->setValue(alarm.WakeUpTime.Offset);
        c.txtBedTime->setTime(alarm.BedTime.Time);
        c.txtBedTimeOffset->setValue(alarm.BedTime.Offset);
        c.chkGlobal->setChecked(alarm.Global);
    }
    txtSunsetOffset->setValue(Blinds().GetSunsetOffset());
    txtSunriseOffset->setValue(Blinds().GetSunriseOffset());
    m_loading = false;
    // The option comes from the application's settings and not from the module; without settings
    // it counts as off.
    chkUsePrograms->setChecked(ApplicationSettings && ApplicationSettings->GetUseBlindSunriseSunsetOptions());
    EnablePrograms(chkUsePrograms->isChecked());
    // For earlier builds the box keeps its initial state. SaveToModule() makes the same test, so
    // that state is not written to them.
    if (Module()->GetBuild() >= XSHBLedFeedbackBuild)
        chkLedFeedback->setChecked(Blinds().GetLedFeedback());
}

// Two things can still be missing in the module: the alarm control being edited, as saving need
// not move the focus away from it, and the LED option.
void TConfigFormXSHB::SaveToModule()
{
    // A control still focused is left now.
    WriteAlarmControl(focusWidget());
    if (Module()->GetBuild() >= XSHBLedFeedbackBuild)
        Blinds().SetLedFeedback(chkLedFeedback->isChecked());
}

void TConfigFormXSHB::ModuleChanged(TChangeSender sender)
{
    (void)sender;
    // These four states have no control in this form, so they are read again on each change,
    // whoever caused it.
    Alarms[0].lblStatus->setText(ActiveText(Blinds().GetAlarm1().Enabled));
    Alarms[1].lblStatus->setText(ActiveText(Blinds().GetAlarm2().Enabled));
    lblSunriseStatus->setText(ActiveText(Blinds().GetSolarCalendar().SunriseEnabled));
    lblSunsetStatus->setText(ActiveText(Blinds().GetSolarCalendar().SunsetEnabled));
}

void TConfigFormXSHB::UpdateActions()
{
    TConfigForm::UpdateActions();
    // Three conditions must hold together: a selected row, an enabled page and the option switched
    // on.
    actEditCalendar->setEnabled(!VTS->selectedItems().isEmpty() && tabSunriseSunset->isEnabled()
                                && chkUsePrograms->isChecked());
    // The action signals only its own changes. Switching the whole page can alter the button while
    // the action stays the same, so the button is set directly as well.
    btnEditCalendar->setEnabled(actEditCalendar->isEnabled());
}

void TConfigFormXSHB::FillCalendarList()
{
    // Rows are built once from the constructor; editing and resetting change only their texts.
    VTS->clear();
    const TSolarCalendar &calendar = Blinds().GetSolarCalendar();
    for (int i = 0; i < calendar.GetCount(); ++i) {
        auto *row = new QTreeWidgetItem(VTS);
        // The row carries the index of its cycle, which painting and editing use instead of the
        // row's position.
        row->setData(0, Qt::UserRole, i);
        row->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogInfoView));
    }
    // The texts come from the same code that refreshes them after an edit.
    RepaintCalendar();
}

// Rewrites the texts of the existing rows, so the selection survives an edit or a reset.
void TConfigFormXSHB::RepaintCalendar()
{
    const TSolarCalendar &calendar = Blinds().GetSolarCalendar();
    const QLocale locale;
    for (int i = 0; i < VTS->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = VTS->topLevelItem(i);
        const TSolarCalendarCycle &cycle = calendar.GetCycle(row->data(0, Qt::UserRole).toInt());
        // The month is written in the default locale's language. The times beside it use hh
        // without AM/PM, which runs from 00 to 23, so half past nine in the evening reads 21:30.
        row->setText(0, locale.toString(cycle.Date, QStringLiteral("d MMMM yyyy")));
        row->setText(1, cycle.Sunrise.toString(QStringLiteral("hh:mm")));
        row->setText(2, cycle.Sunset.toString(QStringLiteral("hh:mm")));
    }
}

void TConfigFormXSHB::actEditCalendarExecute()
{
    const QList<QTreeWidgetItem *> rows = VTS->selectedItems();
    // The action is enabled for several rows too, but the dialog holds a single pair of times, so
    // any number other than one does nothing.
    if (rows.size() != 1)
        return;
    // A reference into the module's calendar, held while the dialog is open; the cycle must stay
    // in place until the new times are assigned.
    TSolarCalendarCycle &cycle = Blinds().GetSolarCalendar().GetCycle(rows.front()->data(0, Qt::UserRole).toInt());
    TSunCalendarDialog dialog(this);
    dialog.SetSunrise(cycle.Sunrise);
    dialog.SetSunset(cycle.Sunset);
    // Cancelling leaves the cycle untouched, since the dialog worked on copies of its times.
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // Only the two times are replaced; the date belongs to the cycle and cannot be edited.
    cycle.Sunrise = dialog.GetSunrise();
    cycle.Sunset = dialog.GetSunset();
    RepaintCalendar();
}

void TConfigFormXSHB::actResetCalendarExecute()
{
    // The reset covers the whole calendar and not just the selected rows, so it asks first.
    if (AskConfirmation(tr("Remettre tous les temps à leurs valeurs par défaut?")) != mrYes)
        return;
    Blinds().GetSolarCalendar().SetDefaults();
    RepaintCalendar();
}

void TConfigFormXSHB::chkUseProgramsClick()
{
    // Stored for the application, so the next form opened starts with the same choice. Without
    // settings, the click still switches the pages of this form.
    if (ApplicationSettings)
        ApplicationSettings->SetUseBlindSunriseSunsetOptions(chkUsePrograms->isChecked());
    EnablePrograms(chkUsePrograms->isChecked());
}
