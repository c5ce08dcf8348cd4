/*
 * Models a four-channel radio receiver module: bus packets update the live receiver state and the
 * list of learnt transmitters, while a 768-byte memory image is converted to and from the same
 * objects. DecodeMemory and EncodeMemory mirror each other over one set of addresses, so a field
 * moved in one must be moved in the other. The build number decides the step capacity, the caption
 * size and whether the tail fields take part. The constructor creates the collections, then the
 * channels, and resets to defaults last, because each stage uses the one before.
 */
#include "models/XRX4.h"

#include "bus/BusCommands.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/Capabilities.h"
#include "core/Frame.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int NameSize = 16;
constexpr int ResponseTimeAddress = 64;
constexpr int ProtectedAddress = 68;
constexpr int StepsDisabledAddress = 69;
constexpr int LockedAddress = 70;
constexpr int ProgramFlagsAddress = 71;
constexpr int Alarm1Address = 72;
constexpr int Alarm2Address = 76;
constexpr int TransmittersAddress = 80;
// Ten records fill 80 to 239, which leaves the terminator at 243 untouched.
constexpr int TransmitterRecordSize = 16;
// A record: kind, code, name.
static_assert(1 + TRFTransmitter::CodeLength + TRFTransmitter::NameLength == TransmitterRecordSize);
constexpr int TerminatorAddress = 243;
constexpr int LayerAddress = 246;
constexpr int FeedbackEnabledAddress = 248;
constexpr int FeedbackEventsAddress = 249; // 249, 250, 251: event bits 0, 1, 2
constexpr int ConstantAddress = 252;
constexpr std::uint8_t ConstantValue = 30;
constexpr int MainAddressAddress = 253;
constexpr int SerialAddress = 254;
constexpr int CalendarAddress = 256;
constexpr int ActionTableAddress = 308;
constexpr int ActionTableSize = 200;
constexpr int ProgramStepsAddress = 512;
constexpr int CaptionAddress = 704;
constexpr int CaptionSize = 64;
// Compared with the kind byte of a record, so 0xFF can't serve as the kind of a stored
// transmitter.
constexpr std::uint8_t FreeRecord = 0xFF;

QString Translate(const char *text)
{
    return QCoreApplication::translate("TXRX4", text);
}

bool HasBit(std::uint8_t value, std::uint8_t id)
{
    return (value & id) != 0;
}

// One bit per receiver.
void PutBit(TModuleMemory &memory, int address, std::uint8_t id, bool set)
{
    memory.SetBits(address, set, id);
}

} // namespace

// TRFReceiver

TRFReceiver::TRFReceiver(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chReceiver)
{
    SetActionType({atSubject, atInitiator});
    // Matches NameSize, the room each receiver name has in the image.
    SetCaptionSize(16);
}

void TRFReceiver::SetStatus(TPushButtonStatus value)
{
    if (value == m_status)
        return;
    m_status = value;
    Changed();
}

void TRFReceiver::HandlePacket(const TPacket &packet)
{
    // Tests this receiver's Id in one data byte and checks the length first, so a missing byte
    // counts as a clear bit. With Id 0x04, a data byte of 0x0C gives true and 0x03 gives false.
    const auto bit = [&](int index) { return HasData(packet, index + 1) && HasBit(packet.GetData(index), GetId()); };
    switch (packet.GetCommand()) {
    case CmdButtonStatus:
        // The first match wins: an Id set in both data 1 and data 2 counts as pressed. When no
        // byte holds the Id, the status stays as it was.
        if (bit(1))
            SetStatus(bsPressed);
        else if (bit(2))
            SetStatus(bsReleased);
        else if (bit(3))
            SetStatus(bsLongPressed);
        break;
    case CmdRfReceiverStatus:
        // Both bytes must be present before either field is touched. Without this check a short
        // packet would make bit(5) false and so switch the program steps on.
        if (!HasData(packet, 6))
            return;
        m_locked = bit(4);
        m_programStepsEnabled = !bit(5);
        Changed();
        break;
    default:
        TChannel::HandlePacket(packet);
        break;
    }
}

