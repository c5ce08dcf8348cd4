#pragma once

// Restarts one module through its bootloader without writing anything: asks
// it to enter the bootloader (0x60 01, then 0x60), acknowledges its
// information answer (0x62), asks it to leave again (0x64 01, then 0x64) once
// it reports the bootloader started (0x65), and finishes when the module
// reports its power-up (0xAB naming it) or when the fall-back timer runs out:
// it then releases the module's channels, asks for its status and fires
// OnFinish, once.
//
// A module that stays in its bootloader (its program was never written
// whole, so every exit starts the bootloader again) gets at most
// MaxLeaveRequests leave requests; the fall-back timer, started when the
// module first reports its bootloader, then ends the reset, and
// StaysInBootloader says so.
//
// A module freed or removed from its project while the reset runs is
// forgotten: nothing more is sent and OnFinish never fires (OnAbandon does,
// through the event loop). Cancel, and the end of the bus connection, end
// the reset at once: nothing more is sent, OnFinish never fires (the
// connection's end fires OnAbandon).

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class TBrindo;
class TBusWrapper;
class TModule;
class TPacket;
struct TBusLink;
struct TModuleLink;
struct TProjectLink;

class TModuleSoftReset : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeout = 15000;
    // Answers to "bootloader started" with the two leave forms.
    static constexpr int MaxLeaveRequests = 3;

    // Registers the link on Module.
    explicit TModuleSoftReset(TModule *module, QObject *parent = nullptr);
    // Unregisters the link from the module (when it is still there).
    ~TModuleSoftReset() override;

    // Sends the two enter forms and starts the fall-back timer.
    void Start();
    void Finish();
    // Ends the reset without another frame; OnFinish does not fire.
    void Cancel();

    // Fired once the reset has finished. The handler may free the sender,
    // though owners normally react through a queued call.
    std::function<void(TModuleSoftReset *sender)> OnFinish;

    // Fired when the bus connection ended, or the module went, before the
    // reset finished.
    std::function<void(TModuleSoftReset *sender)> OnAbandon;

    TModule *Module() const { return m_module; }
    bool Finished() const { return m_finished; }
    // Cancelled, or the connection ended: nothing more is sent.
    bool Stopped() const { return m_stopped; }
    // The module reported its bootloader again after it was asked to leave
    // and never reported its power-up.
    bool StaysInBootloader() const { return m_startedAfterLeave && !m_poweredUp; }
    int LeaveRequests() const { return m_leaveRequests; }
    // Data bytes 4 and 5 of the last information answer.
    std::uint8_t ProcessorLow() const { return m_processorLow; }
    std::uint8_t ProcessorHigh() const { return m_processorHigh; }

    // The fall-back interval (15000 ms); tests shorten it.
    void SetTimeoutInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    bool TimerActive() const { return m_timer.isActive(); }

private:
    void PacketReceived(const TPacket &packet);
    void SendToModule(std::initializer_list<std::uint8_t> data, bool release = false);
    void ForgetModule();
    void ConnectionEnded();
    void ModuleGone();
    void Abandon();

    TModule *m_module;
    TBrindo *m_engine = nullptr;
    std::uint8_t m_processorLow = 0;
    std::uint8_t m_processorHigh = 0;
    std::unique_ptr<TModuleLink> m_link;
    std::unique_ptr<TProjectLink> m_projectLink;
    std::unique_ptr<TBusLink> m_busLink;
    // The engine frees its wrapper before its modules.
    QPointer<TBusWrapper> m_busWrapper;
    QTimer m_timer;
    bool m_finished = false;
    bool m_stopped = false;
    bool m_poweredUp = false;
    bool m_startedAfterLeave = false;
    int m_leaveRequests = 0;
};
