#pragma once

// The alarm conditions of the meteo station's eight alert outputs: the list
// of one output on its own tab (TMeteoAlarmConditionForm, put there by
// AddMeteoAlarmTab), the dialog that edits one condition
// (TMeteoAlarmConditionDialog) and a legend of typical readings
// (TMeteoAlarmConditionLegendForm). They change the model only; the station
// encodes its conditions when the configuration is saved.

#include "core/Enums.h"

#include "editors/AlarmConditionList.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class TMeteoAlarmCondition;
class TMeteoAlarmLimit;
class TMeteoAlarmOutput;
class TXWS1;

class TMeteoAlarmConditionDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int UpdateInterval = 3000;

    TMeteoAlarmConditionDialog(QWidget *owner, TXWS1 *module);

    void SetAlarmName(const QString &name);

    // The properties, in the order a condition is loaded and stored.
    TMeteoAlarmType AlarmType() const;
    void SetAlarmType(TMeteoAlarmType value);
    TAlarmComperator Comperator() const;
    void SetComperator(TAlarmComperator value);
    // A new limit of the type's class from the edit; raises "Out of range".
    std::unique_ptr<TMeteoAlarmLimit> ActivationLevel() const;
    void SetActivationLevel(const TMeteoAlarmLimit &value);
    int ActivationTime() const;
    void SetActivationTime(int code);
    std::unique_ptr<TMeteoAlarmLimit> DeActivationLevel() const;
    void SetDeActivationLevel(const TMeteoAlarmLimit &value);
    int DeActivationTime() const;
    void SetDeActivationTime(int code);
    TXWS1 *Module() const { return m_module; }

    void LoadCondition(const TMeteoAlarmCondition &condition);
    void SaveCondition(TMeteoAlarmCondition &condition) const;

    // Whether the levels are in the order the comparator needs; marks them
    // and explains when not.
    bool CheckLevels();
    void UpdateActions();
    // The reading of the chosen type's sensor, formatted; "-" until the station reported it.
    QString CurrentValueText() const;

    void cbAlarmTypeChange();
    void btnCurrentActivationClick();
    void btnCurrentDeactivationClick();
    void btnLegendClick();
    void accept() override;

    QLabel *sLabelAlarmName = nullptr;
    QComboBox *cbAlarmType = nullptr;
    QComboBox *cbComperator = nullptr;
    QDoubleSpinBox *sActivationLevel = nullptr;
    QLabel *lblActivationUnit = nullptr;
    QDoubleSpinBox *sDeactivationLevel = nullptr;
    QLabel *lblDeactivationUnit = nullptr;
    QComboBox *cbOffToOnReactionTime = nullptr;
    QComboBox *cbOnToOffReactionTime = nullptr;
    QPushButton *btnCurrentActivation = nullptr;
    QPushButton *btnCurrentDeactivation = nullptr;
    QLabel *lblCurrentValue = nullptr;
    QLabel *lblWhenString = nullptr;
    QLabel *lblErrorLevels = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnLegend = nullptr;
    QTimer *tmrUpdateCurrValue = nullptr;

private:
    bool Online() const;
    double Reading() const;
    // The station reported the reading of the chosen type.
    bool HasReading() const;
    std::unique_ptr<TMeteoAlarmLimit> LevelOf(const QDoubleSpinBox *edit) const;

    TXWS1 *m_module = nullptr;
};

class TMeteoAlarmConditionLegendForm : public QDialog
{
    Q_OBJECT

public:
    explicit TMeteoAlarmConditionLegendForm(QWidget *owner = nullptr);

    QTreeWidget *Groups[3] = {};
    QPushButton *btnOK = nullptr;
};

class TMeteoAlarmConditionForm : public QWidget, public TAlarmConditionList
{
    Q_OBJECT

public:
    TMeteoAlarmConditionForm(QWidget *owner, TMeteoAlarmOutput *output, TXWS1 *module);

    TMeteoAlarmOutput *AlarmOutput() const { return m_output; }
    TXWS1 *Module() const { return m_module; }

    void actAddExecute();
    void actEditExecute();
    void actDeleteExecute();
    void actClearExecute();
    void RefreshConditions();
    void cbOperatorChange();
    void txtAlarmNameKeyUp();
    void UpdateActions();
    QString CellText(int row, int column) const;

private:
    TMeteoAlarmOutput *m_output;
    TXWS1 *m_module;
    int m_loading = 0;
};

// A tab captioned with the output's caption holding its condition list;
// returns the tab sheet.
QWidget *AddMeteoAlarmTab(QTabWidget *pageControl, TXWS1 *module, TMeteoAlarmOutput *alarmOutput);
