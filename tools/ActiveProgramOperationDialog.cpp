/*
 * Lets the user pick the active program of a whole module and sends the choice to it. The combo
 * box index is the program number itself, with 0 for none, so the order of its entries must not
 * change. A choice is stored in the module's program collection and then sent. After ReleaseLinks
 * the dialog has no module and ignores further choices.
 */
#include "tools/ActiveProgramOperationDialog.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/ModuleSenders.h"
#include "core/ProgramCollection.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TActiveProgramOperationDialog", text);
}

IPrograms &ProgramsOf(TModule &module)
{
    // A module that does not implement IPrograms is refused with an exception, which also aborts
    // the dialog's constructor.
    auto *programs = dynamic_cast<IPrograms *>(&module);
    if (!programs)
        throw Exception(QStringLiteral("Module does not support program steps"));
    return *programs;
}

} // namespace

TActiveProgramOperationDialog::TActiveProgramOperationDialog(QWidget *owner, TModule &module)
    : TBaseOperationDialog(owner),
      m_module(&module)
{
    const int current = ProgramsOf(module).GetPrograms().ActiveProgram;
    SetTitle(Tr(QT_TRANSLATE_NOOP("TActiveProgramOperationDialog", "Programme de module actif")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TActiveProgramOperationDialog",
                                 "Sélectionnez le programme actif pour le module entier (tous les canaux)")));
    QHBoxLayout *row = AddRow();
    cbProgram = new QComboBox(pnlOperation);
    cbProgram->addItems({Tr(QT_TRANSLATE_NOOP("TActiveProgramOperationDialog", "Aucun programme")),
                         Tr(QT_TRANSLATE_NOOP("TActiveProgramOperationDialog", "Programme 1")),
                         Tr(QT_TRANSLATE_NOOP("TActiveProgramOperationDialog", "Programme 2")),
                         Tr(QT_TRANSLATE_NOOP("TActiveProgramOperationDialog", "Programme 3"))});
    // A stored number outside 0 to 3 leaves the box without a selection.
    cbProgram->setCurrentIndex(current >= 0 && current < cbProgram->count() ? current : -1);
    row->addWidget(cbProgram, 1);
    // The activated signal comes from user choices alone, so setting the index above sends
    // nothing.
    connect(cbProgram, &QComboBox::activated, this,
            [this](int index) { ReportExceptions([this, index] { cbProgramChange(index); }); });
}

void TActiveProgramOperationDialog::ReleaseLinks()
{
    m_module = nullptr;
    setEnabled(false);
}

void TActiveProgramOperationDialog::cbProgramChange(int index)
{
    if (!m_module || index < 0)
        return;
    TProgramCollection &programs = ProgramsOf(*m_module).GetPrograms();
    // Picking the current program again sends nothing.
    if (programs.ActiveProgram == index)
        return;
    // Stored before sending, because SendActiveProgram receives just the module and not the
    // number.
    programs.ActiveProgram = static_cast<std::uint8_t>(index);
    SendActiveProgram(*m_module);
}
