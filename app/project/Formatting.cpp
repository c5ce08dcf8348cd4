/*
 * Turns numbers, durations, addresses and analog readings into display texts, and measurements
 * into whole sensor steps. The two general number formats build plain C digits with std::to_chars
 * and hand them to Localized, which swaps in the locale's characters. The analog formats instead
 * go through FixedDecimals, where QLocale does the formatting, and then append a unit. Nothing is
 * kept between calls; the user's locale is read afresh each time.
 */
#include "app/project/Formatting.h"

#include "bus/Exception.h"
#include "bus/Utils.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Plain C digits to the user's locale: its decimal separator, minus sign and
// digits.
QString Localized(const std::string &text)
{
    const QLocale locale;
    // Digits are converted one by one, so no group separator can slip in. For a French locale
    // "-1.5" becomes "-1,5"; a character without a case below, such as the "E" of an exponent,
    // passes through as it is.
    const bool latinDigits = locale.zeroDigit() == QStringLiteral("0");
    QString result;
    for (char c : text) {
        if (c == '.')
            result += locale.decimalPoint();
        else if (c == '-')
            result += locale.negativeSign();
        else if (c >= '0' && c <= '9' && !latinDigits)
            result += locale.toString(c - '0');
        else
            result += QLatin1Char(c);
    }
    return result;
}

// Not-a-number and the infinities as the locale writes them.
QString NonFinite(double value)
{
    return QLocale().toString(value);
}

// Formatting by QLocale for the analog texts. A negative number of decimals counts as 0.
QString FixedDecimals(double value, int decimals)
{
    QLocale locale;
    // Added to the options the locale already has. Without it 1234.5 would read "1,234.5" in an
    // English locale.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', std::max(decimals, 0));
}

} // namespace

QString FormatFixedNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    // The upper limit of 20 is what the buffer below is sized for; raise one and the other must
    // follow.
    decimals = std::clamp(decimals, 0, 20);
    // to_chars rounds the exact binary value half to even, as printf does
    // in the C locale; 330 characters hold any double with 20 decimals.
    char buffer[340];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the end of the text comes from result.ptr.
    std::string text(buffer, result.ptr);
    // -0.00 reads 0.00.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return Localized(text);
}

QString FormatGeneralNumber(double value, int precision)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    // Also true for negative zero, which therefore reads "0" without a sign.
    if (value == 0)
        return Localized("0");
    precision = std::clamp(precision, 1, 17);
    // "d.ddde+XX": the significant digits, rounded half to even, and the
    // exponent of the first one.
    char buffer[64];
    // The sign is left out here and put back when the text is assembled. With precision 3, 1234.5
    // gives "1.23e+03": digits "123", exponent 3.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, precision - 1);
    const std::string scientific(buffer, result.ptr);
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (scientific[i] != '.')
            digits += scientific[i];
    // Taken after rounding, so a carry is already counted: 999.6 with precision 3 is "1.00e+03",
    // exponent 3, and reads "1E3". stoi accepts the plus sign and the leading zero.
    const int exponent = std::stoi(scientific.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = value < 0 ? "-" : "";
    // With precision 3, 123.4 has exponent 2 and reads "123", while 1234 has exponent 3 and reads
    // "1.23E3".
    if (exponent < precision && exponent >= -5) {
        if (exponent >= 0) {
            const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integerDigits) {
                // Puts back the zeros dropped above: 100 leaves the digit "1" with exponent 2, so
                // two zeros are added.
                text += digits + std::string(integerDigits - digits.size(), '0');
            } else {
                text += digits.substr(0, integerDigits) + '.' + digits.substr(integerDigits);
            }
        } else {
            // 0.00123 has exponent -3: two zeros after the point, then "123".
            text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text += '.' + digits.substr(1);
        text += 'E' + std::to_string(exponent);
    }
    return Localized(text);
}

QString FormatDuration(int seconds)
{
    // 3725 seconds give 1 hour, 2 minutes and 5 seconds. Once a larger unit is shown the smaller
    // ones stay even at zero: 3600 reads "1h 0m 0s".
    const int hours = seconds / 3600;
    const int minutes = (seconds - 3600 * hours) / 60;
    const int rest = seconds - 3600 * hours - 60 * minutes;
    if (hours > 0)
        return QCoreApplication::translate("Formatting", "%1h %2m %3s").arg(hours).arg(minutes).arg(rest);
    if (minutes > 0)
        return QCoreApplication::translate("Formatting", "%1m %2s").arg(minutes).arg(rest);
    return QCoreApplication::translate("Formatting", "%1s").arg(rest);
}

QString ByteToBinaryText(std::uint8_t value)
{
    return ByteToBinStr(value);
}

QString AddressesToText(const TBusAddressesInfo &infos)
{
    QStringList texts;
    // Null entries are skipped and leave no empty place between the commas.
    for (const TBusAddressInfo *info : infos)
        if (info)
            texts << AddressToStr(info->Address);
    return texts.join(QLatin1Char(','));
}

int MeasurementToSteps(int sensorType, double measurement)
{
    const double step = GetSensorTypeStep(sensorType);
    if (step == 0)
        throw Exception(QStringLiteral("Sensor type %1 has no measurement step").arg(sensorType));
    const double steps = std::nearbyint(measurement / step);
    // Checked before the cast, because converting a double outside the int range is undefined.
    // isfinite is needed for not-a-number, which would pass both range comparisons.
    if (!std::isfinite(steps) || steps < std::numeric_limits<int>::min() || steps > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("Measurement %1 is out of range").arg(measurement));
    return static_cast<int>(steps);
}

double ScaleByPrecision(const IAnalogInput &channel, int value)
{
    // pow gives a double, so the division keeps the fraction: 215 with one decimal is 21.5.
    return value / std::pow(10.0, channel.GetDecimals());
}

QString FormatAnalogScaledValue(const IAnalogInput &channel, int value)
{
    return FixedDecimals(ScaleByPrecision(channel, value), channel.GetDecimals()) + channel.GetUnitCharacter();
}

QString FormatAnalogMeasurement(const IAnalogInput &channel, int raw)
{
    const int type = channel.GetSensorType();
    return FixedDecimals(RawToMeasurement(type, raw), GetSensorTypeDecimals(type)) + QLatin1Char(' ')
        + GetSensorTypeUnit(type);
}

QString FormatAnalogReadout(const IAnalogInput &channel, int raw, int offset)
{
    return FixedDecimals(channel.RawToValue(raw, offset), channel.GetDecimals()) + channel.GetUnitCharacter();
}

double RoundToIncrement(double value, double /*increment*/)
{
    return value;
}
