#pragma once

// The program-step editor of the second-generation modules: a frame with one
// tab per step type of the module (TProgramStepFrame), each holding the list
// of the steps whose channel belongs to that type (TConfigFrmProgramSteps).
// The list adds, edits, deletes and clears steps of the module's one shared
// step list through TProgramStepDialog_V2, and selects the module's active
// program live (command 0xB3). The editors change the step objects; the
// module encodes them when its configuration form closes.

#include "core/Module.h"

#include <QWidget>

#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QStandardItemModel;
class QTabWidget;
class QToolButton;
class QTreeView;
class IPrograms;
class TProgramStepType;
class TProgramStep_V2;

class TConfigFrmProgramSteps : public QWidget
{
    Q_OBJECT

public:
    // Raises "Module does not support Programs" for a module without programs.
    TConfigFrmProgramSteps(QWidget *owner, const TProgramStepType &stepType, TModule *module);
    ~TConfigFrmProgramSteps() override;

    const TProgramStepType &StepType() const { return m_stepType; }
    // The steps the list shows, in list order.
    const std::vector<TProgramStep_V2 *> &Rows() const { return m_rows; }
    bool Editable() const { return m_editable; }

    void RefreshSteps();
    void UpdateActions();
    // The text of Column (0 channel, 1 program, 2 recurrence, 3 action) for Step.
    QString VTPGetText(const TProgramStep_V2 &step, int column) const;

    void actAddProgramStepExecute();
    void actEditProgramStepExecute();
    void actDeleteProgramStepExecute();
    void actClearProgramStepsExecute();
    void cbActiveProgramChange(int index);

    QComboBox *cbActiveProgram = nullptr;
    QAction *actAddProgramStep = nullptr;
    QAction *actEditProgramStep = nullptr;
    QAction *actDeleteProgramStep = nullptr;
    QAction *actClearProgramSteps = nullptr;
    QLabel *imgInfo = nullptr;
    QTreeView *VTP = nullptr;
    QWidget *pnlInner = nullptr;
    QLabel *pnlTemp = nullptr;

private:
    void ModuleChanged();
    void SelectActiveProgram();
    // The selected step (first selected row), or null.
    TProgramStep_V2 *SelectedStep() const;
    // The type's channels that have an address, in channel order.
    std::vector<TChannel *> UsableChannels() const;
    bool Contains(const TProgramStep_V2 &step) const;

    TModule *m_module;
    IPrograms *m_programs;
    const TProgramStepType &m_stepType;
    TModuleLink m_moduleLink;
    bool m_editable = false;
    QStandardItemModel *m_model = nullptr;
    std::vector<TProgramStep_V2 *> m_rows;
};

class TProgramStepFrame : public QWidget
{
    Q_OBJECT

public:
    // Raises "Module does not support program steps" for a module without programs.
    TProgramStepFrame(QWidget *owner, TModule *module);

    QTabWidget *tabProgramSteps = nullptr;
    // One list per step type, in group order.
    const std::vector<TConfigFrmProgramSteps *> &Lists() const { return m_lists; }

private:
    std::vector<TConfigFrmProgramSteps *> m_lists;
};
