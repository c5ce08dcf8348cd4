/*
 * Two dialogs turn a program step into widget states and back. For both, the caller loads a step,
 * runs the dialog and then saves into a step; no step is written while the user edits. In the V2
 * dialog the channels and the action list must be in place before loading, since the step's
 * channel and action are looked up among them. There the recurrence mode decides which time bases
 * are offered, and the time base decides whether a clock time or an offset is visible. The second
 * dialog fills its time picker for relative modes from the module it was given.
 */
#include "editors/ProgramStepDialog.h"

#include "app/dialogs/DialogParts.h"
#include "editors/DisplayTexts.h"

#include "bus/Exception.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/ProgramSteps.h"
#include "models/TemperatureController.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The weekly day codes of the four fixed radio buttons.
constexpr int RecurrenceWeekend = 7;
constexpr int RecurrenceWeekdays = 8;
constexpr int RecurrenceAllButSunday = 9;
constexpr int RecurrenceEveryDay = 10;
// The offset box lists +15 (index 0) down to -16 (index 31).
constexpr int OffsetIndexOfZero = 15;

// Days in a month by month index 0-11; 12 ("Chaque mois") takes 31.
int DaysInMonth(int month)
{
    switch (month) {
    // February is offered with 29 days, because no year is known here.
    case 1:
        return 29;
    // The index counts from 0, so 3, 5, 8 and 10 are April, June, September and November.
    case 3:
    case 5:
    case 8:
    case 10:
        return 30;
    default:
        return 31;
    }
}

QTimeEdit *NewStepTimeEdit(QWidget *parent, const QTime &time)
{
    auto *edit = new QTimeEdit(time, parent);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

} // namespace

