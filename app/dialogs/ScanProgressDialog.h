#pragma once

#include "app/dialogs/TaskDialog.h"

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class TBrindo;
class TCustomBus;
struct TBusLink;
struct TProjectLink;

// Runs a bus scan over FromAddress..ToAddress and shows how far the scan
// requests have gone. It closes (mrCancel) as soon as the last request was
// sent; answers that arrive later are still handled by the engine. The scan
// is stopped when the dialog is freed.
class TScanProgressDialog : public TTaskDialog
{
    Q_OBJECT

public:
    TScanProgressDialog(QWidget *owner, TBrindo &project);
    ~TScanProgressDialog() override;

    std::uint8_t GetFromAddress() const { return m_fromAddress; }
    void SetFromAddress(std::uint8_t value) { m_fromAddress = value; }
    std::uint8_t GetToAddress() const { return m_toAddress; }
    void SetToAddress(std::uint8_t value) { m_toAddress = value; }

    // The scan sent its last request (neither stopped nor cut by a bus
    // error).
    bool GetCompleted() const { return m_completed; }

    void StartTask() override;
    virtual void ScanStarted();
    virtual void ScanProgress(std::uint8_t address, int index, int count);
    virtual void ScanFinished();
    void btnAbortClick();

protected:
    // The close box and Escape act as "&Arrêter".
    void reject() override;

private:
    void BusError(TCustomBus *sender, std::uint8_t code);
    void Stop();

    TBrindo &m_project;
    std::uint8_t m_fromAddress = 0;
    std::uint8_t m_toAddress = 255;
    std::unique_ptr<TProjectLink> m_projectLink;
    std::unique_ptr<TBusLink> m_busLink;
    bool m_destroying = false;
    bool m_completed = false;

    QLabel *lblTask;
    QProgressBar *ProgressBar;
    QLabel *lblInfo;
    QPushButton *btnAbort;
};
