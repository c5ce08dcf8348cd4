/*
 * Holds a channel's motion-detection sets and resets them; access by flag goes through the index
 * check.
 */
#include "core/PirParams.h"

#include "bus/Exception.h"

void TPirParamArray::Reset()
{
    Mode = 0;
    Timeout = 0;
    ReactionTime = 0;
    CyclingProtect = false;
    ExternalOverride = false;
}

// A negative count gives an empty list, because the cast would otherwise turn it into a huge size.
TPirParams::TPirParams(int count) : m_sets(static_cast<size_t>(count > 0 ? count : 0))
{
}

TPirParamArray &TPirParams::GetItem(int index)
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("Parameter set %1 of %2 does not exist").arg(index).arg(GetCount()));
    return m_sets[static_cast<size_t>(index)];
}

TPirParamArray &TPirParams::GetParamSet(bool second)
{
    return GetItem(second ? 1 : 0);
}

const TPirParamArray &TPirParams::GetParamSet(bool second) const
{
    // Casting const away lets both overloads share one bounds check; nothing is modified.
    return const_cast<TPirParams *>(this)->GetItem(second ? 1 : 0);
}

void TPirParams::Reset()
{
    for (TPirParamArray &set : m_sets)
        set.Reset();
}
