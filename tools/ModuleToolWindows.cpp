#include "tools/ModuleToolWindows.h"

#include "app/shell/MainForm.h"
#include "app/shell/SelectionCommands.h"
#include "tools/MemoryDebugDialog.h"
#include "tools/ModuleTimeForm.h"
#include "tools/SerialDialog.h"

void InstallModuleToolWindows(TMainForm &form)
{
    TSelectionCommands *selection = form.SelectionCommands();
    selection->AskSerial = [](QWidget *owner, TModule &module) { return AskSerialNumber(owner, module); };
    selection->ShowModuleTime = [&form](TModule &module) { ShowModuleTimeWindow(&form, module); };
    selection->ShowMemoryDebugger = [](QWidget *owner, TModule &module) { ShowMemoryDebugWindow(owner, module); };
    form.RequestUpdateActions();
}
