/*
 * Fills the generic thermostat dialog with one sensor's state and turns its actions into sensor
 * commands, adding a check box for the local lock. Values and ShowValues read from m_sensor, the
 * Send methods write to it, and lock traffic in both directions depends on Channel() being set.
 */
#include "tools/SensorOperationDialog.h"

#include "app/dialogs/ControlUtils.h"
#include "bus/Diagnostics.h"
#include "core/Conversions.h"
#include "models/TemperatureSensor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TSensorOperationDialog", text);
}

} // namespace

TSensorOperationDialog::TSensorOperationDialog(QWidget *owner, TSensor &sensor)
    : TThermostatOperationDialog(owner, sensor),
      m_sensor(sensor)
{
    QHBoxLayout *row = AddRow();
    chkLockLocalControl =
        new QCheckBox(Tr(QT_TRANSLATE_NOOP("TSensorOperationDialog", "Verrouiller commande locale")), pnlOperation);
    row->addWidget(chkLockLocalControl);
    connect(chkLockLocalControl, &QCheckBox::clicked, this, [this](bool checked) {
        ReportExceptions([this, checked] {
            if (Channel())
                m_sensor.SendLockLocalControl(checked);
        });
    });
    // Comes after the check box exists, because ShowValues writes to it; in the base constructor,
    // virtual calls would not yet reach the overrides here.
    Attach();
}

void TSensorOperationDialog::ShowValues()
{
    TThermostatOperationDialog::ShowValues();
    if (Channel())
        SetCheckedSilently(chkLockLocalControl, m_sensor.ModeLocked);
}

TThermostatOperationDialog::TValues TSensorOperationDialog::Values() const
{
    // The values are matched by position, so their order must follow the declaration of TValues.
    return {m_sensor.Temperature, m_sensor.Target,   m_sensor.Mode,
            m_sensor.Disposition, m_sensor.HeaterOn, m_sensor.CoolerOn};
}

void TSensorOperationDialog::SendMode(TSensorMode mode)
{
    m_sensor.SendSensorMode(mode);
}

void TSensorOperationDialog::SendDisposition(bool cooling)
{
    m_sensor.SendCoolingMode(cooling);
}

void TSensorOperationDialog::SendTarget(double target)
{
    // The model keeps the exact target, while the module receives it converted to a byte.
    m_sensor.Target = target;
    m_sensor.SendSetTemperature(0, TemperatureToByte(target));
}
