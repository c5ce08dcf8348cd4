// The push-button panel with display: LCD lines, timer steps and their flag
// bits, backlight timers and display levels, an erased panel, AfterLoad.

#include "ModelKit.h"

#include "core/Frame.h"
#include "core/Modules.h"
#include "core/PushButton.h"
#include "models/DisplayPanel.h"

#include <gtest/gtest.h>

namespace display_panel_test {
namespace {

using namespace kit;

// Gives a panel settings that differ from its defaults, then tests the same model through its
// setters, its 256-byte image and the frames it exchanges. Most tests set properties and save to
// compare bytes, or place bytes and load to compare properties. Saving has to come before the
// image is inspected, and loading after bytes are placed, because the model and its memory are
// separate copies. Tests that need the log or bus traffic add the panel to an engine; the others
// use a standalone one.
MODEL_FILLER(XBT4D)
{
    auto &panel = dynamic_cast<TXBT4D &>(module);
    panel.Button(1)->SetCaption(QStringLiteral("Volets"));
    panel.Button(6)->SetResponseTime(2);
    panel.SetLcdLine(0, QStringLiteral("Salon    Cuisine"));
    panel.SetLcdLine(3, QStringLiteral("Été"));
    TTimerStep *morning = panel.TimerSteps().GetItem(0);
    morning->Recurrence = tsEveryday;
    morning->Time = QTime(7, 30);
    morning->Buttons = 0x05;
    TTimerStep *sunday = panel.TimerSteps().GetItem(19);
    sunday->Recurrence = tsSunday;
    sunday->Time = QTime(23, 59);
    sunday->Buttons = 0x80;
    panel.SetButtonTimerEnabled(0, true);
    panel.SetButtonTimerEnabled(6, true);
    panel.BacklightTimer1().Init(6, 0, blLow);
    panel.BacklightTimer2().Init(22, 0, blHigh);
    panel.SetBacklightTimersEnabled(true);
    panel.SetMasterClock(true);
    panel.SetLcdBacklight(2);
    panel.SetButtonBacklight(3);
    panel.SetContrast(9);
    panel.SetSpareTimerFlag(true);
}

namespace {

// Builds a panel outside any engine, which is enough for property and image checks. The address
// set here is also what byte 255 of a saved image must hold.
std::unique_ptr<TXBT4D> Panel()
{
    auto panel = std::make_unique<TXBT4D>();
    panel->SetMainAddress(0x21);
    return panel;
}

TEST(DisplayPanel, Defaults)
{
    auto panel = Panel();
    EXPECT_EQ(panel->Memory().GetSize(), 256);
    EXPECT_EQ(panel->GetButtonCount(), 8);
    EXPECT_EQ(panel->GetLcdLine(0), QStringLiteral("Button1  Button2"));
    EXPECT_EQ(panel->GetLcdLine(3), QStringLiteral("Button7  Button8"));
    EXPECT_EQ(panel->TimerSteps().GetCount(), 20);
    EXPECT_EQ(panel->TimerSteps().GetItem(19)->Recurrence, tsNever);
    EXPECT_EQ(panel->BacklightTimer1().Time, QTime(8, 0));
    EXPECT_EQ(panel->BacklightTimer1().Value, blMaximum);
    EXPECT_EQ(panel->BacklightTimer2().Time, QTime(20, 0));
    EXPECT_EQ(panel->BacklightTimer2().Value, blOff);
    EXPECT_EQ(panel->GetLcdBacklight(), 3);
    EXPECT_EQ(panel->GetButtonBacklight(), 1);
    EXPECT_EQ(panel->GetContrast(), 0);
    EXPECT_FALSE(panel->GetMasterClock());
    EXPECT_FALSE(panel->GetTime().HasDate);
    EXPECT_TRUE(panel->GetTime().DaylightSaving);
    // LCD backlight levels end at 3 and contrast at 15, one past each being tried here. The
    // re-read of the LCD level shows that a rejected value leaves the old one in place.
    EXPECT_THROW(panel->SetLcdBacklight(4), Exception);
    EXPECT_THROW(panel->SetContrast(16), Exception);
    EXPECT_EQ(panel->GetLcdBacklight(), 3);
    EXPECT_THROW(panel->GetLcdLine(4), Exception);
}

// The rows follow from the layout: LCD line n starts at 128 + 16n, timer step i at 192 + 3i, and
// four settings bytes close the image at 252. Step 2 therefore sits at 198, and the flag of button
// index 2 shares its minute byte, 199.
TEST(DisplayPanel, ImageRows)
{
    auto panel = Panel();
    TTimerStep *step = panel->TimerSteps().GetItem(2);
    step->Recurrence = tsEveryday;
    step->Time = QTime(7, 30);
    step->Buttons = 0x81;
    panel->SetButtonTimerEnabled(2, true);
    panel->SetLcdLine(1, QStringLiteral("Ligne deux trop longue"));
    panel->BacklightTimer1().Init(6, 0, blLow);
    panel->SetBacklightTimersEnabled(true);
    panel->SetMasterClock(true);
    // The three levels share byte 254: LCD 1 in bits 6-7, buttons 2 in bits 4-5 and contrast 5 in
    // the low nibble give 0x40 + 0x20 + 0x05 = 0x65.
    panel->SetButtonBacklight(2);
    panel->SetContrast(5);
    panel->SetLcdBacklight(1);
    panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(panel->Memory(), {
        {128, "42 75 74 74 6F 6E 31 20 20 42 75 74 74 6F 6E 32"},
        {144, "4C 69 67 6E 65 20 64 65 75 78 20 74 72 6F 70 20"}, // cut to 16
        {192, "60 80 00"},          // tsNever at 00:00: 11 shl 5 and 0xFF, bit 3 in bit 7
        {195, "60 80 00"},
        {198, "47 DE 81"},          // everyday 07:30: 0x47 0x9E, with the timer flag of button 3
        {201, "60 80 00"},
        {243, "60 C0 00"},          // bit 6 of 244: SpareTimerFlag false
        {246, "60 C0 00"},          // bit 6 of 247: a button is timed
        {249, "60 C0 00"},          // bit 6 of 250: always
        {252, "66 34 65 21"},       // 06:00 low + enabled; 20:00 off + master clock; levels; address
    }));

