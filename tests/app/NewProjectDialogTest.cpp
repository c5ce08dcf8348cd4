// The new-project wizard driven through its buttons, against the simulated
// installation over a pseudo-terminal where it connects, with a stand-in for
// the connection wizard.

#include "DialogTesting.h"

#include "app/shell/History.h"
#include "app/shell/MainForm.h"
#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/NewProjectDialog.h"
#include "app/project/Project.h"
#include "app/dialogs/ScanProgressDialog.h"
#include "bus/CustomBus.h"
#include "bus/TcpBus.h"
#include "core/Modules.h"
#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace new_project_dialog_test {
namespace {

namespace {

// The simulated modules and the modules the scan creates share this size, because the full-read
// test compares the two memories as whole blocks and a different length would make them unequal.
constexpr int MemorySize = 64;
constexpr int WaitMs = 250; // the quiet-bus wait, scaled down

// A project whose scan makes modules of a known memory size.
class TSimProject : public TProject
{
public:
    // The ordinal is the numeric value of the module type. The new module starts at address 0xFF,
    // the value a later test treats as one that cannot be read.
    std::unique_ptr<TModule> CreateDetectedModule(int ordinal) override
    {
        return std::make_unique<TConfigModule>(static_cast<TModuleType>(ordinal), MemorySize, 0xFF);
    }
};

// Holds what the wizard tests share: a temporary project folder, scripted answers to questions, a
// project and a simulated installation. Tests steer the connection step through connectionSucceeds
// and connectHow, and read back connectionWizards to see how often it was asked for.
class NewProjectDialogTest : public ::testing::Test
{
protected:
    NewProjectDialogTest()
    {
        // With the project path in the temporary folder, the proposed MyProject.tnp and the other
        // files the tests create land there and disappear with it.
        settings.Settings().SetProjectPath(dir.path() + u'/');
        // Other tests rely on these three addresses: the dead-link test silences 0x05 and then
        // checks that 0x21 and 0x40 get no frame.
        bus.AddModule(XRL4, 0x05, MemorySize);
        bus.AddModule(XDV1, 0x21, MemorySize);
        bus.AddModule(XBT8, 0x40, MemorySize);
    }
    // The body of a destructor runs before the members are destroyed, so the bus is closed while
    // both the project and the simulated installation still exist.
    ~NewProjectDialogTest() override { project.BusWrapper().CloseBus(); }

    // Builds and shows a wizard that the caller owns. The callback passed to it stands in for the
    // connection wizard: it counts its calls, checks its owner and connects the project when told
    // to. It captures the fixture by pointer, so flags changed after Open() still take effect on
    // the next click.
    std::unique_ptr<TNewProjectDialog> Open()
    {
        auto wizard = std::make_unique<TNewProjectDialog>(nullptr, project, [this](QWidget *owner, TProject &p) {
            ++connectionWizards;
            EXPECT_EQ(owner, wizardShown);
            // The callback returns nothing, so failure is expressed by leaving the project
            // offline; the wizard has to look at the project to learn the outcome.
            if (connectionSucceeds)
                connectHow ? connectHow(p) : bus.Connect(p);
        });
        wizard->SetWaitInterval(WaitMs);
        // Set after construction but before any click, because the callback compares its owner
        // with this pointer. A test that opens several wizards overwrites it each time.
        wizardShown = wizard.get();
        wizard->show();
        return wizard;
    }
    QString Path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // Lists the shown buttons in the fixed order Back, Next, Finish, Cancel, and marks disabled
    // ones. A first page with Back greyed out and Finish hidden gives "btnBack(off)", "btnNext",
    // "btnCancel".
    static QStringList Visible(TNewProjectDialog &w)
    {
        // isHidden() asks whether the button itself was hidden, whereas isVisible() would also be
        // false when a parent is not shown.
        QStringList names;
        for (QPushButton *b : {w.btnBack, w.btnNext, w.btnFinish, w.btnCancel})
            if (!b->isHidden())
                names << b->objectName() + (b->isEnabled() ? QString() : QStringLiteral("(off)"));
        return names;
    }
    bool HasReceived(std::uint8_t command) const
    {
        // Searches the whole log for a frame to address 0 whose first data byte is the command.
        // The empty check has to come before the index, since a frame may carry no data.
        for (const sim::LoggedFrame &f : bus.installation.Received())
            if (f.frame.address == 0 && !f.frame.data.empty() && f.frame.data[0] == command)
                return true;
        return false;
    }