// TRFTransmitterCode

std::uint8_t TRFTransmitterCode::GetByte(int index) const
{
    // The test is made on the signed index, since the cast to size_t below would turn -1 into a
    // huge position.
    if (index < 0 || index >= GetLength())
        throw Exception(QStringLiteral("Transmitter code byte %1 out of range").arg(index));
    return m_bytes[static_cast<size_t>(index)];
}

void TRFTransmitterCode::SetByte(int index, std::uint8_t value)
{
    if (index < 0 || index >= GetLength())
        throw Exception(QStringLiteral("Transmitter code byte %1 out of range").arg(index));
    m_bytes[static_cast<size_t>(index)] = value;
}

QString TRFTransmitterCode::ToHexText() const
{
    QStringList parts;
    // Each byte is padded to two digits, so 10 gives "0a" and then "0A". A code of length 0 gives
    // an empty text.
    for (std::uint8_t b : m_bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(','));
}

// TRFTransmitter

TRFTransmitter::TRFTransmitter() : Name(QCoreApplication::translate("TRFTransmitter", "Noname"))
{
}

// TRFTransmitters

TRFTransmitter *TRFTransmitters::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)].get();
}

// Compares kind and code but not the name. The list keeps ownership, so the result is valid only
// until that item is removed or the list is cleared.
TRFTransmitter *TRFTransmitters::Find(const TRFTransmitter &transmitter) const
{
    for (const auto &item : m_items)
        if (item->SameAs(transmitter))
            return item.get();
    return nullptr;
}

// Takes ownership in every case: a refused transmitter is destroyed when the call ends. The null
// test comes first because Find needs an object to compare. For a duplicate, the item already
// listed stays, with its own name.
TRFTransmitter *TRFTransmitters::Add(std::unique_ptr<TRFTransmitter> transmitter)
{
    if (!transmitter || IsFull() || Find(*transmitter))
        return nullptr;
    m_items.push_back(std::move(transmitter));
    // The list holds owning pointers, so this address stays valid when later additions make the
    // vector move its elements.
    return m_items.back().get();
}

void TRFTransmitters::Remove(TRFTransmitter *transmitter)
{
    // Matches by address, not by content: a pointer that isn't in the list removes nothing. After
    // a match the caller's pointer must not be used again.
    std::erase_if(m_items, [&](const auto &item) { return item.get() == transmitter; });
}

// TXRX4

TXRX4::TXRX4()
{
    Init(XRX4);
    SetDynamicAddress(true);
    m_programs = std::make_unique<TProgramCollection>(ProgramStepCapacity);
    m_time = std::make_unique<TTimeCollection>(true);
    // Needs m_programs, in which it registers the receivers as a step type. As a virtual call from
    // a constructor it runs the TXRX4 version, even when a derived class is being built.
    CreateChannels();
    ResetToDefaults();
}

TXRX4::~TXRX4()
{
    // The view and the collections go before the channels.
    m_receivers.reset();
    m_programs.reset();
    m_time.reset();
}

void TXRX4::CreateChannels()
{
    m_hub = Channels().Add(std::make_unique<THub>(&Channels(), 0));
    for (int i = 0; i < ReceiverCount; ++i) {
        // The Ids are 1, 2, 4 and 8, so an Id serves directly as the receiver's mask in packets
        // and memory bytes. The channel index set below counts 1 to 4 instead.
        auto *receiver = Channels().Add(std::make_unique<TRFReceiver>(&Channels(), static_cast<std::uint8_t>(1u << i)));
        receiver->SetChannelIdx(i + 1);
        receiver->SetAddressIdx(0);
        receiver->SetHasFeedback(true);
    }
    // The view starts at 1 to skip the hub, which was added first. Receiver(0) is therefore the
    // channel with Id 1.
    m_receivers = std::make_unique<TRFReceivers>(&Channels(), 1, ReceiverCount);
    m_programs->Group().AddStepType(0, 0, m_receivers.get());
}

