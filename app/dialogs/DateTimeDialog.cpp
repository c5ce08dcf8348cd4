/*
 * Lets the user pick a date and a time, preset from the clock passed in, and sends them to the
 * engine on acceptance. The sending happens in done(), before the dialog closes, and its outcome
 * decides whether the base class may end the dialog. An exception from the engine is shown as a
 * message and leaves the dialog open with the chosen values.
 */
#include "app/dialogs/DateTimeDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "core/Brindo.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <exception>

TDateTimeDialog::TDateTimeDialog(TBrindo &engine, QWidget *owner, std::function<QDateTime()> clock)
    : QDialog(owner), m_engine(engine), m_clock(std::move(clock))
{
    setWindowTitle(tr("Réglage de la date et de l'heure"));
    setWindowFlags(CloseBoxOnlyFlags);
    auto *picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    MonthCalendar = new QCalendarWidget;
    MonthCalendar->setObjectName(QStringLiteral("MonthCalendar"));
    TimePicker = new QTimeEdit;
    TimePicker->setObjectName(QStringLiteral("TimePicker"));
    TimePicker->setDisplayFormat(QStringLiteral("HH:mm"));
    TimePicker->setTime(QTime(0, 0));
    btnOK = NewResultButton(this, tr("&OK"), Accepted, true);
    btnCancel = NewResultButton(this, tr("&Annuler"), Rejected);

    auto *layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(new QLabel(tr("Réglez la date et l'heure:")), 0, 1, 1, 2);
    layout->addWidget(new QLabel(tr("Date:")), 1, 1, Qt::AlignTop);
    layout->addWidget(MonthCalendar, 1, 2);
    layout->addWidget(new QLabel(tr("Heure:")), 2, 1);
    layout->addWidget(TimePicker, 2, 2, Qt::AlignLeft);
    layout->addLayout(NewButtonRow({btnOK, btnCancel}), 3, 0, 1, 3);
    // Comes last because it writes to the calendar and the time field created above.
    FormCreate();
}

void TDateTimeDialog::FormCreate()
{
    const QDateTime now = m_clock();
    MonthCalendar->setSelectedDate(now.date());
    // Seconds are dropped because the field does not show them: 14:35:50 becomes 14:35:00.
    TimePicker->setTime(QTime(now.time().hour(), now.time().minute()));
}

bool TDateTimeDialog::FormCloseQuery(int result)
{
    if (result != QDialog::Accepted)
        return true;
    // Without a settings object, daylight saving is passed as true.
    const bool daylightSaving = ApplicationSettings ? ApplicationSettings->GetDaylightSummerTimeClockSync() : true;
    try {
        m_engine.SendDateTime(daylightSaving, TimePicker->time(), MonthCalendar->selectedDate());
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TDateTimeDialog::done(int result)
{
    // QDialog's accept() and reject() both end in done(), so buttons and Escape alike pass this
    // test.
    if (FormCloseQuery(result))
        QDialog::done(result);
}
