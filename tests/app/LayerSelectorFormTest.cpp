// The group manager over the project's groups: rows mirror the list after
// every change, changes reach the handler installed before the window, and
// removing groups keeps every module in the group it was in.

#include "DialogTesting.h"
#include "ProjectTesting.h"
#include "app/dialogs/LayerSelectorForm.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace layer_selector_form_test {
namespace {

namespace {

class LayerSelectorTest : public ProjectTest
{
public:
    LayerSelectorTest()
    {
        for (const char *name : {"Rez", "Cave", "Étage", "Grenier", "Jardin"})
            project.Layers().Add(QString::fromUtf8(name));
        project.Layers().OnChange = [this](TLayers *sender) {
            EXPECT_EQ(sender, &project.Layers());
            ++earlierCalls;
        };
    }

    // "id|name|checked" per row.
    static QStringList Rows(const TLayerSelectorForm &form)
    {
        QStringList rows;
        const QAbstractItemModel *model = form.VTL->model();
        for (int r = 0; r < model->rowCount(); ++r)
            rows << QStringLiteral("%1|%2|%3")
                        .arg(model->index(r, 1).data().toString(), model->index(r, 2).data().toString(),
                             model->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? "x" : "-");
        return rows;
    }

    void SelectRows(TLayerSelectorForm &form, std::initializer_list<int> rows)
    {
        form.VTL->selectionModel()->clearSelection();
        for (int row : rows)
            form.VTL->selectionModel()->select(form.VTL->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    TProject project;
    int earlierCalls = 0;
};

} // namespace

TEST_F(LayerSelectorTest, ShowsTheGroupsAndEnablesEditAndRemoveOnlyWithASelection)
{
    project.Layers().GetItem(1)->SetVisible(false);
    earlierCalls = 0;
    TLayerSelectorForm form(project);
    QAbstractItemModelTester tester(form.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    form.show();
    EXPECT_EQ(Rows(form), (QStringList{"0|Rez|x", "1|Cave|-", "2|Étage|x", "3|Grenier|x", "4|Jardin|x"}));
    EXPECT_FALSE(form.btnEditLayer->isEnabled());
    EXPECT_FALSE(form.btnRemoveLayer->isEnabled());
    SelectRows(form, {2});
    EXPECT_TRUE(form.btnEditLayer->isEnabled());
    EXPECT_TRUE(form.btnRemoveLayer->isEnabled());
    EXPECT_EQ(form.btnAddLayer->toolTip(), QStringLiteral("Ajouter un nouveau groupe"));
    // Only the name can be edited.
    EXPECT_FALSE(form.Model()->flags(form.Model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(form.Model()->flags(form.Model()->index(0, 2)) & Qt::ItemIsEditable);
    SaveScreenshot(form, "group-manager");
}

TEST_F(LayerSelectorTest, AddRenameAndUncheckReachTheListAndTheEarlierHandler)
{
    TLayerSelectorForm form(project);
    QAbstractItemModelTester tester(form.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    form.show();
    earlierCalls = 0;

    QTest::mouseClick(form.btnAddLayer, Qt::LeftButton);
    EXPECT_EQ(earlierCalls, 1);
    ASSERT_EQ(project.Layers().GetCount(), 6);
    EXPECT_EQ(Rows(form).last(), QStringLiteral("5|Nouveau groupe|x"));
    EXPECT_TRUE(form.VTL->IsEditing());
    auto *editor = form.VTL->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Garage"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits, then the rebuild runs
    EXPECT_EQ(project.Layers().GetItem(5)->GetName(), QStringLiteral("Garage"));
    EXPECT_EQ(earlierCalls, 2);
    EXPECT_EQ(Rows(form).last(), QStringLiteral("5|Garage|x"));

    // Unchecking hides the group; the handler hears of it.
    const QModelIndex box = form.Model()->index(3, 0);
    const QRect cell = form.VTL->visualRect(box);
    QTest::mouseClick(form.VTL->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    EXPECT_FALSE(project.Layers().GetItem(3)->GetVisible());
    EXPECT_EQ(earlierCalls, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(form)[3], QStringLiteral("3|Grenier|-"));

    // Renaming from the edit button, on the first selected row.
    SelectRows(form, {4, 1});
    QTest::mouseClick(form.btnEditLayer, Qt::LeftButton);
    EXPECT_TRUE(form.VTL->IsEditing());
    EXPECT_EQ(form.VTL->currentIndex(), form.Model()->index(1, 2));
    // A change made elsewhere shows too.
    editor = form.VTL->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    project.Layers().GetItem(0)->SetName(QStringLiteral("Sous-sol"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(form)[0], QStringLiteral("0|Sous-sol|x"));
}

TEST_F(LayerSelectorTest, RemovingGroupsOneAndThreeKeepsEveryModuleInItsGroup)
{
    TModule *inRez = AddModule(project, XRL4, "20", 0x1020);
    TModule *inCave = AddModule(project, XRL4, "21", 0x1021);
    TModule *inEtage = AddModule(project, XRL4, "22", 0x1022);
    TModule *inGrenier = AddModule(project, XRL4, "23", 0x1023);
    TModule *inJardin = AddModule(project, XRL4, "24", 0x1024);
    inRez->SetLayer(0);
    inCave->SetLayer(1);
    inEtage->SetLayer(2);
    inGrenier->SetLayer(3);
    inJardin->SetLayer(4);

    TScriptedUiServices ui;
    TLayerSelectorForm form(project);
    QAbstractItemModelTester tester(form.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    form.show();
    earlierCalls = 0;

    // No removes nothing.
    ui.Answer(mrNo, QStringLiteral("Supprimer le(s) goupe(s) sélectionné(s)?"));
    SelectRows(form, {1, 3});
    QTest::mouseClick(form.btnRemoveLayer, Qt::LeftButton);
    EXPECT_EQ(project.Layers().GetCount(), 5);
    EXPECT_EQ(earlierCalls, 0);

    ui.Answer(mrYes);
    QTest::mouseClick(form.btnRemoveLayer, Qt::LeftButton);
    EXPECT_EQ(earlierCalls, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(form), (QStringList{"0|Rez|x", "1|Étage|x", "2|Jardin|x"}));
    EXPECT_FALSE(form.btnRemoveLayer->isEnabled());
    EXPECT_EQ(inRez->GetLayer(), 0);
    EXPECT_EQ(inCave->GetLayer(), 0);   // its group is gone
    EXPECT_EQ(inEtage->GetLayer(), 1);  // follows "Étage"
    EXPECT_EQ(inGrenier->GetLayer(), 0);
    EXPECT_EQ(inJardin->GetLayer(), 2); // follows "Jardin"
    EXPECT_EQ(project.Layers().GetItem(inJardin->GetLayer())->GetName(), QStringLiteral("Jardin"));
}

TEST_F(LayerSelectorTest, TheFormPutsTheEarlierHandlerBackWhenItGoes)
{
    {
        TLayerSelectorForm form(project);
        project.Layers().Add(QStringLiteral("x"));
        EXPECT_EQ(earlierCalls, 1);
    }
    // Queued rebuilds of a form that is gone run nowhere.
    project.Layers().Add(QStringLiteral("y"));
    QCoreApplication::processEvents();
    EXPECT_EQ(earlierCalls, 2);
}

} // namespace
} // namespace layer_selector_form_test
