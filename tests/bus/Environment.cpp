#include "TestMain.h"

#include "bus/Packet.h"
#include "support/SimFrame.h"

// The bus link alone does not know the checksum routine: the module object
// model installs it at start-up. Here the simulator's own routine stands in.
void InstallTestEnvironment()
{
    ChecksumFunc = &sim::ChecksumUpTo;
}
