#include "models/XWS1.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/Conversions.h"
#include "core/Frame.h"
#include "core/ModuleSenders.h"
#include "core/ProgramSteps.h"
#include "core/SolarCalendar.h"
#include "models/FrameData.h"

#include <QCoreApplication>

namespace {

constexpr int ActionTableAddress = 256;
constexpr int ProgramStepsAddress = 512;
constexpr int SolarCalendarAddress = 140;
constexpr int AlarmTimesAddress[] = {132, 136};
constexpr int LayerAddress = 938;
constexpr int ModuleCaptionAddress = 960;
constexpr int CaptionLength = 16;

// The single-byte settings.
struct TByteField
{
    int Address;
    std::uint8_t (*Get)(TXWS1 &module);
    void (*Set)(TXWS1 &module, std::uint8_t value);
};

constexpr TByteField ByteFields[] = {
    {128, [](TXWS1 &m) { return TemperatureToByte(m.GetCalibrationOffset()); },
     [](TXWS1 &m, std::uint8_t v) { m.SetCalibrationOffset(ByteToTemperature(v)); }},
    {129, [](TXWS1 &m) { return m.GetParameterByte(); }, [](TXWS1 &m, std::uint8_t v) { m.SetParameterByte(v); }},
    {130, [](TXWS1 &m) { return GetByte0(m.GetTerminator() ? 1 : 0); },
     [](TXWS1 &m, std::uint8_t v) { m.SetTerminator(v != 0); }},
    {131, [](TXWS1 &m) { return EncodeProgramFlags(m); }, [](TXWS1 &m, std::uint8_t v) { DecodeProgramFlags(m, v); }},
    // 244-247 are write-protected: they go by command, the image keeps the model's.
    {244, [](TXWS1 &m) { return GetByte0(m.GetAutoSendInterval()); },
     [](TXWS1 &m, std::uint8_t v) { m.SetAutoSendInterval(v); }},
    {245, [](TXWS1 &m) { return m.GetPrograms().ActiveProgram; },
     [](TXWS1 &m, std::uint8_t v) { m.GetPrograms().ActiveProgram = v; }},
    {246,
     [](TXWS1 &m) {
         std::uint8_t bits = 0;
         for (int i = 0; i < m.Outputs().GetCount(); ++i)
             if (!m.Outputs().GetItem(i)->GetProgramsEnabled())
                 bits = GetByte0(bits | 1 << i);
         return bits;
     },
     [](TXWS1 &m, std::uint8_t v) {
         for (int i = 0; i < m.Outputs().GetCount(); ++i)
             m.Outputs().GetItem(i)->SetProgramsEnabled((v & 1 << i) == 0);
     }},
    {247,
     [](TXWS1 &m) {
         std::uint8_t bits = 0;
         for (int i = 0; i < m.Outputs().GetCount(); ++i)
             if (m.Outputs().GetItem(i)->GetLocked())
                 bits = GetByte0(bits | 1 << i);
         return bits;
     },
     [](TXWS1 &m, std::uint8_t v) {
         for (int i = 0; i < m.Outputs().GetCount(); ++i)
             m.Outputs().GetItem(i)->SetLocked((v & 1 << i) != 0);
     }},
};

// Captions of 16 characters: the outputs' at 16i, then the sensors'.
struct TCaptionField
{
    int Address;
    TChannel *(*Channel)(TXWS1 &module);
};

constexpr TCaptionField SensorCaptions[] = {
    {192, [](TXWS1 &m) -> TChannel * { return m.RainSensor(); }},
    {208, [](TXWS1 &m) -> TChannel * { return m.IlluminanceSensor(); }},
    {224, [](TXWS1 &m) -> TChannel * { return m.WindSensor(); }},
    {944, [](TXWS1 &m) -> TChannel * { return m.TemperatureSensor(); }},
};

// The factory alerts of the eight outputs.
struct TDefaultAlert
{
    const char *Caption;
    TMeteoAlarmType Type;
    TAlarmComperator Comperator;
    double Activation;
    std::uint8_t ActivationTime;
    double DeActivation;
    std::uint8_t DeActivationTime;
};

constexpr TDefaultAlert DefaultAlerts[TXWS1::OutputCount] = {
    {QT_TRANSLATE_NOOP("TXWS1", "Alerte de gel"), matTemperature, mcLessThan, 0.0, 0, 0.5, 120},
    {QT_TRANSLATE_NOOP("TXWS1", "Alerte chaleur"), matTemperature, mcGreaterOrEqual, 25.0, 0, 24.5, 120},
    {QT_TRANSLATE_NOOP("TXWS1", "Alerte pluie"), matRain, mcGreaterOrEqual, 1.0, 0, 0.5, 152},
    {QT_TRANSLATE_NOOP("TXWS1", "Alerte d'aube"), matLight, mcGreaterOrEqual, 10, 120, 5, 120},
    {QT_TRANSLATE_NOOP("TXWS1", "Alerte de crépuscule"), matLight, mcLessThan, 5, 120, 10, 120},
    {QT_TRANSLATE_NOOP("TXWS1", "Alerte soleil"), matLight, mcGreaterOrEqual, 50000, 120, 40000, 132},
    {QT_TRANSLATE_NOOP("TXWS1", "Alerte vent"), matWind, mcGreaterOrEqual, 30, 0, 25, 152},
    {QT_TRANSLATE_NOOP("TXWS1", "Alerte orage"), matWind, mcGreaterOrEqual, 62, 0, 55, 152},
};

struct TDefaultSensorCaption
{
    const char *Caption;
    TChannel *(*Channel)(TXWS1 &module);
};

constexpr TDefaultSensorCaption DefaultSensorCaptions[] = {
    {QT_TRANSLATE_NOOP("TXWS1", "Rainfall"), SensorCaptions[0].Channel},
    {QT_TRANSLATE_NOOP("TXWS1", "Illuminance"), SensorCaptions[1].Channel},
    {QT_TRANSLATE_NOOP("TXWS1", "Outdoor temp."), SensorCaptions[3].Channel},
    {QT_TRANSLATE_NOOP("TXWS1", "Wind speed"), SensorCaptions[2].Channel},
};

QString MaxConditionsText()
{
    return QCoreApplication::translate("TXWS1", "Nombre maximal de conditions d'alerte dépassé");
}

// A kept condition is one the user states again only when the list writes
// the very same record: an output may watch one sensor the same way at
// several levels.
TRawMemory AlarmConditionKey(const TMeteoAlarmRecord &record)
{
    return {record.begin(), record.end()};
}

} // namespace

