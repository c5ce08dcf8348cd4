#include "app/project/Formatting.h"

#include "bus/Exception.h"
#include "bus/Utils.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <limits>

namespace {

QString FixedDecimals(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', std::max(decimals, 0));
}

} // namespace

QString FormatDuration(int seconds)
{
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
    if (!std::isfinite(steps) || steps < std::numeric_limits<int>::min() || steps > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("Measurement %1 is out of range").arg(measurement));
    return static_cast<int>(steps);
}

double ScaleByPrecision(const IAnalogInput &channel, int value)
{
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
