#pragma once

// The parts that edit the parameter sets of motion outputs, shared by the
// editors of modules with a motion sensor. A part never finds its sets: the
// editor's constructor binds each part to the TPirParams of its output (and,
// where the part shows it, to the module's last reported light value) before
// the form loads the parts. The parts change TPirParamArray fields only; the
// module encodes them.
//
// Light values run from 0 (bright) to 1023 (dark).

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class ILightReading;
class TPirParams;
struct TPirParamArray;

// The module's light sensor, whose last reported value the parts show.
using TLightValueRef = const ILightReading *;

// A gauge of the current light value: a bar from black (1023, top) to white
// (0, bottom) with an arrow and the value beside it.
class TLightValueFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TLightValueFrame(QWidget *parent = nullptr);

    void ShowLightValue(int value);
    // The reading's value; "-" and no arrow while the module has not
    // reported one (or there is no reading).
    void ShowLightReading(TLightValueRef reading);

    QLabel *lblValue = nullptr;
    QLabel *imgArrow = nullptr;
    QWidget *bar = nullptr;
};

class TConfigFormDarkLight : public TConfigPart
{
    Q_OBJECT

public:
    explicit TConfigFormDarkLight(QWidget *parent = nullptr);

    void SetOutputs(TPirParams &darkParams, TPirParams &lightParams, TLightValueRef currentLightValue);

    void LoadFromModule() override;
    void SaveToModule() override;
    void ModuleChanged(TChangeSender sender) override;
    void UpdateActions() override;
    bool GetIsValid() const override;
    void RefreshGraph();

    // "Sortie lumière"
    QSpinBox *txtLightValue = nullptr;
    QComboBox *txtLightReactionTime = nullptr;
    QComboBox *txtLightTimeout = nullptr;
    QPushButton *btnCurrentLight = nullptr;
    QWidget *rowDarkInLightOutput = nullptr;
    QSpinBox *txtDarkValueInLightOutput = nullptr;
    QComboBox *txtDarkReactionTimeInLightOutput = nullptr;
    QPushButton *btnCurrentDarkInLight = nullptr;
    // "Sortie obscurité"
    QSpinBox *txtDarkValue = nullptr;
    QComboBox *txtDarkReactionTime = nullptr;
    QComboBox *txtDarkTimeout = nullptr;
    QPushButton *btnCurrentDark = nullptr;
    QWidget *rowLightInDarkOutput = nullptr;
    QSpinBox *txtLightValueInDarkOutput = nullptr;
    QComboBox *txtLightReactionTimeInDarkOutput = nullptr;
    QPushButton *btnCurrentLightInDark = nullptr;
    // The day-night diagram.
    QWidget *graph = nullptr;
    QLabel *lblLightThreshold = nullptr;
    QLabel *lblDarkThreshold = nullptr;
    QLabel *lblLightReaction = nullptr;
    QLabel *lblDarkReaction = nullptr;
    QLabel *lblLightTimeout = nullptr;
    QLabel *lblDarkTimeout = nullptr;
    QLabel *lblLightTimeoutMark = nullptr;
    QLabel *lblDarkTimeoutMark = nullptr;
    QLabel *lblLightMomentary = nullptr;
    QLabel *lblDarkMomentary = nullptr;
    TLightValueFrame *LightValueFrame = nullptr;

private:
    bool Online() const;
    int CurrentLightValue() const;

    TPirParamArray *m_dark = nullptr;
    TPirParamArray *m_light = nullptr;
    TLightValueRef m_current = nullptr;
    // What the two threshold fields showed once loaded: a pair read from the
    // module is kept as it is (even one the check below would refuse, or
    // values beyond the fields' range) until the user changes either field.
    int m_loadedLight = -1;
    int m_loadedDark = -1;
    bool ThresholdsEdited() const;
};

class TPirMotionFrame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TPirMotionFrame(QWidget *parent = nullptr);

    void SetParams(TPirParams &params);

    void LoadFromModule() override;
    void SaveToModule() override;

    QComboBox *txtMotionTimeout = nullptr;
    QCheckBox *chkMotionExternalOverride = nullptr;
    QLabel *imgExternalOverride = nullptr;

private:
    TPirParamArray *m_set = nullptr;
};

class TPirLightDependentMotionFrame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TPirLightDependentMotionFrame(QWidget *parent = nullptr);

    void SetParams(TPirParams &params, TLightValueRef currentLightValue);

    void LoadFromModule() override;
    void SaveToModule() override;
    void UpdateActions() override;

    QSpinBox *txtLDValue = nullptr;
    QPushButton *btnCurrentMotionLD = nullptr;
    QLabel *hintReactionTimeLDM = nullptr;
    QComboBox *txtLDTimeout = nullptr;
    QCheckBox *chkExternalOverride = nullptr;
    QLabel *imgExternalOverride = nullptr;
    TLightValueFrame *LightValueFrame = nullptr;
    // The developer rows ("'Light'" set 0, "'Dark'" set 1).
    QGroupBox *grpHidden = nullptr;
    QComboBox *hidd_ReactionLight = nullptr;
    QComboBox *hidd_TimeoutLight = nullptr;
    QComboBox *hidd_ModeLight = nullptr;
    QCheckBox *hidd_OverrideLight = nullptr;
    QCheckBox *hidd_CyclingLight = nullptr;
    QSpinBox *hidd_ValueDark = nullptr;
    QComboBox *hidd_ReactionDark = nullptr;
    QComboBox *hidd_TimeoutDark = nullptr;
    QComboBox *hidd_ModeDark = nullptr;
    QCheckBox *hidd_OverrideDark = nullptr;
    QCheckBox *hidd_CyclingDark = nullptr;

private:
    bool Online() const;
    bool m_hidden = false;
    TPirParamArray *m_light = nullptr;
    TPirParamArray *m_dark = nullptr;
    TLightValueRef m_current = nullptr;
    // The threshold and modes as shown once loaded: kept as read unless moved.
    TShownValues m_shown;
};

class TConfigFormPirAbsence : public TConfigPart
{
    Q_OBJECT

public:
    explicit TConfigFormPirAbsence(QWidget *parent = nullptr);

    void SetParams(TPirParams &params);

    void LoadFromModule() override;
    void SaveToModule() override;

    QComboBox *cbIdleTimeout = nullptr;
    QComboBox *cbIdleMode = nullptr;

private:
    TPirParamArray *m_set = nullptr;
    // A timer mode other than 0 and 255 is kept as read unless the list moves.
    TShownValues m_shown;
};
