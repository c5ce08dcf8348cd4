#include "core/RenameNotice.h"

#include "core/Channel.h"
#include "core/Module.h"
#include "core/Modules.h"

#include <vector>

TRenameNotice::TRenameNotice(const TModules &modules) : m_modules(&modules)
{
    TakeNames();
}

TRenameNotice::TRenameNotice(TModule &module) : m_module(&module)
{
    TakeNames();
}

template <typename F>
void TRenameNotice::ForEachModule(F &&action) const
{
    if (m_module) {
        action(*m_module);
        return;
    }
    // A handler of a notification may change the list: walk a copy, and
    // skip the modules that left it meanwhile.
    const std::vector<TModule *> modules(m_modules->begin(), m_modules->end());
    for (TModule *module : modules)
        if (m_modules->Contains(module))
            action(*module);
}

void TRenameNotice::TakeNames()
{
    m_names.clear();
    ForEachModule([this](TModule &module) {
        m_names.emplace(&module, module.GetCaption());
        for (const TChannel *channel : module.Channels())
            m_names.emplace(channel, channel->GetCaption());
    });
}

void TRenameNotice::NotifyRenamed()
{
    const auto renamed = [this](const void *item, const QString &caption) {
        const auto it = m_names.find(item);
        return it != m_names.end() && it->second != caption;
    };
    // Who was renamed is settled before anyone is told: a handler may
    // rename again.
    std::vector<TModule *> modules;
    std::vector<TChannel *> channels;
    ForEachModule([&](TModule &module) {
        if (renamed(&module, module.GetCaption()))
            modules.push_back(&module);
        for (TChannel *channel : module.Channels())
            if (renamed(channel, channel->GetCaption()))
                channels.push_back(channel);
    });
    for (TChannel *channel : channels)
        channel->Changed();
    for (TModule *module : modules)
        module->Changed();
    TakeNames();
}
