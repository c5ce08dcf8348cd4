// The remote-sensor and energy-counter lists of the display panels: their
// records in memory (18 bytes, 20 on the edge-lit panel with display), the
// OLED factor and unit bytes, resolution against a small installation and
// the errors of panels without the lists.

#include "ModelKit.h"

#include "bus/Exception.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "core/PowerSettings.h"
#include "core/PushButton.h"
#include "models/AnalogChannels.h"
#include "models/GlassPanel.h"
#include "models/MeteoSensor.h"
#include "models/PushButtonsV2.h"
#include "models/RemoteSensors.h"
#include "models/TemperatureSensor.h"
#include "models/XAI4.h"
#include "models/XWS1.h"
#include "support/ListPanel.h"

#include <gtest/gtest.h>

namespace remote_sensors_test {
namespace {

using namespace kit;

namespace {

// Start of the list in the panel image. Record n begins at Area + n * 18, so the fourth one of an
// 18-byte list is at 154; the edge-lit panel steps by 20 instead.
constexpr int Area = 100;

// Every module type the lists refer to, and a relay that none may name.
struct Installation
{
    // The body runs after the member initializers below, so the panel joins the engine last, when
    // the other modules are already there. It is built by hand, so it has to be placed at its
    // address here; 0x40 is what makes a record starting with 40 name the panel itself.
    explicit Installation(TModuleType panelType = XGL4D)
    {
        Panel = new TListPanel(panelType);
        PlaceModule(*Panel, 0x40);
        Engine.Modules().Add(Panel);
    }

    // Must stay declared before the module pointers: members are initialized in declaration order
    // and their initializers call AddModel on this engine.
    TKitEngine Engine;
    TListPanel *Panel;
    // The casts are not checked, so a type that AddModel builds as another class leaves a null
    // pointer here.
    TXWS1 *Meteo = dynamic_cast<TXWS1 *>(Engine.AddModel(XWS1, 0x20));
    TXAI4 *Analog = dynamic_cast<TXAI4 *>(Engine.AddModel(XAI4, 0x30));
    TXDI7 *Counters = dynamic_cast<TXDI7 *>(Engine.AddModel(XDI7, 0x50));
    TXTM1 *Sensor = dynamic_cast<TXTM1 *>(Engine.AddModel(XTM1, 0x60));
    TGlassPanel *Glass = dynamic_cast<TGlassPanel *>(Engine.AddModel(XGL4, 0x70)); // thermostat on 0x71
    TModule *Relay = Engine.AddModel(XRL1, 0x80);

    TChannel *Thermostat() const { return &Glass->TemperatureSensor(); }
    // The index counts from 0, while a record names the counter by one bit: Counter(1) is stored
    // as 02, Counter(3) as 08.
    TPushButton_V2 *Counter(int index) const { return Counters->Button(index); }
    // Joining with line breaks lets one search cover the whole log, and a part without a line
    // break cannot match across two entries. The const_cast lets this helper stay const.
    bool Logged(const QString &part) const
    {
        return const_cast<TKitEngine &>(Engine).Log().join(QLatin1Char('\n')).contains(part);
    }
};

TEST(RemoteSensorLists, TemperatureRecordsResolveKeepingWhatNamesNoSensor)
{
    Installation fixture;
    fixture.Sensor->GetSensor()->SetCaption(QStringLiteral("Salon"));
    PutRows(fixture.Panel->Memory(), {
                                         {Area + 0 * 18, "60 61"}, // visible XTM1
                                         {Area + 1 * 18, "40 41"}, // the panel itself
                                         {Area + 2 * 18, "80 80"}, // a relay: no temperature sensor
                                         {Area + 3 * 18, "71 FF"}, // glass panel by its thermostat address
                                         {Area + 4 * 18, "99 99"}, // nobody there
                                         {Area + 5 * 18, "FF"},
                                         {Area + 6 * 18, "60 60"}, // after the end
                                     });
    // Reading stops at the FF in the sixth place, so the valid record behind it is not counted.
    // The five before it split into two resolved sensors and three records that name none.
    DecodeRemoteSensors(*fixture.Panel, Area);

    TRemoteSensors &list = fixture.Panel->Sensors;
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetSensor(0)->Sensor, fixture.Sensor->GetSensor());
    // The second byte is 61 although the sensor answers at 60: it still counts as visible, and
    // encoding below turns it into 60.
    EXPECT_TRUE(list.GetSensor(0)->Visible);
    // A record may carry a secondary address: 71 finds the thermostat of the module at 70, and
    // writing puts the main address 70 back.
    EXPECT_EQ(list.GetSensor(1)->Sensor, fixture.Thermostat());
    EXPECT_FALSE(list.GetSensor(1)->Visible);
    EXPECT_TRUE(fixture.Logged(QStringLiteral("ITemperatureSensor")));
    // The panel's own record, the relay's and the empty address are kept.
    EXPECT_EQ(list.Kept().GetCount(), 3);
    EXPECT_EQ(list.GetRecordCount(), 5);
    // The second sensor of the list has index 1 but sits in record 3, because the kept records 1
    // and 2 stay in front of it. Indexes and record positions differ as soon as something is kept.
    EXPECT_EQ(list.SlotOf(1), 3);

