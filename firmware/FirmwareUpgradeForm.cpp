/*
 * Takes one module through a firmware upgrade as a chain of asynchronous steps: reading data that
 * the flash would clear, writing the images through the bootloader, a soft reset, waiting for the
 * module's type answer with the new build, and writing the configuration back. SetModule has to
 * come before Execute, because it fills the bootloader's image list, on which the start action
 * depends. Events from the bootloader, the soft reset and the return link mostly come back queued
 * through the event loop, so later steps test m_running or m_waitingReturn again in case the run
 * has ended meanwhile. Failures after the preparation meet in Fail, a completed run ends in
 * Complete or, for a soft-reset-only run, in SoftResetFinished. The free functions hold the
 * replaceable keep-awake service and timings and the rule for when a gateway can be upgraded.
 */
#include "firmware/FirmwareUpgradeForm.h"

#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/Formatting.h"
#include "app/project/Project.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/BusCommands.h"
#include "bus/BusWrapper.h"
#include "bus/Exception.h"
#include "bus/CustomBus.h"
#include "bus/Diagnostics.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "core/ModuleFactory.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "firmware/FirmwareCatalogueInstall.h"
#include "firmware/FirmwareLoader.h"
#include "firmware/ModuleSoftReset.h"
#include "firmware/SleepInhibitor.h"
#include "models/Gateways.h"
#include "models/PushButtonsV2.h"
#include "models/XAI4.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>
#include <cmath>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Gateways below this build say nothing about a direct connection in their
// type answer: the connection method decides.
constexpr int GatewayPermissionBuild = 0x1908;

// The platform's keep-awake: on Windows a key-down of F15, which no program
// reacts to but which counts as activity; on Linux logind's sleep inhibitor
// for the length of the run, where D-Bus offers it.
class TPlatformKeepAwake : public IKeepAwake
{
public:
    // A refused inhibitor is only logged: the upgrade goes on without it.
    void Hold() override
    {
        if (!m_inhibitor.Acquire())
            qCInfo(lcDebugOutput, "No sleep inhibitor during the upgrade: %s", qUtf8Printable(m_inhibitor.ErrorString()));
    }
    // Driven by the form's keep-awake timer. Outside Windows there is nothing to repeat, since the
    // inhibitor taken by Hold lasts until Release.
    void Poke() override
    {
#ifdef Q_OS_WIN
        // The braces zero the whole structure; with its flags at 0 the event is a key press given
        // by virtual key code.
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = VK_F15;
        SendInput(1, &input, sizeof input);
#endif
    }
    void Release() override { m_inhibitor.Release(); }

private:
    TSleepInhibitor m_inhibitor;
};

// A replacement for the platform service, not owned here; null means the platform's own is used.
IKeepAwake *InstalledKeepAwake = nullptr;

// A function-local static, so it exists at first use whatever the order of static initialisation.
// A form sets its timer intervals from it in the constructor, so a change does not reach the
// timers of a form that already exists.
TFirmwareUpgradeTimings &DefaultTimings()
{
    static TFirmwareUpgradeTimings timings;
    return timings;
}

// The build a type answer of Module's type tells, read where the model
// of that type keeps it (a scratch model reads it); -1 when it tells none.
int BuildOfTypeAnswer(const TModule &module, const TPacket &packet)
{
    // Without a model for the type, the build is taken from data bytes 5 and 6, high byte first:
    // 0x19 and 0x08 give 0x1908. That needs at least 7 data bytes; a shorter answer tells no
    // build.
    std::unique_ptr<TModule> probe = TModuleFactory::CreateModule(module.GetTypeId());
    if (!probe)
        return packet.GetDataSize() >= 7 ? packet.GetData(5) << 8 | packet.GetData(6) : -1;
    // Starting from 0 means that a build above 0 afterwards can only come from the packet. An
    // answer that carries build 0 is therefore reported as -1 too.
    probe->SetBuild(0);
    probe->ModuleTypeReceived(packet);
    return probe->GetBuild() > 0 ? probe->GetBuild() : -1;
}

// Four upper-case hex digits, padded with zeros: 0x5A becomes "005A". The mask keeps the low 16
// bits, so a negative or larger value cannot widen the text.
QString Hex4(int value)
{
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// The service is looked up on each call, so it has to stay the same between the Hold and the
// Release of one run.
IKeepAwake &KeepAwake()
{
    static TPlatformKeepAwake platform;
    return InstalledKeepAwake ? *InstalledKeepAwake : platform;
}

// The caller keeps ownership and gets the previous service back, to install again later. Passing
// null returns to the platform service.
IKeepAwake *SetKeepAwake(IKeepAwake *service)
{
    IKeepAwake *previous = InstalledKeepAwake;
    InstalledKeepAwake = service;
    return previous;
}

// The old timings are copied out before they are overwritten, so the caller can restore them with
// a second call.
TFirmwareUpgradeTimings SetFirmwareUpgradeTimings(const TFirmwareUpgradeTimings &timings)
{
    TFirmwareUpgradeTimings previous = DefaultTimings();
    DefaultTimings() = timings;
    return previous;
}

const TFirmwareUpgradeTimings &FirmwareUpgradeTimings()
{
    return DefaultTimings();
}

// Collects characters into a line and, once it is longer than maxColumn, ends it after the last
// tab, space or hyphen. With maxColumn 10, "abc def-ghi jk" overflows at the 11th character with
// the last break at index 7, giving "abc def-" and then "ghi jk". The break character stays at the
// end of the upper line.
QString WrapNoticeText(const QString &text, int maxColumn)
{
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('-'); };
    QString out;
    QString line;
    int lastBreak = -1; // index in line after which it may break
    for (QChar c : text) {
        // Line ends already in the text are kept and restart the count. Carriage return and line
        // feed are handled one at a time, so a pair passes through unchanged.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out += line;
            out += c;
            line.clear();
            lastBreak = -1;
            continue;
        }
        line += c;
        // Without a break character the line just grows beyond maxColumn; a word is never cut.
        if (line.size() > maxColumn && lastBreak >= 0) {
            out += line.left(lastBreak + 1);
            out += QStringLiteral("\r\n");
            line = line.mid(lastBreak + 1);
            lastBreak = -1;
            // The old index referred to the line before the cut, so the last break is looked up
            // again in the part carried over.
            for (int i = 0; i < line.size(); ++i)
                if (isBreak(line[i]))
                    lastBreak = i;
        }
        if (isBreak(c))
            lastBreak = static_cast<int>(line.size()) - 1;
    }
    return out + line;
}

