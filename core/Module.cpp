#include "core/Module.h"

#include "bus/BusCommands.h"
#include "bus/Diagnostics.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/ActionLookup.h"
#include "core/Brindo.h"
#include "core/Frame.h"
#include "core/ImageMerge.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace {

// Types whose memory ends with a 0xFF marker byte that is written with every change.
constexpr TModuleTypes EndMarkerTypes{XLC1,    XGL1,    XGL2,    XGL4,    XGL4D, XGL4H, XGL4E, XGL4M, XAI4,
                                      XEG1,    XEG2,    XEG4,    XEG4D,   XEG2M, XGW1,  XGL1_2, XGL2_2, XGL4_2,
                                      XGL4E_2, XGL4M_2, XGW2,    XGW3,    XKY8,  XDI8,  XBT4};

} // namespace

// TModuleLinks

TModuleLink *TModuleLinks::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)];
}

int TModuleLinks::Add(TModuleLink *link)
{
    m_items.push_back(link);
    return GetCount() - 1;
}

int TModuleLinks::Remove(TModuleLink *link)
{
    const auto it = std::find(m_items.begin(), m_items.end(), link);
    if (it == m_items.end())
        return -1;
    const int position = static_cast<int>(it - m_items.begin());
    m_items.erase(it);
    return position;
}

bool TModuleLinks::Contains(const TModuleLink *link) const
{
    return std::find(m_items.begin(), m_items.end(), link) != m_items.end();
}

// TModule: life cycle

void TModule::Init(TModuleType typeId)
{
    m_terminator = false;
    m_captionSize = 0;
    m_transfer = TTransfer{};
    m_addresses.OnChange = [this](TBusAddresses &) { HandleAddressesChange(); };
    m_layer = 0;
    m_typeId = typeId;
    m_channels = std::make_unique<TChannels>(this, true);
    m_brindo = nullptr;
    m_units = 1;
    m_transferSpeed = tsBulk;
    m_serial = 0;
    m_writeProtected = false;
    m_dynamicAddress = false;
    SetBuild(0);
    InitTransfer();
    m_onlyWriteChanges = false;
    m_skipRanges.Clear();
}

TModule::TModule() = default;

TModule::~TModule()
{
    // A listener may remove itself or others while it runs.
    while (!m_freeListeners.empty()) {
        auto listener = std::move(m_freeListeners.front());
        m_freeListeners.erase(m_freeListeners.begin());
        if (listener.second)
            listener.second(this);
    }
    m_transferTimer.reset();
    SetBrindo(nullptr);
    const std::vector<TChannel *> observed = std::move(m_observedChannels);
    for (TChannel *channel : observed)
        channel->RemoveFreeNotification(this);
    m_addresses.OnChange = nullptr;
    // Channels go first: their actions reach into other modules' channels.
    m_channels.reset();
}

void TModule::SetBrindo(TBrindo *value)
{
    if (value == m_brindo)
        return;
    TBrindo *old = m_brindo;
    m_brindo = value;
    if (old)
        old->Modules().Extract(this);
    if (value)
        value->Modules().Add(this);
}

void TModule::AssignTo(TModule &dest) const
{
    if (&dest == this)
        return;
    dest.SetBuild(m_build);
    TModuleMemory &memory = dest.m_memory;
    if (memory.GetSizeFollowsImage() && memory.GetSize() == 0)
        memory.SetSize(m_memory.GetSize());
    dest.m_serial = m_serial;
    if (memory.GetSize() == m_memory.GetSize()) {
        memory.RestoreImages(m_memory.GetMemory(), m_memory.GetSnapshot());
    } else {
        const int size = std::min(m_memory.GetSize(), memory.GetSize());
        for (int a = 0; a < size; ++a) {
            memory.SetByteRaw(a, m_memory.GetByteRaw(a));
            memory.SetSnapshotByte(a, m_memory.GetSnapshotByte(a));
        }
    }
    if (dest.m_addresses.GetCount() != m_addresses.GetCount())
        dest.m_addresses.SetCount(m_addresses.GetCount());
    for (int i = 0; i < m_addresses.GetCount(); ++i)
        dest.m_addresses.StoreAddress(i, m_addresses.GetAddress(i));
    dest.SetCaption(m_caption);
    dest.m_layer = m_layer;
    dest.m_remark = m_remark;
    dest.SetTerminator(m_terminator);
}

// Listeners

void TModule::DoChange()
{
    m_links.ForEach([this](TModuleLink &link) {
        if (link.OnChange)
            link.OnChange(this);
    });
}

void TModule::DoPacketReceived(const TPacket &packet)
{
    m_links.ForEach([&packet](TModuleLink &link) {
        if (link.OnPacket)
            link.OnPacket(packet);
    });
}

