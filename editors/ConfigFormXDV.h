#pragma once

// The editors of the variable dimmers: the 4-channel controller XDV4 (one
// tab per channel with its general settings, presets, delays and master
// flag) and the single dimmers XDV1D and XDV1E. The dim speed is one module
// value: the four general frames of the XDV4 always show the same choice.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TMultiStepDimmerFrame;
class TVariableDimmer;

// Builds below which the XDV4 settings are not offered (a notice instead).
constexpr int XDV4MinControlVoltageBuild = 5385;
constexpr int XDV4DimCurveBuild = 4633;
constexpr int XDVDimSpeedBuild = 6421;
// The XDV1D's minimum level (the XDV1E always has it).
constexpr int XDV1DMinLevelBuild = 5396;

class TGeneralXDV4Frame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TGeneralXDV4Frame(QWidget *parent = nullptr);

    void SetChannel(TVariableDimmer *channel) { m_channel = channel; }
    void LoadFromModule() override;
    void SaveToModule() override;

    QComboBox *cbMinControlFactor = nullptr;
    QLabel *lblMinControlFactor = nullptr;
    QLabel *lblVolts = nullptr;
    QLabel *lblHintMinControl = nullptr;
    QLabel *lblBuildMinControlVoltage = nullptr;
    QRadioButton *chkLinearCurve = nullptr;
    QRadioButton *chkLogCurve = nullptr;
    QLabel *lblBuildDimCurve = nullptr;
    QRadioButton *chk0V = nullptr;
    QRadioButton *chk1V = nullptr;
    QRadioButton *radioDimSlow = nullptr;
    QRadioButton *radioDimFast = nullptr;
    QLabel *lblInfoDimSpeed = nullptr;
    QLabel *lblBuildDimSpeed = nullptr;

private:
    TVariableDimmer *m_channel = nullptr;
    // The level as loaded: written back when the list cannot show it.
    int m_loadedMinLevel = 0;
};

class TDelaysXDV4Frame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TDelaysXDV4Frame(QWidget *parent = nullptr);

    void SetChannel(TVariableDimmer *channel) { m_channel = channel; }
    void LoadFromModule() override;
    void SaveToModule() override;

    QComboBox *cbStartDelay = nullptr;
    QComboBox *cbSwitchOffDelay = nullptr;

private:
    TVariableDimmer *m_channel = nullptr;
    // The two lists as loaded: a stored delay between two items is kept
    // until the user picks another item.
    TShownValues m_shown;
};

class TConfigFormXDV4 : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int ChannelCount = 4;

    TConfigFormXDV4(QWidget *owner, TModule *module);

    // Shows the sender's choice (one of the dim-speed buttons) on all four tabs.
    void SyncDimSpeed(QObject *sender);

    QTabWidget *pcChannels = nullptr;
    std::array<QTabWidget *, ChannelCount> pcChannel{};
    std::array<TGeneralXDV4Frame *, ChannelCount> General{};
    std::array<TMultiStepDimmerFrame *, ChannelCount> MultiStep{};
    std::array<TDelaysXDV4Frame *, ChannelCount> Delays{};
    // chkAutoStatus, chkAutoStatus2 .. chkAutoStatus4
    std::array<QCheckBox *, ChannelCount> chkAutoStatus{};

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    bool m_syncing = false;
};

class TConfigFormXDV1D : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXDV1D(QWidget *owner, TModule *module);

    QTabWidget *pcMain = nullptr;
    QWidget *tabGeneral = nullptr;
    QWidget *tabPresets = nullptr;
    QWidget *tabAdvanced = nullptr;
    QRadioButton *chkInductiveLoad = nullptr;
    QRadioButton *chkResistiveLoad = nullptr;
    QSpinBox *txtMinOffset = nullptr;
    QLabel *lblMinOffset = nullptr;
    QLabel *lblMinOffsetUnit = nullptr;
    QLabel *lblInfoMinOffset = nullptr;
    QLabel *lblBuildMinControlVoltage = nullptr;
    QRadioButton *radioFast = nullptr;
    QRadioButton *radioSlow = nullptr;
    QLabel *lblDimSpeedInfo = nullptr;
    QLabel *lblBuildDimSpeed = nullptr;
    QCheckBox *chkAutoStatus = nullptr;
    TMultiStepDimmerFrame *MultiStep = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    int m_loadedMinLevel = 0;
    int m_shownMinLevel = 0;
};

// Texts the dimmer editors share.
QString MinControlVoltageBuildNotice();
QString DimSpeedBuildNotice();
