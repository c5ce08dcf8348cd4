#include "panel-editors/ConfigFormOLED.h"

#include "app/dialogs/ModalRun.h"
#include "app/project/ChannelTexts.h"
#include "app/project/ProjectQueries.h"
#include "app/services/AppServices.h"
#include "app/services/ImageLookups.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Exception.h"
#include "core/ModuleInterfaces.h"
#include "editors/BitmapEditorDialog.h"
#include "editors/ButtonModeFrame.h"
#include "editors/Cap1188CalibFrame.h"
#include "editors/Cap1188SensFrame.h"
#include "editors/ConfigTabs.h"
#include "editors/DisplayTexts.h"
#include "editors/LedFeedbackFrame.h"
#include "editors/PowerSettingsFrame.h"
#include "editors/ProgramsHeadForm.h"
#include "editors/TemperatureFrames.h"
#include "models/OledGlassPanel.h"
#include "models/OledPicture.h"
#include "panel-editors/RemoteSensorFrames.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QSignalBlocker>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int PageCount = TOledGlassPanel::PageCount;
constexpr int PreviewScale = 2;
// Screensaver and start-up settings come with these builds.
constexpr int FirstBuildWithScreensaver = TOledGlassPanel_V2::LastBuildWithoutScreensaver + 1; // 5696
constexpr int FirstBuildLoadingScreensaver = 0x1650;                                              // 5712

const char *const AddressMissingText = QT_TRANSLATE_NOOP(
    "TConfigFormOLED", "L'adresse de la page %1 n'a pas été assignée, vous ne pouvez pas effectuer des modifications "
                       "jusqu'à ce qu'une adresse soit assignée.");

QString Numbered(const char *name, int number) { return QLatin1String(name) + QString::number(number); }

QSlider *NewTrackBar(QWidget *parent, const char *name, int minimum, int maximum)
{
    auto *bar = Named(new QSlider(Qt::Horizontal, parent), name);
    bar->setRange(minimum, maximum);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setPageStep(1);
    return bar;
}

// A screensaver page's name, with Caption where the name has room for one.
QString ScreensaverPageText(int code, const QString &caption)
{
    const QStringList &names = DisplayTexts().ScreensaverPageNames;
    QString name = code >= 0 && code < names.size() ? names[code] : QString::number(code);
    if (name.contains(QLatin1String("%s")))
        name.replace(QLatin1String("%s"), caption);
    return name;
}

QString ChannelCaption(const TChannel *channel) { return channel ? channel->GetCaption() : QString(); }

} // namespace

// TConfigFormOLED

TConfigFormOLED::TConfigFormOLED(QWidget *owner, TModule *module) : TConfigFormOLED(owner, module, false) {}

TConfigFormOLED::TConfigFormOLED(QWidget *owner, TModule *module, bool second)
    : TConfigForm(owner, module), m_panel(dynamic_cast<TOledGlassPanel *>(module)), m_second(second)
{
    if (!m_panel)
        throw Exception(QStringLiteral("TConfigFormOLED needs an OLED glass panel"));
    setObjectName(second ? QStringLiteral("ConfigFormOLED_V2") : QStringLiteral("ConfigFormOLED"));
    resize(900, 640);
    pctrlConfiguration = Own(new QTabWidget(Client()));
    pctrlConfiguration->setObjectName(QStringLiteral("pctrlConfiguration"));
    ClientLayout()->addWidget(pctrlConfiguration);

    BuildTouchPanel();
    BuildTemperature();
    if (second) {
        tsCalibration = NewTabSheet(pctrlConfiguration, tr("Etalonnage"));
        Calibration = Own(new TCap1188CalibFrame(tsCalibration));
    }
    tsEnergyCounters = Named(NewTabSheet(pctrlConfiguration, tr("Compteurs d'énergie")), "tsEnergyCounters");
    EnergyCounters = Own(new TEnergyCountersFrame(tsEnergyCounters));
    if (second) {
        tsAnalogSensors = Named(NewTabSheet(pctrlConfiguration, tr("Capteurs analogiques")), "tsAnalogSensors");
        RemoteAnalogSensors = Own(new TRemoteAnalogSensorFrame(tsAnalogSensors));
    }

    const bool touch = dynamic_cast<ICapParameters *>(module) != nullptr;
    if (!touch) {
        Sensitivity->MarkForDestroy();
        if (Calibration)
            Calibration->MarkForDestroy();
    }
    new TProgramsHeadForm(pctrlConfiguration, module);

    if (second) {
        cbLanguage->addItems(DisplayTexts().PanelLanguageNames);
    } else {
        cbLanguage->addItems({QStringLiteral("English (default)"), QStringLiteral("Français"),
                              QStringLiteral("Nederlands"), QStringLiteral("Espanõl"), QStringLiteral("Deutsch"),
                              QStringLiteral("Italiano")});
        // One list for every page, with "disabled" offered.
        for (int key = 0; key < KeysPerPage; ++key) {
            QStringList items;
            FillResponseTimeItems(m_panel->Button(key), items, true);
            cbResponseTime[static_cast<size_t>(key)]->addItems(items);
        }
    }
    for (int key = 1; key < KeysPerPage; ++key)
        chkLedBacklight[static_cast<size_t>(key)]->setVisible(m_panel->GetKeyCount() > key);
    // (The base form asked for the module's status already.)
    imgStartPageHint->setToolTip(
        tr("La page de démarrage est la page qui devient active après le réveil de l'économiseur d'écran."));

    for (QTabWidget *pages : {pctrlConfiguration, pctrlTouchPanel})
        m_currentTabs.emplace_back(pages, pages->currentIndex());
    connect(pctrlConfiguration, &QTabWidget::currentChanged, this,
            [this](int index) { TabChanged(pctrlConfiguration, index); });
    connect(pctrlTouchPanel, &QTabWidget::currentChanged, this,
            [this](int index) { TabChanged(pctrlTouchPanel, index); });
}