void TModule::DoAddressesChanged()
{
    m_links.ForEach([this](TModuleLink &link) {
        if (link.OnAddressesChanged)
            link.OnAddressesChanged(this);
    });
}

void TModule::DoTimeChanged()
{
    m_links.ForEach([this](TModuleLink &link) {
        if (link.OnTimeChanged)
            link.OnTimeChanged(this);
    });
}

// Frames. Every handler reads only data bytes below the frame's data length:
// a frame too short for its command is left alone.

void TModule::DispatchPacket(const TPacket &packet)
{
    const bool hasCommand = packet.HasCommand();
    const std::uint8_t command = packet.GetCommand();
    const std::uint8_t address = packet.GetAddress();
    const bool powerUpForMe = address == 0 && hasCommand && command == CmdPowerUp && packet.GetDataSize() > 1
                              && packet.GetData(1) == GetMainAddress();
    const bool mine = hasCommand && m_addresses.Contains(address);
    const bool clock = address == 0 && hasCommand && IsClockCommand(command);
    if (!powerUpForMe && !mine && !clock)
        return;

    DoPacketReceived(packet);
    if (powerUpForMe && m_isInBootloader) {
        m_isInBootloader = false;
        DoChange();
    }
    // A clock broadcast says nothing of this module's own state: it goes
    // straight to its clock handler below.
    if (!clock) {
        if (address != GetMainAddress()) {
            DispatchToChannels(packet);
            return;
        }

        HandlePacket(packet);

        if (command == CmdBootloaderStarted || command == CmdMemoryBlockStatus || command == CmdWriteConfirmation) {
            if (!m_isInBootloader) {
                m_isInBootloader = true;
                DoChange();
            }
        } else if (command != CmdModuleType && m_isInBootloader) {
            m_isInBootloader = false;
            DoChange();
        }
    }

    switch (command) {
    case CmdDaylightSavingStatus:
        DaylightSavingReceived(packet);
        break;
    case CmdDate:
        DateReceived(packet);
        break;
    case CmdRealTimeClockStatus:
        RealTimeClockReceived(packet);
        break;
    case CmdModuleSubtype:
        ModuleSubtypeReceived(packet);
        break;
    case CmdMemoryData:
        if (!m_writeProtected)
            MemoryDataReceived(packet);
        break;
    case CmdMemoryBlock:
        if (!m_writeProtected)
            MemoryBlockReceived(packet);
        break;
    case CmdModuleType:
        ModuleTypeReceived(packet);
        break;
    case CmdInputSwitchStatus:
        // Modules with programs take their program bits from this frame
        // before the model and the channels see it.
        ProgramStatusReceived(packet);
        ModuleStatusReceived(packet);
        DispatchToChannels(packet);
        break;
    default:
        DispatchToChannels(packet);
        break;
    }
}

void TModule::DispatchToChannels(const TPacket &packet)
{
    // By index: a channel handler may not add or remove channels, but be safe.
    for (int i = 0; i < m_channels->GetCount(); ++i) {
        TChannel *channel = m_channels->GetItem(i);
        if (channel->GetAddress() == packet.GetAddress())
            channel->HandlePacket(packet);
    }
}

void TModule::SendPacket(const TPacket &packet)
{
    if (m_brindo)
        m_brindo->SendPacket(packet);
}

void TModule::SendFrame(TPacketPriority priority, std::uint8_t address, std::initializer_list<std::uint8_t> data)
{
    SendPacket(MakeFrame(priority, address, data));
}

void TModule::HandlePacket(const TPacket &)
{
}

void TModule::ModuleTypeReceived(const TPacket &)
{
}

void TModule::ModuleStatusReceived(const TPacket &)
{
}

void TModule::BuildFromTypeAnswer(const TPacket &packet, int high)
{
    if (HasData(packet, high + 2)) {
        SetBuild(packet.GetData(high) * 256 + packet.GetData(high + 1));
        return;
    }
    qCDebug(lcDebugOutput).noquote() << QStringLiteral("%1 - type answer of %2 data bytes holds no build; build %3 kept")
                                            .arg(GetFullCaption())
                                            .arg(packet.GetDataSize())
                                            .arg(BuildToStr(m_build));
}

void TModule::ModuleSubtypeReceived(const TPacket &packet)
{
    const int size = packet.GetDataSize();
    const int count = m_addresses.GetCount();
    // Type, serial number and one byte per sub-address in use.
    if (size < 4 || size < count + 3)
        return;
    if (packet.GetData(1) != ModuleTypeToBusByte(m_typeId)
        || packet.GetData(2) * 256 + packet.GetData(3) != m_serial)
        return;
    for (int k = 1; k < count; ++k)
        m_addresses.SetAddress(k, packet.GetData(k + 3));
    if (size > 7 && count > 1 && m_addresses.GetAddressType(1) == 2
        && m_addresses.GetAddress(1) == TBusAddresses::Unassigned && packet.GetData(7) != 0xFF)
        m_addresses.SetAddress(1, packet.GetData(7));
    if (m_brindo)
        m_brindo->DoModuleDetected(this, false);
    else
        m_detected = true;
}

