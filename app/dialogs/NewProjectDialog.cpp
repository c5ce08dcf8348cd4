/*
 * Leads the user through creating a project: choose the file, connect, scan, read the modules'
 * memories, finish. Next runs the step of the current page, and the step itself decides which page
 * follows, so a failed step stays where it is and an offline project jumps straight to the last
 * page. Address assignment is paced by a timer that a bus link restarts while modules are still
 * answering. Leaving the dialog goes through done(), which may ask for confirmation and takes the
 * link off the bus wrapper.
 */
#include "app/dialogs/NewProjectDialog.h"

#include "app/dialogs/ModalRun.h"
#include "app/services/AppServices.h"
#include "app/dialogs/BusTasks.h"
#include "app/dialogs/ConnectionWizard.h"
#include "app/dialogs/MemoryTransferDialog.h"
#include "app/project/Project.h"
#include "app/shell/ProjectCommands.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/BusCommands.h"
#include "bus/BusWrapper.h"
#include "bus/CustomBus.h"
#include "bus/Diagnostics.h"
#include "bus/Packet.h"
#include "bus/UsbPnP.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Where the wizard proposes the new file: the project folder of the settings
// when it exists; else the user's documents folder, made when a fresh
// account has none yet; else the home folder.
QString ProposedProjectFolder()
{
    // Stays empty when there are no settings or when reading them throws, so both cases reach the
    // fall-backs.
    QString configured;
    try {
        if (ApplicationSettings)
            configured = ApplicationSettings->GetProjectPath();
    } catch (const std::exception &) {
        // No documents folder known: the fall-backs below.
    }
    if (!configured.isEmpty() && QFileInfo(configured).isDir())
        return configured;
    const QString documents = GetSpecialFolderPath(QStandardPaths::DocumentsLocation, false);
    // The folder is tested again after mkpath, so a path is proposed only if it really is a folder
    // by then.
    if (!documents.isEmpty() && (QFileInfo(documents).isDir() || QDir().mkpath(documents)) && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// One line of the modules left unread: its address and caption, then its type.
QString ModuleLine(const TModule &module)
{
    // The dash separates caption and type; a module without a caption gets its type straight after
    // the full caption.
    const QString type = GetModuleInfo(module.GetTypeId()).GetName();
    return module.GetCaption().isEmpty() ? module.GetFullCaption() + type
                                         : module.GetFullCaption() + QStringLiteral(" – ") + type;
}

// Indexed by the wizard's page number, so the order must match the AddPage calls in BuildPages and
// the pg constants. The macro merely marks the texts for translation; WizardPageChanged translates
// them when a page is shown.
const char *const PageTitles[] = {
    QT_TRANSLATE_NOOP("TNewProjectDialog", "Général"),
    QT_TRANSLATE_NOOP("TNewProjectDialog", "Connecter"),
    QT_TRANSLATE_NOOP("TNewProjectDialog", "Scanner"),
    QT_TRANSLATE_NOOP("TNewProjectDialog", "Lire"),
    QT_TRANSLATE_NOOP("TNewProjectDialog", "Fermer"),
};

QLabel *WrappedLabel(const QString &text)
{
    // Created without a parent: the page's layout takes it over when it is added.
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// A page of the wizard: its widgets one under the other.
QVBoxLayout *AddPage(QStackedWidget *wizard)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    wizard->addWidget(page);
    return layout;
}

} // namespace

// --- TAssigningAddressesForm ------------------------------------------------

TAssigningAddressesForm::TAssigningAddressesForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // A waiting box with a title and no buttons; WaitTimerTick closes it when the addresses have
    // been assigned and the bus has gone quiet.
    setObjectName(QStringLiteral("AssigningAddressesForm"));
    setWindowTitle(tr("Assigner les adresses"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(new QLabel(tr("En train d'assigner les adresses, veuillez patienter...")));
    setModal(true);
}

// --- TNewProjectDialog ------------------------------------------------------

TNewProjectDialog::TNewProjectDialog(QWidget *owner, TProject &project, TConnectionWizard connectionWizard)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint),
      m_project(project), m_connectionWizard(connectionWizard ? std::move(connectionWizard)
                                           : [](QWidget *parent, TProject &target) { RunConnectionWizard(parent, target); }),
      m_busLink(std::make_unique<TBusLink>())
{
    setObjectName(QStringLiteral("NewProjectDialog"));
    setWindowTitle(tr("Assistant Nouveau Projet"));
    // The pages come first because the code below fills txtFileName and ShowPage touches the title
    // and the buttons.
    BuildPages();

    // FormCreate
    m_waitTimer = new QTimer(this);
    m_waitTimer->setInterval(DefaultWaitInterval);
    connect(m_waitTimer, &QTimer::timeout, this, [this] { WaitTimerTick(); });
    m_busLink->OnPacketReceived = [this](TCustomBus *sender, const TPacket &packet) { PacketReceived(sender, packet); };
    // The wrapper keeps using this raw pointer until RemoveBusLink; m_linked records that there is
    // something to remove.
    m_project.BusWrapper().AddLink(m_busLink.get());
    m_linked = true;
    m_assigningForm = std::make_unique<TAssigningAddressesForm>(this);

    txtFileName->setText(QDir::toNativeSeparators(QDir(ProposedProjectFolder()).filePath(QStringLiteral("MyProject.tnp"))));
    ShowPage(pgGeneral);
}

TNewProjectDialog::~TNewProjectDialog()
{
    // Covers a dialog destroyed without having gone through done(); after done() it does nothing.
    RemoveBusLink();
}

void TNewProjectDialog::BuildPages()
{
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel;
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    m_title->setFont(font);
    layout->addWidget(m_title);
    Wizard = new QStackedWidget(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    layout->addWidget(Wizard, 1);

    QVBoxLayout *general = AddPage(Wizard);
    general->addWidget(WrappedLabel(tr("Spécifiez un nom de fichier pour votre projet:")));
    auto *fileRow = new QHBoxLayout;
    txtFileName = new QLineEdit;
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    txtFileName->setMaxLength(255);
    txtFileName->setMinimumWidth(360);
    btnBrowse = new QToolButton;
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    // Clicks run through ReportExceptions because Qt does not support exceptions that leave a
    // slot.
    connect(btnBrowse, &QToolButton::clicked, this, [this] { ReportExceptions([this] { BrowseFileName(); }); });
    fileRow->addWidget(txtFileName, 1);
    fileRow->addWidget(btnBrowse);
    general->addLayout(fileRow);
    general->addWidget(WrappedLabel(tr("Ce fichier contient tous les paramètres du projet ainsi que les paramètres "
                                       "enregistrés dans vos modules.")));
    general->addStretch(1);

    // Fills the member pointer passed by reference and returns the button, so that creating it and
    // adding it to the page fit in one line. Each page has its own group, which keeps its choice
    // exclusive and independent of the other pages.
    auto radio = [this](QRadioButton *&button, const char *name, const QString &text, QButtonGroup *group) {
        button = new QRadioButton(text);
        button->setObjectName(QLatin1String(name));
        group->addButton(button);
        return button;
    };

    QVBoxLayout *connectPage = AddPage(Wizard);
    auto *connectGroup = new QButtonGroup(this);
    connectPage->addWidget(WrappedLabel(tr("Sélectionner un mode de connexion:")));
    connectPage->addWidget(radio(chkConnect, "chkConnect", tr("Connecter à l'installation existante"), connectGroup));
    connectPage->addWidget(radio(chkOffline, "chkOffline", tr("Travailler hors connexion"), connectGroup));
    connectPage->addStretch(1);
    chkConnect->setChecked(true);

    QVBoxLayout *scanPage = AddPage(Wizard);
    auto *scanGroup = new QButtonGroup(this);
    scanPage->addWidget(WrappedLabel(tr("Remplissage de votre projet")));
    scanPage->addWidget(radio(chkScan, "chkScan", tr("Détecter les modules de l'installation"), scanGroup));
    chkAutoAssignAddresses = new QCheckBox(tr("Assigner les addresses automatiquement"));
    chkAutoAssignAddresses->setObjectName(QStringLiteral("chkAutoAssignAddresses"));
    chkAutoAssignAddresses->setChecked(true);
    auto *assignRow = new QHBoxLayout;
    assignRow->addSpacing(24);
    assignRow->addWidget(chkAutoAssignAddresses);
    scanPage->addLayout(assignRow);
    scanPage->addWidget(radio(chkDontScan, "chkDontScan", tr("Créer un nouveau projet et ajouter les modules par après"), scanGroup));
    scanPage->addStretch(1);
    chkScan->setChecked(true);
    // Connected after chkScan was checked, so the slot does not run for the initial state. None is
    // needed: the check box starts enabled, which is what a checked chkScan calls for.
    connect(chkScan, &QRadioButton::toggled, this, [this] { chkScanValueChanged(); });

    QVBoxLayout *readPage = AddPage(Wizard);
    auto *readGroup = new QButtonGroup(this);
    readPage->addWidget(WrappedLabel(tr("Voulez-vous lire les mémoires des modules?")));
    readPage->addWidget(WrappedLabel(tr("(Modules avec une adresse invalide ne seront pas lus)")));
    readPage->addWidget(radio(chkDontSynchronize, "chkDontSynchronize", tr("Non, commencer avec des modules vides"), readGroup));
    readPage->addWidget(radio(chkSynchronize, "chkSynchronize",
                              tr("Oui, utiliser les paramètres de l'installation existante (recommandé)"), readGroup));
    readPage->addStretch(1);
    chkSynchronize->setChecked(true);

    QVBoxLayout *closePage = AddPage(Wizard);
    closePage->addWidget(WrappedLabel(tr("Votre projet a été créé correctement.")));
    lblNotRead = WrappedLabel(QString());
    lblNotRead->setObjectName(QStringLiteral("lblNotRead"));
    lblNotRead->hide();
    closePage->addWidget(lblNotRead);
    closePage->addWidget(WrappedLabel(tr("Cliquer sur Terminer pour commencer la configuration de votre installation.")));
    closePage->addStretch(1);

    // Takes a pointer to a member function, so one lambda serves the four buttons. The click
    // lambda copies that pointer, since it outlives this call.
    auto button = [this](QPushButton *&b, const char *name, const QString &text, void (TNewProjectDialog::*click)()) {
        b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, [this, click] { ReportExceptions([this, click] { (this->*click)(); }); });
        return b;
    };
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(button(btnBack, "btnBack", tr("< &Précédent"), &TNewProjectDialog::btnBackClick));
    buttons->addWidget(button(btnNext, "btnNext", tr("&Suivant >"), &TNewProjectDialog::btnNextClick));
    buttons->addWidget(button(btnFinish, "btnFinish", tr("&Terminer"), &TNewProjectDialog::btnFinishClick));
    buttons->addWidget(button(btnCancel, "btnCancel", tr("&Annuler"), &TNewProjectDialog::btnCancelClick));
    layout->addLayout(buttons);
    setMinimumSize(520, 300);
}

int TNewProjectDialog::CurrentPage() const
{
    return Wizard->currentIndex();
}

void TNewProjectDialog::SetWaitInterval(int milliseconds)
{
    m_waitTimer->setInterval(milliseconds);
}

void TNewProjectDialog::ShowPage(int page)
{
    Wizard->setCurrentIndex(page);
    // Called directly rather than from the stack's change signal: on the first ShowPage(pgGeneral)
    // the stack already stands on that page and would signal nothing, leaving title and buttons
    // unset.
    WizardPageChanged();
}

void TNewProjectDialog::WizardPageChanged()
{
    m_title->setText(tr(PageTitles[CurrentPage()]));
    UpdateActions();
}

void TNewProjectDialog::UpdateActions()
{
    // On the first page Back is visible but disabled. On the last page Back, Next and Cancel give
    // way to Finish, because the project is complete and there is no step left to run or abandon.
    // The default button follows, so Enter triggers Next or Finish.
    const int page = CurrentPage();
    const bool last = page == pgClose;
    btnNext->setEnabled(!last);
    btnBack->setEnabled(page >= pgConnect && page <= pgRead);
    btnNext->setVisible(!last);
    btnBack->setVisible(!last);
    btnFinish->setVisible(last);
    btnCancel->setVisible(!last);
    (last ? btnFinish : btnNext)->setDefault(true);
}

void TNewProjectDialog::chkScanValueChanged()
{
    chkAutoAssignAddresses->setEnabled(chkScan->isChecked());
}

void TNewProjectDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow: the file-name field, then two Tab presses on from there.
    txtFileName->setFocus();
    focusNextChild();
    focusNextChild();
}