void TConfigFormOLED::BuildTouchPanel()
{
    tsTouchPanel = Named(NewTabSheet(pctrlConfiguration, tr("Panneau tactile")), "tsTouchPanel");
    pctrlTouchPanel = NewPages(tsTouchPanel, "pctrlTouchPanel");

    // "Général": the current page.
    tsGeneral = Named(NewTabSheet(pctrlTouchPanel, tr("Général")), "tsGeneral");
    QVBoxLayout *general = SheetLayout(tsGeneral);
    auto *navigation = new QHBoxLayout;
    actPreviousPage = new QAction(tr("&Précédent"), this);
    actNextPage = new QAction(tr("&Suivant"), this);
    btnPreviousPage = Named(new QPushButton(actPreviousPage->text(), tsGeneral), "btnPreviousPage");
    btnNextPage = Named(new QPushButton(actNextPage->text(), tsGeneral), "btnNextPage");
    connect(btnPreviousPage, &QPushButton::clicked, actPreviousPage, &QAction::trigger);
    connect(btnNextPage, &QPushButton::clicked, actNextPage, &QAction::trigger);
    connect(actPreviousPage, &QAction::triggered, this, &TConfigFormOLED::actPreviousPageExecute);
    connect(actNextPage, &QAction::triggered, this, &TConfigFormOLED::actNextPageExecute);
    lblPage = Named(new QLabel(tsGeneral), "lblPage");
    navigation->addWidget(btnPreviousPage);
    navigation->addWidget(lblPage);
    navigation->addWidget(btnNextPage);
    navigation->addStretch(1);
    general->addLayout(navigation);

    auto *keys = new QGridLayout;
    for (int key = 0; key < KeysPerPage; ++key) {
        const auto k = static_cast<size_t>(key);
        lblButton[k] = Named(new QLabel(tsGeneral), "");
        lblButton[k]->setObjectName(Numbered("lblButton", key + 1));
        txtButton[k] = new QLineEdit(tsGeneral);
        txtButton[k]->setObjectName(Numbered("txtButton", key + 1));
        lblButton[k]->setBuddy(txtButton[k]);
        cbResponseTime[k] = new QComboBox(tsGeneral);
        cbResponseTime[k]->setObjectName(Numbered("cbResponseTime", key + 1));
        connect(cbResponseTime[k], &QComboBox::activated, this, [this, key] { OnResponseTimeChange(key); });
        imgDualMulti[k] = new QLabel(tsGeneral);
        imgDualMulti[k]->setObjectName(Numbered("imgDualMulti", key + 1));
        imgDualMulti[k]->setFixedSize(16, 16);
        keys->addWidget(lblButton[k], key, 0);
        keys->addWidget(txtButton[k], key, 1);
        keys->addWidget(cbResponseTime[k], key, 2);
        keys->addWidget(imgDualMulti[k], key, 3);
    }
    general->addLayout(keys);
    chkShowPage = Named(new QCheckBox(tr("La page est visible"), tsGeneral), "chkShowPage");
    general->addWidget(chkShowPage);
    auto *memo = new QHBoxLayout;
    chkShowMemo = Named(new QCheckBox(tr("Montrer aussi le texte mémo"), tsGeneral), "chkShowMemo");
    imgMemoHint = Named(new QLabel(QStringLiteral("(?)"), tsGeneral), "imgMemoHint");
    imgMemoHint->setToolTip(tr("Le texte mémo sera toujours montré dans l'économiseur d'écran."));
    memo->addWidget(chkShowMemo);
    memo->addWidget(imgMemoHint);
    memo->addStretch(1);
    general->addLayout(memo);
    lblAssignAddress = Named(new QLabel(tsGeneral), "lblAssignAddress");
    lblAssignAddress->setWordWrap(true);
    lblAssignAddress->setStyleSheet(QStringLiteral("color: #b00000;"));
    general->addWidget(lblAssignAddress);
    if (!m_second) {
        // No memo and no address check on the first layout.
        chkShowMemo->hide();
        imgMemoHint->hide();
        lblAssignAddress->hide();
    }

    auto *picture = new QHBoxLayout;
    imgPage = Named(new QLabel(tsGeneral), "imgPage");
    imgPage->setFixedSize(TOledPicture::Width * PreviewScale, TOledPicture::Height * PreviewScale);
    imgPage->setScaledContents(true);
    auto *pictureButtons = new QVBoxLayout;
    btnSaveBitmap = Named(new QPushButton(tr("Sauvegarder bitmap"), tsGeneral), "btnSaveBitmap");
    btnEditBitmap = Named(new QPushButton(tr("Ouvrir l'éditeur bitmap"), tsGeneral), "btnEditBitmap");
    btnBrowseBitmap = Named(new QPushButton(tr("Ouvrir un fichier d'image"), tsGeneral), "btnBrowseBitmap");
    connect(btnSaveBitmap, &QPushButton::clicked, this, &TConfigFormOLED::SaveBitmapClick);
    connect(btnEditBitmap, &QPushButton::clicked, this, &TConfigFormOLED::EditBitmapClick);
    connect(btnBrowseBitmap, &QPushButton::clicked, this, &TConfigFormOLED::BrowseBitmapClick);
    pictureButtons->addWidget(btnSaveBitmap);
    pictureButtons->addWidget(btnEditBitmap);
    pictureButtons->addWidget(btnBrowseBitmap);
    picture->addWidget(imgPage);
    picture->addLayout(pictureButtons);
    picture->addStretch(1);
    general->addLayout(picture);
    auto *delay = new QHBoxLayout;
    auto *delayLabel = new QLabel(tr("Délai pression longue:"), tsGeneral);
    cbLongPressedDelay = Named(new QComboBox(tsGeneral), "cbLongPressedDelay");
    cbLongPressedDelay->addItems({tr("1s"), tr("2s")});
    delayLabel->setBuddy(cbLongPressedDelay);
    delay->addWidget(delayLabel);
    delay->addWidget(cbLongPressedDelay);
    delay->addStretch(1);
    general->addLayout(delay);
    general->addStretch(1);

    // The start page: its own tab on the second form, on "Préférences" on the first.
    auto *startGroup = new QGroupBox(tr("Page d'acceuil"));
    auto *start = new QVBoxLayout(startGroup);
    radioStartLastPage = Named(new QRadioButton(tr("Dernière page visitée"), startGroup), "radioStartLastPage");
    radioStartFirstPage = Named(new QRadioButton(tr("Première page (défaut)"), startGroup), "radioStartFirstPage");
    radioStartEnergy = Named(new QRadioButton(tr("Compteur d'énergie"), startGroup), "radioStartEnergy");
    radioStartTemperature = Named(new QRadioButton(tr("Température"), startGroup), "radioStartTemperature");
    radioStartFirstPage->setChecked(true);
    imgStartPageHint = Named(new QLabel(QStringLiteral("(?)"), startGroup), "imgStartPageHint");
    for (QWidget *w : std::initializer_list<QWidget *>{radioStartLastPage, radioStartFirstPage, radioStartEnergy,
                                                        radioStartTemperature, imgStartPageHint})
        start->addWidget(w);
    if (m_second) {
        tsStartPage = Named(NewTabSheet(pctrlTouchPanel, tr("Page d'accueil")), "tsStartPage");
        SheetLayout(tsStartPage)->addWidget(startGroup);
        SheetLayout(tsStartPage)->addStretch(1);
    }

    // "Eclairage"
    tsLighting = Named(NewTabSheet(pctrlTouchPanel, tr("Eclairage")), "tsLighting");
    auto *backlightGroup = new QGroupBox(tr("Rétroéclairage LED"), tsLighting);
    auto *backlight = new QGridLayout(backlightGroup);
    lblPageLighting = Named(new QLabel(backlightGroup), "lblPageLighting");
    backlight->addWidget(lblPageLighting, 0, 0);
    for (int key = 0; key < KeysPerPage; ++key) {
        chkLedBacklight[static_cast<size_t>(key)] = new QCheckBox(backlightGroup);
        chkLedBacklight[static_cast<size_t>(key)]->setObjectName(Numbered("chkLedBacklight", key + 1));
        backlight->addWidget(chkLedBacklight[static_cast<size_t>(key)], key + 1, 0);
    }
    actEnableAllBacklights = new QAction(tr("Tout &activer"), this);
    actDisableAllBacklights = new QAction(tr("Tout &désactiver"), this);
    connect(actEnableAllBacklights, &QAction::triggered, this, &TConfigFormOLED::actEnableAllBacklightsExecute);
    connect(actDisableAllBacklights, &QAction::triggered, this, &TConfigFormOLED::actDisableAllBacklightsExecute);
    auto *enableAll = Named(new QPushButton(actEnableAllBacklights->text(), backlightGroup), "btnEnableAllBacklights");
    auto *disableAll = Named(new QPushButton(actDisableAllBacklights->text(), backlightGroup), "btnDisableAllBacklights");
    connect(enableAll, &QPushButton::clicked, actEnableAllBacklights, &QAction::trigger);
    connect(disableAll, &QPushButton::clicked, actDisableAllBacklights, &QAction::trigger);
    backlight->addWidget(enableAll, 1, 1);
    backlight->addWidget(disableAll, 2, 1);
    tbBacklightIntensity = NewTrackBar(backlightGroup, "tbBacklightIntensity", 1, 15);
    backlight->addWidget(tbBacklightIntensity, 5, 0, 1, 2);
    auto *oledGroup = new QGroupBox(tr("Intensité OLED"), tsLighting);
    auto *oled = new QVBoxLayout(oledGroup);
    tbOledIntensity = NewTrackBar(oledGroup, "tbOledIntensity", 0, 4);
    oled->addWidget(tbOledIntensity);
    SheetLayout(tsLighting)->addWidget(backlightGroup);
    SheetLayout(tsLighting)->addWidget(oledGroup);
    SheetLayout(tsLighting)->addStretch(1);

    // "Préférences"
    tsPreferences = Named(NewTabSheet(pctrlTouchPanel, tr("Préférences")), "tsPreferences");
    QVBoxLayout *preferences = SheetLayout(tsPreferences);
    chkKeyBeep = Named(new QCheckBox(tr("Emettre un son lors d'une pression (recommandé)"), tsPreferences), "chkKeyBeep");
    chkShowClockPage = Named(new QCheckBox(tr("Afficher l'horloge"), tsPreferences), "chkShowClockPage");
    chkUseInfrared = Named(new QCheckBox(m_second ? tr("Activer le récepteur infrarouge") : tr("Capteur infrarouge activé"),
                                         tsPreferences),
                           "chkUseInfrared");
    cbLanguage = Named(new QComboBox(tsPreferences), "cbLanguage");
    preferences->addWidget(chkKeyBeep);
    preferences->addWidget(chkShowClockPage);
    preferences->addWidget(chkUseInfrared);
    preferences->addWidget(cbLanguage);
    radioDimScreen = Named(new QRadioButton(tr("Diminuez la luminosité de l'écran"), tsPreferences), "radioDimScreen");
    radioScreenOff = Named(new QRadioButton(tr("Eteindre l'écran"), tsPreferences), "radioScreenOff");
    radioDimScreen->setChecked(true);
    chkActionOnWake = Named(
        new QCheckBox(tr("Commander les boutons immédiatement, même si l'écran est en luminosité diminuée ou éteint"),
                      tsPreferences),
        "chkActionOnWake");
    auto *time = new QHBoxLayout;
    lblScreensaverTime = new QLabel(tr("Délai d'activation de l'économiseur de l'écran:"), tsPreferences);
    txtScreensaverTime = Named(new QSpinBox(tsPreferences), "txtScreensaverTime");
    txtScreensaverTime->setRange(TOledGlassPanel_V2::MinScreensaverTime, TOledGlassPanel_V2::MaxScreensaverTime);
    txtScreensaverTime->setToolTip(tr("Saisissez une valeur entre 15 et 127 (secondes)."));
    lblScreensaverTime->setBuddy(txtScreensaverTime);
    lblScreensaverSeconds = new QLabel(tr("secondes"), tsPreferences);
    time->addWidget(lblScreensaverTime);
    time->addWidget(txtScreensaverTime);
    time->addWidget(lblScreensaverSeconds);
    time->addStretch(1);
    auto *saver = new QHBoxLayout;
    lblScreensaverPage = new QLabel(tr("Page de l'économiseur de l'écran"), tsPreferences);
    cbScreensaverPage = Named(new QComboBox(tsPreferences), "cbScreensaverPage");
    lblScreensaverPage->setBuddy(cbScreensaverPage);
    saver->addWidget(lblScreensaverPage);
    saver->addWidget(cbScreensaverPage);
    saver->addStretch(1);
    if (m_second) {
        preferences->addWidget(radioDimScreen);
        preferences->addWidget(radioScreenOff);
    } else {
        radioDimScreen->hide();
        radioScreenOff->hide();
    }
    preferences->addWidget(chkActionOnWake);
    if (m_second) {
        preferences->addLayout(time);
        preferences->addLayout(saver);
    } else {
        for (QWidget *w : std::initializer_list<QWidget *>{lblScreensaverTime, txtScreensaverTime, lblScreensaverSeconds,
                                                            lblScreensaverPage, cbScreensaverPage})
            w->hide();
        preferences->addWidget(startGroup);
    }
    preferences->addStretch(1);

    // "Navigation"
    tsNavigation = Named(NewTabSheet(pctrlTouchPanel, tr("Navigation")), "tsNavigation");
    chkGroupScroll = Named(new QCheckBox(tr("Utiliser le bouton DOWN pour passer au groupe suivant"), tsNavigation),
                           "chkGroupScroll");
    SheetLayout(tsNavigation)->addWidget(chkGroupScroll);
    SheetLayout(tsNavigation)->addStretch(1);

    if (m_second) {
        tsButtonModes = Named(NewTabSheet(pctrlTouchPanel, tr("Fonctionnement des boutons")), "tsButtonModes");
        ButtonModes = Own(new TButtonModeFrame(tsButtonModes));
    }
    LedFeedback = Own(new TLedFeedbackFrame(NewTabSheet(pctrlTouchPanel, tr("Fonctionnement de la rétroaction"))));
    Sensitivity = Own(new TCap1188SensFrame(NewTabSheet(pctrlTouchPanel, tr("Sensibilité"))));
}