// Creates the widgets with their defaults first and connects the signals afterwards, so that no
// default runs a handler while widgets it needs are still missing. The closing calls then bring
// the channels, time bases and time widgets into a matching state.
TProgramStepDialog_V2::TProgramStepDialog_V2(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ProgramStepDialog_V2"));
    setWindowTitle(tr("Paramètres d'etape"));
    const TDisplayTexts &texts = DisplayTexts();

    auto *pages = new QTabWidget(this);
    auto *sheet = new QWidget;
    pages->addTab(sheet, tr("Etape de programme"));
    auto *sheetLayout = new QVBoxLayout(sheet);

    // Recurrence
    auto *recurrence = new QGroupBox(tr("Récurrence"), sheet);
    auto *recurrenceLayout = new QHBoxLayout(recurrence);
    auto *modes = new QVBoxLayout;
    rbWeekly = new QRadioButton(tr("Hebdomadaire"), recurrence);
    rbWeekly->setObjectName(QStringLiteral("rbWeekly"));
    rbWeekly->setChecked(true);
    rbMonthly = new QRadioButton(tr("Mensuelle"), recurrence);
    rbMonthly->setObjectName(QStringLiteral("rbMonthly"));
    modes->addWidget(rbWeekly);
    modes->addWidget(rbMonthly);
    modes->addStretch();
    recurrenceLayout->addLayout(modes);
    nbRecurrence = new QStackedWidget(recurrence);
    recurrenceLayout->addWidget(nbRecurrence, 1);

    auto *weekly = new QWidget;
    auto *weeklyLayout = new QVBoxLayout(weekly);
    auto *weeklyGroup = new QButtonGroup(weekly);
    auto addWeekly = [&](const QString &caption, const char *name) {
        auto *button = new QRadioButton(caption, weekly);
        button->setObjectName(QLatin1String(name));
        weeklyGroup->addButton(button);
        return button;
    };
    rbEveryDay = addWeekly(tr("Tous les jours"), "rbEveryDay");
    rbEveryDay->setChecked(true);
    rbWeekend = addWeekly(tr("Week-end (samedi et dimanche)"), "rbWeekend");
    rbWeekdays = addWeekly(tr("Semaine (lundi au vendredi)"), "rbWeekdays");
    rbAllButSunday = addWeekly(tr("Tous les jours sauf le dimanche"), "rbAllButSunday");
    rbDayOfWeek = addWeekly(tr("Tous les"), "rbDayOfWeek");
    cbDayOfWeek = new QComboBox(weekly);
    cbDayOfWeek->setObjectName(QStringLiteral("cbDayOfWeek"));
    cbDayOfWeek->addItems(texts.WeekdayNames);
    cbDayOfWeek->setCurrentIndex(0);
    for (QRadioButton *button : {rbEveryDay, rbWeekend, rbWeekdays, rbAllButSunday})
        weeklyLayout->addWidget(button);
    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(rbDayOfWeek);
    dayRow->addWidget(cbDayOfWeek, 1);
    weeklyLayout->addLayout(dayRow);
    // Page 0 must be the weekly one and page 1 the monthly one, because RecurrenceModeClicked
    // switches by these numbers.
    nbRecurrence->addWidget(weekly);

    auto *monthly = new QWidget;
    auto *monthlyLayout = new QFormLayout(monthly);
    cbMonthlyDay = new QComboBox(monthly);
    cbMonthlyDay->setObjectName(QStringLiteral("cbMonthlyDay"));
    cbMonthlyDay->addItem(tr("1er"));
    for (int day = 2; day <= 31; ++day)
        cbMonthlyDay->addItem(QString::number(day));
    cbMonthlyDay->setCurrentIndex(0);
    cbMonthlySchedule = new QComboBox(monthly);
    cbMonthlySchedule->setObjectName(QStringLiteral("cbMonthlySchedule"));
    cbMonthlySchedule->addItems(texts.ProgramMonthNames);
    // The last entry stands for every month, which fits the 31 days just listed. The signal is not
    // connected yet, so the day box is not refilled here.
    cbMonthlySchedule->setCurrentIndex(cbMonthlySchedule->count() - 1);
    monthlyLayout->addRow(tr("Tous les"), cbMonthlyDay);
    monthlyLayout->addRow(tr("de"), cbMonthlySchedule);
    nbRecurrence->addWidget(monthly);
    sheetLayout->addWidget(recurrence);

    // Time
    auto *timeGroup = new QGroupBox(tr("Heure d'exécution"), sheet);
    auto *timeLayout = new QHBoxLayout(timeGroup);
    cbTimeBase = new QComboBox(timeGroup);
    cbTimeBase->setObjectName(QStringLiteral("cbTimeBase"));
    txtTime = NewStepTimeEdit(timeGroup, QTime(7, 0));
    txtTime->setObjectName(QStringLiteral("txtTime"));
    cbRelativeTime = new QComboBox(timeGroup);
    cbRelativeTime->setObjectName(QStringLiteral("cbRelativeTime"));
    cbRelativeTime->addItems(texts.SunOffsetNames);
    cbRelativeTime->setCurrentIndex(OffsetIndexOfZero);
    timeLayout->addWidget(cbTimeBase, 1);
    timeLayout->addWidget(txtTime);
    timeLayout->addWidget(cbRelativeTime);
    sheetLayout->addWidget(timeGroup);

    // Action, channel, program
    auto *actionLayout = new QFormLayout;
    cbAction = new QComboBox(sheet);
    cbAction->setObjectName(QStringLiteral("cbAction"));
    cbSubject = new QComboBox(sheet);
    cbSubject->setObjectName(QStringLiteral("cbSubject"));
    actionLayout->addRow(tr("Action:"), cbAction);
    actionLayout->addRow(tr("Canal:"), cbSubject);
    sheetLayout->addLayout(actionLayout);
    auto *programGroup = new QGroupBox(tr("Programme"), sheet);
    auto *programLayout = new QFormLayout(programGroup);
    cbProgram = new QComboBox(programGroup);
    cbProgram->setObjectName(QStringLiteral("cbProgram"));
    cbProgram->addItems({tr("Programme 1"), tr("Programme 2"), tr("Programme 3")});
    cbProgram->setCurrentIndex(0);
    programLayout->addRow(tr("Actif pour les programmes:"), cbProgram);
    sheetLayout->addWidget(programGroup);
    sheetLayout->addStretch();

    const TOkCancelRow okCancel = NewOkCancelRow(this);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;
    QHBoxLayout *buttons = okCancel.Row;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    // The clicked signal comes from the user and not from setChecked, so LoadStep has to call the
    // handler itself after it sets a mode.
    connect(rbWeekly, &QRadioButton::clicked, this, &TProgramStepDialog_V2::RecurrenceModeClicked);
    connect(rbMonthly, &QRadioButton::clicked, this, &TProgramStepDialog_V2::RecurrenceModeClicked);
    connect(cbTimeBase, &QComboBox::currentIndexChanged, this, &TProgramStepDialog_V2::cbTimeBaseChange);
    connect(cbMonthlySchedule, &QComboBox::currentIndexChanged, this,
            &TProgramStepDialog_V2::cbMonthlyScheduleChange);

    // During construction a virtual call reaches this class's own version, not an override in a
    // derived class. No channels are known yet, so the box starts empty.
    RefreshChannels();
    FillTimeBases();
    cbTimeBase->setCurrentIndex(0);
    UpdateTime();
}

