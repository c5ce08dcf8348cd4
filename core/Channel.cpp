/*
 * Implements the channels of a module, the list that holds them and the non-owning views and
 * selections of them. A channel reaches its module through its list, and takes its bus address
 * from there and sends its frames that way. Listeners hear of changes through links, while
 * observing modules are told when a channel is destroyed. Only an owning TChannels deletes
 * channels, so pointers in views and selections must not be used after that. Exchange records the
 * actions of two channels, clears both and makes the actions again with the roles swapped.
 */
#include "core/Channel.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/ActionLookup.h"
#include "core/Module.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

Exception IndexError(int index)
{
    return Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace

// TChannel

TChannel::TChannel(TChannels *owner, std::uint8_t id, TChannelType typeId)
    : m_owner(owner), m_id(id), m_internalId(id), m_typeId(typeId),
      m_actions(std::make_unique<TChannelActions>(this))
{
}

TChannel::~TChannel()
{
    // Observers first, while the channel still has its actions and caption.
    const std::vector<TModule *> observers = std::move(m_freeNotifies);
    // The member list is already empty here, so a module that calls RemoveFreeNotification from
    // ChannelFreed finds no entry and cannot disturb this loop.
    for (TModule *module : observers)
        module->ChannelFreed(this);
    m_links.clear();
    // Every action the channel takes part in goes, at both ends, while the
    // list is still reachable from the other end.
    m_actions->Clear();
}

TModule *TChannel::GetParent() const
{
    return m_owner ? m_owner->GetModule() : nullptr;
}

std::uint8_t TChannel::GetAddress() const
{
    const TModule *module = GetParent();
    // Checked here because GetAddress of the module's slots raises for an index outside 0..4. The
    // limit is MaxCount, not the count in use, so a slot beyond that count is still read.
    if (!module || m_addressIdx < 0 || m_addressIdx >= TBusAddresses::MaxCount)
        return TBusAddresses::Unassigned;
    return module->Addresses().GetAddress(m_addressIdx);
}

void TChannel::SetCaption(const TCaption &value)
{
    // With the initial size of 16, a text of 20 characters keeps its first 16. The default is
    // taken over without cutting.
    if (value.isEmpty())
        m_caption = m_defaultCaption;
    else
        m_caption = value.left(GetCaptionLimit());
}

void TChannel::InitCaption(const TCaption &value)
{
    // An empty value leaves the default as it was, because SetCaption first copies it into the
    // caption.
    SetCaption(value);
    m_defaultCaption = m_caption;
}

QString TChannel::GetIndexedCaption() const
{
    if (m_channelIdx < 1)
        return GetCaption();
    // The caption is filled in last, so a percent sign and digit inside it are not taken for a
    // place marker.
    return QStringLiteral("CH%1. %2").arg(m_channelIdx).arg(GetCaption());
}

void TChannel::AddLink(TChannelLink *link)
{
    // Duplicates are not filtered: a link added twice is called twice, and each RemoveLink takes
    // out one entry.
    if (link)
        m_links.push_back(link);
}

void TChannel::RemoveLink(TChannelLink *link)
{
    const auto it = std::find(m_links.begin(), m_links.end(), link);
    if (it != m_links.end())
        m_links.erase(it);
}

void TChannel::Notify(int kind)
{
    if (kind != 0)
        return;
    // A handler may unregister links: walk a copy and skip the ones gone.
    const std::vector<TChannelLink *> links = m_links;
    // The search compares pointers only and comes before the link is read, so one that a handler
    // has unregistered and freed is not touched. An empty OnChange is skipped because calling it
    // would throw.
    for (TChannelLink *link : links)
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end() && link->OnChange)
            link->OnChange(this);
}

void TChannel::SendPacket(const TPacket &packet)
{
    // Without a module the frame is dropped silently.
    if (TModule *module = GetParent())
        module->SendPacket(packet);
}

void TChannel::FreeNotification(TModule *module)
{
    // A second registration stops here, so ObserveChannel is called once for each entry in the
    // list.
    if (!module || std::find(m_freeNotifies.begin(), m_freeNotifies.end(), module) != m_freeNotifies.end())
        return;
    m_freeNotifies.push_back(module);
    module->ObserveChannel(this);
}

void TChannel::RemoveFreeNotification(TModule *module)
{
    const auto it = std::find(m_freeNotifies.begin(), m_freeNotifies.end(), module);
    if (it == m_freeNotifies.end())
        return;
    // The entry goes before the module is told, so a call back into this method ends at the check
    // above.
    m_freeNotifies.erase(it);
    module->ForgetChannel(this);
}

bool TChannel::GetDisabled() const
{
    return GetAddress() == TBusAddresses::Unassigned;
}

