#pragma once

// The four-channel RF receiver XRX4: a hub and four receiver channels on the
// main address, programs, a clock, an action table and up to ten learnt
// radio transmitters kept in module memory.
//
// Image (768 bytes):
//   0-63    receiver names, 16 characters at 16·i
//   64-67   response-time byte of receiver i; 68 write-protected
//   69      program steps disabled, 70 locked (a bit per receiver Id)
//   71      program flags; 72, 76 alarm clocks 1 and 2
//   80      ten transmitter records of 16 bytes: kind, code (4), name (11);
//           a first byte 0xFF marks a free record
//   248     LED feedback enabled; 249-251 feedback event bits 0-2 (per Id)
//   252     30; 253 main address; 254/255 serial (written, not read)
//   256-307 solar calendar, narrow layout; 308-507 action table (40 records)
//   512     program steps: 42, or 32 once a build above 0x1408 was set
// Above build 0x1408: 243 terminator, 244/245 zero, 246 layer (low byte
// first), 704 module caption (64 characters; an empty one keeps the caption).

#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "models/ModelRegistry.h"
#include "models/TypedSubChannels.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class THub;

// One receiver channel: a radio button the module learnt, reported like a
// push button; it is also the subject of the module's actions.
class TRFReceiver : public TChannel,
                    public IButtonStatus,
                    public IResponseTime,
                    public ILedFeedback,
                    public ISimulatableInput,
                    public IChannelProgramSteps,
                    public ILockable
{
public:
    TRFReceiver(TChannels *owner, std::uint8_t id);

    TPushButtonStatus GetStatus() const { return m_status; }
    // Stores it and notifies only when it differs.
    void SetStatus(TPushButtonStatus value);
    TPushButtonStatus GetButtonStatus() const override { return m_status; }
    bool IsActive() const override { return m_status == bsPressed || m_status == bsLongPressed; }

    std::uint8_t GetResponseTime() const override { return m_responseTime; }
    void SetResponseTime(std::uint8_t level) override { m_responseTime = level; }

    bool GetFeedbackDisabled() const override { return m_feedbackDisabled; }
    void SetFeedbackDisabled(bool value) override { m_feedbackDisabled = value; }
    std::uint8_t GetFeedbackEvents() const override { return m_feedbackEvents; }
    void SetFeedbackEvents(std::uint8_t value) override { m_feedbackEvents = value & 0x07; }
    bool GetHasFeedback() const override { return m_hasFeedback; }
    void SetHasFeedback(bool value) override { m_hasFeedback = value; }

    bool GetProgramStepsEnabled() const override { return m_programStepsEnabled; }
    void SetProgramStepsEnabled(bool value) { m_programStepsEnabled = value; }
    bool SupportsProgramSteps() const override { return true; }
    bool GetLocked() const override { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }

    // 0x00 button status (pressed, else released, else long pressed by the
    // Id bits of data 1, 2, 3); 0xB4 receiver status (locked from data 4,
    // program steps disabled from data 5), then the change notification.
    void HandlePacket(const TPacket &packet) override;

private:
    TPushButtonStatus m_status = bsReleased;
    std::uint8_t m_responseTime = 0;
    bool m_programStepsEnabled = true;
    bool m_locked = false;
    bool m_feedbackDisabled = false;
    std::uint8_t m_feedbackEvents = 7;
    bool m_hasFeedback = true;
};

using TRFReceivers = TTypedSubChannels<TRFReceiver>;

// The code a transmitter sends: a byte array of a length fixed at creation.
class TRFTransmitterCode
{
public:
    explicit TRFTransmitterCode(int length = 4) : m_bytes(static_cast<size_t>(length < 0 ? 0 : length), 0) {}

    int GetLength() const { return static_cast<int>(m_bytes.size()); }
    // Raise an Exception for an index outside the code.
    std::uint8_t GetByte(int index) const;
    void SetByte(int index, std::uint8_t value);
    bool Equals(const TRFTransmitterCode &other) const { return m_bytes == other.m_bytes; }
    // "0A,1B,2C,3D".
    QString ToHexText() const;

private:
    std::vector<std::uint8_t> m_bytes;
};

