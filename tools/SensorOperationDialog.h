#pragma once

#include "tools/ThermostatOperationDialog.h"

class QCheckBox;
class TSensor;

// The thermostat of a temperature sensor module: mode, heating or cooling,
// target and the lock of the module's own buttons.
class TSensorOperationDialog : public TThermostatOperationDialog
{
    Q_OBJECT
public:
    TSensorOperationDialog(QWidget *owner, TSensor &sensor);

    // "Verrouiller commande locale": ticking it locks the module's buttons.
    QCheckBox *chkLockLocalControl = nullptr;

protected:
    void ShowValues() override;
    TValues Values() const override;
    void SendMode(TSensorMode mode) override;
    void SendDisposition(bool cooling) override;
    void SendTarget(double target) override;

private:
    TSensor &m_sensor;
};
