#include "TestMain.h"

#ifndef TARNWELL_BUS_TESTS_PLAIN
#include "bus/Packet.h"
#include "support/SimFrame.h"
#endif

// The bus link alone does not know the checksum routine: the module object
// model installs it at start-up. Here the simulator's own routine stands in.
// The send queue's clock alone (under ThreadSanitizer) needs none of it.
void InstallTestEnvironment()
{
#ifndef TARNWELL_BUS_TESTS_PLAIN
    ChecksumFunc = &sim::ChecksumUpTo;
#endif
}
