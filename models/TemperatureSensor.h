#pragma once

// The temperature sensor XTM1: a room thermostat with one thermostat channel
// (TSensor) and seven local buttons that mirror its outputs (heater, boost
// heater, central heating, cooler, pump, alarm low, alarm high).
//
// Memory, 256 bytes: the sensor's action masks from 0 (8 groups of 26 bytes
// below build 2377, 10 groups of 20 bytes from it), the settings at 216-239
// (temperature bytes unless said), the sensor caption at 240-255. Bytes
// 204-207, 225 (live mode) and 226 (target) are never written to the
// module; the image keeps the model's target at 226 (it reaches the module
// by command after a load).

#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/PushButton.h"
#include "models/ModelRegistry.h"
#include "models/Thermostat.h"

#include <memory>

class TSensor : public TChannel, public TTemperatureAutoSend, public ITemperatureReading, public ITemperatureTarget
{
public:
    // Creates the presets and resets.
    TSensor(TChannels *owner, std::uint8_t id);

    double Temperature = 0.0;
    // Temperature holds a reading of the module (a status answer came in).
    bool TemperatureRead = false;
    // The image holds the module's target too, but the same decode runs on a
    // project's stored image, so only a status answer counts as a report.
    double Target = 5.0;
    bool TargetRead = false;
    TSensorMode Mode = smSafe;
    TSensorDisposition Disposition = sdHeater;
    bool ModeLocked = false;
    bool HeaterOn = false;
    bool CoolerOn = false;
    TTemperatureSet HeaterSet;
    TTemperatureSet CoolerSet;
    double Hysteresis = 0.5;
    double BoostDifference = 3.0;
    double CalibrationOffset = -2.5;
    double LowTemperatureAlarm = 3.0;
    double HighTemperatureAlarm = 30.0;
    double CoolerMinimum = 16.0;
    double HeaterMaximum = 30.0;
    int MinSwitchingTime = 1;
    // Minutes of temporary operation (16 bits in memory).
    int SleepTime = 60;
    // Zone number, used by the temperature controller.
    int Zone = 0;
    // Bus address of a differential sensor; 0xFF none.
    std::uint8_t DifferentialSensor = 0xFF;
    // Option byte; bits 0 and 1 are UnjamPump and UnjamValve.
    std::uint8_t OptionBits = 0;
    bool UnjamPump = false;
    bool UnjamValve = false;

    double GetTemperature() const override { return Temperature; }
    bool HasTemperature() const override { return TemperatureRead; }
    double GetTarget() const override { return Target; }
    bool HasTarget() const override { return TargetRead; }

    // Senders, to the module's main address.
    void SendSetTemperature(int index, std::uint8_t value);
    // Indexes 0-11, 15-18 and 21 in this order.
    void SendSettings();
    void SendSensorMode(TSensorMode mode);
    void SendCoolingMode(bool cooling);
    void SendLockLocalControl(bool lock);
    void SendSensorZone(int zone);
    void SendAutoSendInterval();

    // The base reset, then the caption "Capteur tempér. n" and the defaults.
    void Reset() override;
    // Settings, disposition, lock, zone and interval.
    void AfterLoad() override;
    bool IsActive() const override { return HeaterOn || CoolerOn; }
    // 0xE6, 0xE9 and 0xEA; other frames go to the base.
    void HandlePacket(const TPacket &packet) override;
};

class TXTM1 : public TModule, public ITemperatureSensor
{
public:
    static constexpr int MemorySize = 256;
    // The action masks are 8 groups of 26 bytes before build 2377 and 10
    // groups of 20 bytes from it; from build 4613 on the module takes its
    // address by serial number.
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "8 groups of 26"}, {2377, "10 groups of 20"}, {4613, "address by serial"}};
    enum { NarrowGroupsLayout, WideGroupsLayout, SerialAddressLayout };

    TXTM1();
    ~TXTM1() override;

    TSensor *GetSensorChannel() const { return m_sensor; }
    TPushButtons &LocalButtons() { return *m_localButtons; }

    TChannel *GetSensor() override { return m_sensor; }
    bool HasSensor() const override { return true; }

    void SetBuild(int value) override;
    int GetMemorySize() const override { return MemorySize; }
    void BuildChanged() override;
    // 5 data bytes: zone, build; 8 data bytes: zone, serial, build.
    void ModuleTypeReceived(const TPacket &packet) override;
    // Every frame of the main address notifies the module's listeners.
    void HandlePacket(const TPacket &packet) override;
    void RequestStatus() override;
    void RequestSensorStatus() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

private:
    void SendModuleFrame(std::uint8_t command, std::uint8_t value);

    TSensor *m_sensor = nullptr;
    std::unique_ptr<TPushButtons> m_localButtons;
};
