#pragma once

// "Mettre à jour le microprogramme": upgrades the firmware of one module. It
// shows the module and the build it would get, asks for confirmation,
// prepares the modules that keep data an upgrade loses (the analog module's
// calibration, the energy counters of the XDI7), writes the module's flash
// list through an owned TBootloader, gives that data back, restarts the
// module with a TModuleSoftReset, rescans it and writes its whole
// configuration memory back.
//
// The end events of the bootloader and of the soft reset are taken up
// through queued calls, so that nothing is freed inside a bus handler. A
// module counts as upgraded only once it has answered the rescan with the
// build of its first image, read where its model keeps it; only then does
// the project take the new build. The rescan is asked up to ReturnRequests
// times (one lost answer does not fail a flashed module); a module that
// stays silent aborts as a time-out, one that reports another build as a
// failed verification. A write-back of the configuration that fails after
// a good flash ends the run with OnExit all the same (the firmware is in
// place), but ConfigurationWritten() is false and, unless silent, the user
// is told how to write the configuration again.
//
// The analog module's calibration words and the XDI7's energy counters are
// read before the flash, which clears them in the module: the flash starts
// as soon as they are read. Still unread when the preparation time is up,
// the user is asked whether to go on without them; a silent run stops there
// with arPreparationFailed.
//
// Options of Execute (kept for the whole run): 1 start at once when the
// module may be upgraded, 2 silent (no final box; on abort neither the error
// box nor closing), 4 not shown. The window adds 8 itself for the XSH1B:
// that run ends after the soft reset, without rescan or memory write.

#include "firmware/Bootloader.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class TBusWrapper;
class TFirmwareLoader;
class TModule;
class TModuleSoftReset;
struct TBusLink;

// Keeps the computer from going to sleep while an upgrade runs; the window
// holds it when the run starts, pokes it at every tick of its keep-awake
// timer and releases it at the end.
class IKeepAwake
{
public:
    virtual ~IKeepAwake() = default;
    virtual void Hold() {}
    virtual void Poke() = 0;
    virtual void Release() = 0;
};

// The service in use (the platform's own unless one is installed).
IKeepAwake &KeepAwake();
// Installs Service (not owned; null: the platform's) and returns the one it
// replaces.
IKeepAwake *SetKeepAwake(IKeepAwake *service);

// The intervals of a run in milliseconds; tests shorten them.
struct TFirmwareUpgradeTimings
{
    int Preparation = 5000;  // XAI4 and XDI7: at most, the answers to the preparation requests
    int KeepAwake = 59000;
    int Clock = 1000;        // the elapsed-time label
    int ReturnWait = 10000;  // after each rescan request: the module's type answer
    int SoftReset = 15000;   // the soft reset's fall-back
    TBootloaderTimings Bootloader;
};

// The timings new windows take; returns the previous ones.
TFirmwareUpgradeTimings SetFirmwareUpgradeTimings(const TFirmwareUpgradeTimings &timings);
const TFirmwareUpgradeTimings &FirmwareUpgradeTimings();

// Wraps Text at MaxColumn characters as the gateway notice is wrapped: a line
// breaks after the last tab, space or hyphen that still fits, with CR LF.
QString WrapNoticeText(const QString &text, int maxColumn = 80);

// Whether the module can be upgraded over the current connection: always for
// modules outside the gateway family; a gateway below build 0x1908 only over
// the connection methods that reach it directly, from 0x1908 on when its
// type answer permits it.
bool IsGatewayReachable(const TModule &module);
// The notice of a gateway that cannot be reached, wrapped.
QString GatewayNoticeText();

// The whole writes of one image within one run. A module that falls back
// into its bootloader after the exit command has its image written again;
// after Max whole writes it is left in its bootloader (it can be upgraded
// again) instead of being written for ever.
struct TWritePasses
{
    static constexpr int Max = 2;
    const void *Image = nullptr; // the image whose write last started
    int Count = 0;               // its whole writes so far

    // A whole write of Image starts: its number (1 for another image).
    int Started(const void *image)
    {
        if (image != Image) {
            Image = image;
            Count = 0;
        }
        return ++Count;
    }
    bool Exceeded() const { return Count > Max; }
    void Reset() { *this = TWritePasses(); }
    // What the user is told when the run stops for it.
    static QString StoppedText();
};

class TFirmwareUpgradeForm : public QDialog
{
    Q_OBJECT

public:
    enum TOption { foStartAtOnce = 1, foSilent = 2, foHidden = 4, foSoftResetOnly = 8 };
    // Type requests after the restart before the module counts as silent.
    static constexpr int ReturnRequests = 3;

    // Loader: the catalogue the flash lists come from (the installed one by
    // default; null: no module has an image).
    explicit TFirmwareUpgradeForm(QWidget *owner = nullptr, const TFirmwareLoader *loader = nullptr);
    ~TFirmwareUpgradeForm() override;