void TConfigFormOLED::BuildTemperature()
{
    tsTemperature = Named(NewTabSheet(pctrlConfiguration, tr("Température")), "tsTemperature");
    pctrlTemperature = NewPages(tsTemperature, "pctrlTemperature");
    tsSensors = Named(NewTabSheet(pctrlTemperature, tr("Capteurs")), "tsSensors");
    RemoteSensors = Own(new TRemoteSensorFrame(tsSensors));
    TemperaturePresets = Own(new TTempSensorPresetFrame(NewTabSheet(pctrlTemperature, tr("Préréglages"))));
    if (m_second) {
        TemperatureAlarmV2 = Own(new TTemperatureAlarmV2Frame(NewTabSheet(pctrlTemperature, tr("Alertes"))));
    } else {
        TemperatureAlarmV1 = Own(new TTemperatureAlarmV1Frame(NewTabSheet(pctrlTemperature, tr("Alertes"))));
        TemperatureAlarmV1->SetAlarmKinds(m_panel->Alarm12Hot, m_panel->Alarm34Hot);
    }
    TemperatureAdvanced = Own(new TTemperatureAdvancedFrame(NewTabSheet(pctrlTemperature, tr("Avancé"))));
    if (m_second)
        TemperatureLocalControl =
            Own(new TTemperatureLocalControlFrame(NewTabSheet(pctrlTemperature, tr("Contrôle local"))));
}

