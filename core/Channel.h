#pragma once

#include "core/ChannelActions.h"
#include "core/Enums.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TChannel;
class TChannels;
class TModule;
class TPacket;

using TCaption = QString;

// Listener record of a channel. The form that creates it registers and
// unregisters it and frees it; the channel never frees links.
struct TChannelLink
{
    std::function<void(TChannel *sender)> OnChange;
};

// One input or output of a module, identified on the bus by one of its
// module's addresses and a bit mask within that address.
class TChannel
{
public:
    // The channel is not added to Owner here: the model adds it with
    // TChannels::Add or AddWithIndex.
    TChannel(TChannels *owner, std::uint8_t id, TChannelType typeId);
    virtual ~TChannel();
    TChannel(const TChannel &) = delete;
    TChannel &operator=(const TChannel &) = delete;

    TChannels *GetOwner() const { return m_owner; }
    TModule *GetParent() const;

    // The bus address of the module's address slot AddressIdx (0xFF without a module).
    std::uint8_t GetAddress() const;
    int GetAddressIdx() const { return m_addressIdx; }
    void SetAddressIdx(int value) { m_addressIdx = value; }
    std::uint8_t GetId() const { return m_id; }
    void SetId(std::uint8_t value) { m_id = value; }
    std::uint8_t GetInternalId() const { return m_internalId; }
    void SetInternalId(std::uint8_t value) { m_internalId = value; }

    TCaption GetDefaultCaption() const { return m_defaultCaption; }
    void SetDefaultCaption(const TCaption &value) { m_defaultCaption = value; }
    int GetCaptionSize() const { return m_captionSize; }
    void SetCaptionSize(int value) { m_captionSize = value; }
    // The most characters SetCaption keeps (CaptionSize, at least 0).
    int GetCaptionLimit() const { return std::max(0, m_captionSize); }
    // Empty restores DefaultCaption; anything else is cut to CaptionLimit characters.
    void SetCaption(const TCaption &value);
    // SetCaption, then the result becomes DefaultCaption.
    void InitCaption(const TCaption &value);
    // "Caption" or "CH3. Caption" (action report).
    QString GetIndexedCaption() const;

    int GetChannelIdx() const { return m_channelIdx; }
    void SetChannelIdx(int value) { m_channelIdx = value; }
    TActionTypes GetActionType() const { return m_actionType; }
    void SetActionType(TActionTypes value) { m_actionType = value; }
    bool HasActionType(TActionType type) const { return m_actionType.Contains(type); }
    TChannelActions &Actions() { return *m_actions; }
    const TChannelActions &Actions() const { return *m_actions; }
    bool GetFavorite() const { return m_favorite; }
    void SetFavorite(bool value) { m_favorite = value; }
    TChannelOptions GetOptions() const { return m_options; }
    void SetOptions(TChannelOptions value) { m_options = value; }

    void AddLink(TChannelLink *link);
    void RemoveLink(TChannelLink *link);
    // OnChange of every registered link (kind 0); other kinds do nothing.
    void Notify(int kind);
    void Changed() { Notify(0); }

    // Hands the frame to the parent module.
    void SendPacket(const TPacket &packet);

    // Asks Module to be told (TModule::ChannelFreed) when this channel is
    // destroyed. Modules that show other modules' channels use it.
    void FreeNotification(TModule *module);
    void RemoveFreeNotification(TModule *module);

