#include "models/ModelRegistry.h"

#include "models/DisplayPanel.h"
#include "models/FirstGenButtons.h"
#include "models/Gateways.h"
#include "models/XSH.h"
#include "models/XSHB.h"
#include "models/XWS1.h"
#include "models/TemperatureController.h"
#include "models/TemperatureSensor.h"

// One line per type, kept in type order:
//   RegisterModel<TXGW1, XGW1>();
// The class keeps its build layouts next to it (models/ModelRegistry.h).
void RegisterModelClasses()
{
    RegisterModel<TXBT8, XBT8>();
    RegisterModel<TXSH1, XSH1>();
    RegisterModel<TXDI6, XDI6>();
    RegisterModel<TXSH2, XSH2>();
    RegisterModel<TXBT4D, XBT4D>();
    // XSH1B has its class (TXSH1C builds on it), but the factory refuses the type.
    RegisterModel<TXSH2B, XSH2B>();
    RegisterModel<TXSH1C, XSH1C>();
    RegisterModel<TXWS1, XWS1>();
    RegisterModel<TXTM1, XTM1>();
    RegisterModel<TXTM1C, XTM1C>();
    RegisterModel<TXGW1, XGW1>();
    RegisterModel<TXGW2, XGW2>();
    RegisterModel<TXGW3, XGW3>();
}