TProgramStepDialog_V2::~TProgramStepDialog_V2() = default;

// A second call adds to the first one's channels rather than replacing them. The box is then
// rebuilt from the whole list, which puts the selection back on the first channel.
void TProgramStepDialog_V2::SetChannels(const std::vector<TChannel *> &channels)
{
    m_channels.insert(m_channels.end(), channels.begin(), channels.end());
    RefreshChannels();
}

// Box rows and m_channels share the same order and indexes; LoadStep and SaveStep depend on that
// to translate between a row and a channel. With exactly one channel there is nothing to choose,
// so the box is disabled.
void TProgramStepDialog_V2::RefreshChannels()
{
    cbSubject->clear();
    for (TChannel *channel : m_channels)
        cbSubject->addItem(channel->GetFullCaption());
    cbSubject->setCurrentIndex(m_channels.empty() ? -1 : 0);
    cbSubject->setEnabled(cbSubject->count() != 1);
}

// Each item carries its action code as data, so LoadStep and SaveStep work with codes and not with
// list positions. This must run before LoadStep, which raises an exception when the box has no
// matching code.
void TProgramStepDialog_V2::SetActionList(const TProgramStepActionList &list)
{
    m_actionList = &list;
    cbAction->clear();
    for (int i = 0; i < list.GetCount(); ++i)
        cbAction->addItem(list.GetItem(i).Map->Name, list.GetItem(i).Code);
    cbAction->setCurrentIndex(cbAction->count() > 0 ? 0 : -1);
}

// The time is refreshed at once because the box may already show a base that follows this alarm.
void TProgramStepDialog_V2::SetAlarm1(const TAlarm &alarm)
{
    m_alarm1.CopyFrom(alarm);
    UpdateTime();
}

void TProgramStepDialog_V2::SetAlarm2(const TAlarm &alarm)
{
    m_alarm2.CopyFrom(alarm);
    UpdateTime();
}

// Shows the page for the chosen mode and rebuilds the time bases, which differ between the modes.
// A previously chosen base is dropped in favour of the fixed time.
void TProgramStepDialog_V2::RecurrenceModeClicked()
{
    nbRecurrence->setCurrentIndex(rbMonthly->isChecked() ? 1 : 0);
    FillTimeBases();
    cbTimeBase->setCurrentIndex(0);
    // Called directly because the selection may already be on item 0 after the refill, and then
    // setCurrentIndex sends no signal.
    UpdateTime();
}

void TProgramStepDialog_V2::FillTimeBases()
{
    const QStringList &names = DisplayTexts().TimeReferenceNames;
    // Clearing and refilling change the current index; without the blocker each change would run
    // cbTimeBaseChange on a half-filled box.
    const QSignalBlocker quiet(cbTimeBase);
    cbTimeBase->clear();
    cbTimeBase->addItem(TableText(names, 0), 0);
    // Monthly steps run at a fixed time only.
    if (!rbMonthly->isChecked())
        for (int base = 1; base < names.size(); ++base)
            cbTimeBase->addItem(names.at(base), base);
}

// Reads the base from the item's data, not from its position. On the monthly page LoadStep may add
// base 4 at index 1, where the position would give the wrong base. An empty selection counts as
// the fixed time, 0.
int TProgramStepDialog_V2::ShownTimeBase() const
{
    return cbTimeBase->currentIndex() < 0 ? 0 : cbTimeBase->currentData().toInt();
}

