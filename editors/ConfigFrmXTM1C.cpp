/*
 * Builds the tabbed settings form of a TXTM1C thermostat controller and moves values between its
 * widgets and the module. LoadFromModule fills the tabs and SaveToModule writes the plain settings
 * back, while zone names, sensor programs and program steps are changed in the module as soon as
 * the user edits them. Selecting a sensor or a zone hands its step list to a shared frame class,
 * which edits the list and calls OnChange so that the form repaints the step counts. Rows stand
 * for zones and steps by their index, so list order and module order must agree.
 */
#include "editors/ConfigFrmXTM1C.h"

#include "editors/DisplayTexts.h"
#include "editors/ProgramStepDialog.h"

#include "app/dialogs/CaptionDelegate.h"
#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "core/Brindo.h"
#include "core/Modules.h"
#include "core/ProgramSteps.h"
#include "models/TemperatureController.h"
#include "models/TemperatureSensor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int DayColumnCount = 7;
// Columns 0 and 1 hold the mode and the time, so day 0 falls in column 2 and day 6 in column 8.
constexpr int FirstDayColumn = 2;
// Upper end of the contrast and backlight sliders. LoadFromModule clamps to the same bound, and
// SaveToModule relies on that to tell an untouched slider from a moved one.
constexpr int SliderMax = 74;
const QColor GreyText(128, 128, 128);

QTimeEdit *NewTimeEdit(QWidget *parent, const char *name)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

QSlider *NewSlider(QWidget *parent, const char *name)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(0, SliderMax);
    return slider;
}

// The pictures of the four thermostat modes: a coloured disc each
// (frost protection, night, day, comfort).
QIcon ModePicture(int mode)
{
    static const QColor colours[] = {QColor(0x5B, 0x9B, 0xD5), QColor(0x44, 0x44, 0x99), QColor(0xF2, 0xC0, 0x3A),
                                     QColor(0xE0, 0x6C, 0x2B)};
    QPixmap pixmap(14, 14);
    // A new pixmap has undefined content, so it is cleared to transparent before the disc is
    // drawn; otherwise the corners could show stray pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A mode outside 0 to 3 falls back to the first colour instead of reading past the array: mode
    // 2 takes the third entry, mode 7 the first.
    painter.setBrush(colours[mode >= 0 && mode <= 3 ? mode : 0]);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 12, 12);
    return QIcon(pixmap);
}

QAction *NewAction(QObject *owner, const QString &caption, const char *name, const QString &hint)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    return action;
}

// The button takes its text, tooltip and enabled state from the action, so UpdateActions has to
// switch the action alone and the button follows.
QToolButton *ActionButton(QWidget *parent, QAction *action)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

// TProgramStepsOverviewFrame

const QColor TProgramStepsOverviewFrame::DayColor(0x88, 0xC5, 0x85);