    // The main window sets the flags from the settings; they come back after each test.
    TScopedShellFlags shellFlags;
    QTemporaryDir dir;
    TTemporarySettings settings;
    TScriptedUiServices ui;
    TSimProject project;
    TPtyInstallation bus;
    QWidget *wizardShown = nullptr;
    int connectionWizards = 0;
    bool connectionSucceeds = true;
    std::function<void(TProject &)> connectHow; // the pseudo-terminal when empty
};

TEST_F(NewProjectDialogTest, TheFilePageCreatesTheProjectOrStays)
{
    auto wizard = Open();
    EXPECT_EQ(wizard->windowTitle(), "Assistant Nouveau Projet");
    EXPECT_EQ(wizard->txtFileName->text(), QDir::toNativeSeparators(Path("MyProject.tnp")));
    EXPECT_EQ(wizard->txtFileName->maxLength(), 255);
    EXPECT_EQ(Visible(*wizard), (QStringList{"btnBack(off)", "btnNext", "btnCancel"}));

    // An existing file: No keeps page 0 and the file as it was.
    QFile existing(Path("MyProject.tnp"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    // Answers are queued before the click, because click() runs the handler, and with it the
    // question, before it returns.
    ui.Answer(mrNo, QStringLiteral("Le fichier existe déjà, voulez-vous le remplacer?"));
    wizard->btnNext->click();
    EXPECT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgGeneral);
    EXPECT_FALSE(project.GetOpened());
    // Reading the old content back proves that the question is asked before the file is opened for
    // writing; truncating first would lose the content even after No.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "old");
    existing.close();

    // An empty name and the path of a folder are refused as invalid names, while the third text is
    // a valid name whose folder cannot be created. That third case needs the plain file
    // MyProject.tnp left on disk by the steps above.
    const struct
    {
        QString Text;
        const char *Message;
    } refused[] = {
        {QString(), "Veuillez entrer un nom de fichier valide pour votre projet"},
        {dir.path(), "Veuillez entrer un nom de fichier valide pour votre projet"},
        // A folder that cannot be made: below a plain file.
        {Path("MyProject.tnp") + QStringLiteral("/sub/x.tnp"), "Échec de la création du fichier de projet"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Text.toStdString());
        wizard->txtFileName->setText(c.Text);
        ui.Acknowledge(QString::fromUtf8(c.Message));
        wizard->btnNext->click();
        EXPECT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgGeneral);
        EXPECT_FALSE(project.GetOpened());
    }
    EXPECT_EQ(settings.Settings().GetProjectPath(), dir.path() + u'/') << "unchanged by a failure";

    // The browse dialog starts in the folder of the field.
    wizard->txtFileName->setText(Path("MyProject.tnp"));
    ui.AnswerFile(Path("Chosen.tnp"));
    wizard->btnBrowse->click();
    // Asserted before the File fields are read, so a missing file dialog is reported as such
    // instead of as a wrong folder or suffix.
    ASSERT_EQ(ui.Questions().back().Kind, TScriptedUiServices::TKind::File);
    EXPECT_EQ(ui.Questions().back().File.Folder, dir.path());
    EXPECT_EQ(ui.Questions().back().File.DefaultSuffix, "tnp");
    EXPECT_EQ(wizard->txtFileName->text(), QDir::toNativeSeparators(Path("Chosen.tnp")));

    // A new folder is made, the project named after its file.
    wizard->txtFileName->setText(Path("new/Villa.tnp"));
    wizard->btnNext->click();
    EXPECT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgConnect);
    EXPECT_TRUE(project.GetOpened());
    EXPECT_EQ(project.GetName(), "Villa.tnp");
    EXPECT_TRUE(QFileInfo::exists(Path("new/Villa.tnp")));
    // Success moves the configured project path to the folder of the new file, with a closing
    // separator, so the next wizard proposes a file there.
    EXPECT_EQ(settings.Settings().GetProjectPath(), QDir::toNativeSeparators(Path("new") + u'/'));
    EXPECT_EQ(Visible(*wizard), (QStringList{"btnBack", "btnNext", "btnCancel"}));
}

// The proposed file lies in a folder that exists: the configured project
// folder, else the documents folder (made on a fresh account), else home.
TEST_F(NewProjectDialogTest, TheProposedFileLiesInAFolderThatExists)
{
    const QString home = QDir::homePath();
    // The tests' home is a temporary folder of their own; nothing of the user's is touched.
    ASSERT_TRUE(home.contains(QStringLiteral("tarnwell-app-tests"))) << home.toStdString();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documents.startsWith(home + u'/')) << documents.toStdString();
    enum class TDocuments { Missing, AFile };
    // The configured folder wins when it exists. An empty path and the never created "gone" both
    // lead to the documents folder, which the wizard has to create, and a plain file in the place
    // of that folder leaves home as the last resort.
    struct
    {
        QString ProjectPath;
        TDocuments Documents;
        QString Expected;
    } const cases[] = {
        {dir.path(), TDocuments::Missing, dir.path()},
        {QString(), TDocuments::Missing, documents},
        {dir.filePath(QStringLiteral("gone")), TDocuments::Missing, documents},
        {QString(), TDocuments::AFile, home},
    };
    for (const auto &c : cases) {
        // Both calls are needed to start from nothing: the first removes a plain file left at that
        // path, the second a folder created by the previous case.
        QFile::remove(documents);
        QDir(documents).removeRecursively();
        if (c.Documents == TDocuments::AFile) {
            // An empty file with the name of the documents folder makes creating that folder
            // impossible. It is closed at the end of the block, before the wizard looks at the
            // path.
            QFile blocker(documents);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        settings.Settings().SetProjectPath(c.ProjectPath);
        auto wizard = Open();
        const QFileInfo proposed(wizard->txtFileName->text());
        EXPECT_EQ(proposed.fileName(), QStringLiteral("MyProject.tnp"));
        // Both sides are cleaned, so a trailing slash or a redundant path part does not count as a
        // difference.
        EXPECT_EQ(QDir::cleanPath(proposed.absolutePath()), QDir::cleanPath(c.Expected)) << c.ProjectPath.toStdString();
        EXPECT_TRUE(proposed.absoluteDir().exists()) << proposed.absolutePath().toStdString();
        // hide() sends no close event, so the wizard's closing question cannot come up between
        // cases.
        wizard->hide();
    }
    // The last case leaves a plain file where the documents folder belongs, and a later test could
    // trip over it.
    QFile::remove(documents);
}

TEST_F(NewProjectDialogTest, OfflineGoesStraightToTheLastPageAndFinishCloses)
{
    auto wizard = Open();
    wizard->btnNext->click();
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgConnect);
    // Back and forward again: the file is made again after the question.
    wizard->btnBack->click();
    EXPECT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgGeneral);
    ui.Answer(mrYes, QStringLiteral("Le fichier existe déjà"));
    wizard->btnNext->click();
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgConnect);

    wizard->chkOffline->setChecked(true);
    wizard->btnNext->click();
    EXPECT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgClose);
    // With offline ticked, Next must not call the connection callback, and the scan and read pages
    // are passed over as well.
    EXPECT_EQ(connectionWizards, 0);
    EXPECT_EQ(Visible(*wizard), QStringList{"btnFinish"});
    EXPECT_TRUE(wizard->btnFinish->isDefault());
    wizard->btnFinish->click();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), mrOk);
    EXPECT_TRUE(project.GetOpened());
}

