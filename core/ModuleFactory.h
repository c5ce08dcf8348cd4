#pragma once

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

    static void RegisterModelClass(TModuleType typeId, TModuleCreator creator);
    static bool HasModelClass(TModuleType typeId);
};
