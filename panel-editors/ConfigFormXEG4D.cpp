/*
 * Builds and runs the editor for an edge-lit panel whose buttons are spread over OLED pages. One
 * set of controls serves the page at m_pageIdx: ShowPage fills it from the panel object, StorePage
 * writes it back, and SetPageIdx does both around a change of index. Panel-wide settings pass
 * through LoadFromModule and SaveToModule instead. For several of them the load also notes what
 * the control shows, and the save writes only when that has changed, so a stored value the control
 * cannot display survives. The sensor, counter and analog lists report their changes to
 * PageListChanged, which keeps the screensaver and startup page choices on pages that exist.
 */
#include "panel-editors/ConfigFormXEG4D.h"

#include "app/dialogs/ModalRun.h"
#include "app/project/ChannelTexts.h"
#include "app/project/ProjectQueries.h"
#include "app/services/AppServices.h"
#include "app/services/ImageLookups.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Exception.h"
#include "core/ModuleInterfaces.h"
#include "editors/ButtonModeFrame.h"
#include "editors/Cap1188AdvSensFrame.h"
#include "editors/ColorPaletteFrame.h"
#include "editors/ConfigTabs.h"
#include "editors/DisplayTexts.h"
#include "editors/EdgeLitBitmapEditorDialog.h"
#include "editors/HintImageFrame.h"
#include "editors/LedColorFrames.h"
#include "editors/LedFeedbackFrame.h"
#include "editors/PartGrids.h"
#include "editors/PowerSettingsFrame.h"
#include "editors/ProgramsHeadForm.h"
#include "editors/TemperatureFrames.h"
#include "models/XEG4D.h"
#include "panel-editors/ConfigFormXEG.h"
#include "panel-editors/RemoteSensorFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The three picture numbers are indexes into the ilOptions image list. ShowPage picks at most one
// of them for a button and uses -1 for no picture.
constexpr int LinkedButtonPicture = 47;
constexpr int DualModePicture = 43;
constexpr int MultiModePicture = 44;
// PriorityColorsSupported compares with "greater than", so 6479 itself still counts as a build
// without priority colours and 6480 is the first one with them.
constexpr int LastBuildWithoutPriorityColors = 6479;
// Both limits feed the spin box range and the clamp in LoadFromModule. The tooltip of the spin box
// spells out 15 and 127 as text, so a change here has to be made there too.
constexpr int MinimumScreensaverDelay = 15;
constexpr int MaximumScreensaverDelay = 127;

// Callers depend on the layout being a QVBoxLayout: several of them cast group->layout() back to
// that type to add a row with addLayout, which a plain QLayout does not offer. The explanatory
// label, if there is one, goes in first and so stands above whatever the caller adds.
QGroupBox *NewGroup(QWidget *sheet, const QString &title, const QString &text = QString())
{
    auto *group = new QGroupBox(title, sheet);
    auto *layout = new QVBoxLayout(group);
    if (!text.isEmpty()) {
        auto *label = new QLabel(text, group);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    SheetLayout(sheet)->addWidget(group);
    return group;
}

// One character per line, for the captions left and right of the picture.
QString Vertical(const QString &text)
{
    // Spaces get a line of their own as well: "Bouton 5" becomes eight lines, the seventh holding
    // only the blank.
    QStringList characters;
    for (const QChar c : text)
        characters << QString(c);
    return characters.join(QLatin1Char('\n'));
}

} // namespace