TProgramStepsOverviewFrame::TProgramStepsOverviewFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ProgramStepsOverviewFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(tr("Etapes de programme"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *bar = new QHBoxLayout;
    // Appends to the bar as it creates, so the order of the calls below is the order of the
    // buttons from left to right.
    auto newButton = [&](const QString &caption, const char *name, const QString &hint) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(hint);
        bar->addWidget(button);
        return button;
    };
    btnAddProgramStep = newButton(tr("&Ajouter"), "btnAddProgramStep", tr("Ajouter une étape au programme sélectionné"));
    btnDeleteProgramStep =
        newButton(tr("&Supprimer"), "btnDeleteProgramStep", tr("Effacer l'étape de programme sélectionnée"));
    btnEditProgramStep =
        newButton(tr("&Modifier"), "btnEditProgramStep", tr("Modifier l'étape de programme sélectionnée"));
    btnClearProgramStep =
        newButton(tr("Tout &effacer"), "btnClearProgramStep", tr("Supprimer toutes les étapes pour ce programme"));
    bar->addStretch();
    layout->addLayout(bar);

    VTP = new QTreeWidget(this);
    VTP->setObjectName(QStringLiteral("VTP"));
    VTP->setRootIsDecorated(false);
    VTP->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList headers{tr("Fonctionnement"), tr("Heure")};
    headers << tr("lun") << tr("mar") << tr("mer") << tr("jeu") << tr("ven") << tr("sam") << tr("dim");
    VTP->setHeaderLabels(headers);
    VTP->setColumnWidth(0, 120);
    VTP->setColumnWidth(1, 50);
    for (int day = 0; day < DayColumnCount; ++day)
        VTP->setColumnWidth(FirstDayColumn + day, 34);
    layout->addWidget(VTP);

    // Adapts a handler to a signal and passes its exceptions to ReportExceptions, because Qt does
    // not support exceptions leaving a slot. The inner lambda takes no arguments, which lets it
    // serve both clicked and itemDoubleClicked.
    auto guarded = [this](void (TProgramStepsOverviewFrame::*handler)()) {
        return [this, handler] { ReportExceptions([&] { (this->*handler)(); }); };
    };
    connect(btnAddProgramStep, &QPushButton::clicked, this, guarded(&TProgramStepsOverviewFrame::btnAddProgramStepClick));
    connect(btnEditProgramStep, &QPushButton::clicked, this,
            guarded(&TProgramStepsOverviewFrame::btnEditProgramStepClick));
    connect(btnDeleteProgramStep, &QPushButton::clicked, this,
            guarded(&TProgramStepsOverviewFrame::btnDeleteProgramStepClick));
    connect(btnClearProgramStep, &QPushButton::clicked, this,
            guarded(&TProgramStepsOverviewFrame::btnClearProgramStepClick));
    // A double click does not pass through the Modify button, so its enabled state offers no
    // protection here; the handler does its own checks for a selected step.
    connect(VTP, &QTreeWidget::itemDoubleClicked, this, guarded(&TProgramStepsOverviewFrame::btnEditProgramStepClick));
    connect(VTP, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    Rebuild();
}

// Shows another step list, or none when steps is null. The frame keeps the bare pointer and does
// not own the list, so a caller must pass null or another list before the current one goes away,
// as actRemoveSensorProgramExecute does.
void TProgramStepsOverviewFrame::SetSteps(TProgramSteps *steps)
{
    m_steps = steps;
    Rebuild();
}

// Recreates the rows from the step list, row i for step i, which is the mapping SelectedStep
// depends on. The selection is lost on the way. It has to run after every change to the list, and
// it also tells the owner through OnChange, even when SetSteps merely switched to another list.
void TProgramStepsOverviewFrame::Rebuild()
{
    VTP->clear();
    if (m_steps) {
        for (int i = 0; i < m_steps->GetCount(); ++i) {
            const TProgramStep *step = m_steps->GetItem(i);
            auto *item = new QTreeWidgetItem(VTP);
            item->setText(0, ThermostatModeName(step->Mode));
            item->setIcon(0, ModePicture(step->Mode));
            item->setText(1, step->Time.toString(QStringLiteral("HH:mm")));
            // Bit 0 of the mask is the first day column (lun) and bit 6 the last (dim). A mask of
            // 96 has bits 5 and 6 set, which colours columns 7 and 8, sam and dim.
            const std::uint8_t days = step->GetDayMask();
            for (int day = 0; day < DayColumnCount; ++day)
                if (days >> day & 1)
                    item->setBackground(FirstDayColumn + day, DayColor);
        }
    }
    // With the rows gone nothing is selected, so Modify and Delete go grey here until the user
    // picks a row again.
    UpdateButtons();
    if (OnChange)
        OnChange();
}

// Clear depends on there being rows, not on a selection. Add stays enabled when the list is full,
// so that a click can explain the limit instead of leaving a grey button without a reason.
void TProgramStepsOverviewFrame::UpdateButtons()
{
    const bool selected = SelectedStep() != nullptr;
    btnAddProgramStep->setEnabled(m_steps != nullptr);
    btnEditProgramStep->setEnabled(selected);
    btnDeleteProgramStep->setEnabled(selected);
    btnClearProgramStep->setEnabled(VTP->topLevelItemCount() > 0);
}

// Turns the selected row back into a step by its index. Gives null without a list, without a
// selection, or when the row lies beyond the step count, so callers need just one null check.
TProgramStep *TProgramStepsOverviewFrame::SelectedStep() const
{
    if (!m_steps)
        return nullptr;
    const QList<QTreeWidgetItem *> selected = VTP->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int row = VTP->indexOfTopLevelItem(selected.front());
    return row >= 0 && row < m_steps->GetCount() ? m_steps->GetItem(row) : nullptr;
}

void TProgramStepsOverviewFrame::btnAddProgramStepClick()
{
    if (!m_steps || !m_module)
        return;
    // The limit is tested before the dialog opens, so the user does not fill in a step that cannot
    // be stored. The mode decides whether the message speaks of a sensor or a zone.
    if (m_steps->GetCount() >= m_steps->GetMaxCount()) {
        ShowErrorMessage(m_mode == SensorMode
                             ? tr("Nombre maximum d'étapes de programme atteintes (%1 par capteur) pour ce capteur")
                                   .arg(m_steps->GetMaxCount())
                             : tr("Nombre maximal d'étapes de programme atteintes (%1 par zone) pour cette zone")
                                   .arg(m_steps->GetMaxCount()));
        return;
    }
    TProgramStepDialog dialog(this, *m_module);
    if (!IsPositiveResult(ExecModal(dialog)))
        return;
    // The step is created after the dialog is accepted, so cancelling leaves no empty entry
    // behind. Rebuild then reads the whole list again and is right wherever Add places the new
    // step.
    dialog.SaveStep(*m_steps->Add());
    Rebuild();
}

// Runs for the Modify button and for a double click in the list. The dialog is filled from the
// step and written back on acceptance, so cancelling leaves the step as it was.
void TProgramStepsOverviewFrame::btnEditProgramStepClick()
{
    TProgramStep *step = SelectedStep();
    if (!step || !m_module)
        return;
    TProgramStepDialog dialog(this, *m_module);
    dialog.LoadStep(*step);
    if (!IsPositiveResult(ExecModal(dialog)))
        return;
    dialog.SaveStep(*step);
    Rebuild();
}

void TProgramStepsOverviewFrame::btnDeleteProgramStepClick()
{
    TProgramStep *step = SelectedStep();
    if (!step)
        return;
    if (!IsPositiveResult(AskConfirmation(tr("Etes-vous sûr de vouloir supprimer cette étape de programme?"))))
        return;
    // The step pointer must not be used after this call. Rebuild follows at once, because the rows
    // below the removed one would otherwise point at the wrong steps.
    m_steps->Remove(step);
    Rebuild();
}

void TProgramStepsOverviewFrame::btnClearProgramStepClick()
{
    if (!m_steps)
        return;
    // Asks first, since clearing empties the module's own list directly and not a copy held by the
    // form.
    if (!IsPositiveResult(AskConfirmation(tr("Supprimer toutes les étapes de programme?"))))
        return;
    m_steps->Clear();
    Rebuild();
}

// TZoneSelectionDialog

TZoneSelectionDialog::TZoneSelectionDialog(QWidget *owner, const QStringList &zoneNames) : QDialog(owner)
{
    // The position in the combo box serves as the zone number, so zoneNames must start with zone 0
    // and leave no zone out, as ZoneNames provides it.
    setObjectName(QStringLiteral("ZoneSelectionDialog"));
    setWindowTitle(tr("Sélectionnez une zone"));
    cbZone = new QComboBox(this);
    cbZone->setObjectName(QStringLiteral("cbZone"));
    cbZone->addItems(zoneNames);
    QHBoxLayout *buttons = NewOkCancelRow(this).Row;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cbZone);
    layout->addLayout(buttons);
}