    // Written back: the owner's main address, the channel's own address when
    // visible, the caption; the kept records as read in their places; the
    // records after the last one stay.
    fixture.Panel->Memory().Fill(Area, Area + 200, 0xEE);
    EncodeRemoteSensors(*fixture.Panel, Area);
    // The EE fill shows which bytes the encoder touches. 53 61 6C 6F 6E is "Salon", and the rest
    // of the 16 caption bytes is padded with FF. The EE at the sixth place shows that no end mark
    // is written after the last record.
    EXPECT_TRUE(ImageHas(fixture.Panel->Memory(), {{Area, "60 60 53 61 6C 6F 6E FF FF FF FF FF FF FF FF FF FF FF"},
                                                   {Area + 1 * 18, "40 41 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
                                                   {Area + 2 * 18, "80 80 FF"},
                                                   {Area + 3 * 18, "70 FF"},
                                                   {Area + 4 * 18, "99 99 FF"},
                                                   {Area + 5 * 18, "EE"}}));
}

TEST(RemoteSensorLists, AreaBoundsAndCapacity)
{
    Installation fixture;
    // The first byte ends the list.
    PutRows(fixture.Panel->Memory(), {{Area, "FF 60"}, {Area + 18, "60 60"}});
    // Put in before decoding, so that a count of 0 also proves that decoding drops the old
    // entries.
    fixture.Panel->Sensors.Add(fixture.Sensor->GetSensor(), true);
    DecodeRemoteSensors(*fixture.Panel, Area);
    EXPECT_EQ(fixture.Panel->Sensors.GetCount(), 0);

    // Thirteen valid records: twelve are read.
    for (int i = 0; i < 13; ++i)
        fixture.Panel->Memory().SetByte(Area + 18 * i, 0x60);
    // All the records name the same sensor. Repeats are not merged, so the count shows the limit
    // of twelve and nothing else.
    DecodeRemoteSensors(*fixture.Panel, Area);
    EXPECT_EQ(fixture.Panel->Sensors.GetCount(), 12);

    // A list the editors let grow too long writes twelve records and logs the rest.
    fixture.Panel->Sensors.Add(fixture.Thermostat(), true);
    fixture.Panel->Memory().Fill(Area, Area + 18 * 14, 0xEE);
    // The list now holds thirteen entries, as Add itself does not enforce the limit; the encoder
    // does. The thirteenth would start at Area + 216, where the EE must survive.
    EncodeRemoteSensors(*fixture.Panel, Area);
    EXPECT_TRUE(ImageHas(fixture.Panel->Memory(), {{Area + 18 * 11, "60"}, {Area + 18 * 12, "EE"}}));
    EXPECT_TRUE(fixture.Logged(QStringLiteral("1 entries not written")));

    // A list at the end of the image stops there.
    const int last = fixture.Panel->Memory().GetSize() - 18;
    // Exactly one record fits here; the next would begin at GetSize(), outside the image, so the
    // decoder has to check the bounds and not rely on finding FF.
    PutRows(fixture.Panel->Memory(), {{last, "60 60"}});
    DecodeRemoteSensors(*fixture.Panel, last);
    EXPECT_EQ(fixture.Panel->Sensors.GetCount(), 1);
}

TEST(RemoteSensorLists, EdgeLitRecordsAreTwentyBytesWithTheCaptionAtFour)
{
    Installation fixture(XEG4D);
    fixture.Sensor->GetSensor()->SetCaption(QStringLiteral("A"));
    fixture.Thermostat()->SetCaption(QStringLiteral("B"));
    fixture.Panel->Sensors.Add(fixture.Sensor->GetSensor(), false);
    fixture.Panel->Sensors.Add(fixture.Thermostat(), true);
    fixture.Panel->Memory().Fill(Area, Area + 60, 0xEE);
    EncodeRemoteSensors(*fixture.Panel, Area);
    // Bytes 2 and 3 of each record are left untouched, hence the EE between addresses and caption.
    // The hidden sensor gets FF as second byte, the visible thermostat its own address 71.
    EXPECT_TRUE(ImageHas(fixture.Panel->Memory(), {{Area, "60 FF EE EE 41 FF"}, {Area + 20, "70 71 EE EE 42 FF"}}));

    // The EE bytes behind the second record name an address where no module sits, so they add no
    // sensor even if they are read.
    DecodeRemoteSensors(*fixture.Panel, Area);
    ASSERT_EQ(fixture.Panel->Sensors.GetCount(), 2);
    EXPECT_EQ(fixture.Panel->Sensors.GetSensor(1)->Sensor, fixture.Thermostat());
}

TEST(RemoteSensorLists, AnalogRecordsNameMeteoAndAnalogInputsByInternalId)
{
    Installation fixture;
    PutRows(fixture.Panel->Memory(), {
                                         {Area + 0 * 18, "20 04"}, // illuminance
                                         {Area + 1 * 18, "20 01"}, // the meteo temperature: not shown here
                                         {Area + 2 * 18, "30 0B"}, // analog input 3
                                         {Area + 3 * 18, "80 09"}, // a relay
                                         {Area + 4 * 18, "20 08"}, // wind, the fourth record read
                                         {Area + 5 * 18, "20 02"}, // beyond MaxCount 4
                                     });
    // Records that resolve to nothing use up places too. The four read are 20 04, 20 01, 30 0B and
    // 80 09, which leaves two sensors; the wind record at Area + 72 is not reached.
    DecodeRemoteAnalogSensors(*fixture.Panel, Area);
    TRemoteSensors &list = fixture.Panel->AnalogSensors;
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetSensor(0)->Sensor, fixture.Meteo->IlluminanceSensor());
    // The ids of the analog inputs start at 09 for item 0, so 0B is item 2, the third input.
    EXPECT_EQ(list.GetSensor(1)->Sensor, fixture.Analog->AnalogInputs().GetItem(2));
    // The refused meteo temperature is reported with its id, the second byte of its record.
    EXPECT_TRUE(fixture.Logged(QStringLiteral("[01]")));