void TNewProjectDialog::BrowseFileName()
{
    TFileDialogRequest request = TProjectCommands::ProjectFileRequest(TFileDialogKind::Save, QString(),
                                                                      QFileInfo(txtFileName->text()).absolutePath());
    // The replace question belongs to the step of the page.
    request.ConfirmOverwrite = false;
    request.FileName = QFileInfo(txtFileName->text()).fileName();
    const QString fileName = UiServices().ChooseFile(request);
    // An empty name means nothing was chosen, and the field keeps its text.
    if (!fileName.isEmpty())
        txtFileName->setText(QDir::toNativeSeparators(fileName).left(txtFileName->maxLength()));
}

void TNewProjectDialog::btnBackClick()
{
    // Going back undoes nothing: the project file stays and so does an open connection. Next on
    // the first page therefore runs CreateProjectFile again and asks about replacing the file if
    // it exists.
    if (CurrentPage() > pgGeneral && CurrentPage() < pgClose)
        ShowPage(CurrentPage() - 1);
}

void TNewProjectDialog::btnNextClick()
{
    // The first page moves on only if the file was created; the other steps call ShowPage
    // themselves because their next page depends on the choices made.
    switch (CurrentPage()) {
    case pgGeneral:
        if (CreateProjectFile())
            ShowPage(pgConnect);
        break;
    case pgConnect:
        ConnectStep();
        break;
    case pgScan:
        ScanStep();
        break;
    case pgRead:
        ReadStep();
        break;
    default:
        break;
    }
}

