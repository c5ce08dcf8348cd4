/*
 * Prepares the environment of the tests by initialising the core unit.
 */
#include "TestMain.h"

#include "core/CoreUnit.h"

void InstallTestEnvironment()
{
    InitializeCoreUnit();
}
