#pragma once

// The dialog that edits one program step of a second-generation module: how
// often it runs (weekly on a day code, or monthly on a day and month), at
// which time (fixed, or relative to an alarm clock, sunrise or sunset with an
// offset in quarter hours), which action on which channel, and in which
// program. The caller prepares it, shows it and, on OK, saves it:
//
//     TProgramStepDialog_V2 dialog(owner);
//     dialog.SetChannels(channels);        // the channels a step may target
//     dialog.SetActionList(actions);       // the step type's action list
//     dialog.SetAlarm1(programs.GetAlarm(0));
//     dialog.SetAlarm2(programs.GetAlarm(1));
//     dialog.SetSolarCalendar(programs.Calendar());
//     dialog.LoadStep(step);               // edits only; raises on an unknown action code
//     if (IsPositiveResult(dialog.exec()))
//         dialog.SaveStep(step);

#include "core/Channel.h"
#include "core/SolarCalendar.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimeEdit;
class TProgramStepActionList;
class TProgramStep_V2;

class TProgramStepDialog_V2 : public QDialog
{
    Q_OBJECT

public:
    explicit TProgramStepDialog_V2(QWidget *owner = nullptr);
    ~TProgramStepDialog_V2() override;

    // Appends Channels (not owned) to the offered ones, then RefreshChannels.
    void SetChannels(const std::vector<TChannel *> &channels);
    // Offers every action of List (not owned), in list order, the first selected.
    void SetActionList(const TProgramStepActionList &list);
    // The dialog keeps copies of the two alarm clocks.
    void SetAlarm1(const TAlarm &alarm);
    void SetAlarm2(const TAlarm &alarm);
    void SetSolarCalendar(TSolarCalendar &calendar) { m_solarCalendar = &calendar; }

    // Raises "Action with value <n> not found in List" for a code the
    // action list lacks; the dialog must not be shown then.
    void LoadStep(const TProgramStep_V2 &step);
    // A step saved here is always enabled. Without a selected channel the
    // step keeps the one it has.
    void SaveStep(TProgramStep_V2 &step) const;

    virtual void RefreshChannels();
    virtual void UpdateTime();

    void RecurrenceModeClicked();
    void cbTimeBaseChange();
    void cbMonthlyScheduleChange();
    // Refills the day box for the selected month.
    void FillDaysOfMonth();
    void FillTimeBases();
    // Selects Day (0-30) after refilling the days for the month.
    void SetDay(int day);

    const TAlarm &Alarm1() const { return m_alarm1; }
    const TAlarm &Alarm2() const { return m_alarm2; }

    QRadioButton *rbWeekly = nullptr;
    QRadioButton *rbMonthly = nullptr;
    QStackedWidget *nbRecurrence = nullptr;
    QRadioButton *rbEveryDay = nullptr;
    QRadioButton *rbWeekend = nullptr;
    QRadioButton *rbWeekdays = nullptr;
    QRadioButton *rbAllButSunday = nullptr;
    QRadioButton *rbDayOfWeek = nullptr;
    QComboBox *cbDayOfWeek = nullptr;
    QComboBox *cbMonthlyDay = nullptr;
    QComboBox *cbMonthlySchedule = nullptr;
    QComboBox *cbTimeBase = nullptr;
    QTimeEdit *txtTime = nullptr;
    QComboBox *cbRelativeTime = nullptr;
    QComboBox *cbAction = nullptr;
    QComboBox *cbSubject = nullptr;
    QComboBox *cbProgram = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    std::vector<TChannel *> m_channels;
    TAlarm m_alarm1;
    TAlarm m_alarm2;
    TSolarCalendar *m_solarCalendar = nullptr;
    const TProgramStepActionList *m_actionList = nullptr;
    // The time base the box shows (its item's data).
    int ShownTimeBase() const;
    // The time base and offset as loaded, with the items that showed them:
    // a base or offset the boxes cannot show is saved as loaded while the
    // user leaves both boxes alone.
    int m_loadedTimeBase = 0;
    int m_loadedRelativeTime = 0;
    int m_loadedTimeBaseIndex = -1;
    int m_loadedRelativeIndex = -1;
};

class QSpinBox;
class QToolButton;
class TProgramStep;
class TXTM1C;

// The dialog that edits one step of the temperature controller's zone and
// sensor programs: a thermostat mode from a time on chosen days; the time
// is fixed or relative (in minutes) to the controller's wake-up or bed time.
class TProgramStepDialog : public QDialog
{
    Q_OBJECT

public:
    TProgramStepDialog(QWidget *owner, TXTM1C &module);

    void LoadStep(const TProgramStep &step);
    void SaveStep(TProgramStep &step) const;
    // The relative time shows only with a relative time mode.
    void UpdateActions();
    void cbTimeModeChange();

    // 3 "Confort", 2 "Jour", 1 "Nuit", 0 "Antigel".
    int Mode() const;
    void SetMode(int mode);

    QToolButton *btnComfort = nullptr;
    QToolButton *btnDay = nullptr;
    QToolButton *btnNight = nullptr;
    QToolButton *btnSafe = nullptr;
    QComboBox *cbSchedule = nullptr;
    QComboBox *cbTimeMode = nullptr;
    QTimeEdit *txtTime = nullptr;
    QSpinBox *txtRelativeTime = nullptr;
    QLabel *lblRelativeUnit = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TXTM1C &m_module;
};
