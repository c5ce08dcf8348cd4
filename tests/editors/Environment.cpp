#include "TestMain.h"

#include "models/ModelClasses.h"

// The editors' tests need the model classes registered.
void InstallTestEnvironment()
{
    InitializeModelUnit();
}
