/*
 * Gathers the modules whose channels are the subjects of actions, encodes such a list and warns of
 * actions left out; the list AddSubjectModule fills is of the kind EncodeModules takes.
 */
#include "app/shell/ActionChanges.h"

#include "app/project/ChannelTexts.h"
#include "app/services/UiServices.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/Modules.h"

#include <exception>

void AddSubjectModule(TModuleArray &modules, const TChannelAction *action)
{
    // A null action, a missing subject or a missing parent leaves the list as it is.
    TModule *module = action && action->GetSubject() ? action->GetSubject()->GetParent() : nullptr;
    if (module && !modules.Contains(module))
        modules.Add(module);
}

void EncodeModules(const TModuleArray &modules)
{
    std::exception_ptr failure;
    for (TModule *module : modules) {
        try {
            module->SaveToMemory();
        } catch (...) {
            // Later failures are dropped so that the first one survives.
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ReportActionsNotAdded(const std::vector<TActionLeftOut> &leftOut)
{
    if (!leftOut.empty())
        ShowWarningMessage(ActionsNotAddedText(leftOut));
}
