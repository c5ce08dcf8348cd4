#pragma once

// "Remplacer un module défectueux", the guided replacement: the defective
// module, then a module that can replace it (its own type or one that the
// compatibility table accepts), the position of the hardware switches when
// the defective module executes an action set on the hardware (action map
// 105), and an overview. The wizard changes nothing in the project: Finish
// only closes it.

#include "core/Enums.h"

#include <QWizard>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class TModule;
class TModuleListTree;
class TProject;

// The types accepted in place of a defective type besides its own.
std::vector<TModuleType> AcceptedReplacementTypes(TModuleType defective);
bool IsAcceptedReplacement(TModuleType defective, TModuleType replacement);
// Some channel of Module is the subject of an action that executes the
// action set on the hardware (action map 105).
bool HasHardwareSetAction(const TModule &module);

class TReplacementWizardDialog : public QWizard
{
    Q_OBJECT
public:
    enum TPage { pageChooseDefectiveModule, pageChooseReplacementModule, pageExecuteActionOnHardware, pageOverview };

    explicit TReplacementWizardDialog(TProject &project, QWidget *owner = nullptr);
    ~TReplacementWizardDialog() override;

    int nextId() const override;

    // The single selected row of each list, or null.
    TModule *DefectiveModule() const;
    TModule *ReplacementModule() const;

    void FillDefectiveList();
    void FillReplacementList();

    TModuleListTree *VTD = nullptr;
    QCheckBox *chkShowAll = nullptr;
    TModuleListTree *VTR = nullptr;
    QCheckBox *chkReplacementModulesAddressFF = nullptr;
    QLabel *lblDefectiveCaption = nullptr;
    QLabel *imgDefectiveType = nullptr;
    QLabel *lblHardwareText = nullptr;
    QComboBox *cbTime = nullptr;
    QComboBox *cbMode = nullptr;

private:
    void initializePage(int id) override;

    TProject &m_project;
};