void TXRX4::SetBuild(int value)
{
    // A step takes six bytes, so 42 steps from 512 reach 763 and would run into the tail's caption
    // at 704, while 32 end at 703. The cut works one way: setting an older build later doesn't
    // bring the capacity back to 42.
    if (value > LastBuildWithoutTail && m_programs->Steps().GetMaxCount() > TailProgramStepCapacity)
        m_programs->Steps().SetMaxCount(TailProgramStepCapacity);
    TModule::SetBuild(value);
}

void TXRX4::BuildChanged()
{
    TModule::BuildChanged();
    SetCaptionSize(GetBuild() > LastBuildWithoutTail ? CaptionSize : 0);
    // Skipped while the memory is smaller than the full image, so the protected address is used
    // only when it exists.
    if (Memory().GetSize() >= ImageSize)
        Memory().WriteProtect(ProtectedAddress, true);
}

void TXRX4::ModuleTypeReceived(const TPacket &packet)
{
    // Both numbers arrive high byte first: 0x14 and 0x09 in data 5 and 6 give build 0x1409. A
    // packet long enough for the serial number but not for the build still sets the serial number.
    if (HasData(packet, 4))
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
    if (HasData(packet, 7))
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
}

void TXRX4::HandlePacket(const TPacket &packet)
{
    TModule::HandlePacket(packet);
    if (!packet.HasCommand())
        return;
    switch (packet.GetCommand()) {
    case CmdRfReceiverStatus:
        // Data 6 is needed, hence seven bytes. TRFReceiver handles the same command but takes data
        // 4 and 5 for its own state.
        if (GetMainAddress() != TBusAddresses::Unassigned && HasData(packet, ProgramStatusIndex + 1)) {
            ProgramStatusReceived(packet);
            DoChange();
        }
        break;
    case CmdRfCode:
        TransmitterReceived(packet);
        break;
    default:
        break;
    }
}

void TXRX4::TransmitterReceived(const TPacket &packet)
{
    // Needs the kind and four code bytes after data 0, six bytes in all. Once ten transmitters are
    // listed the packet ends here, so neither the event nor DoChange follows.
    if (!HasData(packet, 2 + TRFTransmitter::CodeLength) || m_transmitters.IsFull())
        return;
    auto transmitter = std::make_unique<TRFTransmitter>();
    transmitter->Kind = packet.GetData(1);
    // Memory marks a free record by this kind: such a transmitter could not
    // be kept.
    if (transmitter->Kind == FreeRecord) {
        qCDebug(lcDebugOutput) << "XRX4: transmitter of kind 0xFF ignored";
        return;
    }
    for (int i = 0; i < TRFTransmitter::CodeLength; ++i)
        transmitter->Code.SetByte(i, packet.GetData(2 + i));
    // The result is kept because the event comes first and DoChange last. A handler already finds
    // a new transmitter in the list; a duplicate leaves the list alone and skips DoChange.
    const bool added = m_transmitters.Add(std::move(transmitter)) != nullptr;
    if (OnTransmitterDetected)
        OnTransmitterDetected(this);
    if (added)
        DoChange();
}

void TXRX4::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < ReceiverCount; ++i) {
        TRFReceiver *receiver = Receiver(i);
        // Uses the channel index given in CreateChannels, so the names run from 1 to 4.
        receiver->SetCaption(Translate("Canal %1").arg(receiver->GetChannelIdx()));
        receiver->SetResponseTime(0);
        receiver->SetProgramStepsEnabled(true);
        receiver->SetLocked(false);
        receiver->SetFeedbackDisabled(false);
        // 7 sets all three event bits.
        receiver->SetFeedbackEvents(7);
    }
    m_transmitters.Clear();
}

