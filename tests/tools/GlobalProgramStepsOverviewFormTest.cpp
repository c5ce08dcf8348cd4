// The developer's overview of every module's program steps, by step type.

#include "ToolsTesting.h"

#include "app/DialogTesting.h"
#include "bus/Exception.h"
#include "catalogue/ProgramStepTypes.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "core/ProgramSteps.h"
#include "tools/GlobalProgramStepsOverviewForm.h"

#include <QLabel>
#include <QScrollArea>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace global_program_steps_overview_form_test {
namespace {

// Builds small in-memory projects and checks the program steps overview at two ends: no module
// with programs, and a mix of modules with and without. A module that implements IPrograms gets a
// frame even when it has no steps, while the relay modules get none. Within a frame the tree has a
// top row per step type and a child row per step. Programs() reaches a module's collection through
// a reference cast, so a module without IPrograms raises std::bad_cast instead of giving a null to
// check.
TProgramCollection &Programs(TModule *module)
{
    return dynamic_cast<IPrograms &>(*module).GetPrograms();
}

TEST(GlobalProgramStepsOverview, NoModuleWithProgramsGivesAnEmptyBar)
{
    TProject project;
    AddModule(project, XRL4, "10");
    TGlobalProgramStepsOverviewForm form(nullptr, project);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("GlobalProgramStepsOverviewForm"));
    EXPECT_TRUE(form.Frames().empty());
    EXPECT_TRUE(form.framebarProgramSteps->widget()->findChildren<TGlobalProgramStepDetailForm *>().isEmpty());

    TModule *relay = project.Modules().FindByAddress(0x10);
    // Built directly on a relay, the detail form throws, so the overview has to leave such modules
    // out before it creates a frame.
    EXPECT_THROW(TGlobalProgramStepDetailForm(nullptr, *relay), Exception);
}

TEST(GlobalProgramStepsOverview, RowsPerStepType)
{
    TProject project;
    TModule *empty = AddModule(project, XMS1, "20");
    AddModule(project, XRL4, "21");
    TModule *busy = AddModule(project, XRX4, "30");
    TProgramCollection &programs = Programs(busy);
    // Three Add() calls are enough for three steps under each step type, as the childCount()
    // checks below expect.
    for (int i = 0; i < 3; ++i)
        programs.Steps().Add();
    const int types = programs.Group().GetCount();
    // With zero types the loop over the tree would pass without checking anything.
    ASSERT_GT(types, 0);

    TGlobalProgramStepsOverviewForm form(nullptr, project);
    form.show();
    SaveScreenshot(form, "global-program-steps");
    // Three modules, two frames: the relay at 0x21 is skipped without leaving a gap.
    ASSERT_EQ(form.Frames().size(), 2u);
    TGlobalProgramStepDetailForm *first = form.Frames()[0];
    TGlobalProgramStepDetailForm *second = form.Frames()[1];
    EXPECT_EQ(first->Module(), empty);
    EXPECT_EQ(first->pnlHeader->text(), empty->GetFullCaption());
    EXPECT_EQ(first->VTPS->topLevelItemCount(), 0) << "no steps: an empty tree";

    EXPECT_EQ(second->Module(), busy);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << second->VTPS->headerItem()->text(c);
    EXPECT_EQ(headers.join(QLatin1Char('|')), QStringLiteral("Programme|Canal|Recurrence|Action"));
    ASSERT_EQ(second->VTPS->topLevelItemCount(), types);
    for (int t = 0; t < types; ++t) {
        QTreeWidgetItem *type = second->VTPS->topLevelItem(t);
        // Column 0 carries the row's kind under Qt::UserRole; a type row has no text there, so the
        // kind is what tells it from a step row.
        EXPECT_EQ(type->data(0, Qt::UserRole).toInt(), TGlobalProgramStepDetailForm::KindStepType);
        EXPECT_TRUE(type->text(0).isEmpty());
        ASSERT_EQ(type->childCount(), 3);
        for (int s = 0; s < 3; ++s) {
            QTreeWidgetItem *step = type->child(s);
            EXPECT_EQ(step->data(0, Qt::UserRole).toInt(), TGlobalProgramStepDetailForm::KindStep);
            EXPECT_EQ(QStringList({step->text(0), step->text(1), step->text(2), step->text(3)}).join(QLatin1Char('|')),
                      QStringLiteral("Programma|Kanaal|Herhaling|Actie"));
        }
    }
}

} // namespace
} // namespace global_program_steps_overview_form_test