// The controls are created first and wired afterwards, because the callbacks and the SetEdgeLit
// calls need the frames to exist. The cast yields null for a null module or one of another type,
// and the exception then ends construction before this form has made a control of its own. Most
// values are not set here but in LoadFromModule; the defaults given to radio buttons and spin
// boxes only hold until then.
TConfigFormXEG4D::TConfigFormXEG4D(QWidget *owner, TModule *module)
    : TConfigForm(owner, module), m_panel(dynamic_cast<TXEG4D *>(module))
{
    // 1. The base constructor above.
    if (!m_panel)
        throw Exception(QStringLiteral("TConfigFormXEG4D needs an edge-lit panel with display"));
    setObjectName(QStringLiteral("ConfigFormXEG4D"));
    resize(960, 720);
    pageControl = Own(new QTabWidget(Client()));
    pageControl->setObjectName(QStringLiteral("pageControl"));
    ClientLayout()->addWidget(pageControl, 1);

    // "Panneau tactile"
    pcTouch = NewPages(NewTabSheet(pageControl, tr("Panneau tactile")), "pcTouch");
    QWidget *general = NewTabSheet(pcTouch, tr("Général"));
    auto *generalLayout = new QHBoxLayout;
    SheetLayout(general)->addLayout(generalLayout);
    auto *view = new QGridLayout;
    generalLayout->addLayout(view);
    for (int b = 0; b < 4; ++b) {
        lblButtons[static_cast<size_t>(b)] = new QLabel(general);
        lblButtons[static_cast<size_t>(b)]->setObjectName(QStringLiteral("lblButton%1").arg(b + 1));
        lblButtons[static_cast<size_t>(b)]->setAlignment(Qt::AlignCenter);
    }
    imgLcd = Named(new QLabel(general), "imgLcd");
    // The style sheet draws a border of 3 pixels on each side, which uses 6 of the 8 extra pixels.
    // With a smaller allowance the border would cut into the picture.
    imgLcd->setFixedSize(PictureSize + 8, PictureSize + 8);
    imgLcd->setAlignment(Qt::AlignCenter);
    imgLcd->setStyleSheet(QStringLiteral("background-color: black; border: 3px solid #c8c8c8;"));
    // Buttons 1 and 3 left and right of the picture, 2 and 4 above and below.
    view->addWidget(lblButtons[1], 0, 1);
    view->addWidget(lblButtons[0], 1, 0);
    view->addWidget(imgLcd, 1, 1);
    view->addWidget(lblButtons[2], 1, 2);
    view->addWidget(lblButtons[3], 2, 1);
    auto *pictureButtons = new QHBoxLayout;
    btnSaveBitmap = Named(new QPushButton(tr("Sauvegarder bitmap"), general), "btnSaveBitmap");
    btnOpenEditor = Named(new QPushButton(tr("Ouvrir l'éditeur bitmap"), general), "btnOpenEditor");
    btnOpenFile = Named(new QPushButton(tr("Ouvrir un fichier d'image"), general), "btnOpenFile");
    btnSaveBitmap->setToolTip(tr("Sauvegarder bitmap"));
    btnOpenEditor->setToolTip(tr("Ouvrir l'éditeur bitmap"));
    btnOpenFile->setToolTip(tr("Ouvrir un fichier d'image"));
    pictureButtons->addWidget(btnSaveBitmap);
    pictureButtons->addWidget(btnOpenEditor);
    pictureButtons->addWidget(btnOpenFile);
    view->addLayout(pictureButtons, 3, 0, 1, 3);
    // Row 4 is empty and takes up the spare height, which keeps the captions close around the
    // picture when the form grows.
    view->setRowStretch(4, 1);

    auto *edits = new QGridLayout;
    generalLayout->addLayout(edits, 1);
    // One grid row per button of the shown page: name, caption edit, response time, mode picture.
    // The controls are reused for whatever page is current, so index b stands for button 4 *
    // m_pageIdx + b and not for a fixed button.
    for (int b = 0; b < 4; ++b) {
        const auto i = static_cast<size_t>(b);
        lblNames[i] = new QLabel(general);
        txtButtons[i] = new QLineEdit(general);
        txtButtons[i]->setObjectName(QStringLiteral("txtButton%1").arg(b + 1));
        cbResponseTimes[i] = new QComboBox(general);
        cbResponseTimes[i]->setObjectName(QStringLiteral("cbResponseTime%1").arg(b + 1));
        imgModes[i] = new QLabel(general);
        imgModes[i]->setObjectName(QStringLiteral("imgMode%1").arg(b + 1));
        // The fixed size keeps the column in place when ShowPage clears the picture of a button in
        // normal mode.
        imgModes[i]->setFixedSize(16, 16);
        edits->addWidget(lblNames[i], b, 0);
        edits->addWidget(txtButtons[i], b, 1);
        edits->addWidget(cbResponseTimes[i], b, 2);
        edits->addWidget(imgModes[i], b, 3);
    }
    chkShowPage = Named(new QCheckBox(tr("La page est visible"), general), "chkShowPage");
    edits->addWidget(chkShowPage, 4, 0, 1, 3);
    auto *memo = new QHBoxLayout;
    chkShowMemo = Named(new QCheckBox(tr("Montrer aussi le texte mémo"), general), "chkShowMemo");
    hintMemo = Named(new THintImageFrame(general), "hintMemo");
    memo->addWidget(chkShowMemo);
    memo->addWidget(hintMemo);
    memo->addStretch(1);
    edits->addLayout(memo, 5, 0, 1, 3);
    auto *longPress = new QLabel(tr("Délai pression longue:"), general);
    cbLongPressedDelay = Named(new QComboBox(general), "cbLongPressedDelay");
    cbLongPressedDelay->addItems({tr("1s"), tr("2s")});
    cbLongPressedDelay->setToolTip(
        tr("Temps durant lequel il faut appuyer sur un bouton pour qu'une 'pression longue' sera activée."));
    edits->addWidget(longPress, 6, 0);
    edits->addWidget(cbLongPressedDelay, 6, 1);
    edits->addWidget(new QLabel(tr("ATTENTION: le délai 'pression longue' est le même\r\npour tous les "
                                   "boutons-poussoirs sur ce module"),
                                general),
                     7, 0, 1, 3);
    auto *navigation = new QHBoxLayout;
    btnPrevious = Named(new QPushButton(tr("&Précédent"), general), "btnPrevious");
    lblPage = Named(new QLabel(general), "lblPage");
    btnNext = Named(new QPushButton(tr("&Suivant"), general), "btnNext");
    navigation->addWidget(btnPrevious);
    navigation->addWidget(lblPage);
    navigation->addWidget(btnNext);
    navigation->addStretch(1);
    edits->addLayout(navigation, 8, 0, 1, 3);
    lblUnassigned = Named(new QLabel(general), "lblUnassigned");
    lblUnassigned->setWordWrap(true);
    // The message is long and wraps; room for three text lines is reserved so that it is not
    // squeezed when ShowPage makes the label visible.
    lblUnassigned->setMinimumHeight(3 * lblUnassigned->fontMetrics().height());
    lblUnassigned->hide();
    edits->addWidget(lblUnassigned, 9, 0, 1, 4);
    edits->setRowStretch(10, 1);

    QWidget *preferences = NewTabSheet(pcTouch, tr("Préférences"));
    QGroupBox *sound = NewGroup(preferences, tr("Son"), tr("Emettre un clic quand l'utilisateur touche un bouton tactile"));
    chkKeyBeep = Named(new QCheckBox(tr("Emettre un son lors d'une pression (recommandé)"), sound), "chkKeyBeep");
    sound->layout()->addWidget(chkKeyBeep);
    QGroupBox *language = NewGroup(preferences, tr("Langue"), tr("Sélectionnez la langue du menu"));
    cbLanguage = Named(new QComboBox(language), "cbLanguage");
    language->layout()->addWidget(cbLanguage);
    QGroupBox *clock = NewGroup(preferences, tr("Horloge"),
                                tr("Ajoute une page supplémentaire affichant la date et l'heure. Utilisez les boutons "
                                   "pour accéder à la page."));
    chkShowClock = Named(new QCheckBox(tr("Afficher l'horloge"), clock), "chkShowClock");
    clock->layout()->addWidget(chkShowClock);
    QGroupBox *menuAccess = NewGroup(preferences, tr("Accès au menu"), tr("Permettre accès au menu"));
    chkMenuAccess = Named(new QCheckBox(tr("Activé"), menuAccess), "chkMenuAccess");
    menuAccess->layout()->addWidget(chkMenuAccess);
    QGroupBox *grouped = NewGroup(preferences, tr("Navigation groupée"),
                                  tr("Les boutons en bas à gauche et en bas à droite"));
    // Radio buttons with the same parent exclude one another in Qt. Giving both the group box as
    // parent is what makes them a pair, separate from the other radio buttons of the form.
    radioNavigateAll = Named(new QRadioButton(tr("naviguer à travers toutes les pages indépendamment des groupes"),
                                              grouped),
                             "radioNavigateAll");
    radioNavigateAll->setChecked(true);
    radioNavigateGroup = Named(new QRadioButton(tr("naviguer uniquement dans les pages du même groupe"), grouped),
                               "radioNavigateGroup");
    hintGroupNavigation = Named(new THintImageFrame(grouped), "hintGroupNavigation");
    grouped->layout()->addWidget(radioNavigateAll);
    grouped->layout()->addWidget(radioNavigateGroup);
    grouped->layout()->addWidget(hintGroupNavigation);
    QGroupBox *intensity = NewGroup(preferences, tr("Luminosité de l'écran OLED"),
                                    tr("Détermine la luminosité globale de l'OLED."));
    auto *intensityRow = new QHBoxLayout;
    trOledIntensity = Named(new QSlider(Qt::Horizontal, intensity), "trOledIntensity");
    // The five positions 0 to 4 are the values stored in OledIntensity. LoadFromModule puts any
    // other stored number on the middle position.
    trOledIntensity->setRange(0, 4);
    trOledIntensity->setTickPosition(QSlider::TicksBelow);
    intensityRow->addWidget(new QLabel(tr("Bas"), intensity));
    intensityRow->addWidget(trOledIntensity);
    intensityRow->addWidget(new QLabel(tr("Haut"), intensity));
    static_cast<QVBoxLayout *>(intensity->layout())->addLayout(intensityRow);
    SheetLayout(preferences)->addStretch(1);

    QWidget *screensaver = NewTabSheet(pcTouch, tr("Economiseur d'écran"));
    QGroupBox *delay = NewGroup(screensaver, tr("Délai d'activation"));
    auto *delayRow = new QHBoxLayout;
    spinScreensaverDelay = Named(new QSpinBox(delay), "spinScreensaverDelay");
    // The range also keeps the value within the single byte SaveToModule casts it to.
    spinScreensaverDelay->setRange(MinimumScreensaverDelay, MaximumScreensaverDelay);
    spinScreensaverDelay->setValue(MinimumScreensaverDelay);
    spinScreensaverDelay->setToolTip(tr("Saisissez une valeur entre 15 et 127 (secondes)."));
    delayRow->addWidget(new QLabel(tr("L'économiseur d'écran est activé après"), delay));
    delayRow->addWidget(spinScreensaverDelay);
    delayRow->addWidget(new QLabel(tr("secondes"), delay));
    delayRow->addStretch(1);
    static_cast<QVBoxLayout *>(delay->layout())->addLayout(delayRow);
    QGroupBox *saver = NewGroup(screensaver, tr("Economiseur d'écran"));
    auto *dimRow = new QHBoxLayout;
    radioDim = Named(new QRadioButton(tr("Diminuez la luminosité de l'écran"), saver), "radioDim");
    radioDim->setChecked(true);
    // The list stays empty until the effect names are added further down. Its index is one less
    // than the stored effect, because effect 0 means that the screen goes off and is represented
    // by radioScreenOff.
    cbScrollingEffect = Named(new QComboBox(saver), "cbScrollingEffect");
    dimRow->addWidget(radioDim);
    dimRow->addWidget(new QLabel(tr("avec effet de défilement"), saver));
    dimRow->addWidget(cbScrollingEffect);
    dimRow->addStretch(1);
    static_cast<QVBoxLayout *>(saver->layout())->addLayout(dimRow);
    radioScreenOff = Named(new QRadioButton(tr("Eteindre l'écran"), saver), "radioScreenOff");
    saver->layout()->addWidget(radioScreenOff);
    QGroupBox *saverPage = NewGroup(screensaver, tr("Page de l'économiseur de l'écran"),
                                    tr("Lorsque l'économiseur d'écran est activé, affichez"));
    cbScreensaverPage = Named(new QComboBox(saverPage), "cbScreensaverPage");
    saverPage->layout()->addWidget(cbScreensaverPage);
    QGroupBox *operate = NewGroup(screensaver, tr("Piloter"),
                                  tr("Pendant l’économiseur d’écran, actionnez les boutons immédiatement même lorsque "
                                     "l’écran est éteint ou son intensité a été baissée"));
    chkOperate = Named(new QCheckBox(tr("Activé"), operate), "chkOperate");
    operate->layout()->addWidget(chkOperate);
    QGroupBox *startup = NewGroup(screensaver, tr("Page d'acceuil"),
                                  tr("Lorsque l'économiseur d'écran se termine (ou que le module démarre), affichez"));
    cbStartupPage = Named(new QComboBox(startup), "cbStartupPage");
    startup->layout()->addWidget(cbStartupPage);
    SheetLayout(screensaver)->addStretch(1);

    ButtonModes = Own(new TButtonModeFrame(NewTabSheet(pcTouch, tr("Fonctionnement des boutons"))));
    Sensitivity = Own(new TCap1188AdvSensFrame(NewTabSheet(pcTouch, tr("Sensibilité"))));

    // "LEDs latérales"
    pcLeds = NewPages(NewTabSheet(pageControl, tr("LEDs latérales")), "pcLeds");
    Palette = Own(new TColorPaletteFrame(NewTabSheet(pcLeds, tr("Palette de couleurs"))));
    AmbientColors = Own(new TLedAmbientColorFrame(NewTabSheet(pcLeds, tr("Couleurs ambiantes"))));
    FeedbackColors = Own(new TLedFeedbackColorFrame(NewTabSheet(pcLeds, tr("Couleurs rétroaction"))));
    LedFeedback = Own(new TLedFeedbackFrame(NewTabSheet(pcLeds, tr("Fonctionnement de la rétroaction"))));
    QWidget *ledPreferences = NewTabSheet(pcLeds, tr("Préférences"));
    QGroupBox *timer = NewGroup(ledPreferences, tr("Minuteur des couleurs"),
                                tr("Ceci est la durée pour le minuteur des actions \"régler couleur\" sur ce module "
                                   "(p.ex. 1704, 1804, 1809, etc.)"));
    auto *spins = new QHBoxLayout;
    // Makes one spin box with its unit label to the right and returns the box. The two layout
    // pointers are captured by value, and the name is set as object name by Named.
    auto spin = [timer, spins](const char *name, int maximum, const QString &unit) {
        auto *edit = Named(new QSpinBox(timer), name);
        edit->setRange(0, maximum);
        spins->addWidget(edit);
        spins->addWidget(new QLabel(unit, timer));
        return edit;
    };
    // With these maxima the edits reach 23 * 3600 + 59 * 60 + 59 = 86,399 seconds, one second
    // short of a day. Longer stored times are left to TColorTimerEdits.
    spinLedColorHours = spin("spinLedColorHours", 23, tr("h"));
    spinLedColorMinutes = spin("spinLedColorMinutes", 59, tr("min."));
    spinLedColorSeconds = spin("spinLedColorSeconds", 59, tr("sec."));
    spins->addStretch(1);
    static_cast<QVBoxLayout *>(timer->layout())->addLayout(spins);
    QGroupBox *lights = NewGroup(ledPreferences, tr("LEDs latérales durant économiseur de l'écran"),
                                 tr("Quand l'économiseur d'éctan est activé, montrer"));
    radioScreensaverAllLights = Named(
        new QRadioButton(tr("tout LEDs latérales (ambiantes, rétroaction et des actions 17xx-18xx)"), lights),
        "radioScreensaverAllLights");
    radioScreensaverAllLights->setChecked(true);
    radioScreensaverNoLights = Named(new QRadioButton(tr("aucuns LEDs latérales"), lights), "radioScreensaverNoLights");
    // This is a check box and not a third radio button, so it does not exclude the two above: one
    // of them stays selected while the box is ticked. SaveToModule decides which of the two
    // settings counts.
    chkScreensaverOnly = Named(new QCheckBox(tr("seulement le suivant:"), lights), "chkScreensaverOnly");
    lights->layout()->addWidget(radioScreensaverAllLights);
    lights->layout()->addWidget(radioScreensaverNoLights);
    lights->layout()->addWidget(chkScreensaverOnly);
    const QString priorities[3] = {
        tr("lumière des actions concernant la lumière (17xx et 18xx) à basse priorité"),
        tr("lumière des actions concernant la lumière (17xx et 18xx) à priorité moyenne"),
        tr("lumière des actions concernant la lumière (17xx et 18xx) à priorité haute")};
    // The index fixes the meaning: 0 is low, 1 medium and 2 high priority. LoadFromModule and
    // SaveToModule address the boxes by these numbers, so the texts must keep this order.
    for (int p = 0; p < 3; ++p) {
        chkScreensaverPriorities[static_cast<size_t>(p)] = new QCheckBox(priorities[p], lights);
        chkScreensaverPriorities[static_cast<size_t>(p)]->setObjectName(QStringLiteral("chkScreensaverPriority%1").arg(p));
        lights->layout()->addWidget(chkScreensaverPriorities[static_cast<size_t>(p)]);
    }
    SheetLayout(ledPreferences)->addStretch(1);
    QWidget *help = NewTabSheet(pcLeds, tr("?"));
    SheetLayout(help)->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(tr("À propos des priorités de couleur")), help));
    auto *helpText = Named(new QLabel(TEdgeLitConfigForm::ColorPriorityHelp(), help), "lblColorPriorities");
    helpText->setWordWrap(true);
    SheetLayout(help)->addWidget(helpText);
    SheetLayout(help)->addStretch(1);

    // "Température"
    pcTemperature = NewPages(NewTabSheet(pageControl, tr("Température")), "pcTemperature");
    // The remote temperature sensors' list, above the warning.
    tsSensors = Named(NewTabSheet(pcTemperature, tr("Capteurs")), "tsSensors");
    QWidget *sensors = tsSensors;
    SheetLayout(sensors);
    RemoteSensors = Own(new TRemoteSensorFrame(sensors));
    auto *sensorWarning = Named(new QLabel(tr("Avertissement: un éclairage latéral peut entraîner des mesures de "
                                              "température erronées sur le capteur de température local"),
                                           sensors),
                                "lblSensorWarning");
    sensorWarning->setWordWrap(true);
    SheetLayout(sensors)->addWidget(sensorWarning);
    TemperaturePresets = Own(new TTempSensorPresetFrame(NewTabSheet(pcTemperature, tr("Préréglages"))));
    TemperatureAlarms = Own(new TTemperatureAlarmV2Frame(NewTabSheet(pcTemperature, tr("Alertes"))));
    TemperatureAdvanced = Own(new TTemperatureAdvancedFrame(NewTabSheet(pcTemperature, tr("Avancé"))));
    TemperatureLocalControl =
        Own(new TTemperatureLocalControlFrame(NewTabSheet(pcTemperature, tr("Contrôle local"))));
    // "Compteurs d'énergie", "Capteurs analogiques"
    tsEnergyCounters = Named(NewTabSheet(pageControl, tr("Compteurs d'énergie")), "tsEnergyCounters");
    EnergyCounters = Own(new TEnergyCountersFrame(tsEnergyCounters));
    tsAnalogSensors = Named(NewTabSheet(pageControl, tr("Capteurs analogiques")), "tsAnalogSensors");
    RemoteAnalogSensors = Own(new TRemoteAnalogSensorFrame(tsAnalogSensors));

    // 2. The group-navigation hint.
    hintGroupNavigation->SetHintMessage(
        tr("Les boutons en haut à gauche et en haut à droite permettent toujours de se rendre à la première page du "
           "groupe précédent ou suivant (boutons poussoirs, thermostats, horloge, etc.).\r\n\r\nIci, vous pouvez "
           "sélectionner le comportement des boutons en bas à gauche et à droite."));
    // 3. The programs.
    new TProgramsHeadForm(pageControl, module);
    // 4-7. The colour tabs and the touch sensitivity.
    AmbientColors->SetEdgeLit(m_panel, &m_panel->AmbientColors);
    // Feedback colours are rebuilt after an ambient change so that their tab does not go on
    // showing what it derived from the earlier ambient set.
    AmbientColors->OnChange = [this](TLedAmbientColorFrame *) { FeedbackColors->Rebuild(); };
    FeedbackColors->SetEdgeLit(m_panel);
    Palette->SetEdgeLit(m_panel);
    // The ambient tab is rebuilt before the feedback tab, following the same dependency: palette
    // first, then ambient colours, then feedback.
    Palette->OnColorChanged = [this] {
        AmbientColors->Rebuild();
        FeedbackColors->Rebuild();
    };
    Sensitivity->SetEdgeLit(m_panel);
    // 8. The sensor, counter and analog lists report through PageListChanged.
    // Each list names its own pages: a move in one list leaves the pages of
    // the others where they are.
    const auto pageListChanged = [this](int firstPage) {
        // Binds the first page code of one list into a callback, so that a single handler can
        // serve the three lists. The sender is ignored, since the bound code already tells which
        // list has changed.
        return [this, firstPage](QObject *, int kind, int index) { PageListChanged(firstPage, kind, index); };
    };
    RemoteSensors->OnListChanged = pageListChanged(elpRemoteTemperature1);
    EnergyCounters->OnListChanged = pageListChanged(elpCounter1);
    RemoteAnalogSensors->OnListChanged = pageListChanged(elpRemoteAnalog1);
    // 9. Priority colours only from the build that has them.
    chkScreensaverOnly->setEnabled(PriorityColorsSupported());
    // 10. A button-mode change shows the page again.
    // A new button mode shows the page again: what was typed on it is stored first.
    ButtonModes->OnChange = [this] {
        // ShowPage overwrites the edits from the panel object, so captions typed but not yet
        // stored would be lost without this call. The response time just changed by the mode
        // dialog is not undone by it, thanks to the comparison in StorePage.
        StorePage();
        ShowPage();
    };
    // 11. The language and scrolling-effect items.
    cbLanguage->addItems(DisplayTexts().PanelLanguageNames);
    // Leaves out the first layout name and takes up to three after it. Item 0 is therefore layout
    // name 1, which matches the offset of one between list index and stored effect.
    cbScrollingEffect->addItems(DisplayTexts().PageLayoutNames.mid(1, 3));
    // 12. The memo hint.
    hintMemo->SetHintMessage(
        tr("Le texte mémo sera toujours montré dans l'économiseur d'écran.\r\nQuand cette option est activée, le texte "
           "mémo sera aussi montré au milieu de la page quand la page est active (donc ne pas en économiseur "
           "d'écran).\r\nCeci peut être util pour les commandes audio quand le texte mémo est le titre de la "
           "chanson."));
    // 13. The page list and both page combos.
    m_pageList = std::make_unique<TEdgeLitScreensaverStartupPageHelper>(m_panel);
    FillPageCombos(m_panel->ScreensaverPage, m_panel->StartupPage);
    // 14. The local control's thermostat.
    TemperatureLocalControl->SetThermostat(m_panel->Thermostat);

    // No check of the limits is needed here: SetPageIdx clamps the number, and ShowPage disables
    // the button at either end.
    connect(btnPrevious, &QPushButton::clicked, this, [this] { SetPageIdx(m_pageIdx - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { SetPageIdx(m_pageIdx + 1); });
    // These handlers run through RunShowingErrors because an exception must not pass out of a slot
    // into Qt's event handling. btnSaveBitmapClick, for one, throws when the file cannot be
    // written.
    connect(btnOpenEditor, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnOpenEditorClick(); }); });
    connect(btnOpenFile, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnOpenFileClick(); }); });
    connect(btnSaveBitmap, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnSaveBitmapClick(); }); });
    // The clicked signal comes only from the user, unlike toggled. When LoadFromModule sets the
    // box by setChecked, the handler does not run, so it cannot interfere with the priority boxes
    // being filled.
    connect(chkScreensaverOnly, &QCheckBox::clicked, this, [this] { chkScreensaverOnlyClick(); });
    // Here toggled is wanted, because radioScreenOff also changes when the user selects its
    // partner radioDim, and that is not a click on this button.
    connect(radioScreenOff, &QRadioButton::toggled, this,
            [this](bool off) { cbScrollingEffect->setEnabled(!off); });
}

