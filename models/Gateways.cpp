/*
 * Moves the settings of the gateways, caption, master clock and time zone, between fields and a
 * memory image whose shape depends on the firmware build. The type answer brings the build, and
 * LayoutOf maps it to no image, a short layout or a longer one with time zone and flags. The
 * memory sizes, decoding and encoding all follow that layout, so a change to one address has to be
 * made in both directions.
 */
#include "models/Gateways.h"

#include "bus/Packet.h"
#include "core/Frame.h"
#include "core/ModuleInfo.h"

namespace {

constexpr int ImageSize = 1024;
// Each read size ends just behind the last address its layout uses: 67 + 1 = 68 and 71 + 1 = 72.
constexpr int ReadSizeBefore6472 = 68;
constexpr int ReadSizeFrom6472 = 72;

constexpr int CaptionAddress = 0;
constexpr int MasterClockHourAddress = 64;
constexpr int MasterClockMinuteAddress = 65;
constexpr int TimeZoneHoursAddress = 66;
constexpr int TimeZoneMinutesAddress = 67;
// The same address as TimeZoneMinutesAddress: byte 67 is the master clock switch in the short
// layout and the time zone's minutes in the longer one, so it has no meaning until the layout is
// known.
constexpr int MasterClockByteBefore6472 = 67;
constexpr int DstHoursAddress = 68;
constexpr int DstMinutesAddress = 69;
constexpr int UseDstAddress = 70;
constexpr int MasterClockFlagsAddress = 71;

constexpr std::uint8_t TerminatorBit = 0x01;
constexpr std::uint8_t FirmwareUpgradeBit = 0x10;

enum TLayout { lyNoImage, lyMasterClockByte, lyTimeZone };

TLayout LayoutOf(int build)
{
    // The cast works only while the enumerators stand in the same order as the entries of
    // BuildLayouts; a new entry there needs an enumerator at the same position.
    return static_cast<TLayout>(LayoutIndexOf(TXGW2Base::BuildLayouts, build));
}

} // namespace

void TXGW2Base::InitGateway(TModuleType type)
{
    Init(type);
    SetDynamicAddress(true);
}

void TXGW2Base::ModuleTypeReceived(const TPacket &packet)
{
    // Each field is taken only if the answer is long enough for it. One with 5 data bytes sets the
    // serial number and leaves build, terminator and upgrade flag as they were.
    if (HasData(packet, 4))
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
    if (HasData(packet, 7))
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
    if (HasData(packet, 8)) {
        const std::uint8_t flags = packet.GetData(7);
        SetTerminator((flags & TerminatorBit) != 0);
        // SetBuild has run by now, so this tests the build from the same answer. For a build
        // without an image the bit is ignored and the flag keeps its value.
        if (GetBuild() >= FirstBuildWithImage)
            FirmwareUpgradePermitted = (flags & FirmwareUpgradeBit) != 0;
    }
}

void TXGW2Base::SetBuild(int value)
{
    TModule::SetBuild(value);
    if (value >= FirstBuildWithImage)
        SetCaptionSize(GatewayCaptionSize);
}

int TXGW2Base::GetMemorySize() const
{
    return LayoutOf(GetBuild()) == lyNoImage ? 0 : ImageSize;
}

int TXGW2Base::GetReadSize() const
{
    switch (LayoutOf(GetBuild())) {
    case lyNoImage:
        return 0;
    case lyMasterClockByte:
        return ReadSizeBefore6472;
    default:
        return ReadSizeFrom6472;
    }
}

bool TXGW2Base::IsUnusedAddress(int address) const
{
    // The image is larger than the part that is read: in the longer layout addresses 72 to 1023
    // are unused. Without an image the read size is 0, so even address 0 is unused.
    return address >= GetReadSize();
}

void TXGW2Base::ResetToDefaults()
{
    TModule::ResetToDefaults();
    // The display name, through the setter as any caption: shorter than
    // what the module keeps.
    SetCaption(ModuleInfos[GetTypeId()].GetDisplayName());
    MasterClockEnabled = true;
    MasterClockHour = 3;
    MasterClockMinute = 0;
    TimeZoneHours = 1;
    TimeZoneMinutes = 0;
    UseDST = true;
    DSTOffsetHours = 1;
    DSTOffsetMinutes = 0;
    // FirmwareUpgradePermitted is what the module reported, not a setting:
    // the engine resets a module it has just detected, which must not
    // forget it.
}