TEST_F(NewProjectDialogTest, AFailedConnectionStaysAndWithoutScanTheReadPageIsSkipped)
{
    auto wizard = Open();
    wizard->btnNext->click();
    // The callback is still called and counted but leaves the project offline, which must keep the
    // wizard on the connect page so the user can try again.
    connectionSucceeds = false;
    wizard->btnNext->click();
    EXPECT_EQ(connectionWizards, 1);
    EXPECT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgConnect);

    connectionSucceeds = true;
    wizard->btnNext->click();
    EXPECT_EQ(connectionWizards, 2);
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgScan);
    // Connected now: no connection wizard any more.
    wizard->btnBack->click();
    wizard->btnNext->click();
    EXPECT_EQ(connectionWizards, 2);
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgScan);

    // Assigning addresses depends on a scan, so its box follows the scan choice. The choice is
    // switched off, on and off again to show that the box is enabled again as well as disabled.
    EXPECT_TRUE(wizard->chkAutoAssignAddresses->isEnabled());
    wizard->chkDontScan->setChecked(true);
    EXPECT_FALSE(wizard->chkAutoAssignAddresses->isEnabled());
    wizard->chkScan->setChecked(true);
    EXPECT_TRUE(wizard->chkAutoAssignAddresses->isEnabled());
    wizard->chkDontScan->setChecked(true);
    wizard->btnNext->click();
    EXPECT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgClose);
    // Without a scan the project has no modules, so there is nothing the read page could offer.
    EXPECT_EQ(project.Modules().GetCount(), 0);
}

