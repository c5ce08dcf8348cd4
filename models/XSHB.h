#pragma once

// Second-generation blind modules: XSH1B and XSH1C (one blind, 384 bytes)
// and XSH2B (two blinds, 512 bytes). Besides the blinds they carry a hub for
// module-level actions, two alarm clocks, a solar calendar, the module clock,
// sunrise and sunset offsets and LED feedback.
//
// Memory (i = blind 0 or 1; module values the encoder copies per blind are
// read from blind 0's copy):
//   0 + 16i     caption of blind i (16)
//   32 + 3i     Timeout; 33 + 3i, 34 + 3i its speed word, low byte first (written only)
//   38 + i, 40 + i, 42 + i   Unwind, Collapse, SlatsRotateTime (a 255 reads as 0;
//                            SlatsRotateTime from build 6153)
//   60 + 8i     from build 5129: FF FF layer-low layer-high FF FF FF FF
//   76          from build 5129: module caption (64)
//   140 + 2i, 141 + 2i       sunrise and sunset offsets
//   144/146/148/150 + 8i     offsets of alarm 1 wake-up and bed time, alarm 2 wake-up and bed time
//   160 + 8i, 164 + 8i       alarm 1 and alarm 2 times
//   176         solar calendar (52, narrow layout)
//   228         from build 6452: LedFeedback (0xFF on, 0x00 off)
//   229         from build 5129: terminator (1 on)
//   244 + 2i    Mode of blind i; 245 + 2i the program flags
//   256 + 128i  5-byte action records of blind i and of the hub, ended by 0xFF
// Bytes 228 to 244, 246 and 248 to 255 are never written to the module (228
// is, from build 6452): the blind mode reaches it by command.

#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/SolarCalendar.h"
#include "models/Blind.h"
#include "models/ModelRegistry.h"

#include <iterator>
#include <memory>
#include <span>

// What a build stores beyond the fields every build has.
struct TXSHBLayout
{
    bool LayerAndCaption; // layer block, module caption and terminator
    bool SlatsMode;       // SlatsRotateTime of each blind
    bool LedFeedback;     // byte 228, writable
};

class TXSHB : public TModule, public IClockAlarms, public ISunriseSunset, public ITime
{
public:
    // Records of one blind's action block: 5 bytes each, 25 in a block.
    static constexpr int RecordSize = 5;
    static constexpr int BlockSize = 128;

    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "timing, clocks and actions"},
        {5129, "layer, module caption and terminator"},
        {6153, "slats mode"},
        {6452, "LED feedback"},
    };
    static constexpr TXSHBLayout Layouts[] = {
        {false, false, false},
        {true, false, false},
        {true, true, false},
        {true, true, true},
    };
    static_assert(std::size(BuildLayouts) == std::size(Layouts));

    ~TXSHB() override;

    THub *Hub() const { return m_hub; }
    TBlinds_V2 &Blinds() { return *m_blinds; }
    const TBlinds_V2 &Blinds() const { return *m_blinds; }

    // Minutes, stored as one byte each.
    int GetSunriseOffset() const { return m_sunriseOffset; }
    void SetSunriseOffset(int value) { m_sunriseOffset = value; }
    int GetSunsetOffset() const { return m_sunsetOffset; }
    void SetSunsetOffset(int value) { m_sunsetOffset = value; }
    // The blind's LED is lit at positions 0 % and 100 %.
    bool GetLedFeedback() const { return m_ledFeedback; }
    void SetLedFeedback(bool value) { m_ledFeedback = value; }

    TAlarm &GetAlarm1() override { return m_alarm1; }
    TAlarm &GetAlarm2() override { return m_alarm2; }
    TSolarCalendar &GetSolarCalendar() override { return m_calendar; }
    TTimeCollection &GetTime() override { return m_time; }

    // [0xB3, Id, Mode] to the blind's address.
    static void SendBlindMode(TBlind_V2 &blind);

    // The bytes 228-244, 246 and 248-255 are the module's own; of them the
    // mode bytes (244 + 2i) and, with the layer layout, the terminator (229)
    // hold the model's values in the image, as the modes reach the module
    // by command. The caption takes 64 characters with the layer layout,
    // any length before it.
    void BuildChanged() override;
    // A blind status of the first blind also reports the alarm and sunrise
    // and sunset switches (data byte 7).
    void HandlePacket(const TPacket &packet) override;
    // Serial number from data bytes 2 and 3, build from 5 and 6.
    void ModuleTypeReceived(const TPacket &packet) override;
    // One blind's block (Actions is the blind's list). Reading clears the
    // blind's own actions and adds each record to the blind, or to the hub
    // for a module-level action; records whose initiator or action code is
    // unknown are logged and skipped. Writing puts the blind's actions and
    // then the hub's into the block, as many as fit; the rest is logged
    // and the answer is false.
    void LoadActionRecords(TChannelActions &actions, int address, int size) override;
    bool SaveActionRecords(TChannelActions &actions, int address, int size) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    // Inherited, then the mode of each blind.
    void AfterLoad() override;
    // Inherited, then the clock request.
    void RequestStatus() override;

    // The second parameter of these action codes is a blind position.
    static bool IsPositionAction(int code);

protected:
    TXSHB();
    // The family set-up, run by the most-derived constructor.
    void Create(int blindCount, TModuleType typeId);

private:
    const TXSHBLayout &Layout(int build) const { return Layouts[LayoutIndexOf(BuildLayouts, build)]; }
    // The record Action takes in the block of Actions' blind (a position
    // through that blind's delays).
    static TRawMemory BlockRecord(const TChannelActions &actions, const TChannelAction &action);
    // How many of its actions and the hub's the block of Actions' blind
    // writes Record for.
    int BlockHolds(const TChannelActions &actions, const TRawMemory &record) const;

    int m_sunriseOffset = 0;
    int m_sunsetOffset = 0;
    bool m_ledFeedback = true;
    TAlarm m_alarm1;
    TAlarm m_alarm2;
    TSolarCalendar m_calendar;
    TTimeCollection m_time{true};
    THub *m_hub = nullptr;
    std::unique_ptr<TBlinds_V2> m_blinds;
    int m_blindCount = 0; // known before the channels exist (BuildChanged runs from Init)
};

class TXSH1B : public TXSHB
{
public:
    TXSH1B() { Create(1, XSH1B); }
    int GetMemorySize() const override { return 384; }

protected:
    // For a derived model that runs the set-up itself.
    struct TNoSetUp
    {
    };
    explicit TXSH1B(TNoSetUp) {}
};

class TXSH1C : public TXSH1B
{
public:
    TXSH1C() : TXSH1B(TNoSetUp{}) { Create(1, XSH1C); }
};

class TXSH2B : public TXSHB
{
public:
    TXSH2B() { Create(2, XSH2B); }
    int GetMemorySize() const override { return 512; }
};