bool TNewProjectDialog::CreateProjectFile()
{
    const QString text = txtFileName->text().trimmed();
    const QString fileName = QDir::fromNativeSeparators(text);
    // Any answer but mrYes returns to the page with nothing changed. The question is limited to
    // existing regular files; a name that is an existing folder falls to the next test.
    if (!text.isEmpty() && QFileInfo(fileName).isFile()
        && AskWarningConfirmation(tr("Le fichier existe déjà, voulez-vous le remplacer?")) != mrYes)
        return false;
    // A path ending in a separator, such as "projects/", has an empty file name and is refused
    // like an empty field.
    if (text.isEmpty() || QFileInfo(fileName).fileName().isEmpty() || QFileInfo(fileName).isDir()) {
        ShowErrorMessage(tr("Veuillez entrer un nom de fichier valide pour votre projet"));
        return false;
    }
    // Made absolute at once, so that a relative entry does not depend on the current directory
    // later. The name must be set before CreateNew(), which takes no argument.
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    m_project.SetFileName(absolute);
    m_project.SetName(QFileInfo(absolute).fileName());
    bool created = false;
    try {
        // Failure can come as false or as an exception. As created starts out false, both end in
        // the same message, and the exception's text goes to the log.
        created = m_project.CreateNew();
    } catch (const std::exception &e) {
        qCWarning(lcDebugOutput) << "Project file not created:" << e.what();
    }
    if (!created) {
        ShowErrorMessage(tr("Échec de la création du fichier de projet"));
        return false;
    }
    // Remembered for the next run, where ProposedProjectFolder offers this folder first. It is
    // stored only after the file was created, so a failed attempt leaves the setting alone.
    if (ApplicationSettings)
        ApplicationSettings->SetProjectPath(QDir::toNativeSeparators(QFileInfo(absolute).absolutePath() + u'/'));
    return true;
}

