/*
 * Edits a display module with a tabbed form, plus a small dialog for a single timer step.
 * LoadFromModule fills the widgets and rebuilds the timer list, and SaveToModule writes the
 * widgets back. Timer steps and the per-button timer flags take a shorter path: their handlers
 * change the module at once and RepaintTimerList redraws the rows from it. Switching tabs saves
 * and then reloads, so a name typed on the first tab reaches the headers of the timer list.
 * Positions tie the parts together: list row i is timer step i, and button i is bit i of a step's
 * Buttons.
 */
#include "editors/ConfigFrmXBT4D.h"

#include "editors/DisplayTexts.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "core/PushButton.h"
#include "models/DisplayPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int TimerRowHeight = 34;
// Columns 0 and 1 hold the day and the time, so button i is found in column 2 + i.
constexpr int FirstButtonColumn = 2;
constexpr int HeaderWrap = 6;
const QColor GreyText(128, 128, 128);

// The order is part of the stored data: the box index is saved as the backlight level and a loaded
// level is used as the index. Moving an entry would change what existing modules show and what
// gets written.
QStringList BacklightNames()
{
    return {QObject::tr("Éteindre"), QObject::tr("Min."), QObject::tr("Moyen"), QObject::tr("Allumer")};
}

QComboBox *NewLevelBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(BacklightNames());
    return box;
}

// The four pictures of the timer list: 0 an active step, 1 an inactive one,
// 2 a button the step presses whose timer is on, 3 one whose timer is off.
QIcon TimerPicture(int index)
{
    // The array is built once and indexed directly, so callers must pass 0 to 3.
    static const QColor colours[] = {QColor(0x3C, 0x8D, 0x40), QColor(0xA0, 0xA0, 0xA0), QColor(0x2E, 0x7D, 0xD1),
                                     QColor(0xE0, 0x8A, 0x2B)};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colours[index], 2));
    // Button pictures are filled with their colour, step pictures are white with a coloured
    // outline.
    painter.setBrush(index >= 2 ? colours[index] : QColor(Qt::white));
    if (index < 2) {
        // A clock face with two hands, both starting at the centre (8,8).
        painter.drawEllipse(2, 2, 12, 12);
        painter.drawLine(8, 8, 8, 4);
        painter.drawLine(8, 8, 11, 8);
    } else {
        painter.drawRoundedRect(3, 3, 10, 10, 2, 2);
    }
    return QIcon(pixmap);
}

// Both halves are needed: a step with a day and time but no buttons would press nothing, so it is
// listed as inactive, as is one with buttons and no recurrence.
bool StepIsActive(const TTimerStep &step)
{
    return step.Recurrence != tsNever && step.Buttons != 0;
}

} // namespace

// TTimerStepDialog

TTimerStepDialog::TTimerStepDialog(QWidget *owner, TXBT4D &module) : QDialog(owner), m_module(module)
{
    setObjectName(QStringLiteral("TimerStepDialog"));
    setWindowTitle(tr("Intervalle minuteur"));
    auto *planning = new QGroupBox(tr("Planning"), this);
    auto *form = new QFormLayout(planning);
    cbSchedule = new QComboBox(planning);
    cbSchedule->setObjectName(QStringLiteral("cbSchedule"));
    // The index of an entry is used as the TTimerStepRecurrence value in both directions, so the
    // names must stay in the order of that enumeration.
    cbSchedule->addItems(DisplayTexts().RecurrenceNames);
    txtTime = new QTimeEdit(planning);
    txtTime->setObjectName(QStringLiteral("txtTime"));
    txtTime->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(tr("Jour:"), cbSchedule);
    form->addRow(tr("Heure:"), txtTime);
    lstButtons = new QListWidget(this);
    lstButtons->setObjectName(QStringLiteral("lstButtons"));
    // One row per channel, in the order of Channels(). LoadStep walks the same order and SaveStep
    // takes the row number as the bit number, so sorting this list would mix up the buttons.
    for (TChannel *channel : m_module.Channels()) {
        auto *item = new QListWidgetItem(channel->GetFullCaption(), lstButtons);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows no check box until it has a check state, so the state is set even though
        // it is off.
        item->setCheckState(Qt::Unchecked);
    }
    QHBoxLayout *buttons = NewOkCancelRow(this).Row;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(planning);
    layout->addWidget(new QLabel(tr("Simuler une pression pour les boutons suivants:"), this));
    layout->addWidget(lstButtons);
    layout->addLayout(buttons);
}

