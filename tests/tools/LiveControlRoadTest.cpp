// The live-control window through the real main window, as the program
// installs it, against brindo-sim over a real pseudo-terminal: "&Piloter"
// follows the facts of the selection, opens one window per module, and every
// window goes with its module or with the project.

#include "LiveControlTesting.h"
#include "app/dialogs/ConfigForms.h"
#include "app/dialogs/LiveControlHook.h"
#include "app/dialogs/ModalRun.h"
#include "app/dialogs/QtUiServices.h"
#include "app/shell/MainForm.h"
#include "app/shell/Navigator.h"
#include "app/shell/SelectionCommands.h"
#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"
#include "editors/ConfigForm.h"
#include "editors/ConfigFormClasses.h"
#include "tools/ActionDialogFactory.h"
#include "tools/ControlDialogChannel.h"
#include "tools/NewControlDialog.h"
#include "models/TemperatureSensor.h"
#include "tools/RelaySimulationOperationDialog.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace live_control_road_test {

using namespace livecontrol;

class LiveControlRoad : public ::testing::Test
{
protected:
    LiveControlRoad() : m_previousHooks(LiveControlHooks())
    {
        InstallLiveControl();
        form = std::make_unique<TMainForm>();
        TProject &project = form->Project();
        project.SetFileName(dir.filePath(QStringLiteral("pilot.tnp")));
        EXPECT_TRUE(project.CreateNew());
    }
    ~LiveControlRoad() override
    {
        form.reset();
        SetLiveControlHooks(m_previousHooks);
        EXPECT_TRUE(errors.Take().isEmpty());
    }

    TProject &Project() { return form->Project(); }

    // A module in the project and in the installation.
    TModule *Add(TModuleType type, std::uint8_t main) { return AddModule(Project(), bus.installation, type, main); }

    // Connects and lets the modules be found on the bus.
    void ConnectAndDetect()
    {
        if (!Project().GetOnline())
            bus.Connect(Project());
        const std::vector<TModule *> modules(Project().Modules().begin(), Project().Modules().end());
        for (TModule *module : modules) {
            Project().ScanAddress(module->GetMainAddress());
            ASSERT_TRUE(sim::SpinUntil([&] { return module->GetDetected(); }))
                << "module at " << int(module->GetMainAddress());
        }
        ASSERT_EQ(Project().Modules().GetCount(), static_cast<int>(modules.size())) << "the same modules found";
    }

    bool Enabled(const char *command)
    {
        form->UpdateActions();
        return form->Action(QLatin1String(command))->isEnabled();
    }
    void SelectModule(TModule *module)
    {
        form->Selection().Clear();
        form->Selection().Modules = {module};
    }
    void SelectChannels(std::vector<TChannel *> channels)
    {
        form->Selection().Clear();
        form->Selection().Channels = std::move(channels);
    }
    // Triggers Command as its button does; false when it was disabled.
    bool Run(const char *command)
    {
        if (!Enabled(command))
            return false;
        form->Action(QLatin1String(command))->trigger();
        return true;
    }

    // The live-control windows open over the main window.
    std::vector<TNewControlDialog *> Windows() const
    {
        const QList<TNewControlDialog *> found = form->findChildren<TNewControlDialog *>();
        return std::vector<TNewControlDialog *>(found.begin(), found.end());
    }
    TNewControlDialog *WindowOf(TModule *module) const
    {
        for (TNewControlDialog *window : Windows())
            if (window->Module() == module)
                return window;
        return nullptr;
    }

