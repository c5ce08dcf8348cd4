#include "models/ModelRegistry.h"

// One line per type, kept in type order:
//   RegisterModel<TXGW1, XGW1>();
// The class keeps its build layouts next to it (models/ModelRegistry.h).
void RegisterModelClasses()
{
}
