#include "core/ModuleFactory.h"
#include "models/XDV1.h"
#include "models/XDVV.h"
#include "models/XRL.h"
#include "models/XRL_V2.h"

namespace {

template <typename T>
std::unique_ptr<TModule> Create()
{
    return std::make_unique<T>();
}

} // namespace

// One line per model class:
//   TModuleFactory::RegisterModelClass(XRL4, [] { return std::unique_ptr<TModule>(std::make_unique<TXRL4>()); });
void RegisterModelClasses()
{
    TModuleFactory::RegisterModelClass(XRL1, Create<TXRL1>);
    TModuleFactory::RegisterModelClass(XRL4, Create<TXRL4>);
    TModuleFactory::RegisterModelClass(XRL4B, Create<TXRL4B>);
    TModuleFactory::RegisterModelClass(XRL4C, Create<TXRL4C>);
    TModuleFactory::RegisterModelClass(XRL1B, Create<TXRL1B>);
    TModuleFactory::RegisterModelClass(XRL1C, Create<TXRL1C>);
    TModuleFactory::RegisterModelClass(XRL1D, Create<TXRL1D>);
    TModuleFactory::RegisterModelClass(XDV1, Create<TXDV1>);
    TModuleFactory::RegisterModelClass(XDV1C, Create<TXDV1C>);
    TModuleFactory::RegisterModelClass(XDV1B, Create<TXDV1B>);
    TModuleFactory::RegisterModelClass(XDV4, Create<TXDV4>);
    TModuleFactory::RegisterModelClass(XDV1D, Create<TXDV1D>);
    TModuleFactory::RegisterModelClass(XDV1E, Create<TXDV1E>);
}
