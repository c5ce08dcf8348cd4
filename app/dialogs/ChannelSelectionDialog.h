#pragma once

// "Sélectionner un canal": the project's modules with their channels, a
// search field and the category filter, with single selection or check
// boxes. The tree is rebuilt each time the dialog is shown; the search text
// and the category boxes keep their state while the dialog lives.

#include "app/project/NavigatorNode.h"
#include "core/Enums.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TCategorySelectionFrame;
class TChannel;
class TChannelArray;
class TModule;
class TProject;

// The picker's tree: modules at the top level, their channels below. With
// check boxes a module's box is tri-state and sets and follows its channels'.
class TChannelTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    struct TModuleRow
    {
        TModule *Module = nullptr;
        std::vector<TChannel *> Channels;
        std::vector<bool> Checked;
    };

    using QAbstractItemModel::QAbstractItemModel;

    void SetRows(std::vector<TModuleRow> rows, bool checkable);
    const std::vector<TModuleRow> &Rows() const { return m_rows; }
    NavigatorNode NodeAt(const QModelIndex &index) const;
    bool IsChannelChecked(int moduleRow, int channelRow) const;
    Qt::CheckState ModuleCheckState(int moduleRow) const;
    int CheckedCount() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The handlers of the tree, by node.
    static QString VTGetText(const NavigatorNode &node, int column);
    static QIcon VTGetImageIndexEx(const NavigatorNode &node, int column, int kind);
    // Every module, and the channels that allow their name to be changed.
    static bool VTEditing(const NavigatorNode &node);
    // The new caption, then the module encodes it into its image, so that
    // the project sees the change.
    static void VTNewText(const NavigatorNode &node, const QString &text);

signals:
    // After every change of a check box.
    void CheckChanged();

private:
    std::vector<TModuleRow> m_rows;
    bool m_checkable = false;
};

// Visibility by search text and category filter, and the sort order of a
// header click.
class TChannelFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TChannelFilterProxy(QObject *parent = nullptr);

    void SetSearchText(const QString &text);
    void SetCategories(TModuleCategories categories);
    // Evaluates the visibility of every row again.
    void Refilter() { invalidateFilter(); }

    // Containment as the search means it: both texts upper-cased by the locale.
    static bool MatchesSearch(const QString &caption, const QString &search);
    // Column 0 captions by the locale (case-sensitive), column 1 main
    // addresses of modules and indexes of channels.
    static int VTCompareNodes(const NavigatorNode &a, const NavigatorNode &b, int column);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    const TChannelTreeModel *Tree() const;
    bool ModuleTextVisible(int moduleRow) const;

    QString m_search;
    TModuleCategories m_categories;
};

class TChannelSelectionDialog : public QDialog
{
    Q_OBJECT
public:
    // No action-type filtering; the category frame is hidden and lets every
    // category pass.
    explicit TChannelSelectionDialog(TProject &project, QWidget *owner = nullptr);
    // Lists only modules with a channel that can play ActionType; the frame
    // starts on the categories of that role.
    TChannelSelectionDialog(TProject &project, TActionType actionType, QWidget *owner = nullptr);
    static std::unique_ptr<TChannelSelectionDialog> CreateForActionType(TProject &project, TActionType actionType,
                                                                        QWidget *owner = nullptr);
    ~TChannelSelectionDialog() override;

    // The channels that may appear (not owned; the caller keeps the list
    // alive); null for every channel. Before showing.
    void SetAllowedChannels(const TChannelArray *list);
    // Before showing: the check boxes are given when the tree is filled.
    void SetMultiSelect(bool value);
    void SetSelectedChannel(TChannel *channel);
    // The first checked channel in multiple selection, else the selected one.
    TChannel *GetSelectedChannel() const;
    // The channel of the first selected row; null for a module row or none.
    TChannel *GetFirstSelectedChannel() const;
    // The checked channels, module by module, hidden ones included.
    std::unique_ptr<TChannelArray> GetCheckedChannels() const;
    // "Veuillez sélectionner un canal de destination", every category, modal.
    int ExecuteForDestination();

    TActionType GetActionType() const { return m_actionType; }
    bool GetMultiSelect() const { return m_multiSelect; }

    void FillTree();
    void ApplyFilter();

    QLabel *lblFilter = nullptr;
    QLineEdit *txtFilter = nullptr;
    QTreeView *VT = nullptr;
    TCategorySelectionFrame *Categories = nullptr;
    QLabel *pnlChannelCount = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TChannelTreeModel *Model() const { return m_model; }
    TChannelFilterProxy *Proxy() const { return m_proxy; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Build();
    void AddModuleNode(TModule *module, std::vector<TChannelTreeModel::TModuleRow> &rows) const;
    void ApplySelectedChannel();
    void VTChecked();
    bool FormCloseQuery(int result);

    TProject &m_project;
    TActionType m_actionType = atSubject;
    bool m_filterByActionType = false;
    bool m_multiSelect = false;
    const TChannelArray *m_allowed = nullptr;
    TChannel *m_selectedChannel = nullptr;
    TChannelTreeModel *m_model = nullptr;
    TChannelFilterProxy *m_proxy = nullptr;
};
