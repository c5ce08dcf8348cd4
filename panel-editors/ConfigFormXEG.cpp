/*
 * Builds the editors of the edge-lit panels on a shared base that creates the touch, LED and
 * temperature tabs. The plain form only binds these; the form for the panel with motion detector
 * adds a PIR tab, a second set of ambient colours and a timer that requests the light level. Both
 * call BuildTabs before binding, since the parts do not exist earlier. Callbacks then link the
 * parts, so that a palette change rebuilds the feedback colours and a button mode change reloads
 * the response times. The colour timer is split over three spin boxes and written back only if one
 * of them was moved.
 */
#include "panel-editors/ConfigFormXEG.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "editors/AutoSendFrame.h"
#include "editors/ButtonModeFrame.h"
#include "editors/Cap1188AdvSensFrame.h"
#include "editors/ColorPaletteFrame.h"
#include "editors/ConfigTabs.h"
#include "editors/LedColorFrames.h"
#include "editors/LedFeedbackFrame.h"
#include "editors/ProgramsHeadForm.h"
#include "editors/PushButtonConfigForm.h"
#include "editors/TemperatureFrames.h"
#include "models/EdgeLit.h"
#include "models/XEG2M.h"
#include "panel-editors/PirParts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The PIR parameter sets of the panel with motion detector.
enum TPirSet { psDark, psLight, psMotion, psLightDependent1, psLightDependent2, psAbsence };

// Shared by all forms of the panel with motion detector, but read only when one is constructed: a
// new value affects forms opened later, not the running timer of an open one.
int g_lightUpdateInterval = 3000;

} // namespace

// Splits the seconds into hours, minutes and seconds: 3725 gives 1, 2 and 5. A time too long for
// the boxes shows as their maximum.
void TColorTimerEdits::Load(std::uint32_t seconds) const
{
    // The 64-bit signed type holds any 32-bit unsigned count and lets the subtractions below work
    // without wrapping.
    const std::int64_t total = seconds;
    Hours->setValue(static_cast<int>(std::min<std::int64_t>(total / 3600, Hours->maximum())));
    // The hours actually shown are subtracted, not the computed ones, so an excess runs on into
    // the smaller units. With limits of 23, 59 and 59, 90061 seconds is 25 hours, shown as 23;
    // 7261 remain, which is 121 minutes, shown as 59; 3721 remain, shown as 59 seconds.
    const std::int64_t afterHours = total - 3600LL * Hours->value();
    Minutes->setValue(static_cast<int>(std::clamp<std::int64_t>(afterHours / 60, 0, Minutes->maximum())));
    const std::int64_t rest = afterHours - 60LL * Minutes->value();
    Seconds->setValue(static_cast<int>(std::clamp<std::int64_t>(rest, 0, Seconds->maximum())));
}

// With the ranges set in BuildTabs the largest result is 23:59:59, or 86399, so the int arithmetic
// cannot overflow and the cast never meets a negative number.
std::uint32_t TColorTimerEdits::Value() const
{
    return static_cast<std::uint32_t>(Hours->value() * 3600 + Minutes->value() * 60 + Seconds->value());
}

void TColorTimerEdits::Load(std::uint32_t seconds, TShownValues &shown) const
{
    // Filling comes before remembering, so that the clamped positions are the reference and
    // clamping alone does not count as a move by the user.
    Load(seconds);
    shown.Remember(Hours);
    shown.Remember(Minutes);
    shown.Remember(Seconds);
}

void TColorTimerEdits::Save(std::uint32_t &stored, const TShownValues &shown) const
{
    // One moved box is enough to replace the whole time with what is shown. If 90061 was stored
    // and shows as 23:59:59, changing only the seconds to 30 stores 86370; touching nothing keeps
    // 90061.
    if (shown.Moved(Hours) || shown.Moved(Minutes) || shown.Moved(Seconds))
        stored = Value();
}

TEdgeLitConfigForm::TEdgeLitConfigForm(QWidget *owner, TModule *module, const char *name)
    : TConfigForm(owner, module), m_edgeLit(dynamic_cast<TEdgeLit *>(module))
{
    // The cast in the initializer list gives null for any other module. Past this test m_edgeLit
    // can be used without checking.
    if (!m_edgeLit)
        throw Exception(QStringLiteral("%1 needs an edge-lit panel").arg(QLatin1String(name)));
    // Drops the leading T of the class name: "TConfigFormXEG" becomes the object name
    // "ConfigFormXEG".
    setObjectName(QLatin1String(name).mid(1));
    resize(900, 680);
}