void TProgramStepDialog_V2::cbTimeBaseChange()
{
    UpdateTime();
}

// Shows either the clock picker (base 0) or the offset box (any higher base). For the alarm bases
// 1 to 4 the hidden picker still receives the alarm's time, and since SaveStep stores the picker's
// time for every base, that time ends up in the step.
void TProgramStepDialog_V2::UpdateTime()
{
    const int base = ShownTimeBase();
    cbRelativeTime->setVisible(base > 0);
    txtTime->setVisible(base <= 0);
    switch (base) {
    case 1:
        txtTime->setTime(m_alarm1.WakeUpTime.Time);
        break;
    case 2:
        txtTime->setTime(m_alarm1.BedTime.Time);
        break;
    case 3:
        txtTime->setTime(m_alarm2.WakeUpTime.Time);
        break;
    case 4:
        txtTime->setTime(m_alarm2.BedTime.Time);
        break;
    default:
        break; // fixed time, sunrise and sunset keep the picker's value
    }
}

void TProgramStepDialog_V2::cbMonthlyScheduleChange()
{
    FillDaysOfMonth();
}

void TProgramStepDialog_V2::FillDaysOfMonth()
{
    // Read before clear, which resets the current index. A day the new month also has is kept;
    // index 30 (the 31st) does not fit February's 29 entries and falls back to index 0, the 1st.
    const int previous = cbMonthlyDay->currentIndex();
    const int count = DaysInMonth(cbMonthlySchedule->currentIndex());
    const QStringList &names = DisplayTexts().DayOrdinalNames;
    cbMonthlyDay->clear();
    for (int day = 0; day < count; ++day)
        cbMonthlyDay->addItem(TableText(names, day));
    cbMonthlyDay->setCurrentIndex(previous >= 0 && previous < count ? previous : 0);
}

// The month must be selected first, since it sets the length of the list. A day outside that list
// selects the 1st: day 30 with a 30-day month has only indexes 0 to 29 to match.
void TProgramStepDialog_V2::SetDay(int day)
{
    FillDaysOfMonth();
    cbMonthlyDay->setCurrentIndex(day >= 0 && day < cbMonthlyDay->count() ? day : 0);
}

