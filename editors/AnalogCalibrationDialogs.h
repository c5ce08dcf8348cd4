#pragma once

// The two helper dialogs of the analog sensor editor.
//
// TAnalogSensorCalibrationForm works out the calibration offset of one input
// from the value the user says it should show now: the offset is the
// current raw count minus the raw count of the entered value, in readout
// units or in the sensor type's measurement unit. The entry is limited to
// 32767 raw counts either side of the current count, so the offset fits
// its signed 16 bits.
//
// TAnalogDebugDialog prints tables of the conversion between raw counts,
// measurements and readout values (a developer tool). Long prints run in
// slices from the event loop, so the window stays responsive.

#include "core/Channel.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class TAnalogInChannel;
class THintImageFrame;

class TAnalogSensorCalibrationForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Window = 32767;

    TAnalogSensorCalibrationForm(QWidget *owner, TAnalogInChannel &channel);
    ~TAnalogSensorCalibrationForm() override;

    // The new offset (read after OK).
    int Offset() const;

    void cbCalibrationTypeChange();
    void btnOkClick();
    void btnResetClick();

    QDoubleSpinBox *txtMeasure = nullptr;
    QComboBox *cbCalibrationType = nullptr;
    QLabel *lblCurrentValues = nullptr;
    QLabel *lblRange = nullptr;
    THintImageFrame *hint = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnReset = nullptr;

private:
    void ShowCurrentValues();

    TAnalogInChannel &m_channel;
    TChannelLink m_link;
    bool m_reset = false;
};

class TAnalogDebugDialog : public QDialog
{
    Q_OBJECT

public:
    // Lines printed per slice of a long print.
    static constexpr int SliceLines = 2000;

    TAnalogDebugDialog(QWidget *owner, TAnalogInChannel &channel);

    TAnalogInChannel &Sensor() const { return m_channel; }

    void btnClearAnalogClick();
    void btnPrintRawToReadoutClick();
    void btnPrintReadoutToRawClick();
    void btnPrintMeasurementClick();
    // Whether a print is still running.
    bool Printing() const;

    QSpinBox *txtRawFrom = nullptr;
    QSpinBox *txtRawTo = nullptr;
    QDoubleSpinBox *txtReadoutFrom = nullptr;
    QDoubleSpinBox *txtReadoutTo = nullptr;
    QDoubleSpinBox *txtMeasurementFrom = nullptr;
    QDoubleSpinBox *txtMeasurementTo = nullptr;
    QPushButton *btnPrintRawToReadout = nullptr;
    QPushButton *btnPrintReadoutToRaw = nullptr;
    QPushButton *btnPrintMeasurement = nullptr;
    QPushButton *btnClearAnalog = nullptr;
    QPlainTextEdit *memo = nullptr;

private:
    // Runs Line(k) for k = 0 .. Count - 1 in slices from the event loop.
    void StartPrint(long long count, std::function<QString(long long k)> line);
    void PrintSlice();

    TAnalogInChannel &m_channel;
    QTimer *m_printTimer = nullptr;
    long long m_next = 0;
    long long m_count = 0;
    std::function<QString(long long)> m_line;
};
