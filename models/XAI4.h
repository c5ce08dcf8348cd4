#pragma once

// The analog module XAI4: four analog inputs, each with a calibration curve
// (models/AnalogCalibration.h), eight alarm outputs switched by up to 38
// threshold conditions on the inputs, four analog outputs, and the shared
// program data (alarm clocks, solar calendar, 42 program steps).
//
// Memory (2880 bytes, every build, nothing write-protected):
//   0      module caption (64); 64 terminator; 69 program flags
//   70, 74 alarm clock 1 and 2 times; 78 solar calendar (narrow layout)
//   130    alarm output captions, 8 x 16
//   258    38 alarm-condition records of 10 bytes (models/AnalogAlarmRecord.h);
//          a record with bit 7 of its first byte set ends the list
//   638    input blocks, 4 x 306:
//            +0 caption (16), +16 +32 +48 +64 mode names (16 each),
//            +80 sensor type, +81 auto-send sleep-time interval,
//            +82 sleep time (2), +84 +87 +90 +93 mode levels (3, raw counts),
//            +96 curve calibration offset (2, signed), +98 unit text (6 bytes
//            0x00 padded, read up to 7 bytes), +105 curve decimals,
//            +106 twenty curve records of 10 bytes
//   1862   analog output captions, 4 x 16
//   1926   5-byte action table (88 actions); 2368 program steps (42 x 6)
// All numbers low byte first. Bytes 65-68, 2366-2367 and 2620 on are
// neither read nor written. Strings of 16 bytes are 0xFF padded.
//
// Module status 0xED: data 4 program byte (bits 0-1 program, 2/3 alarm 1
// enabled/global, 4/5 alarm 2 enabled/global, 6 sunrise, 7 sunset),
// data 5 bit 7 test mode.

#include "core/Module.h"
#include "core/ModuleFileData.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "models/AnalogChannels.h"
#include "models/ModelRegistry.h"

#include <memory>

class TXAI4 : public TModule, public IPrograms, public ITime, public ITestMode, public ICalibrationFileData
{
public:
    static constexpr int OutputCount = 8;
    static constexpr int InputCount = 4;
    static constexpr int AnalogOutputCount = 4;
    static constexpr int ProgramStepCount = 42;
    static constexpr int AlarmConditionAddress = 258;
    static constexpr int InputBlockAddress = 638;
    static constexpr int InputBlockSize = 306;
    static constexpr int CurveOffsetInBlock = 106;
    static constexpr TBuildLayout BuildLayouts[] = {{0, "2880 bytes"}};

    TXAI4();
    ~TXAI4() override;

    THub *Hub() const { return m_hub; }
    TAnalogAlarmOutputs &AlarmOutputs() { return *m_alarmOutputs; }
    const TAnalogAlarmOutputs &AlarmOutputs() const { return *m_alarmOutputs; }
    TAnalogInChannels &AnalogInputs() { return *m_analogInputs; }
    const TAnalogInChannels &AnalogInputs() const { return *m_analogInputs; }
    TAnalogOutChannels &AnalogOutputs() { return *m_analogOutputs; }
    const TAnalogOutChannels &AnalogOutputs() const { return *m_analogOutputs; }

    // The capacity of conditions over all outputs (38).
    int GetAlarmConditionsLimit() const { return m_alarmConditionsLimit; }
    // Conditions over all outputs.
    int GetAlarmConditionsCount() const;
    // A new empty condition at the end of the output's list; raises
    // "Nombre maximal de conditions d'alerte dépassé" when the outputs hold
    // the maximum already.
    TAnalogAlarmCondition *AddAlarmCondition(TAnalogAlarmOutput &output);

    // The operation of the same name on every input; sending raises, sending
    // nothing, when any word of any input does not fit 16 bits.
    void RequestCalibrationData();
    void SendCalibrationData();

    // The calibration words as the project file keeps them.
    // Every input received all its calibration words.
    bool HasReceivedCalibrationData() const override;
    bool GetCalibrationReceived(int input, int index) const override;
    std::int32_t GetCalibrationWord(int input, int index) const override;
    void SetCalibrationWord(int input, int index, std::int32_t value) override;

    // Capabilities
    TTimeCollection &GetTime() override { return m_time; }
    TProgramCollection &GetPrograms() override { return m_programs; }
    int GetProgramStatusIndex() const override { return 4; }
    bool GetTestMode() const override { return m_testMode; }

    // Serial number from data bytes 2 and 3, build from 5 and 6.
    void ModuleTypeReceived(const TPacket &packet) override;
    // The alarm clocks' Global bits of the program byte, test mode from bit 7
    // of data 5 (the base takes the rest of the program byte).
    void ModuleStatusReceived(const TPacket &packet) override;
    int GetMemorySize() const override { return 2880; }
    void ResetToDefaults() override;
    int GetMaxActions() const override { return 88; }
    void DecodeMemory(int build) override;
    // Raises, leaving the image as it was, for a value that does not fit its
    // field, a condition without an input of this module, or more than 38
    // conditions.
    void EncodeMemory(int build) override;
    // The readout of every input.
    void RequestSensorStatus() override;

private:
    void DecodeAlarmConditions();
    void EncodeAlarmConditions();
    void DecodeInput(TAnalogInChannel &input, int address);
    void EncodeInput(const TAnalogInChannel &input, int address);

    int m_alarmConditionsLimit = 38;
    bool m_testMode = false;
    TTimeCollection m_time{true};
    TProgramCollection m_programs{ProgramStepCount};
    THub *m_hub = nullptr;
    std::unique_ptr<TAnalogAlarmOutputs> m_alarmOutputs;
    std::unique_ptr<TAnalogInChannels> m_analogInputs;
    std::unique_ptr<TAnalogOutChannels> m_analogOutputs;
};
