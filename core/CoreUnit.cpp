#include "core/CoreUnit.h"

#include "bus/Packet.h"
#include "catalogue/BrindoActions.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/Checksum.h"

void InitializeCoreUnit()
{
    ChecksumFunc = &ComputeChecksum;
    CreateActionsLoader();
    CreateProgramStepsActionsLoader();
}

void FinalizeCoreUnit()
{
    FreeProgramStepsActionsLoader();
    FreeActionsLoader();
}
