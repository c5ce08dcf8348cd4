#pragma once

// The editor of the temperature controller XTM1C: its general settings,
// display, clock role and alarm times, and its heating programs, one step
// list per zone and one per temperature sensor (XTM1) of the installation
// that the controller shows. The steps are edited in a step-list frame
// (TProgramStepsOverviewFrame) through the first-generation step dialog; a
// sensor's zone is picked in TZoneSelectionDialog and sent to the sensor at
// once.

#include "editors/ConfigForm.h"

#include <QDialog>
#include <QFrame>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TProgramStep;
class TProgramSteps;
class TSensor;
class TSensorProgram;
class TXTM1C;
class TZoneProgram;

// The steps of one zone or sensor program: mode, time and the seven days.
class TProgramStepsOverviewFrame : public QFrame
{
    Q_OBJECT

public:
    enum TMode { SensorMode = 0, ZoneMode = 1 };

    explicit TProgramStepsOverviewFrame(QWidget *parent = nullptr);

    void SetMode(TMode mode) { m_mode = mode; }
    TMode Mode() const { return m_mode; }
    void SetModule(TXTM1C *module) { m_module = module; }
    // The steps shown (none: null), then a rebuild.
    void SetSteps(TProgramSteps *steps);
    TProgramSteps *Steps() const { return m_steps; }
    void Rebuild();
    // Fired after every rebuild.
    std::function<void()> OnChange;

    void btnAddProgramStepClick();
    void btnEditProgramStepClick();
    void btnDeleteProgramStepClick();
    void btnClearProgramStepClick();

    QPushButton *btnAddProgramStep = nullptr;
    QPushButton *btnDeleteProgramStep = nullptr;
    QPushButton *btnEditProgramStep = nullptr;
    QPushButton *btnClearProgramStep = nullptr;
    QTreeWidget *VTP = nullptr;

    // The colour of a day cell when the step runs on that day.
    static const QColor DayColor;

private:
    TProgramStep *SelectedStep() const;
    void UpdateButtons();

    TMode m_mode = SensorMode;
    TXTM1C *m_module = nullptr;
    TProgramSteps *m_steps = nullptr;
};

// Picks one of the eight zones.
class TZoneSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    TZoneSelectionDialog(QWidget *owner, const QStringList &zoneNames);

    int GetZone() const;
    void SetZone(int zone);

    QComboBox *cbZone = nullptr;
};

class TConfigFormXTM1C : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXTM1C(QWidget *owner, TModule *module);

    TXTM1C &Controller() const { return *m_controller; }
    void UpdateActions() override;

    void actAddSensorProgramExecute();
    void actRemoveSensorProgramExecute();
    void actChangeZoneExecute();
    void actRenameZoneProgramExecute();

    QTabWidget *pcMain = nullptr;
    // Général
    QCheckBox *chkPinCode = nullptr;
    QLineEdit *txtPinCode = nullptr;
    QComboBox *cbTemperatureUnit = nullptr;
    QComboBox *cbLanguage = nullptr;
    QCheckBox *chkLowBatteryWarning = nullptr;
    // Ecran LCD
    QSlider *trContrastValue = nullptr;
    QLabel *lblContrastValue = nullptr;
    QSlider *trBacklight1Value = nullptr;
    QLabel *lblBacklight1Value = nullptr;
    QTimeEdit *tBacklight1 = nullptr;
    QSlider *trBacklight2Value = nullptr;
    QLabel *lblBacklight2Value = nullptr;
    QTimeEdit *tBacklight2 = nullptr;
    // Capteurs
    QTreeWidget *VTS = nullptr;
    QAction *actAddSensorProgram = nullptr;
    QAction *actRemoveSensorProgram = nullptr;
    QAction *actChangeZone = nullptr;
    TProgramStepsOverviewFrame *SensorProgramSteps = nullptr;
    // Zones
    QTreeWidget *VTZ = nullptr;
    QAction *actRenameZoneProgram = nullptr;
    TProgramStepsOverviewFrame *ZoneProgramSteps = nullptr;
    // Horloge
    QCheckBox *chkMasterClock = nullptr;
    // Alertes
    QTimeEdit *tWakeUpTime = nullptr;
    QTimeEdit *tBedTime = nullptr;
    QCheckBox *chkAlarmsEnabled = nullptr;
    QCheckBox *chkSyncAlarms = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    void BuildZoneList();
    void BuildSensorList();
    void PaintZoneRow(QTreeWidgetItem *item);
    void PaintSensorRow(QTreeWidgetItem *item);
    void RepaintZoneList();
    void RepaintSensorList();
    void SensorSelected();
    void ZoneSelected();
    TModule *SensorModuleOf(const QTreeWidgetItem *item) const;
    TSensor *SensorOf(const QTreeWidgetItem *item) const;
    TZoneProgram *ZoneOf(const QTreeWidgetItem *item) const;
    QStringList ZoneNames() const;

    TXTM1C *m_controller;
    // Values a control cannot show are written back only when the control changed.
    int m_loadedContrast = 0;
    int m_loadedDayValue = 0;
    int m_loadedNightValue = 0;
};