    // Every source the records can name, written back with its InternalId.
    list.Clear();
    const std::vector<std::pair<TChannel *, const char *>> sources = {
        {fixture.Meteo->RainSensor(), "20 02"},
        {fixture.Meteo->WindSensor(), "20 08"},
        {fixture.Analog->AnalogInputs().GetItem(0), "30 09"},
        {fixture.Analog->AnalogInputs().GetItem(3), "30 0C"},
    };
    // The second byte of these records holds the source's id, so the visible flag given here does
    // not show up in the bytes expected below. Four sources fill the list to its limit.
    for (const auto &[channel, record] : sources)
        list.Add(channel, true);
    // The cleared list must not hold back places for the records kept by the first decoding: the
    // wind sensor lands at Area + 18, where 20 01 stood before.
    EncodeRemoteAnalogSensors(*fixture.Panel, Area);
    EXPECT_TRUE(ImageHas(fixture.Panel->Memory(), {{Area, sources[0].second},
                                                   {Area + 18, sources[1].second},
                                                   {Area + 36, sources[2].second},
                                                   {Area + 54, sources[3].second}}));
    DecodeRemoteAnalogSensors(*fixture.Panel, Area);
    ASSERT_EQ(list.GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.GetSensor(i)->Sensor, sources[static_cast<size_t>(i)].first);
}

TEST(EnergyCounterLists, RecordsNameSevenInputCountersOnly)
{
    Installation fixture;
    fixture.Counter(1)->SetCaption(QStringLiteral("Eau"));
    PutRows(fixture.Panel->Memory(), {
                                         {Area + 0 * 18, "50 02"}, // counter 2
                                         {Area + 1 * 18, "80 01"}, // a relay channel
                                         {Area + 2 * 18, "FF 00"}, // no counter
                                         {Area + 3 * 18, "50 08"}, // counter 4
                                     });
    // An empty place does not end this list, unlike FF in a temperature list: the record 50 08
    // behind FF 00 is still read.
    DecodeEnergyCounters(*fixture.Panel, Area);
    TEnergyCounters &list = fixture.Panel->Counters;
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetCounter(0), fixture.Counter(1));
    EXPECT_EQ(list.GetCounter(1), fixture.Counter(3));
    // The relay's record is kept; the empty place is not a record.
    EXPECT_EQ(list.Kept().GetCount(), 1);
    EXPECT_EQ(list.GetRecordCount(), 3);