    // Opens the module's live-control window through "&Piloter" and goes
    // back to the main window, the live-control window staying open over it.
    TNewControlDialog *OpenThenBackToTheMainWindow(TModule *module)
    {
        SelectModule(module);
        EXPECT_TRUE(Run("actOperateModule"));
        TNewControlDialog *window = WindowOf(module);
        if (!window) {
            ADD_FAILURE() << "no live-control window";
            return nullptr;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(BackToTheMainWindow());
        return window;
    }
    // The main window becomes the active window. (Its window handle counts
    // as active already while a window it owns is: wait for the widget.)
    bool BackToTheMainWindow()
    {
        form->show();
        form->activateWindow();
        return sim::SpinUntil([&] { return QApplication::activeWindow() == form.get(); }, 2000);
    }

    // Renames Node in the navigator as a person does: the rename command,
    // the new name typed over the old one, Enter.
    void RenameInTheNavigator(const NavigatorNode &node, const QString &typed)
    {
        TNavigator &navigator = *form->Navigator();
        if (const TChannel *channel = node.Channel())
            navigator.SelectChannelNode(channel);
        else
            navigator.SelectModuleNode(node.Module());
        navigator.Tree()->setFocus();
        navigator.Rename();
        QPointer<QLineEdit> editor = navigator.Tree()->findChild<QLineEdit *>();
        ASSERT_FALSE(editor.isNull());
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The tree stores the text and closes the editor on the next turns
        // of the event loop.
        ASSERT_TRUE(sim::SpinUntil([&] { return editor.isNull(); }, 2000));
    }

    TScopedShellFlags shellFlags;
    TTemporarySettings store;
    bool m_storeStarted = (store.Start(), true); // before the window reads the settings
    QTemporaryDir dir;
    TScriptedUiServices ui;
    TReportedErrors errors;
    TPtyInstallation bus;
    sim::LiveControl outputs{bus.installation};
    TLiveControlHooks m_previousHooks;
    std::unique_ptr<TMainForm> form;
};

TEST_F(LiveControlRoad, PiloterFollowsTheFactsAndOpensOneWindowPerModule)
{
    TModule *relays = Add(XRL4, 0x10);
    TModule *buttons = Add(XBT8B, 0x40);
    auto *sensor = dynamic_cast<TXTM1 *>(Add(XTM1, 0x28));
    TModule *gateway = Add(XGW1, 0x60);

    // Offline nothing can be operated.
    SelectModule(relays);
    EXPECT_FALSE(Enabled("actOperateModule"));
    EXPECT_FALSE(Enabled("actOperate"));
    bus.Connect(Project());
    EXPECT_FALSE(Enabled("actOperateModule")) << "not found on the bus yet";
    ConnectAndDetect();
    EXPECT_TRUE(Enabled("actOperateModule"));
    EXPECT_TRUE(Enabled("actOperate"));
    SelectModule(gateway);
    EXPECT_FALSE(Enabled("actOperateModule")) << "nothing to operate on a gateway";
    EXPECT_FALSE(Enabled("actOperate"));
    // A channel the window does not list: the thermostat's mirrored button.
    SelectChannels({sensor->Channels().GetItem(1)});
    EXPECT_FALSE(Enabled("actOperateChannel"));
    SelectChannels({ChannelAt(relays, 2)});
    EXPECT_TRUE(Enabled("actOperateChannel"));

    // A channel selection: the window of its module, with the whole selection.
    SelectChannels({ChannelAt(relays, 2), ChannelAt(relays, 0)});
    ASSERT_TRUE(Run("actOperate"));
    ASSERT_EQ(Windows().size(), 1u);
    TNewControlDialog *window = WindowOf(relays);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(window->SelectedChannels().GetCount(), 2);
    EXPECT_EQ(form->SelectionCommands()->OperatedModules(), std::vector<TModule *>{relays});
    // Operating it reaches the relays.
    auto *relayPanel = dynamic_cast<TRelaySimulationOperationDialog *>(window->Panel(QStringLiteral("ISimulatableRelay")));
    ASSERT_NE(relayPanel, nullptr);
    bus.installation.ClearLogs();
    Click(relayPanel->btnOn);
    ASSERT_TRUE(bus.installation.WaitForReceived(1));
    EXPECT_EQ(Describe(bus.installation.Received().front().frame), "F8 10: 02 05");

    // A second "&Piloter" for the same module opens nothing.
    SelectModule(relays);
    ASSERT_TRUE(Run("actOperateModule"));
    SelectChannels({ChannelAt(relays, 1)});
    ASSERT_TRUE(Run("actOperateChannel"));
    EXPECT_EQ(Windows().size(), 1u);
    EXPECT_EQ(window->SelectedChannels().GetCount(), 2);

    // The module command on a module with a hub: the hub preselected.
    SelectModule(buttons);
    ASSERT_TRUE(Run("actOperateModule"));
    TNewControlDialog *second = WindowOf(buttons);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->SelectedChannels().GetCount(), 1);
    EXPECT_EQ(second->SelectedChannels().GetItem(0)->GetTypeId(), chHub);
    EXPECT_EQ(second->Keys(), (QStringList{"IProgramSteps", "IClockAlarms", "ISunriseSunset"}));

