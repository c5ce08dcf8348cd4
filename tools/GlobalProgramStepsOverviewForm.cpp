/*
 * Builds a read-only picture of the program steps in a project, once, at construction. The dialog
 * walks the project's modules and makes a detail frame for each one that implements IPrograms; the
 * frame then fills its own tree with a row per step type and a child row per step. Nothing here
 * refreshes the trees afterwards, so later changes to the programs show only in a newly made
 * dialog.
 */
#include "tools/GlobalProgramStepsOverviewForm.h"

#include "app/project/Project.h"
#include "bus/Exception.h"
#include "catalogue/ProgramStepTypes.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"
#include "core/ProgramCollection.h"
#include "core/ProgramSteps.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

TGlobalProgramStepDetailForm::TGlobalProgramStepDetailForm(QWidget *owner, TModule &module)
    : QFrame(owner), m_module(&module), m_programs(dynamic_cast<IPrograms *>(&module))
{
    // The cast in the initializer list gives null for a module without programs; stopping here
    // keeps the code below free to use m_programs unchecked.
    if (!m_programs)
        throw Exception(QStringLiteral("Module does not support Programs"));
    setObjectName(QStringLiteral("GlobalProgramStepDetailForm"));
    setFrameShape(QFrame::StyledPanel);

    pnlHeader = new QLabel(module.GetFullCaption(), this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    QFont bold = pnlHeader->font();
    bold.setBold(true);
    pnlHeader->setFont(bold);
    pnlHeader->setAutoFillBackground(true);
    pnlHeader->setBackgroundRole(QPalette::Midlight);
    pnlHeader->setContentsMargins(6, 4, 6, 4);

    VTPS = new QTreeWidget(this);
    VTPS->setObjectName(QStringLiteral("VTPS"));
    VTPS->setHeaderLabels({QStringLiteral("Programme"), QStringLiteral("Canal"), QStringLiteral("Recurrence"),
                           QStringLiteral("Action")});
    // The first three columns get 100 pixels each and the action column 200.
    for (int c = 0; c < 3; ++c)
        VTPS->setColumnWidth(c, 100);
    VTPS->setColumnWidth(3, 200);
    VTPS->setSortingEnabled(true);
    VTPS->header()->setSectionsClickable(true);
    VTPS->setMinimumHeight(120);

    const TProgramStepGroup &group = m_programs->GetPrograms().Group();
    for (int t = 0; t < group.GetCount(); ++t) {
        const TProgramStepType *type = group.GetItem(t);
        // A type may have no step list at all, so null is tested before the count. Skipping empty
        // types means that a type row has at least one child.
        const TProgramSteps_V2 *steps = type->ProgramSteps();
        if (!steps || steps->GetCount() == 0)
            continue;
        auto *typeRow = new QTreeWidgetItem(VTPS);
        // The kind is kept in column 0's UserRole, so code that reads the tree can tell a type row
        // from a step row without looking at its depth.
        typeRow->setData(0, Qt::UserRole, KindStepType);
        for (int s = 0; s < steps->GetCount(); ++s) {
            auto *stepRow = new QTreeWidgetItem(typeRow, {QStringLiteral("Programma"), QStringLiteral("Kanaal"),
                                                          QStringLiteral("Herhaling"), QStringLiteral("Actie")});
            stepRow->setData(0, Qt::UserRole, KindStep);
        }
    }

    // Expansion applies to the rows present at the time of the call, so it follows the filling
    // loop.
    VTPS->expandAll();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlHeader);
    layout->addWidget(VTPS);
}

TGlobalProgramStepsOverviewForm::TGlobalProgramStepsOverviewForm(QWidget *owner, TProject &project)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("GlobalProgramStepsOverviewForm"));
    setWindowTitle(QStringLiteral("GlobalProgramStepsOverviewForm"));

    // Made without a parent, since the scroll area takes ownership in setWidget below. The frames
    // are children of this column and go with it; m_frames only points at them.
    auto *column = new QWidget;
    auto *frames = new QVBoxLayout(column);
    for (TModule *module : project.Modules()) {
        // The same test as in the frame's constructor, which would throw for such a module and end
        // the building of the whole dialog.
        if (!dynamic_cast<IPrograms *>(module))
            continue;
        auto *frame = new TGlobalProgramStepDetailForm(column, *module);
        frames->addWidget(frame);
        m_frames.push_back(frame);
    }
    // The stretch takes up spare height, so a few frames stay at the top instead of spreading out.
    frames->addStretch();

    framebarProgramSteps = new QScrollArea(this);
    framebarProgramSteps->setObjectName(QStringLiteral("framebarProgramSteps"));
    // Lets the column follow the width of the dialog rather than keep its own size.
    framebarProgramSteps->setWidgetResizable(true);
    framebarProgramSteps->setWidget(column);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(framebarProgramSteps);
    resize(620, 560);
}
