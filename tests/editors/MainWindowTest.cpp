// Editors opened from the main window: F6 on a module of an open project,
// and the markers of an open editor under the main window's marker switch.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "editors/HintImageFrame.h"

#include "app/dialogs/ConfigForms.h"
#include "app/shell/MainForm.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace main_window_test {
namespace {

namespace {

// The editor registered under the push-button class: a response-time part
// and a marker.
class TButtonsEditor : public TConfigForm
{
public:
    TButtonsEditor(QWidget *owner, TModule *module) : TConfigForm(owner, module)
    {
        auto *pages = Own(new QTabWidget(Client()));
        ClientLayout()->addWidget(pages);
        auto *sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("tsButtons"));
        new QVBoxLayout(sheet);
        pages->addTab(sheet, tr("Boutons"));
        Own(new TResponseTimePart(sheet, 2));
        marker = new THintImageFrame(sheet, QStringLiteral("hint_response_time"));
        sheet->layout()->addWidget(marker);
    }
    THintImageFrame *marker = nullptr;
};

class MainWindowTest : public ProjectTest
{
protected:
    MainWindowTest()
    {
        store.Start();
        if (const TConfigFormFactory *factory = ConfigFormRegistry().Find("TConfigFormXBT"))
            m_previous = *factory;
    }
    ~MainWindowTest() override
    {
        ConfigFormRegistry().Unregister("TConfigFormXBT");
        if (m_previous)
            ConfigFormRegistry().Register("TConfigFormXBT", *m_previous);
    }

    // The main window with a project of one push-button module at 0x21.
    TModule *OpenHouse(TMainForm &form)
    {
        TProject saved;
        saved.SetFileName(Path(QStringLiteral("house.tnp")));
        AddModule(saved, XBT8, "21", 5);
        EXPECT_TRUE(saved.SaveToFile());
        EXPECT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
        return form.Project().Modules().FindByAddress(0x21);
    }

    TTemporarySettings store;

private:
    std::optional<TConfigFormFactory> m_previous;
};

TEST_F(MainWindowTest, F6OpensTheRegisteredEditorOfTheSelectedModule)
{
    TMainForm form;
    TModule *buttons = OpenHouse(form);
    ASSERT_TRUE(buttons);
    int refreshes = 0;
    form.RefreshViews = [&refreshes] { ++refreshes; };
    form.Selection().Modules = {buttons};
    QAction *configure = form.Action(QStringLiteral("actConfigureModule"));
    ASSERT_TRUE(configure);

    RegisterConfigForm<TButtonsEditor>(ConfigFormRegistry(), "TConfigFormXBT");
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.UpdateActions();
    ASSERT_TRUE(configure->isEnabled());

    std::vector<TModule *> opened;
    std::vector<TProject *> projects;
    TShownWatcher<TConfigForm> watcher([&](TConfigForm &editor) {
        opened.push_back(editor.Module());
        projects.push_back(editor.Project());
        EXPECT_EQ(editor.parentWidget(), &form);
        EXPECT_EQ(editor.Parts().Count(), 1);
        QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
    });
    QTest::keyClick(&form, Qt::Key_F6);
    EXPECT_EQ(opened, std::vector<TModule *>{buttons});
    EXPECT_EQ(projects, std::vector<TProject *>{&form.Project()});
    EXPECT_EQ(refreshes, 1) << "closed with Fe&rmer";
}

// With ShowHintMarkers off an editor's markers start hidden; the main
// window's marker routine (what Ctrl+F12's command runs after switching
// the setting) reaches them in the open editor.
TEST_F(MainWindowTest, MarkersOfAnOpenEditorFollowTheMainWindowsSwitch)
{
    store.Settings().SetShowHintMarkers(false);
    TMainForm form;
    TModule *buttons = OpenHouse(form);
    ASSERT_TRUE(buttons);
    TButtonsEditor editor(&form, buttons);
    ASSERT_TRUE(editor.FormCreate());
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_FALSE(editor.marker->isVisible());
    for (const bool on : {true, false}) {
        store.Settings().SetShowHintMarkers(on);
        form.ApplyHintMarkers();
        EXPECT_EQ(editor.marker->isVisible(), on);
    }
    editor.CloseWith(mrOk);
}

} // namespace

} // namespace
} // namespace main_window_test
