/*
 * Builds the tabbed editor of a motion detector and carries values between its controls and the
 * module. The constructor creates all pages and parts first, adds the programs, then hands each
 * part its parameter set, and only then removes or hides what the indoor or outdoor kind does not
 * use. Load and save here cover the temperature fields and the sensitivity radios; the other parts
 * get their data once, through the bindings. A timer repeats the auto-send request while the
 * module is online and another tab than the temperature is in front.
 */
#include "panel-editors/ConfigFormPIR.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "editors/AutoSendFrame.h"
#include "editors/ConfigTabs.h"
#include "editors/ProgramsHeadForm.h"
#include "models/MotionDetector.h"
#include "models/Thermostat.h"
#include "panel-editors/PirEditorParts.h"
#include "panel-editors/PirParts.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The indexes of GetPirParams.
enum TPirOutput { poDark, poLight, poMotion1, poLightDependent1, poMotion2, poLightDependent2, poAbsence };

// The 0.5 step governs the arrows and the wheel only: a typed 20.3 is accepted, since one decimal
// is allowed. Values set from code are rounded to one decimal and clamped to the range without any
// signal of failure.
QDoubleSpinBox *NewAlarmEdit(QWidget *parent, const char *name, double minimum, double maximum)
{
    auto *edit = new QDoubleSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDecimals(1);
    edit->setSingleStep(0.5);
    edit->setRange(minimum, maximum);
    edit->setSuffix(QStringLiteral(" °C"));
    return edit;
}

// A page control on Parent: the sub-tabs of one tab.
QTabWidget *NewSubPages(QWidget *parent, const char *name)
{
    // Parent must already have a layout, because it is used without a test.
    auto *pages = new QTabWidget(parent);
    pages->setObjectName(QLatin1String(name));
    parent->layout()->addWidget(pages);
    return pages;
}

} // namespace