int TZoneSelectionDialog::GetZone() const
{
    return cbZone->currentIndex();
}

// A zone outside the list selects entry 0: with eight names, 7 is kept while 8 and -1 both become
// 0. If the list is empty there is nothing to select and GetZone returns -1.
void TZoneSelectionDialog::SetZone(int zone)
{
    cbZone->setCurrentIndex(zone >= 0 && zone < cbZone->count() ? zone : 0);
}

// TConfigFormXTM1C

TConfigFormXTM1C::TConfigFormXTM1C(QWidget *owner, TModule *module)
    : TConfigForm(owner, module), m_controller(&dynamic_cast<TXTM1C &>(*module))
{
    // The cast above works on a reference, so a module of another class throws std::bad_cast here
    // instead of leaving a null controller for later methods to trip over.
    setObjectName(QStringLiteral("ConfigFormXTM1C"));
    pcMain = Own(new QTabWidget(Client()));
    pcMain->setObjectName(QStringLiteral("pcMain"));
    ClientLayout()->addWidget(pcMain);

    // Général
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("tsGeneral"));
    pcMain->addTab(general, tr("Général"));
    auto *generalLayout = new QVBoxLayout(general);
    auto *security = new QGroupBox(tr("Sécurité"), general);
    auto *securityLayout = new QHBoxLayout(security);
    chkPinCode = new QCheckBox(tr("Code PIN:"), security);
    chkPinCode->setObjectName(QStringLiteral("chkPinCode"));
    txtPinCode = new QLineEdit(security);
    txtPinCode->setObjectName(QStringLiteral("txtPinCode"));
    txtPinCode->setMaxLength(TXTM1C::PinCodeLength);
    // The module takes up to four digits, nothing else.
    txtPinCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), txtPinCode));
    securityLayout->addWidget(chkPinCode);
    securityLayout->addWidget(txtPinCode);
    securityLayout->addStretch();
    generalLayout->addWidget(security);
    auto *settings = new QGroupBox(tr("Général"), general);
    auto *settingsLayout = new QFormLayout(settings);
    cbTemperatureUnit = new QComboBox(settings);
    cbTemperatureUnit->setObjectName(QStringLiteral("cbTemperatureUnit"));
    // The order matters: LoadFromModule uses the module's unit as the index, and SaveToModule
    // reads index 1 as Fahrenheit.
    cbTemperatureUnit->addItems({tr("Celsius"), tr("Fahrenheit")});
    cbLanguage = new QComboBox(settings);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    settingsLayout->addRow(tr("Unité température:"), cbTemperatureUnit);
    settingsLayout->addRow(tr("Langue"), cbLanguage);
    generalLayout->addWidget(settings);
    auto *battery = new QGroupBox(tr("Pile"), general);
    auto *batteryLayout = new QVBoxLayout(battery);
    chkLowBatteryWarning = new QCheckBox(tr("Afficher alerte pile faible"), battery);
    chkLowBatteryWarning->setObjectName(QStringLiteral("chkLowBatteryWarning"));
    batteryLayout->addWidget(chkLowBatteryWarning);
    generalLayout->addWidget(battery);
    generalLayout->addStretch();

    // Ecran LCD
    auto *lcd = new QWidget;
    lcd->setObjectName(QStringLiteral("tsLcd"));
    pcMain->addTab(lcd, tr("Ecran LCD"));
    auto *lcdLayout = new QVBoxLayout(lcd);
    auto *screen = new QGroupBox(tr("Ecran LCD"), lcd);
    auto *screenLayout = new QHBoxLayout(screen);
    trContrastValue = NewSlider(screen, "trContrastValue");
    lblContrastValue = new QLabel(screen);
    lblContrastValue->setObjectName(QStringLiteral("lblContrastValue"));
    screenLayout->addWidget(new QLabel(tr("Contraste:"), screen));
    screenLayout->addWidget(trContrastValue, 1);
    screenLayout->addWidget(lblContrastValue);
    lcdLayout->addWidget(screen);
    auto *timers = new QGroupBox(tr("Minuteur rétroéclairage LCD"), lcd);
    auto *timersLayout = new QGridLayout(timers);
    trBacklight1Value = NewSlider(timers, "trBacklight1Value");
    trBacklight2Value = NewSlider(timers, "trBacklight2Value");
    lblBacklight1Value = new QLabel(timers);
    lblBacklight2Value = new QLabel(timers);
    tBacklight1 = NewTimeEdit(timers, "tBacklight1");
    tBacklight2 = NewTimeEdit(timers, "tBacklight2");
    // Row 0 edits the module's DayTimer and row 1 its NightTimer; the pairing is made in
    // LoadFromModule and SaveToModule and must stay the same in both.
    int row = 0;
    for (auto [slider, label, time] : {std::tuple{trBacklight1Value, lblBacklight1Value, tBacklight1},
                                       std::tuple{trBacklight2Value, lblBacklight2Value, tBacklight2}}) {
        timersLayout->addWidget(new QLabel(tr("Intensité:"), timers), row, 0);
        timersLayout->addWidget(slider, row, 1);
        timersLayout->addWidget(label, row, 2);
        timersLayout->addWidget(new QLabel(tr("à"), timers), row, 3);
        timersLayout->addWidget(time, row, 4);
        ++row;
    }
    lcdLayout->addWidget(timers);
    lcdLayout->addStretch();

    // Capteurs
    auto *sensors = new QWidget;
    sensors->setObjectName(QStringLiteral("tsSensors"));
    pcMain->addTab(sensors, tr("Capteurs"));
    auto *sensorsLayout = new QHBoxLayout(sensors);
    auto *sensorSide = new QVBoxLayout;
    // The actions belong to the form and the tool buttons merely show them. UpdateActions enables
    // them according to the selected row and whether that sensor has a program.
    actAddSensorProgram = NewAction(this, tr("&Afficher"), "actAddSensorProgram", tr("Ajouter capteur"));
    actRemoveSensorProgram =
        NewAction(this, tr("&Masquer"), "actRemoveSensorProgram", tr("Supprimer capteur sélectionné"));
    actChangeZone =
        NewAction(this, tr("&Modifier zone"), "actChangeZone", tr("Modifier la zone du capteur sélectionné"));
    auto *sensorBar = new QHBoxLayout;
    for (QAction *action : {actAddSensorProgram, actRemoveSensorProgram, actChangeZone})
        sensorBar->addWidget(ActionButton(sensors, action));
    sensorBar->addStretch();
    sensorSide->addLayout(sensorBar);
    VTS = new QTreeWidget(sensors);
    VTS->setObjectName(QStringLiteral("VTS"));
    VTS->setRootIsDecorated(false);
    VTS->setHeaderLabels({tr("Capteur"), tr("Zone"), tr("Etapes°")});
    VTS->setColumnWidth(0, 170);
    sensorSide->addWidget(VTS);
    sensorsLayout->addLayout(sensorSide, 1);
    SensorProgramSteps = new TProgramStepsOverviewFrame(sensors);
    SensorProgramSteps->setObjectName(QStringLiteral("SensorProgramSteps"));
    sensorsLayout->addWidget(SensorProgramSteps, 1);

    // Zones
    auto *zones = new QWidget;
    zones->setObjectName(QStringLiteral("tsZones"));
    pcMain->addTab(zones, tr("Zones"));
    auto *zonesLayout = new QHBoxLayout(zones);
    auto *zoneSide = new QVBoxLayout;
    actRenameZoneProgram =
        NewAction(this, tr("&Renommer"), "actRenameZoneProgram", tr("Renommer zone sélectionnée"));
    auto *renameButton = ActionButton(zones, actRenameZoneProgram);
    renameButton->setToolTip(tr("Renommer ce programme de zone"));
    auto *zoneBar = new QHBoxLayout;
    zoneBar->addWidget(renameButton);
    zoneBar->addStretch();
    zoneSide->addLayout(zoneBar);
    VTZ = new QTreeWidget(zones);
    VTZ->setObjectName(QStringLiteral("VTZ"));
    VTZ->setRootIsDecorated(false);
    VTZ->setHeaderLabels({tr("Zone"), tr("Etapes°")});
    VTZ->setColumnWidth(0, 170);
    // Neither a double click nor a key starts editing; a rename begins with editItem in
    // actRenameZoneProgramExecute, which can first refuse row 0.
    VTZ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A zone's name takes no more characters than the controller keeps of it.
    VTZ->setItemDelegateForColumn(
        0, new TCaptionDelegate([](const QModelIndex &) { return TXTM1C::ZoneNameLength; }, VTZ));
    zoneSide->addWidget(VTZ);
    zonesLayout->addLayout(zoneSide, 1);
    ZoneProgramSteps = new TProgramStepsOverviewFrame(zones);
    ZoneProgramSteps->setObjectName(QStringLiteral("ZoneProgramSteps"));
    zonesLayout->addWidget(ZoneProgramSteps, 1);

    // Horloge
    auto *clock = new QWidget;
    clock->setObjectName(QStringLiteral("tsClock"));
    pcMain->addTab(clock, tr("Horloge"));
    auto *clockLayout = new QVBoxLayout(clock);
    auto *clockText = new QLabel(
        tr("Toutes les 17 heures, le système synchronise les horloges de tous les modules avec l'horloge mère."), clock);
    clockText->setWordWrap(true);
    clockLayout->addWidget(clockText);
    chkMasterClock = new QCheckBox(tr("Horloge mère"), clock);
    chkMasterClock->setObjectName(QStringLiteral("chkMasterClock"));
    clockLayout->addWidget(chkMasterClock);
    clockLayout->addStretch();

    // Alertes
    auto *alarms = new QWidget;
    alarms->setObjectName(QStringLiteral("tsAlarms"));
    pcMain->addTab(alarms, tr("Alertes"));
    auto *alarmsLayout = new QVBoxLayout(alarms);
    auto *alarmsTitle = new QLabel(tr("Alertes"), alarms);
    QFont bold = alarmsTitle->font();
    bold.setBold(true);
    alarmsTitle->setFont(bold);
    alarmsLayout->addWidget(alarmsTitle);
    auto *alarmsText = new QLabel(tr("Ces alertes peuvent être utilisées comme heures relatives pour les étapes de "
                                     "programme. Une modification apportée dans le groupe sera appliquée à chacun des "
                                     "membres de ce groupe."),
                                  alarms);
    alarmsText->setWordWrap(true);
    alarmsLayout->addWidget(alarmsText);
    auto *alarm = new QGroupBox(tr("Alerte 1"), alarms);
    auto *alarmLayout = new QFormLayout(alarm);
    tWakeUpTime = NewTimeEdit(alarm, "tWakeUpTime");
    tBedTime = NewTimeEdit(alarm, "tBedTime");
    alarmLayout->addRow(tr("Heure de lever:"), tWakeUpTime);
    alarmLayout->addRow(tr("Heure de coucher:"), tBedTime);
    chkAlarmsEnabled = new QCheckBox(tr("Alerte 1 activée"), alarm);
    chkAlarmsEnabled->setObjectName(QStringLiteral("chkAlarmsEnabled"));
    chkSyncAlarms = new QCheckBox(tr("Appartient au groupe d'alerte 1"), alarm);
    chkSyncAlarms->setObjectName(QStringLiteral("chkSyncAlarms"));
    alarmLayout->addRow(chkAlarmsEnabled);
    alarmLayout->addRow(chkSyncAlarms);
    alarmsLayout->addWidget(alarm);
    alarmsLayout->addStretch();

    // The constructor's own steps: the languages, the two frames' modes.
    cbLanguage->addItems(DisplayTexts().ThermostatLanguageNames);
    // The mode picks the wording of the message shown when a list has reached its maximum number
    // of steps.
    SensorProgramSteps->SetMode(TProgramStepsOverviewFrame::SensorMode);
    ZoneProgramSteps->SetMode(TProgramStepsOverviewFrame::ZoneMode);

    // Besides reporting exceptions, this asks for an update of the actions after the handler,
    // because handlers change the selection's program and with it which actions make sense.
    auto guarded = [this](void (TConfigFormXTM1C::*handler)()) {
        return [this, handler] {
            ReportExceptions([&] { (this->*handler)(); });
            ScheduleUpdateActions();
        };
    };
    connect(actAddSensorProgram, &QAction::triggered, this, guarded(&TConfigFormXTM1C::actAddSensorProgramExecute));
    connect(actRemoveSensorProgram, &QAction::triggered, this,
            guarded(&TConfigFormXTM1C::actRemoveSensorProgramExecute));
    connect(actChangeZone, &QAction::triggered, this, guarded(&TConfigFormXTM1C::actChangeZoneExecute));
    connect(actRenameZoneProgram, &QAction::triggered, this, guarded(&TConfigFormXTM1C::actRenameZoneProgramExecute));
    connect(VTS, &QTreeWidget::itemSelectionChanged, this, guarded(&TConfigFormXTM1C::SensorSelected));
    connect(VTZ, &QTreeWidget::itemSelectionChanged, this, guarded(&TConfigFormXTM1C::ZoneSelected));
    // itemChanged also fires when code sets a text or flag, not just when the user types.
    // BuildZoneList and PaintZoneRow therefore block the tree's signals, or painting a row would
    // write its text back as the zone's name.
    connect(VTZ, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // The new text of an in-place rename becomes the zone's name.
        TZoneProgram *zone = ZoneOf(item);
        // Column 1 holds the step count and row 0 has a fixed name, so neither may reach the
        // zone's Name.
        if (column == 0 && zone && VTZ->indexOfTopLevelItem(item) > 0)
            zone->Name = item->text(0);
    });
    // The percentage labels are set in UpdateActions, so calling it on each move keeps the numbers
    // in step with the sliders.
    for (QSlider *slider : {trContrastValue, trBacklight1Value, trBacklight2Value})
        connect(slider, &QSlider::valueChanged, this, [this] { UpdateActions(); });
    connect(chkAlarmsEnabled, &QCheckBox::toggled, this, [this] { UpdateActions(); });
    connect(chkPinCode, &QCheckBox::toggled, this, [this] { UpdateActions(); });
}

