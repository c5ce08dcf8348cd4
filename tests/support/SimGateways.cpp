// The gateway modules XGW1, XGW2 and XGW3 as the simulator shows them: no
// configuration memory below build 6408, 1024 bytes from it, of which a
// memory dump sends the first 68 (72 from build 6472 on). Data byte 7 of the
// type answer carries the module's flags (Module::answerFlags: bit 0
// terminator, bit 4 firmware upgrade permitted).

#include "support/SimModels.h"

namespace sim {

void SetUpGateway(Module &module)
{
    if (module.build >= 6408)
        SizeMemory(module, 1024);
    module.dumpSize = module.build >= 6472 ? 72 : 68;
}

} // namespace sim
