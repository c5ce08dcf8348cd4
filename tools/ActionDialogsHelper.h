#pragma once

// What the action dialog and the macro wizard share: the action tree, where
// the user picks the catalogue action (a TBrindoActionMap) a subject channel
// shall execute, grouped by category with a group of the most used actions;
// and the parameter grid, which shows the chosen action's parameters with
// their in-place editors and holds the three parameter values P1, P2, P3.
// The helper keeps no module state: its dialog reads the chosen map and
// P1..P3 from it and writes the action itself.
//
// Both views belong to the dialog; the helper gives each its item model,
// fills them and handles their signals. Editors are persistent: their controls stay over the value cells,
// GetP1..GetP3 end every editor first (the controls' states go into
// P1..P3), SetP1..SetP3 show the new values in every control.

#include "tools/PropertyEditorLink.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QMenu;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class TBrindo;
class TBrindoActionCategory;
class TBrindoActionMap;
class TBrindoActionParameter;
class TChannel;

class TActionDialogsHelper : public QObject
{
    Q_OBJECT

public:
    // The kinds of action-tree nodes.
    enum TActionNodeKind { ankAction = 0, ankCategory = 1, ankMostUsed = 2 };
    struct TActionNodeData
    {
        TActionNodeKind Kind = ankAction;
        const TBrindoActionCategory *Category = nullptr; // category nodes
        const TBrindoActionMap *Map = nullptr;           // action nodes
        std::array<int, 3> Defaults{};                   // action nodes: the map's parameter defaults
    };

    // The full numbers of the actions whose grid gets the display-only
    // "Durée" row of the panel's colour timer.
    static constexpr std::array<int, 7> ColourTimerActions{1704, 1710, 1804, 1809, 1814, 1819, 1824};
    // Blind modules below this build offer short blind delays only.
    static constexpr int LongBlindDelaysBuild = 6452;

    // Gives both views their models and binds the handlers (the views stay
    // the dialog's, the models are the helper's). Column headers are the
    // dialog's to set on ActionModel() and GridModel().
    TActionDialogsHelper(QTreeView *actionTree, QTreeView *parameterGrid, QObject *parent = nullptr);
    ~TActionDialogsHelper() override;

    // Fills the action tree with the actions of Subject (none: an empty
    // tree), by category or flat; keeps the chosen action and P1..P3 when
    // the action is offered again.
    void FillActions(TChannel *subject, bool showCategories);
    // Fills the action tree with the actions of every module of Project,
    // by category (the macro wizard).
    void FillProjectActions(const TBrindo &project);

    // The map of the first selected node when it is an action node, else null.
    const TBrindoActionMap *GetSelectedActionMap() const;
    // Selects the first action node of Map in tree order, with its parents
    // expanded; the grid then shows the map's parameters at their defaults.
    void SelectActionMap(const TBrindoActionMap *map);

    int GetP1() const { return GetP(0); }
    int GetP2() const { return GetP(1); }
    int GetP3() const { return GetP(2); }
    void SetP1(int value) { SetP(0, value); }
    void SetP2(int value) { SetP(1, value); }
    void SetP3(int value) { SetP(2, value); }
    // Ends every editor in row order: the controls' states go into P1..P3.
    void EndEditing() const;

    TChannel *Subject() const { return m_subject; }
    QTreeView *ActionTree() const { return m_actionTree; }
    QTreeView *ParameterGrid() const { return m_parameterGrid; }
    QStandardItemModel *ActionModel() const { return m_actionModel; }
    QStandardItemModel *GridModel() const { return m_gridModel; }
    int EditorCount() const { return static_cast<int>(m_editors.size()); }
    TBasePropertyEditLink *Editor(int index) const { return m_editors.at(static_cast<size_t>(index)).get(); }
    const TParameterRow &Row(int index) const { return *m_rows.at(static_cast<size_t>(index)); }

    // The data of a node of the action tree (any column of its row).
    static TActionNodeData NodeData(const QModelIndex &node);
    // Column 0 of an action node: the display name for the subject, wrapped
    // at blanks into lines of at most 60 characters when it is longer than
    // 60 and shorter than 70 characters.
    static QString ActionNodeText(const TBrindoActionMap &map, const TChannel *subject);
    // The hint of an action node: the description wrapped at 100 characters
    // and the line about the pop-up menu.
    static QString ActionNodeHint(const TBrindoActionMap &map);
    // Makes every action row as high as its text plus 5 pixels.
    void UpdateRowHeights();

    // The action tree's pop-up menu "pmAction" with its one item "Info",
    // offered on action rows only.
    QMenu *ActionMenu() const { return m_actionMenu; }
    // The local help page of the action descriptions in the program's
    // language, opened at the action's anchor.
    static QString ActionHelpFile();
    static QString ActionHelpAnchor(int fullNumber);
    static void OpenActionInfo(int fullNumber);

signals:
    // After the chosen action changed and the grid was rebuilt.
    void ActionChanged();

private:
    int GetP(int index) const;
    void SetP(int index, int value);
    void ClearActionTree();
    // Sorts every level: the group first, then categories by id and actions
    // by full number; collapses everything.
    void SortAndCollapse();
    // Adds an action node of Map under Parent (the root when null).
    QStandardItem *AddActionNode(QStandardItem *parent, const TBrindoActionMap *map);
    QStandardItem *AddCategoryNode(const TBrindoActionCategory *category);
    void ActionTreeChange(const QModelIndex &node);
    void DropEditors();
    void RebuildGrid();
    void AddParameterRows(const TBrindoActionParameter &parameter, int *value);
    void AddRow(TBrindoActionParameterType type, const QString &name, int *value, const QString &hint);
    void ActionMenuRequested(const QPoint &position);

    QTreeView *m_actionTree;
    QTreeView *m_parameterGrid;
    QStandardItemModel *m_actionModel;
    QStandardItemModel *m_gridModel;
    // P1..P3; mutable because reading them ends the editors first.
    mutable std::array<int, 3> m_p{};
    TChannel *m_subject = nullptr;
    std::vector<std::unique_ptr<TParameterRow>> m_rows;
    std::vector<std::unique_ptr<TBasePropertyEditLink>> m_editors;
    QMenu *m_actionMenu = nullptr;
    int m_menuFullNumber = 0;
};
