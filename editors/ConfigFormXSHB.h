#pragma once

// The editor of the second-generation blind modules (one or two blinds): a
// tab per blind, the module's LED option and, behind an acknowledgement box
// whose state is a user setting, the module's older automatic functions:
// two clock alarms and the sunrise/sunset calendar. Those values are written
// into the model the moment a control is left or changed; the blind parts
// and the LED option are saved on close as usual.

#include "editors/ConfigForm.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class TAlarm;
class TXSHB;

// The module build from which the LED option exists.
constexpr int XSHBLedFeedbackBuild = 6452;

class TConfigFormXSHB : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXSHB(QWidget *owner, TModule *module);

    void UpdateActions() override;
    void FillCalendarList();
    void actEditCalendarExecute();
    void actResetCalendarExecute();
    void chkUseProgramsClick();

    // One alarm's controls (index 0: "Alerte 1").
    struct TAlarmControls
    {
        QLabel *lblStatus = nullptr;
        QTimeEdit *txtWakeUpTime = nullptr;
        QSpinBox *txtWakeUpTimeOffset = nullptr;
        QTimeEdit *txtBedTime = nullptr;
        QSpinBox *txtBedTimeOffset = nullptr;
        QCheckBox *chkGlobal = nullptr;
    };

    QTabWidget *pctrlConfiguration = nullptr;
    QWidget *tabGeneral = nullptr;
    QCheckBox *chkLedFeedback = nullptr;
    QWidget *tabPrograms = nullptr;
    QTabWidget *pctrlPrograms = nullptr;
    QWidget *tabInfo = nullptr;
    QCheckBox *chkUsePrograms = nullptr;
    QWidget *tabClockAlarms = nullptr;
    QWidget *tabSunriseSunset = nullptr;
    std::array<TAlarmControls, 2> Alarms;
    QTreeWidget *VTS = nullptr;
    QAction *actEditCalendar = nullptr;
    QAction *actResetCalendar = nullptr;
    QPushButton *btnEditCalendar = nullptr;
    QPushButton *btnResetCalendar = nullptr;
    QLabel *lblSunriseStatus = nullptr;
    QLabel *lblSunsetStatus = nullptr;
    QSpinBox *txtSunriseOffset = nullptr;
    QSpinBox *txtSunsetOffset = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;
    void ModuleChanged(TChangeSender sender) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TXSHB &Blinds() const;
    TAlarm &AlarmOf(int index) const;
    // Writes one alarm control's value into its own field of its own alarm.
    void WriteAlarmControl(QObject *control);
    void EnablePrograms(bool enabled);
    void RepaintCalendar();
    QWidget *NewAlarmGroup(int index);

    bool m_loading = false;
};
