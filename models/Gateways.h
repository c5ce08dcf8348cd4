#pragma once

// The gateway modules XGW1, XGW2 and XGW3: ordinary modules with a dynamic
// address whose small configuration memory holds the caption and the
// master-clock settings. Builds below 6408 have no image; from 6408 on the
// image is 1024 bytes of which a read covers 0-67, and 0-71 from 6472 on:
//   0-63   caption, 64 characters, 0xFF fill
//   64, 65 hour and minute of the daily time update
//   6408-6471: 67 master clock enabled (1 or 0)
//   6472 on:   66 time-zone hours (signed), 67 its minutes,
//              68 daylight-saving offset hours (signed), 69 its minutes,
//              70 bit 0 daylight saving used, 71 bit 0 master clock enabled

#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "models/ModelRegistry.h"

class TXGW2Base : public TModule, public ITime
{
public:
    static constexpr int FirstBuildWithImage = 6408;
    static constexpr int FirstBuildWithTimeZone = 6472;
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "no image"}, {FirstBuildWithImage, "master clock at 67"}, {FirstBuildWithTimeZone, "time zone and DST"}};
    static constexpr int GatewayCaptionSize = 64;

    // Serial number, build, terminator and, from build 6408 on, the
    // firmware-upgrade permission of data byte 7, each only when the answer
    // holds its bytes.
    void ModuleTypeReceived(const TPacket &packet) override;
    // The caption takes 64 characters from build 6408 on (a longer one is
    // cut then); below, the size stays as it was.
    void SetBuild(int value) override;
    int GetMemorySize() const override;
    int GetReadSize() const override;
    bool IsUnusedAddress(int address) const override;
    // The caption becomes the type's display name.
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    bool SupportsTerminator() const override { return false; }

    TTimeCollection &GetTime() override { return m_time; }

    bool MasterClockEnabled = true;
    std::uint8_t MasterClockHour = 3;
    std::uint8_t MasterClockMinute = 0;
    std::int8_t TimeZoneHours = 1;
    std::uint8_t TimeZoneMinutes = 0;
    bool UseDST = true;
    std::int8_t DSTOffsetHours = 1;
    std::uint8_t DSTOffsetMinutes = 0;
    // Reported by the module in its type answer; a reset keeps it.
    bool FirmwareUpgradePermitted = false;

protected:
    TXGW2Base() = default;
    // The family initialiser, run by the most-derived constructor before its
    // ResetToDefaults.
    void InitGateway(TModuleType type);

private:
    TTimeCollection m_time{true};
};

class TXGW1 final : public TXGW2Base
{
public:
    TXGW1();
};

class TXGW2 final : public TXGW2Base
{
public:
    TXGW2();
};

class TXGW3 final : public TXGW2Base
{
public:
    TXGW3();
};
