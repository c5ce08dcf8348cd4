#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TChannel;
class TChannelActions;

// What a module's tables say of one more action (TModule::RoomForAction).
enum TActionRoom {
    arRoom,      // written beside everything they hold
    arTableFull, // its table is full: it, or something held, would be dropped
    arNoPlace,   // no table of the module's build holds that action for that channel
};

// An action a command did not make, or did not move, because its subject's
// module has no room for it (TModule::RoomForAction): what it would have
// been, and why, for the message that names it.
struct TActionLeftOut
{
    TChannel *Initiator = nullptr;
    TChannel *Subject = nullptr;
    int Code = -1;
    std::array<std::uint8_t, 3> Parameters{};
    // Why it was left out.
    TActionRoom Room = arTableFull;
};

// One action: when the initiator channel does something, the subject channel
// executes ActionCode with three parameter bytes. The action is owned by the
// subject's action list and is also listed in the initiator's list.
class TChannelAction
{
public:
    // Only the owning list frees an action (TChannelActions::Delete).
    ~TChannelAction() = default;
    TChannelAction(const TChannelAction &) = delete;
    TChannelAction &operator=(const TChannelAction &) = delete;

    TChannelActions *GetActions() const { return m_actions; }
    TChannel *GetSubject() const;
    // Moves the action to Channel's list; raises EBusError when the channel
    // cannot be a subject. Nothing for nil or the current subject.
    void SetSubject(TChannel *channel);
    TChannel *GetInitiator() const { return m_initiator; }
    // Raises EBusError, changing nothing, when the channel cannot initiate.
    void SetInitiator(TChannel *channel);

    int GetActionCode() const { return m_actionCode; }
    void SetActionCode(int value) { m_actionCode = value; }

    // Index 0..2; any other index raises an Exception.
    std::uint8_t GetParam(int index) const;
    void SetParam(int index, std::uint8_t value);

    // Deleted and freed through the owning (subject's) list.
    void Delete();

private:
    friend class TChannelActions;
    TChannelAction(TChannelActions *actions, int actionCode);

    TChannelActions *m_actions;
    TChannel *m_initiator = nullptr;
    int m_actionCode;
    std::array<std::uint8_t, 3> m_param{};
};

// The action list of one channel: the actions whose subject is the channel
// (owned) and those whose initiator is the channel, in the order they were
// added. An action between a channel and itself stands in the list twice.
class TChannelActions
{
public:
    explicit TChannelActions(TChannel *channel) : m_channel(channel) {}
    ~TChannelActions();
    TChannelActions(const TChannelActions &) = delete;
    TChannelActions &operator=(const TChannelActions &) = delete;

    TChannel *GetChannel() const { return m_channel; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    TChannelAction *GetItem(int index) const;
    bool Contains(const TChannelAction *action) const;

    // New action with this list's channel as subject; nil, creating nothing,
    // when Initiator cannot initiate actions.
    TChannelAction *Add(TChannel *initiator, int actionCode);
    // Add with Parameters, asked first: when the module of this list's
    // channel has no room for the action beside everything the lists hold
    // now (TModule::RoomForAction), nothing is added and the action is
    // appended to LeftOut (when given), with why. Nil when nothing was added.
    TChannelAction *AddIfRoom(TChannel *initiator, int actionCode, const std::array<std::uint8_t, 3> &parameters,
                              std::vector<TActionLeftOut> *leftOut = nullptr);
    // Appends an existing action: as an initiator entry when this is the
    // action's initiator's list and the action is not listed here yet;
    // otherwise the action moves here as to a new subject ("Cannot link
    // channel to itself" when this list already owns it).
    void AddAction(TChannelAction *action);
    // Takes one entry of the action out of this list without freeing it.
    void Remove(TChannelAction *action);
    // Only for an action whose subject is this list's channel: removes it from
    // both lists and frees it. Nothing for any other action.
    void Delete(TChannelAction *action);
    // Deletes every action of the list at both ends.
    void Clear();
    // Deletes the actions whose subject is the channel; initiator entries stay.
    void ClearSubjectActions();
    // Copies every action of the list onto Target (in the same role), each
    // asked of its subject's module as AddIfRoom does; returns Target's
    // action count. The copies that found no room are appended to LeftOut
    // (when given).
    int CopyTo(TChannel *target, std::vector<TActionLeftOut> *leftOut = nullptr);
    // Deletes later copies of equal actions (same ends, code and parameters).
    void RemoveDuplicates();

private:
    friend class TChannelAction;
    friend class TActionStandAside;
    void Append(TChannelAction *action) { m_items.push_back(action); }

    TChannel *m_channel;
    std::vector<TChannelAction *> m_items; // not owning: see Delete
};

// Takes an action out of the lists it stands in (its subject's and its
// initiator's) and, when it goes, puts it back where it stood in each: a
// question asked of the lists without the action leaves them exactly as they
// were (TModule::HasRoomForActionInPlaceOf). The action itself is not
// touched; nothing else may change the lists meanwhile but what the question
// adds and deletes again.
class TActionStandAside
{
public:
    explicit TActionStandAside(const TChannelAction &action);
    ~TActionStandAside();
    TActionStandAside(const TActionStandAside &) = delete;
    TActionStandAside &operator=(const TActionStandAside &) = delete;

private:
    struct TPlace
    {
        TChannelActions *List;
        std::size_t Index;
    };
    TChannelAction *m_action;
    std::vector<TPlace> m_places; // by list, each list's places in rising order
};
