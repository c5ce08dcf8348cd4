#pragma once

// The parts that edit the thermostat built into a panel. Each works on the
// panel's last TTemperatureSensorWithOutputs channel (found when the module
// is assigned) and shows a warning instead of its settings while that
// thermostat has no bus address (255):
//   TTemperatureGeneralFrame           the thermostat's name
//   TTempSensorPresetFrame             heating and cooling presets and ranges
//   TTemperatureAlarmV1Frame           four alarm temperatures in two pairs
//   TTemperatureAlarmV2Frame           four alarms with their own condition
//   TTemperatureAdvancedFrame          regulation, safeguards, temporary
//                                      operation, pump delays, auto-send
//   TTemperatureLocalControlFrame      the panel's TThermostat settings
//   TTemperatureLocalControlSlimFrame  mode cycling kept in the channel
// A form hands each part it keeps what it needs before the first load and
// marks the others for destruction.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include <array>

class IRemoteSensors;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TAutoSendFrame;
class THintImageFrame;
class TTemperatureSensorWithOutputs;
class TThermostat;

// What the seven parts share: the channel and the address warning above a
// settings panel.
class TThermostatPart : public TConfigPart
{
    Q_OBJECT

public:
    explicit TThermostatPart(QWidget *parent = nullptr);

    // The last thermostat channel of the module; raises when there is none.
    void ModuleAssigned() override;
    TTemperatureSensorWithOutputs &Channel() const { return *m_channel; }
    bool HasNoAddress() const;

    QWidget *pnlWarning = nullptr;
    QLabel *lblWarning = nullptr;
    QWidget *pnlSettings = nullptr;

    // The last TTemperatureSensorWithOutputs of Module, or null.
    static TTemperatureSensorWithOutputs *FindThermostatChannel(TModule *module);

protected:
    // Disables the settings panel and shows Text above it.
    void ShowWarning(const QString &text);
    void HideWarning();
    // The address-255 warning over the settings panel; false when the
    // thermostat has an address (nothing changed then).
    bool ShowAddressWarning();

    // What the settings showed when loaded: only the ones the user moved are
    // saved, so a stored value beyond a box's range stays as it is.
    TShownValues m_shown;

private:
    TTemperatureSensorWithOutputs *m_channel = nullptr;
};

class TTemperatureGeneralFrame : public TThermostatPart
{
    Q_OBJECT

public:
    explicit TTemperatureGeneralFrame(QWidget *parent = nullptr);
    void LoadFromModule() override;
    void SaveToModule() override;

    QLineEdit *txtSensorName = nullptr;
};

class TTempSensorPresetFrame : public TThermostatPart
{
    Q_OBJECT

public:
    explicit TTempSensorPresetFrame(QWidget *parent = nullptr);
    void LoadFromModule() override;
    void SaveToModule() override;

    QDoubleSpinBox *txtHeaterMax = nullptr;
    QDoubleSpinBox *txtHeaterComfort = nullptr;
    QDoubleSpinBox *txtHeaterDay = nullptr;
    QDoubleSpinBox *txtHeaterNight = nullptr;
    QDoubleSpinBox *txtHeaterSafe = nullptr;
    QDoubleSpinBox *txtHeaterMin = nullptr;
    QDoubleSpinBox *txtCoolerMax = nullptr;
    QDoubleSpinBox *txtCoolerComfort = nullptr;
    QDoubleSpinBox *txtCoolerDay = nullptr;
    QDoubleSpinBox *txtCoolerNight = nullptr;
    QDoubleSpinBox *txtCoolerSafe = nullptr;
    QDoubleSpinBox *txtCoolerMin = nullptr;
};

class TTemperatureAlarmV1Frame : public TThermostatPart
{
    Q_OBJECT

public:
    explicit TTemperatureAlarmV1Frame(QWidget *parent = nullptr);
    // The panel's two alarm kinds (true: too hot).
    void SetAlarmKinds(bool &alarm12Hot, bool &alarm34Hot);
    void LoadFromModule() override;
    void SaveToModule() override;

