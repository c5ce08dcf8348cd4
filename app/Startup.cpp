/*
 * Brings the core unit up and takes it down again.
 */
#include "app/Startup.h"

#include "core/CoreUnit.h"

void InitializeUnits()
{
    InitializeCoreUnit();
}

void FinalizeUnits()
{
    FinalizeCoreUnit();
}
