// tarnwell-screenshots: the pictures of the documentation, taken from the
// program itself. Run by scripts/screenshots.sh; not part of the program.
//
//   tarnwell-screenshots installation FILE.json
//       writes a small installation for brindo-sim: each module's memory as
//       its own model class encodes it, with named channels;
//   tarnwell-screenshots shoot PORT FOLDER
//       runs the program's own start (RunProgram, what main() runs) and then
//       does what an installer does against brindo-sim on 127.0.0.1:PORT:
//       a new project, quick connect, scan, read and write, the editor of a
//       module, the packet monitor and the firmware upgrade wizard. Each
//       window is saved as a PNG into FOLDER.
//
// Next to this program lies a Firmcrate library of the tests' synthetic
// images packed under the program's pass phrase, so the upgrade wizard has
// an image catalogue to offer.

#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/Project.h"
#include "app/shell/MainForm.h"
#include "app/shell/Navigator.h"
#include "app/shell/ProgramWindows.h"
#include "catalogue/BrindoActions.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "firmware/FirmwareCatalogueInstall.h"
#include "firmware/FirmwareLoader.h"
#include "models/ModelClasses.h"
#include "tools/LoggingForm.h"
#include "tools/ProgramStart.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

// --- The installation --------------------------------------------------------

struct TModuleSpec
{
    TModuleType Type;
    std::uint8_t Address;
    int Build;
    int Serial;
    QStringList Names; // channel names, in channel order
};

// A small house: relays, a dimmer, blinds, push buttons and a glass panel.
// The builds lie below the tests' images where an upgrade should be offered.
const TModuleSpec Modules[] = {
    {XRL4B, 0x05, 0x1400, 0x4A21, {QStringLiteral("Cuisine"), QStringLiteral("Salon"), QStringLiteral("Terrasse"), QStringLiteral("Garage")}},
    {XDV1D, 0x11, 0x1400, 0x4A35, {QStringLiteral("Salle à manger")}},
    {XRL1C, 0x14, 0x1400, 0x4A52, {QStringLiteral("Chaudière")}},
    {XSH1C, 0x18, 0x1900, 0x4A60, {QStringLiteral("Volet séjour")}},
    {XBT8, 0x20, 0x0100, 0x4B02,
     {QStringLiteral("Entrée"), QStringLiteral("Couloir"), QStringLiteral("Cuisine"), QStringLiteral("Salon"),
      QStringLiteral("Tout éteint"), QStringLiteral("Volets haut"), QStringLiteral("Volets bas"), QStringLiteral("Jardin")}},
    {XGL2, 0x30, 0x1700, 0x4C11, {QStringLiteral("Chambre"), QStringLiteral("Lecture")}},
};

int WriteInstallation(const QString &fileName)
{
    RegisterModelClasses();
    QJsonArray modules;
    for (const TModuleSpec &spec : Modules) {
        std::unique_ptr<TModule> model = TModuleFactory::CreateModule(spec.Type);
        model->SetBuild(spec.Build);
        for (int i = 0; i < spec.Names.size() && i < model->Channels().GetCount(); ++i)
            model->Channels().GetItem(i)->SetCaption(spec.Names[i]);
        model->SaveToMemory();
        QByteArray memory;
        for (std::uint8_t b : model->Memory().GetMemory())
            memory.append(static_cast<char>(b));
        QJsonArray addresses;
        // Every address slot of the module gets an address of its own.
        for (int i = 0; i < model->Addresses().GetCount(); ++i)
            addresses.append(QStringLiteral("0x%1").arg(spec.Address + i, 2, 16, QLatin1Char('0')));
        QJsonObject module;
        module.insert(QStringLiteral("type"), ModuleTypeToBusByte(spec.Type));
        module.insert(QStringLiteral("serial"), spec.Serial);
        module.insert(QStringLiteral("build"), spec.Build);
        module.insert(QStringLiteral("addresses"), addresses);
        module.insert(QStringLiteral("memory"), QString::fromLatin1(memory.toHex(' ')));
        modules.append(module);
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(fileName));
        return 1;
    }
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("modules"), modules}}).toJson());
    return 0;
}

// --- Driving the program -----------------------------------------------------

