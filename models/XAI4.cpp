/*
 * Keeps an analog alarm module's channel objects and its memory image in step, and takes in the
 * module's type and status frames. The constructor builds one channel list and lays typed views
 * over its alarm outputs, analog inputs and analog outputs; the later code works through these
 * views. DecodeMemory fills captions, alarm conditions, input settings, actions and program steps
 * from fixed addresses, and EncodeMemory writes them back to the same addresses, so a change of
 * layout has to be made in both. Alarm conditions belong to the outputs, point at the inputs they
 * watch and share one limit across the module.
 */
#include "models/XAI4.h"

#include "bus/Exception.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/ModuleMemory.h"
#include "core/ProgramSteps.h"
#include "core/SolarCalendar.h"
#include "models/AnalogAlarmRecord.h"
#include "models/FrameData.h"

#include <QCoreApplication>
#include <optional>

namespace {

constexpr int ModuleCaptionAddress = 0;
constexpr int TerminatorAddress = 64;
constexpr int ProgramFlagsAddress = 69;
// Four bytes per alarm: 70 to 73 for the first and 74 to 77 for the second, which ends right
// before the solar calendar at 78.
constexpr int AlarmTimesAddress[] = {70, 74};
constexpr int SolarCalendarAddress = 78;
constexpr int OutputCaptionAddress = 130;
// Four captions of 16 bytes fill 1862 to 1925 and end right before the action table at 1926; a
// fifth would overlap it.
constexpr int AnalogOutputCaptionAddress = 1862;
constexpr int ActionTableAddress = 1926;
constexpr int ProgramStepsAddress = 2368;
constexpr int CaptionLength = 16;

// Input block, relative to its start.
constexpr int ModeNameOffset = 16; // + 16 m
constexpr int UnitOffset = 98;
// Offsets 98 to 104, so the text ends right before the decimals byte at 105.
constexpr int UnitReadLength = 7;

// The numbers of an input block: (offset, width, signed), low byte first.
struct TInputField
{
    int Offset;
    int Width;
    // When set, the top bit of the highest byte is the sign; of the fields below, the calibration
    // offset alone uses it.
    bool Signed;
    const char *Name;
    // Plain function pointers: lambdas without captures convert to them, which lets the whole
    // table be constexpr.
    int (*Get)(const TAnalogInChannel &input);
    void (*Set)(TAnalogInChannel &input, int value);
};

// The mode number is a template argument because the lambdas must stay free of captures to become
// function pointers; a function parameter would have to be captured.
template <int Mode>
constexpr TInputField ModeField(int offset)
{
    return {offset, 3, false, "mode level",
            [](const TAnalogInChannel &i) { return i.GetMode(Mode); },
            [](TAnalogInChannel &i, int v) { i.SetMode(Mode, v); }};
}

// DecodeInput and EncodeInput both walk this table, so a new row is read and written without
// further code. Rows must not overlap each other or the texts around them: mode level 3 takes 93
// to 95, the calibration offset 96 and 97, and the unit text lies between that and the decimals.
constexpr TInputField InputFields[] = {
    {80, 1, false, "sensor type", [](const TAnalogInChannel &i) { return i.GetSensorType(); },
     [](TAnalogInChannel &i, int v) { i.SetSensorType(static_cast<TSensorType>(v)); }},
    {81, 1, false, "auto-send sleep time interval",
     [](const TAnalogInChannel &i) { return i.GetAutoSendSleepTimeInterval(); },
     [](TAnalogInChannel &i, int v) { i.SetAutoSendSleepTimeInterval(v); }},
    {82, 2, false, "sleep time", [](const TAnalogInChannel &i) { return i.GetSleepTime(); },
     [](TAnalogInChannel &i, int v) { i.SetSleepTime(v); }},
    ModeField<0>(84),
    ModeField<1>(87),
    ModeField<2>(90),
    ModeField<3>(93),
    {96, 2, true, "calibration offset", [](const TAnalogInChannel &i) { return i.AnalogData().GetCalibrationOffset(); },
     [](TAnalogInChannel &i, int v) { i.AnalogData().SetCalibrationOffset(v); }},
    {105, 1, false, "decimals", [](const TAnalogInChannel &i) { return i.AnalogData().GetDecimalPoints(); },
     [](TAnalogInChannel &i, int v) { i.AnalogData().SetDecimalPoints(v); }},
};

// Joins Width bytes, lowest first, into an int. Width must be 1 to 4; the table goes up to 3, so
// an unsigned value reaches at most 16777215 and still fits the result.
int ReadNumber(const TModuleMemory &memory, int address, int width, bool isSigned)
{
    memory.DeclareValue(address, width);
    std::uint32_t value = 0;
    for (int b = 0; b < width; ++b)
        value |= static_cast<std::uint32_t>(memory.GetByte(address + b)) << (8 * b);
    const int bits = 8 * width;
    // Sign extension by subtracting 2 to the power of the width in bits: the bytes 0xFE 0xFF give
    // 65534, bit 15 is set, and 65534 - 65536 is -2. The 64-bit arithmetic keeps the shift valid
    // at a width of 4 as well.
    if (isSigned && (value & (1u << (bits - 1))))
        return static_cast<int>(static_cast<std::int64_t>(value) - (std::int64_t{1} << bits));
    return static_cast<int>(value);
}

// Raises, naming the field, when Value does not fit.
void WriteNumber(TModuleMemory &memory, int address, const TInputField &field, int value)
{
    const int bits = 8 * field.Width;
    // The limits follow from the width: two signed bytes allow -32768 to 32767, three unsigned
    // bytes 0 to 16777215. They are 64-bit so that a four-byte field would not overflow the shift.
    const std::int64_t low = field.Signed ? -(std::int64_t{1} << (bits - 1)) : 0;
    const std::int64_t high = field.Signed ? (std::int64_t{1} << (bits - 1)) - 1 : (std::int64_t{1} << bits) - 1;
    // Tested before the first SetByte, so a refused value leaves the field's bytes as they were
    // instead of storing a truncated number.
    if (value < low || value > high)
        throw Exception(QStringLiteral("Analog input %1 %2 is outside %3..%4")
                            .arg(QLatin1String(field.Name))
                            .arg(value)
                            .arg(low)
                            .arg(high));
    // The conversion to unsigned gives a negative value its two's complement bytes, which
    // ReadNumber turns back: -2 is stored as 0xFE, 0xFF.
    for (int b = 0; b < field.Width; ++b)
        memory.SetByte(address + b, static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> (8 * b)) & 0xFF));
    memory.LinkField(address, address + field.Width - 1);
}

