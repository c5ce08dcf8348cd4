// Lists a panel keeps of other modules' channels (remote temperature
// sensors, remote analog sensors, energy counters), read in a project that
// lacks one of the modules they name. The record of the missing module stays
// in the list as read: an unchanged save gives back every byte, and a list
// the user edits is written whole with that record in its place, so that
// read back where the module is known the list has lost and doubled nothing.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "core/PushButton.h"
#include "models/AnalogChannels.h"
#include "models/OledGlassPanel.h"
#include "models/PushButtonsV2.h"
#include "models/RemoteSensors.h"
#include "models/TemperatureSensor.h"
#include "models/XAI4.h"
#include "models/XEG4D.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kept_list_records_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t PanelAddress = 0x60;

enum class TList { Remote, Analog, Energy };

// The list of Panel, whichever kind.
struct TListView
{
    TList Kind;
    TModule *Panel;

    int Count() const { return Kind == TList::Energy ? Counters().GetCount() : Sensors().GetCount(); }
    int Kept() const { return Kind == TList::Energy ? Counters().Kept().GetCount() : Sensors().Kept().GetCount(); }
    TChannel *Entry(int i) const
    {
        return Kind == TList::Energy ? Counters().GetCounter(i) : Sensors().GetSensor(i)->Sensor;
    }
    void Add(TChannel *channel) const
    {
        if (Kind == TList::Energy)
            Counters().Add(channel);
        else
            Sensors().Add(channel, true);
    }
    void Remove(TChannel *channel) const
    {
        if (Kind == TList::Energy)
            Counters().Remove(channel);
        else
            Sensors().Remove(Sensors().FindSensor(channel));
    }
    TRemoteSensors &Sensors() const
    {
        return Kind == TList::Remote ? dynamic_cast<IRemoteSensors &>(*Panel).GetRemoteSensors()
                                     : dynamic_cast<IRemoteAnalogSensors &>(*Panel).GetRemoteAnalogSensors();
    }
    TEnergyCounters &Counters() const { return dynamic_cast<IEnergyCounters &>(*Panel).GetEnergyCounters(); }
};

// A byte of the image that tells the module how many records the list has
// (a count, page or presence bits): under Mask it must hold Value once the
// list has three records.
struct TCountBits
{
    int Address;
    std::uint8_t Mask;
    std::uint8_t Value;
};

struct TListCase
{
    const char *Name;
    TModuleType Panel;
    int Build;
    TList Kind;
    // Where the list's records start, their size and the offset of the byte
    // that names the module.
    int Address;
    int RecordSize;
    std::vector<TCountBits> Counts;
};

// X, A and B: sources of the list's kind, on these addresses.
struct TSources
{
    TSources(TKitEngine &engine, TList kind, const std::vector<std::uint8_t> &addresses)
    {
        for (std::uint8_t address : addresses) {
            TModule *module = nullptr;
            switch (kind) {
            case TList::Remote:
                module = engine.AddModel(XTM1, address);
                Channels.push_back(dynamic_cast<TXTM1 &>(*module).GetSensor());
                break;
            case TList::Analog:
                module = engine.AddModel(XAI4, address);
                Channels.push_back(dynamic_cast<TXAI4 &>(*module).AnalogInputs().GetItem(0));
                break;
            case TList::Energy: {
                module = engine.AddModel(XDI7, address);
                TPushButton_V2 *counter = dynamic_cast<TXDI7 &>(*module).Button(0);
                // Not the defaults, so that the factor and unit bits show.
                counter->GetPowerSettings()->Factor = ef0_05;
                counter->GetPowerSettings()->UnitType = cuLiter;
                Channels.push_back(counter);
                break;
            }
            }
        }
    }
    std::vector<TChannel *> Channels;
};

// X is missing where the panel is edited; A and B are there.
std::vector<std::uint8_t> AddressesOf(TList kind)
{
    if (kind == TList::Remote)
        return {0x23, 0x21, 0x22}; // X, A, B
    return {0x31, 0x21, 0x29};     // the analog and input modules have sub-addresses
}