// Tests each channel's id as a bit mask, while SaveStep builds the mask from row numbers. The two
// agree as long as the channel in row i has the id 1 << i: Buttons = 5 then ticks rows 0 and 2.
void TTimerStepDialog::LoadStep(const TTimerStep &step)
{
    cbSchedule->setCurrentIndex(step.Recurrence);
    txtTime->setTime(step.Time);
    int i = 0;
    for (TChannel *channel : m_module.Channels()) {
        if (i < lstButtons->count())
            lstButtons->item(i)->setCheckState(step.Buttons & channel->GetId() ? Qt::Checked : Qt::Unchecked);
        ++i;
    }
}

// Overwrites all three parts of the step, so it is meant to run only once the dialog was accepted.
// With nothing chosen in the box the index is -1, which is stored as recurrence 0.
void TTimerStepDialog::SaveStep(TTimerStep &step) const
{
    step.Recurrence = static_cast<TTimerStepRecurrence>(std::max(0, cbSchedule->currentIndex()));
    // Rebuilt from hour and minute alone, so seconds are always zero.
    step.Time = QTime(txtTime->time().hour(), txtTime->time().minute());
    int buttons = 0;
    // Buttons is a single byte, hence the stop at eight rows. Rows 0, 2 and 7 ticked give 1 + 4 +
    // 128 = 133.
    for (int i = 0; i < lstButtons->count() && i < 8; ++i)
        if (lstButtons->item(i)->checkState() == Qt::Checked)
            buttons += 1 << i;
    step.Buttons = static_cast<std::uint8_t>(buttons);
}

// TConfigFormXBT4D