TConfigFormXEG4D::~TConfigFormXEG4D() = default;

// Asks the panel for its build at every call, so the answer follows the module and not the moment
// the form was opened.
bool TConfigFormXEG4D::PriorityColorsSupported() const
{
    return m_panel->GetBuild() > LastBuildWithoutPriorityColors;
}

// The order matters: StorePage writes to the page m_pageIdx points at, so it must run while that
// is still the old page. Changing the index first would copy the captions of one page onto
// another. A request outside the range ends on the nearest page; from page 0, -1 gives 0 again and
// simply redisplays it.
void TConfigFormXEG4D::SetPageIdx(int value)
{
    StorePage();
    m_pageIdx = std::clamp(value, 0, PageCount - 1);
    ShowPage();
}

// Copies the page from the panel object into the controls and replaces their content without
// asking. It also records the response times it found, which StorePage needs later. LoadFromModule
// calls it directly and not through SetPageIdx, since storing first would write the still unfilled
// edits into the panel.
void TConfigFormXEG4D::ShowPage()
{
    // Two pages share one module address, that is eight buttons. Page index 5 gives slot 2, and
    // the message then names pages "5-6", counted from 1. The address 0xFF marks a slot that has
    // none assigned.
    const int slot = m_pageIdx / 2;
    const bool unassigned = m_panel->Addresses().GetAddress(slot) == 0xFF;
    chkShowPage->setEnabled(!unassigned);
    lblUnassigned->setVisible(unassigned);
    if (unassigned)
        lblUnassigned->setText(tr("L'adresse de la page %s n'a pas été assignée, vous ne pouvez pas effectuer des "
                                  "modifications jusqu'à ce qu'une adresse soit assignée.")
                                   .replace(QStringLiteral("%s"),
                                            QStringLiteral("%1-%2").arg(2 * slot + 1).arg(2 * slot + 2)));
    btnPrevious->setEnabled(m_pageIdx > 0);
    btnNext->setEnabled(m_pageIdx < PageCount - 1);
    TEdgeLitOledPage &page = m_panel->Pages().GetItem(m_pageIdx);
    // Only the copy for the screen is converted; the page's own bitmap keeps its format.
    imgLcd->setPixmap(QPixmap::fromImage(page.Picture().GetBitmap().convertToFormat(QImage::Format_RGB32)));
    lblPage->setText(QStringLiteral("%1/%2").arg(m_pageIdx + 1).arg(PageCount));
    // Buttons are numbered through all pages. Page index 2 has base 8, so its four buttons have
    // indexes 8 to 11 and are captioned 9 to 12.
    const int base = 4 * m_pageIdx;
    for (int b = 0; b < 4; ++b) {
        const auto i = static_cast<size_t>(b);
        const QString caption = tr("Bouton %1").arg(base + b + 1);
        lblNames[i]->setText(caption);
        // Buttons 0 and 2 stand left and right of the picture, where a horizontal caption would
        // widen the view.
        lblButtons[i]->setText(b == 0 || b == 2 ? Vertical(caption) : caption);
        TPushButton_V2 *button = m_panel->Button(base + b);
        SizeNameEdit(txtButtons[i], *button);
        txtButtons[i]->setText(button->GetCaption());
        QStringList items;
        // A button is claimed when another channel uses it in its dual or multi mode. The flag is
        // passed on inverted to the item list, and it comes first in the choice of the mode
        // picture below.
        const bool claimed = IsButtonClaimedByOtherMode(*m_panel, *button);
        FillResponseTimeItems(button, items, !claimed);
        QComboBox *combo = cbResponseTimes[i];
        combo->clear();
        combo->addItems(items);
        // The response time doubles as the index in the combo. A value beyond the list, say 7 with
        // five items, selects nothing (-1), and StorePage skips a combo without selection, so the
        // 7 stays stored.
        if (auto *response = dynamic_cast<IResponseTime *>(static_cast<TChannel *>(button))) {
            combo->setCurrentIndex(response->GetResponseTime() < items.size() ? response->GetResponseTime() : -1);
            // Notes the value the combo was filled from. StorePage compares it with the panel's
            // current value to find out whether something else has changed the response time in
            // the meantime.
            m_syncedResponseTimes[i] = response->GetResponseTime();
        }
        int picture = -1;
        QString hint;
        // The combos are reused from page to page, so one disabled for a dual-mode button on the
        // previous page must be enabled again before this button is judged.
        combo->setEnabled(true);
        // The first matching case wins. A claimed button keeps its combo enabled, as only some
        // choices are ruled out for it, whereas a button that is itself in dual or multi mode has
        // the combo locked.
        if (claimed) {
            picture = LinkedButtonPicture;
            hint = tr("Ce bouton est utilisé dans un mode double ou multi d'un autre canal. Par conséquent, son temps "
                      "de réaction ne peut pas être mis sur désactivé.");
        } else if (IsDualModeButton(*button)) {
            picture = DualModePicture;
            hint = tr("Ce bouton est configuré en mode double, son temps de réaction ne peut donc pas être modifié. "
                      "S'il vous plaît régler-le sur mode normal d'abord.");
            combo->setEnabled(false);
        } else if (IsMultiModeButton(*button)) {
            picture = MultiModePicture;
            hint = tr("Ce bouton est configuré en mode multiple, son temps de réaction ne peut donc pas être modifié. "
                      "S'il vous plaît régler-le sur mode normal d'abord.");
            combo->setEnabled(false);
        }
        // The number is kept as a dynamic property because the label itself holds only the
        // finished pixmap, from which the kind of picture can no longer be read.
        imgModes[i]->setProperty("picture", picture);
        if (picture < 0)
            imgModes[i]->clear();
        else
            imgModes[i]->setPixmap(GetListImage(ilOptions, picture).pixmap(QSize(16, 16)));
        // Set for a normal button too: the empty hint removes the tooltip a button of the previous
        // page may have left.
        imgModes[i]->setToolTip(hint);
    }
    chkShowPage->setChecked(page.Visible);
    chkShowMemo->setChecked(page.ShowMemo);
}