// Only gateways can be unreachable: they must be connected directly to be upgraded. Other modules
// pass at once.
bool IsGatewayReachable(const TModule &module)
{
    const auto *gateway = dynamic_cast<const TXGW2Base *>(&module);
    if (!gateway)
        return true;
    // From this build on the module's own permission decides alone, and the configured connection
    // is not consulted.
    if (gateway->GetBuild() >= GatewayPermissionBuild)
        return gateway->FirmwareUpgradePermitted;
    // Without settings the plain direct cable is assumed. It is not among the accepted methods
    // below, so an older gateway then counts as unreachable.
    const TConnectionMethod method = ApplicationSettings ? ApplicationSettings->GetConnectionMethod() : cnDirectCable;
    return method == cnDirectCableHalyard || method == cnNetworkBrindo || method == cnDirectCableXGW2
        || method == cnDirectCableXGW3;
}

QString GatewayNoticeText()
{
    // Wrapped after translation, so that the breaks fit the text in the user's language.
    return WrapNoticeText(QCoreApplication::translate(
        "TFirmwareUpgradeForm", "Pour mettre à jour ce module (XGW1/XGW3/XGW2) connectez Tarnwell directement au "
                                "module en utilisant la connexion USB ou LAN du module même."));
}

// Wires the timers and the bus objects to the steps of the run. A null loader falls back to the
// installed one; if that is null as well, no image is listed and the start action stays disabled.
TFirmwareUpgradeForm::TFirmwareUpgradeForm(QWidget *owner, const TFirmwareLoader *loader)
    : QDialog(owner),
      m_loader(loader ? loader : InstalledFirmwareLoader()),
      m_bootloader(std::make_unique<TBootloader>()),
      m_returnLink(std::make_unique<TBusLink>()),
      m_timings(FirmwareUpgradeTimings())
{
    setWindowTitle(tr("Mettre à jour le microprogramme"));
    m_bootloader->SetTimings(m_timings.Bootloader);
    // These two are deadlines and fire once per start; the other timers repeat.
    for (QTimer *timer : {&m_preparationTimer, &m_returnTimer})
        timer->setSingleShot(true);
    m_preparationTimer.setInterval(m_timings.Preparation);
    m_keepAwakeTimer.setInterval(m_timings.KeepAwake);
    m_clockTimer.setInterval(m_timings.Clock);
    m_returnTimer.setInterval(m_timings.ReturnWait);
    // Online state, bootloader state and build can change without telling this window, so the
    // controls are worked out again five times a second.
    m_updateTimer.setInterval(200);
    connect(&m_preparationTimer, &QTimer::timeout, this, [this] { PreparationElapsed(); });
    // Ends the preparation as soon as the data is in, while the preparation timer is the deadline.
    // Both lead to PreparationElapsed, where m_preparing lets only the first one through.
    m_preparationPoll.setInterval(50);
    connect(&m_preparationPoll, &QTimer::timeout, this, [this] {
        if (m_preparing && PreparationDataRead())
            ReportExceptions([this] { PreparationElapsed(); });
    });
    connect(&m_keepAwakeTimer, &QTimer::timeout, this, [] { KeepAwake().Poke(); });
    connect(&m_clockTimer, &QTimer::timeout, this, [this] { ClockTick(); });
    connect(&m_returnTimer, &QTimer::timeout, this, [this] { ReturnWaitElapsed(); });
    connect(&m_updateTimer, &QTimer::timeout, this, [this] { UpdateActions(); });

    // The bootloader's end events come back through the event loop: its
    // link must not go away inside its own handler.
    m_bootloader->OnTotalProgress = [this](TBootloader *, int rate, int number, int current, int max) {
        TotalProgress(rate, number, current, max);
    };
    m_bootloader->OnAbort = [this](TBootloader *, TAbortReason reason) {
        QMetaObject::invokeMethod(this, [this, reason] { BootloaderAborted(reason); }, Qt::QueuedConnection);
    };
    // Each whole write of an image starts here (the wizard, which runs the
    // window silent, keeps its own count and log).
    m_bootloader->OnEnter = [this](TBootloader *sender) {
        // Read now and not in the queued call, because the bootloader may have moved on to another
        // image by the time that runs.
        const void *image = sender->GetTargetFirmware();
        QMetaObject::invokeMethod(this, [this, image] { WritePassStarted(image); }, Qt::QueuedConnection);
    };
    m_bootloader->OnExit = [this](TBootloader *) {
        QMetaObject::invokeMethod(this, [this] { WritingEnded(); }, Qt::QueuedConnection);
    };
    // Listens for the restarted module. Only a data packet with the type command, from this
    // module's main address and with its type byte, counts; the size test comes before GetData(1)
    // is read.
    m_returnLink->OnPacketReceived = [this](TCustomBus *, const TPacket &packet) {
        TModule *module = GetModule();
        if (!m_waitingReturn || !module || packet.GetRtr() || packet.GetDataSize() < 2
            || packet.GetCommand() != CmdModuleType || packet.GetAddress() != module->GetMainAddress()
            || packet.GetData(1) != ModuleTypeToBusByte(module->GetTypeId()))
            return;
        // Worked out inside the handler, while the packet is at hand. An answer that tells no
        // build is passed over and the wait goes on.
        const int build = BuildOfTypeAnswer(*module, packet);
        if (build < 0)
            return;
        // Queued because ReturnAnswer takes this link off the wrapper, which must not happen while
        // the link is handling a packet.
        QMetaObject::invokeMethod(this, [this, build] { ReturnAnswer(build); }, Qt::QueuedConnection);
    };

    BuildControls();
    // Started last, since UpdateActions uses the controls that BuildControls creates.
    m_updateTimer.start();
}