// The order matters: the mode comes first because it rebuilds the time bases, then the month
// before its day, then the base before its time and offset.
void TProgramStepDialog_V2::LoadStep(const TProgramStep_V2 &step)
{
    if (step.RecurrenceMode == 2)
        rbMonthly->setChecked(true);
    else
        rbWeekly->setChecked(true);
    RecurrenceModeClicked();

    switch (step.DayOfWeek) {
    case RecurrenceWeekend:
        rbWeekend->setChecked(true);
        break;
    case RecurrenceWeekdays:
        rbWeekdays->setChecked(true);
        break;
    case RecurrenceAllButSunday:
        rbAllButSunday->setChecked(true);
        break;
    case RecurrenceEveryDay:
        rbEveryDay->setChecked(true);
        break;
    default:
        // Codes 0 to 6 are single weekdays and double as indexes of the weekday box. A code above
        // 10 matches no button and leaves the current choice alone.
        if (step.DayOfWeek < 7) {
            rbDayOfWeek->setChecked(true);
            cbDayOfWeek->setCurrentIndex(step.DayOfWeek);
        }
        break;
    }

    {
        // SetDay refills the days for the month itself.
        const QSignalBlocker quiet(cbMonthlySchedule);
        // Months 0 to 11 are calendar months and 12 is every month, which also stands in for
        // larger values.
        cbMonthlySchedule->setCurrentIndex(step.Month <= 12 ? step.Month : 12);
    }
    SetDay(step.DayOfMonth);

    // The monthly page offers a fixed time only, but a module may hold a
    // monthly step with a relative time: its base is shown as an extra item,
    // kept until the user chooses another one or switches the mode. A base
    // no list knows shows as a fixed time and is kept as well.
    int index = cbTimeBase->findData(int(step.TimeBase));
    const QStringList &names = DisplayTexts().TimeReferenceNames;
    if (index < 0 && step.TimeBase > 0 && step.TimeBase < names.size()) {
        const QSignalBlocker quiet(cbTimeBase);
        cbTimeBase->addItem(names.at(step.TimeBase), int(step.TimeBase));
        index = cbTimeBase->count() - 1;
    }
    cbTimeBase->setCurrentIndex(std::max(0, index));
    // Called even if the index did not change, since no signal would come then. It must precede
    // the next assignment so that the step's own time is the last one put into the picker.
    UpdateTime();
    if (ShownTimeBase() == 0)
        txtTime->setTime(step.Time);
    // The list runs downwards, so the index is 15 minus the offset: an offset of 4 selects index
    // 11, and -16 selects index 31. An offset of -20 gives 35, which is past the list, and the
    // zero entry is shown instead.
    const int offsetIndex = OffsetIndexOfZero - step.RelativeTime;
    cbRelativeTime->setCurrentIndex(offsetIndex >= 0 && offsetIndex < cbRelativeTime->count() ? offsetIndex
                                                                                                : OffsetIndexOfZero);
    // SaveStep compares the box positions with these to tell whether the user changed anything.
    // They are taken after both boxes have their final selection.
    m_loadedTimeBase = step.TimeBase;
    m_loadedRelativeTime = step.RelativeTime;
    m_loadedTimeBaseIndex = cbTimeBase->currentIndex();
    m_loadedRelativeIndex = cbRelativeTime->currentIndex();

    // An unknown code raises before the channel and program are loaded, so those two boxes do not
    // reflect the step at that point.
    const int action = cbAction->findData(step.ActionCode);
    if (action < 0)
        throw Exception(QStringLiteral("Action with value %1 not found in List").arg(step.ActionCode));
    cbAction->setCurrentIndex(action);

    const auto channel = std::find(m_channels.begin(), m_channels.end(), step.Channel);
    // A channel that is not among the offered ones leaves the box without a selection, and
    // SaveStep then does not touch the step's channel.
    cbSubject->setCurrentIndex(channel == m_channels.end() ? -1 : static_cast<int>(channel - m_channels.begin()));

    // Programs count from 1 and box rows from 0, so program 3 is row 2. Any other number shows no
    // selection.
    cbProgram->setCurrentIndex(step.Program >= 1 && step.Program <= 3 ? step.Program - 1 : -1);
}

// Writes the weekly and the monthly fields whichever mode is active, so the page that is not shown
// contributes its values too; RecurrenceMode tells which ones apply.
void TProgramStepDialog_V2::SaveStep(TProgramStep_V2 &step) const
{
    step.RecurrenceMode = rbWeekly->isChecked() ? 1 : 2;
    if (rbDayOfWeek->isChecked())
        step.DayOfWeek = static_cast<std::uint8_t>(std::max(0, cbDayOfWeek->currentIndex()));
    else if (rbWeekend->isChecked())
        step.DayOfWeek = RecurrenceWeekend;
    else if (rbWeekdays->isChecked())
        step.DayOfWeek = RecurrenceWeekdays;
    else if (rbAllButSunday->isChecked())
        step.DayOfWeek = RecurrenceAllButSunday;
    else
        step.DayOfWeek = RecurrenceEveryDay;
    step.Month = static_cast<std::uint8_t>(std::max(0, cbMonthlySchedule->currentIndex()));
    step.DayOfMonth = std::max(0, cbMonthlyDay->currentIndex());
    step.Time = txtTime->time();
    // An unchanged position alone does not prove that the box shows the loaded base. If a stored
    // base has no name, row 0 was selected for it, so the shown base 0 differs from the stored one
    // and the stored pair is written back below.
    const bool baseLeft = cbTimeBase->currentIndex() == m_loadedTimeBaseIndex;
    if (baseLeft && ShownTimeBase() != m_loadedTimeBase) {
        // A base the box could not show, left alone.
        step.TimeBase = static_cast<std::uint8_t>(m_loadedTimeBase);
        step.RelativeTime = m_loadedRelativeTime;
    } else {
        const int base = ShownTimeBase();
        step.TimeBase = static_cast<std::uint8_t>(base);
        // A fixed time has no offset, so one left over from an earlier base is cleared.
        if (base == 0)
            step.RelativeTime = 0;
        else if (baseLeft && cbRelativeTime->currentIndex() == m_loadedRelativeIndex)
            step.RelativeTime = m_loadedRelativeTime; // an offset beyond the list, left alone
        else
            step.RelativeTime = OffsetIndexOfZero - std::max(0, cbRelativeTime->currentIndex());
    }
    if (cbAction->currentIndex() >= 0)
        step.ActionCode = cbAction->currentData().toInt();
    // Without a selected channel the step keeps its own: a step without one
    // would show on no tab and could never be deleted.
    const int channel = cbSubject->currentIndex();
    if (channel >= 0 && channel < static_cast<int>(m_channels.size()))
        step.Channel = m_channels[static_cast<size_t>(channel)];
    step.Enabled = true;
    // Rows 0 to 2 become programs 1 to 3, and no selection is stored as program 1.
    step.Program = static_cast<std::uint8_t>(std::max(0, cbProgram->currentIndex()) + 1);
}

