/*
 * Initializes the model unit, then registers the kit's round-trip tests.
 */
#include "TestMain.h"

#include "ModelKit.h"
#include "models/ModelClasses.h"

void InstallTestEnvironment()
{
    InitializeModelUnit();
    kit::RegisterRoundTripTests();
}