// Copies the module's settings into the widgets, then builds both lists. The step frames receive
// the module as well, since without it their add and edit handlers return at once.
void TConfigFormXTM1C::LoadFromModule()
{
    TXTM1C &c = *m_controller;
    txtPinCode->setText(c.GetPinCode());
    // The module keeps no separate switch for the code: the box is ticked exactly when a PIN is
    // stored, and SaveToModule clears the PIN when it is unticked.
    chkPinCode->setChecked(!c.GetPinCode().isEmpty());
    // A language the list does not know shows no choice and stays as it is.
    cbLanguage->setCurrentIndex(c.HasUnknownLanguage() ? -1 : c.GetLanguage());
    chkLowBatteryWarning->setChecked(c.LowBatteryWarning);
    chkMasterClock->setChecked(c.SyncClock);
    chkSyncAlarms->setChecked(c.SyncAlarms);
    chkAlarmsEnabled->setChecked(c.AlarmsEnabled);
    cbTemperatureUnit->setCurrentIndex(c.TemperatureUnit);
    tWakeUpTime->setTime(c.WakeUpTime);
    tBedTime->setTime(c.BedTime);
    // Keeps what the slider can show as the value to compare with on saving. A stored 90 shows as
    // 74 and is remembered as 74; if the slider still reads 74 on saving, the module keeps its 90,
    // while a move to 60 writes 60.
    m_loadedDayValue = std::clamp(c.DayTimer.Value, 0, SliderMax);
    m_loadedNightValue = std::clamp(c.NightTimer.Value, 0, SliderMax);
    trBacklight1Value->setValue(m_loadedDayValue);
    trBacklight2Value->setValue(m_loadedNightValue);
    tBacklight1->setTime(c.DayTimer.Time);
    tBacklight2->setTime(c.NightTimer.Time);
    m_loadedContrast = std::clamp(c.GetContrast(), 0, SliderMax);
    trContrastValue->setValue(m_loadedContrast);
    BuildZoneList();
    BuildSensorList();
    ZoneProgramSteps->SetModule(m_controller);
    SensorProgramSteps->SetModule(m_controller);
    // Adding or removing steps changes the count shown beside the zone or sensor, so the frames'
    // callbacks repaint those rows. They repaint instead of rebuilding, which would drop the
    // selection the frame is working on.
    ZoneProgramSteps->OnChange = [this] { RepaintZoneList(); };
    SensorProgramSteps->OnChange = [this] { RepaintSensorList(); };
}

