#pragma once

// The editor of the glass panels without display, first (XGL1, XGL2, XGL4)
// and second generation (XGL1_2, XGL2_2, XGL4_2). It assembles the push-button
// parts on "Panneau tactile", the thermostat parts on "Capteur de
// température", the touch calibration for developers and the programs, and
// edits four panel settings of its own: the mode selector on the keys, the
// sensor feedback, the key beep and (through the first-kind alarm part) the
// alarm kinds. Which parts a panel gets follows its type, build and touch
// controller.

#include "editors/ConfigForm.h"

class QCheckBox;
class QRadioButton;
class QTabWidget;
class TBacklightFrame;
class TButtonModeFrame;
class TCap1188CalibFrame;
class TCap1188SensFrame;
class TGlassPanel;
class TLedFeedbackFrame;
class TPushButtonConfigForm;
class TTempSensorPresetFrame;
class TTemperatureAdvancedFrame;
class TTemperatureAlarmV1Frame;
class TTemperatureAlarmV2Frame;
class TTemperatureGeneralFrame;
class TTemperatureLocalControlSlimFrame;

class TConfigFormXGL : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXGL(QWidget *owner, TModule *module);

    TGlassPanel &Panel() const { return *m_panel; }

    void chkModeFeedbackClick();
    void radioSensorControlValueChanged();

    QTabWidget *pcMain = nullptr;
    QTabWidget *pcTouch = nullptr;
    QTabWidget *pcThermostat = nullptr;
    QWidget *tsTouch = nullptr;
    QWidget *tsThermostat = nullptr;
    QWidget *tsCalibration = nullptr;
    QWidget *tsControl = nullptr;
    QWidget *tsLighting = nullptr;
    QWidget *tsFeedback = nullptr;

    TPushButtonConfigForm *PushButtons = nullptr;
    QRadioButton *radioNormalControl = nullptr;
    QRadioButton *radioSensorControl = nullptr;
    QCheckBox *chkModeFeedback = nullptr;
    QCheckBox *chkKeyBeep = nullptr;
    TLedFeedbackFrame *LedFeedback = nullptr;
    TButtonModeFrame *ButtonModes = nullptr;
    TCap1188SensFrame *Sensitivity = nullptr;
    TBacklightFrame *Backlight = nullptr;
    TTemperatureGeneralFrame *TemperatureGeneral = nullptr;
    TTempSensorPresetFrame *TemperaturePresets = nullptr;
    TTemperatureAlarmV1Frame *TemperatureAlarmV1 = nullptr;
    TTemperatureAlarmV2Frame *TemperatureAlarmV2 = nullptr;
    TTemperatureAdvancedFrame *TemperatureAdvanced = nullptr;
    TTemperatureLocalControlSlimFrame *TemperatureLocalControl = nullptr;
    TCap1188CalibFrame *Calibration = nullptr;

protected:
    bool HasAdvancedMode() const override { return true; }
    void ApplyAdvancedMode() override;
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    TGlassPanel *m_panel;
};