void PrintTo(const TListCase &c, std::ostream *os)
{
    *os << c.Name;
}

std::string NameOf(const ::testing::TestParamInfo<TListCase> &info)
{
    return info.param.Name;
}

class KeptListRecords : public ::testing::TestWithParam<TListCase>
{
protected:
    // The panel's image as the module holds it: [X, A].
    TRawMemory ImageOfXAndA()
    {
        const TListCase &c = GetParam();
        TKitEngine engine;
        const std::vector<std::uint8_t> addresses = AddressesOf(c.Kind);
        TSources sources(engine, c.Kind, {addresses[0], addresses[1]});
        TModule *panel = engine.AddModel(c.Panel, PanelAddress, c.Build);
        const TListView list{c.Kind, panel};
        list.Add(sources.Channels[0]);
        list.Add(sources.Channels[1]);
        panel->SaveToMemory();
        return panel->Memory().GetMemory();
    }

    // Image read into a panel of an engine that has the modules at Which
    // (indices into X, A, B); the sources come back in Channels.
    TModule *ReadPanel(TKitEngine &engine, const TRawMemory &image, const std::vector<int> &which,
                       std::vector<TChannel *> &channels)
    {
        const TListCase &c = GetParam();
        const std::vector<std::uint8_t> all = AddressesOf(c.Kind);
        std::vector<std::uint8_t> addresses;
        for (int i : which)
            addresses.push_back(all[static_cast<size_t>(i)]);
        channels = TSources(engine, c.Kind, addresses).Channels;
        TModule *panel = engine.AddModel(c.Panel, PanelAddress, c.Build);
        panel->Memory().RestoreImages(image, image);
        panel->LoadFromMemory();
        return panel;
    }

    // The byte naming the module of each record, up to the end of the list.
    std::string ModulesListed(const TRawMemory &image) const
    {
        const TListCase &c = GetParam();
        std::string text;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t address = image[static_cast<size_t>(c.Address + i * c.RecordSize)];
            if (address == 0xFF)
                break;
            text += (text.empty() ? "" : " ") + HexText({address});
        }
        return text;
    }
};

TEST_P(KeptListRecords, RecordOfAModuleNotInTheProjectStaysInItsPlace)
{
    const TListCase &c = GetParam();
    const TRawMemory image = ImageOfXAndA();
    const std::vector<std::uint8_t> addresses = AddressesOf(c.Kind);
    ASSERT_EQ(ModulesListed(image), HexText({addresses[0], addresses[1]}));

    // Read where X is not known: A is the one entry, X's record is kept.
    TKitEngine engine;
    std::vector<TChannel *> ab;
    TModule *panel = ReadPanel(engine, image, {1, 2}, ab);
    const TListView list{c.Kind, panel};
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entry(0), ab[0]);
    EXPECT_EQ(list.Kept(), 1);

    // An unchanged save changes no byte.
    panel->SaveToMemory();
    EXPECT_EQ(panel->Memory().GetMemory(), image);
    EXPECT_EQ(panel->Memory().GetChangedCount(), 0);

    // The user adds B: the list is written whole, X's record where it was.
    list.Add(ab[1]);
    panel->SaveToMemory();
    const TRawMemory saved = panel->Memory().GetMemory();
    EXPECT_EQ(ModulesListed(saved), HexText({addresses[0], addresses[1], addresses[2]}));
    // The module is told it has three records; X's record keeps what
    // belongs to it outside the record.
    for (const TCountBits &bits : c.Counts)
        EXPECT_EQ(saved[static_cast<size_t>(bits.Address)] & bits.Mask, bits.Value) << "byte " << bits.Address;

    // Read back where all three are known: X, A and B, none lost, none doubled.
    TKitEngine full;
    std::vector<TChannel *> xab;
    TModule *back = ReadPanel(full, saved, {0, 1, 2}, xab);
    const TListView backList{c.Kind, back};
    ASSERT_EQ(backList.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(backList.Entry(i), xab[static_cast<size_t>(i)]) << "entry " << i;
    EXPECT_EQ(backList.Kept(), 0);
}

