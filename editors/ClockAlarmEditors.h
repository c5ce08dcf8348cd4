#pragma once

// The editors of the two alarm clocks and of the sunrise/sunset calendar of
// a module with programs. Both sit on tab sheets (the programs holder puts
// them on its "Advanced" tab) and write straight into the module's program
// objects; the module encodes them when its configuration form closes.
//
// An edited calendar point is copied into every other module of the engine
// that has programs (their enabled flags stay). The configuration form that
// holds the editor is told about those modules, so that closing it encodes
// them too.

#include "core/Module.h"

#include <QDateTime>
#include <QDialog>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QStandardItemModel;
class QTimeEdit;
class QTreeView;
class IPrograms;
class TAlarm;
class TSolarCalendar;

class TConfigFormClockAlarms : public QWidget
{
    Q_OBJECT

public:
    // Raises "Module does not support Clock Alarms" for a module without programs.
    TConfigFormClockAlarms(QWidget *owner, TModule *module);
    ~TConfigFormClockAlarms() override;

    IPrograms *Programs() const { return m_programs; }

    void chkGlobal1Click();
    void chkGlobal2Click();
    void txtWakeUpTime1Change();
    void txtBedTime1Change();
    void txtWakeUpTime2Change();
    void txtBedTime2Change();

    QLabel *lblStatus1 = nullptr;
    QLabel *lblStatus2 = nullptr;
    QCheckBox *chkGlobal1 = nullptr;
    QCheckBox *chkGlobal2 = nullptr;
    QTimeEdit *txtWakeUpTime1 = nullptr;
    QTimeEdit *txtBedTime1 = nullptr;
    QTimeEdit *txtWakeUpTime2 = nullptr;
    QTimeEdit *txtBedTime2 = nullptr;

private:
    void LoadAlarms();
    void RefreshStatus();
    TAlarm &Alarm(int index) const;

    TModule *m_module;
    IPrograms *m_programs;
    TModuleLink m_moduleLink;
};

// Edits the sunrise and sunset of one calendar point.
class TSunCalendarDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TSunCalendarDialog(QWidget *owner = nullptr);

    void SetSunrise(const QTime &time);
    void SetSunset(const QTime &time);
    // Hour and minute of the pickers; seconds dropped.
    QTime GetSunrise() const;
    QTime GetSunset() const;

    QTimeEdit *txtSunrise = nullptr;
    QTimeEdit *txtSunset = nullptr;
};

class TSunriseSunsetForm : public QWidget
{
    Q_OBJECT

public:
    using TClock = std::function<QDateTime()>;

    // Raises "Module does not support Sunrise/Sunset" for a module without programs.
    TSunriseSunsetForm(QWidget *owner, TModule *module);
    ~TSunriseSunsetForm() override;

    // The clock today's times are taken from (the system clock unless set);
    // setting it recomputes them.
    void SetClock(TClock clock);

    QString VTSGetText(int row, int column) const;
    void actEditCalendarExecute();
    void actResetCalendarExecute();

    QAction *actEditCalendar = nullptr;
    QAction *actResetCalendar = nullptr;
    QTreeView *VTS = nullptr;
    QLabel *lblSunriseStatus = nullptr;
    QLabel *lblSunsetStatus = nullptr;
    QLabel *lblSunriseToday = nullptr;
    QLabel *lblSunsetToday = nullptr;

private:
    void RefreshStatus();
    void RefreshToday();
    void RepaintRows();
    // Copies the calendar into every other module with programs.
    void CopyToOtherModules();

    TModule *m_module;
    TSolarCalendar *m_calendar;
    TModuleLink m_moduleLink;
    TClock m_clock;
    QStandardItemModel *m_model = nullptr;
};
