/*
 * Builds modules by numeric type, using one table of creators and one of layout builders, both
 * indexed by type. Registration fills the tables; creation and lookup read them. Cloning goes
 * through creation, so a registered creator also decides the class of copies.
 */
#include "core/ModuleFactory.h"

#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/PlainModule.h"

#include <array>
#include <utility>

namespace {

std::array<TModuleCreator, ModuleTypeCount> &Creators()
{
    // Built on first call, so registration works even during static initialisation; the braces
    // leave each slot empty.
    static std::array<TModuleCreator, ModuleTypeCount> creators{};
    return creators;
}

std::array<TBuildLayouts, ModuleTypeCount> &Layouts()
{
    static std::array<TBuildLayouts, ModuleTypeCount> layouts{};
    return layouts;
}

} // namespace

std::unique_ptr<TModule> TModuleFactory::CreateModule(int typeId)
{
    if (!IsModuleTypeSupported(typeId) || typeId < 0 || typeId >= ModuleTypeCount)
        return nullptr;
    const auto type = static_cast<TModuleType>(typeId);
    std::unique_ptr<TModule> module;
    // An empty slot is not an error: the type gets a TPlainModule.
    if (const TModuleCreator creator = Creators()[type])
        module = creator();
    else
        module = std::make_unique<TPlainModule>(type);
    if (module && module->GetCaption().isEmpty())
        module->SetCaption(QString());
    return module;
}

std::unique_ptr<TModule> TModuleFactory::CloneModule(const TModule &source)
{
    // Null for a rejected type or a creator returning null.
    std::unique_ptr<TModule> copy = CreateModule(source.GetTypeId());
    if (copy)
        source.AssignTo(*copy);
    return copy;
}

TModuleCreator TModuleFactory::RegisterModelClass(TModuleType typeId, TModuleCreator creator)
{
    // Returns the previous creator, letting a caller restore it later.
    return std::exchange(Creators()[typeId], creator);
}

bool TModuleFactory::HasModelClass(TModuleType typeId)
{
    return Creators()[typeId] != nullptr;
}

TBuildLayouts TModuleFactory::RegisterBuildLayouts(TModuleType typeId, TBuildLayouts layouts)
{
    return std::exchange(Layouts()[typeId], layouts);
}

TBuildLayouts TModuleFactory::BuildLayoutsOf(TModuleType typeId)
{
    const int type = typeId;
    // Out-of-range types give the same empty value as unregistered ones.
    return type >= 0 && type < ModuleTypeCount ? Layouts()[static_cast<size_t>(type)] : TBuildLayouts();
}
