#pragma once

// What the action-dialog tests share: modules of real models in a project,
// channels found by role, and the clicks a person gives the action tree.

#include "tools/ActionDialogsHelper.h"

#include "app/project/Project.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"

#include <QCoreApplication>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

constexpr int RecentBuild = 0x1A00;

inline TModule *AddModule(TProject &project, TModuleType type, const char *addresses, int build = RecentBuild)
{
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    module->Addresses().SetText(QString::fromLatin1(addresses));
    module->SetBuild(build);
    module->ResetToDefaults();
    module->SaveToMemory();
    TModule *added = module.get();
    project.Modules().Add(module.release());
    return added;
}

inline TChannel *FirstChannel(const TModule *module, const std::function<bool(const TChannel &)> &fits)
{
    for (TChannel *channel : module->Channels())
        if (fits(*channel))
            return channel;
    return nullptr;
}

inline TChannel *FirstOfType(const TModule *module, TChannelType type, int skip = 0)
{
    return FirstChannel(module, [&](const TChannel &c) { return c.GetTypeId() == type && skip-- == 0; });
}

inline const TBrindoActionMap *Map(int fullNumber)
{
    return ActionsLoader->GetActionMap(fullNumber);
}

// Every action node of Map in Tree (of any map when null), depth first.
inline std::vector<QModelIndex> ActionNodes(const QAbstractItemModel &model, const TBrindoActionMap *map,
                                            const QModelIndex &parent = {})
{
    std::vector<QModelIndex> nodes;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        const auto data = TActionDialogsHelper::NodeData(node);
        if (data.Kind == TActionDialogsHelper::ankAction && (!map || data.Map == map))
            nodes.push_back(node);
        const std::vector<QModelIndex> below = ActionNodes(model, map, node);
        nodes.insert(nodes.end(), below.begin(), below.end());
    }
    return nodes;
}

// The point of Node's row in Tree's viewport, its parents expanded and the
// row scrolled into view.
inline QPoint RowPoint(QTreeView &tree, const QModelIndex &node)
{
    for (QModelIndex parent = node.parent(); parent.isValid(); parent = parent.parent())
        tree.setExpanded(parent, true);
    tree.scrollTo(node);
    QCoreApplication::processEvents();
    return tree.visualRect(node).center();
}

// A person clicks the first row of Map in Tree (the tree must be visible).
inline void ClickAction(QTreeView &tree, const TBrindoActionMap *map, bool twice = false)
{
    const std::vector<QModelIndex> nodes = ActionNodes(*tree.model(), map);
    ASSERT_FALSE(nodes.empty()) << (map ? map->GetFullNumber() : 0);
    const QPoint at = RowPoint(tree, nodes.front());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
}