// Clock frames

void TModule::RealTimeClockReceived(const TPacket &packet)
{
    auto *time = dynamic_cast<ITime *>(this);
    if (!time || packet.GetDataSize() < 4)
        return;
    const int hour = packet.GetData(2);
    const int minute = packet.GetData(3);
    if (hour > 23 || minute > 59)
        throw Exception(QStringLiteral("Invalid time %1:%2").arg(hour).arg(minute));
    TTimeCollection &clock = time->GetTime();
    const QTime old = clock.DateTime.time();
    clock.DateTime.setTime(QTime(hour, minute, old.second(), old.msec()));
    clock.DayOfWeek = packet.GetData(1);
    clock.HasTime = true;
    DoTimeChanged();
}

void TModule::DateReceived(const TPacket &packet)
{
    auto *time = dynamic_cast<ITime *>(this);
    if (!time || packet.GetDataSize() < 5)
        return;
    TTimeCollection &clock = time->GetTime();
    const QDate date(packet.GetData(3) * 256 + packet.GetData(4), packet.GetData(2), packet.GetData(1));
    if (date.isValid())
        clock.DateTime.setDate(date);
    DoTimeChanged();
}

void TModule::DaylightSavingReceived(const TPacket &packet)
{
    auto *time = dynamic_cast<ITime *>(this);
    if (!time || packet.GetDataSize() < 2)
        return;
    time->GetTime().DaylightSaving = packet.GetData(1) != 0;
    DoTimeChanged();
}

// Addresses and serial number

void TModule::HandleAddressesChange()
{
    AddressesChanged();
    // Actions of channels that lost their address: the other end's module
    // must no longer refer to them.
    for (int c = 0; c < m_channels->GetCount(); ++c) {
        TChannel *channel = m_channels->GetItem(c);
        if (channel->GetAddress() != TBusAddresses::Unassigned)
            continue;
        TChannelActions &actions = channel->Actions();
        for (int i = actions.GetCount() - 1; i >= 0; --i) {
            if (i >= actions.GetCount())
                continue;
            TChannelAction *action = actions.GetItem(i);
            TChannel *subject = action->GetSubject();
            subject->Actions().Delete(action);
            if (TModule *module = subject->GetParent())
                module->SaveToMemory();
        }
    }
    DoAddressesChanged();
}

void TModule::ApplyNewAddresses()
{
    if (m_dynamicAddress)
        ApplyAddresses(m_newAddresses);
}

void TModule::SendWriteAddress(std::uint8_t target, std::uint8_t newMainAddress)
{
    const auto high = static_cast<std::uint8_t>((m_serial >> 8) & 0xFF);
    const auto low = static_cast<std::uint8_t>(m_serial & 0xFF);
    SendFrame(ppFirmware, target,
              {CmdWriteAddress, ModuleTypeToBusByte(m_typeId), high, low, newMainAddress, high, low});
}

void TModule::SendWriteSubAddresses(std::uint8_t target, const TBusAddresses &source)
{
    const auto high = static_cast<std::uint8_t>((m_serial >> 8) & 0xFF);
    const auto low = static_cast<std::uint8_t>(m_serial & 0xFF);
    SendFrame(ppFirmware, target,
              {CmdWriteSubaddress, ModuleTypeToBusByte(m_typeId), high, low, source.GetAddress(1), source.GetAddress(2),
               source.GetAddress(3), source.GetAddress(4)});
}

void TModule::ApplyAddresses(const TBusAddresses &source)
{
    m_detected = false;
    if (!m_dynamicAddress) {
        m_addresses.Assign(source);
        return;
    }
    // Told by serial number; the own addresses follow when the module answers.
    const std::uint8_t current = GetMainAddress();
    const std::uint8_t wanted = source.GetMainAddress();
    if (current == TBusAddresses::Unassigned && wanted != TBusAddresses::Unassigned) {
        SendWriteAddress(TBusAddresses::Unassigned, wanted);
        if (source.GetCount() > 1)
            SendWriteSubAddresses(wanted, source);
    } else {
        if (source.GetCount() > 1)
            SendWriteSubAddresses(current, source);
        SendWriteAddress(current, wanted);
    }
}

