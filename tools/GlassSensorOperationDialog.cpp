/*
 * Connects the thermostat panel of the base class to one temperature sensor channel. Values reads
 * the sensor's present state for the panel, and the Send overrides pass the user's choices back to
 * the same sensor, which is held by reference and must outlive the dialog.
 */
#include "tools/GlassSensorOperationDialog.h"

#include "bus/Exception.h"
#include "core/Conversions.h"
#include "core/ModuleInterfaces.h"
#include "core/ModuleSenders.h"
#include "models/Thermostat.h"

namespace {

// Checked before the panel is built, so that nothing is shown for a channel
// that cannot take a mode.
TTemperatureSensorWithOutputs &WithSensorMode(TTemperatureSensorWithOutputs &sensor)
{
    // The cast starts from the TChannel base and looks across to ISensorMode, which the static
    // type does not promise.
    TChannel &channel = sensor;
    if (!dynamic_cast<ISensorMode *>(&channel))
        throw Exception(QStringLiteral("Sensor does not support sensor mode"));
    return sensor;
}

} // namespace

TGlassSensorOperationDialog::TGlassSensorOperationDialog(QWidget *owner, TTemperatureSensorWithOutputs &sensor)
    : TThermostatOperationDialog(owner, WithSensorMode(sensor)),
      m_sensor(sensor)
{
    // Only here is m_sensor bound and do virtual calls reach this class's overrides; neither holds
    // while the base constructor runs.
    Attach();
}

TThermostatOperationDialog::TValues TGlassSensorOperationDialog::Values() const
{
    // The values are matched by position, so their order must follow the fields of TValues.
    return {m_sensor.Temperature, m_sensor.Target,        m_sensor.Mode,
            m_sensor.Disposition, m_sensor.GetHeaterOn(), m_sensor.GetCoolerOn()};
}

void TGlassSensorOperationDialog::SendMode(TSensorMode mode)
{
    SendSensorMode(m_sensor, mode);
}

void TGlassSensorOperationDialog::SendDisposition(bool cooling)
{
    if (cooling)
        m_sensor.SendCoolingMode();
    else
        m_sensor.SendHeatingMode();
}

void TGlassSensorOperationDialog::SendTarget(double target)
{
    // The new target is stored locally as well, so Values returns it without waiting for the
    // sensor to report.
    m_sensor.Target = target;
    m_sensor.SendSetTemperature(0, TemperatureToByte(target));
}
