/*
 * Joins one bus connection to one list of modules. A received frame is logged first; ProcessPacket
 * then applies it as bus status, turns a module-type answer into a known or new module, or
 * dispatches it by address. Bootloader-started frames that no module owns are held until a module
 * with their address is added. Listeners hear of all this through FireProjectLinks, and their
 * handlers may change the listener list meanwhile. The engine's own links go onto modules and
 * channels when a module joins and must come off before the link objects are freed, which fixes
 * the order in the destructor.
 */
#include "core/Brindo.h"

#include "bus/BusCommands.h"
#include "bus/BusWrapper.h"
#include "bus/Diagnostics.h"
#include "bus/PacketLog.h"
#include "bus/Utils.h"
#include "core/Channel.h"
#include "core/Frame.h"
#include "core/Layers.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"
#include "core/Scanner.h"

#include <QDateTime>
#include <algorithm>

namespace {

constexpr std::uint8_t Broadcast = 0x00;
constexpr int LastTypeOrdinal = ModuleTypeCount - 1;

// Bits 8 to 15: 0x1234 gives 0x12, and whatever lies above 16 bits is dropped.
std::uint8_t High(int value)
{
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::uint8_t Low(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace

// Gives -1 for an invalid date, for which Qt's dayOfWeek returns 0.
int DayOfWeekMondayFirst(const QDate &date)
{
    return date.dayOfWeek() - 1; // Qt: Monday 1 .. Sunday 7
}

// Construction and destruction

TBrindo::TBrindo()
    : m_layers(std::make_unique<TLayers>()),
      m_modules(std::make_unique<TModules>(this, true)),
      m_packetLog(std::make_unique<TPacketLog>()),
      m_busWrapper(std::make_unique<TBusWrapper>())
{
    m_layers->Clear();
    m_heldPackets.clear();
    m_busLink = std::make_unique<TBusLink>();
    m_busLink->OnPacketReceived = [this](TCustomBus *sender, const TPacket &packet) { PacketReceived(sender, packet); };
    m_busLink->OnPacketSent = [this](TCustomBus *sender, const TPacket &packet) { PacketSent(sender, packet); };
    m_busWrapper->AddLink(m_busLink.get());
    m_bufferFull = false;
    m_busActive = true;
    m_moduleLink = std::make_unique<TModuleLink>();
    m_moduleLink->OnChange = [this](TModule *module) { DoModuleChanged(module); };
    m_channelLink = std::make_unique<TChannelLink>();
    m_channelLink->OnChange = [this](TChannel *channel) { DoChannelChanged(channel); };
    m_scanner = std::make_unique<TScanner>(*this);
    m_autoDetect = true;
}

TBrindo::~TBrindo()
{
    // The scanner was built on this engine, so it goes while the rest of the engine still exists.
    m_scanner.reset();
    // The wrapper was given a raw pointer to the link, so the link is unregistered before it is
    // freed.
    m_busWrapper->RemoveLink(m_busLink.get());
    m_busLink.reset();
    // The transport goes with the wrapper; a disconnect it reports reaches
    // nobody of ours any more.
    m_busWrapper.reset();
    // Modules go before the links they carry.
    for (TModule *module : *m_modules) {
        module->RemoveLink(m_moduleLink.get());
        for (int i = 0; i < module->Channels().GetCount(); ++i)
            module->Channels().GetItem(i)->RemoveLink(m_channelLink.get());
    }
    // Emptied by hand: members are destroyed in reverse order of declaration, so the link objects
    // would otherwise be freed before the modules.
    m_modules->Clear();
}

// Computed properties

bool TBrindo::GetHasUndetectedModules() const
{
    return std::any_of(m_modules->begin(), m_modules->end(), [](const TModule *m) { return !m->GetDetected(); });
}

bool TBrindo::GetHasDuplicateAddresses() const
{
    // An unassigned main address counts as a duplicate too, so one module without an address is
    // enough for true.
    return std::any_of(m_modules->begin(), m_modules->end(), [this](const TModule *m) {
        return m->GetMainAddress() == TBusAddresses::Unassigned || m_modules->HasAddressConflict(m->Addresses());
    });
}

bool TBrindo::GetHasChanges() const
{
    return std::any_of(m_modules->begin(), m_modules->end(), [](const TModule *m) { return m->GetHasChanges(); });
}

bool TBrindo::GetOnline() const
{
    return m_busWrapper->BusAssigned() && m_busWrapper->Connected();
}

void TBrindo::SetTransferInterval(int milliseconds)
{
    m_transferInterval = milliseconds;
    for (TModule *module : *m_modules)
        module->SetTransferInterval(milliseconds);
}

// Listeners

void TBrindo::AddProjectLink(TProjectLink *link)
{
    // A null link and a second registration are ignored, so a link gets each event once.
    if (link && std::find(m_projectLinks.begin(), m_projectLinks.end(), link) == m_projectLinks.end())
        m_projectLinks.push_back(link);
}

void TBrindo::RemoveProjectLink(TProjectLink *link)
{
    const auto it = std::find(m_projectLinks.begin(), m_projectLinks.end(), link);
    if (it != m_projectLinks.end())
        m_projectLinks.erase(it);
}

// Calls the event chosen by the member pointer on the links in order of registration. A link that
// a handler adds is first called at the next event.
template <typename Field, typename... Args>
void TBrindo::FireProjectLinks(Field TProjectLink::*event, const Args &...args)
{
    // A handler may unregister links: walk a copy, skip the ones gone.
    const std::vector<TProjectLink *> links = m_projectLinks;
    for (TProjectLink *link : links) {
        // Looked up before its fields are read, since the owner may have freed the link after
        // unregistering it.
        if (std::find(m_projectLinks.begin(), m_projectLinks.end(), link) == m_projectLinks.end())
            continue;
        if (const auto &handler = link->*event)
            handler(this, args...);
    }
}

// The channel link goes to the channels the module has at this moment.
void TBrindo::AttachModule(TModule *module)
{
    module->SetTransferInterval(m_transferInterval);
    for (int i = 0; i < module->Channels().GetCount(); ++i)
        module->Channels().GetItem(i)->AddLink(m_channelLink.get());
    module->AddLink(m_moduleLink.get());
}

// The links come off before the event fires, so what a listener still changes on the departing
// module does not come back as a change event.
void TBrindo::DoModuleRemoved(TModule *module)
{
    for (int i = 0; i < module->Channels().GetCount(); ++i)
        module->Channels().GetItem(i)->RemoveLink(m_channelLink.get());
    module->RemoveLink(m_moduleLink.get());
    FireProjectLinks(&TProjectLink::OnModuleRemoved, module);
}

void TBrindo::DoModuleChanged(TModule *module)
{
    FireProjectLinks(&TProjectLink::OnModuleChanged, module);
}

void TBrindo::DoChannelChanged(TChannel *channel)
{
    FireProjectLinks(&TProjectLink::OnChannelChanged, channel);
}

void TBrindo::DoScanStarted()
{
    FireProjectLinks(&TProjectLink::OnScanStarted);
}

void TBrindo::DoScanProgress(std::uint8_t address, int index, int count)
{
    FireProjectLinks(&TProjectLink::OnScanProgress, address, index, count);
}

void TBrindo::DoScanFinished()
{
    FireProjectLinks(&TProjectLink::OnScanFinished);
}

// The held frames are replayed before the listeners are told, so they meet a new module that has
// already handled them.
void TBrindo::DoModuleDetected(TModule *module, bool isNew)
{
    module->SetDetected(true);
    if (isNew)
        ReplayHeldPackets(module);
    FireProjectLinks(&TProjectLink::OnModuleDetected, module, isNew);
}

void TBrindo::DoBusStatusChanged()
{
    FireProjectLinks(&TProjectLink::OnBusStatusChanged, m_busActive, m_bufferFull);
}

void TBrindo::DoPacketLogged()
{
    FireProjectLinks(&TProjectLink::OnPacketLogged);
}

// Receive path

void TBrindo::PacketReceived(TCustomBus *, const TPacket &packet)
{
    // Logged before it is processed, so a frame that makes a module throw is in the log all the
    // same.
    m_packetLog->Add(TPacketLogEvent::Received, packet, QDateTime::currentDateTime());
    DoPacketLogged();
    // A failure while processing costs this one frame and does not reach the bus code that called.
    try {
        ProcessPacket(packet);
    } catch (const std::exception &e) {
        qCDebug(lcDebugOutput) << "Could not process packet" << packet.ToHexString() << e.what();
    } catch (...) {
        qCDebug(lcDebugOutput) << "Could not process packet" << packet.ToHexString();
    }
}

void TBrindo::PacketSent(TCustomBus *, const TPacket &packet)
{
    m_packetLog->Add(TPacketLogEvent::Sent, packet, QDateTime::currentDateTime());
    DoPacketLogged();
}

void TBrindo::ProcessPacket(const TPacket &packet)
{
    if (!packet.HasCommand())
        return;
    switch (packet.GetCommand()) {
    // Each of these four commands changes one flag and passes the other as it stands, because
    // listeners are given both.
    case CmdBusOff:
        SetBusStatus(false, m_bufferFull);
        return;
    case CmdBusActive:
        SetBusStatus(true, m_bufferFull);
        return;
    case CmdBufferFull:
        SetBusStatus(m_busActive, true);
        return;
    case CmdBufferReady:
        SetBusStatus(m_busActive, false);
        return;
    case CmdModuleType:
        HandleModuleType(packet);
        return;
    default:
        break;
    }
    // Frames from 0xFF stop here unless they are allowed or carry the subtype. Module-type answers
    // do not depend on this test, as the switch has already taken them.
    if (packet.GetAddress() != 0xFF || m_allow255Packets || packet.GetCommand() == CmdModuleSubtype)
        DispatchPacket(packet);
}

// Fires even when neither flag changes, so a repeated bus-off frame is reported again.
void TBrindo::SetBusStatus(bool busActive, bool bufferFull)
{
    m_busActive = busActive;
    m_bufferFull = bufferFull;
    DoBusStatusChanged();
}

// Builds a temporary module from the answer and lets it read the frame itself. It is then compared
// with the modules in the list: on a match it is thrown away and the known module takes the frame,
// otherwise it joins the list.
void TBrindo::HandleModuleType(const TPacket &packet)
{
    if (packet.GetDataSize() < 2)
        return;
    // The type byte counts from 1: 1 is ordinal 0, while 0 becomes -1 and is refused.
    const int ordinal = packet.GetData(1) - 1;
    if (ordinal < 0 || ordinal > LastTypeOrdinal)
        return;
    std::unique_ptr<TModule> detected = CreateDetectedModule(ordinal);
    if (!detected)
        return;
    TModule &n = *detected;
    n.SetDetected(true);
    n.SetMainAddress(packet.GetAddress());
    n.DispatchPacket(packet);
    n.ResetToDefaults();

    // The calls in the loop can reach listeners that take modules out of the list, so it walks a
    // copy and checks that each module is still there before touching it.
    const std::vector<TModule *> known(m_modules->begin(), m_modules->end());
    for (TModule *e : known) {
        if (!m_modules->Contains(e))
            continue;
        // Only with a dynamic address may the addresses differ. Otherwise a module of the same
        // type and serial number at another address matches nothing and is treated as a different
        // one.
        if (e->GetTypeId() == n.GetTypeId() && n.GetDynamicAddress() && e->GetSerial() == n.GetSerial()
            && e->GetMainAddress() != n.GetMainAddress()) {
            // Re-addressed on the bus since the project last saw it.
            e->SetMainAddress(n.GetMainAddress());
            e->Changed();
        }
        // Tested after the move above: a module known at 05 that now answers from 0A has just been
        // set to 0A, so it matches here and is not added a second time.
        if (e->GetMainAddress() == n.GetMainAddress() && e->GetTypeId() == n.GetTypeId()
            && e->GetSerial() == n.GetSerial()) {
            // Set here already because DoModuleDetected does so only after the frame has been
            // dispatched.
            e->SetDetected(true);
            e->DispatchPacket(packet);
            DoModuleDetected(e, false);
            return;
        }
    }
    // Without auto-detect an unknown module is dropped, and the temporary object is freed on
    // return.
    if (!m_autoDetect)
        return;
    // Ownership passes to the list; the raw pointer is kept for the notification.
    TModule *added = detected.release();
    m_modules->Add(added);
    DoModuleDetected(added, true);
}

std::unique_ptr<TModule> TBrindo::CreateDetectedModule(int ordinal)
{
    return TModuleFactory::CreateModule(ordinal);
}

// A frame from a single address goes to one module at most. A broadcast walks on through the list:
// a clock command can reach several master clocks, while a power-up ends at the module it names.
void TBrindo::DispatchPacket(const TPacket &packet)
{
    const std::uint8_t address = packet.GetAddress();
    const std::uint8_t command = packet.GetCommand();
    const bool clock = address == Broadcast && packet.HasCommand() && IsClockCommand(command);
    bool owned = false;
    if (address != Broadcast) {
        // Only the first module that owns the address takes a frame sent to
        // one address: found without copying the list, one module called.
        for (TModule *m : *m_modules)
            if (m->Addresses().Contains(address)) {
                m->DispatchPacket(packet);
                return;
            }
        // Kept for a module that is not in the list yet; ReplayHeldPackets hands it over once one
        // with this address is added.
        if (packet.HasCommand() && command == CmdBootloaderStarted)
            m_heldPackets.push_back(packet);
        return;
    }
    const std::vector<TModule *> modules(m_modules->begin(), m_modules->end());
    for (TModule *m : modules) {
        if (!m_modules->Contains(m))
            continue;
        // Null for a module that is no clock, which leaves master false.
        const auto *masterClock = dynamic_cast<const IMasterClock *>(m);
        const bool master = clock && masterClock && masterClock->GetMasterClock();
        // A power-up is broadcast with the address in data byte 1: a frame from 00 carrying 0A
        // there goes to the module whose main address is 0A. Sub-addresses are not compared.
        const bool powerUp = address == Broadcast && command == CmdPowerUp && packet.GetDataSize() > 1
                             && packet.GetData(1) == m->GetMainAddress();
        const bool owner = m->Addresses().Contains(address);
        if (!master && !powerUp && !owner)
            continue;
        m->DispatchPacket(packet);
        // Having received the frame as master clock does not end the walk, since further master
        // clocks may follow.
        if (powerUp || owner) {
            owned = true;
            break;
        }
    }
    if (!owned && packet.HasCommand() && command == CmdBootloaderStarted)
        m_heldPackets.push_back(packet);
}

// Splits the held frames by whether the module has their address; both halves keep the order of
// arrival.
void TBrindo::ReplayHeldPackets(TModule *module)
{
    std::vector<TPacket> mine;
    std::vector<TPacket> others;
    for (const TPacket &packet : m_heldPackets)
        (module->Addresses().Contains(packet.GetAddress()) ? mine : others).push_back(packet);
    // Stored before the replay, so that whatever HandlePacket sets off finds the module's frames
    // already gone from the list and cannot replay them twice.
    m_heldPackets = std::move(others);
    for (const TPacket &packet : mine)
        module->HandlePacket(packet);
}

// Sending

void TBrindo::SendPacket(const TPacket &packet)
{
    m_busWrapper->Send(packet);
}

// The first byte of the data is the command, the rest its arguments.
void TBrindo::SendBroadcast(TPacketPriority priority, std::initializer_list<std::uint8_t> data)
{
    m_busWrapper->Send(MakeFrame(priority, Broadcast, data));
}

void TBrindo::SendDateTime(bool daylightSaving, const QTime &time, const QDate &date)
{
    SendBroadcast(ppLow, {CmdRealTimeClockStatus, static_cast<std::uint8_t>(DayOfWeekMondayFirst(date)),
                          static_cast<std::uint8_t>(time.hour()), static_cast<std::uint8_t>(time.minute())});
    // The year takes two bytes, high byte first: 2024 is 0x07E8 and goes out as 07 E8.
    SendBroadcast(ppLow, {CmdDate, static_cast<std::uint8_t>(date.day()), static_cast<std::uint8_t>(date.month()),
                          High(date.year()), Low(date.year())});
    SendBroadcast(ppLow, {CmdDaylightSavingStatus, static_cast<std::uint8_t>(daylightSaving ? 1 : 0)});
}

void TBrindo::RequestInterfaceStatus()
{
    SendBroadcast(ppHigh, {CmdInterfaceStatus});
}

void TBrindo::SendModuleReplaced(const TModule &module, const TModule &replacement)
{
    SendModuleReplaced(module.GetMainAddress(), module.GetSerial(), replacement.GetSerial());
}

// Both serial numbers go out as 16 bits, high byte first; higher bits are lost.
void TBrindo::SendModuleReplaced(std::uint8_t address, int oldSerial, int newSerial)
{
    SendBroadcast(ppLow, {CmdModuleReplaced, address, High(oldSerial), Low(oldSerial), High(newSerial), Low(newSerial)});
}

// Scan

void TBrindo::Scan(std::uint8_t fromAddress, std::uint8_t toAddress)
{
    m_scanner->Start(fromAddress, toAddress, UseDecimalAddresses ? ssAscending : ssDigitsFirst);
}

void TBrindo::AbortScan()
{
    m_scanner->Stop();
}

// Addresses

bool TBrindo::IsAddressInUse(int address) const
{
    // 255 is never reported as in use, whatever the modules hold. The range check also keeps the
    // cast honest: 256 would otherwise be looked up as 0.
    if (address < 0 || address >= 255)
        return false;
    const auto a = static_cast<std::uint8_t>(address);
    return std::any_of(m_modules->begin(), m_modules->end(),
                       [a](const TModule *m) { return m->Addresses().Contains(a); });
}

// Starts at 1 at the lowest, so the broadcast address 0 is never offered. With 1 and 2 in use, 0
// gives 3. Once a result of 255 is passed back in the answer is 256, so callers test for 255 or
// more.
int TBrindo::NextFreeAddress(int after) const
{
    if (after >= 255)
        return 256;
    for (int a = std::max(after + 1, 1); a <= 254; ++a)
        if (!IsAddressInUse(a))
            return a;
    return 255;
}

bool TBrindo::AssignAddresses()
{
    // The search goes on from the last address handed out. NextFreeAddress looks at Addresses and
    // not at NewAddresses, so an address just chosen would still look free and could be given
    // twice. With 1 and 3 in use, 2 is handed out first, then 4.
    int last = 0;
    const std::vector<TModule *> modules(m_modules->begin(), m_modules->end());
    for (TModule *m : modules) {
        // Starts from the present addresses, so slots that are not replaced below keep theirs.
        m->NewAddresses().Assign(m->Addresses());
        if (!m->GetDynamicAddress())
            continue;
        bool handedOut = false;
        const std::uint8_t main = m->GetMainAddress();
        if (main == TBusAddresses::Unassigned || m_modules->IsDuplicateAddress(main)) {
            last = NextFreeAddress(last);
            // Running out ends the whole run: earlier modules have had their new addresses
            // applied, this one and those after it have not.
            if (last >= 255)
                return false;
            m->NewAddresses().SetAddress(0, static_cast<std::uint8_t>(last));
            handedOut = true;
        }
        for (int k = 1; k < m->Addresses().GetCount(); ++k) {
            const std::uint8_t sub = m->Addresses().GetAddress(k);
            // An unassigned sub-address is an unused slot and stays so, unlike an unassigned main
            // address, which is given one.
            if (sub == TBusAddresses::Unassigned || !m_modules->IsDuplicateNewAddress(sub))
                continue;
            last = NextFreeAddress(last);
            if (last >= 255)
                return false;
            m->NewAddresses().SetAddress(k, static_cast<std::uint8_t>(last));
            handedOut = true;
        }
        // Modules whose addresses all stay are not told anything.
        if (handedOut)
            m->ApplyNewAddresses();
    }
    return true;
}

// Gives 254 for an empty list, as 0 and 255 are not counted.
int TBrindo::CountFreeAddresses() const
{
    int count = 0;
    for (int a = 1; a <= 254; ++a)
        if (!IsAddressInUse(a))
            ++count;
    return count;
}

// Counts slots, not modules: a module with 0A in two slots adds 2. Unlike IsAddressInUse it also
// counts 255.
int TBrindo::CountAddressUses(int address) const
{
    if (address < 0 || address > 255)
        return 0;
    int count = 0;
    for (const TModule *m : *m_modules)
        count += m->Addresses().CountOf(static_cast<std::uint8_t>(address));
    return count;
}

void TBrindo::AssignTo(TBrindo &dest) const
{
    // Copying onto itself would lengthen the list while it is being walked.
    if (&dest == this)
        return;
    // A module for which the factory returns no copy is left out; modules already in Dest stay.
    for (const TModule *m : *m_modules)
        if (std::unique_ptr<TModule> copy = TModuleFactory::CloneModule(*m))
            dest.Modules().Add(copy.release());
}