void TModule::SendChangeSerial(int newSerial)
{
    SendFrame(ppFirmware, GetMainAddress(),
              {CmdWriteAddress, ModuleTypeToBusByte(m_typeId), static_cast<std::uint8_t>((m_serial >> 8) & 0xFF),
               static_cast<std::uint8_t>(m_serial & 0xFF), GetMainAddress(),
               static_cast<std::uint8_t>((newSerial >> 8) & 0xFF), static_cast<std::uint8_t>(newSerial & 0xFF)});
}

void TModule::RequestStatus()
{
    if (GetMainAddress() != TBusAddresses::Unassigned)
        SendFrame(ppLow, GetMainAddress(), {CmdStatusRequest, 0xFF});
}

// Properties

void TModule::SetCaption(const QString &value)
{
    QString caption = value.isEmpty() ? ModuleInfos[m_typeId].GetName() : value;
    if (const int limit = GetCaptionLimit(); limit >= 0)
        caption = caption.left(limit);
    m_caption = caption;
}

void TModule::SetCaptionSize(int value)
{
    m_captionSize = value;
    if (const int limit = GetCaptionLimit(); limit >= 0 && m_caption.size() > limit)
        m_caption.truncate(limit);
}

QString TModule::GetFullCaption() const
{
    return QStringLiteral("%1. %2").arg(m_addresses.GetDisplayText(true), m_caption);
}

QString TModule::GetFullCaptionWithSerial() const
{
    const QString address = AddressToStr(GetMainAddress());
    if (m_dynamicAddress)
        return QStringLiteral("%1. %2 (%3)").arg(address, m_caption, SerialToStr(m_serial));
    return QStringLiteral("%1. %2").arg(address, m_caption);
}

void TModule::SetTerminator(bool value)
{
    if (SupportsTerminator())
        m_terminator = value;
}

void TModule::SetBuild(int value)
{
    const int oldBuild = m_build;
    m_build = value;
    m_memory.SetSize(GetMemorySize());
    BuildChanged();
    if (oldBuild != value)
        CarryActions(oldBuild);
}

int TModule::EquivalentActionCode(const TChannel *subject, int code, int oldBuild, int newBuild) const
{
    // Build 0 is no build: there is nothing to tell what a code did.
    if (oldBuild == 0 || newBuild == 0 || oldBuild == newBuild || !ActionsLoader)
        return code;
    return ::EquivalentActionCode(m_typeId, subject ? std::optional(subject->GetTypeId()) : std::nullopt, code,
                                  oldBuild, newBuild);
}

namespace {

QString DescribeKeptAction(const TModule &module, const TKeptAction &action)
{
    const TChannel *channel = action.Channel >= 0 && action.Channel < module.Channels().GetCount()
                                  ? module.Channels().GetItem(action.Channel)
                                  : nullptr;
    const QString subject = channel ? channel->GetCaption() : module.GetFullCaption();
    return QCoreApplication::translate("TModule", "action de l'initiateur [%1] à l'adresse [%2], code %3, sur %4")
        .arg(action.Ids, 2, 16, QLatin1Char('0'))
        .arg(action.Address, 2, 16, QLatin1Char('0'))
        .arg(action.Code)
        .arg(subject);
}

// One of the module's own actions as a record left out names it: subject,
// initiator, code and parameters.
TKeptAction OwnActionRecord(const TModule &module, const TChannelAction &action)
{
    TKeptAction record;
    record.Form = TKeptAction::kfRecord;
    record.Channel = module.Channels().IndexOf(action.GetSubject());
    record.Code = action.GetActionCode();
    record.Address = action.GetInitiator()->GetAddress();
    record.Ids = action.GetInitiator()->GetId();
    record.Params = {action.GetParam(0), action.GetParam(1), action.GetParam(2)};
    record.Bytes = {record.Address, record.Ids, static_cast<std::uint8_t>(record.Code), record.Params[0],
                    record.Params[1], record.Params[2]};
    return record;
}

// The actions stored in Module: subject one of its channels, with an initiator.
std::vector<TChannelAction *> OwnActions(const TModule &module)
{
    std::vector<TChannelAction *> own;
    for (TChannel *channel : module.Channels()) {
        const TChannelActions &actions = channel->Actions();
        for (int i = 0; i < actions.GetCount(); ++i) {
            TChannelAction *action = actions.GetItem(i);
            if (action->GetSubject() == channel && action->GetInitiator())
                own.push_back(action);
        }
    }
    return own;
}

} // namespace

