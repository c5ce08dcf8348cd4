#pragma once

// Start-up shared by the fuzz targets of the module models: an application
// object, the core unit (checksum routine, catalogues, model classes), and
// the builds worth trying per registered class.

#include "core/CoreUnit.h"
#include "core/ModuleInfo.h"
#include "models/ModelRegistry.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <memory>
#include <vector>

struct TFuzzedClass
{
    TModuleType Type;
    std::vector<int> Builds;
};

// Once per process; the registered classes with their builds.
inline const std::vector<TFuzzedClass> &StartModelFuzzing()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> application;
    static std::vector<TFuzzedClass> classes;
    if (!application) {
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        InitializeCoreUnit();
        AllowUnreleasedModules = true;
        for (const TModelClass &c : TModelClasses::All())
            classes.push_back({c.Type, LayoutCheckBuilds(c.Layouts)});
    }
    return classes;
}
