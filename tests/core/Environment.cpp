/*
 * Prepares the process for the tests by initializing the model unit.
 */
#include "TestMain.h"

#include "models/ModelClasses.h"

void InstallTestEnvironment()
{
    InitializeModelUnit();
}
