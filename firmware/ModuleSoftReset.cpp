#include "firmware/ModuleSoftReset.h"

#include "bus/BusCommands.h"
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
      m_projectLink(std::make_unique<TProjectLink>())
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
    m_module->AddFreeListener(this, [this](TModule *) { ForgetModule(); });
    m_engine = m_module->GetBrindo();
    if (m_engine) {
        m_projectLink->OnModuleRemoved = [this](TBrindo *, TModule *module) {
            if (module == m_module)
                ForgetModule();
        };
        m_engine->AddProjectLink(m_projectLink.get());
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
    if (!m_module || m_finished)
        return;
    SendToModule({CmdEnterBootloaderRequest, EnterFirstForm});
    SendToModule({CmdEnterBootloaderRequest});
    // A module that never answers must not leave the reset open.
    m_timer.start();
}

void TModuleSoftReset::PacketReceived(const TPacket &packet)
{
    if (!m_module || m_finished || !packet.HasCommand())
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
        SendToModule({CmdExitBootloader, EnterFirstForm});
        SendToModule({CmdExitBootloader});
        m_timer.start();
        break;
    case CmdPowerUp:
        Finish();
        break;
    default:
        break;
    }
}

void TModuleSoftReset::Finish()
{
    m_timer.stop();
    if (m_finished || !m_module)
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
