// The shared tab routine, the programs holder and the program's list of
// editors.

#include "ConfigFormTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ConfigForms.h"
#include "editors/ConfigFormClasses.h"
#include "editors/ConfigTabs.h"
#include "editors/ProgramsHeadForm.h"

#include "core/Enums.h"

#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace config_tabs_test {
namespace {

namespace {

// An editor that names itself, as a form's designer would.
class TNamedEditor : public QLabel
{
public:
    explicit TNamedEditor(QWidget *parent) : QLabel(QStringLiteral("editor"), parent)
    {
        setObjectName(QStringLiteral("ProgramStepFrame"));
    }
};

TEST(ConfigTabs, EachRoutineCallGivesAPageControlSheetWithItsEditor)
{
    QTabWidget pages;
    struct TCall
    {
        const char *Caption;
        const char *Expected;
    };
    const TCall calls[] = {{"", "Etapes de programme"}, {"Programme 2", "Programme 2"}};
    std::vector<QObject *> owned;
    for (const TCall &call : calls) {
        SCOPED_TRACE(call.Caption);
        auto tab = AddEditorTab(&pages, QString::fromUtf8(call.Caption), QStringLiteral("Etapes de programme"),
                                [](QWidget *sheet) { return new TNamedEditor(sheet); });
        static_assert(std::is_same_v<decltype(tab.Editor), TNamedEditor *>);
        ASSERT_TRUE(tab.Sheet && tab.Editor);
        const int index = pages.indexOf(tab.Sheet);
        ASSERT_GE(index, 0);
        EXPECT_EQ(pages.tabText(index), QString::fromUtf8(call.Expected));
        EXPECT_EQ(tab.Editor->parentWidget(), tab.Sheet);
        EXPECT_TRUE(tab.Editor->objectName().isEmpty()) << "several can sit on one dialog";
        EXPECT_TRUE(tab.Editor->isVisibleTo(tab.Sheet));
        owned.push_back(tab.Sheet);
        owned.push_back(tab.Editor);
    }
    // Both sheets and both editors belong to the page control, in creation order.
    EXPECT_EQ(OwnedComponents(&pages), owned);
    EXPECT_EQ(pages.count(), 2);

    // A freed sheet leaves the list with its editor.
    delete owned[0];
    EXPECT_EQ(OwnedComponents(&pages), (std::vector<QObject *>{owned[2], owned[3]}));
}

// The holder puts "Programmes" on the dialog's page control with an inner
// page control whose "Advanced" tab (English in every language) is the
// outer page control's sheet, and an inner page control on that.
TEST(ProgramsHeadForm, BuildsProgrammesWithAnAdvancedTabThatAdvancedModeShows)
{
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XBT8B, 0x21);
    QTabWidget pages;
    pages.addTab(new QWidget, QStringLiteral("Général"));
    auto *holder = new TProgramsHeadForm(&pages, module);
    EXPECT_EQ(holder->Module(), module);
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.tabText(1), QStringLiteral("Programmes"));
    EXPECT_EQ(pages.widget(1), holder->ProgramsSheet());
    QTabWidget *inner = holder->ProgramsPages();
    EXPECT_EQ(inner->parentWidget(), holder->ProgramsSheet());
    const int advanced = inner->indexOf(holder->AdvancedSheet());
    ASSERT_GE(advanced, 0);
    EXPECT_EQ(inner->tabText(advanced), QStringLiteral("Advanced"));
    EXPECT_EQ(holder->AdvancedPages()->parentWidget(), holder->AdvancedSheet());
    EXPECT_EQ(OwnedComponents(&pages),
              (std::vector<QObject *>{holder, holder->ProgramsSheet(), holder->AdvancedSheet()}));
    EXPECT_EQ(OwnedComponents(holder->ProgramsSheet()), std::vector<QObject *>{inner});
    EXPECT_EQ(TConfigForm::FindProgramsHeadFormIn(&pages), holder);

    for (const bool on : {false, true, false}) {
        holder->SetAdvancedMode(on);
        EXPECT_EQ(inner->isTabVisible(advanced), on);
    }
}

// Every editor of the program's list is one the chooser opens, each listed
// once; the registry holds exactly those.
TEST(ConfigFormClasses, RegisterConfigFormsFillsARegistryOnceForEachEditor)
{
    std::set<std::string> chooser;
    for (int type = 0; type < ModuleTypeCount; ++type)
        for (const int build : {0, 0x1350, 0x1351, 0x1907, 0x1908, 0xFFFF})
            if (const char *editor = ConfigFormClassFor(type, build))
                chooser.insert(editor);
    std::set<std::string> listed;
    for (const TConfigFormClass &editor : ConfigFormClasses()) {
        SCOPED_TRACE(editor.Name);
        EXPECT_TRUE(listed.insert(editor.Name).second) << "listed twice";
        EXPECT_EQ(chooser.count(editor.Name), 1u) << "an editor the chooser never opens";
        EXPECT_TRUE(editor.Factory);
    }
    TConfigFormRegistry registry;
    RegisterConfigForms(registry);
    for (const std::string &editor : chooser)
        EXPECT_EQ(registry.Find(editor) != nullptr, listed.count(editor) == 1) << editor;
    // The program's registry has them too (the test environment registered
    // them as the program does at start-up).
    for (const std::string &editor : listed)
        EXPECT_TRUE(ConfigFormRegistry().Find(editor)) << editor;
}

} // namespace

} // namespace
} // namespace config_tabs_test