void TModule::CarryActions(int oldBuild)
{
    const TBuildLayouts layouts = TModuleFactory::BuildLayoutsOf(m_typeId);
    const bool newLayout = LayoutIndexOf(layouts, oldBuild) != LayoutIndexOf(layouts, m_build);
    const auto subjectOf = [this](const TKeptAction &action) -> const TChannel * {
        return action.Channel >= 0 && action.Channel < m_channels->GetCount() ? m_channels->GetItem(action.Channel)
                                                                             : nullptr;
    };

    const auto recodes = [&](const TKeptAction &action) {
        return EquivalentActionCode(subjectOf(action), action.Code, oldBuild, m_build) != action.Code;
    };
    const auto keptRecoded = [&](const std::map<int, TKeptRecords> &stores) {
        for (const auto &[address, kept] : stores)
            for (int k = 0; k < kept.GetCount(); ++k)
                if (const std::optional<TKeptAction> &action = kept.GetRecord(k).Action;
                    action && kept.IsWritten(k) && recodes(*action))
                    return true;
        return false;
    };

    // What the module's own actions and the kept records do at the new build.
    std::vector<std::pair<TChannelAction *, int>> own;
    bool recoded = false;
    for (TChannelAction *action : OwnActions(*this)) {
        const int code = EquivalentActionCode(action->GetSubject(), action->GetActionCode(), oldBuild, m_build);
        recoded = recoded || code != action->GetActionCode();
        own.emplace_back(action, code);
    }
    recoded = recoded
              || std::any_of(m_movedActions.begin(), m_movedActions.end(),
                             [&](const TMovedAction &moved) { return recodes(moved.Action); })
              || keptRecoded(m_keptActionRecords) || keptRecoded(m_keptListRecords);
    // The same tables with the same codes: everything stays where it was
    // read. Nothing stored: nothing to carry (a module made or loaded).
    if ((!newLayout && !recoded)
        || (own.empty() && m_keptActionRecords.empty() && m_keptListRecords.empty() && m_movedActions.empty()))
        return;

    std::vector<TKeptAction> leftOut;
    bool ownTakenOut = false;
    for (auto &[action, code] : own) {
        if (code >= 0) {
            action->SetActionCode(code);
            continue;
        }
        leftOut.push_back(OwnActionRecord(*this, *action)); // named by its code as it was
        action->Delete();
        ownTakenOut = true;
    }

    // The kept records go by what they stand for; the tables they were
    // filed by are another layout's, or hold another code's records.
    std::vector<TKeptAction> moving;
    for (const TMovedAction &moved : m_movedActions)
        moving.push_back(moved.Action);
    const auto collect = [&moving](std::map<int, TKeptRecords> &stores) {
        for (auto store = stores.begin(); store != stores.end();) {
            const TKeptRecords &kept = store->second;
            bool actions = false;
            for (int k = 0; k < kept.GetCount(); ++k) {
                const TKeptRecords::TRecord &record = kept.GetRecord(k);
                actions = actions || record.Action.has_value();
                if (record.Action && kept.IsWritten(k))
                    moving.push_back(*record.Action);
            }
            store = actions ? stores.erase(store) : std::next(store);
        }
    };
    collect(m_keptActionRecords);
    collect(m_keptListRecords);
    m_movedActions.clear();
    for (TKeptAction &action : moving) {
        const int code = EquivalentActionCode(subjectOf(action), action.Code, oldBuild, m_build);
        if (code < 0) {
            leftOut.push_back(std::move(action)); // named by its code as read
            continue;
        }
        action.Code = code;
        // A record of the module's table goes as read, with its code.
        if (action.Form == TKeptAction::kfTableRecord && action.Bytes.size() > 2)
            action.Bytes[2] = static_cast<std::uint8_t>(code);
        m_movedActions.push_back({std::move(action), false});
    }

    // The new build's tables tell what they take: an encode that leaves
    // the image as it is. The module's own first, as the writers put them.
    const TTableWeight weight = WeighTables();
    if (weight.Encoded) {
        for (TChannelAction *action : OwnActions(*this))
            if (weight.Unwritten.contains(action)) {
                leftOut.push_back(OwnActionRecord(*this, *action));
                action->Delete();
                ownTakenOut = true;
            }
        for (const TMovedAction &moved : m_movedActions)
            if (!moved.Placed)
                leftOut.push_back(moved.Action);
        std::erase_if(m_movedActions, [](const TMovedAction &moved) { return !moved.Placed; });
    }
    for (TKeptAction &action : leftOut) {
        LogMessage(QStringLiteral("SetBuild"),
                   QCoreApplication::translate("TModule", "Version %1 : %2 n'a pas de place dans la version du module "
                                                          "et n'est pas réécrite")
                       .arg(BuildToStr(m_build), DescribeKeptAction(*this, action)));
        m_leftOutActions.push_back(std::move(action));
    }
    // Windows that show the module's actions show them anew.
    if (ownTakenOut)
        DoChange();
}

QStringList TModule::TakeLeftOutActionTexts()
{
    QStringList texts;
    for (const TKeptAction &action : m_leftOutActions)
        texts << QCoreApplication::translate("TModule", "%1 : %2").arg(GetFullCaption(), DescribeKeptAction(*this, action));
    m_leftOutActions.clear();
    return texts;
}

