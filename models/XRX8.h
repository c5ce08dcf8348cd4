#pragma once

// The eight-channel RF receiver XRX8: a hub and eight second-generation
// buttons on the main address (the radio buttons it learnt), programs, a
// clock, a 51-record action table and a learn mode driven by command 0xB5,
// whose progress the module reports in data byte 7 of its status 0xED.
//
// Image (1024 bytes):
//   0-173   push-button settings block, bit-mask layout; 138-146 write-protected
//   147     program flags; 148, 152 alarm clocks 1 and 2
//   174     long-pressed time byte; 175 long-pressed delay byte
//   176-227 solar calendar, narrow layout
//   248     terminator; 249-255 write-protected (not written)
//   256-510 action table (51 records); 512-955 program steps (74)
//   956/957 zero; 958 layer (low byte first); 960 module caption (64
//           characters; an empty one gives the model name)

#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "core/PushButton.h"
#include "models/ModelRegistry.h"

#include <cstdint>
#include <functional>
#include <memory>

class THub;

// Learn states: idle; learning on the learn channel; learning left (the
// module reported 9); erasing every transmitter (it reported 10).
enum TRfLearnState : std::uint8_t { rlIdle, rlLearning, rlLeft, rlErasing };

class TXRX8 : public TModule,
              public IDualModeLongPressedTime,
              public IModuleLongPressedDelay,
              public IPrograms,
              public ITime
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "one layout"}};
    static constexpr int ImageSize = 1024;
    static constexpr int ButtonCount = 8;
    static constexpr int ProgramStepCapacity = 74;
    static constexpr int ProgramStatusIndex = 6;

    TXRX8();
    ~TXRX8() override;

    THub &Hub() const { return *m_hub; }
    TPushButtons_V2 &PushButtons() const { return *m_pushButtons; }
    TPushButton_V2 *Button(int index) const { return m_pushButtons->GetItem(index); }

    std::uint8_t GetDualModeLongPressedTime() const override { return m_longPressedTime; }
    void SetDualModeLongPressedTime(std::uint8_t level) override { m_longPressedTime = level; }
    std::uint8_t GetModuleLongPressedDelay() const override { return m_longPressedDelay; }
    void SetModuleLongPressedDelay(std::uint8_t level) override { m_longPressedDelay = level; }
    TProgramCollection &GetPrograms() override { return *m_programs; }
    int GetProgramStatusIndex() const override { return ProgramStatusIndex; }
    TTimeCollection &GetTime() override { return *m_time; }

    // 0-3 (TRfLearnState) and the button being learnt, 0-7. Both setters
    // fire OnLearnStateChange with the learn state when the value changes.
    std::uint8_t GetLearnState() const { return m_learnState; }
    void SetLearnState(std::uint8_t value);
    std::uint8_t GetLearnChannel() const { return m_learnChannel; }
    void SetLearnChannel(std::uint8_t value);
    std::function<void(TXRX8 *sender, std::uint8_t state)> OnLearnStateChange;

    int GetMemorySize() const override { return ImageSize; }
    int GetMaxActions() const override { return 51; }
    // Write-protects the module's own bytes; the caption takes 64 characters.
    void BuildChanged() override;
    void ModuleTypeReceived(const TPacket &packet) override;
    // Data 7 of 0xED: 0 idle, 1-8 learning on button value - 1, 9 learning
    // left, 10 erasing; other values change nothing. Not while the main
    // address is 0xFF.
    void ModuleStatusReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

    // [0xB5, Channel] (1-8), [0xB5, 9], [0xB5, 10] to the module.
    void StartLearnMode(int channel);
    void StopLearnMode();
    void EraseAllTransmitters();

private:
    void SendLearnCommand(std::uint8_t value);

    std::uint8_t m_longPressedTime = 0;
    std::uint8_t m_longPressedDelay = 0;
    std::uint8_t m_learnState = rlIdle;
    std::uint8_t m_learnChannel = 0;
    std::unique_ptr<TProgramCollection> m_programs;
    std::unique_ptr<TTimeCollection> m_time;
    THub *m_hub = nullptr;
    std::unique_ptr<TPushButtons_V2> m_pushButtons;
};
