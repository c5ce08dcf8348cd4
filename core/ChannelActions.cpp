/*
 * Keeps the links between channels that initiate actions and channels that carry them out. An
 * action is one heap object listed by raw pointer at both ends, in its subject's list, which owns
 * it, and in its initiator's, so whatever creates, moves or frees one has to update both. The
 * owning list also defines the subject, since no separate subject pointer is stored. Adding under
 * a capacity limit asks the subject's module before anything is created. A guard object can lift
 * an action out of its lists for a while and restores its positions when it is destroyed.
 */
#include "core/ChannelActions.h"

#include "bus/Exception.h"
#include "core/Channel.h"
#include "core/Module.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>

TChannelAction::TChannelAction(TChannelActions *actions, int actionCode)
    : m_actions(actions), m_actionCode(actionCode)
{
}

// The subject is read from the owning list, so AddAction changes it by changing m_actions.
TChannel *TChannelAction::GetSubject() const
{
    return m_actions->GetChannel();
}

void TChannelAction::SetSubject(TChannel *channel)
{
    if (!channel || channel == GetSubject())
        return;
    // Tested before AddAction, so a refused channel leaves the action where it was.
    if (!channel->HasActionType(atSubject))
        throw EBusError(QCoreApplication::translate("TChannelAction", "Veuillez choisir un objet valable."));
    channel->Actions().AddAction(this);
}

void TChannelAction::SetInitiator(TChannel *channel)
{
    // This comes before the validity test: null while no initiator is set returns quietly, but
    // null once one is set raises EBusError.
    if (channel == m_initiator)
        return;
    if (!channel || !channel->HasActionType(atInitiator))
        throw EBusError(QCoreApplication::translate("TChannelAction", "Veuillez choisir un initiateur valable."));
    // Takes out one entry only. If the old initiator is also the subject, its list keeps the
    // owning entry.
    if (m_initiator)
        m_initiator->Actions().Remove(this);
    m_initiator = channel;
    channel->Actions().Append(this);
}

std::uint8_t TChannelAction::GetParam(int index) const
{
    if (index < 0 || index > 2)
        throw Exception(QStringLiteral("Could not get parameter with index %1").arg(index));
    return m_param[static_cast<size_t>(index)];
}

void TChannelAction::SetParam(int index, std::uint8_t value)
{
    if (index < 0 || index > 2)
        throw Exception(QStringLiteral("Could not set parameter with index %1").arg(index));
    m_param[static_cast<size_t>(index)] = value;
}

void TChannelAction::Delete()
{
    m_actions->Delete(this);
}

TChannelActions::~TChannelActions()
{
    Clear();
}

TChannelAction *TChannelActions::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)];
}

bool TChannelActions::Contains(const TChannelAction *action) const
{
    return std::find(m_items.begin(), m_items.end(), action) != m_items.end();
}

TChannelAction *TChannelActions::Add(TChannel *initiator, int actionCode)
{
    // Tested here so that SetInitiator below does not raise EBusError for an unsuitable channel.
    if (!initiator || !initiator->HasActionType(atInitiator))
        return nullptr;
    // Owned by this list from here on; freed by Delete.
    auto action = std::unique_ptr<TChannelAction>(new TChannelAction(this, actionCode));
    // Lists the action with the initiator first, then here. If both are the same list, it ends up
    // with the two entries that Delete expects.
    action->SetInitiator(initiator);
    m_items.push_back(action.get());
    return action.release();
}

TChannelAction *TChannelActions::AddIfRoom(TChannel *initiator, int actionCode,
                                           const std::array<std::uint8_t, 3> &parameters,
                                           std::vector<TActionLeftOut> *leftOut)
{
    if (!initiator || !initiator->HasActionType(atInitiator))
        return nullptr;
    // A channel without a module has no tables to ask, so its action is added without a check.
    if (TModule *module = m_channel->GetParent()) {
        if (const TActionRoom room = module->RoomForAction(*m_channel, *initiator, actionCode, parameters);
            room != arRoom) {
            if (leftOut)
                leftOut->push_back({initiator, m_channel, actionCode, parameters, room});
            return nullptr;
        }
    }
    TChannelAction *action = Add(initiator, actionCode);
    action->m_param = parameters;
    return action;
}

void TChannelActions::AddAction(TChannelAction *action)
{
    if (!action)
        return;
    // SetInitiator has already listed the action with its initiator. Making that channel the
    // subject too therefore fails the Contains test and falls through to the move below, which
    // gives the second entry.
    if (action->GetInitiator() == m_channel && action->m_actions != this && !Contains(action)) {
        Append(action);
        return;
    }
    if (action->m_actions == this)
        throw Exception(QStringLiteral("Cannot link channel to itself"));
    // The old owner is reached through m_actions, so this must run before m_actions is reassigned.
    action->m_actions->Remove(action);
    action->m_actions = this;
    Append(action);
}

