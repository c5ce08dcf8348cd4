/*
 * Turns a sensor type ordinal into its unit, step and decimals through one constant table with a
 * single bounds check.
 */
#include "core/AnalogInput.h"

#include "core/Enums.h"

#include <iterator>

namespace {

struct TSensorTypeInfo
{
    const char *Unit;
    double Step;
    int Decimals;
};

// Indexed by TSensorType.
constexpr TSensorTypeInfo SensorTypes[] = {
    {"mV", 0.25, 2},
    {"µA", 5.0, 0},
    {"Ohm", 0.25, 2},
    {"µs", 0.5, 1},
};
// Stops the build when the rows no longer match the ordinals 0 to stPeriod.
static_assert(std::size(SensorTypes) == stPeriod + 1);
constexpr TSensorTypeInfo UnknownSensorType{"", 0.0, 2};

const TSensorTypeInfo &Info(int sensorType)
{
    if (sensorType < 0 || sensorType >= static_cast<int>(std::size(SensorTypes)))
        return UnknownSensorType;
    return SensorTypes[sensorType];
}

} // namespace

QString GetSensorTypeUnit(int sensorType)
{
    return QString::fromUtf8(Info(sensorType).Unit);
}

double GetSensorTypeStep(int sensorType)
{
    return Info(sensorType).Step;
}

int GetSensorTypeDecimals(int sensorType)
{
    return Info(sensorType).Decimals;
}

double RawToMeasurement(int sensorType, int raw)
{
    // Raw 10 of a voltage input gives 2.5 (mV); an unknown type gives 0.
    return raw * GetSensorTypeStep(sensorType);
}
