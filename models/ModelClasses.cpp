#include "core/ModuleFactory.h"
#include "models/XSH.h"
#include "models/XSHB.h"
#include "models/XWS1.h"

// One line per model class:
//   TModuleFactory::RegisterModelClass(XRL4, [] { return std::unique_ptr<TModule>(std::make_unique<TXRL4>()); });
void RegisterModelClasses()
{
    TModuleFactory::RegisterModelClass(XSH1, [] { return std::unique_ptr<TModule>(std::make_unique<TXSH1>()); });
    TModuleFactory::RegisterModelClass(XSH2, [] { return std::unique_ptr<TModule>(std::make_unique<TXSH2>()); });
    TModuleFactory::RegisterModelClass(XSH1B, [] { return std::unique_ptr<TModule>(std::make_unique<TXSH1B>()); });
    TModuleFactory::RegisterModelClass(XSH1C, [] { return std::unique_ptr<TModule>(std::make_unique<TXSH1C>()); });
    TModuleFactory::RegisterModelClass(XSH2B, [] { return std::unique_ptr<TModule>(std::make_unique<TXSH2B>()); });
    TModuleFactory::RegisterModelClass(XWS1, [] { return std::unique_ptr<TModule>(std::make_unique<TXWS1>()); });
}
