#pragma once

// Writes firmware images into one module through its bootloader: makes the
// module enter the bootloader, checks that module and image match, writes
// every write range 4 bytes at a time with acknowledgements (0x68) and, for
// block processors, read-backs (0x67), writes the build number, makes the
// module leave the bootloader and goes on with the next queued image.
//
// Everything runs on the main thread, driven by received frames and four
// single-shot timers (response, reboot, transfer rate, and the pause before
// the exit command). The answers come through a TBusLink on the bus wrapper
// of the module's engine; only those from the module's own address count.
//
// Nothing is written before the module's information answer (0x61) has
// matched the image's type and processor: a "started" frame (0x65) from a
// module that did not say who it is yet gets an enter request (0x60) first.
//
// End events (OnAbort, OnExit) are the last thing the component does for a
// frame or a timer: a handler may free it, though owners normally react
// through a queued call so no bus link is freed inside a bus handler.

#include "firmware/Firmware.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TBootloader;
class TBusWrapper;
class TModule;
class TPacket;
struct TBusLink;

enum class TFirmwareState { NotStarted, Info, Started, Writing, Build, WaitBootModule, Completed };

// arPreparationFailed is never fired by the bootloader: the upgrade window
// reports with it that a module could not be prepared for its upgrade.
enum TAbortReason { arTypeMismatch, arVerificationFailed, arTimeout, arPreparationFailed };

using TTotalProgressEvent = std::function<void(TBootloader *sender, int transferRate, int numFirmware,
                                               int currentProgress, int maxProgress)>;
using TAbortEvent = std::function<void(TBootloader *sender, TAbortReason reason)>;
using TBootloaderNotifyEvent = std::function<void(TBootloader *sender)>;

// The intervals of a run in milliseconds; tests shorten them.
struct TBootloaderTimings
{
    int Response = 15000;     // no answer: the module-type request
    int Retry = 3000;         // the response timer after a time-out
    int Reboot = 13000;       // after the exit command (and before the first enter)
    int Rate = 1000;          // one transfer-rate sample
    int Pause = 2000;         // between the last write and the exit command
    int StartedLimit = 30000; // "started" frames while writing older than this rewind
};

class TBootloader : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxVerificationFailures = 4;
    static constexpr int MaxTimeouts = 3;
    static constexpr int RateSamples = 5;

    explicit TBootloader(QObject *owner = nullptr);
    ~TBootloader() override;

    int GetTransferRate() const;
    bool GetInProgress() const { return m_inProgress; }
    TModule *GetModule() const { return m_module; }
    void SetModule(TModule *module);
    TFirmware *GetTargetFirmware() const { return m_target; }
    void SetTargetFirmware(TFirmware *image) { m_target = image; }
    // The images still to write, in writing order.
    TFirmwaresFlashList &Firmwares() { return m_queue; }
    const TFirmwaresFlashList &Done() const { return m_done; }
    TFirmwareState GetFirmwareState() const { return m_state; }
    // Write range number range-index of the target image (empty without one).
    TMemoryRange GetCurrentWriteRange() const;
    int GetMaxProgress() const { return m_maxProgress; }

    TTotalProgressEvent OnTotalProgress;
    TBootloaderNotifyEvent OnEnter;
    TAbortEvent OnAbort;
    TBootloaderNotifyEvent OnExit;

    // Raises "Incompatible firmware" when a queued image is for another
    // module type; nothing happens while a run is in progress.
    void Begin();
    // Stops the run at once: every timer stops, the module is told to abort
    // (0x63) and no event fires.
    void Cancel();

    void SetTimings(const TBootloaderTimings &timings) { m_timings = timings; }
    const TBootloaderTimings &Timings() const { return m_timings; }
    // The millisecond tick count (wraps around at 2^32).
    void SetTickClock(std::function<std::uint32_t()> clock) { m_tickClock = std::move(clock); }

    // The receive routine, as the bus link calls it (exceptions escape).
    void PacketReceived(const TPacket &packet);
    // The rate timer's routine: the bytes of this second become a sample of
    // the ring and progress is reported.
    void SampleRate();

private:
    // What a handled frame did to the run: it went on; it ended (or the
    // frame changed nothing): the handling stops there; or it did not advance
    // the run (the response timer runs on without a restart).
    enum class TStep { Continue, Ended, Unanswered };

    void LinkPacket(const TPacket &packet);
    TStep HandleInfo(const TPacket &packet);
    TStep HandleStarted(const TPacket &packet);
    void StartWriting();
    TStep HandleConfirmation(const TPacket &decoded);
    TStep HandleReadBack(const TPacket &decoded);
    void HandleBuild(const TPacket &decoded);
    void FlowCheck();
    void WriteNext();
    void Rewind();
    void Finish();
    void PauseElapsed();
    void RebootElapsed();
    void StartNext();
    void ResponseElapsed();
    // Ends the run; the caller returns at once (the handler may free us).
    void Abort(TAbortReason reason);
    void ReportProgress(std::int64_t address);
    void StopTimers();

    void SendWrite(int address);
    void SendBuildPacket(int index);
    void SendFirmware(std::initializer_list<std::uint8_t> data);
    void SendFirmwarePacket(const TPacket &packet);
    void SendEnterRequest();
    bool ImageBytesEqual(int address, const TPacket &decoded) const;
    void ForgetModule();
    std::uint32_t Tick() const;

    TModule *m_module = nullptr;
    QPointer<TBusWrapper> m_linkWrapper;
    std::unique_ptr<TBusLink> m_busLink;
    TFirmwaresFlashList m_queue;
    TFirmwaresFlashList m_done;
    TFirmware *m_target = nullptr;
    int m_rangeIndex = 0;
    std::int64_t m_writePointer = 0;
    std::int64_t m_verifyPointer = 0;
    int m_timeouts = 0;
    int m_verificationFailures = 0;
    int m_buildIndex = 0;
    int m_startedCount = 0;
    std::uint32_t m_startedTick = 0;
    bool m_reentry = false;
    // The module's information answer matched the target's type and
    // processor: only then is anything written.
    bool m_infoMatched = false;
    // An enter request went out for a "started" frame and awaits its answer.
    bool m_enterPending = false;
    int m_bytesThisSecond = 0;
    std::array<int, RateSamples> m_samples{};
    int m_sampleNext = 0;
    int m_sampleCount = 0;
    int m_maxProgress = 0;
    bool m_inProgress = false;
    TFirmwareState m_state = TFirmwareState::NotStarted;
    TBootloaderTimings m_timings;
    std::function<std::uint32_t()> m_tickClock;
    QTimer m_responseTimer;
    QTimer m_rebootTimer;
    QTimer m_rateTimer;
    QTimer m_pauseTimer;
};