// Writes the controls to the page at m_pageIdx. ShowPage must have filled them for this same page
// before; otherwise captions and flags of another page, or empty ones, would end up here. Pages
// not on show need no storing, since SetPageIdx stored them when they were left.
void TConfigFormXEG4D::StorePage()
{
    TEdgeLitOledPage &page = m_panel->Pages().GetItem(m_pageIdx);
    const int base = 4 * m_pageIdx;
    for (int b = 0; b < 4; ++b) {
        const auto i = static_cast<size_t>(b);
        TPushButton_V2 *button = m_panel->Button(base + b);
        button->SetCaption(txtButtons[i]->text());
        // A response time the button-mode dialog changed since the page was
        // shown is the model's; the combo shows it again with the page.
        auto *response = dynamic_cast<IResponseTime *>(static_cast<TChannel *>(button));
        // The combo is written only if it has a selection and the panel still holds the value last
        // synchronised. Example: the page was shown with 2, then the mode dialog set 0. The combo
        // still says 2, but 0 differs from the noted 2, so nothing is written and the 0 stays.
        if (response && cbResponseTimes[i]->currentIndex() >= 0 &&
            response->GetResponseTime() == m_syncedResponseTimes[i]) {
            response->SetResponseTime(static_cast<std::uint8_t>(cbResponseTimes[i]->currentIndex()));
            // Read back from the channel, so the note matches what the setter really kept.
            // SaveToModule calls StorePage without showing the page again; if the note stayed at
            // the old value, the next change of the combo would be mistaken for a stale one and
            // skipped.
            m_syncedResponseTimes[i] = response->GetResponseTime();
        }
    }
    page.Visible = chkShowPage->isChecked();
    page.ShowMemo = chkShowMemo->isChecked();
}

