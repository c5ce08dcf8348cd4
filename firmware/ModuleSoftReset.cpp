#include "firmware/ModuleSoftReset.h"

#include "bus/BusCommands.h"
#include "bus/BusWrapper.h"
#include "bus/CustomBus.h"
#include "core/Brindo.h"
#include "core/Frame.h"
#include "core/Module.h"
#include "models/XSH.h"
#include "models/XSHB.h"

namespace {
// The information answer: command, type byte, value hi, lo, processor lo, hi.
constexpr int InfoSize = 6;
constexpr std::uint8_t EnterFirstForm = 0x01;
constexpr std::uint8_t ReleaseAll = 0xFF;
} // namespace

TModuleSoftReset::TModuleSoftReset(TModule *module, QObject *parent)
    : QObject(parent),
      m_module(module),
      m_link(std::make_unique<TModuleLink>()),
      m_projectLink(std::make_unique<TProjectLink>()),
      m_busLink(std::make_unique<TBusLink>())
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DefaultTimeout);
    connect(&m_timer, &QTimer::timeout, this, &TModuleSoftReset::Finish);
    m_link->OnPacket = [this](const TPacket &packet) { PacketReceived(packet); };
    if (!m_module)
        return;
    m_module->AddLink(m_link.get());
    // Removed from its project, or freed (the project closes): the module
    // is forgotten before it goes.
    m_module->AddFreeListener(this, [this](TModule *) { ModuleGone(); });
    m_engine = m_module->GetBrindo();
    if (m_engine) {
        m_projectLink->OnModuleRemoved = [this](TBrindo *, TModule *module) {
            if (module == m_module)
                ModuleGone();
        };
        m_engine->AddProjectLink(m_projectLink.get());
        // Disconnected (by the user or a lost link): nothing is left to
        // wait for. Taken up through the event loop, outside the bus's
        // own handler.
        m_busLink->OnDisconnected = [this](TCustomBus *) {
            QMetaObject::invokeMethod(this, [this] { ConnectionEnded(); }, Qt::QueuedConnection);
        };
        m_busWrapper = &m_engine->BusWrapper();
        m_busWrapper->AddLink(m_busLink.get());
    }
}

TModuleSoftReset::~TModuleSoftReset()
{
    m_timer.stop();
    ForgetModule();
}

void TModuleSoftReset::ForgetModule()
{
    m_timer.stop();
    if (m_engine) {
        if (m_busWrapper)
            m_busWrapper->RemoveLink(m_busLink.get());
        m_busWrapper = nullptr;
        m_engine->RemoveProjectLink(m_projectLink.get());
        m_engine = nullptr;
    }
    if (m_module) {
        m_module->RemoveLink(m_link.get());
        m_module->RemoveFreeListener(this);
        m_module = nullptr;
    }
}

void TModuleSoftReset::SendToModule(std::initializer_list<std::uint8_t> data, bool release)
{
    if (m_module)
        m_module->SendPacket(MakeFrame(release ? ppHigh : ppFirmware, m_module->GetMainAddress(), data));
}

void TModuleSoftReset::Start()
{
    if (!m_module || m_finished || m_stopped)
        return;
    SendToModule({CmdEnterBootloaderRequest, EnterFirstForm});
    SendToModule({CmdEnterBootloaderRequest});
    // A module that never answers must not leave the reset open.
    m_timer.start();
}

void TModuleSoftReset::PacketReceived(const TPacket &packet)
{
    if (!m_module || m_finished || m_stopped || !packet.HasCommand())
        return;
    switch (packet.GetCommand()) {
    case CmdBootloaderInfo:
        if (!HasData(packet, InfoSize))
            return;
        m_processorLow = packet.GetData(4);
        m_processorHigh = packet.GetData(5);
        if (packet.GetData(1) == ModuleTypeToBusByte(m_module->GetTypeId()))
            SendToModule({CmdEnterBootloader, ModuleTypeToBusByte(m_module->GetTypeId()), packet.GetData(2),
                          packet.GetData(3), m_processorLow, m_processorHigh});
        break;
    case CmdBootloaderStarted:
        // Started again after a leave request: the module cannot leave.
        if (m_leaveRequests > 0)
            m_startedAfterLeave = true;
        if (m_leaveRequests >= MaxLeaveRequests)
            break;
        // The fall-back counts from the first report only, so that a module
        // that keeps starting its bootloader cannot hold the reset open.
        if (m_leaveRequests++ == 0)
            m_timer.start();
        SendToModule({CmdExitBootloader, EnterFirstForm});
        SendToModule({CmdExitBootloader});
        break;
    case CmdPowerUp:
        m_poweredUp = true;
        Finish();
        break;
    default:
        break;
    }
}

void TModuleSoftReset::Cancel()
{
    m_timer.stop();
    m_stopped = true;
}

void TModuleSoftReset::ModuleGone()
{
    ForgetModule();
    // Nothing is left to wait for; told through the event loop, outside the
    // module's (or the project's) own handler.
    QMetaObject::invokeMethod(this, [this] { Abandon(); }, Qt::QueuedConnection);
}

void TModuleSoftReset::ConnectionEnded()
{
    if (m_module)
        Abandon();
}

void TModuleSoftReset::Abandon()
{
    if (m_finished || m_stopped)
        return;
    Cancel();
    const auto handler = OnAbandon;
    if (handler)
        handler(this);
}

void TModuleSoftReset::Finish()
{
    m_timer.stop();
    if (m_finished || m_stopped || !m_module)
        return;
    m_finished = true;
    const bool blind = dynamic_cast<TXSH *>(m_module) || dynamic_cast<TXSHB *>(m_module);
    SendToModule({blind ? CmdUnlockBlind : CmdCancelForcedOff, ReleaseAll}, true);
    m_module->RequestStatus();
    // The handler may free this object: nothing of it is touched afterwards.
    const auto handler = OnFinish;
    if (handler)
        handler(this);
}