// Writes the plain settings back. Zone names, sensor programs and steps are absent on purpose of
// the design: their handlers have already changed the module.
void TConfigFormXTM1C::SaveToModule()
{
    TXTM1C &c = *m_controller;
    // An unticked box means no PIN, whatever the field still contains: with 1234 typed and the box
    // off, the PIN compared and stored is empty.
    const QString pin = chkPinCode->isChecked() ? txtPinCode->text() : QString();
    if (pin != c.GetPinCode())
        c.SetPinCode(pin);
    c.AlarmsEnabled = chkAlarmsEnabled->isChecked();
    // Values beyond what a track bar shows are written back only once moved.
    if (trContrastValue->value() != m_loadedContrast)
        c.SetContrast(trContrastValue->value());
    c.WakeUpTime = tWakeUpTime->time();
    c.BedTime = tBedTime->time();
    c.SyncAlarms = chkSyncAlarms->isChecked();
    c.SyncClock = chkMasterClock->isChecked();
    c.LowBatteryWarning = chkLowBatteryWarning->isChecked();
    // Any index other than 1, including -1 for no choice, is stored as Celsius.
    c.TemperatureUnit = cbTemperatureUnit->currentIndex() == 1 ? tuFahrenheit : tuCelcius;
    // No choice (-1) leaves the language alone, which preserves one the list does not know. While
    // the stored language is unknown, a choice is written even if its index equals what
    // GetLanguage returns, because that number cannot be trusted to mean the same language.
    if (cbLanguage->currentIndex() >= 0 && (c.HasUnknownLanguage() || cbLanguage->currentIndex() != c.GetLanguage()))
        c.SetLanguage(static_cast<TModuleLanguageOld>(cbLanguage->currentIndex()));
    // Times are written back unconditionally, whereas the value beside each is written only if its
    // slider differs from the loaded position.
    c.DayTimer.Time = tBacklight1->time();
    if (trBacklight1Value->value() != m_loadedDayValue)
        c.DayTimer.Value = trBacklight1Value->value();
    c.NightTimer.Time = tBacklight2->time();
    if (trBacklight2Value->value() != m_loadedNightValue)
        c.NightTimer.Value = trBacklight2Value->value();
}

