#pragma once

#include <QString>

// The electrical side of an analog input: per sensor type (TSensorType
// ordinal) its unit, the size of one raw count and the decimals shown.
//   voltage     "mV"   0.25  2
//   current     "µA"   5     0
//   resistance  "Ohm"  0.25  2
//   period      "µs"   0.5   1
// A sensor type of 4 or more has no unit, step 0 and 2 decimals.
QString GetSensorTypeUnit(int sensorType);
double GetSensorTypeStep(int sensorType);
int GetSensorTypeDecimals(int sensorType);
// Raw × step of the sensor type.
double RawToMeasurement(int sensorType, int raw);

// What the value formatters read of an analog input channel; the analog
// input channel of the analog sensor module implements it.
class IAnalogInput
{
public:
    virtual ~IAnalogInput() = default;
    // TSensorType ordinal.
    virtual int GetSensorType() const = 0;
    // Unit of the readout, as the user set it ("°C", "%", "lx").
    virtual QString GetUnitCharacter() const = 0;
    // Decimals of the readout (the curve's Decimals).
    virtual int GetDecimals() const = 0;
    // The curve's own signed 16-bit raw offset.
    virtual int GetRawOffset() const = 0;
    // The readout of the curve at Raw shifted by Offset, as a real value.
    virtual double RawToValue(int raw, int offset) const = 0;
};