QString TChannel::GetFullCaption() const
{
    if (m_channelIdx < 1)
        return GetCaption();
    return QStringLiteral("%1 (CH%2)").arg(GetCaption()).arg(m_channelIdx);
}

void TChannel::HandlePacket(const TPacket &)
{
}

void TChannel::RequestStatus()
{
    const TModule *module = GetParent();
    if (!module || module->GetMainAddress() == TBusAddresses::Unassigned)
        return;
    TPacket packet;
    packet.SetPriority(ppLow);
    // The request goes to the main address even when the channel sits on a sub-address; the second
    // data byte says which channel is meant.
    packet.SetAddress(module->GetMainAddress());
    packet.SetRtr(false);
    packet.SetDataSize(2);
    packet.SetData(0, CmdStatusRequest);
    packet.SetData(1, m_id);
    SendPacket(packet);
}

void TChannel::Reset()
{
    m_actions->ClearSubjectActions();
    // Passes through SetCaption, so a default longer than the limit is cut here.
    SetCaption(m_defaultCaption);
}

void TChannel::Exchange(TChannel *other, std::vector<TActionLeftOut> *leftOut)
{
    if (!other || other == this)
        return;
    if (other->GetTypeId() != GetTypeId())
        throw Exception(QStringLiteral("Exchanging channels with different type not allowed!"));
    // Both captions are copied now because the resets below overwrite them.
    const TCaption ownCaption = GetCaption();
    const TCaption otherCaption = other->GetCaption();

    // Every action of both channels by its meaning, looked up before anything
    // changes so that an unknown action leaves both channels as they were.
    struct TRecord
    {
        // The channels as they were before the swap; they are mapped to their new roles only when
        // the action is made again.
        TChannel *Initiator;
        TChannel *Subject;
        const TBrindoActionMap *Map;
        // Copied by value, since the action they come from does not outlive the clearing below.
        std::array<std::uint8_t, 3> Params;
    };
    std::vector<TRecord> records;
    for (TChannel *channel : {this, other}) {
        const TChannelActions &actions = channel->Actions();
        for (int i = 0; i < actions.GetCount(); ++i) {
            const TChannelAction *action = actions.GetItem(i);
            TChannel *subject = action->GetSubject();
            const TBrindoAction catalogueAction = GetActionForChannel(*subject, action->GetActionCode());
            // An action between the two channels turns up in both lists and would otherwise be
            // made twice. Map, subject and initiator together identify it.
            const bool known = std::any_of(records.begin(), records.end(), [&](const TRecord &r) {
                return r.Map == catalogueAction.Map && r.Subject == subject && r.Initiator == action->GetInitiator();
            });
            if (!known)
                records.push_back({action->GetInitiator(), subject, catalogueAction.Map,
                                   {action->GetParam(0), action->GetParam(1), action->GetParam(2)}});
        }
    }

    // Both channels are emptied before anything is added, or clearing the second would also remove
    // new actions it shares with the first.
    Reset();
    other->Reset();
    Actions().Clear();
    other->Actions().Clear();
    // Has to follow the resets, which put the defaults back. Each channel cuts the text to its own
    // limit, so a long caption can come out shorter.
    SetCaption(otherCaption);
    other->SetCaption(ownCaption);

    // Channels outside the pair map to themselves: when A and B are exchanged, an action from A to
    // C becomes one from B to C.
    const auto swapped = [this, other](TChannel *channel) {
        return channel == this ? other : channel == other ? this : channel;
    };
    for (const TRecord &record : records) {
        TChannel *subject = swapped(record.Subject);
        TChannel *initiator = swapped(record.Initiator);
        const TModule *module = subject->GetParent();
        // The code is looked up again for the new subject's module, as the same meaning may have
        // another code there. A subject without a module counts as having none.
        const int code = module ? GetActionCode(*module, record.Map->GetFullNumber()) : -1;
        // A meaning the subject's module cannot store is not turned into a code.
        if (code < 0)
            continue;
        // Another channel may hold its actions in another table, and that
        // one may be full with what the module keeps.
        subject->Actions().AddIfRoom(initiator, code, record.Params, leftOut);
    }
}

// THub

THub::THub(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chHub)
{
    // With the subject role alone, FindChannel passes the hub over when asked for any other role.
    SetActionType({atSubject});
    SetOptions({coVirtual});
    // An index below 1 keeps the CH number out of GetIndexedCaption. TChannels::Add would replace
    // it with the position, while AddWithIndex can keep it.
    SetChannelIdx(-1);
}

TCaption THub::GetCaption() const
{
    // Looked up at each call, so it follows the current translation and ignores any text given to
    // SetCaption.
    return QCoreApplication::translate("THub", "Actions de module");
}

// TChannels

