/*
 * Makes the two action dialogs for the project of the window that opens them. The factory's
 * functions look the project up when a dialog is requested, so the main window need not exist yet
 * when the factory is installed.
 */
#include "tools/ActionDialogFactory.h"

#include "app/shell/MainForm.h"
#include "app/shell/ProgramWindows.h"
#include "bus/Exception.h"
#include "tools/ActionDialog.h"
#include "tools/MultipleActionsDialog.h"

#include <QCoreApplication>

TProject *ActionDialogProject(QWidget *owner)
{
    // The search starts at the owner itself, and the nearest enclosing form wins.
    for (QWidget *widget = owner; widget; widget = widget->parentWidget())
        if (auto *form = qobject_cast<TMainForm *>(widget))
            return &form->Project();
    return MainForm ? &MainForm->Project() : nullptr;
}

namespace {

// Turns the null result into an exception, so no dialog is built without a project.
TProject &RequireProject(QWidget *owner)
{
    TProject *project = ActionDialogProject(owner);
    if (!project)
        throw Exception(QStringLiteral("The action dialogs need the main window's project"));
    return *project;
}

} // namespace

TActionDialogFactory ActionDialogFactory()
{
    TActionDialogFactory factory;
    factory.CreateActionDialog = [](QWidget *owner) -> std::unique_ptr<IActionDialog> {
        return std::make_unique<TActionDialog>(RequireProject(owner), owner);
    };
    factory.CreateMacroWizard = [](QWidget *owner) -> std::unique_ptr<IMacroWizard> {
        return std::make_unique<TMultipleActionsDialog>(RequireProject(owner), owner);
    };
    return factory;
}

TActionDialogFactory InstallActionDialogs()
{
    return SetActionDialogFactory(ActionDialogFactory());
}
