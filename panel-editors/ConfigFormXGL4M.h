#pragma once

// The editor of the glass panels with motion detector XGL4M and XGL4M_2:
// the touch keys and their touch tuning, the thermostat, the panel's own flags, its twilight output (edited here,
// with the activation and deactivation levels in the set the output's
// direction asks for), the motion, light-dependent motion and absence
// outputs, the motion sensitivity and the programs. While it is open it asks
// for the light value every few seconds.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class TAutoSendFrame;
class TBacklightFrame;
class TButtonModeFrame;
class TCap1188CalibFrame;
class TCap1188SensFrame;
class TConfigFormPirAbsence;
class TLedFeedbackFrame;
class TPirLightDependentMotionFrame;
class TPirMotionFrame;
class TPushButtonConfigForm;
class TTempSensorPresetFrame;
class TTemperatureAdvancedFrame;
class TTemperatureAlarmV2Frame;
class TTemperatureGeneralFrame;
class TTemperatureLocalControlSlimFrame;
class TXGL4M;

class TConfigFormXGL4M : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int UpdateIntervalMs = 3000;

    TConfigFormXGL4M(QWidget *owner, TModule *module);

    void chkModeFeedbackClick();
    void radioSensorControlValueChanged();
    void chkDarkLightOutputValueChanged();
    void btnDarkLightCurrentValue1Click();
    void btnDarkLightCurrentValue2Click();
    void tmrUpdateTimer();

    QTabWidget *pctrlConfiguration = nullptr;
    QTabWidget *pctrlTouchPanel = nullptr;
    QTabWidget *pctrlPir = nullptr;
    QWidget *tsPir = nullptr;
    QWidget *tsDarkLight = nullptr;
    QWidget *tsFeedback = nullptr;
    TPushButtonConfigForm *PushButtons = nullptr;
    TLedFeedbackFrame *LedFeedback = nullptr;
    TButtonModeFrame *ButtonModes = nullptr;
    TCap1188SensFrame *Sensitivity = nullptr;
    TBacklightFrame *Backlight = nullptr;
    QWidget *tsThermostat = nullptr;
    QTabWidget *pctrlThermostat = nullptr;
    TTemperatureGeneralFrame *TemperatureGeneral = nullptr;
    TTempSensorPresetFrame *TemperaturePresets = nullptr;
    TTemperatureAlarmV2Frame *TemperatureAlarms = nullptr;
    TTemperatureAdvancedFrame *TemperatureAdvanced = nullptr;
    TTemperatureLocalControlSlimFrame *TemperatureLocalControl = nullptr;
    QWidget *tsCalibration = nullptr;
    TCap1188CalibFrame *Calibration = nullptr;
    QRadioButton *radioNormalControl = nullptr;
    QRadioButton *radioSensorControl = nullptr;
    QRadioButton *radioOneButtonControl = nullptr;
    QCheckBox *chkModeFeedback = nullptr;
    QCheckBox *chkKeyBeep = nullptr;
    QRadioButton *chkDarkOutput = nullptr;
    QRadioButton *chkLightOutput = nullptr;
    QLabel *lblDarkLightValue1 = nullptr;
    QLabel *lblDarkLightValue2 = nullptr;
    QSpinBox *txtDarkLightValue1 = nullptr;
    QSpinBox *txtDarkLightValue2 = nullptr;
    QPushButton *btnDarkLightCurrentValue1 = nullptr;
    QPushButton *btnDarkLightCurrentValue2 = nullptr;
    QComboBox *txtDarkLightReactionTime = nullptr;
    QComboBox *txtDarkLightTimeout = nullptr;
    QLabel *lblLightValue = nullptr;
    QFrame *shpLightValue = nullptr;
    TPirMotionFrame *Motion = nullptr;
    TPirLightDependentMotionFrame *LightDependentMotion = nullptr;
    TConfigFormPirAbsence *Absence = nullptr;
    QGroupBox *grpSensitivity = nullptr;
    QRadioButton *radioHighSensitivity = nullptr;
    QRadioButton *radioMediumSensitivity = nullptr;
    QRadioButton *radioLowSensitivity = nullptr;
    TAutoSendFrame *AutoSendFrameLight = nullptr;
    QTimer *tmrUpdate = nullptr;

protected:
    bool CanClose() override;
    void LoadFromModule() override;
    void SaveToModule() override;
    void ModuleChanged(TChangeSender sender) override;

private:
    TXGL4M &Panel() const;
    bool Online() const;
    // A level edit moved or the output changed since the load.
    bool ThresholdsMoved() const;
    // The checked way of control: 0 normal, 1 mode selector, 2 one button.
    int CheckedControl() const;

    TShownValues m_shown;
    int m_loadedControl = 0;
    bool m_loadedLightOutput = false;
};