TOledPage &TConfigFormOLED::Page() const { return m_panel->Pages().GetPage(m_page); }

TChannel *TConfigFormOLED::Key(int index) const { return m_panel->Button(KeysPerPage * m_page + index); }

bool TConfigFormOLED::HasTemperaturePage() const
{
    return m_panel->GetRemoteSensors().GetRecordCount() > 0 || m_panel->GetLocalSensorVisible();
}

void TConfigFormOLED::ShowPage()
{
    const QString pageText = QStringLiteral("%1/%2").arg(m_page + 1).arg(PageCount);
    lblPage->setText(pageText);
    lblPageLighting->setText(pageText);
    for (int key = 0; key < KeysPerPage; ++key) {
        const auto k = static_cast<size_t>(key);
        const QString caption = tr("Bouton %1").arg(KeysPerPage * m_page + key + 1);
        lblButton[k]->setText(caption);
        chkLedBacklight[k]->setText(caption);
        auto *button = dynamic_cast<TPushButton_V2 *>(Key(key));
        SizeNameEdit(txtButton[k], *Key(key));
        txtButton[k]->setText(Key(key)->GetCaption());
        chkLedBacklight[k]->setChecked(button && button->GetBacklight());
        if (auto *response = dynamic_cast<IResponseTime *>(Key(key))) {
            cbResponseTime[k]->setCurrentIndex(response->GetResponseTime() < cbResponseTime[k]->count()
                                                   ? response->GetResponseTime()
                                                   : -1);
            m_syncedResponseTimes[k] = response->GetResponseTime();
        }
    }
    chkShowPage->setChecked(Page().Visible);
    chkShowMemo->setChecked(Page().ShowMemo);
    RefreshPicture();
}

