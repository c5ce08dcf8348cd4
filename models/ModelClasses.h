#pragma once

// Registers the creator of every model class built so far with the module
// factory, with its build layouts (models/ModelRegistry.h).
void RegisterModelClasses();

// Start-up of the object model with its model classes: the core unit
// (InitializeCoreUnit), then every model class registered. What the program
// and every test of the model run before they build a module.
void InitializeModelUnit();