TConfigFormXBT4D::TConfigFormXBT4D(QWidget *owner, TModule *module)
    : TConfigForm(owner, module), m_panel(&dynamic_cast<TXBT4D &>(*module))
{
    // m_panel was set through a reference cast in the initialiser, so a module of another type
    // throws std::bad_cast before any widget exists. After that the pointer is never null and is
    // used unchecked.
    setObjectName(QStringLiteral("ConfigFormXBT4D"));
    pcMain = Own(new QTabWidget(Client()));
    pcMain->setObjectName(QStringLiteral("pcMain"));
    ClientLayout()->addWidget(pcMain);

    // Affichage LCD
    auto *display = new QWidget;
    display->setObjectName(QStringLiteral("tsDisplay"));
    pcMain->addTab(display, tr("Affichage LCD"));
    auto *displayLayout = new QVBoxLayout(display);
    auto *pages = new QHBoxLayout;
    for (int page = 0; page < 2; ++page) {
        auto *group = new QGroupBox(tr("LCD Page %1").arg(page + 1), display);
        auto *form = new QFormLayout(group);
        for (int line = 2 * page; line < 2 * page + 2; ++line) {
            auto *edit = new QLineEdit(group);
            edit->setObjectName(QStringLiteral("txtLcdLine%1").arg(line + 1));
            edit->setMaxLength(TXBT4D::LcdLineSize);
            edit->setFont(QFont(QStringLiteral("Monospace")));
            txtLcdLine[static_cast<size_t>(line)] = edit;
            form->addRow(tr("Ligne %1:").arg(line + 1), edit);
        }
        pages->addWidget(group);
    }
    displayLayout->addLayout(pages);
    auto *buttonsGrid = new QGridLayout;
    for (int i = 0; i < ButtonCount; ++i) {
        auto *name = new QLineEdit(display);
        name->setObjectName(QStringLiteral("txtPushbutton%1").arg(i + 1));
        name->setMaxLength(15);
        txtPushbutton[static_cast<size_t>(i)] = name;
        auto *response = new QComboBox(display);
        response->setObjectName(QStringLiteral("cbResponseTime%1").arg(i + 1));
        cbResponseTime[static_cast<size_t>(i)] = response;
        // Buttons run down in blocks of four rows, each block three columns wide. Button 6 has i =
        // 5, so it lands in row 1 with its number in column 3, its name in 4 and its response time
        // in 5.
        const int row = i % 4;
        const int column = i / 4 * 3;
        buttonsGrid->addWidget(new QLabel(QString::number(i + 1), display), row, column);
        buttonsGrid->addWidget(name, row, column + 1);
        buttonsGrid->addWidget(response, row, column + 2);
    }
    displayLayout->addLayout(buttonsGrid);
    displayLayout->addStretch();

    // Minuteurs
    auto *timers = new QWidget;
    timers->setObjectName(QStringLiteral("tsTimers"));
    pcMain->addTab(timers, tr("Minuteurs"));
    auto *timersLayout = new QVBoxLayout(timers);
    actEditTimer = new QAction(tr("&Modifier"), this);
    actEditTimer->setObjectName(QStringLiteral("actEditTimer"));
    actResetTimer = new QAction(tr("Réinitia&liser"), this);
    actResetTimer->setObjectName(QStringLiteral("actResetTimer"));
    actResetTimers = new QAction(tr("&Tout effacer"), this);
    actResetTimers->setObjectName(QStringLiteral("actResetTimers"));
    auto *bar = new QHBoxLayout;
    for (QAction *action : {actEditTimer, actResetTimer, actResetTimers}) {
        auto *button = new QToolButton(timers);
        // The tool button takes its text and enabled state from the action, so UpdateActions only
        // has to switch the action.
        button->setDefaultAction(action);
        bar->addWidget(button);
    }
    bar->addStretch();
    timersLayout->addLayout(bar);
    VTT = new QTreeWidget(timers);
    VTT->setObjectName(QStringLiteral("VTT"));
    VTT->setRootIsDecorated(false);
    // The view measures one row and uses that height for the rest, which fits because
    // BuildTimerList gives each row the same height.
    VTT->setUniformRowHeights(true);
    VTT->setColumnCount(FirstButtonColumn + ButtonCount);
    VTT->setColumnWidth(0, 130);
    VTT->setColumnWidth(1, 60);
    for (int i = 0; i < ButtonCount; ++i)
        VTT->setColumnWidth(FirstButtonColumn + i, 64);
    // The headers wrap over two lines.
    VTT->header()->setMinimumHeight(2 * VTT->header()->fontMetrics().height() + 8);
    // TextWordWrap is a text flag and not an alignment flag, so the combination has to be
    // converted explicitly. Wrapping needs spaces to break at, and WrapHeader puts them in.
    VTT->header()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    timersLayout->addWidget(VTT, 1);
    timersLayout->addWidget(new QLabel(tr("Cochez les boutons avec minuteur activé:"), timers));
    auto *checks = new QHBoxLayout;
    for (int i = 0; i < ButtonCount; ++i) {
        auto *check = new QCheckBox(QString::number(i + 1), timers);
        check->setObjectName(QStringLiteral("chkTimer%1").arg(i + 1));
        chkTimer[static_cast<size_t>(i)] = check;
        checks->addWidget(check);
        // The flag is written at once.
        connect(check, &QCheckBox::clicked, this, [this, i](bool checked) {
            // The clicked signal comes from the user and not from setChecked, so loading the form
            // does not write flags back. The repaint is needed because the button icons in the
            // list differ for timers that are on and off.
            ReportExceptions([&] {
                m_panel->SetButtonTimerEnabled(i, checked);
                RepaintTimerList();
            });
        });
    }
    checks->addStretch();
    timersLayout->addLayout(checks);

    // Rétroéclairage/Contraste
    auto *backlight = new QWidget;
    backlight->setObjectName(QStringLiteral("tsBacklight"));
    pcMain->addTab(backlight, tr("Rétroéclairage/Contraste"));
    auto *backlightLayout = new QVBoxLayout(backlight);
    auto *lcdGroup = new QGroupBox(tr("Rétroéclairage LCD"), backlight);
    auto *lcdGrid = new QGridLayout(lcdGroup);
    chkLcdBacklightTimersEnabled = new QCheckBox(tr("Activer minuteurs rétroéclairage"), lcdGroup);
    chkLcdBacklightTimersEnabled->setObjectName(QStringLiteral("chkLcdBacklightTimersEnabled"));
    lcdGrid->addWidget(chkLcdBacklightTimersEnabled, 0, 0, 1, 5);
    cbLcdBacklightTimer1 = NewLevelBox(lcdGroup, "cbLcdBacklightTimer1");
    cbLcdBacklightTimer2 = NewLevelBox(lcdGroup, "cbLcdBacklightTimer2");
    txtLcdBacklightTimer1 = new QSpinBox(lcdGroup);
    txtLcdBacklightTimer1->setObjectName(QStringLiteral("txtLcdBacklightTimer1"));
    txtLcdBacklightTimer2 = new QSpinBox(lcdGroup);
    txtLcdBacklightTimer2->setObjectName(QStringLiteral("txtLcdBacklightTimer2"));
    int row = 1;
    // Both timers get the same row of widgets, one in row 1 and one in row 2. The counter ends at
    // 3, where the fixed level goes.
    for (auto [level, hour] : {std::pair{cbLcdBacklightTimer1, txtLcdBacklightTimer1},
                               std::pair{cbLcdBacklightTimer2, txtLcdBacklightTimer2}}) {
        hour->setRange(0, 23);
        // Shown only until the module is loaded.
        hour->setValue(12);
        lcdGrid->addWidget(new QLabel(tr("Réglé à"), lcdGroup), row, 0);
        lcdGrid->addWidget(level, row, 1);
        lcdGrid->addWidget(new QLabel(tr("à"), lcdGroup), row, 2);
        lcdGrid->addWidget(hour, row, 3);
        lcdGrid->addWidget(new QLabel(tr("h"), lcdGroup), row, 4);
        ++row;
    }
    cbLcdBacklight = NewLevelBox(lcdGroup, "cbLcdBacklight");
    lcdGrid->addWidget(new QLabel(tr("Valeur:"), lcdGroup), row, 0);
    lcdGrid->addWidget(cbLcdBacklight, row, 1);
    backlightLayout->addWidget(lcdGroup);
    auto *contrastGroup = new QGroupBox(tr("Contraste"), backlight);
    auto *contrastLayout = new QGridLayout(contrastGroup);
    trackContrast = new QSlider(Qt::Horizontal, contrastGroup);
    trackContrast->setObjectName(QStringLiteral("trackContrast"));
    // The module keeps the contrast in four bits.
    trackContrast->setRange(0, TXBT4D::MaxContrast);
    lblContrastValue = new QLabel(contrastGroup);
    lblContrastValue->setObjectName(QStringLiteral("lblContrastValue"));
    contrastLayout->addWidget(new QLabel(tr("min."), contrastGroup), 0, 0);
    contrastLayout->addWidget(trackContrast, 0, 1);
    contrastLayout->addWidget(new QLabel(tr("max."), contrastGroup), 0, 2);
    contrastLayout->addWidget(lblContrastValue, 1, 1);
    auto *contrastText =
        new QLabel(tr("Une modification du contraste prendra effet après branchement du module."), contrastGroup);
    contrastText->setWordWrap(true);
    contrastLayout->addWidget(contrastText, 2, 0, 1, 3);
    backlightLayout->addWidget(contrastGroup);
    auto *buttonGroup = new QGroupBox(tr("Rétroéclairage bouton"), backlight);
    auto *buttonForm = new QFormLayout(buttonGroup);
    cbBacklight = NewLevelBox(buttonGroup, "cbBacklight");
    buttonForm->addRow(tr("Valeur:"), cbBacklight);
    backlightLayout->addWidget(buttonGroup);
    backlightLayout->addStretch();

    // Horloge
    auto *clock = new QWidget;
    clock->setObjectName(QStringLiteral("tsClock"));
    pcMain->addTab(clock, tr("Horloge"));
    auto *clockLayout = new QVBoxLayout(clock);
    auto *clockText = new QLabel(
        tr("Toutes les 17 heures, le système synchronise les horloges de tous les modules avec l'horloge mère."), clock);
    clockText->setWordWrap(true);
    clockLayout->addWidget(clockText);
    chkMasterClock = new QCheckBox(tr("Horloge mère"), clock);
    chkMasterClock->setObjectName(QStringLiteral("chkMasterClock"));
    clockLayout->addWidget(chkMasterClock);
    clockLayout->addStretch();

    // The response times without "Désactivé": the item index is the code.
    for (int i = 0; i < ButtonCount; ++i) {
        // The boxes must be filled before the first load, since LoadFromModule compares the
        // module's code with the number of items.
        QStringList items;
        FillResponseTimeItems(m_panel->Button(i), items, false);
        cbResponseTime[static_cast<size_t>(i)]->addItems(items);
    }

    // Turns a member function into a slot. The returned lambda copies this and the handler, so it
    // stays valid after the constructor has ended, and it takes no arguments, so it also fits
    // signals that carry some, such as itemDoubleClicked. The actions are updated afterwards
    // because a handler may change what is possible.
    auto guarded = [this](void (TConfigFormXBT4D::*handler)()) {
        return [this, handler] {
            ReportExceptions([&] { (this->*handler)(); });
            ScheduleUpdateActions();
        };
    };
    connect(actEditTimer, &QAction::triggered, this, guarded(&TConfigFormXBT4D::actEditTimerExecute));
    connect(VTT, &QTreeWidget::itemDoubleClicked, this, guarded(&TConfigFormXBT4D::actEditTimerExecute));
    connect(actResetTimer, &QAction::triggered, this, guarded(&TConfigFormXBT4D::actResetTimerExecute));
    connect(actResetTimers, &QAction::triggered, this, guarded(&TConfigFormXBT4D::actResetTimersExecute));
    // Also fires when loading moves the slider, which keeps the label right without a call in
    // LoadFromModule.
    connect(trackContrast, &QSlider::valueChanged, this, [this] { trackContrastChange(); });
    connect(VTT, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(chkLcdBacklightTimersEnabled, &QCheckBox::toggled, this, [this] { UpdateActions(); });
    // Every tab shows the current names and values.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        // Saving comes first; loading first would put the module's old values over what the user
        // has just typed. The signal is connected after the tabs were added, because adding the
        // first tab to an empty tab widget already emits it.
        ReportExceptions([this] {
            SaveAll();
            LoadAll();
        });
    });
    // The slider starts at 0 and emits nothing when a contrast of 0 is loaded, so the label gets
    // its first text here.
    trackContrastChange();
}