// Takes page codes and not list indexes, because rebuilding the list can shift the indexes.
// Clearing the combos drops their selection, so a caller that wants to keep it must read the codes
// beforehand, as PageListChanged does.
void TConfigFormXEG4D::FillPageCombos(int screensaverCode, int startupCode)
{
    m_pageList->UpdatePages();
    // Both combos get the same entries in the same order as Pages, which is why IndexOfPage can
    // serve as combo index for either. The code goes into the item data, from where the Selected
    // functions read it.
    for (QComboBox *combo : {cbScreensaverPage, cbStartupPage}) {
        combo->clear();
        for (TEdgeLitPage code : m_pageList->Pages)
            combo->addItem(m_pageList->GetPageName(code), static_cast<int>(code));
    }
    cbScreensaverPage->setCurrentIndex(m_pageList->IndexOfPage(screensaverCode));
    cbStartupPage->setCurrentIndex(m_pageList->IndexOfPage(startupCode));
}

// An empty selection has no item data, so it is reported as elpCurrentPage. The result is a page
// code, ready to be compared with m_loadedScreensaverPage or stored.
int TConfigFormXEG4D::SelectedScreensaverPage() const
{
    return cbScreensaverPage->currentIndex() < 0 ? elpCurrentPage : cbScreensaverPage->currentData().toInt();
}

