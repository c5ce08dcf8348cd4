#pragma once

#include "app/dialogs/TaskDialog.h"
#include "core/Enums.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class TBusWrapper;
class TCustomBus;
class TModule;
class TModules;
struct TBusLink;
struct TModuleLink;

// Reads the configuration memory of a list of modules into their images, or
// writes their images to them, one module after the other in ascending
// main-address order, with progress, the byte rate, and a retry/skip/cancel
// prompt when a module stops answering. The outcome of each module goes to
// its SyncState (1 finished, 2 failed). Use: create, add the modules to
// Modules(), set Mode and OnlyWriteChanges, exec(), free. The result is mrOk
// when the run went through (or stopped after Cancel), mrCancel when the
// user cancelled in the prompt or the bus failed.
class TMemoryTransferDialog : public TTaskDialog
{
    Q_OBJECT

public:
    // Milliseconds of a monotonic clock.
    using TClock = std::function<qint64()>;

    explicit TMemoryTransferDialog(QWidget *owner = nullptr);
    ~TMemoryTransferDialog() override;

    // Set by the Cancel button: the run ends before the next module.
    bool GetAbort() const { return m_abort; }
    void SetAbort(bool value) { m_abort = value; }
    // Index in Modules of the module being processed.
    int GetTask() const { return m_task; }
    // The modules to process; the list neither owns them nor attaches them
    // to an engine: adding one twice keeps one entry.
    TModules &Modules() { return *m_modules; }
    TTransferMode GetMode() const { return m_mode; }
    void SetMode(TTransferMode value) { m_mode = value; }
    bool GetOnlyWriteChanges() const { return m_onlyWriteChanges; }
    void SetOnlyWriteChanges(bool value) { m_onlyWriteChanges = value; }

    // The clock of the rate window (a monotonic one by default).
    void SetClock(TClock clock) { m_clock = std::move(clock); }

    // Runs the dialog; a bus fault that ended the run is told once the
    // dialog has closed (one question at a time: never under the prompt).
    int exec() override;

    void StartTask() override;
    // Starts the transfer of the module at Task.
    virtual void RunTask();

    // The module listener's and the bus listener's handlers.
    void TransferProgress(TModule *module, TTransferMode mode, int position);
    void TransferFinished(TModule *module);
    void TransferFailed(TModule *module);
    void BusError(TCustomBus *sender, std::uint8_t code);
    // The link went without an error (a network server closed it).
    void BusDisconnected(TCustomBus *sender);
    void btnCancelClick();
    // What the bus reported when it ended the run; empty otherwise.
    QString GetBusErrorReport() const { return m_busErrorReport; }

    // The prompt's text for a module that did not answer.
    static QString FailureMessage(const TModule &module);

protected:
    // Escape and the window manager's close act as the Cancel button.
    void reject() override;
    void done(int result) override;

private:
    void NextModule();
    void LinkLost(const QString &report);
    bool LinkUp() const;
    void FormClose();
    void NoteEvent(TModule *module);
    TModule *Current() const;

    bool m_abort = false;
    int m_task = 0;
    std::unique_ptr<TModules> m_modules;
    TTransferMode m_mode = tmRead;
    bool m_onlyWriteChanges = false;

    int m_totalSize = 0;
    int m_doneCount = 0;
    int m_rateCount = 0; // bytes moved since the rate window opened
    int m_movedSeen = 0; // the current transfer's moved bytes at its last progress event
    qint64 m_rateStart = 0;
    TClock m_clock;

    std::unique_ptr<TModuleLink> m_moduleLink;
    std::unique_ptr<TBusLink> m_busLink;
    QPointer<TBusWrapper> m_busWrapper; // the wrapper the bus listener is registered with

    // A module that starts no transfer raises no event: each RunTask counts,
    // and the events of the current module mark its run as answered.
    int m_runCount = 0;
    bool m_runAnswered = false;
    bool m_asking = false;          // the retry/skip/cancel prompt is open
    bool m_busErrorWhileAsking = false;
    QString m_busErrorReport;

    QLabel *lblMessage;
    QProgressBar *pbCurrent;
    QProgressBar *pbTotal;
    QLabel *imgRead;
    QLabel *imgWrite;
    QWidget *pnlSummary;
    QLabel *lblName;
    QLabel *lblType;
    QLabel *lblAddress;
    QLabel *lblBuild;
    QLabel *lblTotal;
    QLabel *lblTransferSpeed;
    QPushButton *btnCancel;
};
