/*
 * Lists the editor classes by name, each with a function that returns its factory, and passes the
 * list row by row to the registry the caller supplies. Each row instantiates a template with the
 * editor class itself, so that class must be complete here, which is why the editor headers are
 * included. Nothing is kept besides the constant table.
 */
#include "editors/ConfigFormClasses.h"

#include "editors/ConfigForm.h"
#include "editors/ConfigFrmXBT4D.h"
#include "editors/ConfigFrmXTM1C.h"
#include "editors/PushButtonEditors.h"
#include "editors/ConfigFormXDV.h"
#include "editors/ConfigFormXIF8.h"
#include "editors/ConfigFormXSHB.h"
#include "editors/ConfigFormXTM1.h"
#include "editors/ConfigFormXGW2.h"
#include "editors/ConfigFormXKY8.h"
#include "editors/ConfigFormXRX4.h"
#include "editors/ConfigFormXRX8.h"
#include "editors/ConfigFormXWS1.h"
#include "editors/ConfigFormXRL1D.h"
#include "panel-editors/ConfigFormPIR.h"
#include "panel-editors/ConfigFormXGL4M.h"
#include "editors/ConfigFormXGL.h"
#include "editors/ConfigFormXLC1.h"
#include "editors/InputEditors.h"
#include "panel-editors/ConfigFormOLED.h"
#include "panel-editors/ConfigFormXEG.h"
#include "panel-editors/ConfigFormXEG4D.h"

// The table is built on the first call and lives until the program ends, so the returned reference
// may be kept. The compiler does not compare the text of a row with its template argument: a row
// reading "TConfigFormXDI6" with TConfigFormXDI would compile and register the wrong editor under
// that name. A new editor needs its header above and a row here.
const std::vector<TConfigFormClass> &ConfigFormClasses()
{
    // One row per editor, as each one lands:
    //     {"TConfigFormXBT", &ConfigFormFactory<TConfigFormXBT>},
    static const std::vector<TConfigFormClass> classes = {
        {"TConfigFormXTM1C", &ConfigFormFactory<TConfigFormXTM1C>},
        {"TConfigFormXBT4D", &ConfigFormFactory<TConfigFormXBT4D>},
        {"TConfigFormXBT", &ConfigFormFactory<TConfigFormXBT>},
        {"TConfigFormXDI", &ConfigFormFactory<TConfigFormXDI>},
        {"TConfigFormXBT_V2", &ConfigFormFactory<TConfigFormXBT_V2>},
        {"TConfigFormXRL_V2", &ConfigFormFactory<TConfigFormXRL_V2>},
        {"TConfigFormXDV4", &ConfigFormFactory<TConfigFormXDV4>},
        {"TConfigFormXDV1D", &ConfigFormFactory<TConfigFormXDV1D>},
        {"TConfigFormXIF8", &ConfigFormFactory<TConfigFormXIF8>},
        {"TConfigFormXSHB", &ConfigFormFactory<TConfigFormXSHB>},
        {"TConfigFormXTM1", &ConfigFormFactory<TConfigFormXTM1>},
        {"TConfigFormPIR", &ConfigFormFactory<TConfigFormPIR>},
        {"TConfigFormXGL4M", &ConfigFormFactory<TConfigFormXGL4M>},
        {"TConfigFormXGL", &ConfigFormFactory<TConfigFormXGL>},
        {"TConfigFormXGW2", &ConfigFormFactory<TConfigFormXGW2>},
        {"TConfigFormXRL1D", &ConfigFormFactory<TConfigFormXRL1D>},
        {"TConfigFormXKY8", &ConfigFormFactory<TConfigFormXKY8>},
        {"TConfigFormXRX4", &ConfigFormFactory<TConfigFormXRX4>},
        {"TConfigFormXRX8", &ConfigFormFactory<TConfigFormXRX8>},
        {"TConfigFormXWS1", &ConfigFormFactory<TConfigFormXWS1>},
        {"TConfigFormXLC1", &ConfigFormFactory<TConfigFormXLC1>},
        {"TConfigFormXDI_V2", &ConfigFormFactory<TConfigFormXDI_V2>},
        {"TConfigFormXDI6", &ConfigFormFactory<TConfigFormXDI6>},
        {"TConfigFormXAI4", &ConfigFormFactory<TConfigFormXAI4>},
        {"TConfigFormXSI1", &ConfigFormFactory<TConfigFormXSI1>},
        {"TConfigFormOLED", &ConfigFormFactory<TConfigFormOLED>},
        {"TConfigFormOLED_V2", &ConfigFormFactory<TConfigFormOLED_V2>},
        {"TConfigFormXEG", &ConfigFormFactory<TConfigFormXEG>},
        {"TConfigFormXEG2M", &ConfigFormFactory<TConfigFormXEG2M>},
        {"TConfigFormXEG4D", &ConfigFormFactory<TConfigFormXEG4D>},
    };
    return classes;
}

// Works on the registry it is given and not on a global one, so a caller can fill a registry of
// its own.
void RegisterConfigForms(TConfigFormRegistry &registry)
{
    // Factory() calls the row's function; the registry receives the factory it returns, not the
    // function pointer. Rows are registered in table order.
    for (const TConfigFormClass &editor : ConfigFormClasses())
        registry.Register(editor.Name, editor.Factory());
}
