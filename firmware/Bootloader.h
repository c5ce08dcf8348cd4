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
// of the module's engine: those from the module's main address and those
// from address 0, where a module without an address of its own, or a
// bootloader that does not use it, answers.
//
// A frame from address 0 may come from any module, so nothing is written
// before the module's information answer (0x61), from either address, has
// matched the image's type and processor: a "started" frame (0x65) from a
// module that did not say who it is yet gets an enter request (0x60) first,
// and answers to writes that come before it are ignored.
//
// The run is one state (TRun below); every change of it happens in Handle,
// and the timers that belong to each state start and stop in MoveTo.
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
    bool GetInProgress() const { return m_run != TRun::Idle; }
    TModule *GetModule() const { return m_module; }
    void SetModule(TModule *module);
    TFirmware *GetTargetFirmware() const { return m_target; }
    void SetTargetFirmware(TFirmware *image) { m_target = image; }
    // The images still to write, in writing order.
    TFirmwaresFlashList &Firmwares() { return m_queue; }
    const TFirmwaresFlashList &Done() const { return m_done; }
    // Where the run stands (NotStarted when none runs).
    TFirmwareState GetFirmwareState() const;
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
    // The run. GetFirmwareState shows it in the coarser published form.
    //
    //   Idle --Begin--> Choosing --reboot time--> Asking (first queued image)
    //   Choosing --0x65 naming a queued image--> Asking
    //   Asking --time-out--> Unasked --0x65 or 0xFF--> Asking
    //   any state but Choosing --0x61 that matches--> Entering
    //   Entering, Build, Pausing, Rebooting --0x65--> Writing (the image from its first range)
    //   Writing, Reentered --last range written--> Build (build packets) or Pausing
    //   Entering --an answer to a write that asks for the next one--> Writing
    //   Writing --0xFF--> Reentered (until the image is written or written again)
    //   Build --last build packet confirmed--> Pausing --pause--> Rebooting
    //   Rebooting --reboot time--> Asking (next image), or Idle with OnExit
    //   any --0x61 that does not match, failed verification, time-out--> Idle with OnAbort
    //   any --Cancel--> Idle
    enum class TRun {
        Idle,      // no run: frames are ignored
        Choosing,  // Begin: the reboot time runs; a "started" frame may pick the image first
        Asking,    // the image is chosen; an enter request (0x60) awaits the information answer
        Unasked,   // as Asking, but the last enter request went unanswered until a time-out
        Entering,  // the information answer matched, 0x62 sent: "started" begins the writing
        Writing,   // write frames and their answers
        Reentered, // writing, after the module answered its type: each "started" frame rewinds
        Build,     // the build packets
        Pausing,   // the image is written: the pause before the exit command
        Rebooting, // the exit command went out: the reboot time
    };
    // What moves the run: calls, frames by command, timers.
    enum class TEvent {
        Begin,
        Cancel,
        Information,  // 0x61
        Started,      // 0x65
        Confirmation, // 0x68
        ReadBack,     // 0x67
        TypeAnswer,   // 0xFF
        ResponseElapsed,
        PauseElapsed,
        RebootElapsed,
    };
    // What a write answer asks for.
    enum class TCheck { Wait, WriteOn, Failed };

    void LinkPacket(const TPacket &packet);
    // The state machine: every transition of the run.
    void Handle(TEvent event, const TPacket *packet = nullptr);
    // The state's timers: those of the state left stop, those of the new one start.
    void MoveTo(TRun next);
    // A handled answer: the response timer starts again and time-outs are forgotten.
    void Answered();
    // An answer that does not advance the run: the response timer goes on.
    void Unanswered();

    void ResetRun();
    bool ChooseImage(const TPacket &packet);
    bool InformationMatches(const TPacket &packet) const;
    TRun StartWriting();
    TRun WriteOn();
    TRun RewindAndWriteOn();
    bool StartedTooOften();
    TCheck CheckConfirmation(const TPacket &decoded);
    TCheck CheckReadBack(const TPacket &decoded);
    bool SendNextBuildPacket(const TPacket &decoded);
    void StartNextImage();
    void Rewind();
    // Ends the run; the caller returns at once (the handler may free us).
    void Abort(TAbortReason reason);
    void ReportProgress(std::int64_t address);
    void StopTimers();

    bool SendWrite();
    void SendBuildPacket(int index);
    void SendFirmware(std::initializer_list<std::uint8_t> data);
    void SendFirmwarePacket(const TPacket &packet);
    void SendEnterRequest();
    void SendEnterAcknowledge(const TPacket &information);
    void SendExit();
    void SendAbortCommand();
    void SendTypeRequest();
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
    int m_bytesThisSecond = 0;
    std::array<int, RateSamples> m_samples{};
    int m_sampleNext = 0;
    int m_sampleCount = 0;
    int m_maxProgress = 0;
    TRun m_run = TRun::Idle;
    TBootloaderTimings m_timings;
    std::function<std::uint32_t()> m_tickClock;
    QTimer m_responseTimer;
    QTimer m_rebootTimer;
    QTimer m_rateTimer;
    QTimer m_pauseTimer;
};