// Brings labels and enabled states in line with the widgets, the selection and the module. It
// changes no settings, so it can run after any event, and it reads widgets from several tabs, so
// they must exist before the first call.
void TConfigFormXTM1C::UpdateActions()
{
    TConfigForm::UpdateActions();
    tWakeUpTime->setEnabled(chkAlarmsEnabled->isChecked());
    tBedTime->setEnabled(chkAlarmsEnabled->isChecked());
    txtPinCode->setEnabled(chkPinCode->isChecked());
    // Only %1 is a placeholder; the second percent sign stays as text, so 40 becomes "40%".
    lblContrastValue->setText(QStringLiteral("%1%").arg(trContrastValue->value()));
    lblBacklight1Value->setText(QStringLiteral("%1%").arg(trBacklight1Value->value()));
    lblBacklight2Value->setText(QStringLiteral("%1%").arg(trBacklight2Value->value()));
    const QList<QTreeWidgetItem *> sensors = VTS->selectedItems();
    TModule *sensor = sensors.isEmpty() ? nullptr : SensorModuleOf(sensors.front());
    const bool hasProgram = sensor && m_controller->SensorPrograms().FindBySensor(sensor);
    const TBrindo *engine = m_controller->GetBrindo();
    // Changing a zone sends it to the sensor straight away, so it needs an engine that is online
    // as well as a sensor with a program. Showing and hiding a sensor change just the controller's
    // programs and work offline.
    actChangeZone->setEnabled(engine && engine->GetOnline() && hasProgram);
    actAddSensorProgram->setEnabled(sensor && !hasProgram);
    actRemoveSensorProgram->setEnabled(hasProgram);
    const QList<QTreeWidgetItem *> zones = VTZ->selectedItems();
    // The comparison with 0 excludes both row 0, whose name is fixed, and -1 for an item that is
    // not a top-level row.
    actRenameZoneProgram->setEnabled(!zones.isEmpty() && VTZ->indexOfTopLevelItem(zones.front()) > 0);
}