    // No button timed: bit 6 of 247 is cleared even where the image held it.
    panel->SetButtonTimerEnabled(2, false);
    // Every bit is set beforehand, so the 0x80 expected after saving proves that bit 6 is actively
    // cleared. Byte 199 likewise falls from DE to 9E, losing only the flag and keeping minute 30.
    panel->Memory().SetByte(247, 0xFF);
    panel->SaveToMemory();
    EXPECT_TRUE(ImageHas(panel->Memory(), {{199, "9E"}, {247, "80"}}));
}

// A button's flag is bit 6 of byte 193 + 3n, so 196 belongs to index 1 and 208 to index 5. Loading
// reports a button as timed only if its own bit and the shared bits it depends on are all set.
TEST(DisplayPanel, ButtonTimerFlagsNeedTheSharedBits)
{
    auto panel = Panel();
    panel->SaveToMemory();
    // Buttons 2 and 6 flagged, 247 set, 250 clear: button 6 needs 250 too.
    PutRows(panel->Memory(), {{196, "40"}, {208, "40"}, {247, "40"}, {250, "00"}});
    panel->LoadFromMemory();
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(panel->GetButtonTimerEnabled(n), n == 1) << n;
    // Only the shared bit changes; the flag at 208 is still set from before, so index 5 now reads
    // as timed.
    PutRows(panel->Memory(), {{250, "40"}});
    panel->LoadFromMemory();
    EXPECT_TRUE(panel->GetButtonTimerEnabled(5));
    PutRows(panel->Memory(), {{247, "00"}});
    panel->LoadFromMemory();
    EXPECT_FALSE(panel->GetButtonTimerEnabled(1)) << "247 is needed by every button";
}

TEST(DisplayPanel, ErasedPanelReadsWithEveryTimeAsZero)
{
    TKitEngine engine;
    TModule *module = engine.AddModel(XBT4D, 0x21);
    auto &panel = dynamic_cast<TXBT4D &>(*module);
    panel.TimerSteps().GetItem(4)->Time = QTime(9, 15);
    // An all-ones step carries recurrence code 15, not the 11 that saving writes for tsNever, yet
    // it must load as tsNever too.
    panel.Memory().Fill(0, 255, 0xFF);
    panel.LoadFromMemory();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(panel.TimerSteps().GetItem(i)->Recurrence, tsNever) << i;
    EXPECT_EQ(panel.TimerSteps().GetItem(4)->Time, QTime(9, 15)) << "a step that never runs keeps its time";
    for (int n = 0; n < 8; ++n)
        EXPECT_TRUE(panel.GetButtonTimerEnabled(n)) << n;
    // 0xFF holds hour 31 in its low five bits, which is no valid time and becomes 00:00, while the
    // level in bits 6-7 is still read, as blMaximum.
    EXPECT_EQ(panel.BacklightTimer1().Time, QTime(0, 0));
    EXPECT_EQ(panel.BacklightTimer1().Value, blMaximum);
    EXPECT_EQ(panel.BacklightTimer2().Time, QTime(0, 0));
    EXPECT_TRUE(panel.GetBacklightTimersEnabled());
    EXPECT_TRUE(panel.GetMasterClock()) << "decoding went on past the first backlight timer";
    EXPECT_EQ(panel.GetContrast(), 15);
    // This bit is stored inverted: saving false sets bit 6 of byte 244, so an erased image reads
    // as false.
    EXPECT_FALSE(panel.GetSpareTimerFlag());
    EXPECT_EQ(panel.Button(0)->GetCaption(), QStringLiteral("Bouton 1"));
    EXPECT_EQ(panel.GetLcdLine(2), QString());
    // Only the two backlight timers report the bad hour. The twenty steps hold hour 31 as well,
    // but as tsNever their time is not decoded.
    EXPECT_EQ(engine.Log().filter(QStringLiteral("heure 31")).size(), 2) << engine.Log().join(QLatin1Char('\n')).toStdString();

    // A step that runs at an impossible time reads as 00:00, the others as stored.
    PutRows(panel.Memory(), {{192, "D8 3C 01"}, {195, "47 9E 02"}}); // Sunday 24:60; everyday 07:30
    // 0xD8 splits into recurrence bits 110 and hour 24, and 0x3C is minute 60. Only the time is
    // replaced; the recurrence and button mask of that step survive.
    panel.LoadFromMemory();
    EXPECT_EQ(panel.TimerSteps().GetItem(0)->Recurrence, tsSunday);
    EXPECT_EQ(panel.TimerSteps().GetItem(0)->Time, QTime(0, 0));
    EXPECT_EQ(panel.TimerSteps().GetItem(0)->Buttons, 0x01);
    EXPECT_EQ(panel.TimerSteps().GetItem(1)->Recurrence, tsEveryday);
    EXPECT_EQ(panel.TimerSteps().GetItem(1)->Time, QTime(7, 30));
}

// Expects the LCD level under F3 first, then the button level under D4. Level 0 is sent like the
// others, not skipped as an empty value.
TEST(DisplayPanel, AfterLoadSendsTheBacklightLevelsInOrder)
{
    TKitEngine engine;
    auto &panel = dynamic_cast<TXBT4D &>(*engine.AddModel(XBT4D, 0x21));
    panel.SetLcdBacklight(2);
    panel.SetButtonBacklight(0);
    panel.AfterLoad();
    EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, 0x21, "F3 02"}, {0xFB, 0x21, "D4 00"}}));
}

TEST(DisplayPanel, TakesTheClockOnlyAsMasterClock)
{
    TKitEngine engine;
    auto &panel = dynamic_cast<TXBT4D &>(*engine.AddModel(XBT4D, 0x21));
    // The last two bytes are the hour and minute, 0x0E = 14 and 0x1F = 31. The same frame is
    // processed twice, so the master clock setting is the only difference between the two results.
    const TPacket clock = MakeFrame(ppLow, 0x00, {0xD8, 0x02, 0x0E, 0x1F});
    engine.ProcessPacket(clock);
    EXPECT_EQ(panel.GetTime().DateTime.time().hour(), 0);
    panel.SetMasterClock(true);
    engine.ProcessPacket(clock);
    EXPECT_EQ(panel.GetTime().DateTime.time(), QTime(14, 31));
}

} // namespace

} // namespace
} // namespace display_panel_test