// Follows the same rule as the screensaver page: no selection counts as elpCurrentPage.
int TConfigFormXEG4D::SelectedStartupPage() const
{
    return cbStartupPage->currentIndex() < 0 ? elpCurrentPage : cbStartupPage->currentData().toInt();
}

// Keeps both page choices valid after a list has changed. Kind 1 means the item at index moved one
// place up, kind 2 one place down; with other kinds a choice is only checked for whether its page
// still exists. firstPage tells which list reported and is the code of that list's slot 0.
void TConfigFormXEG4D::PageListChanged(int firstPage, int kind, int index)
{
    // Pages are numbered by record: a record kept as read for a module that
    // is not in the project holds a page, and may lie between a moved item's
    // old and new places.
    const auto slotOf = [this, firstPage](int item) {
        switch (firstPage) {
        case elpCounter1:
            return m_panel->EnergyCounters.SlotOf(item);
        case elpRemoteTemperature1:
            return m_panel->RemoteSensors.SlotOf(item);
        case elpRemoteAnalog1:
            return m_panel->RemoteAnalogSensors.SlotOf(item);
        default:
            return item;
        }
    };
    // Example: items 0 and 1 lie in slots 0 and 2 because slot 1 holds a kept record. Moving item
    // 1 up gives from = 2 and to = 0, so a choice of firstPage + 2 becomes firstPage + 0. Plain
    // index arithmetic would have pointed at slot 1.
    const int from = slotOf(index);
    const int to = slotOf(kind == 1 ? index - 1 : index + 1);
    auto follow = [this, firstPage, kind, from, to](int code) {
        const bool moved = kind == 1 || kind == 2;
        // A negative slot is no page. Without this test, firstPage + from could hit a code that
        // belongs to a different kind of page.
        const bool itemsPage = from >= 0 && code == firstPage + from;
        if (moved && itemsPage && to >= 0)
            return firstPage + to;
        const auto &pages = m_pageList->Pages;
        // A page that has vanished, for instance because its sensor was removed, is replaced by
        // elpCurrentPage, so the combo does not go on naming it.
        return std::find(pages.begin(), pages.end(), static_cast<TEdgeLitPage>(code)) != pages.end()
                   ? code
                   : static_cast<int>(elpCurrentPage);
    };
    // The selections are read before anything is rebuilt, since FillPageCombos clears the combos.
    const int screensaver = SelectedScreensaverPage();
    const int startup = SelectedStartupPage();
    // FillPageCombos updates the list as well, but its arguments are evaluated before it starts.
    // follow searches Pages, so without this call it would test the codes against the list from
    // before the change.
    m_pageList->UpdatePages();
    FillPageCombos(follow(screensaver), follow(startup));
}