// Zones

TZoneProgram *TConfigFormXTM1C::ZoneOf(const QTreeWidgetItem *item) const
{
    // The row number is the zone number. A null item gives -1 and thus null; the const_cast is
    // needed because the Qt lookup takes a non-const pointer, though it does not change the item.
    const int row = item ? VTZ->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) : -1;
    return row >= 0 && row < m_controller->ZonePrograms().GetCount() ? m_controller->ZonePrograms().GetItem(row)
                                                                       : nullptr;
}

// Names in zone order with zone 0 first, so that an index in TZoneSelectionDialog can be used
// directly as a zone number.
QStringList TConfigFormXTM1C::ZoneNames() const
{
    QStringList names;
    for (int z = 0; z < m_controller->ZonePrograms().GetCount(); ++z)
        names << m_controller->ZonePrograms().GetItem(z)->Name;
    return names;
}

void TConfigFormXTM1C::BuildZoneList()
{
    // Setting flags and texts below would fire itemChanged and so run the rename handler on
    // half-built rows.
    const QSignalBlocker quiet(VTZ);
    VTZ->clear();
    for (int z = 0; z < m_controller->ZonePrograms().GetCount(); ++z) {
        // Passing the tree adds the row immediately. PaintZoneRow needs that, since ZoneOf finds
        // the zone by the item's position in the tree.
        auto *item = new QTreeWidgetItem(VTZ);
        // Zone 0 stands for every zone and keeps its name.
        if (z > 0)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        PaintZoneRow(item);
    }
}

void TConfigFormXTM1C::PaintZoneRow(QTreeWidgetItem *item)
{
    const TZoneProgram *zone = ZoneOf(item);
    if (!zone)
        return;
    // Needed when RepaintZoneList calls this on its own. Inside BuildZoneList the signals are
    // already blocked, and the blocker restores that earlier state on leaving, so the outer block
    // stays in force.
    const QSignalBlocker quiet(VTZ);
    item->setText(0, zone->Name);
    item->setText(1, QString::number(zone->Steps().GetCount()));
}

void TConfigFormXTM1C::RepaintZoneList()
{
    for (int i = 0; i < VTZ->topLevelItemCount(); ++i)
        PaintZoneRow(VTZ->topLevelItem(i));
}

// Gives the frame the selected zone's steps, or none. The frame answers through OnChange with a
// repaint of this list; that does not touch the selection, so the two do not call each other
// endlessly.
void TConfigFormXTM1C::ZoneSelected()
{
    const QList<QTreeWidgetItem *> selected = VTZ->selectedItems();
    TZoneProgram *zone = selected.isEmpty() ? nullptr : ZoneOf(selected.front());
    ZoneProgramSteps->SetSteps(zone ? &zone->Steps() : nullptr);
}

void TConfigFormXTM1C::actRenameZoneProgramExecute()
{
    const QList<QTreeWidgetItem *> selected = VTZ->selectedItems();
    if (selected.isEmpty() || VTZ->indexOfTopLevelItem(selected.front()) <= 0)
        return;
    // Opens the in-place editor and returns; the name is stored later, when the finished edit
    // fires itemChanged.
    VTZ->editItem(selected.front(), 0);
}

// Sensors

TModule *TConfigFormXTM1C::SensorModuleOf(const QTreeWidgetItem *item) const
{
    // BuildSensorList stores the module's address as an integer in column 0. The row does not own
    // the module, so the address holds good just as long as the module exists, and the list must
    // be rebuilt if modules go away.
    return item ? reinterpret_cast<TModule *>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Both casts accept null and give null, so a null item, a module of another class or a missing
// sensor all end in the same null result.
TSensor *TConfigFormXTM1C::SensorOf(const QTreeWidgetItem *item) const
{
    auto *sensorModule = dynamic_cast<TXTM1 *>(SensorModuleOf(item));
    return sensorModule ? dynamic_cast<TSensor *>(sensorModule->GetSensor()) : nullptr;
}

// Lists the engine's XTM1 modules whether or not this controller shows them, because a hidden one
// must be selectable to be added. Without an engine the list stays empty.
void TConfigFormXTM1C::BuildSensorList()
{
    VTS->clear();
    const TBrindo *engine = m_controller->GetBrindo();
    if (!engine)
        return;
    for (TModule *module : engine->Modules()) {
        if (module->GetTypeId() != XTM1)
            continue;
        auto *item = new QTreeWidgetItem(VTS);
        // The address must be stored before painting, since PaintSensorRow gets its module from it
        // and returns early without one.
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(module)));
        PaintSensorRow(item);
    }
}