// Gives long captions a place to break by adding a space after each sixth character, counted in
// the original caption and not in the result. "Livingroom" becomes "Living room". An empty caption
// stays empty.
QString TConfigFormXBT4D::WrapHeader(const QString &caption)
{
    QString wrapped;
    for (int i = 0; i < caption.size(); ++i) {
        wrapped += caption[i];
        const int position = i + 1;
        // When the character at the break is a space already, no second one is added: "Salle bain"
        // has a space in position 6 and is returned unchanged.
        if (position % HeaderWrap == 0 && position != 1 && caption[i] != QLatin1Char(' '))
            wrapped += QLatin1Char(' ');
    }
    return wrapped;
}

// Fills the widgets from the module and can run again at any time, as each tab change does. It
// changes nothing in the module.
void TConfigFormXBT4D::LoadFromModule()
{
    TXBT4D &p = *m_panel;
    m_shown.Clear();
    for (int line = 0; line < TXBT4D::LcdLineCount; ++line) {
        txtLcdLine[static_cast<size_t>(line)]->setText(p.GetLcdLine(line));
        // Remembered after setText, so the later comparison is with the text the field really
        // holds, including any cut made by its length limit.
        m_shown.Remember(txtLcdLine[static_cast<size_t>(line)]);
    }
    for (int i = 0; i < ButtonCount; ++i)
        txtPushbutton[static_cast<size_t>(i)]->setText(p.Button(i)->GetCaption());
    for (int i = 0; i < ButtonCount; ++i) {
        // A code the list does not offer (4: disabled) shows no choice.
        QComboBox *box = cbResponseTime[static_cast<size_t>(i)];
        const int code = p.Button(i)->GetResponseTime();
        // The valid indexes end at count - 1, so with four items code 4 gives -1. SaveToModule
        // skips a box without a choice, and the module keeps its code.
        box->setCurrentIndex(code < box->count() ? code : -1);
    }
    for (int i = 0; i < ButtonCount; ++i)
        chkTimer[static_cast<size_t>(i)]->setChecked(p.GetButtonTimerEnabled(i));
    cbBacklight->setCurrentIndex(p.GetButtonBacklight());
    cbLcdBacklight->setCurrentIndex(p.GetLcdBacklight());
    trackContrast->setValue(p.GetContrast());
    chkLcdBacklightTimersEnabled->setChecked(p.GetBacklightTimersEnabled());
    cbLcdBacklightTimer1->setCurrentIndex(p.BacklightTimer1().Value);
    // Only the hour is shown; SaveToModule writes the minute as 0.
    txtLcdBacklightTimer1->setValue(p.BacklightTimer1().Time.hour());
    cbLcdBacklightTimer2->setCurrentIndex(p.BacklightTimer2().Value);
    txtLcdBacklightTimer2->setValue(p.BacklightTimer2().Time.hour());
    // Rows are rebuilt on each load, so the list follows the module even if the number of steps
    // has changed.
    BuildTimerList();
    UpdateButtonHeaders();
    chkMasterClock->setChecked(p.GetMasterClock());
}

