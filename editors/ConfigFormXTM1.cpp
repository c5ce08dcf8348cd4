/*
 * Builds the editor for a module with one temperature sensor channel and moves values between that
 * channel and the controls. The constructor creates the controls and starts a polling timer.
 * LoadFromModule fills the controls and then records in m_shown what they display. SaveToModule
 * writes a numeric value back only if its control has moved since then, while the two checkboxes
 * and the name are written unconditionally. Loading, saving and polling reach the channel through
 * Sensor(), which relies on the constructor's type check. The first timer tick that finds the
 * module offline ends the polling.
 */
#include "editors/ConfigFormXTM1.h"

#include "app/project/ChannelTexts.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "editors/AutoSendFrame.h"
#include "models/TemperatureSensor.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int TemperaturePollMs = 5000;
// The sensor's sleep time is one number of minutes; these two factors split it into days, hours
// and minutes on load and join it again on save.
constexpr int MinutesPerDay = 1440;
constexpr int MinutesPerHour = 60;

// A temperature edit with one decimal and half-degree steps.
QDoubleSpinBox *NewTemperatureEdit(QWidget *parent, const char *name, double minimum, double maximum,
                                   const QString &suffix = QString())
{
    auto *edit = new QDoubleSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDecimals(1);
    // The half-degree step applies to the arrows and the wheel only. A typed value such as 20.3 is
    // accepted, because the limit on precision is the single decimal.
    edit->setSingleStep(0.5);
    // The spin box clamps what it is given to this range and rounds it to one decimal, so after a
    // load it can display something other than the model's value. SaveToModule therefore checks
    // for movement before writing.
    edit->setRange(minimum, maximum);
    // The space separates number and unit. Without a unit, as for the presets, nothing is
    // appended.
    if (!suffix.isEmpty())
        edit->setSuffix(QStringLiteral(" ") + suffix);
    return edit;
}

// Whole-number counterpart of the temperature edit, with the same clamping to its range.
QSpinBox *NewCountEdit(QWidget *parent, const char *name, int minimum, int maximum)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(minimum, maximum);
    return edit;
}

} // namespace