std::set<const TChannelAction *> TModule::UnwrittenActions(bool noPlaceOnly) const
{
    std::set<const TChannelAction *> unwritten;
    for (const TChannelAction *action : OwnActions(*this))
        if (!m_writtenActions.contains(action) && !(noPlaceOnly && m_droppedOwnActions.contains(action)))
            unwritten.insert(action);
    return unwritten;
}

TModule::TTableWeight TModule::WeighTables()
{
    TTableWeight weight;
    if (m_memory.GetSize() == 0)
        return weight; // no image to encode: nothing to tell
    const TRawMemory memory = m_memory.GetMemory();
    const TRawMemory snapshot = m_memory.GetSnapshot();
    m_droppedActions = 0;
    m_weighingTables = true;
    std::unique_ptr<TReadImage> encoded;
    try {
        encoded = EncodeHeld(memory, snapshot);
    } catch (...) {
        m_weighingTables = false;
        m_memory.RestoreImages(memory, snapshot);
        throw;
    }
    m_weighingTables = false;
    weight.Encoded = encoded != nullptr;
    weight.Dropped = m_droppedActions;
    if (weight.Encoded)
        weight.Unwritten = UnwrittenActions();
    return weight;
}

TActionRoom TModule::RoomForAction(TChannel &subject, TChannel &initiator, int code,
                                   const std::array<std::uint8_t, 3> &parameters)
{
    if (subject.GetParent() != this)
        return arRoom;
    const TTableWeight before = WeighTables();
    TChannelAction *action = subject.Actions().Add(&initiator, code);
    if (!action)
        return arRoom;
    for (int p = 0; p < 3; ++p)
        action->SetParam(p, parameters[static_cast<size_t>(p)]);
    TTableWeight after;
    try {
        after = WeighTables();
    } catch (...) {
        subject.Actions().Delete(action);
        throw;
    }
    const bool written = after.Encoded && !after.Unwritten.contains(action);
    after.Unwritten.erase(action);
    subject.Actions().Delete(action);
    // A module that cannot be encoded as it is says nothing of room: the
    // save reports it.
    if (!before.Encoded)
        return arRoom;
    // The action itself makes the encode fail: the catalogue has no such
    // action for the channel at this build.
    if (!after.Encoded)
        return arNoPlace;
    const bool pushesOut = after.Dropped > before.Dropped
                           || std::any_of(after.Unwritten.begin(), after.Unwritten.end(),
                                          [&before](const TChannelAction *other) { return !before.Unwritten.contains(other); });
    if (pushesOut)
        return arTableFull;
    return written ? arRoom : arNoPlace;
}

TActionRoom TModule::RoomForActionInPlaceOf(const TChannelAction &standing, TChannel &subject, TChannel &initiator,
                                            int code, const std::array<std::uint8_t, 3> &parameters)
{
    const TActionStandAside aside(standing);
    return RoomForAction(subject, initiator, code, parameters);
}

QString TModule::RoomRefusalText(TActionRoom room, const TChannel &subject)
{
    const TModule *module = subject.GetParent();
    const QString caption = module ? module->GetFullCaption() : subject.GetCaption();
    switch (room) {
    case arTableFull:
        // The module's table is full with what it holds, the records kept
        // for initiators the project lacks among it: one of them would be lost.
        return QCoreApplication::translate("TModule", "La table d'actions de %1 est pleine : cette action n'y tient "
                                                      "plus sans effacer une de celles que le module garde déjà.")
            .arg(caption);
    case arNoPlace:
        return QCoreApplication::translate("TModule", "%1 ne peut pas garder cette action pour %2 à sa version %3 : "
                                                      "aucune de ses tables d'actions n'a de place pour elle.")
            .arg(caption, subject.GetCaption(), BuildToStr(module ? module->GetBuild() : 0));
    case arRoom:
        break;
    }
    return {};
}

// Channels and actions

TChannel *TModule::FindChannel(std::uint8_t address, std::uint8_t id, TActionType type) const
{
    return m_channels->FindChannel(address, id, type);
}

void TModule::ForEachChannel(std::uint8_t address, std::uint8_t mask,
                             const std::function<void(TModule *, TChannel *)> &proc)
{
    for (int i = 0; i < m_channels->GetCount(); ++i) {
        TChannel *channel = m_channels->GetItem(i);
        if (channel->GetAddress() == address && !channel->GetOptions().Contains(coLocal)
            && (channel->GetId() & mask) == channel->GetId())
            proc(this, channel);
    }
}

bool TModule::HasActions() const
{
    return std::any_of(m_channels->begin(), m_channels->end(),
                       [](const TChannel *channel) { return channel->Actions().GetCount() > 0; });
}