TXWS1::TXWS1()
{
    Init(XWS1);
    SetDynamicAddress(true);
    SetCaptionSize(64);
    m_hub = Channels().Add(std::make_unique<THub>(&Channels(), 0));
    for (int i = 0; i < OutputCount; ++i)
        Channels().AddWithIndex(std::make_unique<TMeteoAlarmOutput>(&Channels(), static_cast<std::uint8_t>(1 << i)),
                                i + 1);
    m_outputs = std::make_unique<TMeteoAlarmOutputs>(&Channels(), 1, OutputCount);
    m_temperature = Channels().AddWithIndex(std::make_unique<TMeteoSensorTemperature>(&Channels()), 0);
    m_rain = Channels().AddWithIndex(std::make_unique<TMeteoSensorRain>(&Channels()), 0);
    m_illuminance = Channels().AddWithIndex(std::make_unique<TMeteoSensorIlluminance>(&Channels()), 0);
    m_wind = Channels().AddWithIndex(std::make_unique<TMeteoSensorWind>(&Channels()), 0);
    m_programs.Group().AddStepType(4, 1, m_outputs.get());
    ResetToDefaults();
}

TXWS1::~TXWS1() = default;

TMeteoAlarmCondition *TXWS1::AddAlarmCondition(TMeteoAlarmOutput &output)
{
    // The conditions kept as read take room too.
    if (GetAlarmConditionCount() + GetKeptAlarmConditionCount() >= m_maxAlarmConditions)
        throw Exception(MaxConditionsText());
    return output.AlarmConditions().Add();
}

int TXWS1::GetKeptAlarmConditionCount() const
{
    return KeptListRecordCount(AlarmConditionAddress);
}

int TXWS1::GetAlarmConditionCount() const
{
    int count = 0;
    for (int i = 0; i < m_outputs->GetCount(); ++i)
        count += m_outputs->GetItem(i)->AlarmConditions().Count();
    return count;
}

void TXWS1::SendCalibrationOffset()
{
    SendPacket(MakeFrame(ppLow, GetMainAddress(), {CmdSetTemperature, 0x11, TemperatureToByte(m_calibrationOffset)}));
}

void TXWS1::SendParameterByte()
{
    SendPacket(MakeFrame(ppLow, GetMainAddress(), {CmdSetTemperature, 0x28, m_parameterByte}));
}

void TXWS1::ResetMinMax()
{
    SendPacket(MakeFrame(ppLow, GetMainAddress(), {CmdSetTemperature, 0x0C, 0x01}));
    SendPacket(MakeFrame(ppLow, GetMainAddress(), {CmdSetTemperature, 0x0C, 0x02}));
}

int TXWS1::GetAutoSendParameter(int kind) const
{
    switch (kind) {
    case 2:
        return 60;
    case 8:
        return 3;
    default:
        return 0;
    }
}