// Walks through the pages with a real scan, address assignment and memory read, then checks the
// project against the simulated installation. The watchers are installed before the click that
// opens their forms, since that click does not return until those forms are done.
TEST_F(NewProjectDialogTest, TheWholeRoadLeavesTheProjectWithTheInstallationsMemory)
{
    auto wizard = Open();
    SaveScreenshot(*wizard, "new-project-0-general");
    wizard->btnNext->click();
    SaveScreenshot(*wizard, "new-project-1-connect");
    wizard->btnNext->click();
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgScan);
    SaveScreenshot(*wizard, "new-project-2-scan");

    // While the wait form is up, a module announces its type every 0.6 wait
    // intervals, four times: each answer restarts the wait.
    QElapsedTimer shownFor;
    qint64 openMs = -1;
    int scansShown = 0;
    TShownWatcher<TScanProgressDialog> scans([&](TScanProgressDialog &) { ++scansShown; });
    QTimer announcer;
    int announced = 0;
    // The first four ticks send a type answer and the fifth stops the timer. The counter can
    // therefore end at 5, which is why the check further down asks for at least 4.
    QObject::connect(&announcer, &QTimer::timeout, [&] {
        if (++announced > 4)
            return announcer.stop();
        const sim::Module &m = bus.installation.Modules().front();
        bus.installation.Emit(sim::Frame(0xFB, m.MainAddress(), false, m.TypeAnswerData()));
    });
    TShownWatcher<TAssigningAddressesForm> waits([&](TAssigningAddressesForm &form) {
        EXPECT_EQ(form.windowTitle(), "Assigner les adresses");
        SaveScreenshot(form, "new-project-assigning");
        shownFor.start();
        // 250 * 6 / 10 gives 150 ms, shorter than the 250 ms wait, so an answer arrives before the
        // wait can run out.
        announcer.start(WaitMs * 6 / 10);
        // The duration is taken when the form finishes, as the click goes on with more work
        // afterwards. If the form never finishes, openMs stays at -1 and the check below fails.
        QObject::connect(&form, &QDialog::finished, &form, [&] { openMs = shownFor.elapsed(); }, Qt::SingleShotConnection);
    });
    wizard->btnNext->click();
    EXPECT_EQ(scansShown, 1);
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgRead);
    EXPECT_GE(announced, 4);
    // Four answers 0.6 intervals apart, then the assignment's wait and the
    // closing wait of one interval each.
    EXPECT_GE(openMs, 4 * WaitMs * 6 / 10 + 2 * WaitMs - 50);
    // The repeated announcements of the first module must not add it again, so the count stays at
    // the three modules of the installation.
    EXPECT_EQ(project.Modules().GetCount(), 3);
    SaveScreenshot(*wizard, "new-project-3-read");

    int transfers = 0;
    TShownWatcher<TMemoryTransferDialog> watcher([&](TMemoryTransferDialog &) { ++transfers; });
    wizard->btnNext->click();
    // One transfer dialog serves the three modules together; a dialog per module would count 3.
    EXPECT_EQ(transfers, 1);
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgClose);
    SaveScreenshot(*wizard, "new-project-4-close");
    for (const sim::Module &m : bus.installation.Modules()) {
        const TModule *module = project.Modules().FindByAddress(m.MainAddress());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->Memory().GetMemory(), m.memory) << int(m.MainAddress());
    }

    wizard->btnFinish->click();
    EXPECT_FALSE(wizard->isVisible());
    // The clock frames may still be under way when the wizard has closed, so the test runs the
    // event loop until three have arrived or three seconds have passed.
    ASSERT_TRUE(sim::SpinUntil([&] { return bus.installation.ReceivedClock().frames >= 3; }, 3000));
    EXPECT_TRUE(HasReceived(0xD8) && HasReceived(0xB7) && HasReceived(0xAF));
    const sim::Clock &clock = bus.installation.ReceivedClock();
    EXPECT_EQ(clock.daylightSaving, 1) << "DaylightSummerTimeClockSync is on by default";
    const QDate today = QDate::currentDate();
    EXPECT_EQ(QDate(clock.year, clock.month, clock.day).daysTo(today), 0);
    EXPECT_TRUE(project.GetOpened());
    EXPECT_TRUE(QFileInfo::exists(Path("MyProject.tnp")));
}

