#pragma once

// How often a sensor sends its value on its own. TAutoSendFrame shows the
// current setting of one module or one channel (through IAutoSendInterval)
// and opens TPacketAutoSendIntervalDialog to change it. A new setting is not
// kept for the next memory write: it goes to the module at once, and the
// module's answer brings the value back.
//
// Capability bits (GetAutoSendFlags):
//   0  sent with 0xE5, else 0xAA          4  the four percentage choices exist
//   1  module-level sending with 0xAA     5  a channel sends with its internal id
//   2  "on change" choices mention the minimum sleep time (parameter 2)
//   3  the sleep interval (parameter 3, seconds) can be edited
//   7  after sending, the memory byte at parameter 7 is read back
// Parameter 8 names the kind of value (the group caption).

#include "editors/ConfigForm.h"

#include <QDialog>

#include <functional>

class IAutoSendInterval;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TChannel;
class THintImageFrame;

namespace autosend {
constexpr int SendsWithE5 = 1 << 0;
constexpr int ModuleLevel = 1 << 1;
constexpr int MinimumSleep = 1 << 2;
constexpr int SleepInterval = 1 << 3;
constexpr int Percentages = 1 << 4;
constexpr int ReadBack = 1 << 7;

constexpr int MinimumSleepParameter = 2;
constexpr int SleepIntervalParameter = 3;
constexpr int ReadBackAddressParameter = 7;
constexpr int ValueKindParameter = 8;
} // namespace autosend

class TPacketAutoSendIntervalDialog : public QDialog
{
    Q_OBJECT

public:
    TPacketAutoSendIntervalDialog(QWidget *owner, IAutoSendInterval &interval);

    // 1 never, 5 on every change, 6-9 the percentages, the seconds for
    // "Tous les", 0 with nothing checked.
    int AutoSendInterval() const;

    // On OK: the chosen code into the interface, with the sleep interval
    // when the module has one. Always lets the dialog close.
    bool FormCloseQuery();
    void chkAutoSendTemperatureIntervalValueChanged();
    void txtAutoSendSleepTimeIntervalChange();

    void done(int result) override;

    QRadioButton *rbNever = nullptr;
    QRadioButton *rbOnChange = nullptr;
    QRadioButton *rbPercent[4] = {};
    QRadioButton *rbEvery = nullptr;
    QSpinBox *txtSeconds = nullptr;
    QLabel *lblSleep = nullptr;
    QSpinBox *txtAutoSendSleepTimeInterval = nullptr;
    QLabel *lblSleepUnit = nullptr;
    QLabel *lblSleepNote = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    IAutoSendInterval &m_interval;
};

class TAutoSendFrame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TAutoSendFrame(QWidget *parent = nullptr);

    // Raise when the object lacks IAutoSendInterval.
    void BindModule(TModule *module);
    void BindChannel(TChannel *channel);

    void ModuleChanged(TChangeSender sender) override;
    void btnAutoSendIntervalConfigClick();

    // The dialog's run; tests replace it (the default runs it through ExecModal).
    std::function<int(TPacketAutoSendIntervalDialog &dialog)> RunDialog;

    QGroupBox *grpAutoSend = nullptr;
    QLabel *lblCurrent = nullptr;
    QLabel *lblValue = nullptr;
    QLabel *lblOffline = nullptr;
    QPushButton *btnAutoSendIntervalConfig = nullptr;
    THintImageFrame *hint = nullptr;

private:
    void PrepareTexts();
    bool Online() const;

    IAutoSendInterval *m_interval = nullptr;
    TModule *m_boundModule = nullptr;
    TChannel *m_boundChannel = nullptr;
};
