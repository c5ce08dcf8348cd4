#pragma once

// The temperature controller XTM1C: a display unit that runs week programs
// for the temperature sensors XTM1 of the installation. Eight zone programs
// (zone 0 stands for all zones) and up to 32 sensor programs, each a list of
// up to 31 steps that switch the thermostat mode at a time of day.
//
// Memory, 5376 bytes:
//   0-111      names of zones 1-7, 16 bytes each
//   221-239    backlight timers, PIN code (one digit per byte), wake-up and
//              bed time, option flags, language, 74 - contrast, main address
//   256+128z   zone program z (0-7): +1 location, +4 31 step slots
//   1280+128k  sensor program k (0-31): +0 sensor address (0xFF ends the
//              list), +1 0x0C, +2 location, +3 the sensor's zone, +4 31 slots
//              (read only when the location is this controller). A record
//              the model cannot place (a sensor not in the project, a
//              second record for one sensor) is kept as read in its place;
//              a second record goes for good with its sensor's program.
//              Each record is one field with its steps.
// A step slot: schedule | mode shl 4 | time mode shl 6, hour, minute,
// relative time / 15 (signed). Bytes 112-113, 236, 239 and 240-255 are
// never written.

#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/PushButton.h"
#include "core/TimerSteps.h"
#include "models/ModelRegistry.h"

#include <QString>
#include <QTime>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class TXTM1C : public TModule, public ITime
{
public:
    static constexpr int MemorySize = 5376;
    static constexpr int SensorProgramCapacity = 32;
    // One memory map for every build; from build 4098 on the module takes
    // its address by serial number.
    static constexpr TBuildLayout BuildLayouts[] = {{0, "fixed address"}, {4098, "address by serial"}};
    enum { FixedAddressLayout, SerialAddressLayout };
    static constexpr int PinCodeLength = 4;
    // The most characters of a zone's name the module keeps (zones 1 to 7).
    static constexpr int ZoneNameLength = 16;

    TXTM1C();
    ~TXTM1C() override;

    // Up to four decimal digits. The factory default is a setting of the
    // installation. The code is never written to a log. A code the module
    // holds in digits that do not read (a byte above 9) reads as empty, and
    // its four bytes go back to the module as they were until another code
    // is set.
    QString GetPinCode() const { return m_pinCode; }
    // Raises an Exception, changing nothing, for anything but up to four
    // digits. Setting the code it already has changes nothing.
    void SetPinCode(const QString &value);
    static bool IsValidPinCode(const QString &value);
    bool HasUnreadablePinCode() const { return m_keptPinBytes.has_value(); }

    // A language byte the tool does not know leaves the language as it was
    // and goes back to the module as it was until another language is set.
    TModuleLanguageOld GetLanguage() const { return m_language; }
    void SetLanguage(TModuleLanguageOld value);
    bool HasUnknownLanguage() const { return m_keptLanguageByte.has_value(); }

    // The value stored is 74 - Contrast in one byte.
    int GetContrast() const { return m_contrast; }
    // Raises an Exception, changing nothing, outside MinContrast..MaxContrast.
    void SetContrast(int value);
    static constexpr int ContrastBase = 74;
    static constexpr int MinContrast = ContrastBase - 255;
    static constexpr int MaxContrast = ContrastBase;

    bool LowBatteryWarning = false;
    bool SyncClock = false;
    bool AlarmsEnabled = false;
    TTemperatureUnit TemperatureUnit = tuCelcius;
    bool SyncAlarms = false;
    TBacklightTimer DayTimer;
    TBacklightTimer NightTimer;
    QTime BedTime{23, 0};
    QTime WakeUpTime{7, 0};

    TSensorPrograms &SensorPrograms() { return *m_sensorPrograms; }
    // Whether a program for Sensor can still be added: the module holds 32
    // records, those kept as read included, but for the one the program
    // would take the place of.
    bool HasRoomForSensorProgram(const TModule &sensor) const;
    TZonePrograms &ZonePrograms() { return *m_zonePrograms; }
    TPushButtons &AlarmButtons() { return *m_alarmButtons; }

    TTimeCollection &GetTime() override { return m_time; }

    void SetBuild(int value) override;
    int GetMemorySize() const override { return MemorySize; }
    void BuildChanged() override;
    // 4 data bytes: build; 7 data bytes: serial, build, address by serial.
    void ModuleTypeReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

private:
    void DecodeSensorPrograms();
    void EncodeSensorPrograms();
    // Some program is written as a record for the sensor at Address.
    bool WritesProgramFor(std::uint8_t address) const;

    QString m_pinCode;
    std::optional<std::array<std::uint8_t, PinCodeLength>> m_keptPinBytes;
    TModuleLanguageOld m_language = mlOldEnglish;
    std::optional<std::uint8_t> m_keptLanguageByte;
    int m_contrast = ContrastBase;
    TTimeCollection m_time{true};
    std::unique_ptr<TZonePrograms> m_zonePrograms;
    std::unique_ptr<TSensorPrograms> m_sensorPrograms;
    std::unique_ptr<TPushButtons> m_alarmButtons;
};
