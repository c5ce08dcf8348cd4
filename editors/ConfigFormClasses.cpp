#include "editors/ConfigFormClasses.h"

#include "editors/ConfigForm.h"
#include "editors/ConfigFrmXBT4D.h"
#include "editors/ConfigFrmXTM1C.h"
#include "editors/PushButtonEditors.h"
#include "editors/ConfigFormXDV.h"
#include "editors/ConfigFormXIF8.h"
#include "editors/ConfigFormXSHB.h"
#include "editors/ConfigFormXTM1.h"
#include "panel-editors/ConfigFormPIR.h"
#include "panel-editors/ConfigFormXGL4M.h"
#include "editors/ConfigFormXGL.h"
#include "panel-editors/ConfigFormXEG.h"
#include "panel-editors/ConfigFormXEG4D.h"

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
        {"TConfigFormXEG", &ConfigFormFactory<TConfigFormXEG>},
        {"TConfigFormXEG2M", &ConfigFormFactory<TConfigFormXEG2M>},
        {"TConfigFormXEG4D", &ConfigFormFactory<TConfigFormXEG4D>},
    };
    return classes;
}

void RegisterConfigForms(TConfigFormRegistry &registry)
{
    for (const TConfigFormClass &editor : ConfigFormClasses())
        registry.Register(editor.Name, editor.Factory());
}
