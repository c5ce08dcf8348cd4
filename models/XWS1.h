#pragma once

// The meteo station XWS1: outdoor temperature, rain, illuminance and wind
// sensors and eight alert outputs switched by alarm conditions, with the
// shared program data (alarm clocks, solar calendar, 42 program steps).
//
// Memory (1024 bytes):
//   0 + 16i   caption of alert output i+1 (16)
//   128       temperature calibration, half degrees, two's complement
//   129       parameter byte; 130 terminator; 131 program flags
//   132, 136  alarm clock 1 and 2 times; 140 solar calendar (narrow layout)
//   192, 208, 224, 944   rain, illuminance, wind, temperature sensor captions (16)
//   244       auto-send interval
//   245       selected program; 246 bit i: output i+1 off the program steps;
//   247       bit i: output i+1 locked
//             (244-255 are never written to the module; 244-247 go by
//             command and the image keeps the model's values there)
//   256       5-byte action table (51 actions); 512 program steps (42 x 6)
//   768       24 alarm-condition records of 7 bytes
//   938, 939  layer, low byte first; 960 module caption (64)

#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "models/MeteoAlarmOutput.h"
#include "models/ModelRegistry.h"
#include "models/MeteoSensor.h"

#include <memory>

class TXWS1 : public TModule,
              public ITemperatureSensor,
              public IAutoSendInterval,
              public ITime,
              public IPrograms,
              public ITestMode
{
public:
    static constexpr int OutputCount = 8;
    static constexpr int ProgramStepCount = 42;
    static constexpr int AlarmConditionAddress = 768;
    static constexpr int AlarmConditionRecordSize = 7;
    static constexpr TBuildLayout BuildLayouts[] = {{0, "1024 bytes"}};

    TXWS1();
    ~TXWS1() override;

    THub *Hub() const { return m_hub; }
    TMeteoAlarmOutputs &Outputs() { return *m_outputs; }
    const TMeteoAlarmOutputs &Outputs() const { return *m_outputs; }
    TMeteoSensorTemperature *TemperatureSensor() const { return m_temperature; }
    TMeteoSensorRain *RainSensor() const { return m_rain; }
    TMeteoSensorIlluminance *IlluminanceSensor() const { return m_illuminance; }
    TMeteoSensorWind *WindSensor() const { return m_wind; }

    // The capacity of conditions over all outputs (24).
    int GetMaxAlarmConditions() const { return m_maxAlarmConditions; }
    // Degrees; stored and sent in half degrees.
    double GetCalibrationOffset() const { return m_calibrationOffset; }
    void SetCalibrationOffset(double value) { m_calibrationOffset = value; }
    std::uint8_t GetParameterByte() const { return m_parameterByte; }
    void SetParameterByte(std::uint8_t value) { m_parameterByte = value; }

    // A new empty condition at the end of the output's list; raises
    // "Nombre maximal de conditions d'alerte dépassé" when the outputs hold
    // the maximum already (with the records kept as read).
    TMeteoAlarmCondition *AddAlarmCondition(TMeteoAlarmOutput &output);
    // Conditions over all outputs.
    int GetAlarmConditionCount() const;
    // Condition records read that the model cannot hold (a level out of its
    // range): kept as read and written back in their places.
    int GetKeptAlarmConditionCount() const;

    // [0xE4, 0x11, calibration in half degrees].
    void SendCalibrationOffset();
    // [0xE4, 0x28, parameter byte].
    void SendParameterByte();
    // [0xE4, 0x0C, 0x01], then [0xE4, 0x0C, 0x02].
    void ResetMinMax();

    // Capabilities
    TChannel *GetSensor() override { return m_temperature; }
    bool HasSensor() const override { return false; }
    int GetAutoSendFlags() const override { return 0x0115; }
    int GetAutoSendInterval() const override { return m_autoSendInterval; }
    void SetAutoSendInterval(int value) override { m_autoSendInterval = value; }
    // Kind 2: 60, kind 8: 3; 0 for any other kind.
    int GetAutoSendParameter(int kind) const override;
    void SetAutoSendParameter(int, int) override {}
    TTimeCollection &GetTime() override { return m_time; }
    TProgramCollection &GetPrograms() override { return m_programs; }
    int GetProgramStatusIndex() const override { return 4; }
    bool GetTestMode() const override { return m_testMode; }

    void BuildChanged() override;
    // Inherited; a button status of the outputs also notifies the module.
    void HandlePacket(const TPacket &packet) override;
    // Serial number from data bytes 2 and 3, build from 5 and 6.
    void ModuleTypeReceived(const TPacket &packet) override;
    // Auto-send interval from data byte 5, test mode from bit 7 of byte 6.
    void ModuleStatusReceived(const TPacket &packet) override;
    int GetMemorySize() const override { return 1024; }
    void ResetToDefaults() override;
    int GetMaxActions() const override { return 51; }
    // Conditions whose level lies outside its range are logged and skipped.
    void DecodeMemory(int build) override;
    // At most 24 conditions are stored; the rest is logged.
    void EncodeMemory(int build) override;
    // Inherited, then the calibration and the parameter byte.
    void AfterLoad() override;
    // Inherited, then the clock request.
    void RequestStatus() override;
    // The temperature and the raw data of the other sensors.
    void RequestSensorStatus() override;

private:
    void DecodeAlarmConditions();
    void EncodeAlarmConditions();

    int m_maxAlarmConditions = 24;
    double m_calibrationOffset = 0;
    std::uint8_t m_parameterByte = 128;
    int m_autoSendInterval = 1;
    bool m_testMode = false;
    TTimeCollection m_time{true};
    TProgramCollection m_programs{ProgramStepCount};
    THub *m_hub = nullptr;
    std::unique_ptr<TMeteoAlarmOutputs> m_outputs;
    TMeteoSensorTemperature *m_temperature = nullptr;
    TMeteoSensorRain *m_rain = nullptr;
    TMeteoSensorIlluminance *m_illuminance = nullptr;
    TMeteoSensorWind *m_wind = nullptr;
};
