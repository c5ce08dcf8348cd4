#pragma once

#include <cstdint>

class TProject;
class TModule;
class TChannel;

// The record behind one node of the navigator tree and of the trees that
// reuse its shape (detector, pickers, search). It references its item and
// owns nothing.
enum TNavigatorNodeKind : std::uint8_t
{
    nkProject = 0,
    nkModule = 1,
    nkChannel = 2,
};

struct NavigatorNode
{
    TNavigatorNodeKind Kind = nkProject;
    void *Item = nullptr;

    static NavigatorNode ForProject(TProject *project) { return {nkProject, project}; }
    static NavigatorNode ForModule(TModule *module) { return {nkModule, module}; }
    static NavigatorNode ForChannel(TChannel *channel) { return {nkChannel, channel}; }

    TProject *Project() const { return Kind == nkProject ? static_cast<TProject *>(Item) : nullptr; }
    TModule *Module() const { return Kind == nkModule ? static_cast<TModule *>(Item) : nullptr; }
    TChannel *Channel() const { return Kind == nkChannel ? static_cast<TChannel *>(Item) : nullptr; }

    friend bool operator==(const NavigatorNode &, const NavigatorNode &) = default;
};
