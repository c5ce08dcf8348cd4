#pragma once

// The editor of the eight-channel RF receiver XRX8 and its learn wizard.
// The receiver keeps its learnt remote controls inside; the editor can add
// one (the wizard drives the receiver's learning mode for a group of
// channels) or erase them all. Both follow the learn state the receiver
// reports in its status answers.

#include "editors/ConfigForm.h"
#include "models/XRX8.h"

#include <QWizard>

#include <cstdint>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TButtonModeFrame;
class TProgramStepFrame;
class TPushButtonConfigForm;

class TRFLearnModeDialog : public QWizard
{
    Q_OBJECT

public:
    enum TPage { pageNumberOfButtons, pageFirstChannel, pageLearnMode };

    TRFLearnModeDialog(QWidget *owner, TXRX8 *module);
    // Puts back the receiver's handler the wizard replaced.
    ~TRFLearnModeDialog() override;

    // 2 while the two-button remote is chosen, else 4.
    int NumberOfButtons() const;
    // The chosen channel group, 1-based.
    int GetGroupNumber() const;
    void BuildChannelTree();
    void FillChannelGroups();
    void cbChannelSelectionChange();
    void LearnStateChanged(TXRX8 *sender, std::uint8_t state);

    std::uint8_t PreviousState() const { return m_previousState; }

    bool validateCurrentPage() override;
    void reject() override;

    QPushButton *btnNumberOfButtons2 = nullptr;
    QPushButton *btnNumberOfButtons4 = nullptr;
    QTreeWidget *VTC = nullptr;
    QComboBox *cbChannelSelection = nullptr;
    QLabel *imgRemote[3] = {};

private:
    void CurrentPageChanged(int id);
    void ShowRemote();
    void ApplyButtonLayout();

    TXRX8 *m_module;
    std::function<void(TXRX8 *, std::uint8_t)> m_replacedHandler;
    std::uint8_t m_previousState = 0;
    int m_lastPage = -1;
    bool m_finishRemoved = false;
};

class TConfigFormXRX8 : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXRX8(QWidget *owner, TModule *module);
    ~TConfigFormXRX8() override;

    void UpdateActions() override;

    void btnConfigureRFClick();
    void btnForgetTransmittersClick();
    void LearnStateChanged(TXRX8 *sender, std::uint8_t state);

    // 3 while an erase-all is awaited, else 0.
    std::uint8_t EraseState = 0;

    QTabWidget *pageControl = nullptr;
    TPushButtonConfigForm *PushButtons = nullptr;
    TButtonModeFrame *ButtonModes = nullptr;
    TProgramStepFrame *ProgramSteps = nullptr;
    QWidget *pnlOffline = nullptr;
    QWidget *pnlConnected = nullptr;
    QPushButton *btnForgetTransmitters = nullptr;
    QPushButton *btnConfigureRF = nullptr;

private:
    TXRX8 &Receiver() const;
};
