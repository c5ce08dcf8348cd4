#pragma once

// The editor of the four-channel RF receiver XRX4: the names and response
// times of its four channels, their LED feedback, the programs, and the
// remote controls ("émetteurs") the receiver learnt: renaming, removing and
// learning a new one. While learning, the detection window waits for the
// user to press a remote; the receiver's report refreshes the list and
// closes the window.

#include "editors/ConfigForm.h"

#include <QPointer>

class QAction;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TLedFeedbackFrame;
class TRFTransmitter;
class TXRX4;

class TConfigFormXRX4 : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int ChannelCount = 4;

    TConfigFormXRX4(QWidget *owner, TModule *module);
    ~TConfigFormXRX4() override;

    void UpdateActions() override;

    void RefreshTransmitters();
    void SaveNames();
    // The receiver reported a transmitter (new, known or not taken).
    void TransmitterLearnt(TXRX4 *sender);

    // The transmitter a row of VTT shows.
    static TRFTransmitter *RowTransmitter(const QTreeWidgetItem *row);
    // The texts of VTT's columns for a transmitter.
    static QString VTTGetText(const TRFTransmitter &transmitter, int column);

    void pctrlConfigurationChanging(int leaving);
    void actRemoveTransmitterExecute();
    void actEditTransmitterExecute();
    void actLearningModeExecute();

    QTabWidget *pctrlConfiguration = nullptr;
    QLineEdit *txtButton[ChannelCount] = {};
    QComboBox *cbResponseTime[ChannelCount] = {};
    TLedFeedbackFrame *LedFeedback = nullptr;
    QTreeWidget *VTT = nullptr;
    QAction *actRemoveTransmitter = nullptr;
    QAction *actEditTransmitter = nullptr;
    QAction *actLearningMode = nullptr;
    QPushButton *btnRemoveTransmitter = nullptr;
    QPushButton *btnEditTransmitter = nullptr;
    QPushButton *btnLearningMode = nullptr;
    // The detection window while it is shown.
    QPointer<QDialog> DetectionWindow;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    TXRX4 &Receiver() const;
    bool Online() const;

    int m_currentPage = 0;
    bool m_refreshing = false;
};
