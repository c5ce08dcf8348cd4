#pragma once

// "Assistant pour macros": one action for many channel pairs at once. The
// first page picks the action and its parameters, the second ticks any
// number of initiators and subjects; the main window then creates the action
// on every subject for every initiator (each pair once, never a channel with
// itself). The main window may preset the wizard from a TBrindoActionMacro
// ("Monter tous les volets", say), with a fixed action and chosen or
// restricted channels.

#include "app/services/ActionDialogs.h"
#include "core/Enums.h"

#include <QWidget>
#include <QWizard>
#include <QWizardPage>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class TActionDialogsHelper;
class TCategorySelectionFrame;
class TChannel;
class TModule;
class TProject;

// One channel tree of the wizard with what goes with it: the counter, the
// category boxes, the name filter, ticking and unticking what is visible,
// collapsing and expanding, and showing only what is ticked. Module rows
// carry a three-state box that follows their channels.
class TChannelChoiceBox : public QWidget
{
    Q_OBJECT

public:
    // The node kinds, as item data of column 0.
    enum TNodeKind { nkModule = 1, nkChannel = 2 };

    TChannelChoiceBox(TProject &project, TActionType role, const QString &treeName, QWidget *parent = nullptr);

    // Every channel of the project that can play the role, is not disabled
    // and, when Allowed is given, is one of those; modules without such a
    // channel are left out. Ticks are lost. The filter is applied after.
    void Fill(const TChannelArray *allowed);
    // Ticks Channels (those in the tree); module boxes follow.
    void Tick(const TChannelArray &channels);
    // The ticked channels, in tree order.
    TChannelArray CheckedChannels() const;
    int CheckedCount() const;
    // Applies the category boxes, the name filter and "only the ticked".
    void ApplyFilter();
    // Ticks (or unticks) the visible channels of every visible module.
    void SetVisibleChecked(bool checked);

    // The texts of the tree: module rows caption, addresses, model code;
    // channel rows caption and "CH%d" (the module channel has no number).
    static QString NodeText(const TModule &module, int column);
    static QString NodeText(const TChannel &channel, int column);

    TModule *ModuleOf(const QStandardItem *item) const;
    TChannel *ChannelOf(const QStandardItem *item) const;
    QStandardItemModel *Model() const { return m_model; }

    // After every change of a tick.
    std::function<void()> OnCheckChange;

    QTreeView *Tree = nullptr;
    QLabel *Counter = nullptr;
    TCategorySelectionFrame *Categories = nullptr;
    QLineEdit *txtFilter = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnDeselectAll = nullptr;
    QPushButton *btnCollapse = nullptr;
    QPushButton *btnExpand = nullptr;
    QCheckBox *chkOnlySelected = nullptr;

private:
    void ItemChanged(QStandardItem *item);
    void UpdateModuleState(QStandardItem *module);
    void UpdateCounter();

    TProject &m_project;
    TActionType m_role;
    QStandardItemModel *m_model;
    bool m_updating = false;
};

// The arrow between "Initiateurs" and "Objets", labelled with the action.
class TActionArrowPanel : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    QString Text;
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

class TMultipleActionsDialog : public QWizard, public IMacroWizard
{
    Q_OBJECT

public:
    enum TPageId { ActionPage, ChannelPage };

    explicit TMultipleActionsDialog(TProject &project, QWidget *owner = nullptr);
    ~TMultipleActionsDialog() override;

    // IMacroWizard
    void LoadMacro(const TBrindoActionMacro &macro) override;
    // Prepares the pages (see the opening cases) and runs the wizard; mrOk
    // after "&Terminer", else mrCancel.
    int ShowModal() override;
    TChannelArray GetSelectedInitiators() const override;
    TChannelArray GetSelectedSubjects() const override;
    const TBrindoActionMap *GetActionMap() const override { return m_map; }
    int GetParameter1() const override { return m_p[0]; }
    int GetParameter2() const override { return m_p[1]; }
    int GetParameter3() const override { return m_p[2]; }

    bool IsMacroMode() const { return m_macroMode; }
    TActionDialogsHelper &Helper() const { return *m_helper; }

    // The pages' rules.
    bool CanGoNext() const;
    bool CanFinish() const;

    int nextId() const override;
    bool validateCurrentPage() override;
    void initializePage(int id) override;

    QWizardPage *pgAction = nullptr;
    QWizardPage *pgChannels = nullptr;
    QTreeView *VSTA = nullptr;
    QTreeView *VTP = nullptr;
    QSplitter *splActions = nullptr;
    TChannelChoiceBox *Initiators = nullptr;
    TChannelChoiceBox *Subjects = nullptr;
    QLabel *lblInitiators = nullptr;
    QLabel *lblSubjects = nullptr;
    TActionArrowPanel *pnlArrow = nullptr;

private:
    void BuildActionPage();
    void BuildChannelPage();
    void SplitterMoved();
    void ChecksChanged();
    void UpdateArrow();

    TProject &m_project;
    TActionDialogsHelper *m_helper = nullptr;
    bool m_macroMode = false;
    const TBrindoActionMap *m_map = nullptr;
    const TBrindoActionMap *m_subjectTreeMap = nullptr;
    std::array<int, 3> m_p{};
    TChannel *m_firstSubject = nullptr;
    QList<int> m_splitterSizes;
};
