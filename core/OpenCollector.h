#pragma once

// The open-collector output: a switched transistor output of a push-button
// module or an edge-lit panel. It is the subject of actions, can be switched
// live like a relay, can be locked by its module and has program steps of its
// own. Its module sets Locked, IsOn and ProgramStepsEnabled from the module's
// status frames; the channel takes nothing from frames itself.

#include "core/Channel.h"
#include "core/ModuleInterfaces.h"

#include <cstdint>

class TOpenCollector : public TChannel, public ISimulatableRelay, public IChannelProgramSteps, public ILockable
{
public:
    // Type chOpenCollector, subject only, 16-character caption, program steps
    // enabled. The model sets InternalId, Options, the caption and the position.
    TOpenCollector(TChannels *owner, std::uint8_t id);

    bool GetProgramStepsEnabled() const override { return ProgramStepsEnabled; }
    bool SupportsProgramSteps() const override { return true; }
    bool GetLocked() const override { return Locked; }

    // The base rule (no address), or the output belongs to an XBT4 whose LED
    // connection type does not drive the outputs (any type but 2).
    bool GetDisabled() const override;
    bool IsActive() const override { return IsOn; }
    // The channel reset, then program steps enabled again; Locked and IsOn
    // stay until the module reports them.
    void Reset() override;

    bool ProgramStepsEnabled = true;
    bool Locked = false;
    bool IsOn = false;
};

// Typed view over a module's open-collector outputs.
class TOpenCollectors : public TSubChannels
{
public:
    using TSubChannels::TSubChannels;
    // Raises an Exception when the channel there is no open-collector output.
    TOpenCollector *GetItem(int index) const;
};