void TNewProjectDialog::ConnectStep()
{
    if (chkOffline->isChecked()) {
        // Working offline has to drop a connection that is still open, for instance after coming
        // back from the scan page. Scan and read need a bus, so both pages are skipped.
        if (m_project.GetOnline())
            m_project.BusWrapper().CloseBus();
        ShowPage(pgClose);
        return;
    }
    // An existing connection is kept and the connection wizard is not shown again. Afterwards the
    // project's online state decides, not a result of the wizard: when no connection was made the
    // user stays on this page and can retry or choose offline.
    if (!m_project.GetOnline())
        m_connectionWizard(this, m_project);
    if (m_project.GetOnline())
        ShowPage(pgScan);
}

void TNewProjectDialog::ScanStep()
{
    if (chkDontScan->isChecked()) {
        ShowPage(pgClose);
        return;
    }
    ScanBusWithProgress(this, m_project, 0, 255);
    if (chkAutoAssignAddresses->isChecked()) {
        setCursor(Qt::WaitCursor);
        // Cleared for each run, since the user can come back and scan again; a leftover true would
        // make the first tick close the box without assigning anything. The timer starts before
        // ExecModal because that call blocks until the box closes, and its event loop delivers the
        // ticks.
        m_assignStepDone = false;
        m_waitTimer->start();
        ExecModal(*m_assigningForm);
        // WaitTimerTick has already stopped the timer when it closes the box itself. This covers a
        // box that ended in another way, so that no late tick assigns addresses while the user is
        // on the next page.
        m_waitTimer->stop();
        unsetCursor();
    }
    ShowPage(pgRead);
}

