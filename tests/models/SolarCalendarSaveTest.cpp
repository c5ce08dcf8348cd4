// The solar calendar block of a module as a save sees it: the sunrises and
// the sunsets are two chains of steps, each a value of its own. A change to
// one half saves that half alone, whatever the module holds in the other.

#include "ModelKit.h"

#include "core/Capabilities.h"
#include "core/ModuleInfo.h"
#include "core/Module.h"
#include "core/SolarCalendar.h"

#include <gtest/gtest.h>

#include <string>

namespace solar_calendar_save_test {
namespace {

using namespace kit;

// Where a model keeps its calendar, in both layouts.
struct CalendarAt
{
    TModuleType Type;
    int Address;
    bool Wide;
};

constexpr CalendarAt Calendars[] = {
    {XBT8B, 176, false},
    {XKY8, 176, true},
    {XAI4, 78, false},
    {XSH2B, 176, false},
};

constexpr const char *HalfNames[] = {"sunrise", "sunset"};

int HalfStart(const CalendarAt &at, int half)
{
    return at.Address + (half == 0 ? 0 : at.Wide ? 28 : 26);
}

TEST(SolarCalendarSave, AChangeToOneHalfSavesThatHalfAlone)
{
    constexpr int HalfSize = 2 + TSolarCalendar::CycleCount;
    for (const CalendarAt &at : Calendars)
        for (int half = 0; half < 2; ++half) {
            const std::string what = ModuleInfos[at.Type].GetName().toStdString() + " " + HalfNames[half];
            TKitEngine engine;
            TModule *module = engine.AddModel(at.Type, 0x40);
            module->SaveToMemory();
            TRawMemory image = module->Memory().GetMemory();
            // The other half's chain does not come back to its last cycle:
            // the model writes that half otherwise than the module holds it.
            image[static_cast<size_t>(HalfStart(at, 1 - half) + 2 + 23)] += 3;
            module->Memory().RestoreImages(image, image);
            module->LoadFromMemory();

            TSolarCalendar &calendar = GetSolarCalendarFromInterface(*module);
            const TSolarCalendarCycle cycle = calendar.GetCycle(3);
            calendar.SetTimes(3, half == 0 ? cycle.Sunrise.addSecs(60) : cycle.Sunrise,
                              half == 1 ? cycle.Sunset.addSecs(60) : cycle.Sunset);
            module->SaveToMemory();

            const TRawMemory &saved = module->Memory().GetMemory();
            const int first = HalfStart(at, half);
            bool changed = false;
            for (int a = 0; a + 1 < static_cast<int>(saved.size()); ++a) {
                const auto i = static_cast<size_t>(a);
                if (a >= first && a < first + HalfSize)
                    changed = changed || saved[i] != image[i];
                else
                    EXPECT_EQ(HexText({saved[i]}), HexText({image[i]})) << what << ", byte " << a;
            }
            EXPECT_TRUE(changed) << what;
        }
}

} // namespace
} // namespace solar_calendar_save_test