// A 16-byte (or Length) text up to the first 0xFF; nothing when it is empty.
std::optional<QString> ReadText(const TModuleMemory &memory, int address, int length)
{
    QString text = memory.ReadString(address, length);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// An empty text leaves the channel's present caption alone, so a default such as "Alerte 1"
// survives when the memory holds no name.
void ReadCaption(const TModuleMemory &memory, TChannel &channel, int address)
{
    if (const auto text = ReadText(memory, address, CaptionLength))
        channel.SetCaption(*text);
}

QString MaxConditionsText()
{
    return QCoreApplication::translate("TXAI4", "Nombre maximal de conditions d'alerte dépassé");
}

// Translates at run time, so the caller has to wrap its literal in QT_TRANSLATE_NOOP for the
// translation tools to find it; the context there must be the same "TXAI4". The number replaces
// %1.
QString DefaultCaption(const char *text, int number)
{
    return QCoreApplication::translate("TXAI4", text).arg(number);
}

} // namespace

TXAI4::TXAI4()
{
    Init(XAI4);
    SetDynamicAddress(true);
    // The caption takes addresses 0 to 63, up to the terminator byte at 64; decoding and encoding
    // both use this size as the text length.
    SetCaptionSize(64);
    m_hub = Channels().Add(std::make_unique<THub>(&Channels(), 0));
    // The channel is constructed with a number from 0 but sits in the list from index 1, because
    // the hub holds index 0. Inputs follow from 9 and analog outputs from 13.
    for (int k = 0; k < OutputCount; ++k)
        Channels().AddWithIndex(std::make_unique<TAnalogAlarmOutput>(&Channels(), k), k + 1);
    for (int j = 0; j < InputCount; ++j)
        Channels().AddWithIndex(std::make_unique<TAnalogInChannel>(&Channels(), j), 9 + j);
    for (int j = 0; j < AnalogOutputCount; ++j)
        Channels().AddWithIndex(std::make_unique<TAnalogOutChannel>(&Channels(), j), 13 + j);
    // A view takes its first and last list index, both included. The channels have to be in the
    // list before code reads them through a view.
    m_alarmOutputs = std::make_unique<TAnalogAlarmOutputs>(&Channels(), 1, OutputCount);
    m_analogInputs = std::make_unique<TAnalogInChannels>(&Channels(), 9, 8 + InputCount);
    m_analogOutputs = std::make_unique<TAnalogOutChannels>(&Channels(), 13, 12 + AnalogOutputCount);
    // The step types are given the views themselves, so the views must be created before this
    // point.
    m_programs.Group().AddStepType(4, 1, m_alarmOutputs.get());
    m_programs.Group().AddStepType(1, 3, m_analogInputs.get());
    // Comes last because it walks the three views to name their channels.
    ResetToDefaults();
}

