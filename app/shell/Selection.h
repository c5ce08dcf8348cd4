/*
 * Holds the navigator's selection as plain pointers that Clear drops without freeing. The
 * first-entry getters return null on an empty list, so callers test their result.
 */
#pragma once

#include <vector>

class TChannel;
class TModule;

// The navigator's selection: modules or channels, never both.
class TSelection
{
public:
    std::vector<TChannel *> Channels;
    std::vector<TModule *> Modules;
    bool HasSelection() const { return !Channels.empty() || !Modules.empty(); }
    void Clear()
    {
        Channels.clear();
        Modules.clear();
    }
    TModule *FirstModule() const { return Modules.empty() ? nullptr : Modules.front(); }
    TChannel *FirstChannel() const { return Channels.empty() ? nullptr : Channels.front(); }
};
