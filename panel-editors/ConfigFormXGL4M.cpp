/*
 * Builds the settings window of a glass touch panel with a temperature sensor and a motion
 * detector, and moves the settings between its controls and the module. The constructor creates
 * the tabs, wires the signals, hands the motion parameters to their frames and starts a polling
 * timer. LoadFromModule fills the controls and notes what was shown. SaveToModule compares against
 * those notes, so that flags and light levels the user left alone are not rewritten. CanClose vets
 * changed twilight levels, and ModuleChanged refreshes the live light reading that the timer keeps
 * asking for. The mode selector flag is an exception to the load and save path, as it is written
 * to the module as soon as its radio button changes.
 */
#include "panel-editors/ConfigFormXGL4M.h"

#include "app/dialogs/ControlUtils.h"
#include "app/project/ChannelTexts.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "core/ModuleInterfaces.h"
#include "core/PirParams.h"
#include "editors/AutoSendFrame.h"
#include "editors/BacklightFrame.h"
#include "editors/ButtonModeFrame.h"
#include "editors/Cap1188CalibFrame.h"
#include "editors/Cap1188SensFrame.h"
#include "editors/ConfigTabs.h"
#include "editors/LedFeedbackFrame.h"
#include "editors/ProgramsHeadForm.h"
#include "editors/PushButtonConfigForm.h"
#include "editors/TemperatureFrames.h"
#include "models/XGL4M.h"
#include "panel-editors/PirEditorParts.h"
#include "panel-editors/PirParts.h"
#include "panel-editors/PirTimeCodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The panel's motion channels.
enum TPanelOutput { poTwilight, poMotion, poLightDependent, poAbsence };

// Gives an explanation line that breaks to the width of the page and is indented so that it reads
// as belonging to the radio button above it.
QLabel *NewWrappedText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setIndent(20);
    return label;
}

} // namespace

