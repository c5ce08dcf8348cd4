#pragma once

// The four sensor channels of the meteo station, all local channels on the
// module's main address. Their values come from two frames:
//   0xE6 sensor temperature: [0xE6, current, minimum, maximum], each a signed
//        16-bit value (high byte first) in 1/512 degree
//   0xA9 sensor raw data:    [0xA9, rain, illuminance, wind], each 16 bits
//        high byte first; rain and wind in tenths
// and are asked for with [0xE5, 0x00] (temperature) or [0xE5, 0x04, 0x00]
// (the raw data of the three others).

#include "core/Channel.h"
#include "core/ModuleInterfaces.h"

#include <cstdint>

class TMeteoSensor : public TChannel
{
public:
    TMeteoSensor(TChannels *owner, std::uint8_t id, TChannelType typeId);
};

class TMeteoSensorTemperature : public TMeteoSensor, public ITemperatureReading
{
public:
    explicit TMeteoSensorTemperature(TChannels *owner);

    double GetTemperature() const override { return m_temperature; }
    bool HasTemperature() const override { return m_temperatureRead; }
    double GetMinTemperature() const { return m_minTemperature; }
    double GetMaxTemperature() const { return m_maxTemperature; }
    // The station reported its minimum, its maximum (a frame long enough).
    bool HasMinTemperature() const { return m_minTemperatureRead; }
    bool HasMaxTemperature() const { return m_maxTemperatureRead; }

    void HandlePacket(const TPacket &packet) override;
    void RequestStatus() override;

private:
    double m_temperature = 0;
    bool m_temperatureRead = false;
    double m_minTemperature = 0;
    bool m_minTemperatureRead = false;
    double m_maxTemperature = 0;
    bool m_maxTemperatureRead = false;
};

// One value of the raw-data frame: the word at data byte DataIndex divided by Divisor.
class TMeteoRawSensor : public TMeteoSensor
{
public:
    TMeteoRawSensor(TChannels *owner, std::uint8_t id, TChannelType typeId, int dataIndex, double divisor);

    void HandlePacket(const TPacket &packet) override;
    void RequestStatus() override;
    // The station reported this value since the channel was made; until
    // then the value is a placeholder, not a reading.
    bool HasValue() const { return m_valueRead; }

protected:
    double GetRawValue() const { return m_value; }

private:
    int m_dataIndex;
    double m_divisor;
    double m_value = 0;
    bool m_valueRead = false;
};

class TMeteoSensorRain : public TMeteoRawSensor
{
public:
    explicit TMeteoSensorRain(TChannels *owner) : TMeteoRawSensor(owner, 2, chMeteoSensorRain, 1, 10.0) {}
    // mm/h
    double GetRainAmount() const { return GetRawValue(); }
};

class TMeteoSensorIlluminance : public TMeteoRawSensor
{
public:
    explicit TMeteoSensorIlluminance(TChannels *owner) : TMeteoRawSensor(owner, 4, chMeteoSensorIlluminance, 3, 1.0) {}
    // lx
    int GetIlluminance() const { return static_cast<int>(GetRawValue()); }
};

class TMeteoSensorWind : public TMeteoRawSensor
{
public:
    explicit TMeteoSensorWind(TChannels *owner) : TMeteoRawSensor(owner, 8, chMeteoSensorWind, 5, 10.0) {}
    // km/h
    double GetWindSpeed() const { return GetRawValue(); }
};