void TXGW2Base::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    const TLayout layout = LayoutOf(build);
    // Without an image there is nothing to take over, and the fields below keep their values.
    if (layout == lyNoImage)
        return;
    const TModuleMemory &memory = Memory();
    SetCaption(memory.ReadString(CaptionAddress, GatewayCaptionSize));
    // Each time is an hour with its minute: one value.
    memory.DeclareValue({{MasterClockHourAddress, MasterClockHourAddress},
                         {MasterClockMinuteAddress, MasterClockMinuteAddress}});
    MasterClockHour = memory.GetByte(MasterClockHourAddress);
    MasterClockMinute = memory.GetByte(MasterClockMinuteAddress);
    if (layout == lyMasterClockByte) {
        // Here only the exact value 1 means enabled, so 0xFF reads as off. The longer layout tests
        // bit 0 alone, where 0xFF reads as on.
        MasterClockEnabled = memory.GetByte(MasterClockByteBefore6472) == 1;
        // The time zone and daylight saving fields keep their values, since this layout has no
        // bytes for them.
        return;
    }
    memory.DeclareValue(
        {{TimeZoneHoursAddress, TimeZoneHoursAddress}, {TimeZoneMinutesAddress, TimeZoneMinutesAddress}});
    memory.DeclareValue({{DstHoursAddress, DstHoursAddress}, {DstMinutesAddress, DstMinutesAddress}});
    // The hours are signed, so that zones west of Greenwich can be stored: byte 0xFB reads as -5.
    // The minutes are taken unsigned.
    TimeZoneHours = static_cast<std::int8_t>(memory.GetByte(TimeZoneHoursAddress));
    TimeZoneMinutes = memory.GetByte(TimeZoneMinutesAddress);
    DSTOffsetHours = static_cast<std::int8_t>(memory.GetByte(DstHoursAddress));
    DSTOffsetMinutes = memory.GetByte(DstMinutesAddress);
    UseDST = (memory.GetByte(UseDstAddress) & 0x01) != 0;
    MasterClockEnabled = (memory.GetByte(MasterClockFlagsAddress) & 0x01) != 0;
}

void TXGW2Base::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    const TLayout layout = LayoutOf(build);
    if (layout == lyNoImage)
        return;
    TModuleMemory &memory = Memory();
    memory.WriteString(GetCaption(), CaptionAddress, GatewayCaptionSize);
    memory.SetByte(MasterClockHourAddress, MasterClockHour);
    memory.SetByte(MasterClockMinuteAddress, MasterClockMinute);
    // Each time is an hour with its minute: one field.
    memory.LinkFieldPair(MasterClockHourAddress, MasterClockMinuteAddress);
    if (layout == lyMasterClockByte) {
        memory.SetByte(MasterClockByteBefore6472, MasterClockEnabled ? 1 : 0);
        return;
    }
    // Reverses the signed read in DecodeMemory: -5 is written as 0xFB.
    memory.SetByte(TimeZoneHoursAddress, static_cast<std::uint8_t>(TimeZoneHours));
    memory.SetByte(TimeZoneMinutesAddress, TimeZoneMinutes);
    memory.SetByte(DstHoursAddress, static_cast<std::uint8_t>(DSTOffsetHours));
    memory.SetByte(DstMinutesAddress, DSTOffsetMinutes);
    memory.LinkFieldPair(TimeZoneHoursAddress, TimeZoneMinutesAddress);
    memory.LinkFieldPair(DstHoursAddress, DstMinutesAddress);
    // Bit 0 is the bit DecodeMemory tests in this byte and in the next one.
    memory.WriteFlags(UseDstAddress, UseDST ? 1 : 0, {0x01});
    memory.WriteFlags(MasterClockFlagsAddress, MasterClockEnabled ? 1 : 0, {0x01});
}

TXGW1::TXGW1()
{
    // The default caption is looked up by the module's type, so the type has to be set before
    // ResetToDefaults.
    InitGateway(XGW1);
    ResetToDefaults();
}

TXGW2::TXGW2()
{
    InitGateway(XGW2);
    ResetToDefaults();
}

TXGW3::TXGW3()
{
    // The gateway constructors differ only in the type they pass; the memory layout follows from
    // the build, not from the type.
    InitGateway(XGW3);
    ResetToDefaults();
}