// X's module joins the project after the read and the user lists X: the
// entry takes the place of X's record, which the module must not get
// twice. The count, page and presence bits agree with the records written:
// they are what a panel listing A and X from the start writes.
TEST_P(KeptListRecords, ARecordTheUserListsAgainIsWrittenOnce)
{
    const TListCase &c = GetParam();
    const std::vector<std::uint8_t> addresses = AddressesOf(c.Kind);
    TKitEngine engine;
    std::vector<TChannel *> ab;
    TModule *panel = ReadPanel(engine, ImageOfXAndA(), {1, 2}, ab);
    const TListView list{c.Kind, panel};
    ASSERT_EQ(list.Kept(), 1);
    TChannel *x = TSources(engine, c.Kind, {addresses[0]}).Channels[0];
    list.Add(x);
    panel->SaveToMemory();
    const TRawMemory saved = panel->Memory().GetMemory();
    EXPECT_EQ(ModulesListed(saved), HexText({addresses[1], addresses[0]}));

    TKitEngine reference;
    const TSources sources(reference, c.Kind, {addresses[1], addresses[0]});
    TModule *expected = reference.AddModel(c.Panel, PanelAddress, c.Build);
    const TListView expectedList{c.Kind, expected};
    expectedList.Add(sources.Channels[0]);
    expectedList.Add(sources.Channels[1]);
    expected->SaveToMemory();
    for (const TCountBits &bits : c.Counts)
        EXPECT_EQ(saved[static_cast<size_t>(bits.Address)] & bits.Mask,
                  expected->Memory().GetByte(bits.Address) & bits.Mask)
            << "byte " << bits.Address;

    // Read back: A and X, nothing kept.
    TKitEngine full;
    std::vector<TChannel *> xab;
    TModule *back = ReadPanel(full, saved, {0, 1, 2}, xab);
    const TListView backList{c.Kind, back};
    ASSERT_EQ(backList.Count(), 2);
    EXPECT_EQ(backList.Entry(0), xab[1]);
    EXPECT_EQ(backList.Entry(1), xab[0]);
    EXPECT_EQ(backList.Kept(), 0);

    // Taken out again, X's record is back where it was read.
    list.Remove(x);
    panel->SaveToMemory();
    EXPECT_EQ(ModulesListed(panel->Memory().GetMemory()), HexText({addresses[0], addresses[1]}));
}

// A list full with X's record among its entries still takes X: the entry
// takes the record's room.
TEST_P(KeptListRecords, AFullListTakesTheEntryOfItsKeptRecord)
{
    const TListCase &c = GetParam();
    const std::vector<std::uint8_t> addresses = AddressesOf(c.Kind);
    TKitEngine engine;
    std::vector<TChannel *> ab;
    TModule *panel = ReadPanel(engine, ImageOfXAndA(), {1, 2}, ab);
    const TListView list{c.Kind, panel};
    // B and further sources up to the list's capacity.
    list.Add(ab[1]);
    int maxCount = c.Kind == TList::Energy ? list.Counters().GetMaxCount() : list.Sensors().GetMaxCount();
    for (std::uint8_t address = 0x70; list.Count() + list.Kept() < maxCount; address += 8)
        list.Add(TSources(engine, c.Kind, {address}).Channels[0]);
    TChannel *x = TSources(engine, c.Kind, {addresses[0]}).Channels[0];
    if (c.Kind == TList::Energy) {
        EXPECT_EQ(list.Counters().GetRoom(), 0);
        EXPECT_TRUE(list.Counters().HasRoomFor(x));
        EXPECT_FALSE(list.Counters().HasRoomFor(TSources(engine, c.Kind, {0x68}).Channels[0]));
    } else {
        EXPECT_EQ(list.Sensors().GetRoom(), 0);
        EXPECT_TRUE(list.Sensors().HasRoomFor(x));
        EXPECT_FALSE(list.Sensors().HasRoomFor(TSources(engine, c.Kind, {0x68}).Channels[0]));
    }
    list.Add(x);
    const int records = c.Kind == TList::Energy ? list.Counters().GetRecordCount() : list.Sensors().GetRecordCount();
    EXPECT_EQ(records, maxCount);
    panel->SaveToMemory();
    const TRawMemory saved = panel->Memory().GetMemory();
    int xs = 0;
    for (int i = 0; i < maxCount; ++i)
        xs += saved[static_cast<size_t>(c.Address + i * c.RecordSize)] == addresses[0] ? 1 : 0;
    EXPECT_EQ(xs, 1);
}

