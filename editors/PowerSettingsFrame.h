#pragma once

// Energy counters. Inputs 1-4 of the seven-input module count the pulses of
// an electricity, water or gas meter:
// - TPowerSettingsFrame lists an input module's counting inputs with their
//   pulse rate and alarm limits, beside the auto-send setting;
// - TPowerSettingsDialog edits one input's counter on its own copy of the
//   settings (the frame copies it back after OK); the counter's start value
//   alone goes to the module at once ("&Appliquer");
// - TEnergyCountersFrame chooses, names and orders the counters a display
//   panel shows on extra pages; it edits the panel's list at once.

#include "editors/ConfigForm.h"

#include "core/PowerSettings.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class IEnergyCounters;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;
class QToolButton;
class QTreeView;
class TAutoSendFrame;
class TChannel;
struct TChannelLink;

class TPowerSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TPowerSettingsDialog(QWidget *owner = nullptr);
    ~TPowerSettingsDialog() override;

    TChannel *Button() const { return m_button; }
    // Raises "Channel does not support IPowerSettings" for a channel
    // without counter settings.
    void SetButton(TChannel *channel);
    // The dialog's working copy.
    TPowerSettings &PowerSettings() { return *m_powerSettings; }

    void LoadFromSettings();
    // Pulse rate, unit and alarm into the working copy; the limits as the
    // module will really use them.
    void SaveToSettings();
    // "Désactivé", then the 208 rates in the unit chosen, then a stored rate
    // the table does not hold (kept as read); keeps the choice.
    void FillPulsesList();
    // OK is refused (with a message) when the alarm is on without a pulse
    // rate, or when the ON limit typed is not above the OFF limit typed.
    bool Validate();
    void ChannelChanged();
    void UpdateActions();

    void cbUnitTypeChange();
    void cbPulsesChange();
    void btnResetEnergyCounterClick();

    bool PulsesWereOff() const { return m_pulsesWereOff; }
    bool SyncRequired() const { return m_syncRequired; }

    // OK validates and stores; any other result always closes.
    void done(int result) override;

    QTabWidget *pcMain = nullptr;
    QComboBox *cbUnitType = nullptr;
    QComboBox *cbPulses = nullptr;
    QLabel *lblSynchronizeRequired = nullptr;
    QLabel *imgSynchronizeRequired = nullptr;
    QWidget *pnlPower = nullptr;
    QLabel *lblPower = nullptr;
    QDoubleSpinBox *txtCounter = nullptr;
    QLabel *lblUnitType = nullptr;
    QPushButton *btnResetEnergyCounter = nullptr;
    QCheckBox *chkEnabled = nullptr;
    QCheckBox *chkInverted = nullptr;
    QSpinBox *txtAlarmLimit = nullptr;
    QLabel *lblAlarmLimitUnit = nullptr;
    QSpinBox *txtSafeLimit = nullptr;
    QLabel *lblSafeLimitUnit = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    // The rate settings the current choice stands for (unit, factor, pulses).
    TPowerSettings ChosenRate() const;
    bool Online() const;

    TChannel *m_button = nullptr;
    std::unique_ptr<TPowerSettings> m_powerSettings;
    std::unique_ptr<TChannelLink> m_link;
    bool m_pulsesWereOff = false;
    bool m_syncRequired = false;
    // A pulse rate read that no table entry holds (Pulses 0: none): listed
    // after the table so that OK keeps it.
    TPulsePreset m_unlistedRate{ef1_00, 0};
};

class TPowerSettingsFrame : public TConfigPart
{
    Q_OBJECT

public:
    // The last build whose module has no alarm limits.
    static constexpr int LastBuildWithoutAlarms = 4899;

    explicit TPowerSettingsFrame(QWidget *parent = nullptr);

    // The module's counting inputs, in channel order, and the auto-send part.
    void BindModule(TModule *module);
    void UpdateActions() override;

    const std::vector<TChannel *> &Inputs() const { return m_inputs; }
    // The cell text of the list.
    QString VTGetText(int row, int column) const;
    void Repaint();
    void VTNodeDblClick(int row, int column);
    void actEditPowerExecute();
    void actEditNameExecute();

    // After an input got a new name.
    std::function<void(QObject *sender)> OnChange;
    // The dialog's run; tests replace it (the default runs it through ExecModal).
    std::function<int(TPowerSettingsDialog &dialog)> RunDialog;

    QTabWidget *pcPower = nullptr;
    QTreeView *VT = nullptr;
    QAction *actEditPower = nullptr;
    QAction *actEditName = nullptr;
    TAutoSendFrame *AutoSend = nullptr;

private:
    void VTNewText(int row, const QString &text);

    TModule *m_bound = nullptr;
    std::vector<TChannel *> m_inputs;
    bool m_filling = false;
};

class TEnergyCountersFrame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TEnergyCountersFrame(QWidget *parent = nullptr);

    // Raises "Module does not support energy counters" for a module
    // without a counter list.
    void ModuleAssigned() override;
    void LoadFromModule() override;
    void UpdateActions() override;

    struct TRow
    {
        TChannel *Channel = nullptr;
        TModule *Module = nullptr;
        bool Shown = false;
    };
    const std::vector<TRow> &Rows() const { return m_rows; }

    // The counting inputs 1-4 of every seven-input module of the project.
    void RefreshList();
    // The panel's counters first, in its order, then the others.
    void OrderShown();
    QString VTGetText(int row, int column) const;

    void actShowExecute();
    void actHideExecute();
    void actEditNameExecute();
    void actMoveUpExecute();
    void actMoveDownExecute();

    // Kind 0 hidden (Index the row), 1 moved up, 2 moved down (Index the
    // list position before the move), 3 shown (Index -1) or renamed (the row).
    std::function<void(QObject *sender, int kind, int index)> OnListChanged;

    QTreeView *VTC = nullptr;
    QAction *actShow = nullptr;
    QAction *actHide = nullptr;
    QAction *actEditName = nullptr;
    QAction *actMoveUp = nullptr;
    QAction *actMoveDown = nullptr;

private:
    void Repaint();
    void Move(int delta);
    void VTNewText(int row, const QString &text);
    void FireListChanged(int kind, int index);

    IEnergyCounters *m_counters = nullptr;
    std::vector<TRow> m_rows;
    bool m_filling = false;
};

// The configuration form the widget sits on, or null.
TConfigForm *OwningConfigForm(QWidget *widget);
