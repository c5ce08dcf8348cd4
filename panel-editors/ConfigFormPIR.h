#pragma once

// The editor of the motion detectors XMS1, XMS2 and XMS3 (the outdoor kind):
// the twilight pair, two motion outputs, two light-dependent motion outputs,
// the absence output (indoor kinds), the temperature alarms and calibration
// of the outdoor kind, the motion sensitivity and the programs. While it is
// open it asks for the light value every few seconds, except on the
// temperature page.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class TAutoSendFrame;
class TConfigFormDarkLight;
class TConfigFormPirAbsence;
class TPirLightDependentMotionFrame;
class TPirMotionFrame;
class TXMS;

class TConfigFormPIR : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int UpdateIntervalMs = 3000;

    TConfigFormPIR(QWidget *owner, TModule *module);

    void btnHelpClick();
    void tmrUpdateTimer();

    QTabWidget *pctrlConfiguration = nullptr;
    QWidget *tsDarkLight = nullptr;
    QWidget *tsMotion = nullptr;
    QWidget *tsLightDependentMotion = nullptr;
    QWidget *tsAbsence = nullptr;
    QWidget *tsTemperature = nullptr;
    QWidget *tsAdvanced = nullptr;
    TConfigFormDarkLight *DarkLight = nullptr;
    TPirMotionFrame *Motion1 = nullptr;
    TPirMotionFrame *Motion2 = nullptr;
    TPirLightDependentMotionFrame *LightDependentMotion1 = nullptr;
    TPirLightDependentMotionFrame *LightDependentMotion2 = nullptr;
    TConfigFormPirAbsence *Absence = nullptr;
    QDoubleSpinBox *txtLowAlarm = nullptr;
    QDoubleSpinBox *txtHighAlarm = nullptr;
    QDoubleSpinBox *txtCalibrationOffset = nullptr;
    TAutoSendFrame *AutoSendFrameTemperature = nullptr;
    QGroupBox *grpSensitivity = nullptr;
    QRadioButton *radioHighSensitivity = nullptr;
    QRadioButton *radioMediumSensitivity = nullptr;
    QRadioButton *radioLowSensitivity = nullptr;
    TAutoSendFrame *AutoSendFrameLight = nullptr;
    QPushButton *btnHelp = nullptr;
    // Asks for the light value; its interval may be changed by tests.
    QTimer *tmrUpdate = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;
    void ModuleChanged(TChangeSender sender) override;

private:
    // The temperature fields as loaded: values beyond their range are kept
    // as read until the user moves them.
    TShownValues m_shown;
    TXMS &Detector() const;
    bool Online() const;
};
