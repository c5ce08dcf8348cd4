#pragma once

// The editors of the input modules, which mostly assemble shared parts:
//   TConfigFormXDI_V2  XDI7  names and response times, button modes, energy
//                            counters, normally open / closed, programs
//   TConfigFormXDI6    XDI6  names and response times
//   TConfigFormXAI4    XAI4  one sensor tab per analog input, one tab per
//                            alarm output, programs
//   TConfigFormXSI1    XSI1  two virtual buttons, two motion outputs, programs

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TButtonModeFrame;
class TConfigFormAnalogSensor;
class TInvertedFrame;
class TPirMotionFrame;
class TPowerSettingsFrame;
class TPushButtonConfigForm;
class TXSI1;

class TConfigFormXDI_V2 : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXDI_V2(QWidget *owner, TModule *module);

    QTabWidget *pctrlConfiguration = nullptr;
    TPushButtonConfigForm *PushButtons = nullptr;
    TButtonModeFrame *ButtonModes = nullptr;
    // "&Compteurs": the counter settings of the counting inputs; a counter
    // renamed there is renamed on "&Général" too.
    QWidget *tsCounters = nullptr;
    TPowerSettingsFrame *PowerSettings = nullptr;
    TInvertedFrame *Inverted = nullptr;
};

class TConfigFormXDI6 : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 401;

    TConfigFormXDI6(QWidget *owner, TModule *module);

    QTabWidget *pageControl = nullptr;
    TPushButtonConfigForm *PushButtons = nullptr;
};

class TConfigFormXAI4 : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 401;
    static constexpr int SensorCount = 4;

    TConfigFormXAI4(QWidget *owner, TModule *module);

    QTabWidget *pgctrlMain = nullptr;
    QTabWidget *pgctrlSensors = nullptr;
    QTabWidget *pgctrlAlarm = nullptr;
    // The "?" tab with the explanation of the alarm channels.
    QWidget *tsAlarmHelp = nullptr;
    QLabel *lblAlarmHelp = nullptr;
    std::array<TConfigFormAnalogSensor *, SensorCount> Sensors{};
};

class TConfigFormXSI1 : public TConfigForm
{
    Q_OBJECT

public:
    // The lists' items: "Immédiat", "Désactivé".
    enum { riImmediate, riDisabled };

    TConfigFormXSI1(QWidget *owner, TModule *module);

    TXSI1 &Sensor() const { return *m_sensor; }

    QTabWidget *SettingsPages = nullptr;
    QLineEdit *txtButton1 = nullptr;
    QLineEdit *txtButton2 = nullptr;
    QComboBox *cbResponseTime1 = nullptr;
    QComboBox *cbResponseTime2 = nullptr;
    TPirMotionFrame *Motion1 = nullptr;
    TPirMotionFrame *Motion2 = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    TXSI1 *m_sensor;
    // The two reaction-time lists as loaded: a stored reaction time other
    // than 0 and the disabled one is kept until the user picks an item.
    TShownValues m_shown;
};
