#pragma once

// Restarts one module through its bootloader without writing anything: asks
// it to enter the bootloader (0x60 01, then 0x60), acknowledges its
// information answer (0x62), asks it to leave again (0x64 01, then 0x64) once
// it reports the bootloader started (0x65), and finishes when the module
// reports its power-up (0xAB naming it) or when the fall-back timer runs out:
// it then releases the module's channels, asks for its status and fires
// OnFinish, once.
//
// A module freed or removed from its project while the reset runs is
// forgotten: nothing more is sent and OnFinish never fires.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class TBrindo;
class TModule;
class TPacket;
struct TModuleLink;
struct TProjectLink;

class TModuleSoftReset : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeout = 15000;

    // Registers the link on Module.
    explicit TModuleSoftReset(TModule *module, QObject *parent = nullptr);
    // Unregisters the link from the module (when it is still there).
    ~TModuleSoftReset() override;

    // Sends the two enter forms and starts the fall-back timer.
    void Start();
    void Finish();

    // Fired once the reset has finished. The handler may free the sender,
    // though owners normally react through a queued call.
    std::function<void(TModuleSoftReset *sender)> OnFinish;

    TModule *Module() const { return m_module; }
    bool Finished() const { return m_finished; }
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

    TModule *m_module;
    TBrindo *m_engine = nullptr;
    std::uint8_t m_processorLow = 0;
    std::uint8_t m_processorHigh = 0;
    std::unique_ptr<TModuleLink> m_link;
    std::unique_ptr<TProjectLink> m_projectLink;
    QTimer m_timer;
    bool m_finished = false;
};
