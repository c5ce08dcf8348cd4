#pragma once

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TUSBChime;
class TUSBChimeGroup;
class TXChime;

// "Configurer le carillon": the developer tool of the USB chime. It picks
// the chime's port, reads its memory, lists the sounds, adds sounds from WAV
// files, removes and plays them and writes the memory back. The chime and
// its port are the form's and go with it.
class TChimeWizardForm : public QDialog
{
    Q_OBJECT
public:
    TChimeWizardForm(QWidget *owner, TUSBChimeGroup &chimes);
    ~TChimeWizardForm() override;

    TXChime *Chime() const { return m_chime.get(); }

    // "Suivant >": opens the chosen port and reads the chime. A port that
    // does not open brings the connect page back and raises its error.
    void btnNextClick();
    void btnAddClick();
    void btnRemoveClick();
    void btnPlayClick();
    void btnGetMemoryClick();
    void btnClearMemoryClick();
    void btnSyncClick();
    void btnMemoryMapClick();
    // The sound list and the bytes left, from the chime's list.
    void ShowList();

    QWidget *pnlConnect = nullptr;
    QWidget *pnlTransferData = nullptr;
    QWidget *pnlChime = nullptr;
    QComboBox *cbChimeSelection = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lblNumBytesLeft = nullptr;
    QTreeWidget *VT = nullptr;
    QPushButton *btnPlay = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnGetMemory = nullptr;
    QPushButton *btnClearMemory = nullptr;
    QPushButton *btnSync = nullptr;
    QPushButton *btnMemoryMap = nullptr;

private:
    void TransferStarted();
    void TransferFinished();
    // The index of the first selected row, or -1.
    int FirstSelected() const;
    void FreeChime();

    std::unique_ptr<TUSBChime> m_device;
    std::unique_ptr<TXChime> m_chime;
};
