#pragma once

// "Réglage de la date et de l'heure": a date and a time that OK broadcasts
// to all modules as their clock. A send that fails is shown and the dialog
// stays open.

#include <QDateTime>
#include <QDialog>
#include <functional>

class QCalendarWidget;
class QPushButton;
class QTimeEdit;
class TBrindo;

class TDateTimeDialog : public QDialog
{
    Q_OBJECT
public:
    // Clock gives the date and time the fields start with (the system's
    // local time by default).
    TDateTimeDialog(TBrindo &engine, QWidget *owner = nullptr,
                    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); });

    QCalendarWidget *MonthCalendar = nullptr;
    QTimeEdit *TimePicker = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void done(int result) override;

private:
    void FormCreate();
    bool FormCloseQuery(int result);

    TBrindo &m_engine;
    std::function<QDateTime()> m_clock;
};