void TConfigFormOLED::StorePage()
{
    for (int key = 0; key < KeysPerPage; ++key) {
        const auto k = static_cast<size_t>(key);
        // A response time the button-mode dialog changed since the page was
        // shown is the model's; the combo shows it again with the page.
        if (auto *response = dynamic_cast<IResponseTime *>(Key(key));
            response && cbResponseTime[k]->currentIndex() >= 0 &&
            response->GetResponseTime() == m_syncedResponseTimes[k]) {
            response->SetResponseTime(static_cast<std::uint8_t>(cbResponseTime[k]->currentIndex()));
            m_syncedResponseTimes[k] = response->GetResponseTime();
        }
        Key(key)->SetCaption(txtButton[k]->text());
        if (auto *button = dynamic_cast<TPushButton_V2 *>(Key(key)))
            button->SetBacklight(chkLedBacklight[k]->isChecked());
    }
    Page().Visible = chkShowPage->isChecked();
    if (m_second)
        Page().ShowMemo = chkShowMemo->isChecked();
}

void TConfigFormOLED::RefreshPicture() { imgPage->setPixmap(QPixmap::fromImage(Page().Picture().Bitmap())); }

void TConfigFormOLED::actPreviousPageExecute()
{
    StorePage();
    m_page = std::clamp(m_page - 1, 0, PageCount - 1);
    ShowPage();
    ScheduleUpdateActions();
}

void TConfigFormOLED::actNextPageExecute()
{
    StorePage();
    m_page = std::clamp(m_page + 1, 0, PageCount - 1);
    ShowPage();
    ScheduleUpdateActions();
}

void TConfigFormOLED::actEnableAllBacklightsExecute()
{
    for (QCheckBox *box : chkLedBacklight)
        box->setChecked(true);
}

void TConfigFormOLED::actDisableAllBacklightsExecute()
{
    for (QCheckBox *box : chkLedBacklight)
        box->setChecked(false);
}

void TConfigFormOLED::OnResponseTimeChange(int key) { (void)key; }

void TConfigFormOLED::BrowseBitmapClick()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Title = tr("Ouvrir fichier bitmap");
    request.Filter = tr("Fichier bitmap") + QStringLiteral("|*.bmp");
    request.DefaultSuffix = QStringLiteral("bmp");
    request.FileMustExist = true;
    if (ApplicationSettings)
        request.Folder = ApplicationSettings->GetProjectPath();
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return;
    LoadPictureFile(fileName);
    RefreshPicture();
}

// A page picture from a file: a readable 128 x 32 picture, else an Exception
// that names the file; nothing changes then.
static QImage ReadPagePicture(const QString &fileName)
{
    QImage image;
    if (!image.load(fileName))
        throw Exception(QCoreApplication::translate("TConfigFormOLED", "Le fichier \"%1\" n'est pas une image lisible.")
                            .arg(QDir::toNativeSeparators(fileName)));
    if (image.size() != QSize(TOledPicture::Width, TOledPicture::Height))
        throw Exception(QCoreApplication::translate("TConfigFormOLED",
                                                    "L'image \"%1\" mesure %2 x %3 pixels au lieu de 128 x 32.")
                            .arg(QDir::toNativeSeparators(fileName))
                            .arg(image.width())
                            .arg(image.height()));
    return image.convertToFormat(QImage::Format_RGB32);
}

void TConfigFormOLED::LoadPictureFile(const QString &fileName)
{
    try {
        Page().Picture().Bitmap() = ReadPagePicture(fileName);
    } catch (const Exception &e) {
        ShowErrorMessage(e.Message());
    }
}

void TConfigFormOLED::EditBitmapClick()
{
    TBitmapEditorDialog editor(this);
    editor.SetOledPicture(Page().Picture());
    if (!IsPositiveResult(ExecModal(editor)))
        return;
    Page().Picture() = *editor.OledPicture();
    RefreshPicture();
}

void TConfigFormOLED::SaveBitmapClick()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = tr("Enregistrer bitmap");
    request.Filter = QStringLiteral("Windows Bitmap 128x32 (*.bmp)|*.bmp");
    request.DefaultSuffix = QStringLiteral("bmp");
    request.ConfirmOverwrite = true;
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return;
    // Written aside and put in place only when complete: a failure keeps
    // the file that was there.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSaveFile file(fileName);
    if (!Page().Picture().Bitmap().save(&buffer, "BMP") || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size() || !file.commit())
        ShowErrorMessage(tr("Impossible d'enregistrer \"%1\".").arg(QDir::toNativeSeparators(fileName)));
}

int TConfigFormOLED::CheckedStartPage() const
{
    const QRadioButton *radios[] = {radioStartLastPage, radioStartFirstPage, radioStartEnergy, radioStartTemperature};
    for (int i = 0; i < 4; ++i)
        if (radios[i]->isChecked())
            return i;
    return -1;
}

void TConfigFormOLED::SetStartPage(int value)
{
    QRadioButton *radios[] = {radioStartLastPage, radioStartFirstPage, radioStartEnergy, radioStartTemperature};
    radios[value >= 0 && value < 4 ? value : 1]->setChecked(true);
}