// Writes the fields of all tabs, not just the visible one. Timer steps are absent here because the
// timer actions have already changed them in the module.
void TConfigFormXBT4D::SaveToModule()
{
    TXBT4D &p = *m_panel;
    // The module shows every line as 16 characters. A line left as read keeps
    // its bytes (an erased line is not blanked).
    for (int line = 0; line < TXBT4D::LcdLineCount; ++line)
        if (m_shown.Moved(txtLcdLine[static_cast<size_t>(line)]))
            p.SetLcdLine(line, txtLcdLine[static_cast<size_t>(line)]->text().leftJustified(TXBT4D::LcdLineSize,
                                                                                         QLatin1Char(' '), true));
    for (int i = 0; i < ButtonCount; ++i)
        p.Button(i)->SetCaption(txtPushbutton[static_cast<size_t>(i)]->text());
    for (int i = 0; i < ButtonCount; ++i) {
        const int code = cbResponseTime[static_cast<size_t>(i)]->currentIndex();
        // An index of -1 means the box shows no choice, so the module's own code is left as it is
        // instead of being replaced by 0.
        if (code >= 0)
            p.Button(i)->SetResponseTime(static_cast<std::uint8_t>(code));
    }
    for (int i = 0; i < ButtonCount; ++i)
        p.SetButtonTimerEnabled(i, chkTimer[static_cast<size_t>(i)]->isChecked());
    // A level box without a choice is stored as level 0, the first entry; the same holds for the
    // other level boxes below.
    p.SetButtonBacklight(std::max(0, cbBacklight->currentIndex()));
    p.SetContrast(trackContrast->value());
    p.SetLcdBacklight(std::max(0, cbLcdBacklight->currentIndex()));
    p.SetBacklightTimersEnabled(chkLcdBacklightTimersEnabled->isChecked());
    p.BacklightTimer1().Init(txtLcdBacklightTimer1->value(), 0,
                             static_cast<TBacklight>(std::max(0, cbLcdBacklightTimer1->currentIndex())));
    p.BacklightTimer2().Init(txtLcdBacklightTimer2->value(), 0,
                             static_cast<TBacklight>(std::max(0, cbLcdBacklightTimer2->currentIndex())));
    p.SetMasterClock(chkMasterClock->isChecked());
}

