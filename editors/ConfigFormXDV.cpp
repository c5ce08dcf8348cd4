/*
 * Builds two dimmer editors, one with a tab per channel and one for a single channel, and moves
 * settings between their controls and the module's dimmer objects. The constructors create the
 * controls and bind the channel pointers, the load methods copy values into the controls and the
 * save methods copy them back. In the multi-channel editor the frames handle the settings of one
 * channel, while the form handles the master flags and the dim speed, which is one value for the
 * whole module though each tab shows it. Values that a control cannot display are remembered on
 * loading, so that saving untouched settings does not alter them. Controls that need a newer
 * module build are hidden, most of them with a notice in their place.
 */
#include "editors/ConfigFormXDV.h"

#include "editors/DimmerPresets.h"

#include "app/services/ImageLookups.h"
#include "core/Conversions.h"
#include "models/XDVV.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Both ends count: levels 0 to 50 make 51 entries.
constexpr int MinControlSteps = 51; // 0.0 .. 5.0 V in steps of 0.1 V
constexpr int DelayChoices = 4;     // 0 .. 3 s

// The label has no parent yet; the layout it is added to hands it to the widget that owns that
// layout. Without a name the object name stays empty.
QLabel *NewWrappedLabel(const QString &text, const char *name = nullptr)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// The explicit hide() matters: a widget hidden this way stays hidden when its parent is shown,
// until the build check calls setVisible(true) on it.
QLabel *Notice(const QString &text, const char *name)
{
    QLabel *label = NewWrappedLabel(text, name);
    label->setStyleSheet(QStringLiteral("color: #a03000;"));
    label->hide();
    return label;
}