// The whole list is one translation key, so changing any word or line break here detaches the
// existing translations. It holds no tags, so the label treats it as plain text and keeps the line
// breaks.
QString TEdgeLitConfigForm::ColorPriorityHelp()
{
    return tr("Vous trouverez ci-dessous les priorités pour les différents types d’éclairage, de haut en "
              "bas:\r\n\r\nErreur de communication\r\n\r\nMode de nettoyage\r\n\r\nInhiber les leds "
              "latérales\r\n\r\nAction à haute priorité\r\n\r\nAction à priorité moyenne\r\n\r\nAction à faible "
              "priorité\r\n\r\nRétroaction (très rapide)\r\n\r\nRétroaction (rapide)\r\n\r\nRétroaction "
              "(lent)\r\n\r\nAmbiante");
}

// Creates the shared parts without binding them to the panel. The base constructor does not call
// it: each derived constructor must do so once, before it touches a page or part.
void TEdgeLitConfigForm::BuildTabs()
{
    pageControl = Own(new QTabWidget(Client()));
    pageControl->setObjectName(QStringLiteral("pageControl"));
    ClientLayout()->addWidget(pageControl, 1);

    // "Panneau tactile"
    pcTouch = NewPages(NewTabSheet(pageControl, tr("Panneau tactile")), "pcTouch");
    PushButtons = Own(new TPushButtonConfigForm(NewTabSheet(pcTouch, tr("Général"))));
    ButtonModes = Own(new TButtonModeFrame(NewTabSheet(pcTouch, tr("Fonctionnement des boutons"))));
    QWidget *settings = NewTabSheet(pcTouch, tr("Réglages"));
    auto *sound = new QGroupBox(tr("Son"), settings);
    auto *soundLayout = new QVBoxLayout(sound);
    soundLayout->addWidget(new QLabel(tr("Emettre un clic quand l'utilisateur touche un bouton tactile"), sound));
    chkKeyBeep = new QCheckBox(tr("Emettre un son lors d'une pression (recommandé)"), sound);
    chkKeyBeep->setObjectName(QStringLiteral("chkKeyBeep"));
    soundLayout->addWidget(chkKeyBeep);
    SheetLayout(settings)->addWidget(sound);
    SheetLayout(settings)->addStretch(1);
    Sensitivity = Own(new TCap1188AdvSensFrame(NewTabSheet(pcTouch, tr("Sensibilité"))));

    // "LEDs latérales"
    pcLeds = NewPages(NewTabSheet(pageControl, tr("LEDs latérales")), "pcLeds");
    Palette = Own(new TColorPaletteFrame(NewTabSheet(pcLeds, tr("Palette de couleurs"))));
    AmbientColors = Own(new TLedAmbientColorFrame(NewTabSheet(pcLeds, tr("Couleurs ambiantes"))));
    FeedbackColors = Own(new TLedFeedbackColorFrame(NewTabSheet(pcLeds, tr("Couleurs rétroaction"))));
    LedFeedback = Own(new TLedFeedbackFrame(NewTabSheet(pcLeds, tr("Fonctionnement de la rétroaction"))));
    QWidget *preferences = NewTabSheet(pcLeds, tr("Préférences"));
    auto *timer = new QGroupBox(tr("Minuteur des couleurs"), preferences);
    auto *timerLayout = new QVBoxLayout(timer);
    auto *timerText = new QLabel(tr("Ceci est la durée pour le minuteur des actions \"régler couleur\" sur ce module "
                                    "(p.ex. 1704, 1804, 1809, etc.)"),
                                 timer);
    timerText->setWordWrap(true);
    timerLayout->addWidget(timerText);
    auto *spins = new QHBoxLayout;
    // The row layout is not attached to the group until all boxes are in it, so each box and label
    // is given the group as its parent explicitly. The order of the calls below is the order on
    // screen.
    auto spin = [timer, spins](const char *name, int maximum, const QString &unit) {
        auto *edit = new QSpinBox(timer);
        edit->setObjectName(QLatin1String(name));
        edit->setRange(0, maximum);
        spins->addWidget(edit);
        spins->addWidget(new QLabel(unit, timer));
        return edit;
    };
    // These maxima are also the limits that TColorTimerEdits::Load clamps to; raising one changes
    // which stored times can be shown in full.
    spinLedColorHours = spin("spinLedColorHours", 23, tr("h"));
    spinLedColorMinutes = spin("spinLedColorMinutes", 59, tr("min."));
    spinLedColorSeconds = spin("spinLedColorSeconds", 59, tr("sec."));
    spins->addStretch(1);
    timerLayout->addLayout(spins);
    SheetLayout(preferences)->addWidget(timer);
    SheetLayout(preferences)->addStretch(1);
    QWidget *help = NewTabSheet(pcLeds, tr("?"));
    auto *helpHeading = new QLabel(QStringLiteral("<b>%1</b>").arg(tr("À propos des priorités de couleur")), help);
    auto *helpText = new QLabel(ColorPriorityHelp(), help);
    helpText->setObjectName(QStringLiteral("lblColorPriorities"));
    helpText->setWordWrap(true);
    SheetLayout(help)->addWidget(helpHeading);
    SheetLayout(help)->addWidget(helpText);
    SheetLayout(help)->addStretch(1);

    // "Température"
    pcTemperature = NewPages(NewTabSheet(pageControl, tr("Température")), "pcTemperature");
    TemperatureGeneral = Own(new TTemperatureGeneralFrame(NewTabSheet(pcTemperature, tr("Général"))));
    TemperaturePresets = Own(new TTempSensorPresetFrame(NewTabSheet(pcTemperature, tr("Préréglages"))));
    TemperatureAlarms = Own(new TTemperatureAlarmV2Frame(NewTabSheet(pcTemperature, tr("Alertes"))));
    TemperatureAdvanced = Own(new TTemperatureAdvancedFrame(NewTabSheet(pcTemperature, tr("Avancé"))));
}