void TXRX4::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    const TModuleMemory &memory = Memory();
    for (int i = 0; i < ReceiverCount; ++i) {
        TRFReceiver *receiver = Receiver(i);
        const std::uint8_t id = receiver->GetId();
        receiver->SetCaption(memory.ReadString(NameSize * i, NameSize));
        receiver->SetResponseTime(ParseResponseTime(*receiver, memory.GetByte(ResponseTimeAddress + i)));
        // Memory stores "disabled" here and the receiver "enabled", so the bit is inverted. A byte
        // of 0x05 turns the steps off for the receivers with Ids 1 and 4. The feedback byte below
        // is inverted for the opposite reason.
        receiver->SetProgramStepsEnabled(!HasBit(memory.GetByte(StepsDisabledAddress), id));
        receiver->SetLocked(HasBit(memory.GetByte(LockedAddress), id));
        receiver->SetFeedbackDisabled(!HasBit(memory.GetByte(FeedbackEnabledAddress), id));
        // Memory keeps one byte per event with a bit per receiver; this gathers one mask per
        // receiver. For Id 0x02, the bytes 0x02, 0x00 and 0x03 give events 1 and 4, so 5.
        std::uint8_t events = 0;
        for (int bit = 0; bit < 3; ++bit)
            if (HasBit(memory.GetByte(FeedbackEventsAddress + bit), id))
                events |= static_cast<std::uint8_t>(1u << bit);
        receiver->SetFeedbackEvents(events);
    }
    DecodeProgramFlags(*this, memory.GetByte(ProgramFlagsAddress));
    DecodeAlarmTimes(memory, m_programs->Alarm1(), Alarm1Address);
    DecodeAlarmTimes(memory, m_programs->Alarm2(), Alarm2Address);
    LoadActionTable(ActionTableAddress, ActionTableSize);
    DecodeSolarCalendar(memory, m_programs->Calendar(), CalendarAddress, false);
    DecodeProgramSteps(memory, m_programs->Group(), ProgramStepsAddress);

    // The module's memory says which transmitters it knows.
    m_transmitters.Clear();
    // Free records are left out: a packed list.
    memory.DeclareList(TransmittersAddress, TransmitterRecordSize * TransmitterLimit);
    for (int t = 0; t < TransmitterLimit; ++t) {
        const int record = TransmittersAddress + TransmitterRecordSize * t;
        if (memory.GetByte(record) == FreeRecord)
            continue;
        auto transmitter = std::make_unique<TRFTransmitter>();
        transmitter->Kind = memory.GetByte(record);
        for (int i = 0; i < TRFTransmitter::CodeLength; ++i)
            transmitter->Code.SetByte(i, memory.GetByte(record + 1 + i));
        transmitter->Name = memory.ReadString(record + 1 + TRFTransmitter::CodeLength, TRFTransmitter::NameLength);
        // Add refuses a repeated kind and code, so of two equal records only the first is listed.
        m_transmitters.Add(std::move(transmitter));
    }
    // The serial number is written and never read: one value all the same.
    memory.DeclareValue(SerialAddress, 2);

    // In older builds the steps may extend past 704, so a caption read there would be made of step
    // data.
    if (build > LastBuildWithoutTail) {
        SetTerminator(memory.GetByte(TerminatorAddress) != 0);
        const QString caption = memory.ReadString(CaptionAddress, CaptionSize);
        if (!caption.isEmpty())
            SetCaption(caption);
        SetLayer(memory.ReadWordLE(LayerAddress));
    }
}