TEST_P(KeptListRecords, ListWithoutItsLastEntryKeepsTheRecordAndEnds)
{
    const TListCase &c = GetParam();
    TKitEngine engine;
    std::vector<TChannel *> ab;
    TModule *panel = ReadPanel(engine, ImageOfXAndA(), {1, 2}, ab);
    const TListView list{c.Kind, panel};
    list.Remove(ab[0]);
    panel->SaveToMemory();
    EXPECT_EQ(ModulesListed(panel->Memory().GetMemory()), HexText({AddressesOf(c.Kind)[0]}));
}

// A list whose place changes with the layout (XGL4D's remote sensors at 830
// up to 4944, at 832 from 5696; its counters stay at 758 and gain their
// factor and unit bytes): read at the old layout without X, the build set
// to the new one and saved, read back with X it lists X and A as the
// module did, X's record carried to the list's new place.
TEST(KeptListRecordsAcrossLayouts, AKeptRecordGoesWithItsList)
{
    for (const TList kind : {TList::Remote, TList::Energy}) {
        SCOPED_TRACE(kind == TList::Remote ? "remote sensors" : "energy counters");
        const std::vector<std::uint8_t> addresses = AddressesOf(kind);
        TRawMemory image;
        {
            TKitEngine engine;
            const TSources xa(engine, kind, {addresses[0], addresses[1]});
            TModule *panel = engine.AddModel(XGL4D, PanelAddress, 4944);
            const TListView list{kind, panel};
            list.Add(xa.Channels[0]);
            list.Add(xa.Channels[1]);
            panel->SaveToMemory();
            image = panel->Memory().GetMemory();
        }
        TKitEngine engine;
        const TSources a(engine, kind, {addresses[1]});
        TModule *panel = engine.AddModel(XGL4D, PanelAddress, 4944);
        panel->Memory().RestoreImages(image, image);
        panel->LoadFromMemory();
        ASSERT_EQ((TListView{kind, panel}.Kept()), 1);
        panel->SetBuild(5696);
        panel->SaveToMemory();
        const TRawMemory saved = panel->Memory().GetMemory();

        TKitEngine full;
        const TSources xa(full, kind, {addresses[0], addresses[1]});
        TModule *back = full.AddModel(XGL4D, PanelAddress, 5696);
        back->Memory().RestoreImages(saved, saved);
        back->LoadFromMemory();
        const TListView backList{kind, back};
        ASSERT_EQ(backList.Count(), 2);
        EXPECT_EQ(backList.Entry(0), xa.Channels[0]);
        EXPECT_EQ(backList.Entry(1), xa.Channels[1]);
        EXPECT_EQ(backList.Kept(), 0);
    }
}

