#include "core/ModuleFactory.h"

// One line per model class:
//   TModuleFactory::RegisterModelClass(XRL4, [] { return std::unique_ptr<TModule>(std::make_unique<TXRL4>()); });
void RegisterModelClasses()
{
}