void TConfigFormOLED::LoadFromModule()
{
    ShowPage();
    if (auto *delay = dynamic_cast<IModuleLongPressedDelay *>(m_panel))
        cbLongPressedDelay->setCurrentIndex(std::min<int>(delay->GetModuleLongPressedDelay(), 1));
    m_shown.Remember(cbLongPressedDelay);
    tbBacklightIntensity->setMaximum(m_panel->GetMaxBacklightIntensity());
    tbBacklightIntensity->setValue(m_panel->GetBacklightIntensity());
    m_shown.Remember(tbBacklightIntensity);
    chkActionOnWake->setChecked(m_panel->ActionOnWake);
    chkUseInfrared->setChecked(m_panel->UseInfrared);
    chkKeyBeep->setChecked(m_panel->KeyBeep);
    chkGroupScroll->setChecked(m_panel->GroupScroll);
    chkShowClockPage->setChecked(m_panel->ShowClockPage);
    cbLanguage->setCurrentIndex(m_panel->Language < cbLanguage->count() ? m_panel->Language : 0);
    m_shown.Remember(cbLanguage);
    SetStartPage(m_panel->StartPage);
    tbOledIntensity->setValue(m_panel->OledIntensity);
    m_shown.Remember(tbOledIntensity);
    m_loadedTemperaturePage = HasTemperaturePage();
    m_loadedStartPageProblem = StartPageProblem();
    RefreshPicture();
    StorePage();
}

void TConfigFormOLED::SaveToModule()
{
    if (auto *delay = dynamic_cast<IModuleLongPressedDelay *>(m_panel); delay && m_shown.Moved(cbLongPressedDelay))
        delay->SetModuleLongPressedDelay(static_cast<std::uint8_t>(std::max(0, cbLongPressedDelay->currentIndex())));
    if (m_shown.Moved(tbBacklightIntensity))
        m_panel->SetBacklightIntensity(static_cast<std::uint8_t>(tbBacklightIntensity->value()));
    m_panel->ActionOnWake = chkActionOnWake->isChecked();
    m_panel->UseInfrared = chkUseInfrared->isChecked();
    if (m_shown.Moved(tbOledIntensity))
        m_panel->OledIntensity = static_cast<std::uint8_t>(tbOledIntensity->value());
    if (CheckedStartPage() >= 0)
        m_panel->StartPage = static_cast<std::uint8_t>(CheckedStartPage());
    m_panel->KeyBeep = chkKeyBeep->isChecked();
    m_panel->GroupScroll = chkGroupScroll->isChecked();
    m_panel->ShowClockPage = chkShowClockPage->isChecked();
    // The flag follows the sensor lists once they changed what the panel shows.
    if (HasTemperaturePage() != m_loadedTemperaturePage)
        m_panel->TemperaturePages = HasTemperaturePage();
    if (m_shown.Moved(cbLanguage))
        m_panel->Language = static_cast<std::uint8_t>(std::max(0, cbLanguage->currentIndex()));
    StorePage();
}

TConfigFormOLED::TStartPageProblem TConfigFormOLED::StartPageProblem() const
{
    const TEnergyCounters &counters = m_panel->GetEnergyCounters();
    if (radioStartEnergy->isChecked() && counters.GetAssignedCount() + counters.Kept().GetWrittenCount() == 0)
        return TStartPageProblem::NoEnergyCounter;
    if (!HasTemperaturePage() && radioStartTemperature->isChecked())
        return TStartPageProblem::NoTemperaturePage;
    return TStartPageProblem::None;
}

bool TConfigFormOLED::CanClose()
{
    // A start page the module already held as read is not questioned: the
    // form closes without changing it.
    const TStartPageProblem problem = StartPageProblem();
    if (problem == m_loadedStartPageProblem)
        return true;
    if (problem == TStartPageProblem::NoEnergyCounter) {
        if (AskWarningConfirmation(tr("La page de démarrage du module est configurée pour afficher les compteurs "
                                      "d'énergie, mais aucun compteur d'énergie n'est défini. Voulez-vous "
                                      "réinitialiser la page de démarrage?")) != mrYes)
            return false;
        radioStartFirstPage->setChecked(true);
    } else if (problem == TStartPageProblem::NoTemperaturePage) {
        if (AskWarningConfirmation(tr("La page de démarrage du module est configurée pour afficher le capteur de "
                                      "température, mais ce dernier est caché. Voulez-vous réinitialiser la page de "
                                      "démarrage?")) != mrYes)
            return false;
        radioStartFirstPage->setChecked(true);
    }
    return true;
}

void TConfigFormOLED::UpdateActions()
{
    actPreviousPage->setEnabled(m_page > 0);
    btnPreviousPage->setEnabled(m_page > 0);
    actNextPage->setEnabled(m_page < PageCount - 1);
    btnNextPage->setEnabled(m_page < PageCount - 1);
    radioStartTemperature->setEnabled(HasTemperaturePage());
    TConfigForm::UpdateActions();
}

void TConfigFormOLED::TabChanged(QTabWidget *pages, int index)
{
    for (auto &[control, current] : m_currentTabs) {
        if (control != pages)
            continue;
        const int previous = current;
        current = index;
        if (previous != index)
            TabLeft(pages, previous);
    }
}

void TConfigFormOLED::TabLeft(QTabWidget *pages, int previous)
{
    // Leaving "Général" of "Panneau tactile" stores the page.
    if (pages == pctrlTouchPanel && pages->widget(previous) == tsGeneral)
        StorePage();
}

// TConfigFormOLED_V2

