#include "editors/ConfigFormClasses.h"

#include "editors/ConfigForm.h"
#include "editors/ConfigFrmXBT4D.h"
#include "editors/ConfigFrmXTM1C.h"
#include "editors/PushButtonEditors.h"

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
    };
    return classes;
}

void RegisterConfigForms(TConfigFormRegistry &registry)
{
    for (const TConfigFormClass &editor : ConfigFormClasses())
        registry.Register(editor.Name, editor.Factory());
}
