/*
 * Keeps the list of model classes with their layout tables and helps to check those tables.
 * Register hands the creator and layouts to the module factory and mirrors the layouts in one
 * process-wide list, which All and LayoutsOf read. TScopedModelRegistration changes the factory
 * and that list together and puts both back when it is destroyed, so scopes for the same type must
 * end in reverse order of their start.
 */
#include "models/ModelRegistry.h"

#include <QString>
#include <algorithm>
#include <cstddef>

std::vector<int> LayoutCheckBuilds(TBuildLayouts layouts)
{
    std::vector<int> builds{0, 0xFFFF};
    for (const TBuildLayout &layout : layouts) {
        // The build just below a threshold still uses the previous layout. Thresholds 0, 6408 and
        // 6472 give 0, 6407, 6408, 6471, 6472 and 65535; the guard keeps -1 out for threshold 0.
        if (layout.FirstBuild > 0)
            builds.push_back(layout.FirstBuild - 1);
        builds.push_back(layout.FirstBuild);
    }
    std::sort(builds.begin(), builds.end());
    // unique drops only neighbouring duplicates, so the sort has to come first.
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
    // Created on first use, so the list exists whenever the first registration happens.
    static std::vector<TModelClass> classes;
    return classes;
}

} // namespace

void TModelClasses::Register(TModuleType type, TModuleCreator creator, TBuildLayouts layouts)
{
    TModuleFactory::RegisterModelClass(type, creator);
    TModuleFactory::RegisterBuildLayouts(type, layouts);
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

TScopedModelRegistration::TScopedModelRegistration(TModuleType type, TModuleCreator creator, TBuildLayouts layouts)
    : m_creator(type, creator), m_type(type),
      m_previousFactoryLayouts(TModuleFactory::RegisterBuildLayouts(type, creator ? layouts : TBuildLayouts()))
{
    auto &classes = Classes();
    const auto it = std::find_if(classes.begin(), classes.end(), [type](const TModelClass &c) { return c.Type == type; });
    if (it != classes.end()) {
        m_wasRegistered = true;
        // The position is saved as an index because erase and push_back can invalidate iterators.
        m_previousPlace = static_cast<size_t>(it - classes.begin());
        m_previousLayouts = it->Layouts;
        if (creator)
            it->Layouts = layouts;
        else
            classes.erase(it);
    } else if (creator) {
        classes.push_back({type, layouts});
    }
}

// The creator comes back afterwards, with m_creator.
TScopedModelRegistration::~TScopedModelRegistration()
{
    TModuleFactory::RegisterBuildLayouts(m_type, m_previousFactoryLayouts);
    auto &classes = Classes();
    const TModuleType type = m_type;
    std::erase_if(classes, [type](const TModelClass &c) { return c.Type == type; });
    if (m_wasRegistered) {
        // Clamped, since the list may have become shorter than the saved index while the scope
        // lived.
        const auto place = classes.begin() + static_cast<std::ptrdiff_t>(std::min(m_previousPlace, classes.size()));
        classes.insert(place, {m_type, m_previousLayouts});
    }
}
