#pragma once

// A module of push buttons for the push-button tests: buttons 1 shl i on its
// main address, numbered 1, 2, 3 ...

#include "TestModel.h"

#include "core/PushButton.h"

template <typename TButton>
class TButtonModule : public TModule
{
public:
    TButtonModule(TModuleType type, const char *addresses, int count = 4, int memorySize = 16)
        : m_size(memorySize)
    {
        Init(type);
        Addresses().SetText(QString::fromLatin1(addresses));
        for (int i = 0; i < count; ++i)
            Channels().Add(std::make_unique<TButton>(&Channels(), std::uint8_t(1u << i)));
        ResetToDefaults();
    }

    TButton *Button(int index) { return static_cast<TButton *>(Channels().GetItem(index)); }
    int GetMemorySize() const override { return m_size; }

private:
    int m_size;
};

// Counts the change notifications of one channel.
struct Watch
{
    explicit Watch(TChannel *c) : channel(c)
    {
        link.OnChange = [this](TChannel *) { ++count; };
        channel->AddLink(&link);
    }
    ~Watch() { channel->RemoveLink(&link); }

    TChannel *channel;
    TChannelLink link;
    int count = 0;
};
