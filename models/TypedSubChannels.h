#pragma once

// A view on a range of a module's channels that are all of one channel class.

#include "bus/Exception.h"
#include "core/Channel.h"

template <typename T>
class TTypedSubChannels : public TSubChannels
{
public:
    using TSubChannels::TSubChannels;

    // Raises an Exception when the channel there is of another class.
    T *GetItem(int index) const
    {
        auto *typed = dynamic_cast<T *>(TSubChannels::GetItem(index));
        if (!typed)
            throw Exception(QStringLiteral("Channel %1 of the view is of another kind").arg(index));
        return typed;
    }
};
