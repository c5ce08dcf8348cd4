#include "core/CoreUnit.h"

#include "bus/Packet.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/Checksum.h"

void InitializeCoreUnit()
{
    ChecksumFunc = &ComputeChecksum;
    CreateProgramStepsActionsLoader();
}

void FinalizeCoreUnit()
{
    FreeProgramStepsActionsLoader();
}
