// The RF receiver, meteo station, keypad, gateway and relay-with-input
// editors are the program's own: F6 on such a module of an open project
// opens its editor through the chooser and the registry the program fills
// at start-up; a gateway below build 0x1908 has no editor.

#include "editors/ConfigFormXGW2.h"
#include "editors/ConfigFormXKY8.h"
#include "editors/ConfigFormXRL1D.h"
#include "editors/ConfigFormXRX4.h"
#include "editors/ConfigFormXRX8.h"
#include "editors/ConfigFormXWS1.h"

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"

#include "app/shell/MainForm.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace receiver_station_keypad_from_main_window_test {

// The constructor starts the temporary settings store before any test body runs, so it is already
// in place when a test builds its main window.
class ReceiverStationKeypadFromMainWindowTest : public ProjectTest
{
protected:
    ReceiverStationKeypadFromMainWindowTest() { store.Start(); }
    TTemporarySettings store;
    TScriptedUiServices ui;
};

TEST_F(ReceiverStationKeypadFromMainWindowTest, F6OpensTheEditorOfEachModule)
{
    // This project only produces the file. The modules under test are the ones the main window
    // loads from it, so pointers must come from form.Project().
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("house.tnp")));
    AddModule(saved, XRX4, "20", 0x20);
    AddModule(saved, XRX8, "28", 0x28);
    AddModule(saved, XWS1, "30", 0x30, 0x1A00);
    AddModule(saved, XKY8, "38", 0x38);
    AddModule(saved, XGW2, "40", 0x40, 0x1908);
    AddModule(saved, XRL1D, "48", 0x48);
    // The two XGW2 modules differ only in address and build, 0x1908 at 0x40 and 0x1907 at 0x50,
    // and so sit on both sides of the limit.
    AddModule(saved, XGW2, "50", 0x50, 0x1907);
    ASSERT_TRUE(saved.SaveToFile());

    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    struct Case
    {
        std::uint8_t address;
        const char *editorClass; // null: no editor
    };
    for (const Case c : {Case{0x20, "TConfigFormXRX4"}, Case{0x28, "TConfigFormXRX8"}, Case{0x30, "TConfigFormXWS1"},
                         Case{0x38, "TConfigFormXKY8"}, Case{0x40, "TConfigFormXGW2"}, Case{0x48, "TConfigFormXRL1D"},
                         Case{0x50, nullptr}}) {
        const std::string label = c.editorClass ? c.editorClass : "XGW2 at 0x1907";
        TModule *module = form.Project().Modules().FindByAddress(c.address);
        ASSERT_TRUE(module) << label;
        // The previous editor may have taken the activation, and a shortcut key reaches its action
        // only in an active window.
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The selection is set directly, so the actions are refreshed by hand before the enabled
        // state is read.
        form.Selection().Modules = {module};
        form.UpdateActions();
        ASSERT_EQ(form.Action(QStringLiteral("actConfigureModule"))->isEnabled(), c.editorClass != nullptr) << label;
        std::vector<std::string> opened;
        TShownWatcher<TConfigForm> watcher([&](TConfigForm &editor) {
            opened.push_back(editor.metaObject()->className());
            EXPECT_EQ(editor.Module(), module);
            EXPECT_EQ(editor.Project(), &form.Project());
            // The click is queued rather than made at once, so the editor finishes showing first.
            // With the editor as context object, the call is dropped if the editor is destroyed
            // earlier.
            QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
        });
        QTest::keyClick(&form, Qt::Key_F6);
        // Comparing the whole list also catches an editor opened twice, and for 0x50 it requires
        // that F6 opened nothing.
        EXPECT_EQ(opened, c.editorClass ? std::vector<std::string>{c.editorClass} : std::vector<std::string>{}) << label;
    }
}

} // namespace receiver_station_keypad_from_main_window_test
