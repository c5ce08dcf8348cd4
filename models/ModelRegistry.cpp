#include "models/ModelRegistry.h"

#include <QString>
#include <algorithm>

int LayoutIndexOf(TBuildLayouts layouts, int build)
{
    int index = 0;
    for (size_t i = 0; i < layouts.size(); ++i)
        if (layouts[i].FirstBuild <= build)
            index = static_cast<int>(i);
    return index;
}

std::vector<int> LayoutCheckBuilds(TBuildLayouts layouts)
{
    std::vector<int> builds{0, 0xFFFF};
    for (const TBuildLayout &layout : layouts) {
        if (layout.FirstBuild > 0)
            builds.push_back(layout.FirstBuild - 1);
        builds.push_back(layout.FirstBuild);
    }
    std::sort(builds.begin(), builds.end());
    builds.erase(std::unique(builds.begin(), builds.end()), builds.end());
    return builds;
}

QString LayoutTableProblem(TBuildLayouts layouts)
{
    if (layouts.empty())
        return QStringLiteral("no build layout table");
    if (layouts.front().FirstBuild != 0)
        return QStringLiteral("the first layout starts at build %1, not 0").arg(layouts.front().FirstBuild);
    for (size_t i = 1; i < layouts.size(); ++i)
        if (layouts[i].FirstBuild <= layouts[i - 1].FirstBuild)
            return QStringLiteral("layout \"%1\" does not start above \"%2\"")
                .arg(QString::fromUtf8(layouts[i].Name), QString::fromUtf8(layouts[i - 1].Name));
    return {};
}

namespace {

std::vector<TModelClass> &Classes()
{
    static std::vector<TModelClass> classes;
    return classes;
}

} // namespace

void TModelClasses::Register(TModuleType type, TModuleCreator creator, TBuildLayouts layouts)
{
    TModuleFactory::RegisterModelClass(type, creator);
    auto &classes = Classes();
    const auto it = std::find_if(classes.begin(), classes.end(), [type](const TModelClass &c) { return c.Type == type; });
    if (it != classes.end())
        it->Layouts = layouts;
    else
        classes.push_back({type, layouts});
}

const std::vector<TModelClass> &TModelClasses::All()
{
    return Classes();
}

TBuildLayouts TModelClasses::LayoutsOf(TModuleType type)
{
    for (const TModelClass &c : Classes())
        if (c.Type == type)
            return c.Layouts;
    return {};
}

void TModelClasses::Unregister(TModuleType type)
{
    TModuleFactory::RegisterModelClass(type, nullptr);
    std::erase_if(Classes(), [type](const TModelClass &c) { return c.Type == type; });
}
