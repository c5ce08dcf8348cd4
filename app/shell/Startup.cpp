#include "app/shell/Startup.h"

#include "app/dialogs/QtUiServices.h"
#include "app/services/UiServices.h"

#include "core/CoreUnit.h"
#include "models/ModelClasses.h"

void InitializeUnits()
{
    SetDefaultUiServices(&QtUiServices());
    InitializeModelUnit();
}

void FinalizeUnits()
{
    FinalizeCoreUnit();
}
