/*
 * Converts an alarm condition between its ten stored bytes and separate integer fields. Decode
 * unpacks by masks and shifts and needs no range checks, since the masks bound each packed field;
 * Encode checks every field first and then packs it. A record that Encode accepts decodes to an
 * equal one.
 */
#include "models/AnalogAlarmRecord.h"

#include "bus/Exception.h"
#include "bus/Utils.h"

namespace {

constexpr std::uint8_t EndOfList = 0x80;
constexpr int Int24Min = -8388608;
constexpr int Int24Max = 8388607;

// Both bounds are allowed values.
void Check(int value, int low, int high, const char *field)
{
    if (value < low || value > high)
        throw Exception(QStringLiteral("Alarm condition %1 %2 is outside %3..%4")
                            .arg(QLatin1String(field))
                            .arg(value)
                            .arg(low)
                            .arg(high));
}

} // namespace

std::optional<TAnalogConditionRecord> TAnalogConditionRecord::Decode(const Bytes &bytes)
{
    // Bit 7 alone decides: the other bits and the nine bytes that follow are ignored, so 0xFF ends
    // the list just as 0x80 does.
    if (bytes[0] & EndOfList)
        return std::nullopt;
    TAnalogConditionRecord record;
    // A first byte of 0x2D unpacks to input 1, comparator 1, operator 1 and output 2.
    record.Input = bytes[0] & 0x03;
    record.Comperator = (bytes[0] >> 2) & 0x01;
    record.Operator = (bytes[0] >> 3) & 0x01;
    record.Output = (bytes[0] >> 4) & 0x07;
    record.ActivationMode = bytes[1] & 0x0F;
    record.DeactivationMode = bytes[1] >> 4;
    record.ActivationLimit = Int24FromBytes(bytes[2], bytes[3], bytes[4]);
    record.DeActivationLimit = Int24FromBytes(bytes[5], bytes[6], bytes[7]);
    record.ActivationTime = bytes[8];
    record.DeActivationTime = bytes[9];
    return record;
}

TAnalogConditionRecord::Bytes TAnalogConditionRecord::Encode() const
{
    // The checks must come before the packing, where a value too large would spill into its
    // neighbour's bits. Output at most 7 also keeps bit 7 clear, so an encoded record cannot read
    // as the end of the list.
    Check(Input, 0, 3, "input");
    Check(Output, 0, 7, "output");
    Check(Comperator, 0, 1, "comparator");
    Check(Operator, 0, 1, "operator");
    Check(ActivationMode, 0, 15, "activation mode");
    Check(DeactivationMode, 0, 15, "deactivation mode");
    Check(ActivationLimit, Int24Min, Int24Max, "activation limit");
    Check(DeActivationLimit, Int24Min, Int24Max, "deactivation limit");
    Check(ActivationTime, 0, 255, "activation time");
    Check(DeActivationTime, 0, 255, "deactivation time");
    return {static_cast<std::uint8_t>(Input | Comperator << 2 | Operator << 3 | Output << 4),
            static_cast<std::uint8_t>(ActivationMode | DeactivationMode << 4),
            GetByte0(ActivationLimit), GetByte1(ActivationLimit), GetByte2(ActivationLimit),
            GetByte0(DeActivationLimit), GetByte1(DeActivationLimit), GetByte2(DeActivationLimit),
            static_cast<std::uint8_t>(ActivationTime), static_cast<std::uint8_t>(DeActivationTime)};
}
