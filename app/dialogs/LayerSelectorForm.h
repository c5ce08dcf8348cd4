#pragma once

// "Gestion des groupes": creates, renames, removes, shows and hides the
// project's groups. Created once at start-up, shown without blocking; it
// follows every change of the group list, from here or elsewhere, and hands
// each change on to the handler that was installed before it.

#include <QAbstractTableModel>
#include <QDialog>
#include <QIcon>
#include <QTreeView>
#include <functional>

class QToolButton;
class TLayers;
class TProject;

// One row per group: visible (check box), id, name (editable). Reads the
// groups by position; rows past the list's end show nothing until the
// next rebuild.
class TLayerListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TLayerListModel(TLayers &layers, QObject *parent = nullptr);

    // Takes the list's rows again.
    void Reset();
    // Removes the group at Row and its row.
    void RemoveRow(int row);

    static QString VTLGetText(const TLayers &layers, int row, int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool Exists(int row) const;

    TLayers &m_layers;
    int m_rows = 0;
    mutable QIcon m_visibleIcon; // the "shown" column's header icon, read once
};

// A tree view whose running edit can be ended from outside.
class TLayerTreeView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    // Commits and closes the editor that is open, if any.
    void EndEditNode();
    bool IsEditing() const { return state() == EditingState; }
};

class TLayerSelectorForm : public QDialog
{
    Q_OBJECT
public:
    TLayerSelectorForm(TProject &project, QWidget *owner = nullptr);
    // Puts the handler it found back.
    ~TLayerSelectorForm() override;

    // The list's change handler: the previous one first, then a rebuild
    // after the event at hand has returned (several changes, one rebuild).
    void LayersChanged(TLayers *sender);
    void ShowLayers();
    void btnAddLayerClick();
    void btnEditLayerClick();
    void btnRemoveLayerClick();
    void UpdateActions();

    QToolButton *btnEditLayer = nullptr;
    QToolButton *btnRemoveLayer = nullptr;
    QToolButton *btnAddLayer = nullptr;
    TLayerTreeView *VTL = nullptr;
    TLayerListModel *Model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Modules keep their group by position: after removing groups the later
    // groups' modules follow theirs, the removed groups' go to 0.
    void MendModuleLayers(const std::vector<int> &removed);

    TProject &m_project;
    TLayers &m_layers;
    std::function<void(TLayers *)> m_previousHandler;
    TLayerListModel *m_model = nullptr;
    bool m_rebuildPending = false;
    bool m_iconsSet = false;
};
