#pragma once

// Step types and the program-step group of a module. A step type says which
// channels a kind of program step targets, which program-step action list
// gives its action codes and under which step-type name it shows. The group
// is the ordered collection of a module's step types over the module's one
// list of program steps; the order matters, because code lookups take the
// first step type whose action list holds a code.

#include <cstdint>
#include <memory>
#include <vector>

class TChannel;
class TChannels;
class TSubChannels;
class TProgramSteps_V2;

class TProgramStepType
{
public:
    // A step type over a channel view that stays the caller's.
    TProgramStepType(std::uint8_t typeNameIndex, std::uint8_t actionListType,
                     const TSubChannels *channels, TProgramSteps_V2 *programSteps);
    // A step type for one channel: builds and owns a one-channel list of the
    // channel's module (that does not own the channel) and a view over it.
    static std::unique_ptr<TProgramStepType> CreateForChannel(std::uint8_t typeNameIndex,
                                                              std::uint8_t actionListType,
                                                              TChannel *channel,
                                                              TProgramSteps_V2 *programSteps);
    ~TProgramStepType();
    TProgramStepType(const TProgramStepType &) = delete;
    TProgramStepType &operator=(const TProgramStepType &) = delete;

    // 0 push buttons, 1 sensor, 2 thermostat, 3 output, 4 alerts.
    std::uint8_t TypeNameIndex() const { return m_typeNameIndex; }
    // Type of the program-step action list (0-8) that gives the valid codes.
    std::uint8_t ActionListType() const { return m_actionListType; }
    const TSubChannels *Channels() const { return m_channels; }
    TProgramSteps_V2 *ProgramSteps() const { return m_programSteps; }
    bool OwnsChannels() const { return m_ownedChannelList != nullptr; }
    const TChannels *OwnedChannelList() const { return m_ownedChannelList.get(); }

private:
    std::uint8_t m_typeNameIndex;
    std::uint8_t m_actionListType;
    // Declared before the view so the view goes first.
    std::unique_ptr<TChannels> m_ownedChannelList;
    std::unique_ptr<TSubChannels> m_ownedChannels;
    const TSubChannels *m_channels;
    TProgramSteps_V2 *m_programSteps;
};

class TProgramStepGroup
{
public:
    explicit TProgramStepGroup(TProgramSteps_V2 *programSteps);
    ~TProgramStepGroup();
    TProgramStepGroup(const TProgramStepGroup &) = delete;
    TProgramStepGroup &operator=(const TProgramStepGroup &) = delete;

    // Registers a step type over a channel view the caller keeps; returns its position.
    int AddStepType(std::uint8_t typeNameIndex, std::uint8_t actionListType, const TSubChannels *channels);
    // Registers a step type for one channel.
    void AddChannelStepType(std::uint8_t typeNameIndex, std::uint8_t actionListType, TChannel *channel);

    int GetCount() const { return static_cast<int>(m_stepTypes.size()); }
    const TProgramStepType *GetItem(int index) const;
    TProgramSteps_V2 *ProgramSteps() const { return m_programSteps; }

    // Frees every step of the module (all step types share one list).
    void ClearSteps();
    // Some step of some step type targets this very channel.
    bool HasStepsForChannel(const TChannel *channel) const;
    // Some step targets the channel and resolves to the thermostat step-type
    // name; raises the catalogue's message for such a step it cannot place.
    bool HasThermostatStepsForChannel(const TChannel *channel) const;

private:
    TProgramSteps_V2 *m_programSteps;
    std::vector<std::unique_ptr<TProgramStepType>> m_stepTypes;
};

// Queries over a group: true when some step type's steps contain a step with
// the time base(s) named. A group without step types answers false.
bool HasAlarm1ProgramSteps(const TProgramStepGroup &group);
bool HasAlarm2ProgramSteps(const TProgramStepGroup &group);
bool HasSunriseProgramSteps(const TProgramStepGroup &group);
bool HasSunsetProgramSteps(const TProgramStepGroup &group);
bool HasProgramSteps(const TProgramStepGroup &group);