TConfigFormOLED_V2::TConfigFormOLED_V2(QWidget *owner, TModule *module)
    : TConfigFormOLED(owner, module, true), m_panelV2(dynamic_cast<TOledGlassPanel_V2 *>(module))
{
    if (!m_panelV2)
        throw Exception(QStringLiteral("TConfigFormOLED_V2 needs an OLED glass panel of the second kind"));
    // A new button mode shows the page again: what was typed on it is stored first.
    ButtonModes->OnChange = [this] {
        StorePage();
        ShowPage();
    };
    if (module->GetBuild() >= FirstBuildWithScreensaver) {
        chkActionOnWake->setText(tr("Commander les boutons immédiatement, même si l'écran est en luminosité diminuée "
                                    "ou éteint"));
        // The sensor and counter lists offer the screensaver pages.
        RemoteSensors->OnListChanged = [this](QObject *, int kind, int index) {
            OnListChanged(TPageList::RemoteSensors, kind, index);
        };
        EnergyCounters->OnListChanged = [this](QObject *, int kind, int index) {
            OnListChanged(TPageList::EnergyCounters, kind, index);
        };
        RemoteAnalogSensors->OnListChanged = [this](QObject *, int kind, int index) {
            OnListChanged(TPageList::RemoteAnalogSensors, kind, index);
        };
        RebuildScreensaverPages();
    } else {
        for (QWidget *w : std::initializer_list<QWidget *>{lblScreensaverTime, txtScreensaverTime, lblScreensaverSeconds,
                                                            lblScreensaverPage, cbScreensaverPage})
            w->hide();
        chkActionOnWake->setText(tr("Commander les boutons immédiatement, même si l'écran est éteint"));
        pctrlTouchPanel->setTabVisible(pctrlTouchPanel->indexOf(tsButtonModes), false);
    }
    const bool calibration = dynamic_cast<ICapParameters *>(module) && ApplicationSettings &&
                             ApplicationSettings->Debug().GetShowCalibrationSettings();
    pctrlConfiguration->setTabVisible(pctrlConfiguration->indexOf(tsCalibration), calibration);
    TemperatureLocalControl->SetThermostat(m_panelV2->Thermostat());
    connect(radioDimScreen, &QRadioButton::clicked, this, &TConfigFormOLED_V2::chkDimScreenClick);
    connect(radioScreenOff, &QRadioButton::clicked, this, &TConfigFormOLED_V2::chkDimScreenClick);
}

void TConfigFormOLED_V2::ShowPage()
{
    for (int key = 0; key < KeysPerPage; ++key) {
        const auto k = static_cast<size_t>(key);
        TChannel *button = Key(key);
        QStringList items;
        const bool claimed = IsButtonClaimedByOtherMode(Panel(), *button);
        FillResponseTimeItems(button, items, !claimed);
        cbResponseTime[k]->clear();
        cbResponseTime[k]->addItems(items);
        int picture = -1;
        QString hint;
        bool enabled = true;
        if (claimed) {
            picture = ClaimedPicture;
            hint = tr("Ce bouton est utilisé dans un mode double ou multi d'un autre canal. Par conséquent, son temps "
                      "de réaction ne peut pas être mis sur désactivé.");
        } else if (IsDualModeButton(*button)) {
            picture = DualModePicture;
            hint = tr("Ce bouton est configuré en mode double, son temps de réaction ne peut donc pas être modifié. "
                      "S'il vous plaît régler-le sur mode normal d'abord.");
            enabled = false;
        } else if (IsMultiModeButton(*button)) {
            picture = MultiModePicture;
            hint = tr("Ce bouton est configuré en mode multiple, son temps de réaction ne peut donc pas être modifié. "
                      "S'il vous plaît régler-le sur mode normal d'abord.");
            enabled = false;
        }
        m_modePictures[k] = picture;
        if (picture < 0)
            imgDualMulti[k]->clear();
        else
            imgDualMulti[k]->setPixmap(GetListImage(ilOptions, picture).pixmap(QSize(16, 16)));
        imgDualMulti[k]->setToolTip(hint);
        cbResponseTime[k]->setEnabled(enabled);
    }
    TConfigFormOLED::ShowPage();
}

void TConfigFormOLED_V2::StorePage() { TConfigFormOLED::StorePage(); }

void TConfigFormOLED_V2::OnResponseTimeChange(int key)
{
    QComboBox *combo = cbResponseTime[static_cast<size_t>(key)];
    if (combo->currentIndex() != 0 && IsDualOrMultiModeButton(*Key(key)))
        combo->setCurrentIndex(0);
}

void TConfigFormOLED_V2::UpdateActions()
{
    TConfigFormOLED::UpdateActions();
    if (Module()->GetBuild() < FirstBuildWithScreensaver)
        chkActionOnWake->setEnabled(radioScreenOff->isChecked());
    const bool assigned = Panel().IsPageAssigned(CurrentPage());
    chkShowPage->setEnabled(assigned);
    if (assigned) {
        lblAssignAddress->hide();
    } else {
        const int k = TOledGlassPanel::SlotOfPage(CurrentPage());
        lblAssignAddress->setText(tr(AddressMissingText).arg(QStringLiteral("%1-%2").arg(2 * k + 1).arg(2 * k + 2)));
        lblAssignAddress->show();
    }
}

void TConfigFormOLED_V2::chkDimScreenClick()
{
    if (Module()->GetBuild() < FirstBuildWithScreensaver)
        chkActionOnWake->setEnabled(radioScreenOff->isChecked());
}

int TConfigFormOLED_V2::SelectedScreensaverCode() const
{
    const int index = cbScreensaverPage->currentIndex();
    return index >= 0 && index < static_cast<int>(m_screensaverCodes.size()) ? m_screensaverCodes[static_cast<size_t>(index)]
                                                                             : -1;
}

