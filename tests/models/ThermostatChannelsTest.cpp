// The thermostat channels on a host module: what each status frame changes
// and who hears about it, the frames the panel thermostat sends, and its
// defaults.

#include "ModelKit.h"
#include "ThermostatTesting.h"

#include "core/Frame.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "models/Thermostat.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace thermostat_channels_test {
namespace {

using namespace kit;

namespace {

// Status frames for the thermostat come from the second address, while the commands it sends go to
// the main one; the tests keep the two apart for that reason.
constexpr std::uint8_t HostAddress = 0x40;
constexpr std::uint8_t ThermostatAddress = 0x41;

// A panel as the panel models build one: a measuring channel on the main
// address, the thermostat and its outputs on the second address.
class THost : public TModule
{
public:
    // Both channels have id 0x01 and are told apart by their address index. The thermostat gets
    // its index before its outputs are created, and the outputs must answer with the same address.
    // The reset comes last, when all channels exist, and sets the state from which the rows start.
    THost()
    {
        Init(XTM1B);
        Addresses().SetCount(2);
        Addresses().StoreAddress(0, HostAddress);
        Addresses().StoreAddress(1, ThermostatAddress);
        Measuring = Channels().Add(std::make_unique<TTemperatureSensor>(&Channels(), 0x01));
        Thermostat = Channels().Add(std::make_unique<TTemperatureSensorWithOutputs>(&Channels(), 0x01));
        Thermostat->SetAddressIdx(1);
        Thermostat->CreateOutputs(1);
        ResetToDefaults();
    }

    // Plain pointers into the channel list, which received the objects through unique_ptr; the
    // host must not delete them.
    TTemperatureSensor *Measuring = nullptr;
    TTemperatureSensorWithOutputs *Thermostat = nullptr;
};

// Records who notified, by name, in order.
class TNotes
{
public:
    // The link is allocated on its own because the channel receives its raw address, which must
    // stay the same while the vector grows. The callback keeps this, so the recorder must stay in
    // place while it is watching.
    void Watch(TChannel *channel, const QString &name)
    {
        auto link = std::make_unique<TChannelLink>();
        link->OnChange = [this, name](TChannel *) { Heard << name; };
        channel->AddLink(link.get());
        m_channels.emplace_back(channel, std::move(link));
    }
    // There is one module link and one remembered pointer, so a recorder watches a single module.
    void Watch(TModule *module)
    {
        m_module = module;
        m_moduleLink.OnChange = [this](TModule *) { Heard << QStringLiteral("module"); };
        module->AddLink(&m_moduleLink);
    }
    // Detaches the links before they are destroyed. The channels must still be alive at that
    // moment, so a recorder has to be declared after its host, as the tests here do.
    ~TNotes()
    {
        for (auto &[channel, link] : m_channels)
            channel->RemoveLink(link.get());
        if (m_module)
            m_module->RemoveLink(&m_moduleLink);
    }