    fixture.Panel->Memory().Fill(Area, Area + 80, 0xEE);
    EncodeEnergyCounters(*fixture.Panel, Area);
    // Closing the gap moves counter 4 up from Area + 54 to Area + 36, while the kept relay record
    // holds its second place. The fourth place is not written at all, and 45 61 75 is the caption
    // "Eau".
    EXPECT_TRUE(ImageHas(fixture.Panel->Memory(), {{Area, "50 02 45 61 75 FF FF FF FF FF FF FF FF FF FF FF FF FF"},
                                                   {Area + 18, "80 01 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
                                                   {Area + 36, "50 08"},
                                                   {Area + 54, "EE"}}));
}

TEST(EnergyCounterLists, OledBlockCarriesFactorAndUnitOfEachCounter)
{
    Installation fixture;
    TPowerSettings *first = fixture.Counter(0)->GetPowerSettings();
    TPowerSettings *second = fixture.Counter(1)->GetPowerSettings();
    first->Factor = ef2_50;
    first->UnitType = cuLiter;
    second->Factor = ef0_01;
    second->UnitType = cuKilowattHour;
    fixture.Panel->Counters.Add(fixture.Counter(0));
    fixture.Panel->Counters.Add(fixture.Counter(1));
    fixture.Panel->Memory().Fill(Area, Area + 80, 0xEE);
    EncodeOledEnergyCounters(*fixture.Panel, Area);
    // After four records of 18 bytes come one byte of factors and one of units, with two bits per
    // place, the first place lowest. 0D is 00 00 11 01 and FD is 11 11 11 01: unused places read
    // 00 as factor and 11 as unit. In the unused records themselves just the second byte is
    // cleared.
    EXPECT_TRUE(ImageHas(fixture.Panel->Memory(), {{Area, "50 01"},
                                                   {Area + 18, "50 02"},
                                                   {Area + 36, "EE 00 EE"},
                                                   {Area + 54, "EE 00 EE"},
                                                   {Area + 72, "0D FD EE"}}));
    // The unused places still start with EE, an address without a module, and must not turn into
    // counters.
    DecodeOledEnergyCounters(*fixture.Panel, Area);
    EXPECT_EQ(fixture.Panel->Counters.GetCount(), 2);
}

// A nil entry (a place the list allows) is a record without counter, and
// its factor and unit bits keep the no-counter values.
TEST(EnergyCounterLists, NilEntryIsWrittenAsRecordWithoutCounter)
{
    Installation fixture;
    TEnergyCounters &list = fixture.Panel->Counters;
    fixture.Counter(2)->GetPowerSettings()->Factor = ef0_05;
    fixture.Counter(2)->GetPowerSettings()->UnitType = cuLiter;
    list.Add(nullptr);
    list.Add(fixture.Counter(2));
    // GetCount includes the nil place, GetAssignedCount leaves it out; code that walks the list by
    // GetCount has to expect null.
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAssignedCount(), 1);
    fixture.Panel->Memory().Fill(Area, Area + 80, 0xEE);
    EncodeOledEnergyCounters(*fixture.Panel, Area);
    // The nil place comes first, so the real counter uses the second pair of bits: 08 is 00 00 10
    // 00 and F7 is 11 11 01 11. Its position in the list decides the bits, not its number on the
    // module.
    EXPECT_TRUE(ImageHas(fixture.Panel->Memory(), {{Area, "FF 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 50 04"},
                                                   {Area + 72, "08 F7"}}));
    // The plain records: the same, the Id byte left as it was.
    fixture.Panel->Memory().Fill(Area, Area + 80, 0xEE);
    EncodeEnergyCounters(*fixture.Panel, Area);
    EXPECT_TRUE(ImageHas(fixture.Panel->Memory(), {{Area, "FF EE FF"}, {Area + 18, "50 04"}}));
    // Nil places do not survive a round trip: the counter written in the second record comes back
    // at index 0.
    DecodeEnergyCounters(*fixture.Panel, Area);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetCounter(0), fixture.Counter(2));
}

