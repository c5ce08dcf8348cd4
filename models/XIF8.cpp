/*
 * Turns bus frames into sensor states, links remote control codes to push buttons and converts
 * both to and from the module's memory image. The sensors are channels owned by the module, while
 * a slot holds a bare pointer to a button that may belong to another module. SetPushButton
 * therefore registers the module for a notice when the button goes away, and ChannelFreed clears
 * the affected slots. DecodeMemory finds the buttons again by address and Id, and EncodeMemory
 * writes those two bytes back from the linked button. The constructor must create the sensors
 * before the slots, because the first slots are linked to them.
 */
#include "models/XIF8.h"

#include "bus/BusCommands.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/Capabilities.h"
#include "core/Frame.h"
#include "core/ModuleInfo.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace {

constexpr int NameSize = 16;
// The 40 records of 3 bytes fill 128 to 247: slot 39 starts at 128 + 3 * 39 = 245, so one more
// slot would run into byte 248.
constexpr int SlotsAddress = 128;
constexpr int SlotSize = 3;
constexpr int FeedbackAddress = 250; // 250 normal, 251 slow, 252 fast
constexpr int MainAddressAddress = 253;
constexpr int SerialAddress = 254;
constexpr std::uint8_t Unlinked = 0xFF;

// The position in this array is the offset from FeedbackAddress in both DecodeMemory and
// EncodeMemory, so the order must match the bytes 250, 251 and 252.
constexpr TFeedbackType FeedbackKinds[] = {pftNormal, pftSlow, pftFast};

bool Bit(std::uint8_t value, std::uint8_t id)
{
    return (value & id) != 0;
}

} // namespace

// TIrSensor

void TIrSensor::HandlePacket(const TPacket &packet)
{
    // TXIF8::HandlePacket applies this command to the sensors itself, so the channel leaves it
    // alone and the status is not worked out twice.
    if (packet.HasCommand() && packet.GetCommand() == CmdButtonStatus)
        return;
    TPushButton::HandlePacket(packet);
}

// TIrButton

TIrButton::~TIrButton()
{
    // Goes through SetPushButton so that the module can withdraw its notification. The module and
    // its slot list must still be intact at this point.
    SetPushButton(nullptr);
}

// Linking the same button again changes nothing and keeps the response byte. A different button
// resets that byte to 0x05, so a caller that wants to restore a stored byte has to set it after
// this call, as DecodeMemory does.
void TIrButton::SetPushButton(TPushButton *button)
{
    if (button == m_pushButton)
        return;
    TPushButton *old = m_pushButton;
    // The new pointer must be in place before Unwatch runs. Unwatch searches the slots for
    // remaining links to the old button and would otherwise find this slot and keep the
    // notification.
    m_pushButton = button;
    m_responseByte = NeutralResponseByte;
    if (m_module) {
        if (old)
            m_module->Unwatch(old);
        if (button)
            m_module->Watch(button);
    }
}

// TIrButtons

TIrButton *TIrButtons::GetButton(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)].get();
}

TIrButton *TIrButtons::Add(int index)
{
    m_items.push_back(std::make_unique<TIrButton>(m_module, index, false));
    return m_items.back().get();
}

void TIrButtons::Clear()
{
    // Unlinking makes Unwatch walk this same list, so all links are undone before an element is
    // freed. The slot destructors then find a null pointer and return early.
    for (const auto &slot : m_items)
        slot->SetPushButton(nullptr);
    m_items.clear();
}

// Fixed slots are passed over, so on a newly built module the first call gives slot 8. There is no
// check for duplicates: a button assigned twice takes two slots.
int TIrButtons::AssignFree(TPushButton *button)
{
    for (const auto &slot : m_items)
        if (!slot->GetFixed() && !slot->GetPushButton()) {
            slot->SetPushButton(button);
            return slot->GetIndex();
        }
    return -1;
}

// TXIF8

TXIF8::TXIF8()
{
    Init(XIF8);
    for (int i = 0; i < SensorCount; ++i) {
        // Sensor i has the single-bit Id 1 << i, from 0x01 to 0x80. Status frames and feedback
        // masks are tested against this same bit.
        auto *sensor = Channels().Add(std::make_unique<TIrSensor>(&Channels(), static_cast<std::uint8_t>(1u << i)));
        sensor->SetChannelIdx(i + 1);
        sensor->SetCaptionSize(16);
        sensor->SetAddressIdx(0);
    }
    // Needed before the slot loop, because Sensor() reads through m_sensors.
    m_sensors = std::make_unique<TIrSensors>(&Channels(), 0, SensorCount - 1);
    for (int s = 0; s < SlotCount; ++s) {
        TIrButton *slot = m_buttons.Add(s);
        if (s < SensorCount) {
            slot->SetFixed(true);
            slot->SetPushButton(Sensor(s));
        }
    }
    SetDynamicAddress(true);
    // Comes last because it walks both the sensors and the slots.
    ResetToDefaults();
}

