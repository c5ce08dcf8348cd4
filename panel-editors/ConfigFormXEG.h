#pragma once

// The editors of the edge-lit touch panels without display: TConfigFormXEG
// for the panels with one, two or four keys, TConfigFormXEG2M for the two-key
// panel with motion detector. Both assemble the push-button parts, the touch
// sensitivity, the colour tabs (palette, ambient, feedback), the feedback
// behaviour, the thermostat parts and the programs, and edit the key click
// and the timer of the module's colour-setting actions themselves. The panel
// with motion detector adds its motion parts, a second ambient set used in
// darkness, and asks for its light level every three seconds while online.
//
// Wiring: a palette change rebuilds the feedback colours; on the panel with
// motion detector it rebuilds both ambient sets first, and an ambient change
// rebuilds the feedback colours as well.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include <cstdint>

class QCheckBox;
class QSpinBox;
class QTabWidget;
class QTimer;
class TAutoSendFrame;
class TButtonModeFrame;
class TCap1188AdvSensFrame;
class TColorPaletteFrame;
class TConfigFormDarkLight;
class TConfigFormPirAbsence;
class TEdgeLit;
class TLedAmbientColorFrame;
class TLedFeedbackColorFrame;
class TLedFeedbackFrame;
class TPirLightDependentMotionFrame;
class TPirMotionFrame;
class TPushButtonConfigForm;
class TTempSensorPresetFrame;
class TTemperatureAdvancedFrame;
class TTemperatureAlarmV2Frame;
class TTemperatureGeneralFrame;

// The colour timer's three spin edits: a stored number of seconds shown as
// whole hours, then whole minutes, then seconds, each clamped to its edit's
// range with the later steps using what is shown. Loaded through Shown, a
// stored time beyond the edits (up to 4,294,967,295 s) is saved back
// unchanged until one of the edits moves.
struct TColorTimerEdits
{
    QSpinBox *Hours = nullptr;
    QSpinBox *Minutes = nullptr;
    QSpinBox *Seconds = nullptr;

    void Load(std::uint32_t seconds) const;
    std::uint32_t Value() const;
    void Load(std::uint32_t seconds, TShownValues &shown) const;
    // Stored takes the edits' value once one of them moved.
    void Save(std::uint32_t &stored, const TShownValues &shown) const;
};

// What both edge-lit forms without display share.
class TEdgeLitConfigForm : public TConfigForm
{
    Q_OBJECT

public:
    TEdgeLitConfigForm(QWidget *owner, TModule *module, const char *name);

    TEdgeLit &EdgeLit() const { return *m_edgeLit; }

    QTabWidget *pageControl = nullptr;
    QTabWidget *pcTouch = nullptr;
    QTabWidget *pcLeds = nullptr;
    QTabWidget *pcTemperature = nullptr;
    TPushButtonConfigForm *PushButtons = nullptr;
    TButtonModeFrame *ButtonModes = nullptr;
    QCheckBox *chkKeyBeep = nullptr;
    TCap1188AdvSensFrame *Sensitivity = nullptr;
    TColorPaletteFrame *Palette = nullptr;
    TLedAmbientColorFrame *AmbientColors = nullptr;
    TLedFeedbackColorFrame *FeedbackColors = nullptr;
    TLedFeedbackFrame *LedFeedback = nullptr;
    QSpinBox *spinLedColorHours = nullptr;
    QSpinBox *spinLedColorMinutes = nullptr;
    QSpinBox *spinLedColorSeconds = nullptr;
    TTemperatureGeneralFrame *TemperatureGeneral = nullptr;
    TTempSensorPresetFrame *TemperaturePresets = nullptr;
    TTemperatureAlarmV2Frame *TemperatureAlarms = nullptr;
    TTemperatureAdvancedFrame *TemperatureAdvanced = nullptr;

    // The colour-priority help of the "?" tab.
    static QString ColorPriorityHelp();

protected:
    // The page control and the tabs both forms have, in their order; the
    // form with motion detector inserts its own sheets among them.
    void BuildTabs();
    void LoadFromModule() override;
    void SaveToModule() override;
    TColorTimerEdits ColorTimerEdits() const { return {spinLedColorHours, spinLedColorMinutes, spinLedColorSeconds}; }

    TShownValues m_shown;

private:
    TEdgeLit *m_edgeLit;
};

class TConfigFormXEG : public TEdgeLitConfigForm
{
    Q_OBJECT

public:
    TConfigFormXEG(QWidget *owner, TModule *module);
};

class TXEG2M;

class TConfigFormXEG2M : public TEdgeLitConfigForm
{
    Q_OBJECT

public:
    // The interval of the light-level request; tests shorten it. Returns the
    // previous one.
    static int SetLightUpdateInterval(int milliseconds);
    static int LightUpdateInterval();

    TConfigFormXEG2M(QWidget *owner, TModule *module);

    void tmrUpdateLightTimer();

    QTabWidget *pcPir = nullptr;
    TLedAmbientColorFrame *DarkAmbientColors = nullptr;
    TConfigFormDarkLight *DarkLight = nullptr;
    TPirMotionFrame *Motion = nullptr;
    TPirLightDependentMotionFrame *LightDependentMotion1 = nullptr;
    TPirLightDependentMotionFrame *LightDependentMotion2 = nullptr;
    TConfigFormPirAbsence *Absence = nullptr;
    TAutoSendFrame *AutoSendLight = nullptr;
    QTimer *tmrUpdateLight = nullptr;

private:
    TXEG2M &Panel() const;
};
