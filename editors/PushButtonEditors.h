#pragma once

// The editors of the push-button, input and relay modules, built from the
// reusable push-button parts:
//   TConfigFormXBT     XBT8                    names and response times
//   TConfigFormXDI     XDI8                    + button modes, NO/NF, programs
//   TConfigFormXBT_V2  XBT8B, XBT6, XBT2, XBT4 + LED feedback, backlight, the
//                                              LED connection type (XBT4 only)
//   TConfigFormXRL_V2  XRL4B, XRL4C, XRL1B, XRL1C  the relays' local inputs
// Where both parts are there, a changed response time rebuilds the NO/NF
// list and a changed button mode reloads the response times.

#include "editors/ConfigForm.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class TBacklightFrame;
class TButtonModeFrame;
class TInvertedFrame;
class TLedFeedbackFrame;
class TPushButtonConfigForm;

class TConfigFormXBT : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXBT(QWidget *owner, TModule *module);

    QTabWidget *pageControl = nullptr;
    TPushButtonConfigForm *PushButtons = nullptr;
};

class TConfigFormXDI : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXDI(QWidget *owner, TModule *module);

    QTabWidget *pageControl = nullptr;
    TPushButtonConfigForm *PushButtons = nullptr;
    TButtonModeFrame *ButtonModes = nullptr;
    TInvertedFrame *Inverted = nullptr;
};

class TConfigFormXBT_V2 : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXBT_V2(QWidget *owner, TModule *module);

    // The last sentence of lblInfoOutput names ProductPage; left out when empty.
    static QString InfoOutputText(const QString &productPage);

    void radioLedAsInputValueChanged();

    QTabWidget *pctrlConfiguration = nullptr;
    TPushButtonConfigForm *PushButtons = nullptr;
    TButtonModeFrame *ButtonModes = nullptr;
    TLedFeedbackFrame *LedFeedback = nullptr;
    TBacklightFrame *Backlight = nullptr;
    TInvertedFrame *Inverted = nullptr;
    QWidget *tsAdvanced = nullptr;
    QRadioButton *radioLedAsInput = nullptr;
    QRadioButton *radioLedAsOutput = nullptr;
    QGroupBox *grpLedConfig = nullptr;
    QRadioButton *radioCommonAnode = nullptr;
    QRadioButton *radioCommonCathode = nullptr;
    QLabel *lblInfoOutput = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    // The two choices as loaded: a stored connection type that neither pair
    // names is written back only once the user picks another choice.
    bool m_loadedAsOutput = false;
    bool m_loadedCathode = false;
};

class TConfigFormXRL_V2 : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXRL_V2(QWidget *owner, TModule *module);

    QTabWidget *pageControl = nullptr;
    TInvertedFrame *Inverted = nullptr;
};