void TNewProjectDialog::WaitTimerTick()
{
    // QTimer repeats, so it is stopped before the work: assigning may take longer than the
    // interval, and a second tick must not enter meanwhile. The first tick assigns the addresses
    // and starts another wait; the second, after the bus has been quiet for one more interval,
    // closes the box.
    m_waitTimer->stop();
    if (!m_assignStepDone) {
        // Its result is not looked at: running out of addresses is not
        // reported here.
        ReportExceptions([this] { m_project.AssignAddresses(); });
        m_assignStepDone = true;
        m_waitTimer->start();
    } else {
        // Ends the ExecModal call in ScanStep, which then moves on to the read page.
        m_assigningForm->done(mrOk);
    }
}

void TNewProjectDialog::PacketReceived(TCustomBus *, const TPacket &packet)
{
    // Each module-type answer means the bus is not quiet yet.
    if (m_waitTimer->isActive() && packet.HasCommand() && packet.GetCommand() == CmdModuleType)
        m_waitTimer->start();
}

void TNewProjectDialog::ReadStep()
{
    if (chkSynchronize->isChecked()) {
        TMemoryTransferDialog dialog(this);
        dialog.SetMode(tmRead);
        dialog.SetOnlyWriteChanges(false);
        TModules &modules = m_project.Modules();
        for (TModule *module : modules) {
            const std::uint8_t address = module->GetMainAddress();
            // An address held by two modules is left out, as a reply could not be told apart. With
            // modules at 0x12, 0x12, 0x20 and 0xFF, all with memory, just the one at 0x20 is
            // added.
            if (address != 0xFF && module->GetMemorySize() > 0 && !modules.IsDuplicateAddress(address))
                dialog.Modules().Add(module);
        }
        // With nothing to read the transfer dialog is not shown, the loop below finds no modules
        // and the label stays hidden.
        if (dialog.Modules().GetCount() > 0)
            ExecModal(dialog);
        // A read cut short (cancelled, a module that did not answer, a lost
        // link) leaves the project created but these modules empty.
        QStringList notRead;
        for (const TModule *module : dialog.Modules())
            if (module->GetSyncState() != 1)
                notRead << ModuleLine(*module);
        lblNotRead->setText(tr("La mémoire des modules suivants n'a pas été lue:") + QLatin1Char('\n')
                            + notRead.join(QLatin1Char('\n')));
        // Set in both directions because the step can be run again after Back: a list from an
        // earlier read must disappear once everything has been read.
        lblNotRead->setVisible(!notRead.isEmpty());
    } else {
        lblNotRead->hide();
    }
    ShowPage(pgClose);
}

void TNewProjectDialog::btnFinishClick()
{
    // Without a settings object this counts as false.
    const bool daylightSaving = ApplicationSettings && ApplicationSettings->GetDaylightSummerTimeClockSync();
    m_project.SendDateTime(daylightSaving, QTime::currentTime(), QDate::currentDate());
    // Tells done() that the user chose to leave with a button, so it asks nothing.
    m_closeByButton = true;
    done(mrOk);
}

void TNewProjectDialog::btnCancelClick()
{
    // Past the first page the project file exists.
    if (CurrentPage() > pgGeneral)
        m_project.Close();
    m_closeByButton = true;
    done(mrOk);
}

void TNewProjectDialog::done(int result)
{
    // Escape and the title bar's close button arrive here through QDialog::reject(), with
    // m_closeByButton still false, and are questioned on all pages but the last. Returning without
    // calling QDialog::done() keeps the dialog open.
    if (!m_closeByButton && CurrentPage() != pgClose
        && AskConfirmation(tr("Etes-vous sûr de vouloir fermer cet assistant?")) != mrYes)
        return;
    m_closeByButton = false;
    // Removed before the dialog ends, so that packets arriving later no longer reach it even if
    // the object lives on.
    RemoveBusLink();
    QDialog::done(result);
}

void TNewProjectDialog::RemoveBusLink()
{
    // Makes a second call harmless: done() usually runs first and the destructor calls this again.
    // The link object must still exist here, because the wrapper is asked to remove it by its
    // address.
    if (!m_linked)
        return;
    m_project.BusWrapper().RemoveLink(m_busLink.get());
    m_linked = false;
}
