#pragma once

// Finds channel objects by operating them: while active, every frame a
// project module sends when one of its inputs is operated is reported as
// the channels it names.

#include "bus/BusWrapper.h"
#include "bus/CustomBus.h"

#include <QPointer>

#include <functional>
#include <memory>

class TChannel;
class TModule;
class TModules;
class TPacket;

class TDetector
{
public:
    // Modules is the project's list (not owned). Inactive at creation.
    explicit TDetector(TModules *modules);
    virtual ~TDetector();
    TDetector(const TDetector &) = delete;
    TDetector &operator=(const TDetector &) = delete;

    bool GetActive() const { return m_active; }
    void SetActive(bool value) { m_active = value; }
    // Nil once the wrapper was freed.
    TBusWrapper *GetBusWrapper() const { return m_busWrapper.data(); }
    // Moves the listener from the previous wrapper (if any) to Wrapper.
    void SetBusWrapper(TBusWrapper *wrapper);
    TModules *GetModules() const { return m_modules; }

    // A frame a module sent, as the bus reported it. Public so that the
    // owner can feed frames from elsewhere (a packet log, say).
    void PacketReceived(const TPacket &packet);

    std::function<void(TModule *module, TChannel *channel)> OnChannelDetected;
    // The analog input/output module reported an operation.
    std::function<void(TDetector *sender, TModule *module)> OnModuleDetected;

private:
    bool m_active = false;
    // Guarded: the engine that owns the wrapper may be freed first.
    QPointer<TBusWrapper> m_busWrapper;
    TModules *m_modules;
    std::unique_ptr<TBusLink> m_link;
};