void TEdgeLitConfigForm::LoadFromModule()
{
    // m_shown takes the positions of the three boxes here, and SaveToModule compares against them.
    ColorTimerEdits().Load(m_edgeLit->ColorTimer, m_shown);
    chkKeyBeep->setChecked(m_edgeLit->KeyBeep);
}

void TEdgeLitConfigForm::SaveToModule()
{
    ColorTimerEdits().Save(m_edgeLit->ColorTimer, m_shown);
    // Unlike the timer, the beep setting is written on every save, whether or not the user changed
    // it.
    m_edgeLit->KeyBeep = chkKeyBeep->isChecked();
}

TConfigFormXEG::TConfigFormXEG(QWidget *owner, TModule *module)
    : TEdgeLitConfigForm(owner, module, "TConfigFormXEG")
{
    BuildTabs();
    new TProgramsHeadForm(pageControl, module);
    // The second argument chooses the colour set the frame edits. It is the address of a member of
    // the panel, so the panel has to outlive the frame's use of it.
    AmbientColors->SetEdgeLit(&EdgeLit(), &EdgeLit().AmbientColors);
    FeedbackColors->SetEdgeLit(&EdgeLit());
    Palette->SetEdgeLit(&EdgeLit());
    Palette->OnColorChanged = [this] { FeedbackColors->Rebuild(); };
    Sensitivity->SetEdgeLit(&EdgeLit());
    // Without this call the general sheet would go on showing the response times it read before
    // the mode change.
    ButtonModes->OnChange = [this] { PushButtons->LoadResponseTimes(); };
}

int TConfigFormXEG2M::SetLightUpdateInterval(int milliseconds)
{
    // Returns the former interval, so that a caller can put it back afterwards.
    return std::exchange(g_lightUpdateInterval, milliseconds);
}

int TConfigFormXEG2M::LightUpdateInterval()
{
    return g_lightUpdateInterval;
}