TXIF8::~TXIF8()
{
    // The slots let go of their buttons before the channels go.
    m_buttons.Clear();
    m_sensors.reset();
}

void TXIF8::Watch(TPushButton *button)
{
    button->FreeNotification(this);
}

void TXIF8::Unwatch(TPushButton *button)
{
    // Several slots may link one button. If sensor 0 sits in slots 0 and 12, unlinking slot 12
    // must leave the notification in place for slot 0.
    const bool stillLinked = std::any_of(m_buttons.begin(), m_buttons.end(),
                                         [&](const auto &slot) { return slot->GetPushButton() == button; });
    if (!stillLinked)
        button->RemoveFreeNotification(this);
}

void TXIF8::ChannelFreed(TChannel *channel)
{
    TModule::ChannelFreed(channel);
    // Forget is used instead of SetPushButton, which would call RemoveFreeNotification on a button
    // that is being destroyed. The search does not stop at the first match, since a button can be
    // in several slots.
    for (const auto &slot : m_buttons)
        if (slot->GetPushButton() == channel)
            slot->Forget();
}

void TXIF8::DropReferencesTo(const TModule &removed)
{
    TModule::DropReferencesTo(removed);
    // Without this return the module would match as the parent of its own sensors, and the fixed
    // slots would lose their links.
    if (&removed == this)
        return;
    for (const auto &slot : m_buttons)
        if (slot->GetPushButton() && slot->GetPushButton()->GetParent() == &removed)
            slot->SetPushButton(nullptr);
}

void TXIF8::ModuleTypeReceived(const TPacket &packet)
{
    // Both numbers arrive high byte first: 0x12 and 0x34 give build 4660. A frame too short for
    // the build can still supply the serial number.
    if (HasData(packet, 7))
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
    if (HasData(packet, 4))
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
}

void TXIF8::HandlePacket(const TPacket &packet)
{
    if (!packet.HasCommand()) {
        TModule::HandlePacket(packet);
        return;
    }
    switch (packet.GetCommand()) {
    case CmdButtonStatus:
        if (GetMainAddress() == TBusAddresses::Unassigned)
            return;
        // For each sensor the first mask naming it wins, in the order pressed, released, long
        // pressed. With data 1 = 0x01, data 2 = 0x02 and data 3 = 0x01, sensor 0 becomes pressed,
        // sensor 1 released, and the others keep their status. A mask the frame lacks counts as
        // not naming the sensor.
        for (int i = 0; i < SensorCount; ++i) {
            TIrSensor *sensor = Sensor(i);
            const auto has = [&](int index) {
                return HasData(packet, index + 1) && Bit(packet.GetData(index), sensor->GetId());
            };
            if (has(1))
                sensor->SetStatus(bsPressed);
            else if (has(2))
                sensor->SetStatus(bsReleased);
            else if (has(3))
                sensor->SetStatus(bsLongPressed);
        }
        break;
    case CmdIrModuleStatus:
        ModuleStatusReceived(packet);
        break;
    default:
        TModule::HandlePacket(packet);
        break;
    }
}

void TXIF8::ModuleStatusReceived(const TPacket &packet)
{
    if (!HasData(packet, 2))
        return;
    // Unlike a button status frame, this one sets all eight sensors: 0x05 makes sensors 0 and 2
    // long pressed and the other six released.
    for (int i = 0; i < SensorCount; ++i) {
        TIrSensor *sensor = Sensor(i);
        sensor->SetStatus(Bit(packet.GetData(1), sensor->GetId()) ? bsLongPressed : bsReleased);
    }
}

void TXIF8::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < SensorCount; ++i) {
        TIrSensor *sensor = Sensor(i);
        sensor->InitCaption(QCoreApplication::translate("TXIF8", "Canal %1").arg(sensor->GetChannelIdx()));
        sensor->SetResponseTime(0);
        sensor->Feedback = TFeedbackTypes{pftNormal, pftSlow, pftFast};
        sensor->Actions().ClearSubjectActions();
    }
    // The fixed slots keep the sensors they got in the constructor.
    for (const auto &slot : m_buttons)
        if (!slot->GetFixed())
            slot->SetPushButton(nullptr);
}