    // Closing a window lets its module be operated again.
    QPointer<TNewControlDialog> closing = window;
    window->close();
    ASSERT_TRUE(sim::SpinUntil([&] { return closing.isNull(); }, 2000));
    EXPECT_EQ(form->SelectionCommands()->OperatedModules(), std::vector<TModule *>{buttons});
    SelectModule(relays);
    ASSERT_TRUE(Run("actOperateModule"));
    EXPECT_EQ(Windows().size(), 2u);
}

TEST_F(LiveControlRoad, ClosingTheProjectClosesEveryWindowAtOnce)
{
    TModule *relays = Add(XRL4, 0x10);
    TModule *buttons = Add(XBT8B, 0x40);
    ConnectAndDetect();
    SelectChannels({ChannelAt(relays, 0)});
    ASSERT_TRUE(Run("actOperateChannel"));
    SelectChannels({ChannelAt(buttons, 1), ChannelAt(buttons, 2)});
    ASSERT_TRUE(Run("actOperateChannel"));
    ASSERT_EQ(Windows().size(), 2u);
    QPointer<TNewControlDialog> first = WindowOf(relays);
    QPointer<TNewControlDialog> second = WindowOf(buttons);

    // No question: the project is unchanged since it was created... unless
    // the scan changed it; answer "Non" then.
    if (Project().IsModified())
        ui.Answer(mrNo);
    ASSERT_TRUE(form->Commands()->CloseProject());
    // Freed before the modules went, not on a later turn.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(form->SelectionCommands()->OperatedModules().empty());
    EXPECT_EQ(Project().Modules().GetCount(), 0);
    sim::SpinUntil([] { return false; }, 30);
}

TEST_F(LiveControlRoad, RemovingAModuleClosesItsWindowOnly)
{
    TModule *relays = Add(XRL4, 0x10);
    TModule *buttons = Add(XBT8B, 0x40);
    ConnectAndDetect();
    SelectModule(relays);
    ASSERT_TRUE(Run("actOperateModule"));
    SelectChannels({ChannelAt(buttons, 1)});
    ASSERT_TRUE(Run("actOperateChannel"));
    QPointer<TNewControlDialog> relayWindow = WindowOf(relays);
    QPointer<TNewControlDialog> buttonWindow = WindowOf(buttons);
    ASSERT_FALSE(relayWindow.isNull());
    ASSERT_FALSE(buttonWindow.isNull());

    form->RemoveModule(buttons);
    ASSERT_TRUE(sim::SpinUntil([&] { return buttonWindow.isNull(); }, 2000));
    EXPECT_FALSE(relayWindow.isNull());
    EXPECT_EQ(form->SelectionCommands()->OperatedModules(), std::vector<TModule *>{relays});
    // A report of the bus for the removed module's address reaches nothing.
    sim::LiveControl::Press(bus.installation, 0x40, 0x01);
    sim::SpinUntil([] { return false; }, 30);

    // The main window goes with a window still open.
    form.reset();
    EXPECT_TRUE(relayWindow.isNull());
}

// A channel renamed in the navigator while its window is open: the tile
// shows the new name at once, whole or elided to the tile with "…", and
// whole as its tooltip.
TEST_F(LiveControlRoad, ATileFollowsARenameInTheNavigator)
{
    TModule *relays = Add(XRL4, 0x10);
    ConnectAndDetect();
    TChannel *channel = ChannelAt(relays, 1);
    SelectChannels({channel});
    ASSERT_TRUE(Run("actOperateChannel"));
    TNewControlDialog *window = WindowOf(relays);
    ASSERT_NE(window, nullptr);
    TControlDialogChannel *tile = window->Tile(channel);
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->lblName->toolTip(), channel->GetCaption());

    const struct
    {
        const char *Typed;
        bool Elided;
    } cases[] = {{"Lampe salon", false}, {"WWWWWWWWWWWWWWWW", true}, {"Lustre", false}};
    // The user goes back to the main window; the live-control window stays
    // open over it.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TNavigator &navigator = *form->Navigator();
    navigator.RebuildNavigator();
    ASSERT_TRUE(navigator.ViewIndexOf(NavigatorNode::ForChannel(channel)).isValid());
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.Typed);
        SCOPED_TRACE(c.Typed);
        ASSERT_NO_FATAL_FAILURE(RenameInTheNavigator(NavigatorNode::ForChannel(channel), typed));
        ASSERT_EQ(channel->GetCaption(), typed);

        QLabel *name = tile->lblName;
        EXPECT_EQ(name->toolTip(), typed);
        const QString shown = name->fontMetrics().elidedText(typed, Qt::ElideRight, name->contentsRect().width());
        EXPECT_EQ(name->text(), shown);
        EXPECT_EQ(name->text() != typed, c.Elided) << name->text().toStdString();
        if (c.Elided)
            SaveScreenshot(*window, "live-control-renamed-tile");
    }
}