// Sets each control first and takes the note of it afterwards, by m_shown.Remember or an m_loaded
// field. The note has to hold what the control really shows after clamping, not what the panel
// stores, or SaveToModule would see a change the user never made.
void TConfigFormXEG4D::LoadFromModule()
{
    ShowPage();
    // Item 0 is 1 s and item 1 is 2 s. A delay outside the list leaves no selection, and
    // SaveToModule then does not write it.
    cbLongPressedDelay->setCurrentIndex(m_panel->GetModuleLongPressedDelay());
    chkKeyBeep->setChecked(m_panel->KeyBeep);
    FillPageCombos(m_panel->ScreensaverPage, m_panel->StartupPage);
    // Read back from the combo and not taken from the panel. If the stored code has no entry in
    // the list, the note still equals what is displayed, and saving leaves the stored code alone.
    m_loadedScreensaverPage = SelectedScreensaverPage();
    m_loadedStartupPage = SelectedStartupPage();
    cbLanguage->setCurrentIndex(m_panel->Language);
    m_shown.Remember(cbLanguage);
    chkShowClock->setChecked(m_panel->ShowClockPage);
    chkMenuAccess->setChecked(m_panel->AllowMenuAccess);
    (m_panel->GroupNavigation ? radioNavigateGroup : radioNavigateAll)->setChecked(true);
    const int intensity = m_panel->OledIntensity;
    // Numbers outside 0 to 4 go to the middle and not to the nearer end: a stored 9 shows as 2,
    // not 4.
    trOledIntensity->setValue(intensity == 0 || intensity == 1 || intensity == 3 || intensity == 4 ? intensity : 2);
    // Lights during the screensaver.
    const bool priorities = PriorityColorsSupported()
                            && (m_panel->ScreensaverLowPriorityColors || m_panel->ScreensaverMediumPriorityColors
                                || m_panel->ScreensaverHighPriorityColors);
    // One stored priority flag is enough to show the "only" choice, provided the build has
    // priority colours. On an older build the flags are ignored and the radio buttons below tell
    // the whole setting.
    if (priorities) {
        chkScreensaverOnly->setChecked(true);
        chkScreensaverPriorities[0]->setChecked(m_panel->ScreensaverLowPriorityColors);
        chkScreensaverPriorities[1]->setChecked(m_panel->ScreensaverMediumPriorityColors);
        chkScreensaverPriorities[2]->setChecked(m_panel->ScreensaverHighPriorityColors);
        SetPriorityBoxesEnabled(true);
    } else {
        chkScreensaverOnly->setChecked(false);
        SetPriorityBoxesEnabled(false);
    }
    (m_panel->ScreensaverAllEdgeLights ? radioScreensaverAllLights : radioScreensaverNoLights)->setChecked(true);
    // A stored delay of 5 is shown as 15. Because the note is taken after the clamp, the 5 remains
    // stored until the user moves the spin box.
    spinScreensaverDelay->setValue(
        std::clamp<int>(m_panel->ScreensaverDelay, MinimumScreensaverDelay, MaximumScreensaverDelay));
    m_shown.Remember(spinScreensaverDelay);
    chkOperate->setChecked(m_panel->OperateImmediately);
    // Gives the disabled combo a defined first entry when the screen is set to go off, so an
    // effect is ready if the user switches to dimming.
    cbScrollingEffect->setCurrentIndex(0);
    if (m_panel->ScreensaverEffect != 0) {
        radioDim->setChecked(true);
        // Effects 1 to 3 become indexes 0 to 2. An effect of 9 would be index 8 and is shown as
        // the last entry, while the stored 9 stays as long as neither the combo nor the screen-off
        // choice changes.
        cbScrollingEffect->setCurrentIndex(std::min<int>(m_panel->ScreensaverEffect - 1, cbScrollingEffect->count() - 1));
        // Set explicitly because toggled fires only on a real change. The form starts with
        // radioDim checked, so loading a dimming effect sends no signal from radioScreenOff.
        cbScrollingEffect->setEnabled(true);
    } else {
        radioScreenOff->setChecked(true);
        cbScrollingEffect->setEnabled(false);
    }
    m_shown.Remember(cbScrollingEffect);
    m_loadedScreenOff = radioScreenOff->isChecked();
    // The three spin boxes are passed in their declared order: hours, minutes, seconds. A timer of
    // 3,725 seconds appears as 1 h, 2 min and 5 sec.
    TColorTimerEdits{spinLedColorHours, spinLedColorMinutes, spinLedColorSeconds}.Load(m_panel->ColorTimer, m_shown);
}

