#pragma once

// The configuration editors the program has, by class name: one row per
// editor in editors/ConfigFormClasses.cpp. The program registers them once
// at start-up (app/main.cpp), before any window:
//
//     RegisterConfigForms(ConfigFormRegistry());
//
// The chooser (app/dialogs/ConfigForms.h) then opens them by module type.
// The registry is filled by this call and not by static objects in each
// editor's file: the editors live in a static library, whose unreferenced
// files the linker would leave out.

#include "app/dialogs/ConfigForms.h"

#include <vector>

struct TConfigFormClass
{
    const char *Name; // as the chooser's table names it, e.g. "TConfigFormXBT"
    TConfigFormFactory (*Factory)();
};

const std::vector<TConfigFormClass> &ConfigFormClasses();

// Registers every editor of ConfigFormClasses into Registry.
void RegisterConfigForms(TConfigFormRegistry &registry);