// Runs after a change of selection, after the backlight check box is toggled and after the timer
// handlers, so it reads everything from the widgets and keeps no state.
void TConfigFormXBT4D::UpdateActions()
{
    TConfigForm::UpdateActions();
    const bool timersOn = chkLcdBacklightTimersEnabled->isChecked();
    // The fixed level and the two timed levels exclude each other, so just one group can be
    // edited. SaveToModule still writes both, and the disabled values are not lost.
    cbLcdBacklight->setEnabled(!timersOn);
    for (QWidget *widget : std::initializer_list<QWidget *>{cbLcdBacklightTimer1, cbLcdBacklightTimer2,
                                                            txtLcdBacklightTimer1, txtLcdBacklightTimer2})
        widget->setEnabled(timersOn);
    const bool selected = SelectedTimer() >= 0;
    actEditTimer->setEnabled(selected);
    actResetTimer->setEnabled(selected);
}

void TConfigFormXBT4D::trackContrastChange()
{
    lblContrastValue->setText(
        tr("Paramètres contraste: %1/%2").arg(trackContrast->value()).arg(trackContrast->maximum()));
}

// Returns the row of the selected step, or -1 for none. The row serves directly as an index into
// TimerSteps(), because BuildTimerList adds one item per step in the same order; sorting the list
// would break this.
int TConfigFormXBT4D::SelectedTimer() const
{
    const QList<QTreeWidgetItem *> selected = VTT->selectedItems();
    return selected.isEmpty() ? -1 : VTT->indexOfTopLevelItem(selected.front());
}

