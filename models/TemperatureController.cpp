#include "models/TemperatureController.h"

#include "bus/Exception.h"
#include "bus/InstallationSettings.h"
#include "bus/Packet.h"
#include "core/Brindo.h"
#include "core/Conversions.h"
#include "core/Modules.h"
#include "models/TemperatureSensor.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// Memory map.
constexpr int AddrDayTimer = 221;   // hour, minute, value
constexpr int AddrNightTimer = 224; // hour, minute, value
constexpr int AddrPinCode = 227;
constexpr int AddrWakeUpTime = 231;
constexpr int AddrBedTime = 233;
constexpr int AddrFlags = 235;
constexpr int AddrLanguage = 237;
constexpr int AddrContrast = 238;
constexpr int AddrMainAddress = 239;
constexpr int AddrZonePrograms = 256;
constexpr int AddrSensorPrograms = 1280;
constexpr int ProgramRecordSize = 128;
constexpr int StepsOffset = 4;
constexpr int StepSlotSize = 4;
constexpr int StepSlots = TSensorProgram::StepCapacity;
constexpr std::uint8_t NoRecord = 0xFF;

constexpr std::uint8_t FlagLowBatteryWarning = 0x01;
constexpr std::uint8_t FlagSyncClock = 0x02;
constexpr std::uint8_t FlagAlarmsEnabled = 0x04;
constexpr std::uint8_t FlagFahrenheit = 0x08;
constexpr std::uint8_t FlagSyncAlarms = 0x10;

const QString SaveTag = QStringLiteral("SaveToMemory");
const QString LoadTag = QStringLiteral("LoadFromMemory");

QString Translate(const char *text)
{
    return QCoreApplication::translate("TXTM1C", text);
}

// The 31 step slots from Address: a slot whose schedule is above 10 is
// empty; the slots after it are still read.
void ReadSteps(const TModuleMemory &memory, int address, TProgramSteps &steps)
{
    steps.Clear();
    // Empty slots are left out: a packed list.
    memory.DeclareList(address, StepSlots * StepSlotSize);
    for (int slot = 0; slot < StepSlots; ++slot) {
        const int at = address + slot * StepSlotSize;
        const std::uint8_t head = memory.GetByte(at);
        if ((head & 0x0F) > 10)
            continue;
        TProgramStep *step = steps.Add();
        step->Schedule = head & 0x0F;
        step->Mode = (head >> 4) & 0x03;
        step->TimeMode = (head >> 6) & 0x03;
        step->Time = memory.ReadTime(at + 1, at + 2);
        step->RelativeTime = ByteToSmallInt(memory.GetByte(at + 3)) * 15;
    }
}

// Writes at most 31 steps from Address; answers how many did not fit. The
// slots are a packed list (an empty slot is skipped on reading): they are
// kept as read or written whole.
int WriteSteps(TModuleMemory &memory, int address, const TProgramSteps &steps)
{
    memory.LinkField(address, address + StepSlots * StepSlotSize - 1);
    const int count = std::min(steps.GetCount(), StepSlots);
    for (int i = 0; i < count; ++i) {
        const TProgramStep *step = steps.GetItem(i);
        const int at = address + i * StepSlotSize;
        memory.SetByte(at, static_cast<std::uint8_t>((step->Schedule & 0x0F) | ((step->Mode & 0x03) << 4)
                                                     | ((step->TimeMode & 0x03) << 6)));
        memory.WriteTime(at + 1, at + 2, step->Time);
        // Quarter hours, truncated toward zero, kept within a signed byte.
        memory.SetByte(at + 3, SmallIntToByte(std::clamp(step->RelativeTime / 15, -128, 127)));
    }
    return steps.GetCount() - count;
}

} // namespace