// XGL4D's remote list (832, 18-byte records, the count in 757) names 0x23,
// 0x21, 0x23 and is read without 0x23: the user's listing 0x23 once stands
// for one of its records; the other stays. Removing the entry again brings
// both back as read.
TEST(KeptListRecordsOfOneKey, AnEntryStandsForOneOfTwoRecords)
{
    constexpr int List = 832;
    constexpr int Size = 18;
    TRawMemory image;
    {
        TKitEngine engine;
        const TSources sources(engine, TList::Remote, {0x23, 0x21});
        TModule *panel = engine.AddModel(XGL4D, PanelAddress, 5696);
        const TListView list{TList::Remote, panel};
        list.Add(sources.Channels[0]);
        list.Add(sources.Channels[1]);
        panel->SaveToMemory();
        image = panel->Memory().GetMemory();
        std::copy_n(image.begin() + List, Size, image.begin() + List + 2 * Size);
        image[757] = 3;
    }
    const auto listed = [](const TRawMemory &bytes) {
        std::string text;
        for (int i = 0; i < bytes[757]; ++i)
            text += (text.empty() ? "" : " ") + HexText({bytes[static_cast<size_t>(List + i * Size)]});
        return text;
    };
    ASSERT_EQ(listed(image), "23 21 23");

    TKitEngine engine;
    const TSources known(engine, TList::Remote, {0x21});
    TModule *panel = engine.AddModel(XGL4D, PanelAddress, 5696);
    panel->Memory().RestoreImages(image, image);
    panel->LoadFromMemory();
    const TListView list{TList::Remote, panel};
    ASSERT_EQ(list.Count(), 1);
    ASSERT_EQ(list.Kept(), 2);
    TChannel *joined = TSources(engine, TList::Remote, {0x23}).Channels[0];
    list.Add(joined);
    panel->SaveToMemory();
    EXPECT_EQ(listed(panel->Memory().GetMemory()), "21 23 23");

    list.Remove(joined);
    panel->SaveToMemory();
    EXPECT_EQ(listed(panel->Memory().GetMemory()), "23 21 23");
}

// XEG4D records are 20 bytes (a counter's factor and unit at +2 and +3);
// the page bits of its lists lie in the page mask from 676 (codes 8-11
// counters, 13-24 remote, 25-28 analog). The OLED panels count the remote
// sensors in 757 and mark counters in 756, the second layout keeps the
// factor (ef0_05: 2) and unit + 1 (cuLiter: 1) of counter n in bits 2n of
// 830 and 831; XLC1 marks counters in bits 4-7 of 705.
INSTANTIATE_TEST_SUITE_P(
    Panels, KeptListRecords,
    ::testing::Values(
        TListCase{"XEG4D_remote", XEG4D, 6480, TList::Remote, 1640, 20, {{677, 0xE0, 0xE0}, {678, 0x01, 0x00}}},
        TListCase{"XEG4D_analog", XEG4D, 6480, TList::Analog, 1880, 20, {{679, 0x1E, 0x0E}}},
        TListCase{"XEG4D_energy", XEG4D, 6480, TList::Energy, 1560, 20, {{677, 0x0F, 0x07}, {1562, 0xFF, 2}, {1563, 0xFF, 1}}},
        TListCase{"XGL4D_first_remote", XGL4D, 4944, TList::Remote, 830, 18, {{757, 0xFF, 3}}},
        TListCase{"XGL4D_first_energy", XGL4D, 4944, TList::Energy, 758, 18, {{756, 0x0F, 0x07}}},
        TListCase{"XGL4D_remote", XGL4D, 5696, TList::Remote, 832, 18, {{757, 0xFF, 3}}},
        TListCase{"XGL4D_analog", XGL4D, 5696, TList::Analog, 1048, 18, {}},
        TListCase{"XGL4D_energy", XGL4D, 5696, TList::Energy, 758, 18, {{756, 0x0F, 0x07}, {830, 0x03, 2}, {831, 0x03, 1}}},
        TListCase{"XLC1_energy", XLC1, 0, TList::Energy, 712, 18, {{705, 0xF0, 0x70}}}),
    NameOf);

} // namespace

} // namespace
} // namespace kept_list_records_test