TConfigFormXTM1::TConfigFormXTM1(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    // The cast gives null for another module type as well as for a null module. Throwing here,
    // before a control is built, lets Sensor() cast the module later without a check of its own.
    if (!dynamic_cast<TXTM1 *>(module))
        throw Exception(QStringLiteral("TConfigFormXTM1 needs a temperature sensor module"));
    setObjectName(QStringLiteral("ConfigFormXTM1"));

    // Header: the live temperature and the zone.
    auto *header = new QHBoxLayout;
    // Sized on its layout text, then showing that there is no reading yet.
    lblTemperatureValue = new QLabel(QStringLiteral("24°C"), Client());
    lblTemperatureValue->setObjectName(QStringLiteral("lblTemperatureValue"));
    QFont big = lblTemperatureValue->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTemperatureValue->setFont(big);
    lblZoneValue = new QLabel(Client());
    lblZoneValue->setObjectName(QStringLiteral("lblZoneValue"));
    header->addWidget(new QLabel(tr("Température:"), Client()));
    header->addWidget(lblTemperatureValue);
    // This has to come after the larger font is set and before ShowTemperature replaces the sample
    // text. The width then fits a typical reading, and a shorter text does not pull the zone label
    // to the left.
    lblTemperatureValue->setMinimumWidth(lblTemperatureValue->sizeHint().width());
    ShowTemperature();
    header->addSpacing(24);
    header->addWidget(new QLabel(tr("Zone:"), Client()));
    header->addWidget(lblZoneValue);
    header->addStretch(1);
    ClientLayout()->addLayout(header);

    pcMain = Own(new QTabWidget(Client()));
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // The stretch factor gives the tabs the spare height, so the header row stays compact.
    ClientLayout()->addWidget(pcMain, 1);

    // "Général": the presets and the name.
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("tsGeneral"));
    // The page is created without a parent; addTab hands it over to the tab widget, which then
    // owns it.
    pcMain->addTab(general, tr("Général"));
    auto *heater = new QGroupBox(tr("Chauffage"), general);
    auto *heaterForm = new QFormLayout(heater);
    txtHeaterComfort = NewTemperatureEdit(heater, "txtHeaterComfort", -55.0, 63.5);
    txtHeaterDay = NewTemperatureEdit(heater, "txtHeaterDay", -55.0, 63.5);
    txtHeaterNight = NewTemperatureEdit(heater, "txtHeaterNight", -55.0, 63.5);
    txtHeaterSafe = NewTemperatureEdit(heater, "txtHeaterSafe", -55.0, 63.5);
    heaterForm->addRow(tr("Confort:"), txtHeaterComfort);
    heaterForm->addRow(tr("Jour:"), txtHeaterDay);
    heaterForm->addRow(tr("Nuit:"), txtHeaterNight);
    heaterForm->addRow(tr("Antigel:"), txtHeaterSafe);
    auto *cooler = new QGroupBox(tr("Refroidissement"), general);
    auto *coolerForm = new QFormLayout(cooler);
    txtCoolerComfort = NewTemperatureEdit(cooler, "txtCoolerComfort", -55.0, 63.5);
    txtCoolerDay = NewTemperatureEdit(cooler, "txtCoolerDay", -55.0, 63.5);
    txtCoolerNight = NewTemperatureEdit(cooler, "txtCoolerNight", -55.0, 63.5);
    txtCoolerSafe = NewTemperatureEdit(cooler, "txtCoolerSafe", -55.0, 63.5);
    coolerForm->addRow(tr("III:"), txtCoolerComfort);
    coolerForm->addRow(tr("II:"), txtCoolerDay);
    coolerForm->addRow(tr("I:"), txtCoolerNight);
    coolerForm->addRow(tr("Veille:"), txtCoolerSafe);
    txtSensorName = new QLineEdit(general);
    txtSensorName->setObjectName(QStringLiteral("txtSensorName"));
    auto *generalLayout = new QGridLayout(general);
    generalLayout->addWidget(heater, 0, 0);
    generalLayout->addWidget(cooler, 0, 1);
    auto *nameRow = new QFormLayout;
    nameRow->addRow(tr("Nom du capteur:"), txtSensorName);
    generalLayout->addLayout(nameRow, 1, 0, 1, 2);
    // Row 2 is empty and takes the spare height, which keeps the groups and the name row at the
    // top.
    generalLayout->setRowStretch(2, 1);

    // "Communication": the auto-send part, bound to the sensor.
    auto *communication = new QWidget;
    communication->setObjectName(QStringLiteral("tsCommunication"));
    auto *communicationLayout = new QVBoxLayout(communication);
    pcMain->addTab(communication, tr("Communication"));
    AutoSendFrameTemperature = Own(new TAutoSendFrame(communication));
    // The frame gets the channel itself; LoadFromModule and SaveToModule do not touch this frame.
    AutoSendFrameTemperature->BindChannel(&Sensor());
    communicationLayout->addStretch(1);

    // "Avancé".
    auto *advanced = new QWidget;
    advanced->setObjectName(QStringLiteral("tsAdvanced"));
    pcMain->addTab(advanced, tr("Avancé"));
    const QString degrees = QStringLiteral("°C");

    auto *alarms = new QGroupBox(tr("Seuils d'alerte"), advanced);
    auto *alarmsForm = new QFormLayout(alarms);
    // Both thresholds start at zero here. A stored -5 is displayed as 0.0 and remains -5 in the
    // model as long as the box is not moved.
    txtLowTemperatureAlarm = NewTemperatureEdit(alarms, "txtLowTemperatureAlarm", 0.0, 60.0, degrees);
    txtLowTemperatureAlarm->setToolTip(
        tr("Active la sortie d'alerte minimum lorsque la température est inférieure à cette valeur"));
    txtHighTemperatureAlarm = NewTemperatureEdit(alarms, "txtHighTemperatureAlarm", 0.0, 60.0, degrees);
    txtHighTemperatureAlarm->setToolTip(
        tr("Active la sortie d'alerte maximum lorsque la température dépasse cette valeur"));
    alarmsForm->addRow(tr("Bas:"), txtLowTemperatureAlarm);
    alarmsForm->addRow(tr("Haut:"), txtHighTemperatureAlarm);

    auto *calibration = new QGroupBox(tr("Etalonnage"), advanced);
    auto *calibrationForm = new QFormLayout(calibration);
    txtHysteresis = NewTemperatureEdit(calibration, "txtHysteresis", 0.0, 15.0, degrees);
    txtBoostDifference = NewTemperatureEdit(calibration, "txtBoostDifference", -10.0, 10.0, degrees);
    txtBoostDifference->setToolTip(tr("Cette valeur détermine combien la différence de température doit comporter "
                                      "pour que le canal chauffage rapide s'active"));
    txtMinSwitchingTime = NewCountEdit(calibration, "txtMinSwitchingTime", 0, 254);
    txtMinSwitchingTime->setSuffix(QStringLiteral(" ") + tr("sec."));
    txtCalibrationFactor = NewTemperatureEdit(calibration, "txtCalibrationFactor", -8.0, 7.5, degrees);
    txtCalibrationFactor->setToolTip(tr("Cette valeur est additionnée à la température mesurée afin d'étalonner le "
                                        "capteur de température."));
    calibrationForm->addRow(tr("Hystérèse:"), txtHysteresis);
    calibrationForm->addRow(tr("Diff. chauffage rapide:"), txtBoostDifference);
    calibrationForm->addRow(tr("Temps de commutation min.:"), txtMinSwitchingTime);
    calibrationForm->addRow(tr("Valeur d'étalonnage:"), txtCalibrationFactor);

    auto *safeguards = new QGroupBox(tr("Sécurités"), advanced);
    auto *safeguardsLayout = new QVBoxLayout(safeguards);
    auto *safeguardsText = new QLabel(
        tr("Activer les canaux de température afin d'éviter des blocages (1x / jour pendant 1 minute)"), safeguards);
    safeguardsText->setWordWrap(true);
    chkUnjamHeaterValve = new QCheckBox(tr("Activer pour canal \"chauffage\""), safeguards);
    chkUnjamHeaterValve->setObjectName(QStringLiteral("chkUnjamHeaterValve"));
    chkUnjamPump = new QCheckBox(tr("Activer pour canal \"pompe\""), safeguards);
    chkUnjamPump->setObjectName(QStringLiteral("chkUnjamPump"));
    safeguardsLayout->addWidget(safeguardsText);
    safeguardsLayout->addWidget(chkUnjamHeaterValve);
    safeguardsLayout->addWidget(chkUnjamPump);

    auto *temporary = new QGroupBox(tr("Fonctionnement temporaire"), advanced);
    auto *temporaryForm = new QFormLayout(temporary);
    // The three limits together allow at most 44 * 1440 + 23 * 60 + 59 = 64799 minutes.
    txtSleepDays = NewCountEdit(temporary, "txtSleepDays", 0, 44);
    txtSleepHours = NewCountEdit(temporary, "txtSleepHours", 0, 23);
    txtSleepMinutes = NewCountEdit(temporary, "txtSleepMinutes", 0, 59);
    temporaryForm->addRow(tr("Jours:"), txtSleepDays);
    temporaryForm->addRow(tr("Heures:"), txtSleepHours);
    temporaryForm->addRow(tr("Minutes:"), txtSleepMinutes);

    auto *advancedLayout = new QGridLayout(advanced);
    advancedLayout->addWidget(alarms, 0, 0);
    advancedLayout->addWidget(calibration, 0, 1);
    advancedLayout->addWidget(safeguards, 1, 0);
    advancedLayout->addWidget(temporary, 1, 1);
    advancedLayout->setRowStretch(2, 1);

    txtMinSwitchingTime->setToolTip(
        tr("Ce délai empêche les canaux de température de commuter en cas de changements brièves de température "
           "(par exemple une porte à côté du capteur qui s'ouvre durant quelques secondes).")
        + QStringLiteral("\n")
        + tr("Après chaque changement d'état (fermeture ou ouverture d'un canal de température), le capteur de "
             "température s'abstiendra d'exécuter des actions pendant le délai minimal de commutation."));

    tmpTemperature = new QTimer(this);
    tmpTemperature->setObjectName(QStringLiteral("tmpTemperature"));
    tmpTemperature->setInterval(TemperaturePollMs);
    // The wrapper handles exceptions raised by a poll, since Qt does not support exceptions that
    // pass through its event loop. Passing the form as context drops the connection when the form
    // is destroyed.
    connect(tmpTemperature, &QTimer::timeout, this, [this] { ReportExceptions([this] { tmpTemperatureTimer(); }); });
    // Started whether or not the module is online; the first tick, one interval later, decides
    // whether polling goes on.
    tmpTemperature->start();
}