// Radio buttons exclude each other among siblings of one parent widget. Each pair made with this
// helper therefore needs a group box of its own; two pairs in one box would act as a single group
// of four.
QRadioButton *Radio(const QString &text, const char *name)
{
    auto *button = new QRadioButton(text);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The font is changed on a copy, so it has to be set back on the label to take effect.
QLabel *Bold(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The translation context is fixed to TGeneralXDV4Frame, so that both editors find the same
// translated text although one of them is another class.
QString DimSpeedInfo()
{
    return QCoreApplication::translate(
        "TGeneralXDV4Frame",
        "Un appui long fait varier la lumière de 0% à 100% (ou inversement) en ce temps. Les actions marche/arrêt, "
        "scène et démarrage progressif ne sont pas concernées. La valeur est la même pour tous les canaux.");
}

// The explanation and check box of the master flag.
QWidget *MasterSheet(QCheckBox *box)
{
    // The caller makes the box and keeps a pointer to it, but adding it to the layout makes it a
    // child of the sheet, which then deletes it.
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    layout->addWidget(NewWrappedLabel(
        QCoreApplication::translate("TConfigFormXDV4", "Seulement cochez cette case si d'autres canaux de variateur "
                                                       "(esclaves) suivent ce canal de variateur (maître) en utilisant "
                                                       "l'action")
        + QStringLiteral(" \"") + QCoreApplication::translate("TConfigFormXDV4", "213. Esclave (suivre initiateur)")
        + QStringLiteral("\"")));
    layout->addWidget(NewWrappedLabel(QCoreApplication::translate(
        "TConfigFormXDV4", "Laisser décoché pour les esclaves. Seulement le maître doit avoir cette case cochée.")));
    layout->addWidget(box);
    layout->addStretch();
    return sheet;
}

// The master byte as the box says; a set byte keeps its value.
std::uint8_t MasterByte(std::uint8_t stored, bool checked)
{
    // Keeps a set byte as it was: stored 5 and checked gives 5, stored 0 and checked gives 1, and
    // unchecked gives 0 whatever was stored. Saving an untouched box thus does not turn a 5 into a
    // 1.
    if (checked)
        return stored != 0 ? stored : 1;
    return 0;
}

} // namespace

// Used by both editors. The version is written out in the text, while the checks compare with
// named constants, so a change of the limit has to be made in both places.
QString MinControlVoltageBuildNotice()
{
    return QCoreApplication::translate(
        "TGeneralXDV4Frame",
        "La sélection de la tension de commande minimale n'est prise en charge que pour les modules avec un "
        "micrologiciel version 1509 ou supérieure. Vous pouvez effectuer une mise à jour du micrologiciel à l'aide de "
        "l'outil \"Mises à jour des micrologiciels\" (menu Outils).");
}

// Shown when the build is below XDVDimSpeedBuild. The number in the text does not follow that
// constant.
QString DimSpeedBuildNotice()
{
    return QCoreApplication::translate(
        "TGeneralXDV4Frame",
        "La sélection de la vitesse de variation n'est prise en charge que pour les modules avec un micrologiciel "
        "version 1915 ou supérieure. Vous pouvez effectuer une mise à jour du micrologiciel à l'aide de l'outil "
        "\"Mises à jour des micrologiciels\" (menu Outils).");
}

// ---------------------------------------------------------------------------

TGeneralXDV4Frame::TGeneralXDV4Frame(QWidget *parent) : TConfigPart(parent)
{
    // Only creates and arranges the controls. The voltage list stays empty and the build-dependent
    // visibility is left open until LoadFromModule, because the channel is assigned after
    // construction.
    setObjectName(QStringLiteral("GeneralXDV4Frame"));

    auto *minGroup = new QGroupBox(tr("Tension de commande minimale"));
    cbMinControlFactor = new QComboBox;
    cbMinControlFactor->setObjectName(QStringLiteral("cbMinControlFactor"));
    lblMinControlFactor = new QLabel(tr("Tension de commande minimale:"));
    lblVolts = new QLabel(tr("Volts"));
    lblHintMinControl = NewWrappedLabel(tr("Modifiez cette valeur si la lampe ne fonctionne pas (correctement) avec de bas "
                                        "pourcentages de variation. Minimum 0,5V pour usage avec XDV2."),
                                     "lblHintMinControl");
    lblBuildMinControlVoltage = Notice(MinControlVoltageBuildNotice(), "lblBuildMinControlVoltage");
    auto *minRow = new QHBoxLayout;
    minRow->addWidget(lblMinControlFactor);
    minRow->addWidget(cbMinControlFactor);
    minRow->addWidget(lblVolts);
    minRow->addStretch();
    auto *minLayout = new QVBoxLayout(minGroup);
    minLayout->addLayout(minRow);
    minLayout->addWidget(lblHintMinControl);
    minLayout->addWidget(lblBuildMinControlVoltage);

    auto *curveGroup = new QGroupBox(tr("Courbe de variation"));
    chkLinearCurve = Radio(tr("Linéaire"), "chkLinearCurve");
    chkLogCurve = Radio(tr("Logarithmique (LED)"), "chkLogCurve");
    lblBuildDimCurve = Notice(tr("La sélection de la courbe de variation est soutenue seulement par les modules de "
                                 "version 1219 ou supérieure."),
                              "lblBuildDimCurve");
    auto *curveLayout = new QVBoxLayout(curveGroup);
    curveLayout->addWidget(chkLinearCurve);
    curveLayout->addWidget(chkLogCurve);
    curveLayout->addWidget(lblBuildDimCurve);

    auto *modeGroup = new QGroupBox(tr("Opération"));
    chk0V = Radio(tr("Variateur 0 à 10 V"), "chk0V");
    chk1V = Radio(tr("Variateur 1 à 10 V"), "chk1V");
    auto *modeLayout = new QVBoxLayout(modeGroup);
    modeLayout->addWidget(chk0V);
    modeLayout->addWidget(chk1V);

    auto *speedGroup = new QGroupBox(tr("Vitesse de varier"));
    radioDimSlow = Radio(tr("Lent (8s)"), "radioDimSlow");
    radioDimFast = Radio(tr("Vite (4s - défaut)"), "radioDimFast");
    lblInfoDimSpeed = NewWrappedLabel(DimSpeedInfo(), "lblInfoDimSpeed");
    lblBuildDimSpeed = Notice(DimSpeedBuildNotice(), "lblBuildDimSpeed");
    auto *speedLayout = new QVBoxLayout(speedGroup);
    speedLayout->addWidget(radioDimSlow);
    speedLayout->addWidget(radioDimFast);
    speedLayout->addWidget(lblInfoDimSpeed);
    speedLayout->addWidget(lblBuildDimSpeed);

    auto *grid = new QGridLayout(this);
    grid->addWidget(minGroup, 0, 0);
    grid->addWidget(curveGroup, 0, 1);
    grid->addWidget(modeGroup, 1, 0);
    grid->addWidget(speedGroup, 1, 1);
    // Row 2 holds no widget; its stretch takes the spare height and keeps the group boxes at the
    // top.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The frame places itself when the parent already has a layout. With a parent that has none it
    // would be a child without a managed position, so the layout must be installed first.
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

// Fills the list, then shows or hides controls by build, then reads the channel. The list is
// cleared first, so loading again does not double its entries.
void TGeneralXDV4Frame::LoadFromModule()
{
    cbMinControlFactor->clear();
    const QLocale locale;
    // The item index is the stored level itself: level 23 is the item "2.3". Multiplying the
    // counter avoids the rounding error that repeated adding of 0.1 would build up, and the text,
    // with the locale's decimal sign, is never parsed back.
    for (int i = 0; i < MinControlSteps; ++i)
        cbMinControlFactor->addItem(locale.toString(i * 0.1, 'f', 1));

    // Without a module the build counts as 0. The 0 V / 1 V choice does not depend on the build
    // and stays visible.
    const int build = Module() ? Module()->GetBuild() : 0;
    const bool minControl = build >= XDV4MinControlVoltageBuild;
    lblBuildMinControlVoltage->setVisible(!minControl);
    lblHintMinControl->setVisible(minControl);
    lblMinControlFactor->setVisible(minControl);
    cbMinControlFactor->setVisible(minControl);
    lblVolts->setVisible(minControl);

    const bool curve = build >= XDV4DimCurveBuild;
    lblBuildDimCurve->setVisible(!curve);
    chkLinearCurve->setVisible(curve);
    chkLogCurve->setVisible(curve);

    const bool speed = build >= XDVDimSpeedBuild;
    lblBuildDimSpeed->setVisible(!speed);
    lblInfoDimSpeed->setVisible(speed);
    radioDimSlow->setVisible(speed);
    radioDimFast->setVisible(speed);

    // The lists and the visibility are set even without a channel; only the values are skipped.
    if (!m_channel)
        return;
    (m_channel->GetMode() != 0 ? chk1V : chk0V)->setChecked(true);
    (m_channel->GetLogCurve() ? chkLogCurve : chkLinearCurve)->setChecked(true);
    // The level is kept as read because the list covers just 0 to 50. A stored 60 selects nothing
    // (index -1), and SaveToModule then writes 60 back from this field.
    m_loadedMinLevel = m_channel->GetMinLevel();
    cbMinControlFactor->setCurrentIndex(m_loadedMinLevel >= 0 && m_loadedMinLevel < MinControlSteps ? m_loadedMinLevel
                                                                                                       : -1);
}

// Must follow a load: with no radio button checked it would write mode 1 and the logarithmic
// curve. The dim speed is left to the form, since it belongs to the module and not to a channel.
void TGeneralXDV4Frame::SaveToModule()
{
    if (!m_channel)
        return;
    // Written whatever the build: hidden controls give back what they loaded.
    m_channel->SetMode(chk0V->isChecked() ? 0 : 1);
    m_channel->SetLogCurve(!chkLinearCurve->isChecked());
    const int index = cbMinControlFactor->currentIndex();
    // Index -1 means the loaded level was outside the list and the user picked nothing, so the
    // loaded level is returned.
    m_channel->SetMinLevel(index >= 0 ? index : m_loadedMinLevel);
}

// ---------------------------------------------------------------------------

TDelaysXDV4Frame::TDelaysXDV4Frame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("DelaysXDV4Frame"));
    cbStartDelay = new QComboBox;
    cbStartDelay->setObjectName(QStringLiteral("cbStartDelay"));
    cbSwitchOffDelay = new QComboBox;
    cbSwitchOffDelay->setObjectName(QStringLiteral("cbSwitchOffDelay"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Délai de départ:")), 0, 0);
    grid->addWidget(cbStartDelay, 0, 1);
    grid->addWidget(NewWrappedLabel(tr("Le délai de départ laisse une alimentation, allumée par un relais, démarrer "
                                    "complètement avant que la variation à partir de 0% ne commence.")),
                    0, 2);
    grid->addWidget(new QLabel(tr("Délai de débranchement:")), 1, 0);
    grid->addWidget(cbSwitchOffDelay, 1, 1);
    grid->addWidget(NewWrappedLabel(tr("Le délai de débranchement empêche qu'un tel relais ne coupe l'alimentation "
                                    "immédiatement lorsque la valeur de variation arrive à 0%.")),
                    1, 2);
    // The explanations in column 2 take the spare width, so the lists keep their natural size.
    grid->setColumnStretch(2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Bold(tr("Délais:")));
    layout->addLayout(grid);
    layout->addStretch();
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

// The lists are filled even without a channel. With one, each stored byte is turned into a list
// index by ByteToLevel, the counterpart of the LevelToByte used on saving.
void TDelaysXDV4Frame::LoadFromModule()
{
    for (QComboBox *list : {cbStartDelay, cbSwitchOffDelay}) {
        list->clear();
        // The index is the delay in seconds, so item 2 reads "2s".
        for (int i = 0; i < DelayChoices; ++i)
            list->addItem(QStringLiteral("%1s").arg(i));
    }
    if (!m_channel)
        return;
    // The mask keeps the low byte before the value is narrowed. A level beyond 3 has no item and
    // leaves the list without a selection.
    cbStartDelay->setCurrentIndex(ByteToLevel(std::uint8_t(m_channel->GetStartDelay() & 0xFF)));
    cbSwitchOffDelay->setCurrentIndex(ByteToLevel(std::uint8_t(m_channel->GetSwitchOffDelay() & 0xFF)));
    // The shown values are recorded after the indexes are set. Recorded earlier, the change made
    // by loading itself would look like one made by the user.
    m_shown.Clear();
    m_shown.Remember(cbStartDelay);
    m_shown.Remember(cbSwitchOffDelay);
}

// Writes back just what the user changed. A byte that does not survive the conversion to a level
// and back therefore stays as stored when its list is untouched.
void TDelaysXDV4Frame::SaveToModule()
{
    if (!m_channel)
        return;
    // Each list is tested separately, so changing one delay does not rewrite the other.
    if (m_shown.Moved(cbStartDelay))
        m_channel->SetStartDelay(LevelToByte(cbStartDelay->currentIndex()));
    if (m_shown.Moved(cbSwitchOffDelay))
        m_channel->SetSwitchOffDelay(LevelToByte(cbSwitchOffDelay->currentIndex()));
}

// ---------------------------------------------------------------------------

TConfigFormXDV4::TConfigFormXDV4(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    // Builds the same set of inner tabs for each channel and binds the frames to that channel.
    // Widget names and captions count from 1, while the arrays and GetItem count from 0.
    setObjectName(QStringLiteral("ConfigFormXDV4"));
    pcChannels = Own(new QTabWidget(Client()));
    pcChannels->setObjectName(QStringLiteral("pcChannels"));
    ClientLayout()->addWidget(pcChannels);
    // Null when the module is not a TXDVV. The frames then get a null channel, and the form's own
    // load and save return at once.
    auto *dimmers = dynamic_cast<TXDVV *>(module);

    for (int k = 0; k < ChannelCount; ++k) {
        auto *outer = new QWidget;
        outer->setObjectName(QStringLiteral("tabDimmer%1").arg(k + 1));
        auto *outerLayout = new QVBoxLayout(outer);
        pcChannels->addTab(outer, tr("Variateur %1").arg(k + 1));
        QTabWidget *inner = pcChannel[static_cast<size_t>(k)] = new QTabWidget(outer);
        inner->setObjectName(QStringLiteral("pcDimmer%1").arg(k + 1));
        outerLayout->addWidget(inner);

        auto sheet = [inner](const QString &caption) {
            auto *page = new QWidget;
            // The layout attaches itself to the page, so its pointer need not be kept. It has to
            // exist before a frame is created on the page, because the frames add themselves to
            // their parent's layout.
            new QVBoxLayout(page);
            inner->addTab(page, caption);
            return page;
        };
        QWidget *general = sheet(tr("Général"));
        QWidget *presets = sheet(tr("Préréglages multi-étapes"));
        QWidget *delays = sheet(tr("Délais"));
        auto *box = new QCheckBox(tr("Est maître si configuré comme maître/esclave"));
        // The first box carries no number and the following ones do: k = 0 gives "chkAutoStatus",
        // k = 2 gives "chkAutoStatus3".
        box->setObjectName(k == 0 ? QStringLiteral("chkAutoStatus") : QStringLiteral("chkAutoStatus%1").arg(k + 1));
        chkAutoStatus[static_cast<size_t>(k)] = box;
        inner->addTab(MasterSheet(box), tr("Avancé"));

        TVariableDimmer *channel = dimmers ? dimmers->Dimmers().GetItem(k) : nullptr;
        TGeneralXDV4Frame *g = General[static_cast<size_t>(k)] = Own(new TGeneralXDV4Frame(general));
        TMultiStepDimmerFrame *m = MultiStep[static_cast<size_t>(k)] = Own(new TMultiStepDimmerFrame(presets));
        TDelaysXDV4Frame *d = Delays[static_cast<size_t>(k)] = Own(new TDelaysXDV4Frame(delays));
        // Set before any loading, since the frames read and write through this pointer and skip
        // their values while it is null. The form reaches the same channel object through GetItem
        // for the master flag.
        g->SetChannel(channel);
        m->ActiveChannel = channel;
        d->SetChannel(channel);
    }
    // Connected after the loop above, when General is completely filled, because SyncDimSpeed
    // walks all of it. The slow button alone is enough: in an exclusive pair it toggles off when
    // the fast one is chosen, so both directions arrive here.
    for (TGeneralXDV4Frame *frame : General) {
        QRadioButton *slow = frame->radioDimSlow;
        connect(slow, &QRadioButton::toggled, this, [this, slow] { SyncDimSpeed(slow); });
    }
    resize(760, 520);
}

// Makes the tabs agree on the dim speed after one of them changed. Choosing fast on channel 2
// unchecks its slow button, which arrives here unchecked, so slow stays false and all frames
// become fast; choosing slow arrives checked and all become slow.
void TConfigFormXDV4::SyncDimSpeed(QObject *sender)
{
    if (m_syncing)
        return;
    // Checking the buttons below raises toggled again in the other frames. The flag makes those
    // calls return at once instead of starting further passes from inside this one.
    m_syncing = true;
    auto *button = qobject_cast<QRadioButton *>(sender);
    bool slow = false;
    for (TGeneralXDV4Frame *frame : General)
        if (button && button == frame->radioDimSlow && button->isChecked())
            slow = true;
    // The wanted button is checked rather than the other one unchecked, because Qt does not let
    // the checked button of an exclusive group be unchecked directly.
    for (TGeneralXDV4Frame *frame : General)
        (slow ? frame->radioDimSlow : frame->radioDimFast)->setChecked(true);
    m_syncing = false;
}

// Loads just what the form itself holds: the master boxes and the common dim speed. Any nonzero
// master byte shows as checked.
void TConfigFormXDV4::LoadFromModule()
{
    auto *dimmers = dynamic_cast<TXDVV *>(Module());
    if (!dimmers)
        return;
    for (int k = 0; k < ChannelCount; ++k)
        chkAutoStatus[static_cast<size_t>(k)]->setChecked(dimmers->Dimmers().GetItem(k)->GetMaster() != 0);
    const bool fast = dimmers->GetDimSpeed() == dsFast;
    // The flag is borrowed to silence SyncDimSpeed while the frames are set one by one to the
    // value just read.
    m_syncing = true;
    for (TGeneralXDV4Frame *frame : General)
        (fast ? frame->radioDimFast : frame->radioDimSlow)->setChecked(true);
    m_syncing = false;
}

void TConfigFormXDV4::SaveToModule()
{
    auto *dimmers = dynamic_cast<TXDVV *>(Module());
    if (!dimmers)
        return;
    for (int k = 0; k < ChannelCount; ++k) {
        TVariableDimmer *channel = dimmers->Dimmers().GetItem(k);
        // The stored byte is read again here and passed along, since the box can tell only zero
        // from nonzero.
        channel->SetMaster(MasterByte(channel->GetMaster(), chkAutoStatus[static_cast<size_t>(k)]->isChecked()));
    }
    // The first frame speaks for all of them, because SyncDimSpeed keeps their speed buttons
    // equal.
    dimmers->SetDimSpeed(General[0]->radioDimFast->isChecked() ? dsFast : dsSlow);
}

// ---------------------------------------------------------------------------

TConfigFormXDV1D::TConfigFormXDV1D(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    // The module must not be null: its type and build are read while the controls are built.
    // Visibility is therefore settled here, once, and not on each load.
    setObjectName(QStringLiteral("ConfigFormXDV1D"));
    pcMain = Own(new QTabWidget(Client()));
    pcMain->setObjectName(QStringLiteral("pcMain"));
    ClientLayout()->addWidget(pcMain);

    // "Général"
    tabGeneral = new QWidget;
    tabGeneral->setObjectName(QStringLiteral("tabGeneral"));
    chkInductiveLoad = Radio(tr("Mode inductif"), "chkInductiveLoad");
    chkResistiveLoad = Radio(tr("Mode résistif"), "chkResistiveLoad");
    auto *modeGroup = new QGroupBox(tr("Opération:"));
    auto *modeLayout = new QVBoxLayout(modeGroup);
    modeLayout->addWidget(chkInductiveLoad);
    modeLayout->addWidget(NewWrappedLabel(tr("Variateur adapté aux lampes connectées à l'aide d'un transformateur "
                                          "conventionnel (bloc, torique).")));
    modeLayout->addWidget(chkResistiveLoad);
    modeLayout->addWidget(NewWrappedLabel(tr("Convient pour des lampes halogènes, certaines lampes LED dimmables et "
                                          "certains transformateurs électroniques début de phase.")));

    auto *minGroup = new QGroupBox(tr("Valuer de variation minimale"));
    txtMinOffset = new QSpinBox;
    txtMinOffset->setObjectName(QStringLiteral("txtMinOffset"));
    // The spin box forces values into 0 to 63, which is why loading and saving treat levels
    // outside that range separately.
    txtMinOffset->setRange(0, 63);
    lblMinOffset = new QLabel(tr("Valeur de variation minimale:"));
    lblMinOffsetUnit = new QLabel(QStringLiteral("%"));
    lblInfoMinOffset = NewWrappedLabel(tr("Augmentez cette valeur si la lampe ne fonctionne pas (correctement) à des "
                                       "valeurs basses de variation."),
                                    "lblInfoMinOffset");
    lblBuildMinControlVoltage = Notice(MinControlVoltageBuildNotice(), "lblBuildMinControlVoltage");
    auto *minRow = new QHBoxLayout;
    minRow->addWidget(lblMinOffset);
    minRow->addWidget(txtMinOffset);
    minRow->addWidget(lblMinOffsetUnit);
    minRow->addStretch();
    auto *minLayout = new QVBoxLayout(minGroup);
    minLayout->addLayout(minRow);
    minLayout->addWidget(lblInfoMinOffset);
    minLayout->addWidget(lblBuildMinControlVoltage);

    auto *speedGroup = new QGroupBox(tr("Vitesse de varier"));
    radioFast = Radio(tr("Vite (4s - défaut)"), "radioFast");
    radioSlow = Radio(tr("Lent (8s)"), "radioSlow");
    lblDimSpeedInfo = NewWrappedLabel(DimSpeedInfo(), "lblDimSpeedInfo");
    lblBuildDimSpeed = Notice(DimSpeedBuildNotice(), "lblBuildDimSpeed");
    auto *speedLayout = new QVBoxLayout(speedGroup);
    speedLayout->addWidget(radioFast);
    speedLayout->addWidget(radioSlow);
    speedLayout->addWidget(lblDimSpeedInfo);
    speedLayout->addWidget(lblBuildDimSpeed);

    auto *picture = new QLabel;
    picture->setPixmap(GetModuleTypeImage(static_cast<int>(module->GetTypeId())).pixmap(48, 48));
    auto *generalLayout = new QGridLayout(tabGeneral);
    generalLayout->addWidget(picture, 0, 0, Qt::AlignTop);
    generalLayout->addWidget(modeGroup, 0, 1);
    generalLayout->addWidget(minGroup, 1, 1);
    generalLayout->addWidget(speedGroup, 2, 1);
    generalLayout->setRowStretch(3, 1);
    generalLayout->setColumnStretch(1, 1);
    pcMain->addTab(tabGeneral, tr("Général"));

    // "Préréglages multi-étapes"
    tabPresets = new QWidget;
    tabPresets->setObjectName(QStringLiteral("tabPresets"));
    new QVBoxLayout(tabPresets);
    pcMain->addTab(tabPresets, tr("Préréglages multi-étapes"));
    MultiStep = Own(new TMultiStepDimmerFrame(tabPresets));

    // "Avancé"
    chkAutoStatus = new QCheckBox(tr("Est maître dans une configuration maître/esclave (suivre)"));
    chkAutoStatus->setObjectName(QStringLiteral("chkAutoStatus"));
    tabAdvanced = MasterSheet(chkAutoStatus);
    tabAdvanced->setObjectName(QStringLiteral("tabAdvanced"));
    pcMain->addTab(tabAdvanced, tr("Avancé"));

    auto *dimmer = dynamic_cast<TXDVV *>(module);
    // This editor handles channel 0 alone. The frame gets a null channel if the module is not a
    // TXDVV.
    MultiStep->ActiveChannel = dimmer ? dimmer->Dimmers().GetItem(0) : nullptr;

    const int build = module->GetBuild();
    // An XDV1E has the minimum level at any build; the other types need at least
    // XDV1DMinLevelBuild.
    const bool minLevel = module->GetTypeId() == XDV1E || build >= XDV1DMinLevelBuild;
    lblBuildMinControlVoltage->setVisible(!minLevel);
    lblInfoMinOffset->setVisible(minLevel);
    lblMinOffsetUnit->setVisible(minLevel);
    lblMinOffset->setVisible(minLevel);
    txtMinOffset->setVisible(minLevel);

    // removeTab takes the page out of view but does not delete it. The master box stays valid, so
    // loading and saving can go on using it when the tab is absent.
    if (!TXDV1D::IsExtendedMap(build))
        pcMain->removeTab(pcMain->indexOf(tabAdvanced));

    const bool speed = build >= XDVDimSpeedBuild;
    lblBuildDimSpeed->setVisible(!speed);
    lblDimSpeedInfo->setVisible(speed);
    radioFast->setVisible(speed);
    radioSlow->setVisible(speed);
    resize(640, 520);
}

void TConfigFormXDV1D::LoadFromModule()
{
    auto *dimmer = dynamic_cast<TXDVV *>(Module());
    if (!dimmer)
        return;
    TVariableDimmer *channel = dimmer->Dimmers().GetItem(0);
    (channel->GetMode() != 0 ? chkInductiveLoad : chkResistiveLoad)->setChecked(true);
    m_loadedMinLevel = channel->GetMinLevel();
    txtMinOffset->setValue(m_loadedMinLevel);
    // Read back from the control, since setValue may have limited it. A stored 80 gives 80 in
    // m_loadedMinLevel and 63 here.
    m_shownMinLevel = txtMinOffset->value();
    chkAutoStatus->setChecked(channel->GetMaster() != 0);
    (dimmer->GetDimSpeed() == dsFast ? radioFast : radioSlow)->setChecked(true);
}

// Needs a preceding load, which supplies the two remembered levels and checks a button of each
// pair. With a stored 80 shown as 63, an untouched field writes 80 and an entry of 40 writes 40.
void TConfigFormXDV1D::SaveToModule()
{
    auto *dimmer = dynamic_cast<TXDVV *>(Module());
    if (!dimmer)
        return;
    TVariableDimmer *channel = dimmer->Dimmers().GetItem(0);
    channel->SetMode(chkResistiveLoad->isChecked() ? 0 : 1);
    // A level the spin edit cannot show goes back as it was, unless edited.
    channel->SetMinLevel(txtMinOffset->value() == m_shownMinLevel ? m_loadedMinLevel : txtMinOffset->value());
    // With the advanced tab removed, the box still holds the loaded state, so the master byte is
    // written back unchanged.
    channel->SetMaster(MasterByte(channel->GetMaster(), chkAutoStatus->isChecked()));
    dimmer->SetDimSpeed(radioFast->isChecked() ? dsFast : dsSlow);
}
