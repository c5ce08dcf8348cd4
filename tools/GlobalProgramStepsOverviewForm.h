#pragma once

#include <QDialog>
#include <QFrame>
#include <vector>

class QLabel;
class QScrollArea;
class QTreeWidget;
class IPrograms;
class TModule;
class TProject;

// One module's program steps, grouped by step type. Step rows show fixed
// texts: this developer view tells how many steps each type holds, not what
// they do.
class TGlobalProgramStepDetailForm : public QFrame
{
    Q_OBJECT
public:
    // Raises an Exception "Module does not support Programs" for a module
    // without programs.
    TGlobalProgramStepDetailForm(QWidget *owner, TModule &module);

    TModule *Module() const { return m_module; }

    QLabel *pnlHeader = nullptr;
    QTreeWidget *VTPS = nullptr;

    // Node kinds of the tree (the data of column 0's UserRole).
    static constexpr int KindStepType = 0;
    static constexpr int KindStep = 1;

private:
    TModule *m_module;
    IPrograms *m_programs;
};

// "GlobalProgramStepsOverviewForm": one detail frame per project module
// with programs, in project order, in one scrolling column.
class TGlobalProgramStepsOverviewForm : public QDialog
{
    Q_OBJECT
public:
    TGlobalProgramStepsOverviewForm(QWidget *owner, TProject &project);

    const std::vector<TGlobalProgramStepDetailForm *> &Frames() const { return m_frames; }
    QScrollArea *framebarProgramSteps = nullptr;

private:
    std::vector<TGlobalProgramStepDetailForm *> m_frames;
};