TXTM1C::TXTM1C()
{
    Init(XTM1C);
    const std::pair<std::uint8_t, const char *> buttons[] = {
        {0x10, QT_TRANSLATE_NOOP("TXTM1C", "Alerte de réveil")},
        {0x20, QT_TRANSLATE_NOOP("TXTM1C", "Alerte heure du coucher")},
    };
    int idx = 1;
    for (const auto &[id, caption] : buttons) {
        auto button = std::make_unique<TPushButton>(&Channels(), id);
        button->SetOptions({coLocal});
        button->InitCaption(Translate(caption));
        Channels().Add(std::move(button))->SetChannelIdx(idx++);
    }
    m_alarmButtons = std::make_unique<TPushButtons>(&Channels(), 0, 1);
    m_zonePrograms = std::make_unique<TZonePrograms>(this);
    m_sensorPrograms = std::make_unique<TSensorPrograms>(this, SensorProgramCapacity);
    // A record names its sensor by address.
    m_sensorPrograms->Kept().SetHolds(
        [this](const TRawMemory &key) { return key.size() == 1 && WritesProgramFor(key[0]) ? 1 : 0; });
    ResetToDefaults();
}

TXTM1C::~TXTM1C()
{
    // The programs let go of their sensors before the module goes.
    m_sensorPrograms.reset();
}

