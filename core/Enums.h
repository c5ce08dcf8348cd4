/*
 * Defines the ordinals that bus frames, memory images and project files have in common, and a set
 * type that packs such values into bits. The enumerations are one byte wide and unscoped, so their
 * values convert to int without a cast and serve directly as bit positions in TEnumSet. Static
 * assertions tie the counts and selected ordinals to fixed numbers, so an insertion that shifts
 * one of them stops the build.
 */
#pragma once

// The shared enumerated types of the system and the sets built on them.
// Ordinals are stored in module memory, settings and project files and sent
// on the bus: never reorder, insert or remove a value.

#include "bus/ConnectionMethod.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

enum TChannelType : std::uint8_t {
    chPushButton,
    chSensor,
    chRelay,
    chBlind,
    chDimmer,
    chHub,
    chReceiver,
    chBlindV2,
    chAlarmOutput,
    chMeteoSensorTemperature,
    chMeteoSensorWind,
    chMeteoSensorIlluminance,
    chMeteoSensorRain,
    chPirSensor,
    chAnalogOut,
    chAnalogIn,
    chXSIGeneric,
    chOpenCollector,
};
// Has to match the number of values above; an assertion further down compares it with the last
// one.
constexpr int ChannelTypeCount = 18;

// Module types. The type byte a module reports on the bus is ordinal + 1.
enum TModuleType : std::uint8_t {
    XBT8,
    XRL1,
    XSH1,
    XRS1,
    XDI6,
    XRS2,
    XDV1,
    XRL4,
    XSH2,
    XIF8,
    XBT4D,
    XTM1,
    XTM1B,
    XTM1C,
    XDV1B,
    XRL4B,
    XRL4C,
    XDV4,
    XLC1,
    XDV1C,
    XDV1D,
    XBT8B,
    XBT6,
    XBT2,
    XBT6B,
    XRX4,
    XRL1B,
    XSH1B,
    XSH2B,
    XGL1,
    XGL2,
    XGL4,
    XGL4D,
    XDI7,
    XRS3,
    XRS4,
    XGL4H,
    XRS5,
    XRS6,
    XGL4E,
    XRL1C,
    XMS1,
    XMS2,
    XMS3,
    XGL4M,
    XSH1C,
    XDV1E,
    XRX8,
    XWS1,
    XAI4,
    XSI1,
    XEG1,
    XEG2,
    XEG4,
    XEG4D,
    XEG2M,
    XGW1,
    XGL1_2,
    XGL2_2,
    XGL4_2,
    XGL4E_2,
    XGL4M_2,
    XGW2,
    XGW3,
    XRL1D,
    XKY8,
    XDI8,
    XBT4,
};
// More than 64 types, so a set of them needs two words; see TModuleTypes.
constexpr int ModuleTypeCount = 68;

// XBT8 with ordinal 0 becomes 0x01 and XBT4 with ordinal 67 becomes 0x44. The way back subtracts
// 1, so a type byte of 0 corresponds to no value.
constexpr std::uint8_t ModuleTypeToBusByte(TModuleType type) { return static_cast<std::uint8_t>(type + 1); }