// TProgramStepDialog

namespace {

// The offset in minutes moves by its arrows only.
class TStepSpinBox : public QSpinBox
{
public:
    // A read-only line edit blocks typing but leaves the arrows and their step size working.
    explicit TStepSpinBox(QWidget *parent) : QSpinBox(parent) { lineEdit()->setReadOnly(true); }
};

} // namespace

// Sets the starting values before connecting the time mode box, so they do not run
// cbTimeModeChange; UpdateActions then hides the offset for the initial fixed time. The module is
// held by reference and must outlive the dialog.
TProgramStepDialog::TProgramStepDialog(QWidget *owner, TXTM1C &module) : QDialog(owner), m_module(module)
{
    setObjectName(QStringLiteral("ProgramStepDialog"));
    setWindowTitle(tr("Paramètres d'étape de programme"));
    auto *pages = new QTabWidget(this);
    auto *sheet = new QWidget;
    pages->addTab(sheet, tr("Etape de programme"));
    auto *sheetLayout = new QVBoxLayout(sheet);

    sheetLayout->addWidget(new QLabel(tr("Sélectionnez un mode:"), sheet));
    auto *modes = new QHBoxLayout;
    auto *modeGroup = new QButtonGroup(sheet);
    auto addMode = [&](const QString &caption, const char *name) {
        auto *button = new QToolButton(sheet);
        button->setObjectName(QLatin1String(name));
        button->setText(caption);
        button->setCheckable(true);
        button->setMinimumWidth(70);
        modeGroup->addButton(button);
        modes->addWidget(button);
        return button;
    };
    btnComfort = addMode(tr("Confort"), "btnComfort");
    btnDay = addMode(tr("Jour"), "btnDay");
    btnNight = addMode(tr("Nuit"), "btnNight");
    btnSafe = addMode(tr("Antigel"), "btnSafe");
    modes->addStretch();
    sheetLayout->addLayout(modes);

    auto *form = new QFormLayout;
    cbSchedule = new QComboBox(sheet);
    cbSchedule->setObjectName(QStringLiteral("cbSchedule"));
    // "lundi" ... "Tous les jours": the recurrences 0-10.
    cbSchedule->addItems(DisplayTexts().RecurrenceNames.mid(0, 11));
    cbTimeMode = new QComboBox(sheet);
    cbTimeMode->setObjectName(QStringLiteral("cbTimeMode"));
    cbTimeMode->addItems({tr("Heure fixe"), tr("Heure du réveil"), tr("Heure du coucher")});
    txtTime = NewStepTimeEdit(sheet, QTime::currentTime());
    txtTime->setObjectName(QStringLiteral("txtTime"));
    txtRelativeTime = new TStepSpinBox(sheet);
    txtRelativeTime->setObjectName(QStringLiteral("txtRelativeTime"));
    // Allows four hours either way, 16 steps of 15 minutes. The arrows add to the current value
    // without rounding it, so a loaded 20 goes to 35, and setValue limits a loaded value to this
    // range.
    txtRelativeTime->setRange(-240, 240);
    txtRelativeTime->setSingleStep(15);
    lblRelativeUnit = new QLabel(tr("min."), sheet);
    auto *relative = new QHBoxLayout;
    relative->addWidget(txtRelativeTime);
    relative->addWidget(lblRelativeUnit);
    relative->addStretch();
    form->addRow(tr("Quels jours?"), cbSchedule);
    form->addRow(tr("Quelle heure?"), cbTimeMode);
    form->addRow(tr("à:"), txtTime);
    form->addRow(tr("+-"), relative);
    sheetLayout->addLayout(form);
    sheetLayout->addStretch();

    const TOkCancelRow okCancel = NewOkCancelRow(this);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;
    QHBoxLayout *buttons = okCancel.Row;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    SetMode(3);
    cbTimeMode->setCurrentIndex(0);
    cbSchedule->setCurrentIndex(10);
    txtRelativeTime->setValue(15);
    connect(cbTimeMode, &QComboBox::currentIndexChanged, this, &TProgramStepDialog::cbTimeModeChange);
    UpdateActions();
}