void TModule::DeleteAllActions()
{
    for (TChannel *channel : *m_channels)
        channel->Actions().Clear();
}

int TModule::GetActionCount() const
{
    int count = 0;
    for (const TChannel *channel : *m_channels) {
        const TChannelActions &actions = channel->Actions();
        for (int i = 0; i < actions.GetCount(); ++i)
            if (actions.GetItem(i)->GetSubject()->GetParent() == this)
                ++count;
    }
    return count;
}

void TModule::LogMessage(const QString &tag, const QString &message)
{
    if (m_brindo)
        m_brindo->AddLog(QCoreApplication::translate("TModule", "%1 - %2 - %3").arg(GetFullCaption(), tag, message));
}

void TModule::ObserveChannel(TChannel *channel)
{
    if (std::find(m_observedChannels.begin(), m_observedChannels.end(), channel) == m_observedChannels.end())
        m_observedChannels.push_back(channel);
}

void TModule::ForgetChannel(TChannel *channel)
{
    const auto it = std::find(m_observedChannels.begin(), m_observedChannels.end(), channel);
    if (it != m_observedChannels.end())
        m_observedChannels.erase(it);
}

void TModule::ChannelFreed(TChannel *channel)
{
    ForgetChannel(channel);
}

void TModule::DropReferencesTo(const TModule &)
{
}

// Memory image and model

void TModule::ResetToDefaults()
{
    // Defaults are the model's own: nothing of an image read stays.
    m_readImage.reset();
    m_keptActionRecords.clear();
    m_keptListRecords.clear();
    m_movedActions.clear();
    m_leftOutActions.clear();
    for (TChannel *channel : *m_channels)
        channel->Reset();
    m_layer = 0;
    if (SupportsTerminator())
        m_terminator = false;
    ResetCapabilities();
    if (auto *time = dynamic_cast<ITime *>(this))
        time->GetTime().DaylightSaving = true;
}

void TModule::DecodeMemory(int)
{
}

void TModule::EncodeMemory(int)
{
}

void TModule::LoadFromMemory()
{
    TRawMemory read = m_memory.GetMemory();
    m_readImage.reset();
    // The records the module holds are filed anew by the decode.
    m_movedActions.clear();
    m_leftOutActions.clear();
    // The decode states where it finds values, records and lists.
    m_memory.StartLayoutRecord();
    try {
        LoadFromMemoryForBuild(m_build);
    } catch (...) {
        m_memory.TakeLayoutRecord();
        throw;
    }
    TMemoryLayout layout = m_memory.TakeLayoutRecord();
    ResetVirtualResponseTimes();
    RememberReadImage(std::move(read));
    if (m_readImage)
        m_readImage->Layout = std::move(layout);
}

// A module holds bytes no encoder of ours wrote: reserved and unused bytes,
// action records naming modules not in the project, values outside a list.
// The model encodes what it understood once, right after the decode; a save
// then compares its encoding with that one field by field and keeps the
// bytes read wherever nothing changed, so that decoding and saving an image
// changes nothing and a changes-only write sends only what the user changed.
void TModule::RememberReadImage(TRawMemory read)
{
    if (m_memory.GetSize() == 0 || static_cast<int>(read.size()) != m_memory.GetSize())
        return;
    const TRawMemory snapshot = m_memory.GetSnapshot(); // a copy: an encode may touch it
    std::unique_ptr<TReadImage> image = EncodeHeld(read, snapshot);
    if (!image)
        return;
    image->Read = std::move(read);
    m_readImage = std::move(image);
}

// The model's encoding of what it holds, at its build, with its fields; the
// image is then Memory and Snapshot again. Null when the encoder raises:
// what the model cannot encode it does not merge either.
std::unique_ptr<TReadImage> TModule::EncodeHeld(const TRawMemory &memory, const TRawMemory &snapshot)
{
    auto image = std::make_unique<TReadImage>();
    try {
        image->Fields = EncodeImage(m_build);
        image->Encoded = m_memory.GetMemory();
        image->Build = m_build;
    } catch (const std::exception &) {
        image.reset();
    }
    m_memory.RestoreImages(memory, snapshot);
    return image;
}

void TModule::TakeEditedImage()
{
    const TRawMemory edited = m_memory.GetMemory();
    const TRawMemory snapshot = m_memory.GetSnapshot();
    // The model's encoding before it sees the edit: a field the edit changed
    // encodes otherwise afterwards.
    const std::unique_ptr<TReadImage> before = EncodeHeld(edited, snapshot);
    LoadFromMemory();
    if (!before || !m_readImage) {
        // Nothing to weigh the edit against: the model's own encoding.
        m_readImage.reset();
        SaveToMemory();
        return;
    }
    TReadImage after = *m_readImage;
    m_readImage->Encoded = std::move(before->Encoded);
    m_readImage->Fields.Join(before->Fields);
    SaveToMemory();
    after.Read = m_memory.GetMemory();
    *m_readImage = std::move(after);
}