enum TModuleCategory : std::uint8_t {
    mcRelays, mcDimmers, mcBlinds, mcInputs, mcHeating, mcSensors, mcConfiguration,
};
enum TKeyPress : std::uint8_t { keyShortPress, keyLongPress };
enum TModuleLanguageOld : std::uint8_t { mlOldEnglish, mlOldFrench, mlOldDutch, mlOldSpanish, mlOldGerman };
enum TActionType : std::uint8_t { atSubject, atInitiator };
enum TTransferSpeed : std::uint8_t { tsSingle, tsBulk };
enum TBacklight : std::uint8_t { blOff, blLow, blHigh, blMaximum };
enum TChannelOption : std::uint8_t { coCanEditName, coLocal, coVirtual };
enum TTemperatureUnit : std::uint8_t { tuCelcius, tuFahrenheit };
enum TTransferMode : std::uint8_t { tmRead, tmWrite };
// Ordinals 0 to 6 are single days starting at Monday, 7 to 10 are groups of days and 11 is no day,
// so an ordinal works as a day index only below 7.
enum TTimerStepRecurrence : std::uint8_t {
    tsMonday, tsTuesday, tsWednesday, tsThursday, tsFriday, tsSaturday, tsSunday,
    tsWeekend, tsWeekday, tsMondayToSaturday, tsEveryday, tsNever,
};
enum TRelayStatus : std::uint8_t { rsOn, rsOff, rsTimer };
enum TChannelState : std::uint8_t { csNormal, csInhibited, csForcedOn, csDisabled };
// Pages lie in consecutive runs: button pages 0 to 7, counters 8 to 11, local temperature 12,
// remote temperatures 13 to 24, analog values 25 to 28. The last ordinal is 31, so a page fits in
// five bits.
enum TEdgeLitPage : std::uint8_t {
    elpButtonPage1, elpButtonPage2, elpButtonPage3, elpButtonPage4,
    elpButtonPage5, elpButtonPage6, elpButtonPage7, elpButtonPage8,
    elpCounter1, elpCounter2, elpCounter3, elpCounter4,
    elpLocalTemperature,
    elpRemoteTemperature1, elpRemoteTemperature2, elpRemoteTemperature3, elpRemoteTemperature4,
    elpRemoteTemperature5, elpRemoteTemperature6, elpRemoteTemperature7, elpRemoteTemperature8,
    elpRemoteTemperature9, elpRemoteTemperature10, elpRemoteTemperature11, elpRemoteTemperature12,
    elpRemoteAnalog1, elpRemoteAnalog2, elpRemoteAnalog3, elpRemoteAnalog4,
    elpClock, elpUnused, elpCurrentPage,
};
// Similar pages to TEdgeLitPage under different ordinals: the first remote temperature is 5 here
// and 13 there, so a cast between the two picks a wrong page.
enum TScreensaverPage : std::uint8_t {
    scrsvrpEnergy1, scrsvrpEnergy2, scrsvrpEnergy3, scrsvrpEnergy4,
    scrsvrpLocalTemp,
    scrsvrpRemoteTemp1, scrsvrpRemoteTemp2, scrsvrpRemoteTemp3, scrsvrpRemoteTemp4,
    scrsvrpRemoteTemp5, scrsvrpRemoteTemp6, scrsvrpRemoteTemp7, scrsvrpRemoteTemp8,
    scrsvrpRemoteTemp9, scrsvrpRemoteTemp10, scrsvrpRemoteTemp11, scrsvrpRemoteTemp12,
    scrsvrpAnalogSensor1, scrsvrpAnalogSensor2, scrsvrpAnalogSensor3, scrsvrpAnalogSensor4,
    scrsvrpClock, scrsvrpStartupPage,
};
// Shares its prefix with TBacklight. Both are unscoped, so a name added to one must not exist in
// the other; TModuleCategory and TAlarmComperator share theirs in the same way.
enum TBlindStatus : std::uint8_t { blHalt, blUp, blDown };
enum TEnergyCounterFactor : std::uint8_t { ef1_00, ef2_50, ef0_05, ef0_01 };
enum TEnergyCounterUnit : std::uint8_t { cuLiter, cuCubicMeter, cuKilowattHour };
enum TSensorMode : std::uint8_t { smSafe, smNight, smDay, smComfort };
enum TSensorType : std::uint8_t { stVoltage, stCurrent, stResistance, stPeriod };
enum TSensorDisposition : std::uint8_t { sdHeater, sdCooler };
enum TFeedbackType : std::uint8_t { pftNormal, pftSlow, pftFast };
enum TPushButtonStatus : std::uint8_t { bsReleased, bsPressed, bsLongPressed };
// mfModelValue: a write-protected byte whose image value is the model's own
// (see TModuleMemory::KeepModelValue).
enum TMemoryFlag : std::uint8_t { mfReadProtect, mfWriteProtect, mfModelValue };
enum TMeteoAlarmType : std::uint8_t { matTemperature, matRain, matLight, matWind };
enum TAlarmComperator : std::uint8_t { mcGreaterOrEqual, mcLessThan };
enum TBrindoActionParameterType : std::uint8_t {
    vtNone,
    vtDelayTime,
    vtPercentage,
    vtShutterPercentage,
    vtAtmosphericDimTime,
    vtAlarmSunriseSunset,
    vtSleepTime,
    vtEdge,
    vtColorNumberPriorityBlink,
    vtColorNumberPriorityBlinkFeedback,
    vtPageEdge,
    vtUnlockKeyPressPage,
    vtBPCColorNumber,
    vtBPCColorNumberFeedback,
    vtBPCPriority,
    vtBPCBlink,
    vtTopEdge,
    vtRightEdge,
    vtBottomEdge,
    vtLeftEdge,
    vtColorTimer,
    vtPage,
    vtUnlockKeyPressPage_Page,
    vtUnlockKeyPressPage_KeyPress,
    vtDelayTimeMS,
    vtDelayTimeBlind,
};
enum TParameterWriteMethod : std::uint8_t { pwmFF, pwmChannelId, pwmValue, pwmValueToP1 };
enum TDimSpeed : std::uint8_t { dsSlow, dsFast };

