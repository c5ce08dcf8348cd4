/*
 * Fills the model registry at start-up so that the module factory can build each listed type with
 * its own class. RegisterModel makes a creator and picks the layout table for one type, then
 * TModelClasses::Register passes both to the factory and keeps the layouts in its list.
 * InitializeModelUnit prepares the core unit and then runs these registrations.
 */
#include "models/ModelClasses.h"

#include "core/CoreUnit.h"
#include "models/ModelRegistry.h"

#include "models/DisplayPanel.h"
#include "models/EdgeLit.h"
#include "models/FirstGenButtons.h"
#include "models/Gateways.h"
#include "models/GlassPanel.h"
#include "models/OledGlassPanel.h"
#include "models/GlassPanelsV2.h"
#include "models/XGL4M.h"
#include "models/XSH.h"
#include "models/XSHB.h"
#include "models/XWS1.h"
#include "models/XAI4.h"
#include "models/TemperatureController.h"
#include "models/TemperatureSensor.h"
#include "models/XLC1.h"
#include "models/XDV1.h"
#include "models/XDVV.h"
#include "models/XRL.h"
#include "models/XRL_V2.h"
#include "models/XEG2M.h"
#include "models/XEG4D.h"
#include "models/KeypadButtons.h"
#include "models/MotionDetector.h"
#include "models/PushButtonsV2.h"
#include "models/XIF8.h"
#include "models/XRX4.h"
#include "models/XRX8.h"
#include "models/SensorInput.h"

// One line per type, kept in type order:
//   RegisterModel<TXGW1, XGW1>();
// The class keeps its build layouts next to it (models/ModelRegistry.h).
void RegisterModelClasses()
{
    // The order of these calls becomes the order of TModelClasses::All(). Moving or inserting a
    // line shifts the position of the classes behind it, while registering a type a second time
    // keeps its place in the list and replaces only its layouts there.
    RegisterModel<TXBT8, XBT8>();
    RegisterModel<TXSH1, XSH1>();
    RegisterModel<TXDI6, XDI6>();
    RegisterModel<TXSH2, XSH2>();
    RegisterModel<TXIF8, XIF8>();
    RegisterModel<TXBT4D, XBT4D>();
    // XSH1B has its class (TXSH1C builds on it), but the factory refuses the type.
    RegisterModel<TXSH2B, XSH2B>();
    RegisterModel<TXSH1C, XSH1C>();
    RegisterModel<TXWS1, XWS1>();
    RegisterModel<TXTM1, XTM1>();
    RegisterModel<TXTM1C, XTM1C>();
    RegisterModel<TXRL1, XRL1>();
    RegisterModel<TXDV1, XDV1>();
    RegisterModel<TXRL4, XRL4>();
    RegisterModel<TXDV1B, XDV1B>();
    RegisterModel<TXRL4B, XRL4B>();
    RegisterModel<TXRL4C, XRL4C>();
    RegisterModel<TXDV4, XDV4>();
    RegisterModel<TXDV1C, XDV1C>();
    RegisterModel<TXDV1D, XDV1D>();
    RegisterModel<TXRL1B, XRL1B>();
    RegisterModel<TXRL1C, XRL1C>();
    RegisterModel<TXGL1, XGL1>();
    RegisterModel<TXGL2, XGL2>();
    RegisterModel<TXGL4, XGL4>();
    // TXMS1, TXMS2 and TXMS3 share the base TXMS, which takes its defaults and channel set from
    // the type, yet each type needs its own entry here.
    RegisterModel<TXMS1, XMS1>();
    RegisterModel<TXMS2, XMS2>();
    RegisterModel<TXMS3, XMS3>();
    RegisterModel<TXGL4M, XGL4M>();
    RegisterModel<TXDV1E, XDV1E>();
    RegisterModel<TXRX8, XRX8>();
    RegisterModel<TXSI1, XSI1>();
    RegisterModel<TXEG1, XEG1>();
    RegisterModel<TXEG2, XEG2>();
    RegisterModel<TXEG4, XEG4>();
    RegisterModel<TXEG2M, XEG2M>();
    RegisterModel<TXGW1, XGW1>();
    RegisterModel<TXGW2, XGW2>();
    RegisterModel<TXGW3, XGW3>();
    RegisterModel<TXRL1D, XRL1D>();
    RegisterModel<TXBT8B, XBT8B>();
    RegisterModel<TXBT6, XBT6>();
    RegisterModel<TXBT2, XBT2>();
    RegisterModel<TXRX4, XRX4>();
    RegisterModel<TXDI7, XDI7>();
    RegisterModel<TXKY8, XKY8>();
    RegisterModel<TXDI8, XDI8>();
    RegisterModel<TXBT4, XBT4>();
    // New classes at the end: the fuzz corpus inputs pick classes by position.
    RegisterModel<TXAI4, XAI4>();
    RegisterModel<TXGL4D, XGL4D>();
    RegisterModel<TXGL4H, XGL4H>();
    RegisterModel<TXGL4E, XGL4E>();
    RegisterModel<TXGL1_2, XGL1_2>();
    RegisterModel<TXGL2_2, XGL2_2>();
    RegisterModel<TXGL4_2, XGL4_2>();
    RegisterModel<TXGL4M_2, XGL4M_2>();
    RegisterModel<TXLC1, XLC1>();
    RegisterModel<TXGL4E_2, XGL4E_2>();
    RegisterModel<TXEG4D, XEG4D>();
    // These two calls add no model class. Standing here, they also run for a caller that uses
    // RegisterModelClasses alone.
    InstallPaletteColourNames();
    InstallEdgeLitPageNames();
}

void InitializeModelUnit()
{
    InitializeCoreUnit();
    RegisterModelClasses();
}
