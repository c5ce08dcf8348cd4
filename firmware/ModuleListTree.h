#pragma once

// The module lists of the replacement windows: one row per module with its
// caption, main address (in the address notation in force), the model name
// of its type and, when asked for, its build; the module's picture; sorting
// on the clicked column by caption (without regard to case), main address,
// type or build.

#include <QTreeWidget>
#include <vector>

class TModule;

class TModuleListTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TModuleListTree(bool withBuild, QWidget *parent = nullptr);

    void SetModules(const std::vector<TModule *> &modules);
    // The module of a row (null for none).
    static TModule *ModuleOf(const QTreeWidgetItem *item);
    QTreeWidgetItem *FindRow(const TModule *module) const;
    std::vector<TModule *> Modules() const;
    // The modules of the selected rows.
    std::vector<TModule *> SelectedModules() const;
};
