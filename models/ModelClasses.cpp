#include "models/ModelRegistry.h"

#include "models/DisplayPanel.h"
#include "models/FirstGenButtons.h"
#include "models/Gateways.h"
#include "models/XDV1.h"
#include "models/XDVV.h"
#include "models/XRL.h"
#include "models/XRL_V2.h"

// One line per type, kept in type order:
//   RegisterModel<TXGW1, XGW1>();
// The class keeps its build layouts next to it (models/ModelRegistry.h).
void RegisterModelClasses()
{
    RegisterModel<TXBT8, XBT8>();
    RegisterModel<TXRL1, XRL1>();
    RegisterModel<TXDI6, XDI6>();
    RegisterModel<TXDV1, XDV1>();
    RegisterModel<TXRL4, XRL4>();
    RegisterModel<TXBT4D, XBT4D>();
    RegisterModel<TXDV1B, XDV1B>();
    RegisterModel<TXRL4B, XRL4B>();
    RegisterModel<TXRL4C, XRL4C>();
    RegisterModel<TXDV4, XDV4>();
    RegisterModel<TXDV1C, XDV1C>();
    RegisterModel<TXDV1D, XDV1D>();
    RegisterModel<TXRL1B, XRL1B>();
    RegisterModel<TXRL1C, XRL1C>();
    RegisterModel<TXDV1E, XDV1E>();
    RegisterModel<TXGW1, XGW1>();
    RegisterModel<TXGW2, XGW2>();
    RegisterModel<TXGW3, XGW3>();
    RegisterModel<TXRL1D, XRL1D>();
}