TConfigFormPIR::TConfigFormPIR(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    // A module of another kind gives null here, so the constructor throws before any control is
    // built.
    auto *detector = dynamic_cast<TXMS *>(module);
    if (!detector)
        throw Exception(QStringLiteral("TConfigFormPIR needs a motion detector"));
    setObjectName(QStringLiteral("ConfigFormPIR"));
    resize(900, 640);
    pctrlConfiguration = Own(new QTabWidget(Client()));
    pctrlConfiguration->setObjectName(QStringLiteral("pctrlConfiguration"));
    ClientLayout()->addWidget(pctrlConfiguration, 1);

    tsDarkLight = NewTabSheet(pctrlConfiguration, tr("Crépuscule"));
    DarkLight = Own(new TConfigFormDarkLight(tsDarkLight));

    tsMotion = NewTabSheet(pctrlConfiguration, tr("Mouvement"));
    QTabWidget *motionPages = NewSubPages(tsMotion, "pctrlMotion");
    Motion1 = Own(new TPirMotionFrame(NewTabSheet(motionPages, tr("Sortie mouvement 1"))));
    Motion2 = Own(new TPirMotionFrame(NewTabSheet(motionPages, tr("Sortie mouvement 2"))));

    tsLightDependentMotion = NewTabSheet(pctrlConfiguration, tr("Mouvement dépendant de la lumière"));
    QTabWidget *ldPages = NewSubPages(tsLightDependentMotion, "pctrlLightDependentMotion");
    LightDependentMotion1 = Own(new TPirLightDependentMotionFrame(NewTabSheet(ldPages, tr("Sortie mouv. 1 (DL)"))));
    LightDependentMotion2 = Own(new TPirLightDependentMotionFrame(NewTabSheet(ldPages, tr("Sortie mouv. 2 (DL)"))));

    tsAbsence = NewTabSheet(pctrlConfiguration, tr("Absence"));
    Absence = Own(new TConfigFormPirAbsence(tsAbsence));

    tsTemperature = NewTabSheet(pctrlConfiguration, tr("Température"));
    tsTemperature->setObjectName(QStringLiteral("tsTemperature"));
    auto *alarm = new QGroupBox(tr("Alerte"), tsTemperature);
    auto *alarmForm = new QFormLayout(alarm);
    txtLowAlarm = NewAlarmEdit(alarm, "txtLowAlarm", -32.0, 60.0);
    txtHighAlarm = NewAlarmEdit(alarm, "txtHighAlarm", -32.0, 60.0);
    alarmForm->addRow(tr("Alerte basse:"), txtLowAlarm);
    alarmForm->addRow(tr("Alerte haute:"), txtHighAlarm);
    auto *calibration = new QGroupBox(tr("Etalonnage"), tsTemperature);
    auto *calibrationForm = new QFormLayout(calibration);
    // The range is not symmetric: the arrows reach -8.0 but stop at 7.5, which makes 32 positions
    // of 0.5.
    txtCalibrationOffset = NewAlarmEdit(calibration, "txtCalibrationOffset", -8.0, 7.5);
    calibrationForm->addRow(tr("Décalage d'étallonage:"), txtCalibrationOffset);
    tsTemperature->layout()->addWidget(alarm);
    tsTemperature->layout()->addWidget(calibration);
    AutoSendFrameTemperature = Own(new TAutoSendFrame(tsTemperature));
    // QLayout itself has no addStretch, hence the cast. It is unchecked, so the sheet's layout has
    // to stay a QVBoxLayout.
    static_cast<QVBoxLayout *>(tsTemperature->layout())->addStretch(1);

    tsAdvanced = NewTabSheet(pctrlConfiguration, tr("Avancé"));
    tsAdvanced->setObjectName(QStringLiteral("tsAdvanced"));
    // The four pointers are copied into members because LoadFromModule and SaveToModule assemble
    // the same struct again from them.
    const TSensitivityRadios sensitivity = NewSensitivityRadios(tsAdvanced);
    grpSensitivity = sensitivity.Group;
    radioHighSensitivity = sensitivity.High;
    radioMediumSensitivity = sensitivity.Medium;
    radioLowSensitivity = sensitivity.Low;
    tsAdvanced->layout()->addWidget(grpSensitivity);
    AutoSendFrameLight = Own(new TAutoSendFrame(tsAdvanced));
    static_cast<QVBoxLayout *>(tsAdvanced->layout())->addStretch(1);

    btnHelp = new QPushButton(tr("&Aide"), Client());
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    auto *helpRow = new QHBoxLayout;
    helpRow->addWidget(btnHelp);
    helpRow->addStretch(1);
    ClientLayout()->addLayout(helpRow);
    // The wrapper catches what the handler throws, as an exception must not travel out of a slot
    // into the Qt event loop.
    connect(btnHelp, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnHelpClick(); }); });

    // The programs, then the bindings.
    new TProgramsHeadForm(pctrlConfiguration, module);
    // The two auto-send parts have different targets: this one works on the sensor's channel, the
    // light one on the module itself.
    AutoSendFrameTemperature->BindChannel(detector->TemperatureSensor());
    AutoSendFrameLight->BindModule(detector);
    AutoSendFrameLight->grpAutoSend->setTitle(tr("Envoi automatique de la valeur de luminosité"));
    DarkLight->SetOutputs(detector->GetPirParams(poDark), detector->GetPirParams(poLight), detector);
    // The set numbers alternate between the kinds: motion 1 is 2 and its light-dependent partner
    // 3, motion 2 is 4 and its partner 5. Use the enum names rather than counting up within one
    // kind.
    Motion1->SetParams(detector->GetPirParams(poMotion1));
    Motion2->SetParams(detector->GetPirParams(poMotion2));
    LightDependentMotion1->SetParams(detector->GetPirParams(poLightDependent1), detector);
    LightDependentMotion2->SetParams(detector->GetPirParams(poLightDependent2), detector);
    // The outdoor kind has no absence output.
    if (detector->GetOutdoor())
        Absence->MarkForDestroy();
    else
        Absence->SetParams(detector->GetPirParams(poAbsence));
    // Only the outdoor kind lists its temperature sensor.
    pctrlConfiguration->setTabVisible(pctrlConfiguration->indexOf(tsTemperature), detector->GetOutdoor());
    // Requests go out only with a live connection; offline the editor still opens and works on the
    // stored values.
    if (Online()) {
        detector->SendAutoSendInterval();
        detector->RequestStatus();
    }
    // The group is hidden, not removed: load and save still run on its radios for the outdoor
    // kind, so they must keep existing.
    grpSensitivity->setVisible(!detector->GetOutdoor());

    // The first tick comes one full interval after opening; until then the request made above has
    // to serve.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(UpdateIntervalMs);
    connect(tmrUpdate, &QTimer::timeout, this, [this] { ReportExceptions([this] { tmrUpdateTimer(); }); });
    tmrUpdate->start();
}

