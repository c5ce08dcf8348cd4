#pragma once

#include "tools/BaseOperationDialog.h"

class QComboBox;
class TModule;

// The program the whole module runs: none or one of three. Choosing another
// one stores it in the module's programs and sends it at once.
class TActiveProgramOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    // Raises "Module does not support program steps" for a module without
    // programs.
    TActiveProgramOperationDialog(QWidget *owner, TModule &module);

    void ReleaseLinks() override;

    // "Aucun programme", "Programme 1" .. "Programme 3": the program number.
    QComboBox *cbProgram = nullptr;

private:
    void cbProgramChange(int index);

    TModule *m_module;
};
