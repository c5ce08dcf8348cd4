#pragma once

// The replace and copy dialog. In rtReplace ("Remplacer un module
// défectueux") the user picks a defective module on the left and the module
// that replaces it on the right; the replacement first takes the defective
// module's bus addresses (sent over the bus to a module with a dynamic
// address), and a second after it confirms them the replacement runs
// (TModuleReplacement). In rtCopy ("Copier un module") the configuration
// and actions of the module on the left are copied onto a module of the same
// type and build on the right. A module of the right list that the bus
// reports detected while the dialog is open is selected once.

#include <QDialog>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class TModule;
class TModuleListTree;
class TModuleReplacement;
class TProject;
struct TModuleLink;
struct TProjectLink;

enum TReplacementType { rtReplace, rtCopy };

class TReplacementDialog : public QDialog
{
    Q_OBJECT
public:
    // Milliseconds between the replacement taking the address and the
    // replacement itself.
    static constexpr int ReplaceDelay = 1000;

    explicit TReplacementDialog(TProject &project, QWidget *owner = nullptr);
    ~TReplacementDialog() override;

    TReplacementType GetReplacementType() const { return m_replacementType; }
    void SetReplacementType(TReplacementType value);
    TModule *GetDefectiveModule() const { return m_defectiveModule; }
    // What replaces and copies (tests reach its memory-write hook).
    TModuleReplacement &Replacement() { return *m_replacement; }

    void actRefreshExecute();
    void actReplaceModuleExecute();
    void actCopyModuleExecute();
    // The delay after the address was taken: the replacement runs.
    void tmrReplaceTimer();
    // The module waiting to take the defective module's address, or null.
    TModule *PendingReplacement() const { return m_pendingReplacement; }

    TModuleListTree *treeDefective = nullptr;
    TModuleListTree *treeReplacement = nullptr;
    QLabel *lblDefectiveTitle = nullptr;
    QLabel *lblReplacementTitle = nullptr;
    QCheckBox *chkShowOnlyUndetected = nullptr;
    QCheckBox *chkReplacementModulesAddressFF = nullptr;
    QLabel *lblSelectModule = nullptr;
    QLabel *lblNoToModules = nullptr;
    QLabel *lblReplaceExplanation = nullptr;
    QLabel *lblCopyExplanation = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnRefresh = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actReplaceModule = nullptr;
    QAction *actCopyModule = nullptr;
    QTimer *tmrReplace = nullptr;

private:
    void FillDefectiveTree();
    void FillReplacementTree();
    void UpdateVisibility();
    void UpdateActions();
    void DefectiveSelectionChanged();
    void ModuleDetected(TModule *module);
    void ModuleRemoved(TModule *module);
    void ReplacementAddressesChanged(TModule *module);
    void StopWaiting();

    TProject &m_project;
    TReplacementType m_replacementType = rtReplace;
    TModule *m_defectiveModule = nullptr;
    std::unique_ptr<TModuleReplacement> m_replacement;
    std::unique_ptr<TProjectLink> m_projectLink;
    std::unique_ptr<TModuleLink> m_addressLink;
    // The pair of a replacement under way.
    TModule *m_pendingDefective = nullptr;
    TModule *m_pendingReplacement = nullptr;
    bool m_detectionSelected = false;
};