// The buttons share an exclusive group, so at most one is checked. Without any checked button the
// result is 0, the same as for btnSafe.
int TProgramStepDialog::Mode() const
{
    if (btnComfort->isChecked())
        return 3;
    if (btnDay->isChecked())
        return 2;
    if (btnNight->isChecked())
        return 1;
    return 0;
}

void TProgramStepDialog::SetMode(int mode)
{
    // The array position is the mode number, so this order must match the values Mode returns. A
    // number outside 0 to 3 selects btnSafe.
    QToolButton *buttons[] = {btnSafe, btnNight, btnDay, btnComfort};
    buttons[mode >= 0 && mode <= 3 ? mode : 0]->setChecked(true);
}

// Replaces the picker's time with the one that belongs to the new mode: the module's wake-up or
// bed time, or the current time for a fixed one. A time typed earlier is lost, which is why
// LoadStep puts in the step's time afterwards.
void TProgramStepDialog::cbTimeModeChange()
{
    switch (cbTimeMode->currentIndex()) {
    case 1:
        txtTime->setTime(m_module.WakeUpTime);
        break;
    case 2:
        txtTime->setTime(m_module.BedTime);
        break;
    default:
        txtTime->setTime(QTime::currentTime());
        break;
    }
    UpdateActions();
}

void TProgramStepDialog::UpdateActions()
{
    const bool relative = cbTimeMode->currentIndex() > 0;
    txtRelativeTime->setVisible(relative);
    lblRelativeUnit->setVisible(relative);
}

void TProgramStepDialog::LoadStep(const TProgramStep &step)
{
    SetMode(step.Mode);
    {
        // The handler is called by hand below, as an unchanged index would not trigger it.
        // Blocking the signal keeps it from running twice when the index does change.
        const QSignalBlocker quiet(cbTimeMode);
        cbTimeMode->setCurrentIndex(step.TimeMode <= 2 ? step.TimeMode : 0);
    }
    cbTimeModeChange();
    // Needed for the fixed mode, where the handler has just put in the current time. In the
    // relative modes the module's time stays in the picker.
    if (cbTimeMode->currentIndex() == 0)
        txtTime->setTime(step.Time);
    // Recurrences above 10 have no entry in the box and are shown as every day.
    cbSchedule->setCurrentIndex(step.Schedule <= 10 ? step.Schedule : 10);
    txtRelativeTime->setValue(step.RelativeTime);
}

void TProgramStepDialog::SaveStep(TProgramStep &step) const
{
    step.Mode = static_cast<std::uint8_t>(Mode());
    // Rebuilt from hour and minute because the picker may hold the seconds of the current time
    // behind its HH:mm display; 14:23:45 is stored as 14:23:00.
    step.Time = QTime(txtTime->time().hour(), txtTime->time().minute());
    // The box position is the stored mode number: 0 fixed, 1 wake-up time, 2 bed time. The lower
    // bound keeps a missing selection, -1, from wrapping to 255 in the cast.
    step.TimeMode = static_cast<std::uint8_t>(std::max(0, cbTimeMode->currentIndex()));
    step.Schedule = static_cast<std::uint8_t>(std::max(0, cbSchedule->currentIndex()));
    step.RelativeTime = txtRelativeTime->value();
}