void TConfigFormOLED_V2::SelectScreensaverCode(int code)
{
    const auto found = std::find(m_screensaverCodes.begin(), m_screensaverCodes.end(), code);
    cbScreensaverPage->setCurrentIndex(found == m_screensaverCodes.end()
                                           ? 0
                                           : static_cast<int>(found - m_screensaverCodes.begin()));
}

void TConfigFormOLED_V2::RebuildScreensaverPages()
{
    TOledGlassPanel &panel = Panel();
    std::vector<std::pair<int, QString>> pages;
    // One page per record, numbered by record: a record kept for a module
    // that is not in the project is a page of the panel too (without name).
    TEnergyCounters &counters = panel.GetEnergyCounters();
    for (int slot = 0; slot < counters.GetRecordCount(); ++slot) {
        if (!counters.HoldsCounter(slot))
            continue;
        const int index = counters.EntryAt(slot);
        pages.emplace_back(scrsvrpEnergy1 + slot, index >= 0 ? ChannelCaption(counters.GetCounter(index)) : QString());
    }
    if (panel.GetLocalSensorVisible())
        pages.emplace_back(scrsvrpLocalTemp, QString());
    const auto sensorPages = [&pages](const TRemoteSensors &list, int first) {
        for (int slot = 0; slot < list.GetRecordCount(); ++slot) {
            const int index = list.EntryAt(slot);
            pages.emplace_back(first + slot, index >= 0 ? ChannelCaption(list.GetSensor(index)->Sensor) : QString());
        }
    };
    sensorPages(panel.GetRemoteSensors(), scrsvrpRemoteTemp1);
    sensorPages(panel.GetRemoteAnalogSensors(), scrsvrpAnalogSensor1);
    pages.emplace_back(scrsvrpClock, QString());
    pages.emplace_back(scrsvrpStartupPage, QString());

    const QSignalBlocker blocker(cbScreensaverPage);
    cbScreensaverPage->clear();
    m_screensaverCodes.clear();
    for (const auto &[code, caption] : pages) {
        m_screensaverCodes.push_back(code);
        cbScreensaverPage->addItem(ScreensaverPageText(code, caption));
    }
}

void TConfigFormOLED_V2::OnListChanged(TPageList list, int kind, int index)
{
    const int selected = SelectedScreensaverCode();
    RebuildScreensaverPages();
    int code = selected;
    if (std::find(m_screensaverCodes.begin(), m_screensaverCodes.end(), code) == m_screensaverCodes.end())
        code = scrsvrpStartupPage;
    if (kind == lcMovedUp || kind == lcMovedDown) {
        // The page of the entry that moved, from where it was to where it
        // went: pages are numbered by record, and a record kept as read may
        // lie between the two places.
        const int target = kind == lcMovedUp ? index - 1 : index + 1;
        int first = -1;
        int from = -1;
        int to = -1;
        const auto places = [&](const auto &entries, int firstCode) {
            first = firstCode;
            from = entries.SlotOf(index);
            to = entries.SlotOf(target);
        };
        switch (list) {
        case TPageList::EnergyCounters: places(Panel().GetEnergyCounters(), scrsvrpEnergy1); break;
        case TPageList::RemoteSensors: places(Panel().GetRemoteSensors(), scrsvrpRemoteTemp1); break;
        case TPageList::RemoteAnalogSensors: places(Panel().GetRemoteAnalogSensors(), scrsvrpAnalogSensor1); break;
        }
        if (from >= 0 && to >= 0 && first + from == selected)
            code = first + to;
    }
    SelectScreensaverCode(code);
}

void TConfigFormOLED_V2::LoadFromModule()
{
    (m_panelV2->Screensaver ? radioDimScreen : radioScreenOff)->setChecked(true);
    TConfigFormOLED::LoadFromModule();
    m_loadedAnalogPages = Panel().GetRemoteAnalogSensors().GetRecordCount() > 0;
    if (Module()->GetBuild() >= FirstBuildLoadingScreensaver) {
        txtScreensaverTime->setValue(m_panelV2->GetScreensaverTime());
        m_shown.Remember(txtScreensaverTime);
        SelectScreensaverCode(m_panelV2->ScreensaverPage);
        m_loadedScreensaverCode = SelectedScreensaverCode();
    }
}

void TConfigFormOLED_V2::SaveToModule()
{
    m_panelV2->Screensaver = radioDimScreen->isChecked();
    TConfigFormOLED::SaveToModule();
    if (const bool analog = Panel().GetRemoteAnalogSensors().GetRecordCount() > 0; analog != m_loadedAnalogPages)
        Panel().AnalogPages = analog;
    if (Module()->GetBuild() >= FirstBuildLoadingScreensaver) {
        if (m_shown.Moved(txtScreensaverTime))
            m_panelV2->SetScreensaverTime(txtScreensaverTime->value());
        // A stored page the list does not offer stays until the user picks another.
        if (SelectedScreensaverCode() >= 0 && SelectedScreensaverCode() != m_loadedScreensaverCode)
            m_panelV2->ScreensaverPage = static_cast<TScreensaverPage>(SelectedScreensaverCode());
    }
}

void TConfigFormOLED_V2::LoadPictureFile(const QString &fileName)
{
    // Load errors are ignored here; the page stays as it was.
    try {
        Page().Picture().Bitmap() = ReadPagePicture(fileName);
        Page().Picture().Clear();
    } catch (const Exception &) {
    }
}

void TConfigFormOLED_V2::TabLeft(QTabWidget *pages, int previous)
{
    if (pages != pctrlConfiguration || pages->widget(previous) != tsTouchPanel)
        return;
    // Leaving the touch panel: its page controls lose the focus.
    StorePage();
    RefreshPicture();
}
