#include "editors/ConfigFormClasses.h"

#include "editors/ConfigForm.h"
#include "editors/ConfigFormXTM1.h"

const std::vector<TConfigFormClass> &ConfigFormClasses()
{
    // One row per editor, as each one lands:
    //     {"TConfigFormXBT", &ConfigFormFactory<TConfigFormXBT>},
    static const std::vector<TConfigFormClass> classes = {
        {"TConfigFormXTM1", &ConfigFormFactory<TConfigFormXTM1>},
    };
    return classes;
}

void RegisterConfigForms(TConfigFormRegistry &registry)
{
    for (const TConfigFormClass &editor : ConfigFormClasses())
        registry.Register(editor.Name, editor.Factory());
}