TEST_F(LiveControlRoad, TheOpenerCanPutTheWindowOverAnotherWindow)
{
    TModule *relays = Add(XRL4, 0x10);
    ConnectAndDetect();
    QDialog overview(form.get());
    QWidget *window = form->SelectionCommands()->OpenOperateWindow(&overview, relays, {ChannelAt(relays, 1)});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &overview);
    EXPECT_EQ(form->SelectionCommands()->OperatedModules(), std::vector<TModule *>{relays});
    EXPECT_EQ(form->SelectionCommands()->OpenOperateWindow(form.get(), relays, {}), nullptr) << "one per module";
    QPointer<QWidget> open = window;
    // The project closes it as any other.
    if (Project().IsModified())
        ui.Answer(mrNo);
    ASSERT_TRUE(form->Commands()->CloseProject());
    EXPECT_TRUE(open.isNull());
}

// The main window's modal windows while live control is open (it stays on
// top of the other windows): each one opens above it, staying on top too
// while it runs, and keeps its modality over the main window; live control
// keeps its place. The same road for each kind the main window runs: the
// module editor of F6, the action dialog, a dialog of its own, a window of
// its registry, a message box and a file dialog of the program's services.
TEST_F(LiveControlRoad, TheMainWindowsModalWindowsOpenAboveIt)
{
    const TConfigFormRegistry editorsBefore = ConfigFormRegistry();
    RegisterConfigForms(ConfigFormRegistry());
    const TActionDialogFactory actionDialogsBefore = InstallActionDialogs();
    TModule *relays = Add(XRL4B, 0x10);
    ConnectAndDetect();
    TNewControlDialog *window = OpenThenBackToTheMainWindow(relays);
    ASSERT_NE(window, nullptr);
    TNavigator &navigator = *form->Navigator();
    navigator.RebuildNavigator();
    // The program's own boxes and file dialogs rather than scripted answers.
    TUiServices *scripted = SetUiServices(&QtUiServices());

    const struct
    {
        const char *Kind;
        const char *Dialog;
        std::function<void()> Open;
    } cases[] = {
        {"module editor (F6)", "TConfigFormXRL_V2",
         [&] {
             navigator.SelectModuleNode(relays);
             EXPECT_TRUE(Enabled("actConfigureModule"));
             QTest::keyClick(form.get(), Qt::Key_F6);
         }},
        {"action dialog", "TActionDialog",
         [&] {
             navigator.SelectChannelNode(ChannelAt(relays, 0));
             EXPECT_TRUE(Run("actAddAction"));
         }},
        {"remark (F4)", "TRemarkDialog",
         [&] {
             navigator.SelectModuleNode(relays);
             EXPECT_TRUE(Enabled("actEditRemark"));
             QTest::keyClick(form.get(), Qt::Key_F4);
         }},
        {"window of the registry", "TTreeLegendForm", [&] { form->Action(QStringLiteral("actLegend"))->trigger(); }},
        {"message box", "QMessageBox",
         [&] {
             Project().SetName(QStringLiteral("Maison modifiée"));
             form->Action(QStringLiteral("actCloseProject"))->trigger();
         }},
        {"file dialog", "QFileDialog", [&] { form->Action(QStringLiteral("actOpenProject"))->trigger(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        ASSERT_TRUE(BackToTheMainWindow());
        QString shown;
        bool onTop = false;
        Qt::WindowModality modality = Qt::NonModal;
        bool blocksTheMainWindow = false;
        OnNextModal<QDialog>([&](QDialog &dialog) {
            shown = QLatin1String(dialog.metaObject()->className());
            // What the window system is told of the window's stacking.
            onTop = dialog.windowHandle() && dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
            modality = dialog.windowModality();
            blocksTheMainWindow = QApplication::activeModalWidget() == &dialog
                                  && ModalOwnerOf(dialog) == form.get();
            if (auto *editor = qobject_cast<TConfigForm *>(&dialog))
                editor->CloseWith(mrCancel); // its only way out saves
            else
                dialog.reject();
        });
        c.Open();
        EXPECT_EQ(shown, QLatin1String(c.Dialog));
        EXPECT_TRUE(onTop) << "opened beneath the live-control window";
        EXPECT_EQ(modality, Qt::WindowModal);
        EXPECT_TRUE(blocksTheMainWindow);
        // Closed: the project and the live-control window stay open.
        EXPECT_TRUE(Project().GetOpened());
        EXPECT_EQ(WindowOf(relays), window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(sim::SpinUntil([&] { return QApplication::activeWindow() == form.get(); }, 2000))
            << "the main window did not get the focus back";
    }
    SetUiServices(scripted);
    SetActionDialogFactory(actionDialogsBefore);
    ConfigFormRegistry() = editorsBefore;
}

// The window's title and module label follow a rename of the module in the
// navigator: "Piloter 10. Salon"; and a new address of the module.
TEST_F(LiveControlRoad, TheTitleAndModuleLabelFollowARenameInTheNavigator)
{
    TModule *relays = Add(XRL4, 0x10);
    ConnectAndDetect();
    TNewControlDialog *window = OpenThenBackToTheMainWindow(relays);
    ASSERT_NE(window, nullptr);
    form->Navigator()->RebuildNavigator();
    for (const char *name : {"Salon", "Cuisine et salle a manger, plafond et suspensions"}) {
        const QString typed = QString::fromUtf8(name);
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(RenameInTheNavigator(NavigatorNode::ForModule(relays), typed));
        ASSERT_EQ(relays->GetCaption(), typed);
        const QString label = AddressToStr(0x10) + QStringLiteral(". ") + typed;
        EXPECT_EQ(window->lblModuleName->text(), label);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Piloter ") + label);
    }
    SaveScreenshot(*window, "live-control-renamed-module");
    // A new main address shows as well (the address manager's, say).
    relays->Addresses().SetAddress(0, 0x12);
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Piloter ") + AddressToStr(0x12) + QStringLiteral(". ") + relays->GetCaption());
}

// Records the name each change notification of a module and its channels
// finds, while it lives.
class TNotifiedNames
{
public:
    explicit TNotifiedNames(TModule &module) : m_module(module)
    {
        m_moduleLink.OnChange = [this](TModule *sender) { Names << sender->GetCaption(); };
        module.AddLink(&m_moduleLink);
        for (TChannel *channel : module.Channels()) {
            auto &link = m_channelLinks.emplace_back(channel, std::make_unique<TChannelLink>());
            link.second->OnChange = [this](TChannel *sender) { Names << sender->GetCaption(); };
            channel->AddLink(link.second.get());
        }
    }
    ~TNotifiedNames()
    {
        m_module.RemoveLink(&m_moduleLink);
        for (auto &[channel, link] : m_channelLinks)
            channel->RemoveLink(link.get());
    }
    TNotifiedNames(const TNotifiedNames &) = delete;
    TNotifiedNames &operator=(const TNotifiedNames &) = delete;

    QStringList Names;

private:
    TModule &m_module;
    TModuleLink m_moduleLink;
    std::vector<std::pair<TChannel *, std::unique_ptr<TChannelLink>>> m_channelLinks;
};

// A rename made in a module editor reaches the live-control window as one
// made in the navigator does: once the editor has saved, it notifies each
// module and channel it renamed. Name fields of each kind: a channel's that
// the editor sets when it closes (blind, sensor), one that it sets while it
// is typed (push button), and the module's (gateway: live control has
// nothing to operate there, so the notification alone is checked).
TEST_F(LiveControlRoad, ARenameInAModuleEditorReachesTheWindow)
{
    const TConfigFormRegistry editorsBefore = ConfigFormRegistry();
    RegisterConfigForms(ConfigFormRegistry());
    const struct
    {
        const char *Kind;
        TModuleType Type;
        std::uint8_t Address;
        int Build;
        const char *Field;
        bool Operable;
    } cases[] = {
        {"blind name", XSH2B, 0x20, 0x1800, "txtName", true},
        {"sensor name", XTM1, 0x28, 0x1800, "txtSensorName", true},
        {"push-button name", XBT8B, 0x40, 0x1800, "txtButton1", true},
        {"module name", XGW2, 0x60, 0x1908, "txtModuleName", false},
    };
    for (const auto &c : cases)
        AddModule(Project(), bus.installation, c.Type, c.Address, c.Build);
    ConnectAndDetect();
    TNavigator &navigator = *form->Navigator();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        TModule *module = Project().Modules().FindByAddress(c.Address);
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(CanOperateModuleLive(*module), c.Operable);
        const QPointer<TNewControlDialog> window = c.Operable ? OpenThenBackToTheMainWindow(module) : nullptr;
        ASSERT_EQ(window.isNull(), !c.Operable);
        TNotifiedNames notified(*module);
        const QString typed = QStringLiteral("Nouveau nom %1").arg(c.Address, 0, 16);
        OnNextModal<TConfigForm>([&](TConfigForm &editor) {
            // The module's answers to the editor's status request come first.
            sim::SpinUntil([] { return false; }, 100);
            notified.Names.clear();
            auto *field = editor.findChild<QLineEdit *>(QLatin1String(c.Field));
            if (!field) {
                ADD_FAILURE() << "no field " << c.Field;
            } else {
                field->setFocus();
                field->selectAll();
                QTest::keyClicks(field, typed);
            }
            editor.btnOK->click();
        });
        ASSERT_TRUE(BackToTheMainWindow());
        navigator.RebuildNavigator();
        navigator.SelectModuleNode(module);
        ASSERT_TRUE(Enabled("actConfigureModule"));
        QTest::keyClick(form.get(), Qt::Key_F6);

        TChannel *renamed = nullptr;
        for (TChannel *channel : module->Channels())
            if (channel->GetCaption() == typed)
                renamed = channel;
        ASSERT_TRUE(renamed || module->GetCaption() == typed) << "nothing renamed";
        EXPECT_TRUE(notified.Names.contains(typed))
            << "no notification after the rename: " << notified.Names.join(QLatin1Char('|')).toStdString();
        if (window && renamed) {
            TControlDialogChannel *tile = window->Tile(renamed);
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->lblName->toolTip(), typed);
        } else if (window) {
            EXPECT_EQ(window->lblModuleName->text(), AddressToStr(c.Address) + QStringLiteral(". ") + typed);
        }
        delete window.data();
    }
    ConfigFormRegistry() = editorsBefore;
}

// Pictures of the screen as a person sees it (xvfb-run with a window
// manager, TARNWELL_SCREENSHOTS set): the module editor opened with F6 over
// live control, then live control after the module was renamed.
TEST_F(LiveControlRoad, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    const TConfigFormRegistry editorsBefore = ConfigFormRegistry();
    RegisterConfigForms(ConfigFormRegistry());
    TModule *relays = Add(XRL4B, 0x10);
    ConnectAndDetect();
    form->resize(1000, 700);
    form->move(0, 0);
    TNewControlDialog *window = OpenThenBackToTheMainWindow(relays);
    ASSERT_NE(window, nullptr);
    TNavigator &navigator = *form->Navigator();
    navigator.RebuildNavigator();
    navigator.SelectModuleNode(relays);
    ASSERT_TRUE(Enabled("actConfigureModule"));
    OnNextModal<TConfigForm>([](TConfigForm &editor) {
        QTimer::singleShot(800, &editor, [&editor] {
            SaveScreenScreenshot("live-control-editor-above");
            editor.CloseWith(mrCancel);
        });
    });
    QTest::keyClick(form.get(), Qt::Key_F6);
    ASSERT_TRUE(BackToTheMainWindow());
    ASSERT_NO_FATAL_FAILURE(
        RenameInTheNavigator(NavigatorNode::ForModule(relays), QStringLiteral("Cuisine et salle a manger")));
    sim::SpinUntil([] { return false; }, 500);
    SaveScreenScreenshot("live-control-renamed-module-screen");
    ConfigFormRegistry() = editorsBefore;
}

} // namespace live_control_road_test