    QStringList Heard;

private:
    std::vector<std::pair<TChannel *, std::unique_ptr<TChannelLink>>> m_channels;
    TModule *m_module = nullptr;
    TModuleLink m_moduleLink;
};


QString OnOff(bool value)
{
    return value ? QStringLiteral("on") : QStringLiteral("off");
}

// Needs a thermostat whose outputs have been created, since the list is used without a null check.
// The outputs appear in list order, so 10010000 means that the heater at position 0 and the cooler
// at position 3 are on.
QString ThermostatState(const TTemperatureSensorWithOutputs &t)
{
    QString outputs;
    for (int i = 0; i < t.GetOutputs()->GetCount(); ++i)
        outputs += t.GetOutputs()->GetItem(i)->GetStatus() == bsPressed ? QLatin1Char('1') : QLatin1Char('0');
    // The call with five strings fills markers 4 to 8 in one step and leaves the last one for the
    // interval.
    return QStringLiteral("temp %1 target %2 mode %3 locked %4 %5 heater %6 cooler %7 outputs %8 interval %9")
        .arg(t.Temperature)
        .arg(t.Target)
        .arg(int(t.Mode))
        .arg(OnOff(t.ModeLocked), t.Disposition == sdCooler ? QStringLiteral("cooling") : QStringLiteral("heating"),
             OnOff(t.GetHeaterOn()), OnOff(t.GetCoolerOn()), outputs)
        .arg(t.AutoSendInterval);
}

struct ThermostatRow
{
    const char *name;
    std::uint8_t address;
    const char *data;
    const char *state;  // after the frame, starting from the reset host
    const char *heard;  // notifications, comma-separated
};

// Used for the frames that must change nothing. The target is 0 here, whereas the temperature
// sensor model starts at 5.
const char *const ResetState = "temp 0 target 0 mode 0 locked off heating heater off cooler off outputs 00000000 interval 4";

// In EA 91 00 09 2C 28, 91 holds cooling (bit 7), mode 1 (bit 4) and locked (bit 0); 09 is the
// output mask, 2C is 22 degrees and 28 the target of 20. Outputs notify before the thermostat. A
// button status carries a mask of outputs going on and then one of outputs going off: 00 01 01
// leaves the heater on with one notification, and switching off an output that is already off
// gives none.
const ThermostatRow ThermostatRows[] = {
    {"temperature", ThermostatAddress, "E6 2B",
     "temp 21.5 target 0 mode 0 locked off heating heater off cooler off outputs 00000000 interval 4", "thermostat"},
    {"negative temperature", ThermostatAddress, "E6 FB",
     "temp -2.5 target 0 mode 0 locked off heating heater off cooler off outputs 00000000 interval 4", "thermostat"},
    {"short temperature", ThermostatAddress, "E6", ResetState, ""},
    {"interval", ThermostatAddress, "E9 00 00 00 00 00 00 0A",
     "temp 0 target 0 mode 0 locked off heating heater off cooler off outputs 00000000 interval 10", "module,thermostat"},
    {"short settings", ThermostatAddress, "E9 00 00 00 00 00 00", ResetState, ""},
    {"status", ThermostatAddress, "EA 91 00 09 2C 28",
     "temp 22 target 20 mode 1 locked on cooling heater on cooler on outputs 10010000 interval 4",
     "heater,cooler,thermostat"},
    {"status in comfort mode", ThermostatAddress, "EA 40 00 04 2C 28",
     "temp 22 target 20 mode 3 locked off heating heater off cooler off outputs 00100000 interval 4", "pump,thermostat"},
    {"status with two mode bits", ThermostatAddress, "EA 30 00 00 2C 28",
     "temp 22 target 20 mode 0 locked off heating heater off cooler off outputs 00000000 interval 4", "thermostat"},
    // The thermostat leaves it; its outputs need only data 3.
    {"short status", ThermostatAddress, "EA 91 00 09 2C",
     "temp 0 target 0 mode 0 locked off heating heater on cooler on outputs 10010000 interval 4", "heater,cooler"},
    {"status without outputs", ThermostatAddress, "EA 91 00", ResetState, ""},
    {"button status on", ThermostatAddress, "00 04 00",
     "temp 0 target 0 mode 0 locked off heating heater off cooler off outputs 00100000 interval 4", "pump"},
    {"button status on and off", ThermostatAddress, "00 01 01",
     "temp 0 target 0 mode 0 locked off heating heater on cooler off outputs 10000000 interval 4", "heater"},
    {"button status off of an output that is off", ThermostatAddress, "00 00 08", ResetState, ""},
    {"frame of the main address", HostAddress, "EA 91 00 09 2C 28", ResetState, ""},
};

class ThermostatStatus : public ::testing::TestWithParam<ThermostatRow>
{
};

TEST_P(ThermostatStatus, FrameChangesFieldsAndNotifies)
{
    const ThermostatRow &row = GetParam();
    THost host;
    // Declared after the host so that it is destroyed first and can still detach its links.
    TNotes notes;
    notes.Watch(&host);
    notes.Watch(host.Thermostat, QStringLiteral("thermostat"));
    // The names follow the positions of the outputs, which are also the bit numbers in the status
    // mask. All eight are watched, so a notification from an output the frame does not concern
    // fails the row too.
    const char *names[] = {"heater", "boost", "pump", "cooler", "alarm1", "alarm2", "alarm3", "alarm4"};
    for (int i = 0; i < 8; ++i)
        notes.Watch(host.Thermostat->GetOutputs()->GetItem(i), QString::fromLatin1(names[i]));
    host.DispatchPacket(FrameFrom(row.address, row.data));
    EXPECT_EQ(ThermostatState(*host.Thermostat), QString::fromLatin1(row.state));
    EXPECT_EQ(notes.Heard.join(QLatin1Char(',')), QString::fromLatin1(row.heard));
}

// The row's name as a test name.
template <typename Row>
std::string RowName(const ::testing::TestParamInfo<Row> &info)
{
    // GoogleTest accepts only letters, digits and underscores in these names, and they must be
    // unique within a suite. Two rows whose names differ only in punctuation would therefore
    // collide.
    std::string name = info.param.name;
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The row named short temperature runs as
// Rows/ThermostatStatus.FrameChangesFieldsAndNotifies/short_temperature, which is the form a test
// filter needs.
INSTANTIATE_TEST_SUITE_P(Rows, ThermostatStatus, ::testing::ValuesIn(ThermostatRows), RowName<ThermostatRow>);

// Outputs notify on a change of state, not on each frame. The first status turns the heater on;
// the second finds it on already and stays silent.
TEST(ThermostatStatus, StatusThatArrivesTwiceNotifiesOnce)
{
    THost host;
    TNotes notes;
    notes.Watch(host.Thermostat->GetOutputs()->GetItem(0), QStringLiteral("heater"));
    host.DispatchPacket(FrameFrom(ThermostatAddress, "EA 00 00 01 2C 28"));
    host.DispatchPacket(FrameFrom(ThermostatAddress, "EA 00 00 01 2C 28"));
    EXPECT_EQ(notes.Heard, QStringList{QStringLiteral("heater")});
}

struct MeasuringRow
{
    const char *name;
    std::uint8_t address;
    const char *data;
    double temperature;
    int interval;
    const char *heard;
};

// The interval is the seventh byte after the command, 1E for 30. The six before it all differ from
// it, so reading the wrong position gives a wrong number. The measuring channel starts with
// interval 0, not 4, and ignores a status frame even from its own address. A temperature from the
// second address reaches only the thermostat.
const MeasuringRow MeasuringRows[] = {
    {"temperature", HostAddress, "E6 2B", 21.5, 0, "measuring"},
    {"interval", HostAddress, "E9 01 02 03 04 05 06 1E", 0.0, 30, "module,measuring"},
    {"short interval", HostAddress, "E9 01 02 03 04 05 06", 0.0, 0, ""},
    {"status is not its own", HostAddress, "EA 91 00 09 2C 28", 0.0, 0, ""},
    {"another address", ThermostatAddress, "E6 2B", 0.0, 0, "thermostat"},
};

class MeasuringStatus : public ::testing::TestWithParam<MeasuringRow>
{
};

TEST_P(MeasuringStatus, FrameChangesFieldsAndNotifies)
{
    const MeasuringRow &row = GetParam();
    THost host;
    TNotes notes;
    notes.Watch(&host);
    notes.Watch(host.Measuring, QStringLiteral("measuring"));
    // Watched as well, so that a frame sent to the wrong channel shows up in the list of
    // notifications.
    notes.Watch(host.Thermostat, QStringLiteral("thermostat"));
    host.DispatchPacket(FrameFrom(row.address, row.data));
    // Exact comparison works here because half degrees have an exact binary form.
    EXPECT_EQ(host.Measuring->Temperature, row.temperature);
    EXPECT_EQ(host.Measuring->AutoSendInterval, row.interval);
    EXPECT_EQ(notes.Heard.join(QLatin1Char(',')), QString::fromLatin1(row.heard));
}

INSTANTIATE_TEST_SUITE_P(Rows, MeasuringStatus, ::testing::ValuesIn(MeasuringRows), RowName<MeasuringRow>);

TEST(Thermostat, ResetGivesTheDefaultsAndKeepsItsActions)
{
    TKitEngine engine;
    auto *host = new THost;
    engine.Modules().Add(host);
    TTemperatureSensorWithOutputs &t = *host->Thermostat;
    // The action has to exist before the reset, since the test checks that it is still there
    // afterwards.
    ASSERT_NE(t.Actions().Add(engine.Button(0, 2), 1), nullptr);
    t.CalibrationGain = 7;
    t.Alarms_V2.GetAlarm(2)->Mode = 5;
    t.SetSupportsProgramSteps(true);
    // 09 turns on the heater and the cooler, so the two off checks after the reset have something
    // to detect.
    host->DispatchPacket(FrameFrom(ThermostatAddress, "EA 00 00 09 2C 28"));
    ASSERT_TRUE(t.GetHeaterOn());

    t.Reset();
    EXPECT_EQ(t.GetCaption(), QStringLiteral("Capteur tempér."));
    EXPECT_FALSE(t.GetHeaterOn());
    EXPECT_FALSE(t.GetCoolerOn());
    EXPECT_EQ(t.CalibrationGain, 128);
    EXPECT_EQ(t.HeaterRange, (TTemperatureRange{5.0, 30.0}));
    EXPECT_EQ(t.CoolerRange, (TTemperatureRange{16.0, 36.0}));
    EXPECT_EQ(t.HeaterSet, TTemperatureSet(5.0, 15.0, 20.0, 22.0));
    EXPECT_EQ(t.CoolerSet, TTemperatureSet(36.0, 26.0, 23.0, 21.0));
    for (int i = 0; i < 4; ++i) {
        // The four alarms rise in steps of five degrees: 30, 35, 40 and 45. Both alarm sets must
        // have the same values.
        EXPECT_EQ(t.Alarms.GetAlarmTemperature(i), 30.0 + 5 * i);
        EXPECT_EQ(t.Alarms_V2.GetAlarm(i)->Mode, 1);
        EXPECT_EQ(t.Alarms_V2.GetAlarm(i)->Value, 30.0 + 5 * i);
    }
    EXPECT_EQ(t.KeyPress, keyShortPress);
    EXPECT_EQ(t.AutoSendInterval, 4);
    EXPECT_TRUE(t.GetProgramStepsEnabled());
    // The reset withdraws the support that was switched on above, yet the enabled setting on the
    // line before still answers true; the two are separate flags.
    EXPECT_FALSE(t.SupportsProgramSteps());
    EXPECT_EQ(t.Actions().GetCount(), 1) << "the reset leaves the actions whose subject it is";
    // Valid alarm positions are 0 to 3, so 4 is the first one past the end. A temperature set
    // likewise rejects a negative position.
    EXPECT_THROW(t.Alarms.GetAlarmTemperature(4), Exception);
    EXPECT_THROW(t.HeaterSet.SetTemperature(-1, 1.0), Exception);
}

TEST(Thermostat, CreatedWithLongPressAndEightLocalOutputsAfterTheOwnerList)
{
    THost host;
    // Built without being added to the host's channels and without CreateOutputs or a reset. It
    // shows what the constructor alone gives: long press, where a reset gives short press, and no
    // output list. GetHeaterOn must cope with that missing list and answer false.
    TTemperatureSensorWithOutputs probe(&host.Channels(), 0x02);
    EXPECT_EQ(probe.KeyPress, keyLongPress);
    EXPECT_EQ(probe.GetOutputs(), nullptr);
    EXPECT_FALSE(probe.GetHeaterOn());
    EXPECT_EQ(probe.GetCaptionSize(), 15);

    const TTemperatureOutputs &outputs = *host.Thermostat->GetOutputs();
    ASSERT_EQ(outputs.GetCount(), 8);
    const char *captions[] = {"Chauffage", "Chauffage accéléré", "Pompe", "Refroidissement",
                              "Alerte 1", "Alerte 2", "Alerte 3", "Alerte 4"};
    for (int i = 0; i < 8; ++i) {
        const TTemperatureOutput *output = outputs.GetItem(i);
        EXPECT_EQ(output->GetId(), 1 << i);
        // Cut to the channel's caption size like any caption.
        EXPECT_EQ(output->GetCaption(), QString::fromUtf8(captions[i]).left(output->GetCaptionSize()));
        EXPECT_EQ(output->GetAddress(), ThermostatAddress);
        EXPECT_TRUE(output->GetOptions().Contains(coLocal));
        // Unlike the temperature sensor's local buttons, these outputs are numbered by their
        // position in the host's whole channel list, counted from 1.
        EXPECT_EQ(output->GetChannelIdx(), host.Channels().IndexOf(output) + 1);
        EXPECT_TRUE(output->HasActionType(atInitiator));
        EXPECT_FALSE(output->HasActionType(atSubject));
    }
}

TEST(Thermostat, SendsToTheModulesMainAddress)
{
    TKitEngine engine;
    auto *host = new THost;
    engine.Modules().Add(host);
    TTemperatureSensorWithOutputs &t = *host->Thermostat;

    t.SendSettings();
    // Temperatures are in half degrees, so 2C at index 01 is 22.0. The values at 11, 12, 1A and 1B
    // match the default range limits 16, 30, 5 and 36, and 80 at 1C is the gain of 128. There is
    // no index 00 here, unlike in the temperature sensor's list. The frames go to the main address
    // although the channel sits on the second one.
    EXPECT_TRUE(FramesAre(engine.Sent(), {
        {0xFB, HostAddress, "E4 01 2C"}, {0xFB, HostAddress, "E4 02 28"}, {0xFB, HostAddress, "E4 03 1E"},
        {0xFB, HostAddress, "E4 04 0A"}, {0xFB, HostAddress, "E4 05 06"}, {0xFB, HostAddress, "E4 06 01"},
        {0xFB, HostAddress, "E4 07 2A"}, {0xFB, HostAddress, "E4 08 2E"}, {0xFB, HostAddress, "E4 09 34"},
        {0xFB, HostAddress, "E4 0A 48"}, {0xFB, HostAddress, "E4 0B 00"}, {0xFB, HostAddress, "E4 11 20"},
        {0xFB, HostAddress, "E4 12 3C"}, {0xFB, HostAddress, "E4 16 00"}, {0xFB, HostAddress, "E4 17 00"},
        {0xFB, HostAddress, "E4 1A 0A"}, {0xFB, HostAddress, "E4 1B 48"}, {0xFB, HostAddress, "E4 1C 80"},
    }));

    engine.ClearSent();
    // Only the low byte of a delay is sent: 300 is 0x12C and goes out as 2C, and 0x1FF as FF.
    t.PumpOnDelay = 300;
    t.PumpOffDelay = 0x1FF;
    t.CalibrationOffset = -2.5;
    t.SendSettings();
    EXPECT_TRUE(FramesInclude(engine.Sent(), {{0xFB, HostAddress, "E4 0B FB"}, {0xFB, HostAddress, "E4 16 2C"},
                                              {0xFB, HostAddress, "E4 17 FF"}}));

    engine.ClearSent();
    t.AutoSendInterval = 12;
    // SetSensorMode sends a command just like SendSensorMode. The four modes give DC for day, DE
    // for safe, DD for night and DB for comfort, in the order of the calls.
    t.SetSensorMode(smDay);
    t.SendSensorMode(smSafe);
    t.SendSensorMode(smNight);
    t.SendSensorMode(smComfort);
    t.SendHeatingMode();
    t.SendCoolingMode();
    t.SendAutoSendIntervalCommand();
    t.SendRequestSettings();
    t.RequestStatus();
    EXPECT_TRUE(FramesAre(engine.Sent(), {
        {0xFB, HostAddress, "DC 00 00"}, {0xFB, HostAddress, "DE 00 00"}, {0xFB, HostAddress, "DD 00 00"},
        {0xFB, HostAddress, "DB 00 00"}, {0xFB, HostAddress, "E0 FF"}, {0xFB, HostAddress, "DF FF"},
        {0xFB, HostAddress, "E5 0C"}, {0xFB, HostAddress, "E7 00"}, {0xFB, HostAddress, "FA 01"},
        {0xFB, HostAddress, "E7 00"},
    }));
}

TEST(Thermostat, AfterLoadSendsTheSettingsAndTheInterval)
{
    TKitEngine engine;
    auto *host = new THost;
    engine.Modules().Add(host);
    host->Thermostat->AutoSendInterval = 9;
    host->AfterLoad();
    const std::vector<SentFrame> sent = engine.Sent();
    // The same 18 settings that SendSettings gives in the test above; counting them by command
    // leaves room for other frames sent during the load.
    ASSERT_EQ(WithCommand(sent, 0xE4).size(), 18u);
    EXPECT_TRUE(FramesInclude(sent, {{0xFB, HostAddress, "E4 01 2C"}, {0xFB, HostAddress, "E4 1C 80"},
                                     {0xFB, HostAddress, "E5 09"}}));
}

TEST(Thermostat, CapabilitiesAnswerTheChannel)
{
    THost host;
    TTemperatureSensorWithOutputs &t = *host.Thermostat;
    t.Temperature = 19.5;
    t.Mode = smNight;
    // The interfaces are reached by a cast from the channel, so they must read and write the same
    // fields that are set directly on it.
    auto *reading = dynamic_cast<ITemperatureReading *>(&t);
    auto *autoSend = dynamic_cast<IAutoSendInterval *>(&t);
    auto *mode = dynamic_cast<ISensorMode *>(&t);
    ASSERT_TRUE(reading && autoSend && mode && dynamic_cast<IChannelProgramSteps *>(&t));
    EXPECT_EQ(reading->GetTemperature(), 19.5);
    EXPECT_EQ(mode->GetSensorMode(), smNight);
    EXPECT_EQ(autoSend->GetAutoSendFlags(), 0x0101);
    autoSend->SetAutoSendInterval(200);
    // The parameter is accepted but not kept: reading it back gives 0, and the interval set just
    // before stays at 200.
    autoSend->SetAutoSendParameter(1, 77);
    EXPECT_EQ(t.AutoSendInterval, 200);
    EXPECT_EQ(autoSend->GetAutoSendParameter(1), 0);
    auto *button = dynamic_cast<IButtonStatus *>(t.GetOutputs()->GetItem(3));
    ASSERT_NE(button, nullptr);
    // 08 is bit 3, the output at position 3, which the button pointer above refers to. The pointer
    // was taken before the frame and must show the new state.
    host.DispatchPacket(FrameFrom(ThermostatAddress, "EA 00 00 08 2C 28"));
    EXPECT_EQ(button->GetButtonStatus(), bsPressed);
    EXPECT_TRUE(t.GetOutputs()->GetItem(3)->IsActive());
    EXPECT_THROW(TTemperatureOutputs(&host.Channels(), 0, 1).GetItem(0), Exception) << "position 0 is the measuring channel";
}

} // namespace

} // namespace
} // namespace thermostat_channels_test
