#pragma once

// One blind channel of a second-generation blind module: its name, total
// run time-out, the two calibration delays and the slat mode (a short press
// moves the motor only while the button is held). The blind module editor
// puts one such part per blind on a tab of its own with AddBlindTab.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TBlind_V2;
class TChannelAction;

// The module build from which the slat mode exists.
constexpr int SlatsModeBuild = 6153;

// Seconds of time-out code Index: Round(Index x 1.31072), half to even.
int BlindTimeoutSeconds(int index);
// The time-out list's text of code Index: "Continu", "%ds" below a minute,
// else "%d min." or "%d min. %ds".
QString BlindTimeoutText(int index);

class TConfigFormBlindV2 : public TConfigPart
{
    Q_OBJECT

public:
    TConfigFormBlindV2(QWidget *owner, TBlind_V2 &blind);

    TBlind_V2 &Blind() const { return m_blind; }

    void LoadFromModule() override;
    void SaveToModule() override;
    bool GetIsValid() const override;

    // The go-to-position actions of the blind (catalogue actions 115 and 116
    // of its module).
    std::vector<TChannelAction *> GoToPositionActions() const;
    void chkSlatsRotateEnabledClick();

    QLineEdit *txtName = nullptr;
    QComboBox *txtTimeout = nullptr;
    QSpinBox *txtUnwindDelay = nullptr;
    QSpinBox *txtCollapseDelay = nullptr;
    QCheckBox *chkSlatsRotateEnabled = nullptr;
    QComboBox *cbSlatsRotateTime = nullptr;
    QLabel *lblSlatsRotateTime = nullptr;
    QLabel *lblSlatsRotateUnit = nullptr;
    QLabel *lblSlatsNote = nullptr;
    QLabel *imgTimeoutHint = nullptr;
    QLabel *imgCalibrationHint = nullptr;
    QLabel *imgSlatsHint = nullptr;
    QWidget *pnlSlats = nullptr;

private:
    void EnableSlatsControls();

    TBlind_V2 &m_blind;
    // What the controls showed once loaded: values read are kept (and not
    // checked) until the user changes them.
    TShownValues m_shown;
};

// A sheet captioned "Blind" (the dialog renames it) on PageControl with a
// blind part for Blind; the part gets Module first. The entry pairs the
// sheet and the part; the dialog adds it to its parts.
TConfigTab AddBlindTab(QTabWidget *pageControl, TModule *module, TBlind_V2 &blind);
