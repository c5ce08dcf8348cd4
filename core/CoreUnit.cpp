/*
 * Sets up and releases the global state of the core: text tables, the checksum hook, both
 * catalogues and the shell's settings. ApplyShellSettings has to follow InitializeCoreUnit, which
 * resets AllowUnreleasedModules to false. The catalogues are freed in reverse order of creation.
 */
#include "core/CoreUnit.h"

#include "bus/Packet.h"
#include "bus/Utils.h"
#include "catalogue/BrindoActions.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/Capabilities.h"
#include "core/Checksum.h"
#include "core/ModuleInfo.h"
#include "core/OledFont.h"

void InitializeCoreUnit()
{
    InitializeModuleInfos();
    ChecksumFunc = &ComputeChecksum;
    CreateActionsLoader();
    CreateProgramStepsActionsLoader();
    ProgramStepGroupFunc = &ProgramStepGroupOf;
    AllowUnreleasedModules = false;
}

void FinalizeCoreUnit()
{
    FreeProgramStepsActionsLoader();
    FreeActionsLoader();
}

void ApplyShellSettings(bool decimalAddresses, bool showUnreleasedModules, const QStringList &fontFamilies)
{
    UseDecimalAddresses = decimalAddresses;
    AllowUnreleasedModules = showUnreleasedModules;
    OledFontName = SelectOledFontName(fontFamilies);
}