// Casting to a reference throws on a wrong type instead of giving null. The constructor has
// already ruled that case out.
TSensor &TConfigFormXTM1::Sensor() const
{
    return *dynamic_cast<TXTM1 &>(*Module()).GetSensorChannel();
}

// A module without a Brindo counts as offline; testing the pointer first avoids a call through
// null.
bool TConfigFormXTM1::Online() const
{
    return Module()->GetBrindo() && Module()->GetBrindo()->GetOnline();
}

void TConfigFormXTM1::LoadFromModule()
{
    TSensor &sensor = Sensor();
    lblZoneValue->setText(QString::number(sensor.Zone));
    const int sleep = sensor.SleepTime;
    // With 1530 minutes, days is 1, hours is (1530 % 1440) / 60 = 1 and the remaining minutes are
    // 1530 - 1440 - 60 = 30. With 70000 minutes, days is 48 and the box shows its limit of 44.
    const int days = sleep / MinutesPerDay;
    const int hours = (sleep % MinutesPerDay) / MinutesPerHour;
    txtSleepDays->setValue(days);
    txtSleepHours->setValue(hours);
    txtSleepMinutes->setValue(sleep - days * MinutesPerDay - hours * MinutesPerHour);
    txtHeaterComfort->setValue(sensor.HeaterSet.GetTemperature(smComfort));
    txtHeaterDay->setValue(sensor.HeaterSet.GetTemperature(smDay));
    txtHeaterNight->setValue(sensor.HeaterSet.GetTemperature(smNight));
    txtHeaterSafe->setValue(sensor.HeaterSet.GetTemperature(smSafe));
    txtCoolerComfort->setValue(sensor.CoolerSet.GetTemperature(smComfort));
    txtCoolerDay->setValue(sensor.CoolerSet.GetTemperature(smDay));
    txtCoolerNight->setValue(sensor.CoolerSet.GetTemperature(smNight));
    txtCoolerSafe->setValue(sensor.CoolerSet.GetTemperature(smSafe));
    txtHysteresis->setValue(sensor.Hysteresis);
    txtBoostDifference->setValue(sensor.BoostDifference);
    txtLowTemperatureAlarm->setValue(sensor.LowTemperatureAlarm);
    txtHighTemperatureAlarm->setValue(sensor.HighTemperatureAlarm);
    txtMinSwitchingTime->setValue(sensor.MinSwitchingTime);
    txtCalibrationFactor->setValue(sensor.CalibrationOffset);
    chkUnjamHeaterValve->setChecked(sensor.UnjamValve);
    chkUnjamPump->setChecked(sensor.UnjamPump);
    SizeNameEdit(txtSensorName, sensor);
    txtSensorName->setText(sensor.GetCaption());
    // What the controls cannot show (an alarm below zero, a sleep time
    // beyond the three fields) stays as read until the user moves them.
    m_shown.Clear();
    // Must run after the boxes are filled, because the reference for later comparison is what each
    // box displays after clamping and rounding, not the model's value.
    for (const QDoubleSpinBox *box : TemperatureBoxes())
        m_shown.Remember(box);
    for (const QSpinBox *box : {txtSleepDays, txtSleepHours, txtSleepMinutes, txtMinSwitchingTime})
        m_shown.Remember(box);
    // The controls above were filled from what the model already held; the request is made only
    // when there is a connection to carry it.
    if (Online())
        sensor.RequestStatus();
}