void TConfigFormXBT4D::BuildTimerList()
{
    // Read before clear(), which removes the items and the selection with them.
    const int selected = SelectedTimer();
    VTT->clear();
    for (int i = 0; i < m_panel->TimerSteps().GetCount(); ++i) {
        auto *item = new QTreeWidgetItem(VTT);
        // The hint of the first column sets the height of the whole row.
        item->setSizeHint(0, QSize(VTT->columnWidth(0), TimerRowHeight));
    }
    RepaintTimerList();
    // The selection comes back only if that row still exists after the rebuild.
    if (selected >= 0 && selected < VTT->topLevelItemCount())
        VTT->topLevelItem(selected)->setSelected(true);
}

// Updates the existing items in place, so selection and scroll position survive; a change in the
// number of steps needs BuildTimerList instead. The loop stops at the shorter of the list and the
// module's steps, so a mismatch between them cannot run past either end.
void TConfigFormXBT4D::RepaintTimerList()
{
    const QStringList &recurrences = DisplayTexts().RecurrenceNames;
    for (int row = 0; row < VTT->topLevelItemCount() && row < m_panel->TimerSteps().GetCount(); ++row) {
        const TTimerStep &step = *m_panel->TimerSteps().GetItem(row);
        QTreeWidgetItem *item = VTT->topLevelItem(row);
        const bool active = StepIsActive(step);
        item->setText(0, TableText(recurrences, step.Recurrence));
        item->setIcon(0, TimerPicture(active ? 0 : 1));
        item->setText(1, step.Time.toString(QStringLiteral("HH:mm")));
        for (int button = 0; button < ButtonCount; ++button) {
            // The shift binds tighter than the &, so this reads bit number button. Buttons = 6
            // marks buttons 1 and 2, counted from 0.
            const bool pressed = step.Buttons >> button & 1;
            // The picture depends on the module's flag for the button, not on the check box. An
            // empty icon is set for buttons that are not pressed, because the item may still carry
            // one from an earlier paint.
            item->setIcon(FirstButtonColumn + button,
                          pressed ? TimerPicture(m_panel->GetButtonTimerEnabled(button) ? 2 : 3) : QIcon());
        }
        // Inactive steps are grey.
        for (int column = 0; column < VTT->columnCount(); ++column)
            item->setForeground(column, active ? palette().text().color() : GreyText);
    }
}

// Takes the names from the module, so a name typed on the first tab appears here only after it was
// saved and loaded again. The order must match the columns: day, time, then the buttons from
// FirstButtonColumn on.
void TConfigFormXBT4D::UpdateButtonHeaders()
{
    QStringList headers{tr("Jour"), tr("Heure")};
    for (int i = 0; i < ButtonCount; ++i)
        headers << WrapHeader(m_panel->Button(i)->GetCaption());
    VTT->setHeaderLabels(headers);
}

// Serves the action and a double click. The action is disabled without a selection, but a double
// click does not pass through it, so the row is checked here.
void TConfigFormXBT4D::actEditTimerExecute()
{
    const int row = SelectedTimer();
    if (row < 0)
        return;
    // A reference into the module: SaveStep changes the stored step directly. Until the dialog is
    // accepted only its own widgets change, so cancelling leaves the step untouched.
    TTimerStep &step = *m_panel->TimerSteps().GetItem(row);
    TTimerStepDialog dialog(this, *m_panel);
    dialog.LoadStep(step);
    if (!IsPositiveResult(ExecModal(dialog)))
        return;
    dialog.SaveStep(step);
    RepaintTimerList();
}

// The step is put back to its defaults but stays in the list, so the row numbers of the others do
// not move and a repaint is enough.
void TConfigFormXBT4D::actResetTimerExecute()
{
    const int row = SelectedTimer();
    if (row < 0)
        return;
    if (!IsPositiveResult(AskConfirmation(tr("Etes-vous sûr de vouloir réinitialiser ce minuteur?"))))
        return;
    m_panel->TimerSteps().GetItem(row)->Reset();
    RepaintTimerList();
}

// Works on all steps whatever is selected, which is why UpdateActions leaves its action enabled
// and no row is checked here. The question comes first because the module is changed at once.
void TConfigFormXBT4D::actResetTimersExecute()
{
    if (!IsPositiveResult(AskConfirmation(tr("Remettre tous les minuteurs à leur valeur défaut?"))))
        return;
    m_panel->TimerSteps().ResetAll();
    RepaintTimerList();
}