void TXWS1::BuildChanged()
{
    Memory().WriteProtectRange(0, 767, false);
    Memory().WriteProtectRange(244, 255, true);
    // The interval, the selected program and the outputs' program and lock
    // bits reach the module by command only; the image keeps the model's.
    for (int a = 244; a <= 247; ++a)
        Memory().KeepModelValue(a, true);
}

void TXWS1::HandlePacket(const TPacket &packet)
{
    TModule::HandlePacket(packet);
    // The outputs get the button status from the base's dispatch.
    if (packet.HasCommand() && packet.GetCommand() == CmdButtonStatus)
        Changed();
}

void TXWS1::ModuleTypeReceived(const TPacket &packet)
{
    if (const auto serial = DataWord(packet, 2))
        SetSerial(*serial);
    if (const auto build = DataWord(packet, 5); build && *build != GetBuild())
        SetBuild(*build);
}

void TXWS1::ModuleStatusReceived(const TPacket &packet)
{
    if (const auto interval = DataByte(packet, 5))
        m_autoSendInterval = *interval;
    if (const auto flags = DataByte(packet, 6))
        m_testMode = (*flags & 0x80) != 0;
    // The outputs get the frame from the base's dispatch.
    Changed();
}

void TXWS1::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < m_outputs->GetCount(); ++i) {
        TMeteoAlarmOutput *output = m_outputs->GetItem(i);
        const TDefaultAlert &alert = DefaultAlerts[i];
        output->SetLocked(false);
        output->SetProgramsEnabled(true);
        output->Actions().ClearSubjectActions();
        output->AlarmConditions().Clear();
        output->InitCaption(QCoreApplication::translate("TXWS1", alert.Caption));
        TMeteoAlarmCondition *condition = output->AlarmConditions().Add();
        condition->SetAlarmType(alert.Type);
        condition->Comperator = alert.Comperator;
        condition->ActivationLevel().SetValue(alert.Activation);
        condition->ActivationTime = alert.ActivationTime;
        condition->DeActivationLevel().SetValue(alert.DeActivation);
        condition->DeActivationTime = alert.DeActivationTime;
        condition->Operator = 0;
    }
    m_programs.Calendar().SetDefaults();
    m_hub->Actions().ClearSubjectActions();
    m_calibrationOffset = 0.0;
    m_parameterByte = 128;
    m_autoSendInterval = 1;
    for (const TDefaultSensorCaption &sensor : DefaultSensorCaptions)
        sensor.Channel(*this)->InitCaption(QCoreApplication::translate("TXWS1", sensor.Caption));
    SetLayer(0);
}

void TXWS1::DecodeMemory(int)
{
    TModuleMemory &memory = Memory();
    for (int i = 0; i < m_outputs->GetCount(); ++i)
        m_outputs->GetItem(i)->SetCaption(memory.ReadStringDef(CaptionLength * i, CaptionLength, QString()));
    for (const TByteField &field : ByteFields)
        field.Set(*this, memory.GetByte(field.Address));
    DecodeAlarmTimes(memory, m_programs.Alarm1(), AlarmTimesAddress[0]);
    DecodeAlarmTimes(memory, m_programs.Alarm2(), AlarmTimesAddress[1]);
    DecodeSolarCalendar(memory, m_programs.Calendar(), SolarCalendarAddress, false);
    for (const TCaptionField &caption : SensorCaptions)
        caption.Channel(*this)->SetCaption(memory.ReadStringDef(caption.Address, CaptionLength, QString()));
    LoadActions(ActionTableAddress);
    DecodeProgramSteps(memory, m_programs.Group(), ProgramStepsAddress);
    DecodeAlarmConditions();
    SetLayer(memory.ReadWordLE(LayerAddress));
    SetCaption(memory.ReadStringDef(ModuleCaptionAddress, GetCaptionSize(), GetCaption()));
}