void TConfigFormXTM1C::PaintSensorRow(QTreeWidgetItem *item)
{
    TModule *module = SensorModuleOf(item);
    if (!module)
        return;
    const TSensorProgram *program = m_controller->SensorPrograms().FindBySensor(module);
    const TSensor *sensor = SensorOf(item);
    // The zone is kept by the sensor, not by the controller's program, so it is read from there; a
    // missing sensor counts as zone 0.
    const int zone = sensor ? sensor->Zone : 0;
    item->setText(0, module->GetFullCaption());
    // A zone name appears for a shown sensor in zones 1 to 7. Zone 3 gives the name of zone
    // program 3, while zone 0, zone 9 or a sensor without a program gives "Aucun".
    item->setText(1, program && zone >= 1 && zone <= 7 ? m_controller->ZonePrograms().GetItem(zone)->Name
                                                       : tr("Aucun"));
    item->setText(2, QString::number(program ? program->Steps().GetCount() : 0));
    // Sensors the controller does not show are grey.
    for (int column = 0; column < 3; ++column)
        item->setForeground(column, program ? palette().text().color() : GreyText);
}

void TConfigFormXTM1C::RepaintSensorList()
{
    for (int i = 0; i < VTS->topLevelItemCount(); ++i)
        PaintSensorRow(VTS->topLevelItem(i));
}

// Runs on a change of selection and is also called directly after a program is added or removed,
// when the same row stays selected and no signal comes. A sensor without a program empties the
// frame and disables its Add button.
void TConfigFormXTM1C::SensorSelected()
{
    const QList<QTreeWidgetItem *> selected = VTS->selectedItems();
    TModule *module = selected.isEmpty() ? nullptr : SensorModuleOf(selected.front());
    TSensorProgram *program = module ? m_controller->SensorPrograms().FindBySensor(module) : nullptr;
    SensorProgramSteps->SetSteps(program ? &program->Steps() : nullptr);
}

void TConfigFormXTM1C::actAddSensorProgramExecute()
{
    const QList<QTreeWidgetItem *> selected = VTS->selectedItems();
    TModule *module = selected.isEmpty() ? nullptr : SensorModuleOf(selected.front());
    if (!module || m_controller->SensorPrograms().FindBySensor(module))
        return;
    TSensorPrograms &programs = m_controller->SensorPrograms();
    // Checked before anything is created, so a full controller keeps its programs unchanged and
    // the user learns the limit.
    if (!m_controller->HasRoomForSensorProgram(*module)) {
        ShowErrorMessage(tr("Vous avez atteint le nombre maximum de capteurs visibles (%1) sur ce module.")
                             .arg(programs.GetMaxCount()));
        return;
    }
    programs.FindOrCreate(module);
    // The new program's steps have to be handed to the frame by hand, as the selection did not
    // change.
    SensorSelected();
    PaintSensorRow(selected.front());
}

void TConfigFormXTM1C::actRemoveSensorProgramExecute()
{
    const QList<QTreeWidgetItem *> selected = VTS->selectedItems();
    TModule *module = selected.isEmpty() ? nullptr : SensorModuleOf(selected.front());
    TSensorProgram *program = module ? m_controller->SensorPrograms().FindBySensor(module) : nullptr;
    if (!program)
        return;
    if (!IsPositiveResult(AskConfirmation(tr("Êtes-vous sûr de vouloir masquer ce capteur? Cela supprimera également "
                                             "toutes les étapes du programme. Cette action ne peut pas être annulée."))))
        return;
    // The frame must let go of the steps before their program is removed, or it would keep a
    // pointer to a list that may no longer exist.
    SensorProgramSteps->SetSteps(nullptr);
    m_controller->SensorPrograms().Remove(program);
    // Looks the program up again and finds none, so the frame stays empty; its OnChange repaint
    // now sees the removal, which the repaint from the call above could not.
    SensorSelected();
    PaintSensorRow(selected.front());
}

void TConfigFormXTM1C::actChangeZoneExecute()
{
    const QList<QTreeWidgetItem *> selected = VTS->selectedItems();
    TModule *module = selected.isEmpty() ? nullptr : SensorModuleOf(selected.front());
    TSensor *sensor = SensorOf(selected.isEmpty() ? nullptr : selected.front());
    const TBrindo *engine = m_controller->GetBrindo();
    // Repeats the conditions of UpdateActions, because the engine may have gone offline since the
    // action was last enabled. It also rules out a null sensor, which is dereferenced below.
    if (!sensor || !engine || !engine->GetOnline() || !m_controller->SensorPrograms().FindBySensor(module))
        return;
    TZoneSelectionDialog dialog(this, ZoneNames());
    // A stored zone outside the list is shown as zone 0, and accepting the dialog without a new
    // choice then sets zone 0.
    dialog.SetZone(sensor->Zone);
    if (!IsPositiveResult(ExecModal(dialog)))
        return;
    // The stored zone is updated first and the same value is then sent, so the sensor object and
    // the message agree. This happens on acceptance even if the zone is unchanged.
    sensor->Zone = dialog.GetZone();
    sensor->SendSensorZone(sensor->Zone);
    // The sensor's image changes too: closing the dialog encodes it.
    MarkModuleChanged(module);
    // Repaints the zone column from the sensors' new values while keeping the selected row and its
    // steps in view.
    RepaintSensorList();
}
