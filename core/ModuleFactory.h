#pragma once

#include "core/BuildLayouts.h"
#include "core/Enums.h"

#include <memory>

class TModule;

using TModuleCreator = std::unique_ptr<TModule> (*)();

// Creates the model object of a module type. Every model class registers its
// creator once at start-up (RegisterModelClasses, models/ModelRegistry.h); a supported type without a
// registered class gets a TPlainModule, which keeps its memory image.
class TModuleFactory
{
public:
    // The new module with no engine, or nil for a type the support filter
    // refuses or an ordinal above 67. Never raises for the type.
    static std::unique_ptr<TModule> CreateModule(int typeId);
    // A module of Source's type holding a copy of Source (build, serial
    // number, both images, addresses, caption, layer, remark, terminator); it
    // belongs to no engine. Nil when the type is refused at this moment:
    // callers must not hand that on.
    static std::unique_ptr<TModule> CloneModule(const TModule &source);

    // Puts Creator (nil: none) in place for TypeId; returns the creator it
    // replaces.
    static TModuleCreator RegisterModelClass(TModuleType typeId, TModuleCreator creator);
    static bool HasModelClass(TModuleType typeId);

    // The build layouts of the type's model class (empty: none known), for
    // the module object itself: a save after a build change merges with the
    // image as read only within one layout. Registering returns the layouts
    // it replaces.
    static TBuildLayouts RegisterBuildLayouts(TModuleType typeId, TBuildLayouts layouts);
    static TBuildLayouts BuildLayoutsOf(TModuleType typeId);
};

// Puts Creator (nil: none, so the type becomes a TPlainModule) in place of
// the creator registered for Type while it lives, and the previous one back
// when it goes. For tests that need a type without its class, or with a
// deliberately broken one; guards of one type end in reverse order.
class TScopedModelClass
{
public:
    TScopedModelClass(TModuleType type, TModuleCreator creator)
        : m_type(type), m_previous(TModuleFactory::RegisterModelClass(type, creator))
    {
    }
    ~TScopedModelClass() { TModuleFactory::RegisterModelClass(m_type, m_previous); }
    TScopedModelClass(const TScopedModelClass &) = delete;
    TScopedModelClass &operator=(const TScopedModelClass &) = delete;

private:
    TModuleType m_type;
    TModuleCreator m_previous;
};
