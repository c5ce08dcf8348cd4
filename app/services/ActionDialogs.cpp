/*
 * Keeps one program-wide pair of dialog makers, which can be swapped, queried and called. A maker
 * must be installed before its Create function can succeed.
 */
#include "app/services/ActionDialogs.h"

#include "bus/Exception.h"

namespace {

TActionDialogFactory &Factory()
{
    // Built on first use, so a factory can be installed even during static initialization.
    static TActionDialogFactory factory;
    return factory;
}

} // namespace

TActionDialogFactory SetActionDialogFactory(TActionDialogFactory factory)
{
    std::swap(Factory(), factory);
    return factory;
}

bool HasActionDialog()
{
    return static_cast<bool>(Factory().CreateActionDialog);
}

bool HasMacroWizard()
{
    return static_cast<bool>(Factory().CreateMacroWizard);
}

std::unique_ptr<IActionDialog> CreateActionDialog(QWidget *owner)
{
    // Checked first because calling an empty std::function throws its own exception; a maker that
    // returns null ends in the same Exception below.
    std::unique_ptr<IActionDialog> dialog = HasActionDialog() ? Factory().CreateActionDialog(owner) : nullptr;
    if (!dialog)
        throw Exception(QStringLiteral("The action dialog is not available"));
    return dialog;
}

std::unique_ptr<IMacroWizard> CreateMacroWizard(QWidget *owner)
{
    std::unique_ptr<IMacroWizard> wizard = HasMacroWizard() ? Factory().CreateMacroWizard(owner) : nullptr;
    if (!wizard)
        throw Exception(QStringLiteral("The macro wizard is not available"));
    return wizard;
}
