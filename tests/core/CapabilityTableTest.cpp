// Every model class answers exactly the module capabilities of its type.
// Types whose class is not built yet are skipped; each new model class is
// checked here as soon as it registers with the factory, and a registry
// without any class fails.

#include "TestModel.h"

#include "core/Capabilities.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "support/ScopedFlags.h"

#include <gtest/gtest.h>

#include <map>

namespace capability_table_test {
namespace {

namespace {

// The list is taken by value, so sorting leaves the caller's list alone. With both sides sorted,
// the comparison ignores the order of the names but still catches a missing, extra or repeated
// one.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// Each entry is the complete list for its type, not a minimum: one capability too many fails the
// test just as one too few does. A type with no entry is expected to answer no interface at all.
std::map<TModuleType, QStringList> ExpectedModuleInterfaces()
{
    const QStringList v2{"IPrograms", "ITime", "IDualModeLongPressedTime", "IModuleLongPressedDelay",
                         "IBacklightIntensity", "IFeedbackIntensity"};
    const QStringList glass = v2 + QStringList{"ITemperatureSensor"};
    // The shared lists build on each other, so a name added to v2 reaches every list derived from
    // it. Counting along one chain: v2 has 6 names, glass 7, oled 10, and XGL4E_2 with touch 11.
    const QStringList oled = glass + QStringList{"IRemoteSensors", "IRemoteAnalogSensors", "IEnergyCounters"};
    const QStringList glassMotion = glass + QStringList{"IAutoSendInterval", "ITestMode"};
    const QStringList motion{"IAutoSendInterval", "IPrograms", "ITime", "ITestMode"};
    // Written out instead of derived from glass, because these types lack IBacklightIntensity and
    // IFeedbackIntensity.
    const QStringList edgeLit{"ITemperatureSensor", "ITime", "IDualModeLongPressedTime", "IModuleLongPressedDelay",
                              "IPrograms"};
    const QStringList blindV2{"ITime", "IClockAlarms", "ISunriseSunset"};
    const QStringList touch{"ICapParameters"};

    return {
        {XBT8B, v2},
        {XBT6, v2},
        {XBT2, v2},
        {XDI7, v2 + QStringList{"IAutoSendInterval"}},
        {XGL1, glass},
        {XGL2, glass},
        {XGL4, glass},
        {XGL4D, oled},
        {XGL4H, oled},
        {XGL4E, oled},
        {XGL4M, glassMotion},
        {XGL1_2, glass + touch},
        {XGL2_2, glass + touch},
        {XGL4_2, glass + touch},
        {XGL4E_2, oled + touch},
        {XGL4M_2, glassMotion + touch},
        {XBT4D, {"IMasterClock", "ITime"}},
        {XLC1, {"IMasterClock", "ITime", "IEnergyCounters", "IPrograms"}},
        {XTM1, {"ITemperatureSensor"}},
        {XTM1C, {"ITime"}},
        {XRX4, {"ITime", "IPrograms"}},
        {XRX8, {"IDualModeLongPressedTime", "IModuleLongPressedDelay", "IPrograms", "ITime"}},
        {XWS1, {"ITemperatureSensor", "IAutoSendInterval", "ITime", "IPrograms", "ITestMode"}},
        {XAI4, {"IPrograms", "ITime", "ITestMode"}},
        {XSI1, {"ITestMode", "ITime", "IPrograms"}},
        {XMS1, motion},
        {XMS2, motion},
        {XMS3, motion + QStringList{"ITemperatureSensor"}},
        {XEG1, edgeLit},
        {XEG2, edgeLit},
        {XEG4, edgeLit},
        {XEG4D, edgeLit + QStringList{"IRemoteSensors", "IRemoteAnalogSensors", "IEnergyCounters"}},
        {XEG2M, edgeLit + QStringList{"IAutoSendInterval", "ITestMode"}},
        {XGW1, {"ITime"}},
        {XGW2, {"ITime"}},
        {XGW3, {"ITime"}},
        {XSH1B, blindV2},
        {XSH2B, blindV2},
        {XSH1C, blindV2},
        {XRL1D, {"IModuleLongPressedDelay"}},
        {XKY8, {"IModuleLongPressedDelay", "IPrograms", "ITime"}},
        {XDI8, {"IDualModeLongPressedTime", "IModuleLongPressedDelay", "IPrograms", "ITime"}},
        {XBT4,
         {"ILedConnectionType", "IFeedbackIntensity", "IDualModeLongPressedTime", "IBacklightIntensity",
          "IModuleLongPressedDelay", "IPrograms", "ITime"}},
    };
}

} // namespace

TEST(CapabilityTable, EveryModelClassAnswersItsModuleInterfaces)
{
    // This must stay a named local: a temporary would end with its own statement, before the loop
    // asks the factory for any type.
    const TScopedUnreleasedModules unreleased(true);
    const auto expected = ExpectedModuleInterfaces();
    int checked = 0;
    // The loop runs over the types and not over the map, so a registered class that has no map
    // entry is checked too, against an empty list. The ordinal also serves as the index into
    // ModuleInfos.
    for (int ordinal = 0; ordinal < ModuleTypeCount; ++ordinal) {
        const auto type = static_cast<TModuleType>(ordinal);
        if (!TModuleFactory::HasModelClass(type))
            continue;
        ++checked;
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        // A fatal assertion, because the module is dereferenced right below.
        ASSERT_TRUE(module) << ModuleInfos[type].GetName().toStdString();
        const auto found = expected.find(type);
        const QStringList wanted = found == expected.end() ? QStringList() : found->second;
        EXPECT_EQ(Sorted(GetModuleInterfaceNames(*module)), Sorted(wanted)) << ModuleInfos[type].GetName().toStdString();

        // The program byte of the 0xED status is data byte 4 on three types, 6 on the others.
        if (auto *programs = dynamic_cast<IPrograms *>(module.get())) {
            // Reached only when the cast succeeds; a type without IPrograms, such as XTM1, gives
            // null and has no index to check. XBT8B, for example, must answer 6 and XAI4 must
            // answer 4.
            const bool four = type == XWS1 || type == XAI4 || type == XSI1;
            EXPECT_EQ(programs->GetProgramStatusIndex(), four ? 4 : 6) << ModuleInfos[type].GetName().toStdString();
        }
    }
    // Without this count the test would pass with an empty registry, since the loop would skip
    // every type.
    EXPECT_GT(checked, 0) << "no model class is registered";
}

} // namespace
} // namespace capability_table_test
