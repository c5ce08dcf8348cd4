#pragma once

#include "tools/ThermostatOperationDialog.h"

class TTemperatureSensorWithOutputs;

// The thermostat of a glass or edge-lit panel: its mode, heating or cooling
// and target, sent through the channel.
class TGlassSensorOperationDialog : public TThermostatOperationDialog
{
    Q_OBJECT
public:
    // Raises "Sensor does not support sensor mode" for a channel without one.
    TGlassSensorOperationDialog(QWidget *owner, TTemperatureSensorWithOutputs &sensor);

protected:
    TValues Values() const override;
    void SendMode(TSensorMode mode) override;
    void SendDisposition(bool cooling) override;
    void SendTarget(double target) override;

private:
    TTemperatureSensorWithOutputs &m_sensor;
};
