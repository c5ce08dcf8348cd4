#pragma once

// "Synchroniser le projet": reads the configuration memory of the ticked
// modules from the bus, or writes it to them, in one pass of the memory
// transfer dialog. The modules with a memory image are sorted into an active
// group, which can be synchronised (detected, not write-protected, not in
// their bootloader, a build the program knows), and an inactive group; the
// modules with unwritten changes come ticked. Opening encodes every listed
// module into its image first, so that the ticks show what a write would
// send. A warning panel points to the undetected modules, and a notice on
// memory-map differences comes once per opening until it is told not to.

#include "core/Enums.h"

#include <QDialog>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TApplicationSettings;
class TModule;
class TProject;
struct TProjectLink;

class TSynchronizationForm : public QDialog
{
    Q_OBJECT
public:
    // The kinds of tree rows (the data of role KindRole of column 0).
    enum TNodeKind { nkActiveGroup = 0, nkInactiveGroup = 1, nkActiveModule = 2, nkInactiveModule = 3 };
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int ModuleRole = Qt::UserRole + 2;

    TSynchronizationForm(TProject &project, TApplicationSettings &settings, QWidget *owner = nullptr);
    ~TSynchronizationForm() override;

    // The read and write commands: the ticked active modules go through one
    // memory transfer dialog; when it was shown, this window closes.
    void actReadExecute() { Synchronize(tmRead); }
    void actWriteExecute() { Synchronize(tmWrite); }
    void btnMoreInfoClick();

    // The module of a row (null for a group or a module that left the project).
    static TModule *ModuleOf(const QTreeWidgetItem *item);
    static int KindOf(const QTreeWidgetItem *item);
    QTreeWidgetItem *ActiveGroup() const { return m_activeGroup; }
    QTreeWidgetItem *InactiveGroup() const { return m_inactiveGroup; }
    // The row of Module, or null.
    QTreeWidgetItem *FindModuleRow(const TModule *module) const;

    QTreeWidget *treeModules = nullptr;
    QAction *actRead = nullptr;
    QAction *actWrite = nullptr;
    QPushButton *btnRead = nullptr;
    QPushButton *btnWrite = nullptr;
    QLabel *imgRead = nullptr;
    QLabel *imgWrite = nullptr;
    QCheckBox *chkWriteChanges = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *lblTitle = nullptr;
    QWidget *pnlWarning = nullptr;
    QLabel *lblWarning = nullptr;
    QPushButton *btnMoreInfo = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

public slots:
    void done(int result) override;

private:
    void BuildTree();
    void UpdateGroupTexts();
    void Synchronize(TTransferMode mode);
    // The notice on memory-map differences, at most once per opening.
    void FormActivate();
    void ModuleRemoved(TModule *module);

    TProject &m_project;
    TApplicationSettings &m_settings;
    QTreeWidgetItem *m_activeGroup = nullptr;
    QTreeWidgetItem *m_inactiveGroup = nullptr;
    bool m_noticeDone = false;
    bool m_building = false;
    std::unique_ptr<TProjectLink> m_projectLink;
};
