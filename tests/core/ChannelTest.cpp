/*
 * These tests pin down how a channel behaves inside its module, and then how the lists that hold
 * or select channels behave. A channel reaches its module through the list it was created with,
 * takes its address from one of the module's address slots, and reports changes to the links added
 * to it. The owning list numbers channels from one and finds them by address, id and role
 * together. The sub-range and array types only refer to channels owned elsewhere, so they must not
 * outlive the module.
 */
#include "TestModel.h"

#include "core/Channel.h"

#include <gtest/gtest.h>

namespace channel_test {
namespace {

TEST(Channel, CreatedWithItsDefaults)
{
    TTestModule module(XRL4, 0, 0);
    // The constructor takes the list only to know its parent. It doesn't enter the channel there,
    // so a channel on the stack isn't owned twice.
    TChannel channel(&module.Channels(), 0x04, chRelay);
    EXPECT_EQ(channel.GetId(), 0x04);
    EXPECT_EQ(channel.GetInternalId(), 0x04);
    EXPECT_EQ(channel.GetTypeId(), chRelay);
    EXPECT_TRUE(channel.GetActionType().IsEmpty());
    EXPECT_EQ(channel.GetOptions(), TChannelOptions{coCanEditName});
    EXPECT_EQ(channel.GetCaptionSize(), 16);
    EXPECT_EQ(channel.GetAddressIdx(), 0);
    EXPECT_EQ(channel.GetParent(), &module);
    EXPECT_EQ(module.Channels().GetCount(), 0); // the model adds it
}

TEST(Channel, CaptionIsCutAndEmptyRestoresTheDefault)
{
    TTestModule module(XRL4, 0, 1);
    TChannel *channel = module.Channel(0);
    // The limit is 16 characters and the cut doesn't trim, so the trailing space stays.
    // InitCaption sets the current and the default caption together.
    channel->InitCaption(QStringLiteral("Eclairage de la terrasse"));
    EXPECT_EQ(channel->GetCaption(), QStringLiteral("Eclairage de la "));
    EXPECT_EQ(channel->GetDefaultCaption(), QStringLiteral("Eclairage de la "));
    channel->SetCaption(QStringLiteral("Hall"));
    EXPECT_EQ(channel->GetCaption(), QStringLiteral("Hall"));
    // An empty text means going back to the default, so the caption doesn't become blank.
    channel->SetCaption(QString());
    EXPECT_EQ(channel->GetCaption(), QStringLiteral("Eclairage de la "));
    EXPECT_EQ(channel->GetCaptionLimit(), 16);
    channel->SetCaptionSize(63);
    EXPECT_EQ(channel->GetCaptionLimit(), 63);
    channel->SetCaption(QString(70, QLatin1Char('x')));
    EXPECT_EQ(channel->GetCaption().size(), 63);
    // A negative size becomes a limit of 0 and not an unlimited caption.
    channel->SetCaptionSize(-1);
    EXPECT_EQ(channel->GetCaptionLimit(), 0) << "a channel always has a limit";
}

TEST(Channel, FullAndIndexedCaptions)
{
    TTestModule module(XRL4, 0, 0);
    TChannel channel(&module.Channels(), 1, chRelay);
    channel.SetCaption(QStringLiteral("Hall"));
    struct Case { int idx; QString full; QString indexed; };
    // Numbers start at one. Zero and negative indexes stand for an unnumbered channel, which shows
    // its bare caption in both forms.
    for (const Case &c : {Case{3, QStringLiteral("Hall (CH3)"), QStringLiteral("CH3. Hall")},
                          Case{0, QStringLiteral("Hall"), QStringLiteral("Hall")},
                          Case{-1, QStringLiteral("Hall"), QStringLiteral("Hall")}}) {
        channel.SetChannelIdx(c.idx);
        EXPECT_EQ(channel.GetFullCaption(), c.full);
        EXPECT_EQ(channel.GetIndexedCaption(), c.indexed);
    }
}

TEST(Channel, HubHasAFixedCaptionAndRole)
{
    TTestModule module(XRL4, 0, 0);
    auto *hub = module.Channels().Add(std::make_unique<THub>(&module.Channels(), 0x80));
    EXPECT_EQ(hub->GetChannelIdx(), 1);
    // The hub ignores a new caption, and its full caption leaves out the number although its index
    // is 1.
    hub->SetCaption(QStringLiteral("Autre chose"));
    EXPECT_EQ(hub->GetCaption(), QStringLiteral("Actions de module"));
    EXPECT_EQ(hub->GetFullCaption(), QStringLiteral("Actions de module"));
    EXPECT_EQ(hub->GetTypeId(), chHub);
    EXPECT_EQ(hub->GetActionType(), TActionTypes{atSubject});
    EXPECT_EQ(hub->GetOptions(), TChannelOptions{coVirtual});
}

TEST(Channel, AddressFollowsTheModuleSlot)
{
    TTestModule module(XRL4, 0, 2);
    module.Addresses().SetCount(2);
    // Only the first of the two slots is filled. The other still reads 0xFF, which counts as no
    // address and disables the channel that uses it.
    module.Addresses().StoreAddress(0, 0x30);
    module.Channel(1)->SetAddressIdx(1);
    EXPECT_EQ(module.Channel(0)->GetAddress(), 0x30);
    EXPECT_FALSE(module.Channel(0)->IsDisabled());
    EXPECT_EQ(module.Channel(1)->GetAddress(), 0xFF);
    EXPECT_TRUE(module.Channel(1)->IsDisabled());
}

TEST(Channel, StatusRequestGoesToTheMainAddress)
{
    TTestBrindo engine;
    auto *module = new TTestModule(XRL4, 0, 3);
    module->SetBrindo(&engine);
    // Without a main address the request is dropped silently. The single packet counted further
    // down shows that it isn't kept for later either.
    module->Channel(2)->RequestStatus();
    EXPECT_TRUE(engine.Sent.empty()); // main address 0xFF
    module->Addresses().StoreAddress(0, 0x21);
    module->Channel(2)->RequestStatus();
    // An ASSERT is needed here, because going on with an empty list would index past its end.
    ASSERT_EQ(engine.SentPackets.size(), 1u);
    const TPacket &packet = engine.SentPackets[0];
    EXPECT_EQ(packet.GetPriority(), ppLow);
    EXPECT_EQ(packet.GetAddress(), 0x21);
    EXPECT_FALSE(packet.GetRtr());
    ASSERT_EQ(packet.GetDataSize(), 2);
    EXPECT_EQ(packet.GetData(0), 0xFA);
    // The third channel is named by 0x04, which is 1 << 2, and not by its number 3.
    EXPECT_EQ(packet.GetData(1), 0x04);
}

TEST(Channel, LinksAreCalledInOrderAndOnlyWhenAssigned)
{
    TTestModule module(XRL4, 0, 1);
    TChannel *channel = module.Channel(0);
    QStringList calls;
    TChannelLink first{[&](TChannel *sender) { calls << QStringLiteral("first %1").arg(sender->GetChannelIdx()); }};
    TChannelLink empty;
    TChannelLink second{[&](TChannel *) { calls << QStringLiteral("second"); }};
    // The channel is given the address of each link, so a link has to stay alive for as long as it
    // is registered.
    channel->AddLink(&first);
    channel->AddLink(&empty);
    channel->AddLink(&second);
    channel->Changed();
    // Notify runs none of these callbacks: the list still holds just the two entries made by
    // Changed().
    channel->Notify(1);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first 1"), QStringLiteral("second")}));
    channel->RemoveLink(&first);
    calls.clear();
    channel->Changed();
    EXPECT_EQ(calls, QStringList{QStringLiteral("second")});
}

TEST(Channels, NumberingAndLookups)
{
    TTestModule module(XRL4, 0, 0);
    TChannels &channels = module.Channels();
    module.Addresses().SetCount(2);
    module.Addresses().StoreAddress(0, 0x10);
    module.Addresses().StoreAddress(1, 0x11);
    auto *hub = channels.Add(std::make_unique<THub>(&channels, 0x80));
    // AddWithIndex keeps the number it is given, even one the hub already has. Plain Add numbers
    // by position, so the fourth channel becomes 4 although the highest number so far is 2.
    auto *a = channels.AddWithIndex(std::make_unique<TChannel>(&channels, 0x01, chPushButton), 1);
    auto *b = channels.AddWithIndex(std::make_unique<TChannel>(&channels, 0x02, chPushButton), 2);
    // This channel shares id 0x01 with the first button. Only the address slot tells them apart,
    // 0x10 against 0x11.
    auto *c = channels.Add(std::make_unique<TChannel>(&channels, 0x01, chPushButton));
    a->SetActionType({atInitiator});
    c->SetActionType({atInitiator, atSubject});
    c->SetAddressIdx(1);
    // The internal id starts out equal to the id, so after this change a search for 2 finds
    // nothing.
    b->SetInternalId(7);
    EXPECT_EQ(hub->GetChannelIdx(), 1);
    EXPECT_EQ(c->GetChannelIdx(), 4);
    EXPECT_EQ(b->GetChannelIdx(), 2);

    EXPECT_EQ(channels.FindChannel(0x10, 0x01, atInitiator), a);
    EXPECT_EQ(channels.FindChannel(0x11, 0x01, atInitiator), c);
    EXPECT_EQ(channels.FindChannel(0x10, 0x02, atInitiator), nullptr); // b has no role
    EXPECT_EQ(channels.FindChannel(0x10, 0x80, atSubject), hub);
    EXPECT_EQ(channels.FindByInternalId(7), b);
    EXPECT_EQ(channels.FindByInternalId(2), nullptr);
    // With several matches the first in list order is returned.
    EXPECT_EQ(channels.FindByType(chPushButton), a);
    EXPECT_EQ(channels.CountByType(chPushButton), 3);
    EXPECT_EQ(channels.CountByType(chRelay), 0);
    EXPECT_TRUE(channels.HasActionType(atInitiator));
    EXPECT_THROW(channels.GetItem(4), Exception);

    channels.Remove(b);
    EXPECT_EQ(channels.GetCount(), 3);
    // Removal closes the gap: the last channel moves from position 3 to 2, so positions must not
    // be kept across a removal.
    EXPECT_EQ(channels.GetItem(2), c);
}

TEST(SubChannels, ViewsARangeTakenAtCreation)
{
    TTestModule module(XRL4, 0, 4);
    TSubChannels all(&module.Channels());
    // Start 1 and count 2 cover the channels at positions 1 and 2.
    auto middle = TSubChannels::CreateRange(&module.Channels(), 1, 2);
    module.Channels().Add(std::make_unique<TChannel>(&module.Channels(), 0x10, chRelay));
    EXPECT_EQ(all.GetCount(), 4);
    EXPECT_FALSE(all.Contains(module.Channels().GetItem(4)));
    EXPECT_EQ(middle->GetCount(), 2);
    EXPECT_EQ(middle->GetItem(0), module.Channel(1));
    EXPECT_TRUE(middle->Contains(module.Channel(2)));
    EXPECT_FALSE(middle->Contains(module.Channel(0)));
    // Checked against the list only.
    EXPECT_EQ(middle->GetItem(3), module.Channels().GetItem(4));
}

TEST(ChannelArray, SelectionsDoNotOwn)
{
    TTestModule module(XRL4, 0, 2);
    TChannelArray first;
    first.Add(module.Channel(0));
    first.Add(module.Channel(1));
    TChannelArray second;
    second.Add(module.Channel(1));
    // Duplicates are kept, so the selection now holds channels 1, 0 and 1. Remove takes out one
    // occurrence, which is why channel 1 is still found afterwards.
    second.AddAll(first);
    EXPECT_EQ(second.GetCount(), 3);
    second.Remove(module.Channel(1));
    EXPECT_EQ(second.GetCount(), 2);
    EXPECT_TRUE(second.Contains(module.Channel(1)));
    second.Clear();
    EXPECT_FALSE(second.Contains(module.Channel(0)));
    TModuleArray modules;
    // The module lives on the stack, so an array that deleted its entries would break here.
    modules.Add(&module);
    EXPECT_EQ(modules.GetItem(0), &module);
    EXPECT_THROW(modules.GetItem(1), Exception);
}

} // namespace
} // namespace channel_test