void TXIF8::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    const TModuleMemory &memory = Memory();
    for (int i = 0; i < SensorCount; ++i)
        Sensor(i)->SetCaption(memory.ReadString(NameSize * i, NameSize));
    for (const auto &slot : m_buttons) {
        const int record = SlotsAddress + SlotSize * slot->GetIndex();
        if (slot->GetFixed()) {
            // The slot of an own sensor holds that sensor's response time;
            // the address and Id after it, which name the sensor, are
            // written and never read: one value of their own.
            memory.DeclareValue(record + 1, 2);
            if (TPushButton *own = slot->GetPushButton())
                own->SetResponseTime(ParseResponseTime(*own, memory.GetByte(record)));
            continue;
        }
        // The old link goes first, so an empty or unresolved record leaves the slot unlinked.
        slot->SetPushButton(nullptr);
        memory.DeclareRecord(record, SlotSize);
        const std::uint8_t address = memory.GetByte(record + 1);
        // The address byte alone decides whether the slot is empty; the response byte and the Id
        // are not looked at.
        if (address == Unlinked)
            continue;
        // Only a push button of the project can take the code.
        auto *button = dynamic_cast<TPushButton *>(FindInitiator(address, memory.GetByte(record + 2)));
        // Linking resets the response byte, so the stored one is set afterwards. If the cast gave
        // null the slot stays unlinked, and the next EncodeMemory writes FF FF FF to this record.
        slot->SetPushButton(button);
        if (button)
            slot->SetResponseByte(memory.GetByte(record));
    }
    for (int i = 0; i < SensorCount; ++i) {
        TIrSensor *sensor = Sensor(i);
        // Cleared first so that kinds without a bit in the image disappear. For sensor 2, Id 0x04,
        // the bytes 0x04, 0x00, 0x04 give normal and fast.
        sensor->Feedback = {};
        for (int kind = 0; kind < 3; ++kind)
            if (Bit(memory.GetByte(FeedbackAddress + kind), sensor->GetId()))
                sensor->Feedback.Include(FeedbackKinds[kind]);
    }
    // The serial number after the main address is written and never read:
    // one value all the same.
    memory.DeclareValue(SerialAddress, 2);
}

// The slot must be linked, as its button is dereferenced unchecked. A button whose level cannot be
// turned into a byte does not stop the encoding: the cause is logged and the slot's own byte is
// returned.
std::uint8_t TXIF8::SlotResponseByte(const TIrButton &slot) const
{
    const TPushButton &button = *slot.GetPushButton();
    const TModule *owner = button.GetParent();
    QString reason;
    if (!owner) {
        reason = QStringLiteral("belongs to no module");
    } else if (!HasResponseTimeTable(owner->GetTypeId())) {
        reason = QStringLiteral("has no response-time byte on a %1").arg(ModuleInfos[owner->GetTypeId()].GetName());
    } else {
        // A level that type cannot store (a disabled first-generation button).
        try {
            return FormatResponseTime(button);
        } catch (const Exception &e) {
            reason = e.Message();
        }
    }
    qCDebug(lcDebugOutput).noquote() << QStringLiteral("%1 - code slot %2: button %3 at %4 %5; the slot keeps 0x%6")
                                            .arg(GetFullCaption())
                                            .arg(slot.GetIndex())
                                            .arg(button.GetChannelIdx())
                                            .arg(AddressToStr(button.GetAddress()), reason)
                                            .arg(slot.GetResponseByte(), 2, 16, QLatin1Char('0'));
    return slot.GetResponseByte();
}

void TXIF8::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    for (int i = 0; i < SensorCount; ++i)
        memory.WriteString(Sensor(i)->GetCaption(), NameSize * i, NameSize);
    for (const auto &slot : m_buttons) {
        const int record = SlotsAddress + SlotSize * slot->GetIndex();
        if (const TPushButton *button = slot->GetPushButton()) {
            memory.SetByte(record, SlotResponseByte(*slot));
            memory.SetByte(record + 1, button->GetAddress());
            memory.SetByte(record + 2, button->GetId());
            if (slot->GetFixed()) {
                // An own sensor's response time is a value of its own; the
                // address and Id name the sensor.
                memory.LinkField(record + 1, record + 2);
            } else {
                // The slot names its button and keeps its response: one field.
                memory.LinkField(record, record + SlotSize - 1);
            }
        } else {
            // The 0xFF in the address byte is what DecodeMemory recognises as an empty slot.
            memory.WriteBytes(record, std::array<std::uint8_t, SlotSize>{Unlinked, Unlinked, Unlinked});
        }
    }
    memory.SetByte(248, 0);
    memory.SetByte(249, 0x80);
    // Turns the per-sensor sets into one mask per kind: if sensors 0 and 3 have slow feedback,
    // byte 251 becomes 0x01 | 0x08 = 0x09.
    for (int kind = 0; kind < 3; ++kind) {
        std::uint8_t mask = 0;
        for (int i = 0; i < SensorCount; ++i)
            if (Sensor(i)->Feedback.Contains(FeedbackKinds[kind]))
                mask |= Sensor(i)->GetId();
        memory.SetByte(FeedbackAddress + kind, mask);
    }
    memory.SetByte(MainAddressAddress, GetMainAddress());
    memory.WriteWordBE(SerialAddress, GetSerial());
}
