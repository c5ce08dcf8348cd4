/*
 * Builds the tabbed editor of a glass panel and moves four settings between the widgets and the
 * panel object. The constructor first creates the parts for every kind of panel, then hides tabs
 * or marks parts for destruction according to the panel's type, build and touch controller.
 * LoadFromModule and SaveToModule carry the settings this form edits itself, while the embedded
 * frames are handed over through Own. The mode selector is also written to the panel as soon as
 * its radio button changes, so the panel object can differ from the loaded state before a save.
 */
#include "editors/ConfigFormXGL.h"

#include "app/dialogs/ControlUtils.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "bus/Exception.h"
#include "core/ModuleInterfaces.h"
#include "editors/BacklightFrame.h"
#include "editors/ButtonModeFrame.h"
#include "editors/Cap1188CalibFrame.h"
#include "editors/Cap1188SensFrame.h"
#include "editors/ConfigTabs.h"
#include "editors/LedFeedbackFrame.h"
#include "editors/ProgramsHeadForm.h"
#include "editors/PushButtonConfigForm.h"
#include "editors/TemperatureFrames.h"
#include "models/GlassPanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Type ordinals of the 4-key panels, the only ones with key LEDs.
constexpr bool IsFourKeyPanel(TModuleType type)
{
    // Decides both the key LED tab in the constructor and the control tab in ApplyAdvancedMode, so
    // a further 4-key type has to be added here to get either of them.
    return type == XGL4 || type == XGL4_2;
}

} // namespace

TConfigFormXGL::TConfigFormXGL(QWidget *owner, TModule *module)
    : TConfigForm(owner, module), m_panel(dynamic_cast<TGlassPanel *>(module))
{
    // The cast in the initializer list yields null for any other module class. Stopping here lets
    // the rest of the form dereference m_panel without a check.
    if (!m_panel)
        throw Exception(QStringLiteral("TConfigFormXGL needs a glass panel"));
    setObjectName(QStringLiteral("ConfigFormXGL"));
    resize(860, 600);
    pcMain = Own(new QTabWidget(Client()));
    pcMain->setObjectName(QStringLiteral("pcMain"));
    ClientLayout()->addWidget(pcMain);

    // "Panneau tactile"
    tsTouch = NewTabSheet(pcMain, tr("Panneau tactile"));
    // Inner page control: the push-button parts get tabs of their own below the outer tab, as the
    // thermostat parts do further down.
    pcTouch = NewPages(tsTouch, "pcTouch");
    PushButtons = Own(new TPushButtonConfigForm(NewTabSheet(pcTouch, tr("Général"))));

    tsControl = NewTabSheet(pcTouch, tr("Contrôle"));
    QVBoxLayout *control = SheetLayout(tsControl);
    radioNormalControl = new QRadioButton(tr("Fonctionnement normal"), tsControl);
    radioNormalControl->setObjectName(QStringLiteral("radioNormalControl"));
    // Starting from the normal mode means that the toggled signal of radioSensorControl fires
    // during the first load only when the panel has ModeSelector set. The two buttons exclude each
    // other because they share the parent tsControl.
    radioNormalControl->setChecked(true);
    auto *normalNote = new QLabel(tr("Les touches commandent ce qui leur est attribué."), tsControl);
    radioSensorControl = new QRadioButton(tr("Sélecteur de mode température"), tsControl);
    radioSensorControl->setObjectName(QStringLiteral("radioSensorControl"));
    auto *sensorNote = new QLabel(tr("Les touches parcourent les modes du thermostat."), tsControl);
    control->addWidget(radioNormalControl);
    control->addWidget(normalNote);
    control->addWidget(radioSensorControl);
    control->addWidget(sensorNote);
    control->addStretch(1);
    // One connection covers both buttons: choosing either of them flips radioSensorControl.
    connect(radioSensorControl, &QRadioButton::toggled, this, [this] { radioSensorControlValueChanged(); });

    tsLighting = NewTabSheet(pcTouch, tr("Eclairage"));
    auto *feedbackGroup = new QGroupBox(tr("Témoin du capteur"), tsLighting);
    auto *feedbackLayout = new QVBoxLayout(feedbackGroup);
    chkModeFeedback = new QCheckBox(tr("Activer témoin du capteur"), feedbackGroup);
    chkModeFeedback->setObjectName(QStringLiteral("chkModeFeedback"));
    feedbackLayout->addWidget(chkModeFeedback);
    SheetLayout(tsLighting)->addWidget(feedbackGroup);
    SheetLayout(tsLighting)->addStretch(1);
    // Uses clicked, which setChecked does not emit. LoadFromModule therefore has to set the
    // enabled state of the feedback tab itself.
    connect(chkModeFeedback, &QCheckBox::clicked, this, [this] { chkModeFeedbackClick(); });

    QWidget *preferences = NewTabSheet(pcTouch, tr("Préférences"));
    auto *soundGroup = new QGroupBox(tr("Son"), preferences);
    auto *soundLayout = new QVBoxLayout(soundGroup);
    chkKeyBeep = new QCheckBox(tr("Emettre un son lors d'une pression (recommandé)"), soundGroup);
    chkKeyBeep->setObjectName(QStringLiteral("chkKeyBeep"));
    soundLayout->addWidget(chkKeyBeep);
    SheetLayout(preferences)->addWidget(soundGroup);
    SheetLayout(preferences)->addStretch(1);

    tsFeedback = NewTabSheet(pcTouch, tr("Fonctionnement de la rétroaction"));
    // The frame sits on tsFeedback, so enabling or disabling that sheet recursively reaches its
    // controls too.
    LedFeedback = Own(new TLedFeedbackFrame(tsFeedback));
    ButtonModes = Own(new TButtonModeFrame(NewTabSheet(pcTouch, tr("Fonctionnement des boutons"))));
    Sensitivity = Own(new TCap1188SensFrame(NewTabSheet(pcTouch, tr("Sensibilité"))));
    Backlight = Own(new TBacklightFrame(NewTabSheet(pcTouch, tr("Rétroéclairage"))));

    // "Capteur de température"
    tsThermostat = NewTabSheet(pcMain, tr("Capteur de température"));
    pcThermostat = NewPages(tsThermostat, "pcThermostat");
    TemperatureGeneral = Own(new TTemperatureGeneralFrame(NewTabSheet(pcThermostat, tr("Général"))));
    TemperaturePresets = Own(new TTempSensorPresetFrame(NewTabSheet(pcThermostat, tr("Préréglages"))));
    // Both alarm parts are created under the same tab title. Step 7 of the constructor marks one
    // of them for destruction, which leaves a single alarm tab in use.
    TemperatureAlarmV1 = Own(new TTemperatureAlarmV1Frame(NewTabSheet(pcThermostat, tr("Alertes"))));
    TemperatureAlarmV2 = Own(new TTemperatureAlarmV2Frame(NewTabSheet(pcThermostat, tr("Alertes"))));
    TemperatureAdvanced = Own(new TTemperatureAdvancedFrame(NewTabSheet(pcThermostat, tr("Avancé"))));
    TemperatureLocalControl =
        Own(new TTemperatureLocalControlSlimFrame(NewTabSheet(pcThermostat, tr("Contrôle local"))));

    // "Etalonnage"
    tsCalibration = NewTabSheet(pcMain, tr("Etalonnage"));
    Calibration = Own(new TCap1188CalibFrame(tsCalibration));

    // 2. The programs.
    new TProgramsHeadForm(pcMain, module);
    // 3. A key's new mode rebuilds the response-time lists.
    ButtonModes->OnChange = [this] { PushButtons->LoadResponseTimes(); };
    // 4. (The base form asked for the status already.)
    // 5. The calibration only for developers, on a panel with a touch controller.
    const bool touch = dynamic_cast<ICapParameters *>(module) != nullptr;
    // ApplicationSettings is tested before it is used, so without a settings object the
    // calibration tab is hidden as it is for a panel without a touch controller.
    const bool calibration =
        touch && ApplicationSettings && ApplicationSettings->Debug().GetShowCalibrationSettings();
    // The tab is only hidden; the page stays in pcMain.
    pcMain->setTabVisible(pcMain->indexOf(tsCalibration), calibration);
    // 6. Key LEDs only on the 4-key panels.
    pcTouch->setTabVisible(pcTouch->indexOf(tsLighting), IsFourKeyPanel(module->GetTypeId()));
    // 7. The alarms of the firmware's kind.
    if (module->GetBuild() > TGlassPanel::LastBuildOfLayoutA) {
        // A build equal to LastBuildOfLayoutA still counts as the first kind and takes the other
        // branch; the second kind starts one build later.
        TemperatureAlarmV1->MarkForDestroy();
    } else {
        // Only the first-kind part is given the panel's two hot flags, one for alarms 1 and 2 and
        // one for alarms 3 and 4.
        TemperatureAlarmV1->SetAlarmKinds(m_panel->Alarm12Hot, m_panel->Alarm34Hot);
        TemperatureAlarmV2->MarkForDestroy();
    }
    // 8. The touch parts need the touch controller.
    if (!touch) {
        // The calibration tab is already hidden in this case, because its visibility above also
        // requires the touch controller.
        Sensitivity->MarkForDestroy();
        Calibration->MarkForDestroy();
    }
    // 9. The mode cycling of the keys only on the first-generation 4-key panel.
    if (module->GetTypeId() == XGL4)
        TemperatureLocalControl->SetModeCycleFlag(m_panel->ModeSelector);
    else
        TemperatureLocalControl->MarkForDestroy();
}