// Runs the event loop until Done holds; false after Ms milliseconds.
bool WaitFor(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void Pause(int ms)
{
    WaitFor([] { return false; }, ms);
}

class TDriver
{
public:
    TDriver(TMainForm &form, quint16 port, QString folder) : m_form(form), m_port(port), m_folder(std::move(folder)) {}

    void Run()
    {
        // A window nobody expected reports itself.
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                std::fprintf(stderr, "screenshots: waiting under %s \"%s\"\n", modal->metaObject()->className(),
                             qUtf8Printable(modal->windowTitle()));
        });
        watchdog.start(5000);
        try {
            Steps();
        } catch (const std::exception &e) {
            if (!m_failed)
                std::fprintf(stderr, "screenshots: %s\n", e.what());
            m_failed = true;
        }
        // Nothing is left unsaved: the main window closes without a question.
        m_form.Project().SaveToFile();
        m_form.close();
        QApplication::exit(m_failed ? 1 : 0);
    }

private:
    void Fail(const QString &what)
    {
        std::fprintf(stderr, "screenshots: %s\n", qUtf8Printable(what));
        m_failed = true;
        throw std::runtime_error("stopped");
    }

    void Save(QWidget &widget, const char *name)
    {
        const QString path = QDir(m_folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!widget.grab().save(path))
            Fail(QStringLiteral("cannot save %1").arg(path));
        std::printf("%s\n", qUtf8Printable(path));
    }

    // Triggers the command Name as its button or key would.
    void Trigger(const char *name)
    {
        m_form.UpdateActions();
        QAction *action = m_form.Action(QLatin1String(name));
        if (!action || !action->isEnabled())
            Fail(QStringLiteral("the command %1 is not available").arg(QLatin1String(name)));
        action->trigger();
        m_form.UpdateActions();
    }

    // Triggers the command Name, whose modal window is saved as Picture once
    // it has been shown for a moment and then closed; Prepare, when given,
    // gets the window first.
    void ShootModal(const char *name, const char *picture, const std::function<void(QWidget &)> &prepare = {})
    {
        bool shot = false;
        QTimer timer;
        timer.setInterval(200);
        int shownFor = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == &m_form)
                return;
            if (shot) {
                // A question after the window (none is expected): closed.
                modal->close();
                return;
            }
            if (shownFor == 0 && prepare)
                prepare(*modal);
            if (++shownFor < 5)
                return;
            shot = true;
            Save(*modal, picture);
            // As its close box would.
            modal->close();
        });
        timer.start();
        Trigger(name);
        timer.stop();
        if (!shot)
            Fail(QStringLiteral("%1 showed no window").arg(QLatin1String(name)));
    }

    // Reads (or writes the changes of) every module of the project through
    // the program's memory transfer window.
    void Transfer(TTransferMode mode)
    {
        TMemoryTransferDialog dialog(&m_form);
        dialog.SetMode(mode);
        dialog.SetOnlyWriteChanges(mode == tmWrite);
        for (TModule *module : m_form.Project().Modules())
            dialog.Modules().Add(module);
        ExecModal(dialog);
    }

    // Links button Button of the push-button module to channel Channel of
    // the module at Address with the action FullNumber (101 on, 102 off,
    // 103 toggle), as the action dialog does.
    void Link(int button, std::uint8_t address, int channel, int fullNumber)
    {
        TChannel *initiator = ModuleAt(0x20)->Channels().GetItem(button);
        TModule *module = ModuleAt(address);
        const int code = ActionsLoader->GetActionCode(module->GetTypeId(), module->GetBuild(), fullNumber);
        if (code < 0)
            Fail(QStringLiteral("%1 has no action %2").arg(module->GetFullCaption()).arg(fullNumber));
        module->Channels().GetItem(channel)->Actions().Add(initiator, code);
    }

    TModule *ModuleAt(std::uint8_t address)
    {
        TModule *module = m_form.Project().Modules().FindByAddress(address);
        if (!module)
            Fail(QStringLiteral("no module at %1").arg(address, 2, 16));
        return module;
    }

    static void Step(const char *what) { std::fprintf(stderr, "screenshots: %s\n", what); }

    void Steps()
    {
        m_form.resize(1180, 740);
        // The main window docks the packet monitor when it is first
        // activated; a display without a window manager activates nothing.
        m_form.activateWindow();
        if (!WaitFor([&] { return m_form.isActiveWindow(); }, 2000))
            m_form.FormActivate();
        Pause(300);

        Step("new project");
        // A new project that remembers the installation's address.
        TProject &project = m_form.Project();
        project.SetFileName(QDir(QDir::tempPath()).filePath(QStringLiteral("Maison Dupont.tnp")));
        project.SetName(QStringLiteral("Maison Dupont"));
        if (!project.CreateNew())
            Fail(QStringLiteral("cannot create the project"));
        project.Connection().NetworkHost = QStringLiteral("127.0.0.1");
        project.Connection().NetworkPort = m_port;

        Step("quick connect");
        Trigger("actQuickConnect");
        if (!WaitFor([&] { return project.GetOnline(); }, 15000))
            Fail(QStringLiteral("no connection to 127.0.0.1:%1").arg(m_port));
        Step("scan");
        Trigger("actScan");
        if (!WaitFor([&] { return project.Modules().GetCount() == static_cast<int>(std::size(Modules)); }, 15000))
            Fail(QStringLiteral("the scan found %1 modules").arg(project.Modules().GetCount()));
        Step("read");
        Transfer(tmRead);
        // A few actions: buttons toggling the lights, one switching all off.
        Link(0, 0x11, 0, 103);
        Link(2, 0x05, 0, 103);
        Link(3, 0x05, 1, 103);
        Link(7, 0x05, 2, 103);
        for (int relay = 0; relay < 4; ++relay)
            Link(4, 0x05, relay, 102);
        Link(4, 0x11, 0, 102);
        for (TModule *module : project.Modules())
            module->SaveToMemory();
        Step("write");
        Transfer(tmWrite);
        project.SaveToFile();

        // The main window: the project in the navigator, a relay module
        // selected with its channels.
        m_form.Navigator()->ExpandAll();
        m_form.Navigator()->SelectChannelNode(ModuleAt(0x20)->Channels().GetItem(4));
        m_form.SelectActionsPage();
        Pause(1500);
        Save(m_form, "main-window");

        // An editor: F6 on the push-button module.
        TModule *buttons = ModuleAt(0x20);
        m_form.Navigator()->SelectModuleNode(buttons);
        m_form.Selection().Clear();
        m_form.Selection().Modules = {buttons};
        ShootModal("actConfigureModule", "editor");

        // The packet monitor on the Journal tab, filtered on the relay
        // module's frames.
        m_form.UpdateActions();
        QTabWidget *workspace = m_form.Workspace();
        for (int i = 0; i < workspace->count(); ++i)
            if (workspace->widget(i)->objectName() == QLatin1String("tabLogging")) {
                workspace->setTabVisible(i, true);
                workspace->setCurrentIndex(i);
            }
        if (!WaitFor([] { return LoggingForm && LoggingForm->isVisible(); }, 10000))
            Fail(QStringLiteral("the packet monitor did not show"));
        if (auto *monitor = qobject_cast<TLoggingForm *>(LoggingForm)) {
            monitor->FilterBox()->setEditText(QStringLiteral("packet.addr == $05"));
            monitor->txtFilterExit();
        }
        Pause(1500);
        Save(*workspace->currentWidget(), "packet-monitor");

        // The upgrade wizard over the test images.
        if (!WaitFor([] { return InstalledFirmwareLoader() && InstalledFirmwareLoader()->IsLoaded(); }, 30000))
            Fail(QStringLiteral("the firmware catalogue did not load"));
        ShootModal("actFirmwareUpdates", "upgrade-wizard");
    }

    TMainForm &m_form;
    quint16 m_port;
    QString m_folder;
    bool m_failed = false;
};

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 0; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("installation")) {
        QCoreApplication application(argc, argv);
        return WriteInstallation(arguments[2]);
    }
    bool ok = false;
    const uint port = arguments.size() == 4 ? arguments[2].toUInt(&ok) : 0;
    if (arguments.size() != 4 || arguments[1] != QLatin1String("shoot") || !ok || port == 0 || port > 65535) {
        std::fprintf(stderr, "usage: tarnwell-screenshots installation FILE.json\n"
                             "       tarnwell-screenshots shoot PORT FOLDER\n");
        return 2;
    }
    const QString folder = arguments[3];
    // The program sees no arguments: it opens no project of its own.
    int programArgc = 1;
    std::unique_ptr<TDriver> driver;
    return RunProgram(programArgc, argv, [&](QWidget &mainWindow) {
        auto *form = qobject_cast<TMainForm *>(&mainWindow);
        if (!form)
            return;
        driver = std::make_unique<TDriver>(*form, static_cast<quint16>(port), folder);
        // Once the main window is shown and the event loop runs.
        QTimer::singleShot(500, form, [&driver] { driver->Run(); });
    });
}