// A learnt radio transmitter.
class TRFTransmitter
{
public:
    static constexpr int CodeLength = 4;
    // The most characters of Name the module keeps; the rest is not written.
    static constexpr int NameLength = 11;

    TRFTransmitter();

    QString Name;
    std::uint8_t Kind = 0;
    TRFTransmitterCode Code{CodeLength};

    // Same kind and the same code.
    bool SameAs(const TRFTransmitter &other) const { return Kind == other.Kind && Code.Equals(other.Code); }
};

// The learnt transmitters, each listed once, at most Limit of them.
class TRFTransmitters
{
public:
    explicit TRFTransmitters(int limit) : m_limit(limit) {}

    int GetLimit() const { return m_limit; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsFull() const { return GetCount() >= m_limit; }
    // Raises an Exception for an index outside the list.
    TRFTransmitter *GetItem(int index) const;
    // The listed transmitter the same as Transmitter, or nil.
    TRFTransmitter *Find(const TRFTransmitter &transmitter) const;
    // Appends it unless the same one is listed or the list is full; the
    // listed transmitter, or nil when it was not taken.
    TRFTransmitter *Add(std::unique_ptr<TRFTransmitter> transmitter);
    // Removes and frees it.
    void Remove(TRFTransmitter *transmitter);
    void Clear() { m_items.clear(); }

private:
    int m_limit;
    std::vector<std::unique_ptr<TRFTransmitter>> m_items;
};

class TXRX4 : public TModule, public ITime, public IPrograms
{
public:
    static constexpr int LastBuildWithoutTail = 0x1408;
    static constexpr TBuildLayout BuildLayouts[] = {{0, "42 steps"}, {LastBuildWithoutTail + 1, "tail at 243, 32 steps"}};
    static constexpr int ImageSize = 768;
    static constexpr int ReceiverCount = 4;
    static constexpr int TransmitterLimit = 10;
    static constexpr int ProgramStepCapacity = 42;
    static constexpr int TailProgramStepCapacity = 32;
    static constexpr int ProgramStatusIndex = 6;

    TXRX4();
    ~TXRX4() override;

    THub &Hub() const { return *m_hub; }
    TRFReceivers &Receivers() const { return *m_receivers; }
    TRFReceiver *Receiver(int index) const { return m_receivers->GetItem(index); }
    TRFTransmitters &Transmitters() { return m_transmitters; }
    const TRFTransmitters &Transmitters() const { return m_transmitters; }

    TTimeCollection &GetTime() override { return *m_time; }
    TProgramCollection &GetPrograms() override { return *m_programs; }
    int GetProgramStatusIndex() const override { return ProgramStatusIndex; }

    int GetMemorySize() const override { return ImageSize; }
    // Above 0x1408 the module keeps 32 program steps (the rest are dropped).
    void SetBuild(int value) override;
    // Write-protects the module's own byte; the caption takes the tail's 64
    // characters above 0x1408, any length below.
    void BuildChanged() override;
    void ModuleTypeReceived(const TPacket &packet) override;
    // 0xB4: the program bits of data 6 (not while the main address is
    // 0xFF); 0xB6: a transmitter the module learnt.
    void HandlePacket(const TPacket &packet) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

    // A transmitter was reported by the module (0xB6), also one already listed.
    std::function<void(TXRX4 *sender)> OnTransmitterDetected;

protected:
    // The hub, the four receivers, their view and their program-step type.
    virtual void CreateChannels();

private:
    void TransmitterReceived(const TPacket &packet);

    std::unique_ptr<TProgramCollection> m_programs;
    std::unique_ptr<TTimeCollection> m_time;
    TRFTransmitters m_transmitters{TransmitterLimit};
    THub *m_hub = nullptr;
    std::unique_ptr<TRFReceivers> m_receivers;
};

// [0xB5, 0x01] to the module: it learns the next transmitter it hears.
void SendRfLearnMode(TXRX4 &module);
