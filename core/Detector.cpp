/*
 * Turns status frames from the bus into notifications about the module or channels behind them.
 * The detector's own bus link, moved from wrapper to wrapper, passes each received frame to
 * PacketReceived, which finds the sending module by address, derives a channel mask from the
 * command and lets the module enumerate the matching channels. While inactive the link stays
 * registered and frames are dropped on arrival.
 */
#include "core/Detector.h"

#include "bus/BusCommands.h"
#include "bus/BusWrapper.h"
#include "bus/Packet.h"
#include "core/Module.h"
#include "core/Modules.h"

TDetector::TDetector(TModules *modules) : m_modules(modules), m_link(std::make_unique<TBusLink>())
{
    // The callback captures this, which is why the destructor takes the link off the wrapper
    // before the detector goes away.
    m_link->OnPacketReceived = [this](TCustomBus *, const TPacket &packet) { PacketReceived(packet); };
}

TDetector::~TDetector()
{
    if (m_busWrapper)
        m_busWrapper->RemoveLink(m_link.get());
}

void TDetector::SetBusWrapper(TBusWrapper *wrapper)
{
    if (wrapper == m_busWrapper)
        return;
    if (m_busWrapper)
        m_busWrapper->RemoveLink(m_link.get());
    m_busWrapper = wrapper;
    if (m_busWrapper)
        m_busWrapper->AddLink(m_link.get());
}

void TDetector::PacketReceived(const TPacket &packet)
{
    if (!m_active || !m_modules || packet.GetAddress() == 0xFF || !packet.HasCommand())
        return;
    TModule *module = m_modules->FindByAddress(packet.GetAddress());
    if (!module)
        return;
    std::uint8_t mask = 0;
    switch (packet.GetCommand()) {
    case CmdButtonStatus:
    case CmdBlindStatus:
        if (packet.GetDataSize() < 2)
            return;
        mask = packet.GetData(1);
        break;
    case CmdTemperatureSensorStatus:
    case CmdDimmerStatus:
        // No mask is read from these frames; they are matched against the lowest channel bit.
        mask = 0x01;
        break;
    case CmdVariableDimmerStatus:
        if (module->GetTypeId() == XAI4 && OnModuleDetected)
            OnModuleDetected(this, module);
        return;
    default:
        return;
    }
    // A channel without Id bits (the module-level hub) is named by no
    // press: it would match every frame, releases included.
    module->ForEachChannel(packet.GetAddress(), mask, [this](TModule *m, TChannel *channel) {
        if (channel->GetId() != 0 && OnChannelDetected)
            OnChannelDetected(m, channel);
    });
}