void TXRX4::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    // Starts the shared mask bytes from zero before the loop puts in each receiver's bits. Run
    // after the loop, it would wipe them.
    for (int address : {StepsDisabledAddress, LockedAddress, ProgramFlagsAddress, FeedbackEnabledAddress,
                        FeedbackEventsAddress, FeedbackEventsAddress + 1, FeedbackEventsAddress + 2})
        memory.WriteFlags(address, 0, {});
    for (int i = 0; i < ReceiverCount; ++i) {
        const TRFReceiver *receiver = Receiver(i);
        const std::uint8_t id = receiver->GetId();
        memory.WriteString(receiver->GetCaption(), NameSize * i, NameSize);
        memory.SetByte(ResponseTimeAddress + i, FormatResponseTime(*receiver));
        PutBit(memory, StepsDisabledAddress, id, !receiver->GetProgramStepsEnabled());
        PutBit(memory, LockedAddress, id, receiver->GetLocked());
        PutBit(memory, FeedbackEnabledAddress, id, !receiver->GetFeedbackDisabled());
        // Spreads the mask back over the three event bytes, the reverse of the loop in
        // DecodeMemory. The shift binds before the &, so events 5 set this receiver's bit at 249
        // and 251 and clear it at 250.
        for (int bit = 0; bit < 3; ++bit)
            PutBit(memory, FeedbackEventsAddress + bit, id, (receiver->GetFeedbackEvents() >> bit & 1) != 0);
    }
    memory.SetByte(ProgramFlagsAddress, EncodeProgramFlags(*this));
    EncodeAlarmTimes(memory, m_programs->Alarm1(), Alarm1Address);
    EncodeAlarmTimes(memory, m_programs->Alarm2(), Alarm2Address);
    SaveActionTable(ActionTableAddress, ActionTableSize);
    EncodeSolarCalendar(memory, m_programs->Calendar(), CalendarAddress, false);
    EncodeProgramSteps(memory, m_programs->Group(), ProgramStepsAddress);
    const int count = std::min(m_transmitters.GetCount(), TransmitterLimit);
    // The transmitters are a packed list (free records skipped): one field.
    memory.LinkField(TransmittersAddress, TransmittersAddress + TransmitterRecordSize * TransmitterLimit - 1);
    for (int t = 0; t < count; ++t) {
        const TRFTransmitter *transmitter = m_transmitters.GetItem(t);
        // The list position becomes the record number, so gaps close up: transmitters read from
        // records 0 and 2 are written to records 0 and 1.
        const int record = TransmittersAddress + TransmitterRecordSize * t;
        memory.SetByte(record, transmitter->Kind);
        for (int i = 0; i < TRFTransmitter::CodeLength; ++i)
            memory.SetByte(record + 1 + i, transmitter->Code.GetByte(i));
        memory.WriteString(transmitter->Name, record + 1 + TRFTransmitter::CodeLength, TRFTransmitter::NameLength);
    }
    memory.SetByte(ConstantAddress, ConstantValue);
    memory.SetByte(MainAddressAddress, GetMainAddress());
    // High byte first, unlike the layer: serial 0x1234 puts 0x12 at 254 and 0x34 at 255.
    memory.WriteWordBE(SerialAddress, GetSerial());

    // Must be the same test as in DecodeMemory. In an older build the caption would overwrite the
    // steps from the 33rd on, which begin at 704.
    if (build > LastBuildWithoutTail) {
        memory.SetByte(TerminatorAddress, GetTerminator() ? 1 : 0);
        memory.WriteString(GetCaption(), CaptionAddress, CaptionSize);
        // Two zero bytes before the layer: no value, each its own field.
        memory.SetByte(LayerAddress - 2, 0);
        memory.SetByte(LayerAddress - 1, 0);
        memory.WriteWordLE(LayerAddress, GetLayer());
    }
}

void SendRfLearnMode(TXRX4 &module)
{
    // Only sends the request. A learnt transmitter comes back later as a CmdRfCode packet and
    // enters the list through TransmitterReceived.
    module.SendPacket(MakeFrame(ppLow, module.GetMainAddress(), {CmdRfLearningMode, 0x01}));
}