TConfigFormXEG2M::TConfigFormXEG2M(QWidget *owner, TModule *module)
    : TEdgeLitConfigForm(owner, module, "TConfigFormXEG2M")
{
    // The base class has only proved an edge-lit panel; the PIR sets and the second colour set
    // used below need this narrower type.
    TXEG2M *panel = dynamic_cast<TXEG2M *>(module);
    if (!panel)
        throw Exception(QStringLiteral("TConfigFormXEG2M needs an edge-lit panel with motion detector"));
    BuildTabs();
    Sensitivity->SetEdgeLit(panel);
    Sensitivity->update();

    // "PIR", after the touch panel.
    auto *pirSheet = new QWidget;
    new QVBoxLayout(pirSheet);
    pirSheet->layout()->setContentsMargins(0, 0, 0, 0);
    OwnComponent(pageControl, pirSheet);
    // Position 1 pushes the LED tab to 2 and the temperature tab to 3, so tab numbers differ from
    // those of the plain form. Find tabs by their widget, not by a fixed number.
    pageControl->insertTab(1, pirSheet, tr("PIR"));
    pcPir = NewPages(pirSheet, "pcPir");
    DarkLight = Own(new TConfigFormDarkLight(NewTabSheet(pcPir, tr("Crépuscule"))));
    Motion = Own(new TPirMotionFrame(NewTabSheet(pcPir, tr("Sortie mouvement"))));
    QTabWidget *lightDependent =
        NewPages(NewTabSheet(pcPir, tr("Mouvement dépendant de la lumière")), "pcLightDependent");
    LightDependentMotion1 = Own(new TPirLightDependentMotionFrame(NewTabSheet(lightDependent, tr("Sortie mouv. 1 (DL)"))));
    LightDependentMotion2 = Own(new TPirLightDependentMotionFrame(NewTabSheet(lightDependent, tr("Sortie mouv. 2 (DL)"))));
    Absence = Own(new TConfigFormPirAbsence(NewTabSheet(pcPir, tr("Sortie absence"))));
    QWidget *advanced = NewTabSheet(pcPir, tr("Avancé"));
    AutoSendLight = Own(new TAutoSendFrame(advanced));
    // The cast is unchecked and relies on the sheet having a QVBoxLayout.
    static_cast<QVBoxLayout *>(advanced->layout())->addStretch(1);

    new TProgramsHeadForm(pageControl, module);
    AmbientColors->SetEdgeLit(panel, &panel->AmbientColors);
    AmbientColors->OnChange = [this](TLedAmbientColorFrame *) { FeedbackColors->Rebuild(); };
    // With the name emptied here and on DarkAmbientColors below, a search by object name cannot
    // tell the two frames apart; reach them through their members.
    AmbientColors->setObjectName(QString());
    // The darkness set, on its own sheet after "Couleurs ambiantes".
    auto *darkSheet = new QWidget;
    new QVBoxLayout(darkSheet);
    OwnComponent(pcLeds, darkSheet);
    // The position is looked up from the sheet that holds the first ambient frame. That frame must
    // sit directly on its sheet: otherwise indexOf gives -1 and the new sheet would land at 0, in
    // front of the palette.
    pcLeds->insertTab(pcLeds->indexOf(AmbientColors->parentWidget()) + 1, darkSheet,
                      tr("Couleurs ambiantes (obscurité)"));
    DarkAmbientColors = Own(new TLedAmbientColorFrame(darkSheet));
    // The same kind of frame as AmbientColors, but bound to the panel's other colour set, so edits
    // in one do not go to the set of the other.
    DarkAmbientColors->SetEdgeLit(panel, &panel->ExtraEdgeColors);
    DarkAmbientColors->OnChange = [this](TLedAmbientColorFrame *) { FeedbackColors->Rebuild(); };
    DarkAmbientColors->setObjectName(QString());
    FeedbackColors->SetEdgeLit(panel);
    Palette->SetEdgeLit(panel);
    // The ambient frames are rebuilt along with the feedback frame, so none of the three goes on
    // showing a colour from before the palette change.
    Palette->OnColorChanged = [this] {
        AmbientColors->Rebuild();
        DarkAmbientColors->Rebuild();
        FeedbackColors->Rebuild();
    };
    // The numbering is this panel's own: with a single motion output, set 4 is the second
    // light-dependent one, while in the motion detector editor 4 is the second motion output. The
    // two enums cannot be exchanged.
    DarkLight->SetOutputs(panel->GetPirParams(psDark), panel->GetPirParams(psLight), panel);
    Motion->SetParams(panel->GetPirParams(psMotion));
    LightDependentMotion1->SetParams(panel->GetPirParams(psLightDependent1), panel);
    LightDependentMotion2->SetParams(panel->GetPirParams(psLightDependent2), panel);
    Absence->SetParams(panel->GetPirParams(psAbsence));
    AutoSendLight->BindModule(panel);
    ButtonModes->OnChange = [this] { PushButtons->LoadResponseTimes(); };

    // The constructor itself sends no light request, so the timer's first one goes out a full
    // interval after opening.
    tmrUpdateLight = new QTimer(this);
    tmrUpdateLight->setObjectName(QStringLiteral("tmrUpdateLight"));
    tmrUpdateLight->setInterval(g_lightUpdateInterval);
    connect(tmrUpdateLight, &QTimer::timeout, this, [this] { ReportExceptions([this] { tmrUpdateLightTimer(); }); });
    tmrUpdateLight->start();
}

// The constructor has checked the type, so this cast does not throw once the form is built.
TXEG2M &TConfigFormXEG2M::Panel() const
{
    return dynamic_cast<TXEG2M &>(EdgeLit());
}

// Runs whichever tab is in front. Without an engine or a connection the tick does nothing, but the
// timer goes on, so requests resume by themselves when the panel comes online.
void TConfigFormXEG2M::tmrUpdateLightTimer()
{
    TBrindo *engine = Panel().GetBrindo();
    if (engine && engine->GetOnline())
        Panel().RequestLightLevel();
}
