#pragma once

// Whoever shows a module's or a channel's name (a live-control window and
// its tiles) learns of a rename as of any other change: through the change
// notification of the module or channel renamed. A command that renames one
// object notifies it itself; work that may rename any number of them
// without saying which (an editor's save, whose fields set the names of the
// module, its channels and channels of other modules) takes the names
// before and lets this tell each one renamed afterwards.

#include <QString>

#include <unordered_map>

class TModule;
class TModules;

class TRenameNotice
{
public:
    // The names of now of Modules' modules and their channels; the list is
    // walked again when the renamed are told, so a module that left it
    // meanwhile is left alone.
    explicit TRenameNotice(const TModules &modules);
    // The same for one module outside any list.
    explicit TRenameNotice(TModule &module);

    // Notifies each module and channel renamed since the names were taken
    // (a channel through its own notification, a module through its own),
    // then takes the names again. One that was not there then is not told.
    void NotifyRenamed();

private:
    template <typename F>
    void ForEachModule(F &&action) const;
    void TakeNames();

    const TModules *m_modules = nullptr;
    TModule *m_module = nullptr;
    std::unordered_map<const void *, QString> m_names;
};