bool TXTM1C::IsValidPinCode(const QString &value)
{
    return value.size() <= PinCodeLength
           && std::all_of(value.begin(), value.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

void TXTM1C::SetPinCode(const QString &value)
{
    // The message leaves the code out.
    if (!IsValidPinCode(value))
        throw Exception(Translate(QT_TRANSLATE_NOOP("TXTM1C", "Le code PIN compte au plus quatre chiffres.")));
    if (value == m_pinCode)
        return;
    m_pinCode = value;
    m_keptPinBytes.reset();
}

void TXTM1C::SetLanguage(TModuleLanguageOld value)
{
    if (value == m_language)
        return;
    m_language = value;
    m_keptLanguageByte.reset();
}

void TXTM1C::SetContrast(int value)
{
    if (value < MinContrast || value > MaxContrast)
        throw Exception(Translate(QT_TRANSLATE_NOOP("TXTM1C", "Contraste %1 hors limites (%2 à %3)."))
                            .arg(value)
                            .arg(MinContrast)
                            .arg(MaxContrast));
    m_contrast = value;
}

void TXTM1C::SetBuild(int value)
{
    TModule::SetBuild(value);
    SetDynamicAddress(LayoutIndexOf(BuildLayouts, value) == SerialAddressLayout);
}

void TXTM1C::BuildChanged()
{
    TModule::BuildChanged();
    TModuleMemory &memory = Memory();
    memory.WriteProtectRange(112, 113, true);
    memory.WriteProtect(236, true);
    memory.WriteProtect(AddrMainAddress, true);
    memory.WriteProtectRange(240, 255, true);
}

void TXTM1C::ModuleTypeReceived(const TPacket &packet)
{
    switch (packet.GetDataSize()) {
    case 4:
        SetBuild(packet.GetData(2) * 256 + packet.GetData(3));
        break;
    case 7:
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
        SetDynamicAddress(true);
        break;
    default:
        break;
    }
}

void TXTM1C::ResetToDefaults()
{
    TModule::ResetToDefaults();
    m_pinCode = InstallationSettings().ControllerPinCode;
    if (!IsValidPinCode(m_pinCode))
        m_pinCode.clear();
    m_keptPinBytes.reset();
    m_language = mlOldEnglish;
    m_keptLanguageByte.reset();
    LowBatteryWarning = false;
    SyncClock = false;
    AlarmsEnabled = false;
    TemperatureUnit = tuCelcius;
    SyncAlarms = false;
    WakeUpTime = QTime(7, 0);
    BedTime = QTime(23, 0);
    m_contrast = ContrastBase;
    DayTimer.Init(7, 0, 74);
    NightTimer.Init(23, 0, 74);
    m_zonePrograms->Reset();
    m_sensorPrograms->Clear();
}

void TXTM1C::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    const TModuleMemory &memory = Memory();

    QString pin;
    std::array<std::uint8_t, PinCodeLength> pinBytes{};
    bool pinReadable = true;
    bool pinEnded = false;
    memory.DeclareValue(AddrPinCode, PinCodeLength);
    for (int i = 0; i < PinCodeLength; ++i) {
        const std::uint8_t digit = memory.GetByte(AddrPinCode + i);
        pinBytes[static_cast<size_t>(i)] = digit;
        if (digit == 0xFF)
            pinEnded = true;
        if (pinEnded)
            continue;
        if (digit > 9)
            pinReadable = false;
        else if (pinReadable)
            pin += QChar(QLatin1Char(static_cast<char>('0' + digit)));
    }
    if (pinReadable) {
        m_pinCode = pin;
        m_keptPinBytes.reset();
    } else {
        // The module's bytes go back as they are; the code stays out of the log.
        LogMessage(LoadTag, Translate(QT_TRANSLATE_NOOP("TXTM1C", "Code PIN illisible : les octets du module sont gardés.")));
        m_pinCode.clear();
        m_keptPinBytes = pinBytes;
    }

    const std::uint8_t language = memory.GetByte(AddrLanguage);
    if (language <= mlOldGerman) {
        m_language = static_cast<TModuleLanguageOld>(language);
        m_keptLanguageByte.reset();
    } else {
        LogMessage(LoadTag, Translate(QT_TRANSLATE_NOOP("TXTM1C", "Langue inconnue %1 : l'octet du module est gardé."))
                                .arg(language));
        m_keptLanguageByte = language;
    }
    const std::uint8_t flags = memory.GetByte(AddrFlags);
    LowBatteryWarning = (flags & FlagLowBatteryWarning) != 0;
    SyncClock = (flags & FlagSyncClock) != 0;
    AlarmsEnabled = (flags & FlagAlarmsEnabled) != 0;
    TemperatureUnit = (flags & FlagFahrenheit) ? tuFahrenheit : tuCelcius;
    SyncAlarms = (flags & FlagSyncAlarms) != 0;
    WakeUpTime = memory.ReadTime(AddrWakeUpTime, AddrWakeUpTime + 1);
    BedTime = memory.ReadTime(AddrBedTime, AddrBedTime + 1);
    DayTimer.Time = memory.ReadTime(AddrDayTimer, AddrDayTimer + 1);
    DayTimer.Value = memory.GetByte(AddrDayTimer + 2);
    NightTimer.Time = memory.ReadTime(AddrNightTimer, AddrNightTimer + 1);
    NightTimer.Value = memory.GetByte(AddrNightTimer + 2);
    m_contrast = ContrastBase - memory.GetByte(AddrContrast);

    for (int z = 0; z < TZonePrograms::ZoneCount; ++z) {
        TZoneProgram *zone = m_zonePrograms->GetItem(z);
        if (z >= 1)
            zone->Name = memory.ReadStringDef((z - 1) * ZoneNameLength, ZoneNameLength, QString());
        const int record = AddrZonePrograms + ProgramRecordSize * z;
        // The encoder keeps the location at +1 and always writes the steps.
        zone->Location = memory.GetByte(record + 1);
        ReadSteps(memory, record + StepsOffset, zone->Steps());
    }
    DecodeSensorPrograms();
}

void TXTM1C::DecodeSensorPrograms()
{
    const TModuleMemory &memory = Memory();
    // The programs and the records kept as read go.
    m_sensorPrograms->Clear();
    TKeptRecords &kept = m_sensorPrograms->Kept();
    const TBrindo *engine = GetBrindo();
    // Each record is read with its steps; the end of the list and the
    // places after it go together.
    for (int k = 0; k < SensorProgramCapacity; ++k) {
        const int record = AddrSensorPrograms + ProgramRecordSize * k;
        const std::uint8_t address = memory.GetByte(record);
        if (address == NoRecord) {
            memory.DeclareList(record, ProgramRecordSize * (SensorProgramCapacity - k));
            break;
        }
        memory.DeclareRecord(record, ProgramRecordSize);
        TModule *sensor = engine ? engine->Modules().FindByAddress(address) : nullptr;
        // The program of a sensor the project does not hold stays in the
        // module: its record goes back as read, in its place.
        if (!sensor || sensor->GetTypeId() != XTM1) {
            kept.Keep(m_sensorPrograms->GetCount(), RecordAt(record, ProgramRecordSize), {address});
            continue;
        }
        // So does a second record for a sensor: the module holds both, the
        // first is the program the tool shows.
        if (m_sensorPrograms->FindBySensor(sensor)) {
            LogMessage(LoadTag, Translate(QT_TRANSLATE_NOOP("TXTM1C", "Capteur %1 : second programme gardé tel que lu."))
                                    .arg(sensor->GetFullCaption()));
            kept.Keep(m_sensorPrograms->GetCount(), RecordAt(record, ProgramRecordSize), {address});
            continue;
        }
        TSensorProgram *program = m_sensorPrograms->FindOrCreate(sensor);
        program->Location = memory.GetByte(record + 2);
        if (program->IsLocal())
            ReadSteps(memory, record + StepsOffset, program->Steps());
        else
            program->RemoteStepBytes = RecordAt(record + StepsOffset, StepSlots * StepSlotSize);
    }
    kept.Settle();
}

bool TXTM1C::WritesProgramFor(std::uint8_t address) const
{
    for (int i = 0; i < m_sensorPrograms->GetCount(); ++i) {
        const auto *sensor = dynamic_cast<const TXTM1 *>(m_sensorPrograms->GetItem(i)->GetSensor());
        if (sensor && sensor->GetMainAddress() == address && address != NoRecord)
            return true;
    }
    return false;
}

bool TXTM1C::HasRoomForSensorProgram(const TModule &sensor) const
{
    return m_sensorPrograms->Kept().HasRoomFor(m_sensorPrograms->GetCount(), SensorProgramCapacity,
                                               {sensor.GetMainAddress()});
}

void TXTM1C::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    TModuleMemory &memory = Memory();

    if (m_keptPinBytes)
        memory.WriteBytes(AddrPinCode, *m_keptPinBytes);
    else
        for (int i = 0; i < PinCodeLength; ++i)
            memory.SetByte(AddrPinCode + i,
                           i < m_pinCode.size() ? static_cast<std::uint8_t>(m_pinCode[i].unicode() - '0') : 0xFF);
    // The digits make one code: kept as read or written whole.
    memory.LinkField(AddrPinCode, AddrPinCode + PinCodeLength - 1);
    memory.SetByte(AddrLanguage, m_keptLanguageByte.value_or(m_language));
    memory.SetByte(AddrFlags, static_cast<std::uint8_t>((LowBatteryWarning ? FlagLowBatteryWarning : 0)
                                                        | (SyncClock ? FlagSyncClock : 0)
                                                        | (AlarmsEnabled ? FlagAlarmsEnabled : 0)
                                                        | (TemperatureUnit == tuFahrenheit ? FlagFahrenheit : 0)
                                                        | (SyncAlarms ? FlagSyncAlarms : 0)));
    memory.WriteTime(AddrWakeUpTime, AddrWakeUpTime + 1, WakeUpTime);
    memory.WriteTime(AddrBedTime, AddrBedTime + 1, BedTime);
    memory.WriteTime(AddrDayTimer, AddrDayTimer + 1, DayTimer.Time);
    memory.SetByte(AddrDayTimer + 2, static_cast<std::uint8_t>(DayTimer.Value & 0xFF));
    memory.WriteTime(AddrNightTimer, AddrNightTimer + 1, NightTimer.Time);
    memory.SetByte(AddrNightTimer + 2, static_cast<std::uint8_t>(NightTimer.Value & 0xFF));
    memory.SetByte(AddrContrast, static_cast<std::uint8_t>(ContrastBase - m_contrast));
    memory.SetByte(AddrMainAddress, GetMainAddress());

    // The program records hold many values each: the area is cleared, and
    // each value and list is its own field.
    memory.Fill(AddrZonePrograms, MemorySize - 1, 0xFF);
    for (int z = 0; z < TZonePrograms::ZoneCount; ++z) {
        const TZoneProgram *zone = m_zonePrograms->GetItem(z);
        if (z >= 1)
            memory.WriteString(zone->Name, (z - 1) * ZoneNameLength, ZoneNameLength);
        const int record = AddrZonePrograms + ProgramRecordSize * z;
        memory.SetByte(record + 1, zone->Location);
        const int dropped = WriteSteps(memory, record + StepsOffset, zone->Steps());
        if (dropped > 0)
            LogMessage(SaveTag, Translate(QT_TRANSLATE_NOOP("TXTM1C", "Zone %1 : %2 pas de programme non enregistré(s)."))
                                    .arg(z)
                                    .arg(dropped));
    }
    EncodeSensorPrograms();
}

