#pragma once

#include "core/AnalogInput.h"
#include "core/BusAddresses.h"

#include <QString>
#include <cstdint>

// Small pure functions that turn numbers into the texts shown across the
// program. Numbers with a fixed number of decimals use the decimal separator
// of the user's locale (QLocale()) and no group separator.

// Value with Decimals decimals ("%.2f"), rounded half to even, in the
// decimal separator and minus sign of the user's locale, no group separator.
QString FormatFixedNumber(double value, int decimals);
// The general number format of Precision significant digits ("%.3g"):
// rounded half to even, trailing zeros dropped; fixed point while the
// rounded value has at most Precision integer digits and is 0.00001 or more
// in size, otherwise mantissa, "E" and exponent ("1,23E3", "1E-6"). Zero
// reads "0". Locale as FormatFixedNumber.
QString FormatGeneralNumber(double value, int precision);

// "1h 2m 5s", "2m 5s", "59s".
QString FormatDuration(int seconds);
// Eight "0"/"1" characters, most significant bit first.
QString ByteToBinaryText(std::uint8_t value);
// The addresses in the current address notation, joined by ",".
QString AddressesToText(const TBusAddressesInfo &infos);
// Measurement / step of the sensor type, rounded half to even. Raises for a
// sensor type without a step (there is nothing to divide by) and for a
// result beyond the integer range.
int MeasurementToSteps(int sensorType, double measurement);
// Value / 10^Decimals of the input's curve.
double ScaleByPrecision(const IAnalogInput &channel, int value);
// ScaleByPrecision with the curve's decimals, then the unit ("21.5°C").
QString FormatAnalogScaledValue(const IAnalogInput &channel, int value);
// The electrical measurement of a raw count with the sensor type's decimals,
// a space and its unit ("1000.00 mV").
QString FormatAnalogMeasurement(const IAnalogInput &channel, int raw);
// The curve's readout at Raw (shifted by Offset) with the curve's decimals,
// then the unit.
QString FormatAnalogReadout(const IAnalogInput &channel, int raw, int offset);
// The value the analog configuration-point field keeps when it loses the
// focus: Value itself (the field is not snapped to the increment).
double RoundToIncrement(double value, double increment);
