#pragma once

// The editor of the temperature sensor XTM1: the presets of heating and
// cooling, the name, the alarm thresholds, the regulation values, the
// unjam safeguards and the temporary operation of its one sensor channel,
// the live temperature while online and the sensor's auto-send setting.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTimer;
class TAutoSendFrame;
class TSensor;

class TConfigFormXTM1 : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXTM1(QWidget *owner, TModule *module);

    // The temperature poll; its interval (5000 ms) may be changed by tests.
    QTimer *tmpTemperature = nullptr;
    void tmpTemperatureTimer();
    // The last reading of the sensor, or that there is none yet.
    void ShowTemperature();

    QTabWidget *pcMain = nullptr;
    QLabel *lblTemperatureValue = nullptr;
    QLabel *lblZoneValue = nullptr;
    QDoubleSpinBox *txtHeaterComfort = nullptr;
    QDoubleSpinBox *txtHeaterDay = nullptr;
    QDoubleSpinBox *txtHeaterNight = nullptr;
    QDoubleSpinBox *txtHeaterSafe = nullptr;
    QDoubleSpinBox *txtCoolerComfort = nullptr;
    QDoubleSpinBox *txtCoolerDay = nullptr;
    QDoubleSpinBox *txtCoolerNight = nullptr;
    QDoubleSpinBox *txtCoolerSafe = nullptr;
    QLineEdit *txtSensorName = nullptr;
    TAutoSendFrame *AutoSendFrameTemperature = nullptr;
    QDoubleSpinBox *txtLowTemperatureAlarm = nullptr;
    QDoubleSpinBox *txtHighTemperatureAlarm = nullptr;
    QDoubleSpinBox *txtHysteresis = nullptr;
    QDoubleSpinBox *txtBoostDifference = nullptr;
    QSpinBox *txtMinSwitchingTime = nullptr;
    QDoubleSpinBox *txtCalibrationFactor = nullptr;
    QCheckBox *chkUnjamHeaterValve = nullptr;
    QCheckBox *chkUnjamPump = nullptr;
    QSpinBox *txtSleepDays = nullptr;
    QSpinBox *txtSleepHours = nullptr;
    QSpinBox *txtSleepMinutes = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    TSensor &Sensor() const;
    bool Online() const;
    std::vector<QDoubleSpinBox *> TemperatureBoxes() const;

    TShownValues m_shown;
};