// A module without a Brindo counts as offline; the order of the two tests keeps the null pointer
// from being used.
bool TConfigFormPIR::Online() const
{
    return Module()->GetBrindo() && Module()->GetBrindo()->GetOnline();
}

// The reference form of the cast throws instead of giving null, so callers need no test. The
// constructor has already proved the type.
TXMS &TConfigFormPIR::Detector() const
{
    return dynamic_cast<TXMS &>(*Module());
}

void TConfigFormPIR::LoadFromModule()
{
    TTemperatureSensor &sensor = *Detector().TemperatureSensor();
    txtLowAlarm->setValue(sensor.LowTemperatureAlarm);
    txtHighAlarm->setValue(sensor.HighTemperatureAlarm);
    txtCalibrationOffset->setValue(sensor.CalibrationOffset);
    // The boxes are remembered after they are filled, so what counts is the clamped value. A
    // stored alarm of 70.0 shows as 60.0 and is remembered as 60.0; if the user leaves it alone,
    // saving sees no move and 70.0 stays in the sensor.
    m_shown.Clear();
    for (const QDoubleSpinBox *box : {txtLowAlarm, txtHighAlarm, txtCalibrationOffset})
        m_shown.Remember(box);
    TSensitivityRadios{grpSensitivity, radioHighSensitivity, radioMediumSensitivity, radioLowSensitivity}.Load(
        Detector().Sensitivity);
}

void TConfigFormPIR::SaveToModule()
{
    TSensitivityRadios{grpSensitivity, radioHighSensitivity, radioMediumSensitivity, radioLowSensitivity}.Save(
        Detector().Sensitivity);
    TTemperatureSensor &sensor = *Detector().TemperatureSensor();
    // Each field is tested by itself, so moving the low alarm does not write back a clamped or
    // rounded high alarm.
    if (m_shown.Moved(txtLowAlarm))
        sensor.LowTemperatureAlarm = txtLowAlarm->value();
    if (m_shown.Moved(txtHighAlarm))
        sensor.HighTemperatureAlarm = txtHighAlarm->value();
    if (m_shown.Moved(txtCalibrationOffset))
        sensor.CalibrationOffset = txtCalibrationOffset->value();
}

// The form's own spin boxes and radios are not refilled here, so unsaved input in them survives a
// change of the module.
void TConfigFormPIR::ModuleChanged(TChangeSender sender)
{
    AutoSendFrameTemperature->ModuleChanged(sender);
    AutoSendFrameLight->ModuleChanged(sender);
}

void TConfigFormPIR::btnHelpClick()
{
    ShowPirLegend(this);
}

// A skipped tick does not stop the timer: once the connection is back or the user leaves the
// temperature tab, the next tick asks again.
void TConfigFormPIR::tmrUpdateTimer()
{
    if (!Online() || pctrlConfiguration->currentWidget() == tsTemperature)
        return;
    Detector().SendAutoSendInterval();
}
