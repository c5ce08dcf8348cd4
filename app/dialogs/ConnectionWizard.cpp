/*
 * Holds the program's single wizard callback, which one function swaps for another and a second
 * one calls, doing nothing while it is empty.
 */
#include "app/dialogs/ConnectionWizard.h"

#include <utility>

namespace {

TConnectionWizardRunner &Runner()
{
    static TConnectionWizardRunner runner;
    return runner;
}

} // namespace

TConnectionWizardRunner SetConnectionWizardRunner(TConnectionWizardRunner runner)
{
    return std::exchange(Runner(), std::move(runner));
}

void RunConnectionWizard(QWidget *owner, TProject &project, TUSBPnPGroup *usbGroup)
{
    if (Runner())
        Runner()(owner, project, usbGroup);
}
