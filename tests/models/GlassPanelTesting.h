/*
 * Sets fields directly on a panel object so that an encoded and decoded image can be compared
 * against values a fresh panel would not have. FillGlassPanel handles what the glass panels have
 * in common, and FillXGL4M runs it first and then adds the motion settings. Both only change the
 * object in memory; encoding is left to the caller.
 */
#pragma once

// Fillers of the glass panels, shared by the tests of the first- and
// second-generation panels: values other than the defaults in every part of
// the map.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "core/ProgramCollection.h"
#include "models/GlassPanel.h"
#include "models/Thermostat.h"
#include "models/XGL4M.h"

inline void FillGlassPanel(TGlassPanel &panel, const kit::Initiators &initiators)
{
    panel.SetCaption(QStringLiteral("Salon côté rue"));
    panel.SetLayer(0x0304);
    panel.SetTerminator(true);
    panel.SetBacklightIntensity(9);
    panel.SetFeedbackIntensity(30);
    panel.SetDualModeLongPressedTime(2);
    panel.SetModuleLongPressedDelay(1);
    panel.KeyBeep = false;
    panel.SensorFeedback = true;
    panel.ModeSelector = true;
    panel.Alarm12Hot = false;
    panel.Button(0)->SetCaption(QStringLiteral("Plafonnier"));
    panel.Button(0)->SetBacklight(true);
    panel.GetPrograms().Alarm1().WakeUpTime.SetTime(6, 45);
    panel.GetPrograms().Calendar().SunsetEnabled = false;
    TTemperatureSensorWithOutputs &t = panel.TemperatureSensor();
    t.SetCaption(QStringLiteral("Séjour"));
    t.UnjamPump = true;
    t.DependentAlarms = true;
    t.CalibrationOffset = -1.5;
    t.Hysteresis = 1.0;
    t.PumpOnDelay = 12;
    t.SleepTime = 300;
    t.HeaterSet.SetTemperature(smComfort, 21.5);
    t.CoolerRange = {18.0, 32.0};
    // Both alarm kinds: each layout keeps one of them.
    for (int i = 0; i < 4; ++i) {
        // Differing numbers per alarm expose a swapped index.
        t.Alarms.SetAlarmTemperature(i, 10.0 + i);
        t.Alarms_V2.GetAlarm(i)->Value = 20.0 + i;
        // Modes 2 to 5 stay below 8, the relative bit in the packed nibble. Alarms 0 and 1, with
        // modes 2 and 3 and the second one relative, pack to 0xB2.
        t.Alarms_V2.GetAlarm(i)->Mode = static_cast<std::uint8_t>(i + 2);
        t.Alarms_V2.GetAlarm(i)->Relative = i == 1;
    }
    TProgramStep_V2 *step = panel.GetPrograms().Steps().Add();
    step->Channel = panel.Button(0);
    step->Time = QTime(19, 15);
    step->ActionCode = 1;
    const TBrindoActionsList actions = GetChannelActions(*panel.Button(1));
    // A button that offers no action gets none, and the rest of the filling still stands.
    if (actions.GetCount() > 0)
        panel.Button(1)->Actions().Add(initiators.Button(0, 3), actions.GetItem(0).Code);
}

inline void FillXGL4M(TXGL4M &panel, const kit::Initiators &initiators)
{
    FillGlassPanel(panel, initiators);
    panel.Sensitivity = 2;
    panel.OneButtonControl = true;
    panel.LightOutput = true;
    TPirParamArray &twilight = panel.GetPirParams(0).GetParamSet(true);
    // 0x0234 has two different bytes, so a swapped byte order shows up.
    twilight.Value = 0x0234;
    twilight.ReactionTime = 30;
    twilight.ExternalOverride = true;
    panel.GetPirParams(0).GetFirstParamSet().Value = 0x0111;
    // Neither this set nor twilight above gets a Mode: the decoder skips those two bytes, and a
    // changed value would not come back.
    panel.GetPirParams(1).GetFirstParamSet().Timeout = 33;
    TPirParamArray &dark = panel.GetPirParams(2).GetParamSet(true);
    dark.Value = 700;
    dark.Mode = 255;
    dark.CyclingProtect = true;
    panel.GetPirParams(2).GetFirstParamSet().Mode = 0;
    panel.GetPirParams(3).GetFirstParamSet().Timeout = 40;
    panel.GetPirParams(3).GetFirstParamSet().Mode = 255;
}