void TXWS1::DecodeAlarmConditions()
{
    for (int i = 0; i < m_outputs->GetCount(); ++i)
        m_outputs->GetItem(i)->AlarmConditions().Clear();
    // The conditions are read by output: a packed list.
    Memory().DeclareList(AlarmConditionAddress, AlarmConditionRecordSize * m_maxAlarmConditions);
    // A record the model cannot hold (a level out of its range) is kept as
    // read: the module still runs it.
    TKeptRecords &kept = KeptListRecords(AlarmConditionAddress);
    kept.Clear();
    // A kept condition the user states again, record for record, is the
    // user's now.
    kept.SetHolds([this](const TRawMemory &key) {
        int holding = 0;
        for (int i = 0; i < m_outputs->GetCount(); ++i) {
            const TMeteoAlarmConditions &conditions = m_outputs->GetItem(i)->AlarmConditions();
            for (int c = 0; c < conditions.Count(); ++c)
                holding += AlarmConditionKey(EncodeMeteoAlarmRecord(*conditions.Items(c), i)) == key ? 1 : 0;
        }
        return holding;
    });
    for (int r = 0; r < m_maxAlarmConditions; ++r) {
        const int address = AlarmConditionAddress + r * AlarmConditionRecordSize;
        TMeteoAlarmRecord record;
        for (int b = 0; b < AlarmConditionRecordSize; ++b)
            record[static_cast<std::size_t>(b)] = Memory().GetByte(address + b);
        if (IsEmptyMeteoAlarmRecord(record))
            break;
        TMeteoAlarmConditions &conditions = m_outputs->GetItem(MeteoAlarmRecordOutput(record))->AlarmConditions();
        auto condition = std::make_unique<TMeteoAlarmCondition>(&conditions);
        try {
            DecodeMeteoAlarmRecord(record, *condition);
        } catch (const Exception &e) {
            LogMessage(QStringLiteral("LoadAlarmConditions"), QStringLiteral("Alarm condition %1 at %2 kept as read: %3")
                                                                  .arg(r + 1)
                                                                  .arg(address)
                                                                  .arg(e.Message()));
            kept.Keep(GetAlarmConditionCount(), TRawMemory(record.begin(), record.end()), AlarmConditionKey(record));
            continue;
        }
        conditions.Add(std::move(condition));
    }
    kept.Settle();
}

void TXWS1::EncodeMemory(int)
{
    TModuleMemory &memory = Memory();
    EncodeAlarmConditions();
    for (int i = 0; i < m_outputs->GetCount(); ++i)
        memory.WriteString(m_outputs->GetItem(i)->GetCaption(), CaptionLength * i, CaptionLength);
    for (const TByteField &field : ByteFields)
        memory.SetByte(field.Address, field.Get(*this));
    EncodeAlarmTimes(memory, m_programs.Alarm1(), AlarmTimesAddress[0]);
    EncodeAlarmTimes(memory, m_programs.Alarm2(), AlarmTimesAddress[1]);
    EncodeSolarCalendar(memory, m_programs.Calendar(), SolarCalendarAddress, false);
    for (const TCaptionField &caption : SensorCaptions)
        memory.WriteString(caption.Channel(*this)->GetCaption(), caption.Address, CaptionLength);
    SaveActions(ActionTableAddress);
    EncodeProgramSteps(memory, m_programs.Group(), ProgramStepsAddress);
    memory.WriteWordLE(LayerAddress, GetLayer());
    memory.WriteString(GetCaption(), ModuleCaptionAddress, GetCaptionSize());
}

void TXWS1::EncodeAlarmConditions()
{
    // The conditions are a packed list: one field.
    if (m_maxAlarmConditions > 0)
        Memory().LinkField(AlarmConditionAddress, AlarmConditionAddress + m_maxAlarmConditions * AlarmConditionRecordSize - 1);
    for (int r = 0; r < m_maxAlarmConditions; ++r)
        Memory().WriteBytes(AlarmConditionAddress + r * AlarmConditionRecordSize, EmptyMeteoAlarmRecord);
    // Output by output, with the records kept as read in their places.
    std::vector<TMeteoAlarmRecord> records;
    for (int i = 0; i < m_outputs->GetCount(); ++i) {
        const TMeteoAlarmConditions &conditions = m_outputs->GetItem(i)->AlarmConditions();
        for (int c = 0; c < conditions.Count(); ++c)
            records.push_back(EncodeMeteoAlarmRecord(*conditions.Items(c), i));
    }
    const TKeptRecords &kept = KeptListRecords(AlarmConditionAddress);
    int written = 0;
    int dropped = 0;
    for (const TKeptRecords::TSlot &slot : kept.Order(static_cast<int>(records.size()))) {
        if (written >= m_maxAlarmConditions) {
            ++dropped;
            continue;
        }
        const int at = AlarmConditionAddress + written * AlarmConditionRecordSize;
        if (slot.Kept)
            Memory().WriteBytes(at, kept.GetRecord(slot.Index).Bytes);
        else
            Memory().WriteBytes(at, records[static_cast<size_t>(slot.Index)]);
        ++written;
    }
    if (dropped > 0)
        LogMessage(QStringLiteral("SaveAlarmConditions"),
                   QStringLiteral("%1 (%2)").arg(MaxConditionsText()).arg(dropped));
}

void TXWS1::AfterLoad()
{
    TModule::AfterLoad();
    SendCalibrationOffset();
    SendParameterByte();
}

void TXWS1::RequestStatus()
{
    TModule::RequestStatus();
    SendClockRequest(*this);
}

void TXWS1::RequestSensorStatus()
{
    m_temperature->RequestStatus();
    m_illuminance->RequestStatus();
}