    // Virtual operations, in the order the models know them.
    bool IsDisabled() const { return GetDisabled(); }
    virtual bool GetDisabled() const;
    virtual QString GetFullCaption() const;
    virtual TCaption GetCaption() const { return m_caption; }
    virtual TChannelType GetTypeId() const { return m_typeId; }
    // A frame whose sender address is the channel's address.
    virtual void HandlePacket(const TPacket &packet);
    virtual void RequestStatus();
    virtual bool IsActive() const { return false; }
    virtual void Reset();
    virtual void AfterLoad() {}
    // Swaps captions and actions with another channel of the same type (the
    // panel editors swap display pages with it). Raises, changing nothing,
    // for a channel of another type or an action the catalogue does not know.
    // Each action is made again on its new channel only when its module has
    // room for it there (TChannelActions::AddIfRoom), asked in turn; those
    // that found none are appended to LeftOut (when given).
    virtual void Exchange(TChannel *other, std::vector<TActionLeftOut> *leftOut = nullptr);

private:
    TChannels *m_owner;
    int m_addressIdx = 0;
    std::uint8_t m_id;
    std::uint8_t m_internalId;
    TCaption m_caption;
    TCaption m_defaultCaption;
    int m_captionSize = 16;
    int m_channelIdx = 0;
    TActionTypes m_actionType;
    TChannelType m_typeId;
    bool m_favorite = false;
    TChannelOptions m_options{coCanEditName};
    std::unique_ptr<TChannelActions> m_actions;
    std::vector<TChannelLink *> m_links;
    std::vector<TModule *> m_freeNotifies;
};

// The module-level channel that holds the actions targeting the module as a whole.
class THub : public TChannel
{
public:
    THub(TChannels *owner, std::uint8_t id);

    TCaption GetCaption() const override;
    QString GetFullCaption() const override { return GetCaption(); }
};

// The channels of a module, in order.
class TChannels
{
public:
    TChannels(TModule *module, bool ownsObjects);
    virtual ~TChannels();
    TChannels(const TChannels &) = delete;
    TChannels &operator=(const TChannels &) = delete;

    TModule *GetModule() const { return m_module; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    virtual TChannel *GetItem(int index) const;
    // Replaces the entry; an owning list frees the channel it replaces.
    virtual void SetItem(int index, TChannel *channel);
    // Takes the channel out; an owning list frees it.
    virtual void Remove(TChannel *channel);

    // Appends and numbers the channel by its position (1-based).
    TChannel *Add(TChannel *channel);
    TChannel *AddWithIndex(TChannel *channel, int idx);
    template <typename T>
    T *Add(std::unique_ptr<T> channel)
    {
        T *raw = channel.release();
        Add(raw);
        return raw;
    }
    template <typename T>
    T *AddWithIndex(std::unique_ptr<T> channel, int idx)
    {
        T *raw = channel.release();
        AddWithIndex(raw, idx);
        return raw;
    }

    int IndexOf(const TChannel *channel) const;
    bool HasActionType(TActionType type) const;
    // The first channel on Address with that Id that can play the role.
    TChannel *FindChannel(std::uint8_t address, std::uint8_t id, TActionType type) const;
    TChannel *FindByInternalId(std::uint8_t internalId) const;
    TChannel *FindByType(TChannelType typeId) const;
    int CountByType(TChannelType typeId) const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void DestroyAll();

    TModule *m_module;
    bool m_ownsObjects;
    std::vector<TChannel *> m_items;
};

// A view on the index range First..Last of a channel list; owns nothing.
class TSubChannels
{
public:
    // The whole list as it stands now (later additions are not covered).
    explicit TSubChannels(TChannels *channels);
    TSubChannels(TChannels *channels, int first, int last);
    virtual ~TSubChannels() = default;

    static std::unique_ptr<TSubChannels> CreateRange(TChannels *channels, int first, int last)
    {
        return std::make_unique<TSubChannels>(channels, first, last);
    }

    TChannels *GetChannels() const { return m_channels; }
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    int GetCount() const { return m_last - m_first + 1; }
    // Checked against the underlying list only.
    TChannel *GetItem(int index) const { return m_channels->GetItem(m_first + index); }
    bool Contains(const TChannel *channel) const;

private:
    TChannels *m_channels;
    int m_first;
    int m_last;
};

// A plain, non-owning selection list.
template <typename T>
class TObjectArray
{
public:
    // Raises an Exception for an index outside the list.
    T *GetItem(int index) const;
    T *Add(T *item)
    {
        m_items.push_back(item);
        return item;
    }
    void Clear() { m_items.clear(); }
    void Remove(T *item);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool Contains(const T *item) const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    std::vector<T *> m_items;
};

class TChannelArray : public TObjectArray<TChannel>
{
public:
    // Appends every item of Other in order, duplicates included.
    void AddAll(const TChannelArray &other);
};

class TModuleArray : public TObjectArray<TModule>
{
};
