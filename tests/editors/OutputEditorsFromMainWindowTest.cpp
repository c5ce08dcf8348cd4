// The dimmer, infrared and blind editors are the program's own: F6 on such
// a module of an open project opens its editor through the chooser and the
// registry the program fills at start-up.

#include "editors/ConfigFormXDV.h"
#include "editors/ConfigFormXIF8.h"
#include "editors/ConfigFormXSHB.h"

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

namespace output_editors_from_main_window_test {

// Settings are started in the constructor body, so the temporary store is running before a test
// body builds its TMainForm.
class OutputEditorsFromMainWindowTest : public ProjectTest
{
protected:
    OutputEditorsFromMainWindowTest() { store.Start(); }
    TTemporarySettings store;
};

TEST_F(OutputEditorsFromMainWindowTest, F6OpensTheEditorOfEachModule)
{
    // The project goes through a file: this object only writes house.tnp, and the editors later
    // get the modules the main window loaded from it, looked up by address.
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("house.tnp")));
    AddModule(saved, XDV4, "30", 0x30, 6421);
    AddModule(saved, XDV1D, "40", 0x40, 6421);
    AddModule(saved, XIF8, "10", 0x10);
    AddModule(saved, XSH2B, "50", 0x50, 6452);
    ASSERT_TRUE(saved.SaveToFile());

    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    struct Case
    {
        std::uint8_t address;
        const char *editorClass;
    };
    for (const Case c : {Case{0x30, "TConfigFormXDV4"}, Case{0x40, "TConfigFormXDV1D"}, Case{0x10, "TConfigFormXIF8"},
                         Case{0x50, "TConfigFormXSHB"}}) {
        TModule *module = form.Project().Modules().FindByAddress(c.address);
        ASSERT_TRUE(module) << c.editorClass;
        // The previous round showed an editor, so the main window is made active again before F6
        // is sent to it.
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Selection().Modules = {module};
        form.UpdateActions();
        ASSERT_TRUE(form.Action(QStringLiteral("actConfigureModule"))->isEnabled()) << c.editorClass;
        std::vector<std::string> opened;
        TShownWatcher<TConfigForm> watcher([&](TConfigForm &editor) {
            opened.push_back(editor.metaObject()->className());
            EXPECT_EQ(editor.Module(), module);
            EXPECT_EQ(editor.Project(), &form.Project());
            // The click is queued so that this callback returns before the editor closes. With the
            // editor as context object, the click is dropped if the editor is destroyed first.
            QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
        });
        QTest::keyClick(&form, Qt::Key_F6);
        // Comparing the whole list fails when no editor opened, when the class is wrong and when a
        // second one appeared.
        EXPECT_EQ(opened, std::vector<std::string>{c.editorClass});
    }
}

} // namespace output_editors_from_main_window_test
