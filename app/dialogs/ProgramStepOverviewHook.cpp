/*
 * Holds one process-wide callback, which the setter swaps and the other two functions test before
 * use.
 */
#include "app/dialogs/ProgramStepOverviewHook.h"

#include "app/services/UiServices.h"

#include <utility>

namespace {

// Built on the first call, so it is usable even during static initialisation.
TProgramStepOverviewOpener &Opener()
{
    static TProgramStepOverviewOpener opener;
    return opener;
}

} // namespace

TProgramStepOverviewOpener SetProgramStepOverviewOpener(TProgramStepOverviewOpener opener)
{
    return std::exchange(Opener(), std::move(opener));
}

bool HasProgramStepOverview()
{
    return static_cast<bool>(Opener());
}

int OpenProgramStepOverview(QWidget *owner, TBrindo &project)
{
    return Opener() ? Opener()(owner, project) : mrCancel;
}
