/*
 * Checks step lists, backlight timers, zone programs and sensor programs on bare test modules,
 * with no bus traffic. Lists are filled and then read back through GetItem, the counts and the
 * fields of their entries. In the sensor tests the project owns the modules, while the program
 * list lives on the stack and has to follow sensors that are removed or deleted under it. Each
 * such test therefore checks the list straight after a sensor goes, and drops the programs before
 * the last sensor.
 */
#include "TestModel.h"

#include "bus/Exception.h"
#include "core/TimerSteps.h"

#include <gtest/gtest.h>

namespace timer_steps_test {
namespace {

TEST(TimerSteps, NewStepsAreOffAndResetPutsThemBack)
{
    TTestModule panel(XBT4D, 16, 4, chPushButton);
    TTimerSteps steps(true);
    for (int i = 0; i < 20; ++i)
        steps.Add(std::make_unique<TTimerStep>(&panel));
    ASSERT_EQ(steps.GetCount(), 20);
    TTimerStep *step = steps.GetItem(3);
    EXPECT_EQ(step->GetModule(), &panel);
    EXPECT_EQ(step->Recurrence, tsNever);
    EXPECT_EQ(step->Buttons, 0);
    EXPECT_EQ(step->Time, QTime(0, 0));
    // Three fields change on step 3 and one on step 19, the last, so a reset that missed a field
    // or stopped short of the end would show.
    step->Recurrence = tsWeekday;
    step->Buttons = 0x05;
    step->Time = QTime(7, 30);
    steps.GetItem(19)->Recurrence = tsSunday;
    steps.ResetAll();
    EXPECT_EQ(step->Recurrence, tsNever);
    EXPECT_EQ(step->Buttons, 0);
    EXPECT_EQ(step->Time, QTime(0, 0));
    EXPECT_EQ(steps.GetItem(19)->Recurrence, tsNever);
    // Twenty steps have the indexes 0..19. The count itself is the first bad index, and it raises
    // instead of giving null.
    EXPECT_THROW(steps.GetItem(20), Exception);

    // A list that does not own its steps leaves them alone.
    TTimerStep kept(&panel);
    {
        // kept is declared outside this block and outlives the list, so it can still be read after
        // the list is gone.
        TTimerSteps view(false);
        view.Add(&kept);
        EXPECT_EQ(view.GetItem(0), &kept);
        // A step handed over with its ownership is freed with the list
        // (the leak checker of the sanitizer run watches this).
        TTimerStep *handed = view.Add(std::make_unique<TTimerStep>(&panel));
        EXPECT_EQ(view.GetItem(1), handed);
        EXPECT_EQ(view.GetCount(), 2);
    }
    EXPECT_EQ(kept.Recurrence, tsNever);
}

TEST(TimerSteps, BacklightTimers)
{
    TSimpleBacklightTimer simple;
    // Hour and minute are given and the seconds become 0.
    simple.Init(6, 45, blHigh);
    EXPECT_EQ(simple.Time, QTime(6, 45, 0));
    EXPECT_EQ(simple.Value, blHigh);
    TBacklightTimer day;
    day.Init(7, 0, 74);
    TBacklightTimer night;
    night.Init(23, 0, 74);
    EXPECT_EQ(day.Time, QTime(7, 0));
    EXPECT_EQ(night.Time, QTime(23, 0));
    EXPECT_EQ(night.Value, 74);
}

TEST(ZonePrograms, EightZonesAtTheControllersAddress)
{
    TTestModule controller(XTM1C, 16, 0);
    controller.Addresses().SetText(QStringLiteral("22"));
    TZonePrograms zones(&controller);
    ASSERT_EQ(zones.GetCount(), 8);
    EXPECT_EQ(zones.GetItem(7)->GetOwner(), &zones);
    // The address text is read as hexadecimal: "22" gives 0x22, which is 34, and zone 0 takes it
    // over as its location.
    EXPECT_EQ(zones.GetItem(0)->Location, 0x22);
    EXPECT_EQ(zones.GetItem(0)->Steps().GetMaxCount(), 31);
    EXPECT_THROW(zones.GetItem(8), Exception);

    // Zone 2 gets both a step and a name, because Reset has to empty the steps and also put the
    // default name back. Zone 0 has a default name of its own; the others are numbered by their
    // index.
    zones.GetItem(2)->Steps().Add();
    zones.GetItem(2)->Name = QStringLiteral("Salon");
    zones.Reset();
    EXPECT_EQ(zones.GetItem(2)->Steps().GetCount(), 0);
    EXPECT_EQ(zones.GetItem(0)->Name, QStringLiteral("Toutes les zones"));
    EXPECT_EQ(zones.GetItem(2)->Name, QStringLiteral("Zone 2"));
    EXPECT_EQ(zones.GetItem(7)->Name, QStringLiteral("Zone 7"));
}

TEST(SensorPrograms, FindOrCreateAndLocality)
{
    TTestBrindo project;
    auto *controller = new TTestModule(XTM1C, 16, 0);
    controller->Addresses().SetText(QStringLiteral("22"));
    project.Modules().Add(controller);
    auto *sensor = new TTestModule(XTM1, 16, 1);
    sensor->Addresses().SetText(QStringLiteral("30"));
    project.Modules().Add(sensor);

    TSensorPrograms programs(controller, 32);
    EXPECT_EQ(programs.GetMaxCount(), 32);
    TSensorProgram *program = programs.FindOrCreate(sensor);
    EXPECT_EQ(programs.FindOrCreate(sensor), program);
    EXPECT_EQ(programs.GetCount(), 1);
    EXPECT_EQ(programs.FindBySensor(sensor), program);
    EXPECT_EQ(program->GetSensor(), sensor);
    EXPECT_EQ(program->Location, 0x22);
    EXPECT_TRUE(program->IsLocal());
    // A program counts as local at the controller's own address 0x22 and also at 0xFF. At 0x30,
    // the address of the sensor, it does not.
    program->Location = 0xFF;
    EXPECT_TRUE(program->IsLocal());
    program->Location = 0x30;
    EXPECT_FALSE(program->IsLocal());
    EXPECT_EQ(program->Steps().GetMaxCount(), 31);

    programs.Remove(program);
    EXPECT_EQ(programs.GetCount(), 0);
    // A search for a sensor without a program gives null, while a bad index raises.
    EXPECT_EQ(programs.FindBySensor(sensor), nullptr);
    EXPECT_THROW(programs.GetItem(0), Exception);
}

TEST(SensorPrograms, AFreedSensorTakesItsProgramAlong)
{
    TTestBrindo project;
    auto *controller = new TTestModule(XTM1C, 16, 0);
    controller->Addresses().SetText(QStringLiteral("22"));
    project.Modules().Add(controller);
    std::vector<TTestModule *> sensors;
    for (int a : {0x30, 0x31, 0x32}) {
        auto *sensor = new TTestModule(XTM1, 16, 1);
        sensor->Addresses().SetText(QStringLiteral("%1").arg(a, 2, 16));
        project.Modules().Add(sensor);
        sensors.push_back(sensor);
    }
    TSensorPrograms programs(controller, 32);
    for (TTestModule *sensor : sensors)
        programs.FindOrCreate(sensor);
    // Kept to show that the third program moves from index 2 to 1 as the same object when the
    // middle one goes.
    TSensorProgram *last = programs.GetItem(2);

    // Removed from the project (and freed by it).
    project.Modules().Remove(sensors[1]);
    ASSERT_EQ(programs.GetCount(), 2);
    EXPECT_EQ(programs.GetItem(0)->GetSensor(), sensors[0]);
    EXPECT_EQ(programs.GetItem(1), last);

    // Freed directly.
    delete sensors[2];
    // This sensor was deleted without Modules().Remove, so the list had to learn of it from the
    // sensor's own destruction.
    ASSERT_EQ(programs.GetCount(), 1);
    EXPECT_EQ(programs.GetItem(0)->GetSensor(), sensors[0]);

    // A program whose sensor changed is no longer tied to the old one.
    TSensorProgram *first = programs.GetItem(0);
    auto *other = new TTestModule(XTM1, 16, 1);
    other->Addresses().SetText(QStringLiteral("33"));
    project.Modules().Add(other);
    first->SetSensor(other);
    // The program now follows the other sensor, so the removal of its former one must leave it in
    // the list.
    project.Modules().Remove(sensors[0]);
    EXPECT_EQ(programs.GetCount(), 1);
    // The program list goes before its sensor: nothing is told afterwards.
    programs.Clear();
    project.Modules().Remove(other);
    EXPECT_EQ(programs.GetCount(), 0);
}

} // namespace
} // namespace timer_steps_test
