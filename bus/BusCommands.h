#pragma once

#include <cstdint>

// The bus command bytes (data byte 0 of a frame), named once for every layer.
// Names follow the English command names of the packet log (CommandNames.cpp);
// the last few are commands the modules take that have no name there.
// Include it from .cpp files only, so that files keeping names of their own
// (the simulated installation's, for one) never see these.

constexpr std::uint8_t CmdButtonStatus = 0x00;
constexpr std::uint8_t CmdSwitchRelayOff = 0x01;
constexpr std::uint8_t CmdSwitchRelayOn = 0x02;
constexpr std::uint8_t CmdStartTimer = 0x03;
constexpr std::uint8_t CmdSwitchBlindOff = 0x04;
constexpr std::uint8_t CmdBlindUp = 0x05;
constexpr std::uint8_t CmdBlindDown = 0x06;
constexpr std::uint8_t CmdSetDimValue = 0x07;
constexpr std::uint8_t CmdStartDimmerTimer = 0x08;

// From the bus interface: bus off and active, its receive buffer full and ready.
constexpr std::uint8_t CmdBusOff = 0x09;
constexpr std::uint8_t CmdBusActive = 0x0A;
constexpr std::uint8_t CmdBufferFull = 0x0B;
constexpr std::uint8_t CmdBufferReady = 0x0C;

constexpr std::uint8_t CmdStartBlinkTimer = 0x0D;
constexpr std::uint8_t CmdInterfaceStatus = 0x0E;
constexpr std::uint8_t CmdSliderStatus = 0x0F;

constexpr std::uint8_t CmdStopDimming = 0x10;
constexpr std::uint8_t CmdSetPreviousDimValue = 0x11;
// Forced off and its cancel also lock and unlock the channels of every
// module but the blind modules (CmdLockBlind / CmdUnlockBlind).
constexpr std::uint8_t CmdForcedOff = 0x12;
constexpr std::uint8_t CmdCancelForcedOff = 0x13;
constexpr std::uint8_t CmdForcedOn = 0x14;
constexpr std::uint8_t CmdCancelForcedOn = 0x15;
constexpr std::uint8_t CmdInhibit = 0x16;
constexpr std::uint8_t CmdCancelInhibit = 0x17;
constexpr std::uint8_t CmdSetBlindPosition = 0x1C;

// Bootloader
constexpr std::uint8_t CmdEnterBootloaderRequest = 0x60;
constexpr std::uint8_t CmdBootloaderInfo = 0x61;
constexpr std::uint8_t CmdEnterBootloader = 0x62;
constexpr std::uint8_t CmdAbortBootloader = 0x63;
constexpr std::uint8_t CmdExitBootloader = 0x64;
constexpr std::uint8_t CmdBootloaderStarted = 0x65;
constexpr std::uint8_t CmdBootloaderWriteMemoryBlock = 0x66; // named "Write memory block", as 0xCA
constexpr std::uint8_t CmdMemoryBlockStatus = 0x67;
constexpr std::uint8_t CmdWriteConfirmation = 0x68;
constexpr std::uint8_t CmdBootloaderReadMemoryBlock = 0x69; // named "Read memory block", as 0xC9

// Addresses by serial number
constexpr std::uint8_t CmdWriteAddress = 0x6A;
constexpr std::uint8_t CmdWriteSubaddress = 0x6B;

constexpr std::uint8_t CmdSensorRawData = 0xA9;
constexpr std::uint8_t CmdLightValueRequest = 0xAA;
constexpr std::uint8_t CmdPowerUp = 0xAB;
constexpr std::uint8_t CmdSensorReadoutText = 0xAC;
constexpr std::uint8_t CmdEnableSunriseSunset = 0xAE;
constexpr std::uint8_t CmdDaylightSavingStatus = 0xAF;
constexpr std::uint8_t CmdModuleSubtype = 0xB0;
constexpr std::uint8_t CmdDisableProgram = 0xB1;
constexpr std::uint8_t CmdEnableProgram = 0xB2;
// Also the mode of a blind: [0xB3, Id, mode].
constexpr std::uint8_t CmdSelectProgram = 0xB3;
constexpr std::uint8_t CmdRfReceiverStatus = 0xB4;
// Also the test mode of the modules with a motion detector.
constexpr std::uint8_t CmdRfLearningMode = 0xB5;
constexpr std::uint8_t CmdRfCode = 0xB6;
constexpr std::uint8_t CmdDate = 0xB7;
constexpr std::uint8_t CmdVariableDimmerStatus = 0xB8;
constexpr std::uint8_t CmdSensorSettingsPart4 = 0xB9;
constexpr std::uint8_t CmdSensorConfigRequest = 0xBA;
constexpr std::uint8_t CmdSensorConfigStatus = 0xBB;
constexpr std::uint8_t CmdSensorProgramAvailability = 0xBC;
constexpr std::uint8_t CmdEnergyCounterStatusRequest = 0xBD;
constexpr std::uint8_t CmdEnergyCounterStatus = 0xBE;
constexpr std::uint8_t CmdSetSensorProgramLocation = 0xBF;
constexpr std::uint8_t CmdReadProgramStep = 0xC0;
constexpr std::uint8_t CmdProgramStepInfo = 0xC1;
constexpr std::uint8_t CmdWriteProgramStep = 0xC2;
constexpr std::uint8_t CmdSetAlarmClock = 0xC3;
constexpr std::uint8_t CmdTemperatureControllerStatus = 0xC4;
constexpr std::uint8_t CmdSetSensorZone = 0xC5;
constexpr std::uint8_t CmdSensorSettingsPart3 = 0xC6;
constexpr std::uint8_t CmdStatisticsRequest = 0xC7;
constexpr std::uint8_t CmdStatisticsData = 0xC8;

