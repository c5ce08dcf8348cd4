#pragma once

// "Select a module": a list of the project's modules, optionally filtered by
// type, with modules left out by the caller and optional multiple selection
// by check boxes. It lists nothing until SetTypeFilter or ExcludeModule.

#include "core/Enums.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>
#include <vector>

class QPushButton;
class QTreeView;
class TModule;
class TModules;
class TProject;

// The rows of the module picker: one per listed module, with a check box in
// multiple selection.
class TModuleListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetModules(std::vector<TModule *> modules);
    void SetCheckable(bool value);
    TModule *ModuleAt(int row) const;
    bool IsChecked(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Column 0 the caption, column 1 the main address.
    static QString VTMGetText(const TModule &module, int column);
    // Column 0 the module's picture of that kind; other columns none.
    static QIcon VTMGetImageIndexEx(const TModule &module, int column, int kind);

private:
    std::vector<TModule *> m_modules;
    std::vector<bool> m_checked;
    bool m_checkable = false;
};

class TModuleSelectionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TModuleSelectionDialog(TProject &project, QWidget *owner = nullptr);
    ~TModuleSelectionDialog() override;

    // Empty: every type. Refills the list.
    void SetTypeFilter(TModuleTypes types);
    // Leaves Module out (by identity). Refills the list.
    void ExcludeModule(TModule *module);
    void SetMultiSelect(bool value);
    bool GetMultiSelect() const { return m_multiSelect; }
    // A new list that owns nothing, ordered by main address: the checked
    // modules in multiple selection, else the selected one; empty when none.
    std::unique_ptr<TModules> GetSelectedModules() const;

    void FillList();

    QTreeView *VTM = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TModuleListModel *Model() const { return m_model; }

private:
    TProject &m_project;
    TModuleTypes m_typeFilter;
    bool m_multiSelect = false;
    std::vector<TModule *> m_excluded;
    TModuleListModel *m_model = nullptr;
};