TFieldLinks TModule::EncodeImage(int build)
{
    for (TMovedAction &moved : m_movedActions)
        moved.Placed = false;
    m_writtenActions.clear();
    m_droppedOwnActions.clear();
    m_memory.Clear();
    m_memory.StartFieldRecord();
    try {
        EncodeMemory(build);
    } catch (...) {
        m_memory.TakeFieldRecord();
        throw;
    }
    return m_memory.TakeFieldRecord();
}

void TModule::LoadFromMemoryForBuild(int build)
{
    DecodeMemory(build);
}

void TModule::SaveToMemory()
{
    // The encoder works on the image in place; an encoder that raises halfway
    // (a value out of range, a full table) gets the old bytes back, so the
    // image is replaced only by a whole encode. The error still reaches the
    // caller.
    const TRawMemory before = m_memory.GetMemory();
    const TRawMemory snapshotBefore = m_memory.GetSnapshot();
    try {
        SaveToMemoryForBuild(m_build);
    } catch (...) {
        if (m_memory.GetSize() == static_cast<int>(before.size()))
            m_memory.RestoreImages(before, snapshotBefore);
        throw;
    }
}

// The encode, then the merge with the image as read (core/ImageMerge.h,
// where its rules are). After a build change the image as read still means
// the same when both builds share a memory layout and the model encodes what
// it holds alike at both; otherwise the save writes the new encoding whole.
void TModule::SaveToMemoryForBuild(int build)
{
    const int size = m_memory.GetSize();
    if (size == 0)
        return;
    TImageMergeInput input;
    input.Snapshot = m_memory.GetSnapshot();
    const bool readHere = m_readImage && static_cast<int>(m_readImage->Read.size()) == size;
    bool sameMeaning = readHere && m_readImage->Build == build;
    TRawMemory atReadBuild;
    if (readHere && !sameMeaning) {
        const TBuildLayouts layouts = TModuleFactory::BuildLayoutsOf(m_typeId);
        if (LayoutIndexOf(layouts, m_readImage->Build) == LayoutIndexOf(layouts, build)) {
            try {
                EncodeImage(m_readImage->Build);
                atReadBuild = m_memory.GetMemory();
            } catch (const std::exception &) {
                atReadBuild.clear(); // what the model cannot encode at the old build it does not merge
            }
        }
    }
    input.Fields = EncodeImage(build);
    input.Encoded = m_memory.GetMemory();
    // Actions no table of this build holds (the room check refuses them;
    // a project may still bring some): named, as a full table's are.
    for (const TChannelAction *action : UnwrittenActions(true))
        LogMessage(QStringLiteral("SaveActions"),
                   QCoreApplication::translate("TModule", "Version %1 : %2 n'a pas de place dans la mémoire du module "
                                                          "et n'est pas enregistrée")
                       .arg(BuildToStr(build), DescribeKeptAction(*this, OwnActionRecord(*this, *action))));
    if (!sameMeaning && !atReadBuild.empty())
        sameMeaning = atReadBuild == input.Encoded;
    input.Read = sameMeaning ? m_readImage.get() : nullptr;
    input.ModelValue.resize(static_cast<size_t>(size));
    input.WriteProtected.resize(static_cast<size_t>(size));
    for (int a = 0; a < size; ++a) {
        input.ModelValue[static_cast<size_t>(a)] = m_memory.KeepsModelValue(a);
        input.WriteProtected[static_cast<size_t>(a)] = m_memory.IsWriteProtected(a);
    }
    input.EndMarker = EndMarkerTypes.Contains(m_typeId);
    const TMergedImage merged = MergeImage(input);
    // Through SetByte: the image's listeners see every byte the merge changed.
    for (int a = 0; a < size; ++a)
        if (merged.Image[static_cast<size_t>(a)] != m_memory.GetByteRaw(a))
            m_memory.SetByte(a, merged.Image[static_cast<size_t>(a)]);
    m_memory.RestoreImages(m_memory.GetMemory(), merged.Snapshot);
}

void TModule::AfterLoad()
{
    PushSettings();
}

bool TModule::IsUnusedAddress(int) const
{
    return false;
}

void TModule::AddFreeListener(const void *key, std::function<void(TModule *)> listener)
{
    for (auto &entry : m_freeListeners)
        if (entry.first == key) {
            entry.second = std::move(listener);
            return;
        }
    m_freeListeners.emplace_back(key, std::move(listener));
}

void TModule::RemoveFreeListener(const void *key)
{
    std::erase_if(m_freeListeners, [key](const auto &entry) { return entry.first == key; });
}