// The order matters: the module type is checked before a widget exists, signals are connected
// after the controls have their starting states, and the timer starts last so that its handler
// meets a complete form.
TConfigFormXGL4M::TConfigFormXGL4M(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    // The cast yields null for a module of another type, and the exception below then ends
    // construction. Later code relies on this check when it casts the module again through
    // Panel().
    auto *panel = dynamic_cast<TXGL4M *>(module);
    if (!panel)
        throw Exception(QStringLiteral("TConfigFormXGL4M needs a glass panel with motion detector"));
    setObjectName(QStringLiteral("ConfigFormXGL4M"));
    resize(900, 620);
    pctrlConfiguration = Own(new QTabWidget(Client()));
    pctrlConfiguration->setObjectName(QStringLiteral("pctrlConfiguration"));
    ClientLayout()->addWidget(pctrlConfiguration, 1);

    // "Panneau tactile"
    QWidget *touchPanel = NewTabSheet(pctrlConfiguration, tr("Panneau tactile"));
    pctrlTouchPanel = NewPages(touchPanel, "pctrlTouchPanel");
    PushButtons = Own(new TPushButtonConfigForm(NewTabSheet(pctrlTouchPanel, tr("Général"))));
    QWidget *control = NewTabSheet(pctrlTouchPanel, tr("Contrôle"));
    radioNormalControl = new QRadioButton(tr("Fonctionnement normal"), control);
    radioNormalControl->setObjectName(QStringLiteral("radioNormalControl"));
    // Radio buttons with the same parent exclude each other, so these three form one choice.
    // Normal operation has no flag of its own in the module: it is the state in which neither of
    // the other two buttons is set, and it has to be checked here because LoadFromModule only sets
    // the other two.
    radioNormalControl->setChecked(true);
    radioSensorControl = new QRadioButton(tr("Sélecteur de mode température"), control);
    radioSensorControl->setObjectName(QStringLiteral("radioSensorControl"));
    radioOneButtonControl = new QRadioButton(tr("Fonctionnement bouton unique"), control);
    radioOneButtonControl->setObjectName(QStringLiteral("radioOneButtonControl"));
    // NewTabSheet must give the page a vertical box layout. The static cast does not verify it,
    // and the same assumption stands behind the other layout casts in this constructor.
    auto *controlLayout = static_cast<QVBoxLayout *>(control->layout());
    controlLayout->setContentsMargins(9, 9, 9, 9);
    controlLayout->addWidget(radioNormalControl);
    controlLayout->addWidget(
        NewWrappedText(tr("Par défaut, les LEDs indiquent l'état du composant piloté par le bouton."), control));
    controlLayout->addWidget(radioSensorControl);
    controlLayout->addWidget(NewWrappedText(tr("S'il est activé, le sélecteur de mode de température permet de mettre "
                                               "le capteur alternativement en mode antigel, nuit, jour ou confort."),
                                            control));
    controlLayout->addWidget(radioOneButtonControl);
    controlLayout->addWidget(NewWrappedText(tr("Les quatre boutons fonctionnent comme un seul."), control));
    controlLayout->addStretch(1);
    QWidget *lighting = NewTabSheet(pctrlTouchPanel, tr("Eclairage"));
    auto *witness = new QGroupBox(tr("Témoin du capteur"), lighting);
    chkModeFeedback = new QCheckBox(tr("Activer témoin du capteur"), witness);
    chkModeFeedback->setObjectName(QStringLiteral("chkModeFeedback"));
    (new QVBoxLayout(witness))->addWidget(chkModeFeedback);
    lighting->layout()->addWidget(witness);
    static_cast<QVBoxLayout *>(lighting->layout())->addStretch(1);
    tsFeedback = NewTabSheet(pctrlTouchPanel, tr("Fonctionnement de la rétroaction"));
    LedFeedback = Own(new TLedFeedbackFrame(tsFeedback));
    ButtonModes = Own(new TButtonModeFrame(NewTabSheet(pctrlTouchPanel, tr("Fonctionnement des boutons"))));
    QWidget *preferences = NewTabSheet(pctrlTouchPanel, tr("Préférences"));
    auto *sound = new QGroupBox(tr("Son"), preferences);
    chkKeyBeep = new QCheckBox(tr("Emettre un son lors d'une pression (recommandé)"), sound);
    chkKeyBeep->setObjectName(QStringLiteral("chkKeyBeep"));
    (new QVBoxLayout(sound))->addWidget(chkKeyBeep);
    preferences->layout()->addWidget(sound);
    static_cast<QVBoxLayout *>(preferences->layout())->addStretch(1);
    Sensitivity = Own(new TCap1188SensFrame(NewTabSheet(pctrlTouchPanel, tr("Sensibilité"))));
    Backlight = Own(new TBacklightFrame(NewTabSheet(pctrlTouchPanel, tr("Rétroéclairage"))));

    // "Capteur de température"
    tsThermostat = NewTabSheet(pctrlConfiguration, tr("Capteur de température"));
    tsThermostat->setObjectName(QStringLiteral("tsThermostat"));
    pctrlThermostat = NewPages(tsThermostat, "pctrlThermostat");
    TemperatureGeneral = Own(new TTemperatureGeneralFrame(NewTabSheet(pctrlThermostat, tr("Général"))));
    TemperaturePresets = Own(new TTempSensorPresetFrame(NewTabSheet(pctrlThermostat, tr("Préréglages"))));
    TemperatureAlarms = Own(new TTemperatureAlarmV2Frame(NewTabSheet(pctrlThermostat, tr("Alertes"))));
    TemperatureAdvanced = Own(new TTemperatureAdvancedFrame(NewTabSheet(pctrlThermostat, tr("Avancé"))));
    TemperatureLocalControl =
        Own(new TTemperatureLocalControlSlimFrame(NewTabSheet(pctrlThermostat, tr("Contrôle local"))));

    // "PIR"
    tsPir = NewTabSheet(pctrlConfiguration, tr("PIR"));
    tsPir->setObjectName(QStringLiteral("tsPir"));
    pctrlPir = NewPages(tsPir, "pctrlPir");
    tsDarkLight = NewTabSheet(pctrlPir, tr("Crépuscule"));
    tsDarkLight->setObjectName(QStringLiteral("tsDarkLight"));
    auto *output = new QGroupBox(tr("Sortie"), tsDarkLight);
    chkDarkOutput = new QRadioButton(tr("Actif lors de basse luminosité"), output);
    chkDarkOutput->setObjectName(QStringLiteral("chkDarkOutput"));
    // A starting choice, so that one of the two outputs is selected even before loading. The rest
    // of the code tests chkDarkOutput alone and takes "not dark" to mean high light.
    chkDarkOutput->setChecked(true);
    chkLightOutput = new QRadioButton(tr("Actif lors de haute luminosité"), output);
    chkLightOutput->setObjectName(QStringLiteral("chkLightOutput"));
    auto *outputLayout = new QVBoxLayout(output);
    outputLayout->addWidget(chkDarkOutput);
    outputLayout->addWidget(chkLightOutput);
    auto *levels = new QWidget(tsDarkLight);
    auto *grid = new QGridLayout(levels);
    auto newValue = [levels](const char *name) {
        auto *edit = new QSpinBox(levels);
        edit->setObjectName(QLatin1String(name));
        // The spin box clamps whatever it is given to this range. A stored level of 2000 would
        // show as 1023, which is why the levels are written back only after a change.
        edit->setRange(0, 1023);
        return edit;
    };
    auto newButton = [levels](const char *name) {
        auto *button = new QPushButton(tr("Valeur actuelle"), levels);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    lblDarkLightValue1 = new QLabel(levels);
    lblDarkLightValue1->setObjectName(QStringLiteral("lblDarkLightValue1"));
    lblDarkLightValue2 = new QLabel(levels);
    lblDarkLightValue2->setObjectName(QStringLiteral("lblDarkLightValue2"));
    txtDarkLightValue1 = newValue("txtDarkLightValue1");
    txtDarkLightValue2 = newValue("txtDarkLightValue2");
    btnDarkLightCurrentValue1 = newButton("btnDarkLightCurrentValue1");
    btnDarkLightCurrentValue2 = newButton("btnDarkLightCurrentValue2");
    txtDarkLightReactionTime = new QComboBox(levels);
    txtDarkLightReactionTime->setObjectName(QStringLiteral("txtDarkLightReactionTime"));
    FillPirReactionList(txtDarkLightReactionTime);
    txtDarkLightTimeout = new QComboBox(levels);
    txtDarkLightTimeout->setObjectName(QStringLiteral("txtDarkLightTimeout"));
    FillPirTimeoutList(txtDarkLightTimeout);
    grid->addWidget(new QLabel(tr("Est activée quand"), levels), 0, 0);
    grid->addWidget(lblDarkLightValue1, 0, 1);
    grid->addWidget(txtDarkLightValue1, 0, 2);
    grid->addWidget(btnDarkLightCurrentValue1, 0, 3);
    grid->addWidget(new QLabel(tr("durant au moins"), levels), 1, 1);
    grid->addWidget(txtDarkLightReactionTime, 1, 2, 1, 2);
    grid->addWidget(new QLabel(tr("et reste activée pendant"), levels), 2, 1);
    grid->addWidget(txtDarkLightTimeout, 2, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Est désactivée quand"), levels), 3, 0);
    grid->addWidget(lblDarkLightValue2, 3, 1);
    grid->addWidget(txtDarkLightValue2, 3, 2);
    grid->addWidget(btnDarkLightCurrentValue2, 3, 3);
    grid->setColumnStretch(4, 1);
    auto *current = new QGroupBox(tr("Valeur actuelle"), tsDarkLight);
    lblLightValue = new QLabel(NotReportedText(), current);
    lblLightValue->setObjectName(QStringLiteral("lblLightValue"));
    shpLightValue = new QFrame(current);
    shpLightValue->setObjectName(QStringLiteral("shpLightValue"));
    shpLightValue->setFixedSize(40, 20);
    shpLightValue->setFrameShape(QFrame::Box);
    // The frame paints the Window colour of its palette only with this switched on; ModuleChanged
    // uses that colour to show the light value as a shade of grey.
    shpLightValue->setAutoFillBackground(true);
    auto *currentGrid = new QGridLayout(current);
    currentGrid->addWidget(new QLabel(tr("Valeur:"), current), 0, 0);
    currentGrid->addWidget(lblLightValue, 0, 1);
    currentGrid->addWidget(shpLightValue, 0, 2);
    currentGrid->addWidget(new QLabel(tr("0 = clair"), current), 1, 0, 1, 3);
    currentGrid->addWidget(new QLabel(tr("1023 = obscur"), current), 2, 0, 1, 3);
    currentGrid->setColumnStretch(3, 1);
    tsDarkLight->layout()->addWidget(output);
    tsDarkLight->layout()->addWidget(levels);
    tsDarkLight->layout()->addWidget(current);
    static_cast<QVBoxLayout *>(tsDarkLight->layout())->addStretch(1);
    Motion = Own(new TPirMotionFrame(NewTabSheet(pctrlPir, tr("Mouvement"))));
    LightDependentMotion =
        Own(new TPirLightDependentMotionFrame(NewTabSheet(pctrlPir, tr("Mouvement dépendant de la lumière"))));
    Absence = Own(new TConfigFormPirAbsence(NewTabSheet(pctrlPir, tr("Absence"))));
    QWidget *sensitivitySheet = NewTabSheet(pctrlPir, tr("Sensibilité"));
    // The helper returns the group and its three buttons together. They are kept in separate
    // fields, from which LoadFromModule and SaveToModule assemble the same structure again.
    const TSensitivityRadios sensitivity = NewSensitivityRadios(sensitivitySheet);
    grpSensitivity = sensitivity.Group;
    radioHighSensitivity = sensitivity.High;
    radioMediumSensitivity = sensitivity.Medium;
    radioLowSensitivity = sensitivity.Low;
    sensitivitySheet->layout()->addWidget(grpSensitivity);
    static_cast<QVBoxLayout *>(sensitivitySheet->layout())->addStretch(1);
    QWidget *advanced = NewTabSheet(pctrlPir, tr("Avancé"));
    AutoSendFrameLight = Own(new TAutoSendFrame(advanced));
    static_cast<QVBoxLayout *>(advanced->layout())->addStretch(1);

    // "Etalonnage"
    tsCalibration = NewTabSheet(pctrlConfiguration, tr("Etalonnage"));
    tsCalibration->setObjectName(QStringLiteral("tsCalibration"));
    Calibration = Own(new TCap1188CalibFrame(tsCalibration));

    // The clicked signal comes from the user and not from setChecked, so loading does not run this
    // handler and has to set the state of the feedback page itself. ReportExceptions wraps the
    // handlers because Qt does not support exceptions that leave a slot.
    connect(chkModeFeedback, &QCheckBox::clicked, this, [this] { ReportExceptions([this] { chkModeFeedbackClick(); }); });
    // Unlike clicked, toggled also fires when code changes the button and when another radio
    // button pushes it out. The handler therefore sees both selection and deselection, and loading
    // has to silence it.
    connect(radioSensorControl, &QRadioButton::toggled, this,
            [this] { ReportExceptions([this] { radioSensorControlValueChanged(); }); });
    // One switch of the output toggles both buttons and so runs the handler twice. That does no
    // harm, since it only derives the two label texts from the current state.
    for (QRadioButton *radio : {chkDarkOutput, chkLightOutput})
        connect(radio, &QRadioButton::toggled, this,
                [this] { ReportExceptions([this] { chkDarkLightOutputValueChanged(); }); });
    connect(btnDarkLightCurrentValue1, &QPushButton::clicked, this,
            [this] { ReportExceptions([this] { btnDarkLightCurrentValue1Click(); }); });
    connect(btnDarkLightCurrentValue2, &QPushButton::clicked, this,
            [this] { ReportExceptions([this] { btnDarkLightCurrentValue2Click(); }); });

    // Without a touch controller there is nothing to tune.
    const bool touchController = dynamic_cast<ICapParameters *>(module) != nullptr;
    if (!touchController) {
        Sensitivity->MarkForDestroy();
        Calibration->MarkForDestroy();
    }
    AutoSendFrameLight->BindModule(panel);
    AutoSendFrameLight->grpAutoSend->setTitle(tr("Envoi automatique de la valeur de luminosité"));
    // A changed button mode makes the general touch page read its response times again, so the two
    // pages do not show different states.
    ButtonModes->OnChange = [this] { PushButtons->LoadResponseTimes(); };
    new TProgramsHeadForm(pctrlConfiguration, module);
    // Asks for the current state once at opening, and only with a connection. Until a light value
    // has been reported, the label keeps the text for a missing reading.
    if (Online())
        panel->RequestStatus();
    TemperatureLocalControl->SetModeCycleFlag(panel->ModeSelector);
    // The touch calibration is for developers only.
    const bool calibration =
        touchController && ApplicationSettings && ApplicationSettings->Debug().GetShowCalibrationSettings();
    // Hiding the tab keeps the page and its position in the tab widget, so tsCalibration remains a
    // valid pointer.
    pctrlConfiguration->setTabVisible(pctrlConfiguration->indexOf(tsCalibration), calibration);
    // Three of the four motion channels are edited by frames of their own, which get their
    // parameters here. The twilight channel is left out because this form loads and saves it
    // directly.
    Motion->SetParams(panel->GetPirParams(poMotion));
    Absence->SetParams(panel->GetPirParams(poAbsence));
    LightDependentMotion->SetParams(panel->GetPirParams(poLightDependent), panel);

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(UpdateIntervalMs);
    connect(tmrUpdate, &QTimer::timeout, this, [this] { ReportExceptions([this] { tmrUpdateTimer(); }); });
    tmrUpdate->start();
}

TXGL4M &TConfigFormXGL4M::Panel() const
{
    // A reference cast throws std::bad_cast on a mismatch instead of giving null. The constructor
    // has already refused modules of another type.
    return dynamic_cast<TXGL4M &>(*Module());
}

bool TConfigFormXGL4M::Online() const
{
    // A module without a Brindo counts as offline; the first test also keeps the second from going
    // through a null pointer.
    return Module()->GetBrindo() && Module()->GetBrindo()->GetOnline();
}

// The twilight channel has two parameter sets. Which of them holds the activation level depends on
// the output, while the first edit shows the activation level in either case. Reaction time and
// timeout come from set 1 whatever the output is.
void TConfigFormXGL4M::LoadFromModule()
{
    TXGL4M &panel = Panel();
    TPirParams &twilight = panel.GetPirParams(poTwilight);
    {
        // Showing the flags does not set them: the live handler stays silent.
        const QSignalBlocker silent(radioSensorControl);
        // The blocker has to cover the next line too. With both flags set, checking the one-button
        // radio pushes this one out, and its handler would then clear ModeSelector in the module
        // merely because the form was loaded. The buttons still exclude each other while signals
        // are blocked.
        radioSensorControl->setChecked(panel.ModeSelector);
        radioOneButtonControl->setChecked(panel.OneButtonControl);
    }
    // The three radios show one of the two flags; both set stays so until
    // the user picks a way of control.
    m_loadedControl = CheckedControl();
    chkModeFeedback->setChecked(panel.SensorFeedback);
    // The feedback page can be used only while the sensor feedback is off. chkModeFeedbackClick
    // applies the same rule when the user clicks the box.
    SetEnabledRecursive(tsFeedback, !panel.SensorFeedback);
    chkKeyBeep->setChecked(panel.KeyBeep);
    if (panel.LightOutput) {
        chkLightOutput->setChecked(true);
        // For high light, set 0 holds the activation level. With 400 in set 0 and 600 in set 1,
        // the page reads "activated below 400, deactivated above 600"; for low light the same sets
        // read "activated above 600, deactivated below 400".
        txtDarkLightValue1->setValue(twilight.GetParamSet(false).Value);
        // Has to follow setValue, so that the reference is the number the edit really shows after
        // clamping.
        m_shown.Remember(txtDarkLightValue1);
        txtDarkLightValue2->setValue(twilight.GetParamSet(true).Value);
        m_shown.Remember(txtDarkLightValue2);
    } else {
        chkDarkOutput->setChecked(true);
        txtDarkLightValue1->setValue(twilight.GetParamSet(true).Value);
        m_shown.Remember(txtDarkLightValue1);
        txtDarkLightValue2->setValue(twilight.GetParamSet(false).Value);
        m_shown.Remember(txtDarkLightValue2);
    }
    m_loadedLightOutput = !chkDarkOutput->isChecked();
    // Called directly because toggled does not fire when the right radio button was already
    // checked, and the labels would then stay empty after the first load.
    chkDarkLightOutputValueChanged();
    SelectPirCode(txtDarkLightReactionTime, twilight.GetParamSet(true).ReactionTime, 0);
    SelectPirCode(txtDarkLightTimeout, twilight.GetParamSet(true).Timeout, 0);
    TSensitivityRadios{grpSensitivity, radioHighSensitivity, radioMediumSensitivity, radioLowSensitivity}.Load(
        panel.Sensitivity);
    AutoSendFrameLight->ModuleChanged(this);
}

void TConfigFormXGL4M::SaveToModule()
{
    TXGL4M &panel = Panel();
    TPirParams &twilight = panel.GetPirParams(poTwilight);
    // Must come before the levels are stored, because the choice of parameter sets below reads the
    // new LightOutput.
    panel.LightOutput = !chkDarkOutput->isChecked();
    if (CheckedControl() != m_loadedControl) {
        panel.OneButtonControl = radioOneButtonControl->isChecked();
        panel.ModeSelector = radioSensorControl->isChecked();
    }
    panel.SensorFeedback = chkModeFeedback->isChecked();
    panel.KeyBeep = chkKeyBeep->isChecked();
    // Low light: set 1 activates; high light: set 0 does.
    // Levels beyond the edits stay as read until the user moves a level or
    // changes the output.
    if (ThresholdsMoved()) {
        // LightOutput serves as the set index. For low light it is false, so activation goes to
        // set 1 and deactivation to set 0; for high light the two are swapped. This mirrors the
        // order in which LoadFromModule filled the edits.
        TPirParamArray &activation = twilight.GetParamSet(!panel.LightOutput);
        TPirParamArray &deactivation = twilight.GetParamSet(panel.LightOutput);
        activation.Value = txtDarkLightValue1->value();
        deactivation.Value = txtDarkLightValue2->value();
    }
    // Only set 1 receives the times, matching the set they were loaded from.
    TPirParamArray &timing = twilight.GetParamSet(true);
    timing.ReactionTime = SelectedPirCode(txtDarkLightReactionTime, 0, timing.ReactionTime);
    timing.Timeout = SelectedPirCode(txtDarkLightTimeout, 0, timing.Timeout);
    TSensitivityRadios{grpSensitivity, radioHighSensitivity, radioMediumSensitivity, radioLowSensitivity}.Save(
        panel.Sensitivity);
}

// A change of output counts as a move even if both numbers stayed the same, because each number
// then belongs to the other parameter set and has to be stored anew.
bool TConfigFormXGL4M::ThresholdsMoved() const
{
    return m_shown.Moved(txtDarkLightValue1) || m_shown.Moved(txtDarkLightValue2) ||
           !chkDarkOutput->isChecked() != m_loadedLightOutput;
}

// Gives 1 for the temperature mode selector, 2 for one-button operation and 0 for normal
// operation. The numbers serve only to compare the choice now with the one at loading.
int TConfigFormXGL4M::CheckedControl() const
{
    return radioSensorControl->isChecked() ? 1 : radioOneButtonControl->isChecked() ? 2 : 0;
}

// Refuses to close while the two levels contradict each other, since a light value could then meet
// the activation and the deactivation condition at once. Values rise with darkness, so low light
// needs the activation level on top and high light needs it below.
bool TConfigFormXGL4M::CanClose()
{
    // Levels as the module held them are its own: only changed ones are checked.
    if (!ThresholdsMoved())
        return true;
    const bool lowLight = chkDarkOutput->isChecked();
    const int value1 = txtDarkLightValue1->value();
    const int value2 = txtDarkLightValue2->value();
    // Equal levels pass. For low light 600 and 400 are accepted and 400 and 600 refused; for high
    // light it is the other way round.
    if (lowLight ? value1 >= value2 : value2 >= value1)
        return true;
    // Both tab levels are switched before the focus is set, because the edit may lie on a page
    // that is not showing. The message comes last, so the user sees it over the field concerned.
    pctrlConfiguration->setCurrentWidget(tsPir);
    pctrlPir->setCurrentWidget(tsDarkLight);
    txtDarkLightValue2->setFocus();
    ShowErrorMessage(lowLight ? tr("Le niveau d'activation doit être supérieur au niveau de désactivation")
                              : tr("Le niveau de désactivation doit être supérieur au niveau d'activation"));
    return false;
}

// Refreshes only the live reading and the automatic sending frame. The settings controls are left
// as they are, so a report from the panel does not overwrite what the user is typing.
void TConfigFormXGL4M::ModuleChanged(TChangeSender sender)
{
    // "-" and no shade until the panel reported its light value.
    const TXGL4M &panel = Panel();
    lblLightValue->setText(FormatReading(panel.HasLightValue(), panel.GetLightValue(),
                                         [](int value) { return QString::number(value); }));
    const int grey = panel.HasLightValue() ? 255 - static_cast<int>(std::nearbyint(panel.GetLightValue() * 0.25)) : 255;
    // Works on a copy of the palette, so the new colour takes effect only when the copy is set on
    // the frame again. The other colour roles are kept.
    QPalette palette = shpLightValue->palette();
    palette.setColor(QPalette::Window, QColor(grey, grey, grey));
    shpLightValue->setPalette(palette);
    AutoSendFrameLight->ModuleChanged(sender);
}

void TConfigFormXGL4M::chkModeFeedbackClick()
{
    SetEnabledRecursive(tsFeedback, !chkModeFeedback->isChecked());
}

// Writes straight to the module, without waiting for SaveToModule. It runs on deselection as well,
// which clears the flag when the user picks another way of control.
void TConfigFormXGL4M::radioSensorControlValueChanged()
{
    Panel().ModeSelector = radioSensorControl->isChecked();
}

// The first label belongs to the activation level and the second to the deactivation level, so
// their directions are always opposite. Low light activates above its level because 1023 stands
// for dark.
void TConfigFormXGL4M::chkDarkLightOutputValueChanged()
{
    const QString above = tr("la valeur est supérieure à");
    const QString below = tr("la valeur est inférieure à");
    const bool lowLight = chkDarkOutput->isChecked();
    lblDarkLightValue1->setText(lowLight ? above : below);
    lblDarkLightValue2->setText(lowLight ? below : above);
}

// Fills only the edit, within its range; the module receives the level when the form is saved. If
// the number differs from the loaded one, it counts as a moved level and is checked by CanClose.
void TConfigFormXGL4M::btnDarkLightCurrentValue1Click()
{
    txtDarkLightValue1->setValue(Panel().LightValue);
}

void TConfigFormXGL4M::btnDarkLightCurrentValue2Click()
{
    txtDarkLightValue2->setValue(Panel().LightValue);
}

// Only sends the question and does not wait for a result. The display is updated separately in
// ModuleChanged, and nothing is sent while offline, though the timer keeps running and resumes
// asking once the connection is back.
void TConfigFormXGL4M::tmrUpdateTimer()
{
    if (Online())
        Panel().SendLightValueRequest();
}
