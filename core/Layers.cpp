/*
 * Holds a project's named layers and reports edits to them through one callback. A setter that
 * alters a layer calls the owning list's Changed, as do Add, Remove and Clear, and Changed stays
 * silent while m_updateCount is above 0.
 */
#include "core/Layers.h"

#include "bus/Exception.h"

#include <algorithm>

void TLayer::SetName(const QString &value)
{
    if (value == m_name)
        return;
    m_name = value;
    if (m_owner)
        m_owner->Changed();
}

void TLayer::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    if (m_owner)
        m_owner->Changed();
}

TLayer *TLayers::Add(const QString &name)
{
    m_items.push_back(std::make_unique<TLayer>(this, name));
    TLayer *layer = m_items.back().get();
    Changed();
    return layer;
}

void TLayers::Remove(TLayer *layer)
{
    const int index = IndexOf(layer);
    if (index < 0)
        return;
    // Frees the layer before listeners run, so they must not use the pointer; the layers behind it
    // move down one index.
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TLayers::Clear()
{
    m_items.clear();
    Changed();
}

TLayer *TLayers::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)].get();
}

int TLayers::IndexOf(const TLayer *layer) const
{
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [layer](const std::unique_ptr<TLayer> &item) { return item.get() == layer; });
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TLayers::EndUpdate()
{
    if (m_updateCount > 0)
        --m_updateCount;
    // The inner end of a nested pair leaves the counter above 0, so OnChange waits for the outer
    // one.
    Changed();
}

void TLayers::Changed()
{
    if (m_updateCount == 0 && OnChange)
        OnChange(this);
}