// StorePage comes first, as the visible page may hold edits that no page change has stored yet.
// After it, settings fall into two kinds: those written outright and those written only when the
// control differs from what the load noted.
void TConfigFormXEG4D::SaveToModule()
{
    StorePage();
    // Without a selection the index is -1, which the cast to a byte would turn into 255.
    if (cbLongPressedDelay->currentIndex() >= 0)
        m_panel->SetModuleLongPressedDelay(static_cast<std::uint8_t>(cbLongPressedDelay->currentIndex()));
    m_panel->KeyBeep = chkKeyBeep->isChecked();
    // Compared by page code, so entries that merely shifted in the list do not count as a change.
    if (SelectedStartupPage() != m_loadedStartupPage)
        m_panel->StartupPage = static_cast<std::uint8_t>(SelectedStartupPage());
    if (cbLanguage->currentIndex() >= 0 && m_shown.Moved(cbLanguage))
        m_panel->Language = static_cast<std::uint8_t>(cbLanguage->currentIndex());
    m_panel->ShowClockPage = chkShowClock->isChecked();
    m_panel->AllowMenuAccess = chkMenuAccess->isChecked();
    m_panel->GroupNavigation = radioNavigateGroup->isChecked();
    m_panel->OledIntensity = static_cast<std::uint8_t>(trOledIntensity->value());
    if (m_shown.Moved(spinScreensaverDelay))
        m_panel->ScreensaverDelay = static_cast<std::uint8_t>(spinScreensaverDelay->value());
    if (SelectedScreensaverPage() != m_loadedScreensaverPage)
        m_panel->ScreensaverPage = static_cast<std::uint8_t>(SelectedScreensaverPage());
    m_panel->OperateImmediately = chkOperate->isChecked();
    // The ticks of the three boxes decide, not chkScreensaverOnly. If that box is ticked but none
    // of the three is, the radio buttons apply.
    const bool anyBox = chkScreensaverPriorities[0]->isChecked() || chkScreensaverPriorities[1]->isChecked()
                        || chkScreensaverPriorities[2]->isChecked();
    if (PriorityColorsSupported() && anyBox) {
        // In this branch ScreensaverAllEdgeLights keeps its stored value, so the radio choice
        // comes back as it was at the next load.
        m_panel->ScreensaverLowPriorityColors = chkScreensaverPriorities[0]->isChecked();
        m_panel->ScreensaverMediumPriorityColors = chkScreensaverPriorities[1]->isChecked();
        m_panel->ScreensaverHighPriorityColors = chkScreensaverPriorities[2]->isChecked();
    } else {
        // The flags are cleared along with it, because a single one left set would make
        // LoadFromModule show the "only" choice again.
        m_panel->ScreensaverAllEdgeLights = radioScreensaverAllLights->isChecked();
        m_panel->ScreensaverLowPriorityColors = false;
        m_panel->ScreensaverMediumPriorityColors = false;
        m_panel->ScreensaverHighPriorityColors = false;
    }
    // An effect the list does not offer stays until the user picks another.
    if (radioScreenOff->isChecked() != m_loadedScreenOff || m_shown.Moved(cbScrollingEffect))
        m_panel->ScreensaverEffect = radioScreenOff->isChecked()
                                         ? 0
                                         : static_cast<std::uint8_t>(std::max(0, cbScrollingEffect->currentIndex()) + 1);
    TColorTimerEdits{spinLedColorHours, spinLedColorMinutes, spinLedColorSeconds}.Save(m_panel->ColorTimer, m_shown);
}

// Changes only whether the boxes can be used; their ticks stay. Since SaveToModule reads the ticks
// whether or not a box is enabled, a caller that means to switch the priorities off has to clear
// them itself.
void TConfigFormXEG4D::SetPriorityBoxesEnabled(bool enabled)
{
    for (QCheckBox *box : chkScreensaverPriorities)
        box->setEnabled(enabled);
}

void TConfigFormXEG4D::chkScreensaverOnlyClick()
{
    // Unticking the box also unticks the three priorities. A tick left in a disabled box would
    // still count in SaveToModule and store priority colours the user has just given up.
    const bool only = chkScreensaverOnly->isChecked();
    SetPriorityBoxesEnabled(only);
    if (!only)
        for (QCheckBox *box : chkScreensaverPriorities)
            box->setChecked(false);
}

void TConfigFormXEG4D::btnOpenEditorClick()
{
    TEdgeLitOledPage &page = m_panel->Pages().GetItem(m_pageIdx);
    // The editor works on a copy of its own; only OK puts it into the page.
    TEdgeLitBitmapEditorDialog editor(this);
    editor.SetOledPicture(page.Picture());
    // Any result other than a positive one leaves here before the page is touched, which discards
    // the drawing.
    if (!IsPositiveResult(ExecModal(editor)))
        return;
    // The page must have the new picture before ShowPage runs, since that reads the bitmap from
    // the page again.
    page.SetPicture(editor.OledPicture());
    ShowPage();
}

// The file passes its checks before the page is touched: a cancelled dialog, an unreadable file or
// a wrong size returns with the old picture in place. Only the colour depth is not a reason to
// stop.
void TConfigFormXEG4D::btnOpenFileClick()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Title = tr("Ouvrir fichier bitmap");
    request.Filter = tr("Fichier bitmap") + QStringLiteral(" (*.bmp)|*.bmp");
    request.DefaultSuffix = QStringLiteral("bmp");
    request.FileMustExist = true;
    // Without settings the dialog is opened with no folder suggested.
    if (ApplicationSettings)
        request.Folder = ApplicationSettings->GetProjectPath();
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return;
    // The reader returns a null image when it cannot decode the file, so one test covers a damaged
    // file as well as an unsupported one.
    QImageReader reader(fileName);
    const QImage image = reader.read();
    if (image.isNull()) {
        ShowErrorMessage(tr("Impossible de charger le bitmap %1!").arg(fileName));
        return;
    }
    // The size must match exactly, as the picture is not scaled: one of 127x128 is refused.
    if (image.width() != PictureSize || image.height() != PictureSize) {
        ShowErrorMessage(tr("La dimension du bitmap devrait être 128x128!"));
        return;
    }
    // Just a warning: the image is still converted below, but colours and greys are reduced to two
    // values and may come out differently than expected.
    if (image.depth() != 1)
        ShowWarningMessage(tr("Le bitmap sélectionné n’est pas au format 1 bit par pixel, veuillez vérifier l’image si "
                              "elle s’affiche correctement."));
    // A reference into the page's picture, so the assignment below changes the page directly and
    // no SetPicture call is needed.
    QImage &bitmap = m_panel->Pages().GetItem(m_pageIdx).Picture().Bitmap();
    // The new bitmap takes over the format of the one it replaces. A page without a bitmap has no
    // format to copy and gets one bit per pixel.
    const QImage::Format format = bitmap.isNull() ? QImage::Format_Mono : bitmap.format();
    // The threshold setting turns each pixel to the nearer of the two values. Other dithering
    // would imitate greys with dot patterns, which blur small symbols and text.
    bitmap = image.convertToFormat(format, Qt::ThresholdDither | Qt::MonoOnly);
    ShowPage();
}

// Writes the bitmap held by the page itself, not the converted pixmap on the form, so the file
// keeps the page's own format as far as BMP can hold it.
void TConfigFormXEG4D::btnSaveBitmapClick()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = tr("Enregistrer bitmap");
    request.Filter = tr("Fichiers bitmap Windows") + QStringLiteral(" (*.bmp)|*.bmp");
    request.DefaultSuffix = QStringLiteral("bmp");
    request.ConfirmOverwrite = true;
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return;
    // The format is named explicitly, so the content is BMP even if the user typed another
    // extension. A failure is thrown and not reported here; the click connection in the
    // constructor runs this method through RunShowingErrors.
    if (!m_panel->Pages().GetItem(m_pageIdx).Picture().GetBitmap().save(fileName, "BMP"))
        throw Exception(tr("Impossible d'enregistrer le bitmap %1!").arg(fileName));
}
