#include "editors/ConfigFormClasses.h"

#include "editors/ConfigForm.h"
#include "editors/ConfigFormXDV.h"
#include "editors/ConfigFormXIF8.h"
#include "editors/ConfigFormXSHB.h"

const std::vector<TConfigFormClass> &ConfigFormClasses()
{
    // One row per editor, as each one lands:
    //     {"TConfigFormXBT", &ConfigFormFactory<TConfigFormXBT>},
    static const std::vector<TConfigFormClass> classes = {
        {"TConfigFormXDV4", &ConfigFormFactory<TConfigFormXDV4>},
        {"TConfigFormXDV1D", &ConfigFormFactory<TConfigFormXDV1D>},
        {"TConfigFormXIF8", &ConfigFormFactory<TConfigFormXIF8>},
        {"TConfigFormXSHB", &ConfigFormFactory<TConfigFormXSHB>},
    };
    return classes;
}

void RegisterConfigForms(TConfigFormRegistry &registry)
{
    for (const TConfigFormClass &editor : ConfigFormClasses())
        registry.Register(editor.Name, editor.Factory());
}
