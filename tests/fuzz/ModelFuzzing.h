#pragma once

// Start-up shared by the fuzz targets of the module models: the core unit
// (checksum routine, catalogues, model classes) and the builds worth trying
// per registered class. No event loop runs: nothing here needs one.

#include "models/ModelClasses.h"
#include "core/ModuleInfo.h"
#include "models/ModelRegistry.h"

#include <QLoggingCategory>
#include <vector>

struct TFuzzedClass
{
    TModuleType Type;
    std::vector<int> Builds;
};

// Once per process; the registered classes with their builds.
inline const std::vector<TFuzzedClass> &StartModelFuzzing()
{
    static bool started = false;
    static std::vector<TFuzzedClass> classes;
    if (!started) {
        started = true;
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        InitializeModelUnit();
        AllowUnreleasedModules = true;
        for (const TModelClass &c : TModelClasses::All())
            classes.push_back({c.Type, LayoutCheckBuilds(c.Layouts)});
    }
    return classes;
}
