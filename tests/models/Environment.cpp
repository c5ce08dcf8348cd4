#include "TestMain.h"

#include "ModelKit.h"
#include "core/CoreUnit.h"

void InstallTestEnvironment()
{
    InitializeCoreUnit();
    kit::RegisterRoundTripTests();
}