TXAI4::~TXAI4() = default;

// Counts afresh over the outputs on each call, so conditions added or removed directly on an
// output are included.
int TXAI4::GetAlarmConditionsCount() const
{
    int count = 0;
    for (int k = 0; k < m_alarmOutputs->GetCount(); ++k)
        count += m_alarmOutputs->GetItem(k)->AlarmConditions().GetCount();
    return count;
}

TAnalogAlarmCondition *TXAI4::AddAlarmCondition(TAnalogAlarmOutput &output)
{
    // Refuses when the count already equals the limit, since one more is about to be added;
    // EncodeAlarmConditions accepts a count equal to the limit. The limit is for the module as a
    // whole, so one output can use up what the others would need.
    if (GetAlarmConditionsCount() >= m_alarmConditionsLimit)
        throw Exception(MaxConditionsText());
    return output.AlarmConditions().Add();
}

void TXAI4::RequestCalibrationData()
{
    for (int j = 0; j < m_analogInputs->GetCount(); ++j)
        m_analogInputs->GetItem(j)->RequestCalibrationData();
}

void TXAI4::SendCalibrationData()
{
    // Checks the inputs in a pass of their own, so an exception from a check ends the call before
    // any input has sent its data.
    for (int j = 0; j < m_analogInputs->GetCount(); ++j)
        m_analogInputs->GetItem(j)->CheckCalibrationData();
    for (int j = 0; j < m_analogInputs->GetCount(); ++j)
        m_analogInputs->GetItem(j)->SendCalibrationData();
}

// Input counts from 0 within the input view: input 0 is the channel at list index 9.
bool TXAI4::GetCalibrationReceived(int input, int index) const
{
    return m_analogInputs->GetItem(input)->GetCalibrationDataRecv(index);
}

std::int32_t TXAI4::GetCalibrationWord(int input, int index) const
{
    return m_analogInputs->GetItem(input)->GetCalibrationData(index);
}

void TXAI4::SetCalibrationWord(int input, int index, std::int32_t value)
{
    m_analogInputs->GetItem(input)->ReceiveCalibrationData(index, value);
}

// A single input without its data makes the result false, so true means the whole set has arrived.
bool TXAI4::HasReceivedCalibrationData() const
{
    for (int j = 0; j < m_analogInputs->GetCount(); ++j)
        if (!m_analogInputs->GetItem(j)->GetReceivedCalibrationData())
            return false;
    return true;
}