// The link dies while the first module's read waits on a module that does
// not answer: the failure prompt is the only question until it is answered,
// the lost link is told after it, no other module is tried on the dead link,
// and the last page names every module that was not read while the project
// stays created.
struct TDeadReadCase
{
    // Becomes the last part of the test's name, so it must be unique within the list and made of
    // letters, digits or underscores.
    const char *Name;
    bool Tcp;   // a network server that closes, else a pulled serial line
    int Answer; // to the failure prompt
};

class NewProjectDeadRead : public NewProjectDialogTest, public ::testing::WithParamInterface<TDeadReadCase>
{
};

TEST_P(NewProjectDeadRead, OnePromptAtATimeAndTheLastPageNamesWhatWasNotRead)
{
    const TDeadReadCase &c = GetParam();
    std::unique_ptr<sim::TcpWire> tcp;
    if (c.Tcp) {
        tcp = std::make_unique<sim::TcpWire>(bus.installation);
        ASSERT_TRUE(tcp->IsListening());
        // Replaces the pseudo-terminal by a network link. The lambda refers to the local server,
        // so it may run only while this test body does, which holds because the wizard's Next
        // click is what calls it.
        connectHow = [&](TProject &p) {
            auto link = std::make_unique<TGenericNetworkBus>();
            link->SetHost(QStringLiteral("127.0.0.1"));
            link->SetPort(tcp->Port());
            p.BusWrapper().SetBus(std::move(link));
            // Connecting takes place in the event loop, so the callback waits here; returning
            // earlier would look like a failed connection to the wizard.
            ASSERT_TRUE(sim::SpinUntil([&] { return p.GetOnline(); }, 15000));
        };
    }
    auto wizard = Open();
    wizard->btnNext->click();
    wizard->btnNext->click();
    // Leaves out the assignment step and its wait form, which this test does not need.
    wizard->chkAutoAssignAddresses->setChecked(false);
    wizard->btnNext->click();
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgRead);
    ASSERT_EQ(project.Modules().GetCount(), 3);

    // The first module read stops answering; the prompt comes after a few
    // short time-outs, and the link dies while it is open.
    project.SetTransferInterval(30);
    // Installed after the scan, so the module at 0x05 was found normally and falls silent only for
    // the memory read.
    bus.installation.GetFaults().dropIf = [](const sim::Frame &answer) { return answer.address == 0x05; };
    // The replies are queued in the order in which the messages must appear: the failure prompt
    // first, then the lost link. The second is accepted with any text here, as its wording is
    // checked further down.
    ui.Answer(c.Answer, QStringLiteral("Le module n'a pas répondu à temps."));
    ui.Acknowledge();
    TActionWhilePrompting cut(ui, [&] {
        if (c.Tcp)
            tcp->CloseClients();
        else
            bus.wire->Kill();
        // Waiting inside the prompt makes sure the project has noticed the loss before the prompt
        // is answered, which is the overlap this test is about.
        EXPECT_TRUE(sim::SpinUntil([&] { return !project.GetOnline(); }, 3000));
    });
    // The scan has already sent frames to the other modules, so the check below starts counting
    // from here.
    const int framesBefore = static_cast<int>(bus.installation.Received().size());
    wizard->btnNext->click();
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgClose);

    ASSERT_EQ(ui.Questions().size(), 2u) << "the prompt, then the lost link";
    EXPECT_TRUE(ui.Questions()[0].Message.Text.contains(QStringLiteral("Le module n'a pas répondu à temps.")));
    const QString lost = ui.Questions()[1].Message.Text;
    EXPECT_TRUE(lost.startsWith(BusErrorText(beConnectionLost)) || lost.startsWith(BusErrorText(beUnexpected)))
        << lost.toStdString();
    EXPECT_EQ(ui.Questions()[1].Message.Icon, TMessageIcon::Error);
    // Nothing reached the other modules: no wait on a dead link.
    for (std::size_t i = static_cast<std::size_t>(framesBefore); i < bus.installation.Received().size(); ++i) {
        const int address = bus.installation.Received()[i].frame.address;
        EXPECT_TRUE(address != 0x21 && address != 0x40) << address;
    }

    EXPECT_TRUE(project.GetOpened()) << "the project itself was created";
    // isVisibleTo() tells whether the label would show inside the wizard, whatever the state of
    // the wizard's own window.
    EXPECT_TRUE(wizard->lblNotRead->isVisibleTo(wizard.get()));
    const QString notRead = wizard->lblNotRead->text();
    EXPECT_TRUE(notRead.startsWith(QStringLiteral("La mémoire des modules suivants n'a pas été lue:"))) << notRead.toStdString();
    // The module that failed is listed along with the two that were never tried, and this holds
    // for both answers to the prompt.
    for (const TModule *module : project.Modules())
        EXPECT_TRUE(notRead.contains(module->GetFullCaption())) << module->GetFullCaption().toStdString();
    // One of the four cases saves the picture, so the others do not write the same file again.
    if (c.Tcp && c.Answer == mrNo)
        SaveScreenshot(*wizard, "new-project-4-close-not-read");
}