    TModule *GetModule() const;
    void SetModule(TModule *module);

    std::function<void(TFirmwareUpgradeForm *sender, int transferRate, int numFirmware, int currentProgress,
                       int maxProgress)>
        OnTotalProgress;
    // arPreparationFailed: the module could not be prepared; ErrorText names why.
    std::function<void(TFirmwareUpgradeForm *sender, TAbortReason reason)> OnAbort;
    std::function<void(TFirmwareUpgradeForm *sender)> OnExit;

    // Stores Options, starts at once under option 1 when the module may be
    // upgraded, and shows the window modally unless option 4 is set.
    int Execute(int options);

    // The abort texts of the three bootloader reasons.
    static QString AbortText(TAbortReason reason);

    void UpdateActions();
    TBootloader &Bootloader() { return *m_bootloader; }
    int Options() const { return m_options; }
    bool Preparing() const { return m_preparing; }
    bool Running() const { return m_running; }
    // The text of the last failure that was no bootloader abort (or of a
    // configuration that could not be written back).
    const QString &ErrorText() const { return m_errorText; }
    // The records kept as read that the new build's layout had no place
    // for, one line each (TModule::TakeLeftOutActionTexts); set at the end.
    const QStringList &LeftOutActions() const { return m_leftOutActions; }
    // False when the run flashed the module but could not write its
    // configuration back.
    bool ConfigurationWritten() const { return m_configurationWritten; }
    // The text that says so.
    static QString WriteBackFailedText();
    bool KeepAwakeActive() const { return m_keepAwakeTimer.isActive(); }
    QAction *BeginUpgradeAction() const { return actBeginUpgrade; }

    // Ends a run at once and fires no event: the bootloader stops after the
    // frame in flight and tells the module to abort (a module that was being
    // written stays in its bootloader and can be upgraded again), the soft
    // reset and the wait for the rescan end. Nothing more is sent.
    void Stop();

    // Refused while the run goes on (the frame has no close icon then).
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    bool IsUpgradable() const;
    bool GatewayReachable() const;
    void BeginUpgrade();
    void StartPreparation();
    void PreparationElapsed();
    // The data the preparation reads is in: the analog module's calibration
    // words, the counters of the XDI7's inputs that count energy.
    bool PreparationDataRead() const;
    // The preparation ends without a flash: window restored, OnAbort
    // (silent), Text in an error box when Tell.
    void StopPreparation(const QString &text, bool tell);
    void StartBootloader();
    void TotalProgress(int rate, int number, int current, int max);
    void BootloaderAborted(TAbortReason reason);
    void WritePassStarted(const void *image);
    void WritingEnded();
    void SoftResetFinished();
    void Rescan();
    void AskReturn();
    void ReturnAnswer(int build);
    void ReturnWaitElapsed();
    void Complete();
    void CancelClicked();
    void ClockTick();
    // Ends the run with Reason: window restored, OnAbort, box and close unless silent.
    void Fail(TAbortReason reason, const QString &text);
    void RestoreWindow();
    void SetFrameClosable(bool closable);
    void StopReturnWatch();
    void CloseWindow();

    const TFirmwareLoader *m_loader;
    std::unique_ptr<TBootloader> m_bootloader;
    std::unique_ptr<TModuleSoftReset> m_softReset;
    std::unique_ptr<TBusLink> m_returnLink;
    QPointer<TBusWrapper> m_returnWrapper;
    TFirmwareUpgradeTimings m_timings;
    int m_options = 0;
    int m_availableBuild = 0;
    int m_expectedBuild = 0;
    bool m_preparing = false;
    bool m_running = false;
    bool m_waitingReturn = false;
    int m_returnRequests = 0;
    TWritePasses m_passes;
    bool m_configurationWritten = true;
    QString m_errorText;
    QStringList m_leftOutActions;
    QElapsedTimer m_startTime;
    QTimer m_preparationTimer;
    QTimer m_preparationPoll;
    QTimer m_keepAwakeTimer;
    QTimer m_clockTimer;
    QTimer m_returnTimer;
    QTimer m_updateTimer;

    QLabel *lblType = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblAddress = nullptr;
    QLabel *lblCurrentVersion = nullptr;
    QLabel *lblAvailableVersion = nullptr;
    QAction *actBeginUpgrade = nullptr;
    QPushButton *btnBeginUpgrade = nullptr;
    QLabel *lblCannotUpgrade = nullptr;
    QLabel *lblGatewayNotice = nullptr;
    QPushButton *btnCancel = nullptr;
    QWidget *pnlProgress = nullptr;
    QProgressBar *pbTotal = nullptr;
    QLabel *lblPercent = nullptr;
    QLabel *lblEstimate = nullptr;
    QLabel *lblElapsedCaption = nullptr;
    QLabel *lblElapsed = nullptr;
    QLabel *pnlInformation = nullptr;
};