void TXTM1C::EncodeSensorPrograms()
{
    TModuleMemory &memory = Memory();
    // The records kept as read go back in their places, but for one whose
    // sensor has a program of its own by now (it joined the project since).
    // A second record of a sensor that has no program now (its sensor took
    // another address, say) is not written, and so goes for good: the
    // controller will not hold it.
    TKeptRecords &kept = m_sensorPrograms->Kept();
    kept.ForgetReleased();
    int k = 0;
    int dropped = 0;
    for (const TKeptRecords::TSlot &slot : kept.Order(m_sensorPrograms->GetCount())) {
        if (slot.Kept) {
            const TRawMemory &bytes = kept.GetRecord(slot.Index).Bytes;
            if (bytes.size() != static_cast<size_t>(ProgramRecordSize))
                continue;
            if (k == SensorProgramCapacity) {
                ++dropped;
                continue;
            }
            memory.WriteBytes(AddrSensorPrograms + ProgramRecordSize * k++, bytes);
            continue;
        }
        const TSensorProgram *program = m_sensorPrograms->GetItem(slot.Index);
        auto *sensor = dynamic_cast<TXTM1 *>(program->GetSensor());
        // Without its sensor, or with a sensor that has no address yet (0xFF
        // would end the list), the program has no record.
        if (!sensor || sensor->GetMainAddress() == NoRecord) {
            LogMessage(SaveTag, Translate(QT_TRANSLATE_NOOP("TXTM1C", "Programme de capteur sans module de capteur non enregistré.")));
            continue;
        }
        if (k == SensorProgramCapacity) {
            ++dropped;
            continue;
        }
        const int record = AddrSensorPrograms + ProgramRecordSize * k++;
        memory.SetByte(record, sensor->GetMainAddress());
        memory.SetByte(record + 1, static_cast<std::uint8_t>(ModuleTypeToBusByte(XTM1)));
        memory.SetByte(record + 2, program->Location);
        memory.SetByte(record + 3, static_cast<std::uint8_t>(sensor->GetSensorChannel()->Zone & 0xFF));
        // The steps of a program another module holds go back as read, as
        // long as the user gave it no steps of its own.
        if (!program->IsLocal() && program->Steps().GetCount() == 0
            && program->RemoteStepBytes.size() == static_cast<size_t>(StepSlots * StepSlotSize)) {
            memory.WriteBytes(record + StepsOffset, program->RemoteStepBytes);
            continue;
        }
        const int droppedSteps = WriteSteps(memory, record + StepsOffset, program->Steps());
        if (droppedSteps > 0)
            LogMessage(SaveTag, Translate(QT_TRANSLATE_NOOP("TXTM1C", "Capteur %1 : %2 pas de programme non enregistré(s)."))
                                    .arg(sensor->GetFullCaption())
                                    .arg(droppedSteps));
    }
    if (dropped > 0)
        LogMessage(SaveTag, Translate(QT_TRANSLATE_NOOP("TXTM1C", "Programmes de capteur au-delà de %1 non enregistrés : %2."))
                                .arg(SensorProgramCapacity)
                                .arg(dropped));
    // Each record is one field with its steps: a program the user left
    // alone keeps the module's bytes while another one changes. The end of
    // the list and the places after it are one field: a list that grows or
    // shrinks takes its new end whole, never a record read past the old one.
    for (int r = 0; r < k; ++r) {
        const int record = AddrSensorPrograms + ProgramRecordSize * r;
        memory.LinkField(record, record + ProgramRecordSize - 1);
    }
    if (k < SensorProgramCapacity)
        memory.LinkField(AddrSensorPrograms + ProgramRecordSize * k, AddrSensorPrograms + ProgramRecordSize * SensorProgramCapacity - 1);
}