TChannels::TChannels(TModule *module, bool ownsObjects) : m_module(module), m_ownsObjects(ownsObjects)
{
}

TChannels::~TChannels()
{
    // Runs while the list's members still exist, so a channel being destroyed can still reach its
    // module through GetParent.
    DestroyAll();
}

void TChannels::DestroyAll()
{
    if (!m_ownsObjects) {
        m_items.clear();
        return;
    }
    // From the last channel to the first; each one leaves the list before it goes.
    while (!m_items.empty()) {
        TChannel *channel = m_items.back();
        m_items.pop_back();
        delete channel;
    }
}

TChannel *TChannels::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw IndexError(index);
    return m_items[static_cast<size_t>(index)];
}

void TChannels::SetItem(int index, TChannel *channel)
{
    if (index < 0 || index >= GetCount())
        throw IndexError(index);
    TChannel *old = m_items[static_cast<size_t>(index)];
    m_items[static_cast<size_t>(index)] = channel;
    // The list already holds the new entry when the old channel is freed, and storing the same
    // channel again frees nothing. The new channel keeps its own index, unlike with Add.
    if (m_ownsObjects && old != channel)
        delete old;
}

void TChannels::Remove(TChannel *channel)
{
    const auto it = std::find(m_items.begin(), m_items.end(), channel);
    if (it == m_items.end())
        return;
    // Taken out before it is freed, so its destructor does not find it in the list. The channels
    // behind it move up but keep their ChannelIdx.
    m_items.erase(it);
    if (m_ownsObjects)
        delete channel;
}

TChannel *TChannels::Add(TChannel *channel)
{
    m_items.push_back(channel);
    // The count already includes the new channel, so the first one gets 1.
    channel->SetChannelIdx(GetCount());
    return channel;
}

TChannel *TChannels::AddWithIndex(TChannel *channel, int idx)
{
    m_items.push_back(channel);
    channel->SetChannelIdx(idx);
    return channel;
}

int TChannels::IndexOf(const TChannel *channel) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), channel);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool TChannels::HasActionType(TActionType type) const
{
    return std::any_of(m_items.begin(), m_items.end(), [type](const TChannel *c) { return c->HasActionType(type); });
}

TChannel *TChannels::FindChannel(std::uint8_t address, std::uint8_t id, TActionType type) const
{
    // A channel without an assigned address reports 0xFF, so a search for that address can match
    // it.
    for (TChannel *channel : m_items)
        if (channel->GetId() == id && channel->HasActionType(type) && channel->GetAddress() == address)
            return channel;
    return nullptr;
}

TChannel *TChannels::FindByInternalId(std::uint8_t internalId) const
{
    for (TChannel *channel : m_items)
        if (channel->GetInternalId() == internalId)
            return channel;
    return nullptr;
}

TChannel *TChannels::FindByType(TChannelType typeId) const
{
    for (TChannel *channel : m_items)
        if (channel->GetTypeId() == typeId)
            return channel;
    return nullptr;
}

int TChannels::CountByType(TChannelType typeId) const
{
    return static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [typeId](const TChannel *c) { return c->GetTypeId() == typeId; }));
}

// TSubChannels

TSubChannels::TSubChannels(TChannels *channels) : TSubChannels(channels, 0, channels->GetCount() - 1)
{
}

// The bounds are taken unchecked. First 2 and Last 4 give three items, item 0 being entry 2 of the
// list; Last one below First is an empty view, as for an empty list.
TSubChannels::TSubChannels(TChannels *channels, int first, int last)
    : m_channels(channels), m_first(first), m_last(last)
{
}

bool TSubChannels::Contains(const TChannel *channel) const
{
    // Raises if it reaches an index the list no longer has, for instance after channels were
    // removed.
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i) == channel)
            return true;
    return false;
}

// Selection lists

template <typename T>
T *TObjectArray<T>::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw IndexError(index);
    return m_items[static_cast<size_t>(index)];
}

template <typename T>
void TObjectArray<T>::Remove(T *item)
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    // Only the first occurrence goes; an item added twice stays in once.
    if (it != m_items.end())
        m_items.erase(it);
}

template <typename T>
bool TObjectArray<T>::Contains(const T *item) const
{
    return std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

// The member bodies above are visible only in this source, so the element types used elsewhere
// must be instantiated here or the program will not link.
template class TObjectArray<TChannel>;
template class TObjectArray<TModule>;

void TChannelArray::AddAll(const TChannelArray &other)
{
    // The copy allows an array to be added to itself: inserting a vector's own range is undefined,
    // whereas this turns a, b into a, b, a, b.
    const std::vector<TChannel *> items = other.m_items;
    m_items.insert(m_items.end(), items.begin(), items.end());
}
