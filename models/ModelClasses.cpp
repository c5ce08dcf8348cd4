#include "models/ModelRegistry.h"

#include "models/DisplayPanel.h"
#include "models/FirstGenButtons.h"
#include "models/Gateways.h"
#include "models/KeypadButtons.h"
#include "models/PushButtonsV2.h"

// One line per type, kept in type order:
//   RegisterModel<TXGW1, XGW1>();
// The class keeps its build layouts next to it (models/ModelRegistry.h).
void RegisterModelClasses()
{
    RegisterModel<TXBT8, XBT8>();
    RegisterModel<TXDI6, XDI6>();
    RegisterModel<TXBT4D, XBT4D>();
    RegisterModel<TXBT8B, XBT8B>();
    RegisterModel<TXBT6, XBT6>();
    RegisterModel<TXBT2, XBT2>();
    RegisterModel<TXDI7, XDI7>();
    RegisterModel<TXGW1, XGW1>();
    RegisterModel<TXGW2, XGW2>();
    RegisterModel<TXGW3, XGW3>();
    RegisterModel<TXKY8, XKY8>();
    RegisterModel<TXDI8, XDI8>();
    RegisterModel<TXBT4, XBT4>();
}
