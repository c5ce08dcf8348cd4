#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TLayers;

// One named layer of a project; modules refer to a layer by its index.
class TLayer
{
public:
    explicit TLayer(TLayers *owner, QString name = {}) : m_owner(owner), m_name(std::move(name)) {}
    TLayer(const TLayer &) = delete;
    TLayer &operator=(const TLayer &) = delete;

    TLayers *GetOwner() const { return m_owner; }
    QString GetName() const { return m_name; }
    // A different value tells the owner (TLayers::Changed).
    void SetName(const QString &value);
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool value);

private:
    TLayers *m_owner;
    QString m_name;
    bool m_visible = true;
};

// The project's layers, in order, with an update counter: OnChange fires on
// every change while the counter is 0, and once when EndUpdate brings it back
// to 0.
class TLayers
{
public:
    TLayers() = default;
    virtual ~TLayers() = default;
    TLayers(const TLayers &) = delete;
    TLayers &operator=(const TLayers &) = delete;

    // A new visible layer with that name, appended.
    TLayer *Add(const QString &name);
    // Removes and frees the layer; nothing when it is not listed.
    void Remove(TLayer *layer);
    void Clear();
    // Raises an Exception for an index outside the list.
    TLayer *GetItem(int index) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int IndexOf(const TLayer *layer) const;

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int GetUpdateCount() const { return m_updateCount; }

    // Fires OnChange unless an update is in progress.
    virtual void Changed();

    std::function<void(TLayers *sender)> OnChange;

private:
    std::vector<std::unique_ptr<TLayer>> m_items;
    int m_updateCount = 0;
};
