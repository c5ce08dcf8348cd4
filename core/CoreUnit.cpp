#include "core/CoreUnit.h"

#include "bus/Packet.h"
#include "core/Checksum.h"

void InitializeCoreUnit()
{
    ChecksumFunc = &ComputeChecksum;
}

void FinalizeCoreUnit()
{
}