// Two kinds of link times two answers to the prompt gives four cases, named after their Name
// field, so a failure shows which combination broke.
INSTANTIATE_TEST_SUITE_P(Cases, NewProjectDeadRead,
                         ::testing::Values(TDeadReadCase{"SerialSkip", false, mrNo},
                                           TDeadReadCase{"SerialCancel", false, mrCancel},
                                           TDeadReadCase{"TcpSkip", true, mrNo},
                                           TDeadReadCase{"TcpCancel", true, mrCancel}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(NewProjectDialogTest, AFullReadNamesNoModuleOnTheLastPage)
{
    auto wizard = Open();
    wizard->btnNext->click();
    wizard->btnNext->click();
    wizard->chkAutoAssignAddresses->setChecked(false);
    wizard->btnNext->click();
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgRead);
    wizard->btnNext->click();
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgClose);
    EXPECT_FALSE(wizard->lblNotRead->isVisibleTo(wizard.get()));
    EXPECT_TRUE(ui.Questions().empty());
}

TEST_F(NewProjectDialogTest, ModulesWithoutAUsableAddressAreNotRead)
{
    // With no module on the bus the scan reports that nothing was found, yet the wizard still
    // moves on to the read page, where the test adds its own modules.
    bus.installation.Modules().clear();
    auto wizard = Open();
    wizard->btnNext->click();
    wizard->btnNext->click();
    wizard->chkAutoAssignAddresses->setChecked(false);
    ui.Acknowledge(QStringLiteral("Aucun module n'a été trouvé sur le bus."));
    wizard->btnNext->click();
    ASSERT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgRead);
    EXPECT_EQ(project.Modules().GetCount(), 0);
    // Two modules at 0xFF and two sharing 0x30 leave none with a usable address of its own, so
    // Next must go to the last page without opening a transfer dialog.
    for (std::uint8_t address : {0xFF, 0xFF, 0x30, 0x30})
        project.Modules().Add(new TConfigModule(XRL4, MemorySize, address));

    int transfers = 0;
    TShownWatcher<TMemoryTransferDialog> watcher([&](TMemoryTransferDialog &) { ++transfers; });
    wizard->btnNext->click();
    EXPECT_EQ(transfers, 0);
    EXPECT_EQ(wizard->CurrentPage(), TNewProjectDialog::pgClose);
}