    std::array<QDoubleSpinBox *, 4> txtAlarm{};
    QRadioButton *chkAlarm1KindHot = nullptr;
    QRadioButton *chkAlarm1KindCold = nullptr;
    QRadioButton *chkAlarm2KindHot = nullptr;
    QRadioButton *chkAlarm2KindCold = nullptr;
    QRadioButton *chkRelativeAlarms = nullptr;
    QRadioButton *chkAbsoluteAlarms = nullptr;
    QRadioButton *chkDependentAlarms = nullptr;
    QRadioButton *chkIndependentAlarms = nullptr;

private:
    bool *m_alarm12Hot = nullptr;
    bool *m_alarm34Hot = nullptr;
};

class TTemperatureAlarmV2Frame : public TThermostatPart
{
    Q_OBJECT

public:
    explicit TTemperatureAlarmV2Frame(QWidget *parent = nullptr);
    void LoadFromModule() override;
    void SaveToModule() override;
    void UpdateActions() override;

    std::array<QComboBox *, 4> cbAlarmMode{};
    std::array<QComboBox *, 4> cbAlarmRelative{};
    std::array<QDoubleSpinBox *, 4> txtAlarmValue{};
    std::array<QLabel *, 4> lblAlarmUnit{};
    QCheckBox *chkDependentAlarms = nullptr;
    THintImageFrame *hintAlarms = nullptr;
};

class TTemperatureAdvancedFrame : public TThermostatPart
{
    Q_OBJECT

public:
    explicit TTemperatureAdvancedFrame(QWidget *parent = nullptr);
    void LoadFromModule() override;
    void SaveToModule() override;

    TAutoSendFrame *AutoSendFrame = nullptr;
    QDoubleSpinBox *txtHysteresis = nullptr;
    QDoubleSpinBox *txtBoostDifference = nullptr;
    QSpinBox *txtMinSwitchingTime = nullptr;
    QDoubleSpinBox *txtCalibrationOffset = nullptr;
    QSpinBox *txtPumpOnDelay = nullptr;
    QSpinBox *txtPumpOffDelay = nullptr;
    QCheckBox *chkUnjamValve = nullptr;
    QCheckBox *chkUnjamPump = nullptr;
    QSpinBox *txtSleepDays = nullptr;
    QSpinBox *txtSleepHours = nullptr;
    QSpinBox *txtSleepMinutes = nullptr;
};

class TTemperatureLocalControlFrame : public TThermostatPart
{
    Q_OBJECT

public:
    explicit TTemperatureLocalControlFrame(QWidget *parent = nullptr);
    void SetThermostat(TThermostat &thermostat) { m_thermostat = &thermostat; }
    // The channel, then the module's remote sensors (raises without them).
    void ModuleAssigned() override;
    void LoadFromModule() override;
    void SaveToModule() override;
    void UpdateActions() override;

    QCheckBox *chkThermostatLocked = nullptr;
    QRadioButton *rbControlShortPress = nullptr;
    QRadioButton *rbControlLongPress = nullptr;
    QRadioButton *radioTempmode = nullptr;
    QRadioButton *radioAutomatic = nullptr;
    THintImageFrame *hintTemporaryMode = nullptr;
    THintImageFrame *hintAutomaticMode = nullptr;

private:
    TThermostat *m_thermostat = nullptr;
    IRemoteSensors *m_remoteSensors = nullptr;
};

class TTemperatureLocalControlSlimFrame : public TThermostatPart
{
    Q_OBJECT

public:
    explicit TTemperatureLocalControlSlimFrame(QWidget *parent = nullptr);
    // The panel's flag "mode selector on the touch keys"; only read.
    void SetModeCycleFlag(const bool &flag) { m_modeCycle = &flag; }
    bool GetModeCycleEnabled() const { return m_modeCycle && *m_modeCycle; }
    void ModuleAssigned() override;
    void LoadFromModule() override;
    void SaveToModule() override;
    void UpdateActions() override;

    QRadioButton *radioTempmode = nullptr;
    QRadioButton *radioAutomatic = nullptr;
    THintImageFrame *hintTemporaryMode = nullptr;
    THintImageFrame *hintAutomaticMode = nullptr;

private:
    const bool *m_modeCycle = nullptr;
};