void TXAI4::ModuleTypeReceived(const TPacket &packet)
{
    // A frame that yields no word here leaves the stored serial number as it is; the build below
    // is handled likewise and is set only when it differs.
    if (const auto serial = DataWord(packet, 2))
        SetSerial(*serial);
    if (const auto build = DataWord(packet, 5); build && *build != GetBuild())
        SetBuild(*build);
}

void TXAI4::ModuleStatusReceived(const TPacket &packet)
{
    // The two bytes are tested separately, so a frame with byte 4 but no byte 5 still updates the
    // alarms and keeps the test mode. In byte 4, bit 3 belongs to alarm 1 and bit 5 to alarm 2:
    // 0x20 makes alarm 1 local and alarm 2 global.
    if (const auto programByte = DataByte(packet, 4)) {
        m_programs.Alarm1().Global = (*programByte & 0x08) != 0;
        m_programs.Alarm2().Global = (*programByte & 0x20) != 0;
    }
    if (const auto flags = DataByte(packet, 5))
        m_testMode = (*flags & 0x80) != 0;
    // The alarm outputs get the frame from the base's dispatch.
    Changed();
}

void TXAI4::ResetToDefaults()
{
    // The base reset goes first because it also resets the channels; the numbered captions set
    // afterwards would otherwise be lost.
    TModule::ResetToDefaults();
    for (int k = 0; k < m_alarmOutputs->GetCount(); ++k)
        m_alarmOutputs->GetItem(k)->InitCaption(DefaultCaption(QT_TRANSLATE_NOOP("TXAI4", "Alerte %1"), k + 1));
    for (int j = 0; j < m_analogInputs->GetCount(); ++j)
        m_analogInputs->GetItem(j)->InitCaption(DefaultCaption(QT_TRANSLATE_NOOP("TXAI4", "Capteur %1"), j + 1));
    for (int j = 0; j < m_analogOutputs->GetCount(); ++j)
        m_analogOutputs->GetItem(j)->InitCaption(
            DefaultCaption(QT_TRANSLATE_NOOP("TXAI4", "Sortie analogique %1"), j + 1));
    // The outputs' conditions and the inputs' mode names went with their Reset.
}

void TXAI4::DecodeMemory(int)
{
    TModuleMemory &memory = Memory();
    if (const auto caption = ReadText(memory, ModuleCaptionAddress, GetCaptionSize()))
        SetCaption(*caption);
    // Any value but 0 counts as on, while EncodeMemory writes 1, so a byte of 0xFF comes back as 1
    // after a round trip.
    SetTerminator(memory.GetByte(TerminatorAddress) != 0);
    DecodeProgramFlags(*this, memory.GetByte(ProgramFlagsAddress));
    DecodeAlarmTimes(memory, m_programs.Alarm1(), AlarmTimesAddress[0]);
    DecodeAlarmTimes(memory, m_programs.Alarm2(), AlarmTimesAddress[1]);
    DecodeSolarCalendar(memory, m_programs.Calendar(), SolarCalendarAddress, false);
    for (int k = 0; k < m_alarmOutputs->GetCount(); ++k)
        ReadCaption(memory, *m_alarmOutputs->GetItem(k), OutputCaptionAddress + CaptionLength * k);
    DecodeAlarmConditions();
    for (int j = 0; j < m_analogInputs->GetCount(); ++j)
        DecodeInput(*m_analogInputs->GetItem(j), InputBlockAddress + InputBlockSize * j);
    for (int j = 0; j < m_analogOutputs->GetCount(); ++j)
        ReadCaption(memory, *m_analogOutputs->GetItem(j), AnalogOutputCaptionAddress + CaptionLength * j);
    LoadActions(ActionTableAddress);
    DecodeProgramSteps(memory, m_programs.Group(), ProgramStepsAddress);
}