// Memory transfer
constexpr std::uint8_t CmdReadMemoryBlock = 0xC9;
constexpr std::uint8_t CmdWriteMemoryBlock = 0xCA;
constexpr std::uint8_t CmdMemoryDump = 0xCB;
constexpr std::uint8_t CmdMemoryBlock = 0xCC;

constexpr std::uint8_t CmdLcdPart1 = 0xCD;
constexpr std::uint8_t CmdLcdPart2 = 0xCE;
constexpr std::uint8_t CmdLcdPart3 = 0xCF;
constexpr std::uint8_t CmdLcdPart4 = 0xD0;
constexpr std::uint8_t CmdEnableTimerChannels = 0xD1;
constexpr std::uint8_t CmdResetLcdBacklight = 0xD2;
constexpr std::uint8_t CmdResetPushButtonBacklight = 0xD3;
constexpr std::uint8_t CmdSetButtonBacklight = 0xD4;
constexpr std::uint8_t CmdBacklightStatusRequest = 0xD5;
constexpr std::uint8_t CmdBacklightStatus = 0xD6;
constexpr std::uint8_t CmdClockRequest = 0xD7;
constexpr std::uint8_t CmdRealTimeClockStatus = 0xD8;
constexpr std::uint8_t CmdErrorCounterRequest = 0xD9;
constexpr std::uint8_t CmdErrorCounter = 0xDA;
constexpr std::uint8_t CmdComfortMode = 0xDB;
constexpr std::uint8_t CmdDayMode = 0xDC;
constexpr std::uint8_t CmdNightMode = 0xDD;
constexpr std::uint8_t CmdSafeMode = 0xDE;
constexpr std::uint8_t CmdCoolingMode = 0xDF;
constexpr std::uint8_t CmdHeatingMode = 0xE0;
constexpr std::uint8_t CmdLockLocalControl = 0xE1;
constexpr std::uint8_t CmdUnlockLocalControl = 0xE2;
constexpr std::uint8_t CmdSetDefaultSleepTime = 0xE3;
// "Set temp": carries any one setting of a sensor, [0xE4, index, value].
constexpr std::uint8_t CmdSetTemperature = 0xE4;
// Also the readout request and auto-send interval of other sensors.
constexpr std::uint8_t CmdTemperatureRequest = 0xE5;
constexpr std::uint8_t CmdSensorTemperature = 0xE6;
constexpr std::uint8_t CmdRequestSettings = 0xE7;
constexpr std::uint8_t CmdSensorSettings1 = 0xE8;
constexpr std::uint8_t CmdSensorSettings2 = 0xE9;
constexpr std::uint8_t CmdTemperatureSensorStatus = 0xEA;

constexpr std::uint8_t CmdIrModuleStatus = 0xEB;
constexpr std::uint8_t CmdBlindStatus = 0xEC;
constexpr std::uint8_t CmdInputSwitchStatus = 0xED;
constexpr std::uint8_t CmdDimmerStatus = 0xEE;
constexpr std::uint8_t CmdNameRequest = 0xEF;
constexpr std::uint8_t CmdNamePart1 = 0xF0;
constexpr std::uint8_t CmdNamePart2 = 0xF1;
constexpr std::uint8_t CmdNamePart3 = 0xF2;
constexpr std::uint8_t CmdSetLcdBacklight = 0xF3;
constexpr std::uint8_t CmdUpdateLed = 0xF4;
constexpr std::uint8_t CmdClearLed = 0xF5;
constexpr std::uint8_t CmdSetLed = 0xF6;
constexpr std::uint8_t CmdBlinkLedSlow = 0xF7;
constexpr std::uint8_t CmdBlinkLedFast = 0xF8;
constexpr std::uint8_t CmdBlinkLedVeryFast = 0xF9;
constexpr std::uint8_t CmdStatusRequest = 0xFA;
constexpr std::uint8_t CmdRelayStatus = 0xFB;
constexpr std::uint8_t CmdWriteMemory = 0xFC;
constexpr std::uint8_t CmdReadMemory = 0xFD;
constexpr std::uint8_t CmdMemoryData = 0xFE;
constexpr std::uint8_t CmdModuleType = 0xFF;

// Commands without a name in the packet log.
constexpr std::uint8_t CmdInhibitPresetUp = 0x18;
constexpr std::uint8_t CmdInhibitPresetDown = 0x19;
constexpr std::uint8_t CmdLockBlind = 0x1A;
constexpr std::uint8_t CmdUnlockBlind = 0x1B;
constexpr std::uint8_t CmdModuleReplaced = 0xA8;
constexpr std::uint8_t CmdSetEnergyCounter = 0xAD;

// The clock broadcasts: real-time clock, date and daylight saving.
constexpr bool IsClockCommand(std::uint8_t command)
{
    return command == CmdRealTimeClockStatus || command == CmdDate || command == CmdDaylightSavingStatus;
}
