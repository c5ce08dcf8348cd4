#pragma once

// The model classes and the memory layouts each one knows.
//
// A model's memory map changes with the module's firmware build. Every model
// class keeps the builds at which its layout changes in one table of
// (first build, layout name) rows, oldest first, the first row starting at
// build 0; its decoder and encoder pick their layout from that table
// (LayoutIndexOf) so that the thresholds live in one place:
//
//   class TXGW1 : public TModule {
//   public:
//       static constexpr TBuildLayout BuildLayouts[] = {{0, "no image"}, {6408, "1024 bytes"}, {6472, "read 72"}};
//       ...
//   };
//
// A class that serves several types with different thresholds defines
// `static TBuildLayouts BuildLayoutsOf(TModuleType type)` instead.
//
// Registration (models/ModelClasses.cpp, one line per type):
//   RegisterModel<TXGW1, XGW1>();
// A class constructible from a TModuleType is built with its type, any other
// with its default constructor.

#include "core/BuildLayouts.h"
#include "core/Enums.h"
#include "core/ModuleFactory.h"

#include <QString>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

class TModule;

// The builds at which a layout table is worth checking: 0, each threshold T
// and T - 1, and the highest build (0xFFFF), ascending, each once.
std::vector<int> LayoutCheckBuilds(TBuildLayouts layouts);

// Why Layouts cannot serve as a layout table (empty when it can): rows
// present, the first at build 0, thresholds strictly ascending.
QString LayoutTableProblem(TBuildLayouts layouts);

struct TModelClass
{
    TModuleType Type;
    TBuildLayouts Layouts;
};

class TModelClasses
{
public:
    // Registers Creator with the module factory and remembers the layouts.
    static void Register(TModuleType type, TModuleCreator creator, TBuildLayouts layouts);
    // The registered model classes in registration order, each type once.
    static const std::vector<TModelClass> &All();
    // Empty for a type registered without layouts or not at all.
    static TBuildLayouts LayoutsOf(TModuleType type);
};

// Registers Creator with Layouts for Type in place of what was registered
// while it lives (a nil Creator takes the class away: the type leaves All()
// and the factory makes plain modules of it); the previous creator, layouts
// and place in All() come back when it goes. For tests that must see the
// model checks fail on a deliberately broken class, or need a type without
// its class.
class TScopedModelRegistration
{
public:
    TScopedModelRegistration(TModuleType type, TModuleCreator creator, TBuildLayouts layouts);
    ~TScopedModelRegistration();
    TScopedModelRegistration(const TScopedModelRegistration &) = delete;
    TScopedModelRegistration &operator=(const TScopedModelRegistration &) = delete;

private:
    TScopedModelClass m_creator;
    TModuleType m_type;
    bool m_wasRegistered = false;
    size_t m_previousPlace = 0;
    TBuildLayouts m_previousLayouts;
    TBuildLayouts m_previousFactoryLayouts;
};

template <typename TModel>
concept HasLayoutsPerType = requires(TModuleType type) {
    { TModel::BuildLayoutsOf(type) } -> std::convertible_to<TBuildLayouts>;
};

template <typename TModel, TModuleType Type>
void RegisterModel()
{
    TModuleCreator creator = []() -> std::unique_ptr<TModule> {
        if constexpr (std::is_constructible_v<TModel, TModuleType>)
            return std::make_unique<TModel>(Type);
        else
            return std::make_unique<TModel>();
    };
    TBuildLayouts layouts;
    if constexpr (HasLayoutsPerType<TModel>)
        layouts = TModel::BuildLayoutsOf(Type);
    else
        layouts = TBuildLayouts(TModel::BuildLayouts);
    TModelClasses::Register(Type, creator, layouts);
}