// The temperature boxes whose displayed values are remembered on load. SaveToModule asks m_shown
// about each of them, so a new temperature box belongs in this list as well as in the load and
// save code.
std::vector<QDoubleSpinBox *> TConfigFormXTM1::TemperatureBoxes() const
{
    return {txtHysteresis,       txtBoostDifference,       txtLowTemperatureAlarm, txtHighTemperatureAlarm,
            txtCalibrationFactor, txtHeaterComfort,        txtHeaterDay,           txtHeaterNight,
            txtHeaterSafe,       txtCoolerComfort,         txtCoolerDay,           txtCoolerNight,
            txtCoolerSafe};
}

void TConfigFormXTM1::SaveToModule()
{
    TSensor &sensor = Sensor();
    // Takes the field by reference and accepts either kind of spin box. An unmoved control leaves
    // the field untouched, which preserves values the box had to clamp or round.
    const auto save = [this](auto &target, const auto *control) {
        if (m_shown.Moved(control))
            target = control->value();
    };
    save(sensor.Hysteresis, txtHysteresis);
    save(sensor.BoostDifference, txtBoostDifference);
    save(sensor.LowTemperatureAlarm, txtLowTemperatureAlarm);
    save(sensor.HighTemperatureAlarm, txtHighTemperatureAlarm);
    // The three boxes form one number, so moving any of them recomputes the total from what all
    // three show. For 1 day, 1 hour and 30 minutes, changing the minutes to 45 stores 1440 + 60 +
    // 45 = 1545.
    if (m_shown.AnyMoved<QSpinBox>({txtSleepDays, txtSleepHours, txtSleepMinutes}))
        sensor.SleepTime =
            txtSleepDays->value() * MinutesPerDay + txtSleepHours->value() * MinutesPerHour + txtSleepMinutes->value();
    save(sensor.MinSwitchingTime, txtMinSwitchingTime);
    save(sensor.CalibrationOffset, txtCalibrationFactor);
    // A checkbox can display both states exactly, so writing it back without a movement check
    // loses nothing.
    sensor.UnjamPump = chkUnjamPump->isChecked();
    sensor.UnjamValve = chkUnjamHeaterValve->isChecked();
    // Same rule as save, but a preset is reached through its set and a mode rather than through a
    // field reference.
    const auto setPoint = [this](TTemperatureSet &set, TSensorMode mode, const QDoubleSpinBox *control) {
        if (m_shown.Moved(control))
            set.SetTemperature(mode, control->value());
    };
    setPoint(sensor.HeaterSet, smComfort, txtHeaterComfort);
    setPoint(sensor.HeaterSet, smDay, txtHeaterDay);
    setPoint(sensor.HeaterSet, smNight, txtHeaterNight);
    setPoint(sensor.HeaterSet, smSafe, txtHeaterSafe);
    setPoint(sensor.CoolerSet, smComfort, txtCoolerComfort);
    setPoint(sensor.CoolerSet, smDay, txtCoolerDay);
    setPoint(sensor.CoolerSet, smNight, txtCoolerNight);
    setPoint(sensor.CoolerSet, smSafe, txtCoolerSafe);
    sensor.SetCaption(txtSensorName->text());
}

void TConfigFormXTM1::tmpTemperatureTimer()
{
    // Nothing in this class starts the timer again, so a form that has seen the module offline no
    // longer polls, even if the connection returns.
    if (!Online()) {
        // Offline for good: the label keeps its last text.
        tmpTemperature->stop();
        return;
    }
    Sensor().SendAutoSendInterval();
    ShowTemperature();
}

// Used by the constructor for the initial text and by the timer for refreshes. It only formats
// what the sensor object holds at that moment and sends nothing to the module.
void TConfigFormXTM1::ShowTemperature()
{
    // A module that never reported a temperature has none to show.
    lblTemperatureValue->setText(FormatTemperatureReading(Sensor()));
}