void TChannelActions::Remove(TChannelAction *action)
{
    // Only the first match is erased, and an action that is not listed is ignored.
    const auto it = std::find(m_items.begin(), m_items.end(), action);
    if (it != m_items.end())
        m_items.erase(it);
}

void TChannelActions::Delete(TChannelAction *action)
{
    if (!action || action->m_actions != this)
        return;
    // For an action between a channel and itself, both Remove calls work on this list and take one
    // entry each, so neither pointer outlives the object.
    if (action->m_initiator)
        action->m_initiator->Actions().Remove(action);
    Remove(action);
    delete action;
}

void TChannelActions::Clear()
{
    while (!m_items.empty()) {
        TChannelAction *action = m_items.back();
        // Goes through the owner because Delete ignores actions of another list. Calling it on
        // this list would leave initiator entries in place and the loop would never end.
        action->m_actions->Delete(action);
    }
}

void TChannelActions::ClearSubjectActions()
{
    // Collected first because Delete erases from m_items, and without repeats because deleting a
    // self-linked action twice would read freed memory.
    std::vector<TChannelAction *> owned;
    for (TChannelAction *action : m_items)
        if (action->m_actions == this && std::find(owned.begin(), owned.end(), action) == owned.end())
            owned.push_back(action);
    for (TChannelAction *action : owned)
        Delete(action);
}

int TChannelActions::CopyTo(TChannel *target, std::vector<TActionLeftOut> *leftOut)
{
    if (!target)
        return 0;
    // A snapshot: adding to Target may add to this list too.
    const std::vector<TChannelAction *> items = m_items;
    std::vector<TChannelAction *> seen;
    // For an action from A to A copied onto B, the first entry yields initiator A with subject B,
    // the second initiator B with subject A. Neither yields B to B.
    for (TChannelAction *action : items) {
        // An action between the channel and itself stands here twice: the
        // first entry is copied in its subject role, the second as initiator.
        const bool secondEntry = std::find(seen.begin(), seen.end(), action) != seen.end();
        seen.push_back(action);
        // Each copy is asked with the ones before it already made.
        if (action->m_actions == this && !secondEntry)
            target->Actions().AddIfRoom(action->m_initiator, action->m_actionCode, action->m_param, leftOut);
        else
            action->m_actions->AddIfRoom(target, action->m_actionCode, action->m_param, leftOut);
    }
    // The whole count of the target, including what it held before, not the number of copies made.
    return target->Actions().GetCount();
}

void TChannelActions::RemoveDuplicates()
{
    for (int a = GetCount() - 1; a >= 0; --a) {
        // One Delete can take two entries. With X, X, Y, Y, where Y equals X and both are
        // self-linked, deleting Y at a = 3 leaves two entries, so a = 2 is past the end.
        if (a >= GetCount())
            continue;
        TChannelAction *later = m_items[static_cast<size_t>(a)];
        for (int n = a - 1; n >= 0; --n) {
            const TChannelAction *earlier = m_items[static_cast<size_t>(n)];
            // The two entries of an action between a channel and itself are
            // one action, not a duplicate.
            if (earlier == later)
                continue;
            if (earlier->GetSubject() == later->GetSubject() && earlier->m_initiator == later->m_initiator
                && earlier->m_actionCode == later->m_actionCode && earlier->m_param == later->m_param) {
                Delete(later);
                break;
            }
        }
    }
}

// TActionStandAside

TActionStandAside::TActionStandAside(const TChannelAction &action)
    // Only the lists change; the action is the same object all along.
    : m_action(const_cast<TChannelAction *>(&action))
{
    std::vector<TChannelActions *> lists{m_action->GetActions()};
    if (TChannel *initiator = m_action->GetInitiator(); initiator && &initiator->Actions() != lists.front())
        lists.push_back(&initiator->Actions());
    for (TChannelActions *list : lists) {
        // Places are noted before erasing, so the indices refer to the full list.
        for (std::size_t i = 0; i < list->m_items.size(); ++i)
            if (list->m_items[i] == m_action)
                m_places.push_back({list, i});
        std::erase(list->m_items, m_action);
    }
}

TActionStandAside::~TActionStandAside()
{
    // Rising order makes each index right again when its turn comes. For P, X, X, Q the places are
    // 1 and 2: P, Q becomes P, X, Q and then P, X, X, Q. A list that has become shorter gets the
    // action at its end.
    for (const TPlace &place : m_places) {
        std::vector<TChannelAction *> &items = place.List->m_items;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(place.Index, items.size())), m_action);
    }
}