TEST(EnergyCounterLists, AddRaisesWhenFullAndKeepsTheEntries)
{
    Installation fixture;
    TEnergyCounters &list = fixture.Panel->Counters;
    for (int i = 0; i < 4; ++i)
        list.Add(fixture.Counter(i));
    try {
        // The list is full with four entries, and the error must come before anything is changed,
        // as the count after the catch confirms.
        list.Add(fixture.Counter(0));
        FAIL() << "a fifth counter went in";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can not add more energy counters, list full"));
    }
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.IndexOf(fixture.Counter(3)), 3);
    // Removing closes the gap, so counter 3 slides from index 3 to 2. It also frees the place that
    // the Insert below needs.
    list.Remove(fixture.Counter(1));
    EXPECT_EQ(list.IndexOf(fixture.Counter(3)), 2);
    list.Insert(0, fixture.Counter(1));
    EXPECT_EQ(list.IndexOf(fixture.Counter(1)), 0);
}

TEST(RemoteSensorLists, CodecsOfAPanelWithoutTheListsRaise)
{
    TKitEngine engine;
    TModule *relay = engine.AddModel(XRL1, 0x80);
    using TCodec = void (*)(TModule &, int);
    // The OLED codecs share the message of the plain counter codecs, so the text does not tell
    // which of the two was called.
    const std::vector<std::pair<TCodec, QString>> cases = {
        {&DecodeRemoteSensors, QStringLiteral("Module does not support RemoteSensors")},
        {&EncodeRemoteSensors, QStringLiteral("Module does not support RemoteSensors")},
        {&DecodeRemoteAnalogSensors, QStringLiteral("Module does not support RemoteAnalogSensors")},
        {&EncodeRemoteAnalogSensors, QStringLiteral("Module does not support RemoteAnalogSensors")},
        {&DecodeEnergyCounters, QStringLiteral("Module does not support EnergyCounters")},
        {&EncodeEnergyCounters, QStringLiteral("Module does not support EnergyCounters")},
        {&DecodeOledEnergyCounters, QStringLiteral("Module does not support EnergyCounters")},
        {&EncodeOledEnergyCounters, QStringLiteral("Module does not support EnergyCounters")},
    };
    for (const auto &[codec, message] : cases) {
        try {
            codec(*relay, 0);
            // ADD_FAILURE records the error and goes on, so one codec that does not raise leaves
            // the remaining cases tested; FAIL would leave the test here.
            ADD_FAILURE() << "no error: " << message.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

TEST(RemoteSensorLists, EntriesMoveAndFind)
{
    Installation fixture;
    TRemoteSensors &list = fixture.Panel->Sensors;
    TRemoteSensor *a = list.Add(fixture.Sensor->GetSensor(), true);
    TRemoteSensor *b = list.Add(fixture.Thermostat(), false);
    // Unlike the energy counters, this list takes no nil entry: Add returns null and the count
    // does not grow, so the next index is still 2.
    EXPECT_EQ(list.Add(nullptr), nullptr);
    EXPECT_EQ(list.IndexOfSensor(fixture.Thermostat()), 1);
    EXPECT_EQ(list.FindSensor(fixture.Sensor->GetSensor()), a);
    EXPECT_FALSE(list.ContainsSensor(fixture.Meteo->RainSensor()));
    // Up one place.
    list.Insert(0, list.Extract(b));
    // Extract hands the entry out without destroying it, so the same pointer can go back in at
    // another index. It runs before Insert, which therefore sees a list of one, and a moves to 1.
    EXPECT_EQ(list.IndexOf(b), 0);
    EXPECT_EQ(list.IndexOf(a), 1);
    list.Remove(a);
    EXPECT_EQ(list.GetCount(), 1);
    // After Remove the pointer serves just as a value to look for; the test no longer reads
    // through it.
    EXPECT_EQ(list.IndexOf(a), -1);
}

} // namespace

} // namespace
} // namespace remote_sensors_test
