#pragma once

// The threshold conditions of one alarm output of the analog module: a list
// on its own tab (TAnalogAlarmConditionForm, put there by AddAnalogAlarmTab)
// and the dialog that edits one condition (TAnalogAlarmConditionDialog).
// Both change the model only; the module encodes the conditions when the
// configuration is saved.
//
// A level is either absolute (mode 0: the limit is a raw count of the
// input's curve), relative to the threshold of mode 1-4 (the limit is an
// offset in readout units x 10^precision), or the active mode's threshold
// (mode 15, with no limit of its own).

#include "editors/AlarmConditionList.h"
#include "editors/ShownValues.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
struct TAnalogAlarmCondition;
class TAnalogAlarmOutput;
class TAnalogInChannel;
class TXAI4;

class TAnalogAlarmConditionDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ActiveModeLevel = 15;

    TAnalogAlarmConditionDialog(QWidget *owner, TXAI4 &module);

    void SetAlarmName(const QString &name);

    // The index of the sensor box maps to the n-th configured input; a last
    // item stands for the loaded condition's input when that one is no
    // longer configured (it lost its curve): the condition keeps it.
    TAnalogInChannel *Sensor() const;
    void SetSensor(TAnalogInChannel *input);
    int Comperator() const;
    void SetComperator(int value);
    int ActivationMode() const;
    void SetActivationMode(int mode);
    int ActivationLimit() const;
    void SetActivationLimit(int value);
    int ActivationTime() const;
    void SetActivationTime(int code);
    int DeactivationMode() const;
    void SetDeactivationMode(int mode);
    int DeActivationLimit() const;
    void SetDeActivationLimit(int value);
    int DeActivationTime() const;
    void SetDeActivationTime(int code);

    void LoadCondition(const TAnalogAlarmCondition &condition);
    void SaveCondition(TAnalogAlarmCondition &condition) const;

    void cbSensorChange();
    void cbComperatorChange();
    void cbActivationModeChange();
    void cbDeactivationModeChange();
    void btnUseCurrentValActClick();
    void btnUseCurrentValDeActClick();
    // Closes with OK when the levels are in the right order.
    void btnOKClick();
    void UpdateActions();

    QLabel *lblAlarmName = nullptr;
    QLabel *lblLevelInfo = nullptr;
    QComboBox *cbSensor = nullptr;
    QComboBox *cbComperator = nullptr;
    QComboBox *cbActivationMode = nullptr;
    QLabel *lblActivationPlus = nullptr;
    QDoubleSpinBox *txtActivationLevel = nullptr;
    QLabel *lblActivationUnit = nullptr;
    QPushButton *btnUseCurrentValAct = nullptr;
    QComboBox *cbActivationTime = nullptr;
    QLabel *lblDeactivationSentence = nullptr;
    QComboBox *cbDeactivationMode = nullptr;
    QLabel *lblDeactivationPlus = nullptr;
    QDoubleSpinBox *txtDeactivationLevel = nullptr;
    QLabel *lblDeactivationUnit = nullptr;
    QPushButton *btnUseCurrentValDeAct = nullptr;
    QComboBox *cbDeactivationTime = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    struct TLevelRow
    {
        QComboBox *Mode;
        QLabel *Plus;
        QDoubleSpinBox *Level;
        QLabel *Unit;
        QPushButton *Current;
    };
    TLevelRow ActivationRow() const;
    TLevelRow DeactivationRow() const;
    std::vector<TAnalogInChannel *> ConfiguredInputs() const;
    static int ModeOfIndex(int index);
    static int IndexOfMode(int mode);
    void FillModes(QComboBox *box) const;
    void ApplyMode(const TLevelRow &row);
    int ReadLimit(const TLevelRow &row) const;
    void WriteLimit(const TLevelRow &row, int limit);
    // The level in readout units.
    double LevelOf(const TLevelRow &row) const;
    double PrecisionScale() const;

    TXAI4 &m_module;
    TAnalogInChannel *m_unconfiguredSensor = nullptr;
    // The condition as loaded and what its controls showed: a limit whose
    // mode, level and input the user left alone is saved as loaded (the
    // level shown may be rounded, or not computable without a curve).
    TShownValues m_shown;
    int m_loadedActivationLimit = 0;
    int m_loadedDeActivationLimit = 0;
};

class TAnalogAlarmConditionForm : public QWidget, public TAlarmConditionList
{
    Q_OBJECT

public:
    TAnalogAlarmConditionForm(QWidget *owner, TAnalogAlarmOutput *alarmOutput, TXAI4 *module);

    TXAI4 *Module() const { return m_module; }
    TAnalogAlarmOutput *AlarmOutput() const { return m_output; }

    // How the form runs the condition dialog; tests replace it.
    std::function<int(TAnalogAlarmConditionDialog &dialog)> RunDialog;

    void actAddAlarmConditionExecute();
    void actEditAlarmConditionExecute();
    void actDeleteAlarmConditionExecute();
    void actClearAlarmConditionExecute();
    void actRefreshAlarmConditionsExecute();
    void cbOperatorChange();
    void txtAlarmNameKeyUp();
    void UpdateActions();
    // The text of one cell.
    QString CellText(int row, int column) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString LevelText(const TAnalogAlarmCondition &condition, int mode, int limit) const;

    TAnalogAlarmOutput *m_output;
    TXAI4 *m_module;
    int m_loading = 0;
};

// A tab captioned with the output's caption holding its condition list;
// returns the tab sheet.
QWidget *AddAnalogAlarmTab(QTabWidget *pageControl, TXAI4 *module, TAnalogAlarmOutput *alarmOutput);