void TXAI4::DecodeAlarmConditions()
{
    // Decoding appends, so without this a second decode would double the conditions. All outputs
    // are emptied before the first record is read, because a record can name any of them and old
    // conditions would count towards the limit.
    for (int k = 0; k < m_alarmOutputs->GetCount(); ++k)
        m_alarmOutputs->GetItem(k)->AlarmConditions().Clear();
    // The conditions are read by output: a packed list.
    Memory().DeclareList(AlarmConditionAddress, TAnalogConditionRecord::Size * m_alarmConditionsLimit);
    for (int r = 0; r < m_alarmConditionsLimit; ++r) {
        TAnalogConditionRecord::Bytes bytes;
        for (int b = 0; b < TAnalogConditionRecord::Size; ++b)
            bytes[static_cast<size_t>(b)] = Memory().GetByte(AlarmConditionAddress + TAnalogConditionRecord::Size * r + b);
        const auto record = TAnalogConditionRecord::Decode(bytes);
        // The first record that does not decode ends the list; nothing behind it is looked at,
        // which is why the encoder must leave no gaps.
        if (!record)
            break;
        // The limit cannot be hit here: the lists start empty and the loop runs at most that many
        // times.
        TAnalogAlarmCondition *condition = AddAlarmCondition(*m_alarmOutputs->GetItem(record->Output));
        condition->Sensor = m_analogInputs->GetItem(record->Input);
        condition->Operator = static_cast<std::uint8_t>(record->Operator);
        condition->Comperator = static_cast<std::uint8_t>(record->Comperator);
        condition->ActivationMode = static_cast<std::uint8_t>(record->ActivationMode);
        condition->DeactivationMode = static_cast<std::uint8_t>(record->DeactivationMode);
        condition->ActivationLimit = record->ActivationLimit;
        condition->DeActivationLimit = record->DeActivationLimit;
        condition->ActivationTime = static_cast<std::uint8_t>(record->ActivationTime);
        condition->DeActivationTime = static_cast<std::uint8_t>(record->DeActivationTime);
    }
}

void TXAI4::DecodeInput(TAnalogInChannel &input, int address)
{
    const TModuleMemory &memory = Memory();
    // The texts, the numbers and the curve of an input are values of their
    // own: the module takes each alone (the type and the sleep time even by
    // command).
    ReadCaption(memory, input, address);
    // Unlike the caption, an empty mode name is taken over and replaces the one the input had.
    for (int m = 0; m < TAnalogInChannel::ModeCount; ++m)
        input.SetNameMode(m, memory.ReadString(address + ModeNameOffset + CaptionLength * m, CaptionLength));
    for (const TInputField &field : InputFields)
        field.Set(input, ReadNumber(memory, address + field.Offset, field.Width, field.Signed));
    // The module pads the unit text with 0x00; the padding is no part of it.
    QString unit = memory.ReadString(address + UnitOffset, UnitReadLength);
    // Strips from the end only: "V" followed by five 0x00 becomes "V", and a text of nothing but
    // 0x00 becomes empty, which also ends the loop.
    while (unit.endsWith(QChar(0)))
        unit.chop(1);
    input.SetUnitCharacter(unit);
    DecodeConfigurationPoints(memory, input.AnalogData(), address + CurveOffsetInBlock);
}

void TXAI4::EncodeMemory(int)
{
    TModuleMemory &memory = Memory();
    memory.WriteString(GetCaption(), ModuleCaptionAddress, GetCaptionSize());
    memory.SetByte(TerminatorAddress, GetTerminator() ? 1 : 0);
    memory.SetByte(ProgramFlagsAddress, EncodeProgramFlags(*this));
    EncodeAlarmTimes(memory, m_programs.Alarm1(), AlarmTimesAddress[0]);
    EncodeAlarmTimes(memory, m_programs.Alarm2(), AlarmTimesAddress[1]);
    EncodeSolarCalendar(memory, m_programs.Calendar(), SolarCalendarAddress, false);
    for (int k = 0; k < m_alarmOutputs->GetCount(); ++k)
        memory.WriteString(m_alarmOutputs->GetItem(k)->GetCaption(), OutputCaptionAddress + CaptionLength * k,
                           CaptionLength);
    // The conditions are a packed list: one field.
    memory.LinkField(AlarmConditionAddress, InputBlockAddress - 1);
    EncodeAlarmConditions();
    for (int j = 0; j < m_analogInputs->GetCount(); ++j)
        EncodeInput(*m_analogInputs->GetItem(j), InputBlockAddress + InputBlockSize * j);
    for (int j = 0; j < m_analogOutputs->GetCount(); ++j)
        memory.WriteString(m_analogOutputs->GetItem(j)->GetCaption(), AnalogOutputCaptionAddress + CaptionLength * j,
                           CaptionLength);
    SaveActions(ActionTableAddress);
    EncodeProgramSteps(memory, m_programs.Group(), ProgramStepsAddress);
}