// The orders the bus, the memory maps and the stored files rely on.
static_assert(chOpenCollector == ChannelTypeCount - 1);
static_assert(XBT4 == ModuleTypeCount - 1 && ModuleTypeToBusByte(XBT4) == 0x44);
// Checks the type byte at both ends of a long run: XGL4M_2 has ordinal 61, hence 0x3E.
static_assert(ModuleTypeToBusByte(XBT8) == 0x01 && ModuleTypeToBusByte(XGL4M_2) == 0x3E);
static_assert(mcConfiguration == 6);
static_assert(elpCurrentPage == 31 && scrsvrpStartupPage == 22);
static_assert(vtDelayTimeBlind == 25 && pwmValueToP1 == 3);
static_assert(cnDirectCableXGW3 == 6);

// A set of enumeration values: bit i stands for the value of ordinal i.
// Size bounds the ordinals and picks the storage: one byte for up to eight
// values (the per-byte flags of a memory image keep one set per byte).
template <typename E, int Size = 64>
class TEnumSet
{
    // With 64-bit words the upper bound means at most two words.
    static_assert(Size > 0 && Size <= 128);
    using Word = std::conditional_t<Size <= 8, std::uint8_t,
                 std::conditional_t<Size <= 16, std::uint16_t,
                 std::conditional_t<Size <= 32, std::uint32_t, std::uint64_t>>>;
    static constexpr int WordBits = static_cast<int>(sizeof(Word) * 8);
    // Rounds up to whole words: a Size of 8 gives one 8-bit word, 128 gives two 64-bit words.
    static constexpr int WordCount = (Size + WordBits - 1) / WordBits;

public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values)
    {
        for (E value : values)
            Include(value);
    }

    // Fills the first word only and drops bits that do not fit it, so values of ordinal 64 and up
    // have to be added with Include.
    static constexpr TEnumSet FromBits(std::uint64_t bits)
    {
        TEnumSet set;
        set.m_words[0] = static_cast<Word>(bits);
        return set;
    }
    // Covers the first word only: in a TModuleTypes, XRL1D (ordinal 64) and the types after it do
    // not show up here.
    constexpr std::uint64_t Bits() const { return m_words[0]; }

    // The ordinal must lie below Size, as the word index is not checked. XKY8, ordinal 65, is
    // found in word 1, bit 1.
    constexpr bool Contains(E value) const
    {
        const int i = static_cast<int>(value);
        return (m_words[i / WordBits] >> (i % WordBits)) & 1u;
    }
    constexpr TEnumSet &Include(E value)
    {
        const int i = static_cast<int>(value);
        // The shifted one has the type Word, so a 64-bit set can reach bit 63; narrower words are
        // promoted to int, hence the cast back. Including a value twice changes nothing.
        m_words[i / WordBits] |= static_cast<Word>(Word{1} << (i % WordBits));
        return *this;
    }
    constexpr TEnumSet &Exclude(E value)
    {
        const int i = static_cast<int>(value);
        // For narrow words the complement is an int with its upper bits set, which the cast trims.
        // Excluding an absent value changes nothing.
        m_words[i / WordBits] &= static_cast<Word>(~(Word{1} << (i % WordBits)));
        return *this;
    }
    constexpr bool IsEmpty() const
    {
        // Looks at each word, since a set holding only XRL1D has an empty first word.
        for (Word word : m_words)
            if (word != 0)
                return false;
        return true;
    }

    constexpr TEnumSet operator|(const TEnumSet &other) const
    {
        TEnumSet set;
        for (int w = 0; w < WordCount; ++w)
            set.m_words[w] = m_words[w] | other.m_words[w];
        return set;
    }
    constexpr TEnumSet operator&(const TEnumSet &other) const
    {
        TEnumSet set;
        for (int w = 0; w < WordCount; ++w)
            set.m_words[w] = m_words[w] & other.m_words[w];
        return set;
    }
    // Compares the raw words, so a bit that stands for no value counts too: a TMemoryFlags from
    // bits 0x80 differs from an empty one.
    constexpr bool operator==(const TEnumSet &other) const = default;

private:
    // The braces zero the words, which is what makes a default-constructed set empty.
    std::array<Word, WordCount> m_words{};
};

using TChannelOptions = TEnumSet<TChannelOption>;
using TModuleCategories = TEnumSet<TModuleCategory>;
using TActionTypes = TEnumSet<TActionType>;
using TChannelTypes = TEnumSet<TChannelType>;
using TFeedbackTypes = TEnumSet<TFeedbackType>;
using TMemoryFlags = TEnumSet<TMemoryFlag, 8>;
using TModuleTypes = TEnumSet<TModuleType, 128>;
using TMicroControllerModels = std::vector<std::uint16_t>;
using TParameterWritingMethods = std::vector<TParameterWriteMethod>;
using TEdgeLitPages = std::vector<TEdgeLitPage>;

// Ordinals 3 and 4 give 0x08 + 0x10.
static_assert(TModuleCategories{mcInputs, mcHeating}.Bits() == 0x18);
static_assert(TMemoryFlags{mfWriteProtect}.Bits() == 0x02);
static_assert(sizeof(TMemoryFlags) == 1);
