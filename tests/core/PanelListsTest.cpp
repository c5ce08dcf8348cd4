// A panel's remote-sensor and energy-counter lists never keep a channel
// that is gone: a freed channel and a module that leaves the project take
// their entries with them, whatever is freed first (run under ASan).

#include "TestModel.h"

#include "core/Modules.h"
#include "support/ListPanel.h"

#include <gtest/gtest.h>

namespace panel_lists_test {
namespace {

namespace {

struct PanelListsFixture : ::testing::Test
{
    PanelListsFixture()
    {
        panel = new TListPanel(XGL4D);
        panel->Addresses().SetText(QStringLiteral("40"));
        engine.Modules().Add(panel);
        for (const char *address : {"10", "20"}) {
            auto *module = new TTestModule(XRL4, 0, 3);
            module->Addresses().SetText(QString::fromLatin1(address));
            engine.Modules().Add(module);
            sources.push_back(module);
        }
    }

    // Channel Index of source module Module in all three lists.
    void ListEverywhere(int module, int index)
    {
        TChannel *channel = sources[static_cast<size_t>(module)]->Channels().GetItem(index);
        panel->Sensors.Add(channel, true);
        panel->AnalogSensors.Add(channel, false);
        panel->Counters.Add(channel);
    }

    std::vector<int> Counts() const
    {
        return {panel->Sensors.GetCount(), panel->AnalogSensors.GetCount(), panel->Counters.GetCount()};
    }

    TTestBrindo engine;
    TListPanel *panel = nullptr;
    std::vector<TModule *> sources;
};

TEST_F(PanelListsFixture, FreedChannelLeavesEveryList)
{
    ListEverywhere(0, 0);
    ListEverywhere(0, 1);
    TChannel *freed = sources[0]->Channels().GetItem(0);
    sources[0]->Channels().Remove(freed);
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(panel->Sensors.ContainsSensor(freed));
    EXPECT_EQ(panel->Counters.IndexOf(freed), -1);
}

TEST_F(PanelListsFixture, RemovedModuleLeavesEveryList)
{
    ListEverywhere(0, 0);
    ListEverywhere(1, 0);
    ListEverywhere(0, 2);
    engine.Modules().Remove(sources[0]);
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(panel->Sensors.GetSensor(0)->Sensor, sources[1]->Channels().GetItem(0));
}

// A module freed without leaving the project through Remove (a project
// closing) still takes its channels out of the lists.
TEST_F(PanelListsFixture, ModuleFreedOutrightLeavesEveryList)
{
    ListEverywhere(1, 1);
    delete engine.Modules().Extract(sources[1]);
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0}));
}

// The panel goes first: the channels it watched no longer call it.
TEST_F(PanelListsFixture, PanelFreedFirstLeavesNoNotification)
{
    ListEverywhere(0, 0);
    ListEverywhere(1, 1);
    delete engine.Modules().Extract(panel);
    panel = nullptr;
    engine.Modules().Remove(sources[0]);
    sources[1]->Channels().Remove(sources[1]->Channels().GetItem(1));
}

// Clearing one list keeps the notification another list still needs, and
// a channel listed again after Clear is still dropped when freed.
TEST_F(PanelListsFixture, ClearKeepsWhatAnotherListNeeds)
{
    ListEverywhere(0, 0);
    ListEverywhere(0, 1);
    panel->Sensors.Clear();
    panel->Counters.Clear();
    sources[0]->Channels().Remove(sources[0]->Channels().GetItem(0));
    EXPECT_EQ(Counts(), (std::vector<int>{0, 1, 0}));

    panel->AnalogSensors.Clear();
    ListEverywhere(0, 0);
    sources[0]->Channels().Remove(sources[0]->Channels().GetItem(0));
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0}));
}

} // namespace

} // namespace
} // namespace panel_lists_test