void TXAI4::EncodeAlarmConditions()
{
    // Needed although AddAlarmCondition has its own test, because conditions can also be added
    // straight to an output's list. It stands before the first write, so too long a list does not
    // run past its area.
    if (GetAlarmConditionsCount() > m_alarmConditionsLimit)
        throw Exception(MaxConditionsText());
    int written = 0;
    for (int k = 0; k < m_alarmOutputs->GetCount(); ++k) {
        const TAnalogAlarmConditions &conditions = m_alarmOutputs->GetItem(k)->AlarmConditions();
        for (int c = 0; c < conditions.GetCount(); ++c) {
            const TAnalogAlarmCondition &condition = *conditions.GetItem(c);
            // Finds the input's number by comparing pointers. A condition with no sensor, or with
            // one from another module, matches nothing, leaves the loop at InputCount and raises.
            int input = 0;
            while (input < InputCount && m_analogInputs->GetItem(input) != condition.Sensor)
                ++input;
            if (input == InputCount)
                throw Exception(QStringLiteral("Alarm condition %1 of alarm output %2 watches no input of this module")
                                    .arg(c + 1)
                                    .arg(k + 1));
            TAnalogConditionRecord record;
            record.Input = input;
            record.Output = k;
            record.Comperator = condition.Comperator;
            record.Operator = condition.Operator;
            record.ActivationMode = condition.ActivationMode;
            record.DeactivationMode = condition.DeactivationMode;
            record.ActivationLimit = condition.ActivationLimit;
            record.DeActivationLimit = condition.DeActivationLimit;
            record.ActivationTime = condition.ActivationTime;
            record.DeActivationTime = condition.DeActivationTime;
            // The slot follows the running count, not the output or condition number: two
            // conditions on output 0 and one on output 3 take slots 0, 1 and 2. Records are thus
            // grouped by output, whatever order they were decoded in.
            Memory().WriteBytes(AlarmConditionAddress + TAnalogConditionRecord::Size * written, record.Encode());
            ++written;
        }
    }
}

void TXAI4::EncodeInput(const TAnalogInChannel &input, int address)
{
    TModuleMemory &memory = Memory();
    memory.WriteString(input.GetCaption(), address, CaptionLength);
    for (int m = 0; m < TAnalogInChannel::ModeCount; ++m)
        memory.WriteString(input.GetNameMode(m), address + ModeNameOffset + CaptionLength * m, CaptionLength);
    // A value outside its field's range raises from WriteNumber and ends the encoding at that
    // field.
    for (const TInputField &field : InputFields)
        WriteNumber(memory, address + field.Offset, field, field.Get(input));
    memory.WriteStringFill(input.GetUnitCharacter(), address + UnitOffset, 0x00, 0, TAnalogInChannel::UnitCharacterSize);
    // The unit is read over seven bytes, the last of them erased as written.
    memory.LinkField(address + UnitOffset, address + UnitOffset + UnitReadLength - 1);
    EncodeConfigurationPoints(memory, input.AnalogData(), address + CurveOffsetInBlock);
}

// Goes through the input view, so alarm outputs and analog outputs get no readout request from
// here.
void TXAI4::RequestSensorStatus()
{
    for (int j = 0; j < m_analogInputs->GetCount(); ++j)
        m_analogInputs->GetItem(j)->RequestSensorReadout();
}
