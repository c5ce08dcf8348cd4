#include "core/ModuleFactory.h"
#include "models/TemperatureController.h"
#include "models/TemperatureSensor.h"

// One line per model class:
//   TModuleFactory::RegisterModelClass(XRL4, [] { return std::unique_ptr<TModule>(std::make_unique<TXRL4>()); });
void RegisterModelClasses()
{
    TModuleFactory::RegisterModelClass(XTM1, [] { return std::unique_ptr<TModule>(std::make_unique<TXTM1>()); });
    TModuleFactory::RegisterModelClass(XTM1C, [] { return std::unique_ptr<TModule>(std::make_unique<TXTM1C>()); });
}