// Shows the control tab when the advanced box is ticked on a 4-key panel. Hiding the tab leaves
// its radio buttons as they are, and SaveToModule still writes their state.
void TConfigFormXGL::ApplyAdvancedMode()
{
    pcTouch->setTabVisible(pcTouch->indexOf(tsControl),
                           chkShowAdvanced->isChecked() && IsFourKeyPanel(Module()->GetTypeId()));
}

// Checking a radio button here can run radioSensorControlValueChanged, which writes back the value
// just read and so leaves the panel unchanged.
void TConfigFormXGL::LoadFromModule()
{
    (m_panel->ModeSelector ? radioSensorControl : radioNormalControl)->setChecked(true);
    chkModeFeedback->setChecked(m_panel->SensorFeedback);
    // The sensor feedback and the settings on the feedback tab exclude each other: while the
    // sensor uses the LEDs, the tab is greyed out.
    SetEnabledRecursive(tsFeedback, !m_panel->SensorFeedback);
    chkKeyBeep->setChecked(m_panel->KeyBeep);
}

void TConfigFormXGL::SaveToModule()
{
    m_panel->ModeSelector = radioSensorControl->isChecked();
    m_panel->SensorFeedback = chkModeFeedback->isChecked();
    m_panel->KeyBeep = chkKeyBeep->isChecked();
}

// Repeats for a user's click what LoadFromModule does on loading. The panel itself gets the new
// value only in SaveToModule.
void TConfigFormXGL::chkModeFeedbackClick()
{
    SetEnabledRecursive(tsFeedback, !chkModeFeedback->isChecked());
}

void TConfigFormXGL::radioSensorControlValueChanged()
{
    // Written at once instead of on saving, so code that reads ModeSelector from the panel during
    // editing sees the current choice.
    m_panel->ModeSelector = radioSensorControl->isChecked();
    ScheduleUpdateActions();
}