// The return link has to leave the bus wrapper before it is destroyed, or the wrapper would keep a
// pointer to it.
TFirmwareUpgradeForm::~TFirmwareUpgradeForm()
{
    StopReturnWatch();
    m_softReset.reset();
    SetModule(nullptr);
    // The keep-awake timer starts together with Hold and stops together with Release, so a running
    // timer means that a Hold is still to be given back.
    if (m_keepAwakeTimer.isActive())
        KeepAwake().Release();
}

// The widgets belong to their Qt parents; the members only point to them. The progress panel stays
// hidden until StartPreparation shows it.
void TFirmwareUpgradeForm::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(tr("Module"), this);
    auto *grid = new QGridLayout(group);
    // The label pointer comes in by reference, so one call both creates the value label and stores
    // it in the member.
    const auto row = [&](int r, const QString &caption, QLabel *&value, const char *name) {
        grid->addWidget(new QLabel(caption, group), r, 0);
        value = new QLabel(group);
        value->setObjectName(QLatin1String(name));
        grid->addWidget(value, r, 1);
    };
    row(0, tr("Type:"), lblType, "lblType");
    row(1, tr("Nom:"), lblName, "lblName");
    row(2, tr("Adresse:"), lblAddress, "lblAddress");
    row(3, tr("Version actuelle:"), lblCurrentVersion, "lblCurrentVersion");
    row(4, tr("Version disponible:"), lblAvailableVersion, "lblAvailableVersion");
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);

    actBeginUpgrade = new QAction(tr("&Mettre à jour"), this);
    actBeginUpgrade->setObjectName(QStringLiteral("actBeginUpgrade"));
    connect(actBeginUpgrade, &QAction::triggered, this, [this] { ReportExceptions([this] { BeginUpgrade(); }); });
    btnBeginUpgrade = new QPushButton(actBeginUpgrade->text(), this);
    btnBeginUpgrade->setObjectName(QStringLiteral("btnBeginUpgrade"));
    // A click goes through the action, as does the trigger in Execute, so both starts take the
    // same path and a disabled action stops both.
    connect(btnBeginUpgrade, &QPushButton::clicked, actBeginUpgrade, &QAction::trigger);
    // A plain push button does not follow an action by itself, so its enabled state is copied at
    // each change.
    connect(actBeginUpgrade, &QAction::changed, btnBeginUpgrade,
            [this] { btnBeginUpgrade->setEnabled(actBeginUpgrade->isEnabled()); });

    lblCannotUpgrade = new QLabel(tr("Cette version ne peut pas être mise à jour avec Tarnwell.\r\n Veuillez contacter "
                                     "votre distributeur si vous voulez mettre à jour ce module."),
                                  this);
    lblCannotUpgrade->setObjectName(QStringLiteral("lblCannotUpgrade"));
    lblCannotUpgrade->setVisible(false);
    lblGatewayNotice = new QLabel(GatewayNoticeText(), this);
    lblGatewayNotice->setObjectName(QStringLiteral("lblGatewayNotice"));
    lblGatewayNotice->setVisible(false);
    layout->addWidget(lblCannotUpgrade);
    layout->addWidget(lblGatewayNotice);

    pnlProgress = new QWidget(this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    auto *progress = new QGridLayout(pnlProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    pbTotal = new QProgressBar(pnlProgress);
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    pbTotal->setTextVisible(false);
    pbTotal->setRange(0, 100);
    pbTotal->setValue(0);
    lblPercent = new QLabel(QStringLiteral("0%"), pnlProgress);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    progress->addWidget(pbTotal, 0, 0, 1, 2);
    progress->addWidget(lblPercent, 0, 2);
    progress->addWidget(new QLabel(tr("Temps restant estimé:"), pnlProgress), 1, 0);
    lblEstimate = new QLabel(pnlProgress);
    lblEstimate->setObjectName(QStringLiteral("lblEstimate"));
    progress->addWidget(lblEstimate, 1, 1, 1, 2);
    lblElapsedCaption = new QLabel(tr("Temps écoulé:"), pnlProgress);
    lblElapsed = new QLabel(QStringLiteral("00:00"), pnlProgress);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    progress->addWidget(lblElapsedCaption, 2, 0);
    progress->addWidget(lblElapsed, 2, 1, 1, 2);
    pnlInformation = new QLabel(pnlProgress);
    pnlInformation->setObjectName(QStringLiteral("pnlInformation"));
    pnlInformation->setFrameShape(QFrame::StyledPanel);
    pnlInformation->setAlignment(Qt::AlignCenter);
    pnlInformation->setMinimumHeight(32);
    progress->addWidget(pnlInformation, 3, 0, 1, 3);
    progress->setColumnStretch(1, 1);
    pnlProgress->setVisible(false);
    layout->addWidget(pnlProgress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBeginUpgrade);
    btnCancel = new QPushButton(tr("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setVisible(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { ReportExceptions([this] { CancelClicked(); }); });
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    layout->addStretch();
    setMinimumWidth(520);
}

// ---------------------------------------------------------------------------
// Module

TModule *TFirmwareUpgradeForm::GetModule() const
{
    // The bootloader holds the only module pointer, so the window and the writing cannot refer to
    // different modules.
    return m_bootloader->GetModule();
}

// Ends a return wait for the previous module, then loads the images for the new one. The first
// image of the list gives the available version. With null it only clears, and the labels keep
// their text.
void TFirmwareUpgradeForm::SetModule(TModule *module)
{
    StopReturnWatch();
    m_bootloader->SetModule(module);
    // Emptied from the front, so no image chosen for the previous module can be written into this
    // one.
    while (m_bootloader->Firmwares().GetCount() > 0)
        m_bootloader->Firmwares().Remove(m_bootloader->Firmwares().GetItem(0));
    m_availableBuild = 0;
    if (!module)
        return;
    lblType->setText(GetModuleInfo(module->GetTypeId()).GetName());
    lblName->setText(module->GetCaption());
    lblAddress->setText(AddressToStr(module->GetMainAddress()));
    lblCurrentVersion->setText(Hex4(module->GetBuild()));
    if (m_loader) {
        // Waits until the loader has delivered its catalogue. The list is temporary, but the
        // images stay in the catalogue, so the loader must live as long as the bootloader holds
        // them.
        const std::unique_ptr<TFirmwaresFlashList> list = m_loader->GetFlashList(*module);
        for (int i = 0; i < list->GetCount(); ++i)
            m_bootloader->Firmwares().Add(list->GetItem(i));
    }
    if (m_bootloader->Firmwares().GetCount() > 0) {
        m_availableBuild = m_bootloader->Firmwares().GetItem(0)->GetBuild();
        lblAvailableVersion->setText(Hex4(m_availableBuild));
    } else {
        lblAvailableVersion->setText(QStringLiteral("-"));
    }
    UpdateActions();
}

// ---------------------------------------------------------------------------
// Enabling

bool TFirmwareUpgradeForm::IsUpgradable() const
{
    // False as well when there is no module or no loader, not only when the history excludes the
    // build.
    const TModule *module = GetModule();
    return module && m_loader && m_loader->IsUpgradable(*module);
}

bool TFirmwareUpgradeForm::GatewayReachable() const
{
    const TModule *module = GetModule();
    return !module || IsGatewayReachable(*module);
}

// Derives the state of all controls from the module, the bootloader and the run flags, so it can
// be called at any time. A module in its bootloader may be written even when its build is
// excluded, which lets a broken-off upgrade be repeated.
void TFirmwareUpgradeForm::UpdateActions()
{
    TModule *module = GetModule();
    const bool upgradable = IsUpgradable();
    const bool inBoot = module && module->GetIsInBootloader();
    const bool reachable = GatewayReachable();
    const bool online = module && module->GetBrindo() && module->GetBrindo()->GetOnline();
    // m_preparing and m_running keep a second run from starting; m_running also covers the reset
    // and the return wait, when the bootloader is no longer busy.
    actBeginUpgrade->setEnabled(!m_preparing && !m_running && module && online && !m_bootloader->GetInProgress()
                                && m_bootloader->Firmwares().GetCount() > 0 && (upgradable || inBoot) && reachable);
    btnBeginUpgrade->setEnabled(actBeginUpgrade->isEnabled());
    const bool inProgress = m_bootloader->GetInProgress();
    lblElapsedCaption->setVisible(inProgress);
    lblElapsed->setVisible(inProgress);
    lblCannotUpgrade->setVisible(module && !upgradable && !inBoot);
    lblGatewayNotice->setVisible(module && !reachable);
}

// ---------------------------------------------------------------------------
// The run

int TFirmwareUpgradeForm::Execute(int options)
{
    // With foStartAtOnce the run starts before the window opens; if the action is disabled, the
    // trigger does nothing and the window opens idle. With foHidden this returns at once while the
    // run goes on through timers and bus events, so the outcome comes through OnExit and OnAbort
    // and not through the return value.
    m_options = options;
    if ((m_options & foStartAtOnce) && IsUpgradable()) {
        UpdateActions();
        actBeginUpgrade->trigger();
    }
    if (m_options & foHidden)
        return result();
    return ExecModal(*this);
}

void TFirmwareUpgradeForm::BeginUpgrade()
{
    // The last periodic update may be up to 200 ms old, so the state is checked afresh before
    // anything starts.
    UpdateActions();
    TModule *module = GetModule();
    if (!actBeginUpgrade->isEnabled() || !module)
        return;
    if (!(m_options & foStartAtOnce)
        && AskWarningConfirmation(tr(
               "En raison de différences entre versions du micrologiciel, une mise à jour du micrologiciel peut "
               "entraîner la modification ou la suppression de certains paramètres et fonctions. \r\nVeuillez "
               "vérifier la configuration du module après la mise à jour.\r\n\r\nVeuillez seulement mettre à jour "
               "en cas de problèmes. Souhaitez-vous continuer?"))
               != mrYes)
        return;
    // For this type the run ends in SoftResetFinished, without waiting for a type answer and
    // without writing the configuration back.
    if (module->GetTypeId() == XSH1B)
        m_options |= foSoftResetOnly;
    m_running = true;
    m_errorText.clear();
    m_passes.Reset();
    // The build the module runs after the run: that of its first image.
    m_expectedBuild = m_bootloader->Firmwares().GetItem(0)->GetBuild();
    btnCancel->setVisible(true);
    m_startTime.start();
    // From here the window cannot be closed from its frame; reject and closeEvent refuse as well
    // while m_running is set.
    SetFrameClosable(false);
    StartPreparation();
}

// Only two kinds of module hold data that has to be read before the flash: calibration in TXAI4
// models and energy counters in XDI7. The rest go straight to the bootloader.
void TFirmwareUpgradeForm::StartPreparation()
{
    TModule *module = GetModule();
    m_keepAwakeTimer.start();
    KeepAwake().Hold();
    pnlProgress->setVisible(true);
    pnlInformation->setVisible(true);
    pnlInformation->setText(tr("Préparation du module pour la mise à jour"));
    m_clockTimer.start();
    if (auto *analog = dynamic_cast<TXAI4 *>(module)) {
        analog->RequestCalibrationData();
    } else if (module->GetTypeId() == XDI7) {
        // Only counters read from now on count.
        if (auto *family = dynamic_cast<TXBT_V2 *>(module))
            for (int i = 0; i < family->GetButtonCount(); ++i)
                if (TPushButton_V2 *button = family->Button(i); button->HasPowerSettings())
                    button->GetPowerSettings()->HasSynchronized = false;
        // The answers arrive later over the bus; PreparationDataRead finds them by the flags
        // cleared above.
        SendEnergyCounterStatusRequest(*module);
    } else {
        StartBootloader();
        return;
    }
    // Opens PreparationElapsed to the poll, every 50 ms, and to the deadline; without this flag
    // both would return without effect.
    m_preparing = true;
    m_preparationTimer.start();
    m_preparationPoll.start();
    UpdateActions();
}

// Tells whether the requested data has arrived; types that need no preparation count as ready. For
// XDI7 one missing counter is enough to wait: with pulses 0, 12 and 40, of which only the second
// has synchronized, the third gives false.
bool TFirmwareUpgradeForm::PreparationDataRead() const
{
    TModule *module = GetModule();
    if (auto *analog = dynamic_cast<TXAI4 *>(module))
        return analog->HasReceivedCalibrationData();
    if (auto *family = dynamic_cast<TXBT_V2 *>(module); family && module->GetTypeId() == XDI7) {
        for (int i = 0; i < family->GetButtonCount(); ++i) {
            const TPushButton_V2 *button = family->Button(i);
            // A counter without pulses counts nothing the flash could lose.
            if (button->HasPowerSettings() && button->GetPowerSettings()->Pulses > 0
                && !button->GetPowerSettings()->HasSynchronized)
                return false;
        }
    }
    return true;
}

// Ends a run before the bootloader has begun, so the window stays open and the user can try again.
// OnAbort is called only in silent runs. Pass tell as false when the user has already seen the
// text in a question.
void TFirmwareUpgradeForm::StopPreparation(const QString &text, bool tell)
{
    RestoreWindow();
    pnlProgress->setVisible(false);
    m_errorText = text;
    if (OnAbort && (m_options & foSilent))
        OnAbort(this, arPreparationFailed);
    if (tell && !(m_options & foSilent))
        ShowErrorMessage(m_errorText);
    UpdateActions();
}

// Reached from the poll when the data is complete or from the deadline when it is not, so the data
// is tested once more below.
void TFirmwareUpgradeForm::PreparationElapsed()
{
    m_preparationTimer.stop();
    m_preparationPoll.stop();
    if (!m_preparing)
        return;
    m_preparing = false;
    TModule *module = GetModule();
    if (!module)
        return;
    if (!PreparationDataRead()) {
        // The flash would clear what could not be read: only the user may
        // decide to go on without it.
        const QString text = dynamic_cast<TXAI4 *>(module)
                                 ? tr("Les données de calibration du module n'ont pas pu être lues. La mise à jour du "
                                      "micrologiciel les efface dans le module et elles ne pourront pas lui être rendues.")
                                 : tr("Les compteurs d'énergie du module n'ont pas pu être lus. La mise à jour du "
                                      "micrologiciel les remet à zéro dans le module.");
        // A silent run cannot ask, so missing data ends it.
        if ((m_options & foSilent)
            || AskWarningConfirmation(text + QStringLiteral("\r\n\r\n") + tr("Souhaitez-vous continuer quand même?"))
                   != mrYes) {
            StopPreparation(text, false);
            return;
        }
    }
    if (dynamic_cast<TXAI4 *>(module)) {
        // The calibration just read goes into the project file before the
        // upgrade clears it in the module.
        auto *project = dynamic_cast<TProject *>(module->GetBrindo());
        // A module outside a project and a failed save both land in the handler, which stops the
        // run while the module is still untouched. The save also takes place when the user chose
        // to go on without fresh calibration.
        try {
            if (!project)
                throw Exception(QStringLiteral("The module belongs to no project"));
            project->SaveToFile();
        } catch (const std::exception &e) {
            StopPreparation(QString::fromUtf8(e.what()), true);
            return;
        }
    }
    StartBootloader();
}

void TFirmwareUpgradeForm::StartBootloader()
{
    try {
        m_bootloader->Begin();
    } catch (const std::exception &e) {
        // An image for another module type: nothing was sent.
        Fail(arTypeMismatch, QString::fromUtf8(e.what()));
        return;
    }
    UpdateActions();
}

// Called directly from the bootloader, not queued. With current 3000, max 12000 and rate 450 it
// shows 25% and passes 9000 / 450 = 20 seconds to FormatDuration. A rate of 0 or less gives no
// estimate, which also avoids the division.
void TFirmwareUpgradeForm::TotalProgress(int rate, int number, int current, int max)
{
    // At least 1, because Qt shows a bar with the range 0 to 0 as a busy indicator.
    pbTotal->setRange(0, std::max(max, 1));
    pbTotal->setValue(std::clamp(current, 0, std::max(max, 1)));
    // The cast comes first so that the division is not done in integers. In the default rounding
    // mode nearbyint takes halves to the even number, so 12.5 shows as 12%.
    const double percent = max > 0 ? static_cast<double>(current) / max * 100.0 : 0.0;
    lblPercent->setText(QString::number(static_cast<long long>(std::nearbyint(percent))) + QStringLiteral("%"));
    pnlInformation->setText(tr("Mise à jour en cours"));
    if (rate <= 0)
        lblEstimate->setText(QStringLiteral("-"));
    else
        lblEstimate->setText(FormatDuration(static_cast<int>(std::nearbyint(static_cast<double>(max - current) / rate)))
                             + QStringLiteral(" (") + QString::number(rate) + QStringLiteral(" bytes/s)"));
    if (OnTotalProgress)
        OnTotalProgress(this, rate, number, current, max);
}

void TFirmwareUpgradeForm::BootloaderAborted(TAbortReason reason)
{
    Fail(reason, AbortText(reason));
}

// Counts complete writes so that a module which keeps falling back into its bootloader does not
// keep the run going without end. The pointer is only handed to the counter and not read here.
// m_running is tested because the queued call may arrive after the run has ended.
void TFirmwareUpgradeForm::WritePassStarted(const void *image)
{
    if ((m_options & foSilent) || !m_running)
        return;
    m_passes.Started(image);
    if (!m_passes.Exceeded())
        return;
    // The module does not leave its bootloader: it stays there, aborted,
    // and can be upgraded again.
    m_bootloader->Cancel();
    // A reset or a return wait may still be pending from the pass before; left alive, it could
    // carry on a run that is about to fail.
    m_softReset.reset();
    StopReturnWatch();
    Fail(arTimeout, TWritePasses::StoppedText());
}

QString TWritePasses::StoppedText()
{
    return QCoreApplication::translate("TFirmwareUpgradeForm",
                                       "Le module revient dans son chargeur de démarrage après chaque écriture (%1 "
                                       "écritures complètes): mise à jour arrêtée. Le module reste dans son chargeur "
                                       "de démarrage.")
        .arg(Max);
}

// The text is stored and the window restored before OnAbort, so a handler finds the run already
// ended and the reason in place. A silent run stops there, without a message and without closing
// the window.
void TFirmwareUpgradeForm::Fail(TAbortReason reason, const QString &text)
{
    m_errorText = text;
    RestoreWindow();
    UpdateActions();
    if (OnAbort)
        OnAbort(this, reason);
    if (m_options & foSilent)
        return;
    ShowErrorMessage(text);
    CloseWindow();
}

// Puts flags, timers and frame back to the idle state. It may be called again, since the
// keep-awake is released only while its timer runs. The bootloader, the soft reset and the
// attached return link are left to the caller.
void TFirmwareUpgradeForm::RestoreWindow()
{
    m_running = false;
    m_preparing = false;
    m_waitingReturn = false;
    m_preparationTimer.stop();
    m_preparationPoll.stop();
    m_returnTimer.stop();
    m_clockTimer.stop();
    if (m_keepAwakeTimer.isActive()) {
        m_keepAwakeTimer.stop();
        KeepAwake().Release();
    }
    btnCancel->setVisible(false);
    SetFrameClosable(true);
}

// Follows the bootloader's exit: gives the module back what the preparation read, sets its clock
// and restarts it. The run is not over, so m_running stays set.
void TFirmwareUpgradeForm::WritingEnded()
{
    TModule *module = GetModule();
    if (!module)
        return;
    // The project takes the new build once the module has reported it; the
    // counters go now, in the form of the program just written.
    if (auto *analog = dynamic_cast<TXAI4 *>(module))
        analog->SendCalibrationData();
    else if (module->GetTypeId() == XDI7)
        SendEnergyCounters(*module, m_expectedBuild);
    // Without settings the daylight-saving flag is sent as false.
    if (TBrindo *engine = module->GetBrindo())
        engine->SendDateTime(ApplicationSettings && ApplicationSettings->GetDaylightSummerTimeClockSync(),
                             QTime::currentTime(), QDate::currentDate());
    // With the images written there is nothing left for the bootloader to cancel.
    btnCancel->setVisible(false);
    SetFrameClosable(true);
    pnlInformation->setText(tr("En train de terminer la mise à jour"));
    // Replaces the reset object of an earlier pass, if there is one.
    m_softReset = std::make_unique<TModuleSoftReset>(module);
    m_softReset->SetTimeoutInterval(m_timings.SoftReset);
    // Queued like the bootloader's events, so the next step does not run inside the reset's own
    // callback.
    m_softReset->OnFinish = [this](TModuleSoftReset *) {
        QMetaObject::invokeMethod(this, [this] { SoftResetFinished(); }, Qt::QueuedConnection);
    };
    // Disconnected while the module restarts: nothing more can be done.
    m_softReset->OnAbandon = [this](TModuleSoftReset *) {
        // Tested on arrival and not when queued, because Stop or another failure may have ended
        // the run in between.
        QMetaObject::invokeMethod(this, [this] {
            if (m_running)
                Fail(arTimeout, AbortText(arTimeout));
        }, Qt::QueuedConnection);
    };
    // Started only after both handlers are set, so neither outcome can be missed.
    m_softReset->Start();
}

void TFirmwareUpgradeForm::SoftResetFinished()
{
    if (!m_running)
        return;
    if (m_options & foSoftResetOnly) {
        // No rescan follows: the written image's build is all there is.
        if (TModule *module = GetModule())
            module->SetBuild(m_expectedBuild);
        // Cancel and the frame were already restored in WritingEnded, so only the flag, the clock
        // and the keep-awake remain to be ended here.
        m_running = false;
        m_clockTimer.stop();
        if (m_keepAwakeTimer.isActive()) {
            m_keepAwakeTimer.stop();
            KeepAwake().Release();
        }
        if (OnExit)
            OnExit(this);
        return;
    }
    // As the window's own message: after everything queued so far.
    QMetaObject::invokeMethod(this, [this] { ReportExceptions([this] { Rescan(); }); }, Qt::QueuedConnection);
}

// Starts the wait for the restarted module to report its build. The writing is over, so the
// computer is allowed to sleep again.
void TFirmwareUpgradeForm::Rescan()
{
    if (!m_running)
        return; // stopped meanwhile
    if (m_keepAwakeTimer.isActive()) {
        m_keepAwakeTimer.stop();
        KeepAwake().Release();
    }
    pnlInformation->setVisible(false);
    TModule *module = GetModule();
    TBrindo *engine = module ? module->GetBrindo() : nullptr;
    if (!engine) {
        Fail(arTimeout, AbortText(arTimeout));
        return;
    }
    // Takes the link off first, so that a second pass in one run does not attach it twice.
    StopReturnWatch();
    // Remembered so that the link is later removed from the very wrapper it was added to.
    m_returnWrapper = &engine->BusWrapper();
    engine->BusWrapper().AddLink(m_returnLink.get());
    // The link is attached and the flag set before the request goes out, so even an immediate
    // answer is accepted.
    m_waitingReturn = true;
    m_returnRequests = 0;
    AskReturn();
}

// Sends one scan request and restarts the deadline for it. Without an engine nothing is sent, and
// the elapsed timer then fails the run.
void TFirmwareUpgradeForm::AskReturn()
{
    TModule *module = GetModule();
    TBrindo *engine = module ? module->GetBrindo() : nullptr;
    ++m_returnRequests;
    m_returnTimer.start();
    if (engine)
        engine->ScanAddress(module->GetMainAddress());
}

// Can be called at any time: the wrapper pointer is set only while the link is attached and is
// cleared here, so the link is removed once.
void TFirmwareUpgradeForm::StopReturnWatch()
{
    m_waitingReturn = false;
    m_returnTimer.stop();
    if (m_returnWrapper)
        m_returnWrapper->RemoveLink(m_returnLink.get());
    m_returnWrapper = nullptr;
}

// The first answer ends the wait; another one already in the queue finds m_waitingReturn false.
// The module takes the build only when it matches, so if 0x0210 was written and 0x0200 is
// reported, the run fails and the module object keeps its old build.
void TFirmwareUpgradeForm::ReturnAnswer(int build)
{
    if (!m_waitingReturn)
        return;
    StopReturnWatch();
    if (build != m_expectedBuild) {
        Fail(arVerificationFailed, AbortText(arVerificationFailed));
        return;
    }
    if (TModule *module = GetModule())
        module->SetBuild(build);
    Complete();
}

// The counter already includes the first request, so at most ReturnRequests requests go out and
// the longest wait is ReturnRequests times the return interval. Going offline ends the wait at the
// next timeout.
void TFirmwareUpgradeForm::ReturnWaitElapsed()
{
    if (!m_waitingReturn)
        return;
    // One answer lost on a busy bus does not fail a flashed module.
    TModule *module = GetModule();
    const bool online = module && module->GetBrindo() && module->GetBrindo()->GetOnline();
    if (online && m_returnRequests < ReturnRequests) {
        AskReturn();
        return;
    }
    StopReturnWatch();
    Fail(arTimeout, AbortText(arTimeout));
}

// The new firmware is confirmed at this point; what can still go wrong is the writing back of the
// configuration, which gives a warning and not a failed upgrade. A module without memory has
// nothing to write and counts as done.
void TFirmwareUpgradeForm::Complete()
{
    TModule *module = GetModule();
    m_configurationWritten = true;
    if (module && module->GetMemorySize() > 0) {
        // m_running is still set during the transfer, so the upgrade window cannot be closed
        // beneath this dialog.
        TMemoryTransferDialog transfer(this);
        transfer.Modules().Add(module);
        transfer.SetMode(tmWrite);
        // The flashed module needs its whole configuration again, so unchanged parts are sent too.
        transfer.SetOnlyWriteChanges(false);
        const int result = ExecModal(transfer);
        // An accepted dialog alone is not enough: the module must also be in sync state 1
        // afterwards.
        m_configurationWritten = result == mrOk && module->GetSyncState() == 1;
    }
    m_running = false;
    m_clockTimer.stop();
    if (!m_configurationWritten)
        m_errorText = WriteBackFailedText();
    // Records the module kept for initiators the project lacks that the new
    // build's layout has no place for (each is in the log as well).
    m_leftOutActions = module ? module->TakeLeftOutActionTexts() : QStringList();
    const QStringList &leftOut = m_leftOutActions;
    const QString leftOutText =
        leftOut.isEmpty() ? QString()
                          : QStringLiteral("\n\n")
                                + tr("Ces actions, gardées telles que lues, n'ont pas de place dans la mémoire de la "
                                     "nouvelle version et n'ont pas été réécrites :")
                                + QLatin1Char('\n') + leftOut.join(QLatin1Char('\n'));
    // A plain success message appears only when the configuration is written and no action was
    // left out; the other cases warn, and the list of left-out actions is added to either text.
    if (!(m_options & foSilent)) {
        if (m_configurationWritten && leftOut.isEmpty())
            ShowInfoMessage(tr("Mise à jour terminée"));
        else if (m_configurationWritten)
            ShowWarningMessage(tr("Mise à jour terminée") + leftOutText);
        else
            ShowWarningMessage(m_errorText + leftOutText);
    }
    // Called even when the configuration was not written back, since the firmware itself is in
    // place; m_configurationWritten and m_errorText hold the difference.
    if (OnExit)
        OnExit(this);
    CloseWindow();
}

void TFirmwareUpgradeForm::CancelClicked()
{
    if (AskWarningConfirmation(tr("Êtes-vous sûr de vouloir annuler la mise à jour du micrologiciel? Cela peut rendre "
                                  "votre module inutilisable"))
        != mrYes)
        return;
    // Cancelled first, so that UpdateActions judges the bootloader by its state after the cancel.
    m_bootloader->Cancel();
    RestoreWindow();
    UpdateActions();
    CloseWindow();
}

// The time counts from BeginUpgrade, preparation included, but is shown only while the bootloader
// is at work. Minutes are not carried into hours: 125 seconds give "02:05" and 3725 seconds give
// "62:05".
void TFirmwareUpgradeForm::ClockTick()
{
    if (!m_bootloader->GetInProgress() || !m_startTime.isValid())
        return;
    const qint64 seconds = m_startTime.elapsed() / 1000;
    lblElapsed->setText(QString::asprintf("%.02d:%.02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60)));
}

QString TFirmwareUpgradeForm::WriteBackFailedText()
{
    return tr("Le micrologiciel du module a été mis à jour, mais sa configuration n'a pas pu lui être réécrite. "
              "Sélectionnez le module et utilisez \"Ecriture rapide\" (Ctrl+W) pour écrire sa configuration à "
              "nouveau.");
}

QString TFirmwareUpgradeForm::AbortText(TAbortReason reason)
{
    switch (reason) {
    case arTypeMismatch:
        return tr("Ce module n'est pas compatible avec le firmware choisi");
    case arVerificationFailed:
        return tr("L'intégrité du firmware n'a pas pu être vérifié");
    case arTimeout:
        return tr("Erreur d'expiration lors de la mise à jour");
    // Has no fixed text here: StopPreparation stores the message that names the data which could
    // not be read.
    case arPreparationFailed:
        break;
    }
    return QString();
}

// Ends the run from outside and, unlike Fail, neither shows a message nor closes the window
// itself. With the soft reset and the link gone nothing new is started, and a queued Rescan finds
// m_running false. Without a run it does nothing.
void TFirmwareUpgradeForm::Stop()
{
    if (!m_running && !m_preparing)
        return;
    m_bootloader->Cancel();
    m_softReset.reset();
    StopReturnWatch();
    RestoreWindow();
    UpdateActions();
}

// ---------------------------------------------------------------------------
// The frame

void TFirmwareUpgradeForm::SetFrameClosable(bool closable)
{
    // Changed in place: hiding the window would end its modal run.
    Qt::WindowFlags flags = windowFlags();
    // Both hints change together, because the system menu offers closing as well.
    flags.setFlag(Qt::WindowCloseButtonHint, closable);
    flags.setFlag(Qt::WindowSystemMenuHint, closable);
    ChangeWindowFlags(*this, flags);
}

// The Escape key comes here without passing closeEvent, so both have to test m_running.
void TFirmwareUpgradeForm::reject()
{
    // Without its border icons the window cannot be closed from its frame.
    if (m_running)
        return;
    QDialog::reject();
}

void TFirmwareUpgradeForm::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Clears m_running first, so that the refusals above cannot hold the window open. The dialog
// result is Rejected after a success too, so it says nothing about the outcome. A hidden run has
// no window to close.
void TFirmwareUpgradeForm::CloseWindow()
{
    m_running = false;
    if (isVisible())
        done(QDialog::Rejected);
}
