#pragma once

// "AssistantRemplacementVariateur": replaces an old single dimmer (XDV1,
// XDV1C) by a newer one (XDV1D, XDV1E). Page 1 picks the old dimmer and the
// position of its TIME and MODE switches, page 2 the new dimmer, after which
// the conversion (TDimmerConversion) runs once and page 3 shows its log;
// page 4 offers to write the new dimmer's memory and to remove the old
// dimmer from the project, which the main window does when the wizard ends
// with OK.

#include <QWizard>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class TModule;
class TProject;
struct TProjectLink;

class TDimmerReplacementWizard : public QWizard
{
    Q_OBJECT
public:
    enum TPage { WizDefectiveModule, WizReplacementModule, WizComplete, WizSynchronize };

    explicit TDimmerReplacementWizard(TProject &project, QWidget *owner = nullptr);
    ~TDimmerReplacementWizard() override;

    // The results: the old and the new dimmer, and whether the old one is
    // to leave the project.
    TModule *OldDimmer() const { return m_oldDimmer; }
    TModule *NewDimmer() const { return m_newDimmer; }
    bool RemoveOldDimmer() const { return m_removeOldDimmer; }
    // The old dimmer when it is to leave the project, else null.
    TModule *ReplacedModule() const { return m_removeOldDimmer ? m_oldDimmer : nullptr; }

    bool validateCurrentPage() override;
    void accept() override;

    // The memory write at Finish (tests replace it): the memory transfer
    // dialog, whole memory.
    std::function<void(TModule &module)> WriteMemory;

    QComboBox *cbDefectiveModule = nullptr;
    QComboBox *cbMode = nullptr;
    QComboBox *cbTime = nullptr;
    QComboBox *cbReplacementModule = nullptr;
    QPlainTextEdit *memoLog = nullptr;
    QCheckBox *chkSynchronize = nullptr;
    QCheckBox *chkRemoveModule = nullptr;

private:
    void initializePage(int id) override;
    void Convert();
    TModule *SelectedModule(const QComboBox *box) const;
    void ModuleRemoved(TModule *module);

    TProject &m_project;
    std::vector<TModule *> m_oldDimmers;
    std::vector<TModule *> m_newDimmers;
    TModule *m_oldDimmer = nullptr;
    TModule *m_newDimmer = nullptr;
    bool m_removeOldDimmer = false;
    bool m_converted = false;
    std::unique_ptr<TProjectLink> m_projectLink;
};
