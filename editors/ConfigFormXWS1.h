#pragma once

// The editor of the meteo station XWS1: the live readings of its four
// sensors (with the minimum and maximum temperature, which can be reset),
// their names, the temperature calibration, the automatic sending of
// readings, the alarm conditions of its eight alert outputs (a tab each)
// and the programs.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include "core/Channel.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TAutoSendFrame;
class TXWS1;

class TConfigFormXWS1 : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int UpdateInterval = 3000;
    static constexpr std::uint8_t MeteoOptions = 128;

    TConfigFormXWS1(QWidget *owner, TModule *module);
    ~TConfigFormXWS1() override;

    void UpdateActions() override;
    void tmrUpdateTimer();
    void btnResetMinMaxClick();

    QTabWidget *pctrlConfiguration = nullptr;
    QTabWidget *tcAlarm = nullptr;
    QWidget *pnlOffline = nullptr;
    QWidget *pnlStatus = nullptr;
    QLineEdit *txtTemperatureName = nullptr;
    QLineEdit *txtLightName = nullptr;
    QLineEdit *txtWindName = nullptr;
    QLineEdit *txtRainName = nullptr;
    QLabel *lblTemperature = nullptr;
    QLabel *lblMaxTemperature = nullptr;
    QLabel *lblMinTemperature = nullptr;
    QLabel *lblLight = nullptr;
    QLabel *lblWind = nullptr;
    QLabel *lblRain = nullptr;
    QPushButton *btnResetMinMax = nullptr;
    QDoubleSpinBox *txtCalibrationOffset = nullptr;
    TAutoSendFrame *AutoSend = nullptr;
    QTimer *tmrUpdate = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;
    void ModuleChanged(TChangeSender sender) override;

private:
    TXWS1 &Station() const;
    bool Online() const;

    TChannelLink m_temperatureLink;
    // The calibration as loaded: an offset beyond the field's range is kept
    // as read until the user moves it.
    TShownValues m_shown;
};