// The blocks share one fixture, so files and project state carry over. The second block creates
// MyProject.tnp and leaves the project open, which is why the third and fourth have to answer the
// question about replacing the file.
TEST_F(NewProjectDialogTest, CancelClosesTheNewProjectAndTheCloseBoxAsks)
{
    {
        auto wizard = Open();
        wizard->btnCancel->click(); // page 0: nothing to close, no question
        EXPECT_FALSE(wizard->isVisible());
        // Cancel also ends with mrOk, so a caller cannot tell it from Finish by the result and has
        // to ask the project whether it is open.
        EXPECT_EQ(wizard->result(), mrOk);
    }
    {
        auto wizard = Open();
        wizard->btnNext->click();
        ASSERT_TRUE(project.GetOpened());
        ui.Answer(mrNo, QStringLiteral("Etes-vous sûr de vouloir fermer cet assistant?"));
        // close() goes through the same handler as the window's close box. No must veto it and
        // leave the wizard on screen, and Yes lets it go.
        wizard->close();
        EXPECT_TRUE(wizard->isVisible());
        ui.Answer(mrYes, QStringLiteral("Etes-vous sûr de vouloir fermer cet assistant?"));
        wizard->close();
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_TRUE(project.GetOpened()) << "the close box keeps the project";
    }
    {
        auto wizard = Open();
        ui.Answer(mrYes, QStringLiteral("Le fichier existe déjà"));
        wizard->btnNext->click();
        wizard->btnCancel->click();
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_FALSE(project.GetOpened()) << "cancel closes the project made on page 0";
    }
    {
        auto wizard = Open();
        ui.Answer(mrYes, QStringLiteral("Le fichier existe déjà"));
        wizard->btnNext->click();
        wizard->chkOffline->setChecked(true);
        wizard->btnNext->click();
        wizard->close(); // the last page closes without a question
        EXPECT_FALSE(wizard->isVisible());
    }
}

// Uses the main window's own project instead of the fixture's. The file still lands in the
// temporary folder, because the window reads the same settings.
TEST_F(NewProjectDialogTest, TheMainWindowsNewProjectCommandRunsTheWizard)
{
    TMainForm form;
    int wizards = 0;
    TShownWatcher<TNewProjectDialog> watcher([&](TNewProjectDialog &wizard) {
        ++wizards;
        EXPECT_TRUE(form.CreatingNewProject);
        EXPECT_EQ(wizard.parentWidget(), &form);
        // The clicks are postponed until the event loop runs, when the wizard is fully shown. With
        // the wizard as context object they are dropped if it is destroyed first.
        QTimer::singleShot(0, &wizard, [&wizard] {
            wizard.btnNext->click();
            wizard.chkOffline->setChecked(true);
            wizard.btnNext->click();
            wizard.btnFinish->click();
        });
    });
    form.Action(QStringLiteral("actNewProject"))->trigger();
    EXPECT_EQ(wizards, 1);
    // The flag covers just the time the wizard is open, so it must be false again once the command
    // returns.
    EXPECT_FALSE(form.CreatingNewProject);
    ASSERT_TRUE(form.Project().GetOpened());
    EXPECT_EQ(form.Project().GetFileName(), Path("MyProject.tnp"));
    // Asserted first, because reading item 0 needs at least one entry.
    ASSERT_GE(form.History()->Count(), 1);
    EXPECT_EQ(form.History()->GetItem(0), Path("MyProject.tnp"));
    EXPECT_EQ(form.Workspace()->tabText(form.Workspace()->currentIndex()), QStringLiteral("Actions"));
}

} // namespace

} // namespace
} // namespace new_project_dialog_test
