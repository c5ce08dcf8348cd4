#pragma once

// The editor of one analog input of the analog module: its name and live
// value, the sensor type, unit and precision, the curve as measurement /
// readout points (with a chart and the preset file), the four mode
// thresholds and names, the default sleep time, the calibration offset and
// the auto-send setting; behind developer settings, the configuration
// points and the factory calibration words.
//
// It is not a configuration part: it changes the channel at once, and the
// sensor type, the sleep time, the calibration words and the readout poll
// go to the module straight away. AddAnalogSensorTab puts one on a tab.

#include "core/Channel.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QChart;
class QChartView;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QValueAxis;
class TAnalogInChannel;
class TAutoSendFrame;
class THintImageFrame;

// One curve point: the measurement (shown in the type's unit, kept as a raw
// count) and the readout value.
class TAnalogSensorConfigurationPointDialog : public QDialog
{
    Q_OBJECT

public:
    TAnalogSensorConfigurationPointDialog(QWidget *owner, const TAnalogInChannel &channel);

    // The measurement as a raw count (measurement / raw step, rounded).
    int MeasureValue() const;
    void SetMeasureValue(int raw);
    long double ReadoutValue() const;
    void SetReadoutValue(long double value);

    void txtMeasureExit();

    QDoubleSpinBox *txtMeasure = nullptr;
    QDoubleSpinBox *txtReadout = nullptr;
    QLabel *lblIncrement = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    const TAnalogInChannel &m_channel;
};

class TPacketDefaultSleepTimeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TPacketDefaultSleepTimeDialog(QWidget *owner);

    int SleepTime() const;
    void SetSleepTime(int minutes);

    QSpinBox *txtSleepTime = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

class TConfigFormAnalogSensor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ReadoutPollMs = 3000;

    TConfigFormAnalogSensor(QWidget *owner, TAnalogInChannel *channel);
    ~TConfigFormAnalogSensor() override;

    TAnalogInChannel &Channel() const { return *m_channel; }

    // How the editor runs its modal dialogs (the point, sleep-time,
    // calibration and debug dialogs); tests replace it.
    std::function<int(QDialog &dialog)> RunDialog;

    void LoadSensor();
    void RefreshStatus();
    void RefreshPoints();
    void RefreshChart();
    void UpdateActions();

    void txtSensorNameChange();
    void txtUnitsCharacterChange();
    void cbSensorTypeChange();
    void cbDecimalPointsChange();
    void btnAddClick();
    void btnEditClick();
    void btnRemoveClick();
    void btnLoadPresetClick();
    void btnSavePresetClick();
    void btnOffsetClick();
    void btnChangeDefaultSleepTimeClick();
    void btnDebugAnalogClick();
    void btnReadCalibClick();
    void btnWriteClick();
    void txtModeExit(int mode);
    void txtNameModeChange(int mode);
    void tmrUpdateTimer();

    QTabWidget *pcSensor = nullptr;
    QWidget *tsState = nullptr;
    QWidget *tsData = nullptr;
    QWidget *tsModes = nullptr;
    QWidget *tsAdvanced = nullptr;
    QWidget *tsConfigurationPoints = nullptr;
    QWidget *tsCalibrationSettings = nullptr;

    QLabel *lblCurrentValue = nullptr;
    QLabel *lblMeasureValue = nullptr;
    QLineEdit *txtSensorName = nullptr;

    QComboBox *cbSensorType = nullptr;
    QLineEdit *txtUnitsCharacter = nullptr;
    QComboBox *cbDecimalPoints = nullptr;
    QTreeWidget *VTP = nullptr;
    QChartView *chartView = nullptr;
    QLineSeries *series = nullptr;
    QValueAxis *axisLeft = nullptr;
    QValueAxis *axisBottom = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnLoadPreset = nullptr;
    QPushButton *btnSavePreset = nullptr;

    QLabel *lblCurrentMode = nullptr;
    std::array<QDoubleSpinBox *, 4> txtMode{};
    std::array<QLabel *, 4> lblModeUnit{};
    std::array<QLineEdit *, 4> txtNameMode{};
    QLabel *lblSleepTime = nullptr;
    QPushButton *btnChangeDefaultSleepTime = nullptr;
    THintImageFrame *hintSleepTime = nullptr;

    QGroupBox *grpCalibration = nullptr;
    QLabel *lblOffset = nullptr;
    QPushButton *btnOffset = nullptr;
    THintImageFrame *hintOffset = nullptr;
    TAutoSendFrame *AutoSendFrame = nullptr;

    QTreeWidget *VTConfigurationPoints = nullptr;
    QPushButton *btnDebugAnalog = nullptr;
    QTreeWidget *VTCalibrationSettings = nullptr;
    QPushButton *btnReadCalib = nullptr;
    QPushButton *btnWrite = nullptr;

    QTimer *tmrUpdate = nullptr;

private:
    bool Online() const;
    void RefreshCurrentMode();
    // The four threshold edits from the curve and the raw thresholds.
    void LoadThresholds();
    void RefreshCalibrationSettings();
    void VTCalibrationSettingsNewText(QTreeWidgetItem *item, int column);
    // Asks whether to replace the point at Raw (other than Except); false
    // when the user said No. Yes takes that point out.
    bool ReplaceExistingPoint(int raw, const void *except);
    // The sheet this editor sits on and its page control (the tab caption).
    void UpdateTabCaption();

    TAnalogInChannel *m_channel;
    TChannelLink m_link;
    int m_loading = 0;
    // What each threshold field shows for the stored threshold: leaving a
    // field unchanged does not round the threshold to the field's precision.
    std::array<double, 4> m_shownModeValues{};
};

// A tab captioned with the input's caption, holding its editor.
TConfigFormAnalogSensor *AddAnalogSensorTab(QTabWidget *pageControl, TAnalogInChannel *channel);
