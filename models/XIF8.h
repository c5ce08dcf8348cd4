#pragma once

// The infrared receiver XIF8: eight infrared sensor channels on the main
// address and forty code slots. Each slot links one code of the remote
// control to a push button: slots 0-7 are fixed to the module's own sensors,
// slots 8-39 may name a push button of any module of the project.
//
// Image (256 bytes):
//   0-127   sensor names, 16 characters at 16·i
//   128     code slot s at 128 + 3·s: response-time byte of the linked
//           button (by its module's type), its bus address, its Id;
//           FF FF FF when unlinked. A button whose module type has no
//           response-time byte (a relay's local button, a thermostat's
//           output) keeps the byte the slot held.
//   248     0; 249 0x80
//   250-252 feedback normal, slow, fast (bit i: sensor i)
//   253     main address; 254/255 serial (written, not read)

#include "core/Module.h"
#include "core/PushButton.h"
#include "models/ModelRegistry.h"
#include "models/TypedSubChannels.h"

#include <memory>
#include <vector>

class TXIF8;

// An infrared sensor: a push button with LED feedback kinds.
class TIrSensor : public TPushButton
{
public:
    TIrSensor(TChannels *owner, std::uint8_t id) : TPushButton(owner, id) {}

    TFeedbackTypes Feedback{pftNormal, pftSlow, pftFast};

    // The module sets the status from 0x00 and 0xEB/0xED; other frames as a push button.
    void HandlePacket(const TPacket &packet) override;
};

using TIrSensors = TTypedSubChannels<TIrSensor>;

// One code slot of the remote control.
class TIrButton
{
public:
    TIrButton(TXIF8 *module, int index, bool fixed) : m_module(module), m_index(index), m_fixed(fixed) {}
    // Unlinks.
    ~TIrButton();
    TIrButton(const TIrButton &) = delete;
    TIrButton &operator=(const TIrButton &) = delete;

    int GetIndex() const { return m_index; }
    bool GetFixed() const { return m_fixed; }
    void SetFixed(bool value) { m_fixed = value; }
    TPushButton *GetPushButton() const { return m_pushButton; }
    // Links the slot; the module is told when the button goes away and the
    // slot then reads unlinked. Nil unlinks. Linking another button gives
    // the slot the neutral response-time byte.
    void SetPushButton(TPushButton *button);
    // The linked button was destroyed: forget it.
    void Forget() { m_pushButton = nullptr; }

    // The slot's own response-time byte, as read from the image (or the
    // neutral byte of a new link): written back for a button whose module
    // type has no response-time byte of its own.
    std::uint8_t GetResponseByte() const { return m_responseByte; }
    void SetResponseByte(std::uint8_t value) { m_responseByte = value; }
    // Level 0 of the receiver's own response-time bytes.
    static constexpr std::uint8_t NeutralResponseByte = 0x05;

private:
    TXIF8 *m_module;
    int m_index;
    bool m_fixed;
    TPushButton *m_pushButton = nullptr;
    std::uint8_t m_responseByte = NeutralResponseByte;
};

// The module's slots, in index order.
class TIrButtons
{
public:
    explicit TIrButtons(TXIF8 *module) : m_module(module) {}
    ~TIrButtons() { Clear(); }
    TIrButtons(const TIrButtons &) = delete;
    TIrButtons &operator=(const TIrButtons &) = delete;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    TIrButton *GetButton(int index) const;
    // A new unlinked slot that is not fixed, appended.
    TIrButton *Add(int index);
    // Links the first slot that is neither fixed nor linked; its index, or
    // -1 when there is none.
    int AssignFree(TPushButton *button);
    // Unlinks every slot while the list is whole, then frees them.
    void Clear();

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    TXIF8 *m_module;
    std::vector<std::unique_ptr<TIrButton>> m_items;
};

class TXIF8 : public TModule
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "one layout"}};
    static constexpr int ImageSize = 256;
    static constexpr int SensorCount = 8;
    static constexpr int SlotCount = 40;

    TXIF8();
    ~TXIF8() override;

    TIrSensors &IrSensors() const { return *m_sensors; }
    TIrSensor *Sensor(int index) const { return m_sensors->GetItem(index); }
    TIrButtons &IrButtons() { return m_buttons; }
    const TIrButtons &IrButtons() const { return m_buttons; }

    int GetMemorySize() const override { return ImageSize; }
    void ModuleTypeReceived(const TPacket &packet) override;
    // 0x00 sensor status (not while the main address is 0xFF), 0xEB status.
    void HandlePacket(const TPacket &packet) override;
    // Each sensor long pressed when data 1 has its Id bit, else released.
    void ModuleStatusReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

    // Slots linked to a button that goes away read unlinked.
    void ChannelFreed(TChannel *channel) override;
    void DropReferencesTo(const TModule &removed) override;

private:
    friend class TIrButton;
    // A slot links or unlinks Button: the module asks to be told when it
    // goes, as long as one slot links it.
    void Watch(TPushButton *button);
    void Unwatch(TPushButton *button);
    // Byte 0 of a linked slot's record.
    std::uint8_t SlotResponseByte(const TIrButton &slot) const;

    std::unique_ptr<TIrSensors> m_sensors;
    TIrButtons m_buttons{this};
};
