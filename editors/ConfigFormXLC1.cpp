/*
 * Builds the tabbed editor of one XLC1 panel and moves settings between its controls and the
 * module. LoadFromModule fills the controls and records a baseline of the numeric and time fields;
 * SaveToModule compares with it, so rounding alone never alters a stored level. The LCD tab has
 * one set of controls for every page: ShowPage fills them, StorePage writes them back, and m_page
 * names the page they hold. ShowPage has to run before StorePage, because it records the page
 * baseline. Backlight actions skip this round trip: they change the buttons directly and then
 * redraw the list.
 */
#include "editors/ConfigFormXLC1.h"

#include "editors/ConfigTabs.h"
#include "editors/DisplayTexts.h"
#include "editors/LedFeedbackFrame.h"
#include "editors/PartGrids.h"
#include "editors/PowerSettingsFrame.h"
#include "editors/ProgramsHeadForm.h"

#include "app/project/ChannelTexts.h"
#include "app/services/ImageLookups.h"
#include "bus/Diagnostics.h"
#include "core/PushButton.h"
#include "models/XLC1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The percent ranges of the stored values.
constexpr int TimerValueMin = 0;
// The timer range starts at 0, yet the day and night fields start at 1 %. A level that converts to
// less than 1 % is displayed as 1 %, and stays as stored until the field is moved.
constexpr int TimerValueMax = 255;
constexpr int LedIntensityMin = 1;
// Loading and saving must convert with the same pair of bounds. Mixing this 64 with the 255 of the
// backlight would change the level on every edit.
constexpr int LedIntensityMax = 64;
constexpr int BacklightIntensityMin = 1;
constexpr int BacklightIntensityMax = 255;

// QSpinBox clamps both typed and assigned values to minimum..100, so the conversions on save never
// see a percentage outside that range. The day and night fields pass 1 as minimum, the two
// intensity fields 0.
QSpinBox *NewPercentEdit(QWidget *parent, const char *name, int minimum)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(minimum, 100);
    edit->setSuffix(QStringLiteral(" %"));
    return edit;
}

// Shows hours and minutes on a 24-hour clock, the two parts that SaveToModule hands to a timer's
// Init.
QTimeEdit *NewLcdTimeEdit(QWidget *parent, const char *name)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

QCheckBox *NewCheckBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Pictures 4 (backlight on) and 5 (off) of the form's list.
QIcon LcdBacklightPicture(int index)
{
    QPixmap pixmap(16, 16);
    // A new pixmap holds undefined pixels; without this fill the icon's corners would show
    // garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Any index other than BacklightOnPicture draws the grey bulb, so the -1 that
    // VTBGetImageIndexEx can return would look like "off".
    const bool on = index == TConfigFormXLC1::BacklightOnPicture;
    painter.setPen(QPen(on ? QColor(0xC8, 0x8A, 0x00) : QColor(0x80, 0x80, 0x80), 1.5));
    painter.setBrush(on ? QColor(0xFF, 0xD3, 0x3D) : QColor(0xE6, 0xE6, 0xE6));
    painter.drawEllipse(QRectF(3, 1.5, 10, 10));
    painter.drawRect(QRectF(5.5, 11.5, 5, 3));
    return QIcon(pixmap);
}

} // namespace

// The cast is to a reference, so a module of another type throws std::bad_cast here and m_panel is
// never null. The constructor builds the controls, fills the lists and connects signals; the
// values themselves arrive with LoadFromModule.
TConfigFormXLC1::TConfigFormXLC1(QWidget *owner, TModule *module)
    : TConfigForm(owner, module), m_panel(&dynamic_cast<TXLC1 &>(*module))
{
    setObjectName(QStringLiteral("ConfigFormXLC1"));
    pctrlConfiguration = Own(new QTabWidget(Client()));
    pctrlConfiguration->setObjectName(QStringLiteral("pctrlConfiguration"));
    ClientLayout()->addWidget(pctrlConfiguration);
    resize(760, 540);

    // LCD
    tsLcd = NewTabSheet(pctrlConfiguration, tr("LCD"));
    tsLcd->setObjectName(QStringLiteral("tsLcd"));
    // static_cast does not check: this relies on NewTabSheet giving each sheet a vertical box
    // layout. The same holds for the backlight and preferences sheets below.
    auto *lcd = static_cast<QVBoxLayout *>(tsLcd->layout());
    lcd->setContentsMargins(9, 9, 9, 9);
    auto *buttonsGroup = new QGroupBox(tsLcd);
    auto *buttons = new QGridLayout(buttonsGroup);
    // These four rows are created once and serve every page; ShowPage points them at other
    // buttons. Object names count from 1, array positions from 0.
    for (int i = 0; i < ButtonsPerPage; ++i) {
        const auto at = static_cast<size_t>(i);
        lblButton[at] = new QLabel(buttonsGroup);
        lblButton[at]->setObjectName(QStringLiteral("lblButton%1").arg(i + 1));
        txtButton[at] = new QLineEdit(buttonsGroup);
        txtButton[at]->setObjectName(QStringLiteral("txtButton%1").arg(i + 1));
        cbResponseTime[at] = new QComboBox(buttonsGroup);
        cbResponseTime[at]->setObjectName(QStringLiteral("cbResponseTime%1").arg(i + 1));
        buttons->addWidget(lblButton[at], i, 0);
        buttons->addWidget(txtButton[at], i, 1);
        buttons->addWidget(cbResponseTime[at], i, 2);
    }
    lcd->addWidget(buttonsGroup);
    auto *linesGroup = new QGroupBox(tsLcd);
    auto *lines = new QFormLayout(linesGroup);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The loop runs over the addresses of the two members, so that the new widgets land in
    // txtLine1 and txtLine2 and not in a copy of the pointers. The fixed font keeps the columns of
    // both lines aligned, and the width leaves room for 16 + 2 characters.
    for (QLineEdit **edit : {&txtLine1, &txtLine2}) {
        *edit = new QLineEdit(linesGroup);
        (*edit)->setMaxLength(TLcdPage::LineSize);
        (*edit)->setFont(fixed);
        (*edit)->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(TLcdPage::LineSize + 2, QLatin1Char('W'))));
    }
    txtLine1->setObjectName(QStringLiteral("txtLine1"));
    txtLine2->setObjectName(QStringLiteral("txtLine2"));
    lines->addRow(tr("Ligne 1:"), txtLine1);
    lines->addRow(tr("Ligne 2:"), txtLine2);
    chkPageVisible = NewCheckBox(linesGroup, "chkPageVisible", tr("Visible"));
    lines->addRow(QString(), chkPageVisible);
    lcd->addWidget(linesGroup);
    auto *paging = new QHBoxLayout;
    btnPreviousPage = new QPushButton(tr("< &Précédent"), tsLcd);
    btnPreviousPage->setObjectName(QStringLiteral("btnPreviousPage"));
    lblPage = new QLabel(tsLcd);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setAlignment(Qt::AlignCenter);
    btnNextPage = new QPushButton(tr("&Suivant >"), tsLcd);
    btnNextPage->setObjectName(QStringLiteral("btnNextPage"));
    paging->addWidget(btnPreviousPage);
    paging->addWidget(lblPage, 1);
    paging->addWidget(btnNextPage);
    lcd->addLayout(paging);
    chkShowClock = NewCheckBox(tsLcd, "chkShowClock", tr("Afficher l'horloge comme première page"));
    chkAutoReturn = NewCheckBox(tsLcd, "chkAutoReturn", tr("Retourner automatiquement à la première page"));
    lcd->addWidget(chkShowClock);
    lcd->addWidget(chkAutoReturn);
    lcd->addStretch();

    // Fonctionnement de la rétroaction
    LedFeedback = Own(new TLedFeedbackFrame(NewTabSheet(pctrlConfiguration, tr("Fonctionnement de la rétroaction"))));

    // Rétroéclairage
    QWidget *backlight = NewTabSheet(pctrlConfiguration, tr("Rétroéclairage"));
    backlight->setObjectName(QStringLiteral("tsBacklight"));
    auto *backlightLayout = static_cast<QVBoxLayout *>(backlight->layout());
    backlightLayout->setContentsMargins(9, 9, 9, 9);
    auto *listRow = new QHBoxLayout;
    VTB = NewPartGrid(backlight, {tr("Canal"), tr("ALLUMÉ/ÉTEINT")}, false);
    VTB->setObjectName(QStringLiteral("VTB"));
    VTB->setColumnWidth(0, 260);
    VTB->setColumnWidth(1, 140);
    listRow->addWidget(VTB, 1);
    actBacklightsOn = new QAction(tr("Tout allumé"), this);
    actBacklightsOn->setObjectName(QStringLiteral("actBacklightsOn"));
    actBacklightsOff = new QAction(tr("Tout ét&eint"), this);
    actBacklightsOff->setObjectName(QStringLiteral("actBacklightsOff"));
    actToggleBacklight = new QAction(tr("&Basculer"), this);
    actToggleBacklight->setObjectName(QStringLiteral("actToggleBacklight"));
    auto *listButtons = new QVBoxLayout;
    for (QAction *action : {actBacklightsOn, actBacklightsOff, actToggleBacklight}) {
        auto *button = new QPushButton(action->text(), backlight);
        // Drops the "act" prefix of the action's name: actToggleBacklight gives
        // btnToggleBacklight.
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        // A QPushButton does not follow a QAction by itself. This carries over the enabled state
        // set in UpdateActions; without it "Basculer" would stay clickable with no row selected.
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        listButtons->addWidget(button);
    }
    listButtons->addStretch();
    listRow->addLayout(listButtons);
    backlightLayout->addLayout(listRow, 1);
    auto *intensity = new QHBoxLayout;
    txtBacklightIntensity = NewPercentEdit(backlight, "txtBacklightIntensity", 0);
    intensity->addWidget(new QLabel(tr("Intensité du rétroéclairage LED:"), backlight));
    intensity->addWidget(txtBacklightIntensity);
    intensity->addStretch();
    backlightLayout->addLayout(intensity);
    auto *timersGroup = new QGroupBox(backlight);
    auto *timers = new QGridLayout(timersGroup);
    auto *note = new QLabel(tr("L'intensité du rétroéclairage prendra ces valeurs aux heures indiquées"), timersGroup);
    note->setWordWrap(true);
    timers->addWidget(note, 0, 0, 1, 3);
    txtDayTime = NewLcdTimeEdit(timersGroup, "txtDayTime");
    txtDayValue = NewPercentEdit(timersGroup, "txtDayValue", 1);
    txtNightTime = NewLcdTimeEdit(timersGroup, "txtNightTime");
    txtNightValue = NewPercentEdit(timersGroup, "txtNightValue", 1);
    timers->addWidget(new QLabel(tr("Jour:"), timersGroup), 1, 0);
    timers->addWidget(txtDayTime, 1, 1);
    timers->addWidget(txtDayValue, 1, 2);
    timers->addWidget(new QLabel(tr("Nuit:"), timersGroup), 2, 0);
    timers->addWidget(txtNightTime, 2, 1);
    timers->addWidget(txtNightValue, 2, 2);
    timers->setColumnStretch(3, 1);
    backlightLayout->addWidget(timersGroup);

    // Préférences
    QWidget *preferences = NewTabSheet(pctrlConfiguration, tr("Préférences"));
    preferences->setObjectName(QStringLiteral("tsPreferences"));
    auto *preferencesLayout = static_cast<QVBoxLayout *>(preferences->layout());
    preferencesLayout->setContentsMargins(9, 9, 9, 9);
    auto *battery = new QGroupBox(tr("Pile"), preferences);
    chkBatteryWarning = NewCheckBox(battery, "chkBatteryWarning", tr("Afficher alerte pile faible"));
    (new QVBoxLayout(battery))->addWidget(chkBatteryWarning);
    auto *location = new QGroupBox(tr("Localisation"), preferences);
    cbLanguage = new QComboBox(location);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    // The item index is stored as the panel's Language, so the order of these names must match the
    // language codes.
    cbLanguage->addItems(DisplayTexts().ThermostatLanguageNames);
    (new QFormLayout(location))->addRow(tr("Langue:"), cbLanguage);
    auto *clock = new QGroupBox(tr("Horloge"), preferences);
    chkMasterClock = NewCheckBox(clock, "chkMasterClock", tr("Horloge mère"));
    (new QVBoxLayout(clock))->addWidget(chkMasterClock);
    auto *delays = new QGroupBox(tr("Délais"), preferences);
    cbLongPressedDelay = new QComboBox(delays);
    cbLongPressedDelay->setObjectName(QStringLiteral("cbLongPressedDelay"));
    // Here too the index is what gets stored: 0 for "1s", 1 for "2s".
    cbLongPressedDelay->addItems({tr("1s"), tr("2s")});
    (new QFormLayout(delays))->addRow(tr("Délai pression longue:"), cbLongPressedDelay);
    auto *led = new QGroupBox(tr("LED"), preferences);
    txtLedIntensity = NewPercentEdit(led, "txtLedIntensity", 0);
    (new QFormLayout(led))->addRow(tr("Intensité:"), txtLedIntensity);
    for (QGroupBox *group : {battery, location, clock, delays, led})
        preferencesLayout->addWidget(group);
    preferencesLayout->addStretch();

    // Compteurs d'énergie
    EnergyCounters = Own(new TEnergyCountersFrame(NewTabSheet(pctrlConfiguration, tr("Compteurs d'énergie"))));

    // Programmes
    new TProgramsHeadForm(pctrlConfiguration, module);

    // The response times with "Désactivé": the item index is the code.
    for (int i = 0; i < ButtonsPerPage; ++i) {
        // The lists are built from buttons 0 to 3 and then reused for every page. A button on a
        // later page may therefore hold a code outside its list, which ShowPage and StorePage
        // allow for.
        QStringList items;
        FillResponseTimeItems(m_panel->Button(i), items, true);
        cbResponseTime[static_cast<size_t>(i)]->addItems(items);
    }

    // Turns a member function into a slot that runs it through ReportExceptions, since Qt does not
    // support exceptions leaving a slot, and then schedules a refresh of the action states and the
    // page label. Handlers connected this way need not schedule it themselves.
    auto guarded = [this](void (TConfigFormXLC1::*handler)()) {
        return [this, handler] {
            ReportExceptions([&] { (this->*handler)(); });
            ScheduleUpdateActions();
        };
    };
    connect(btnPreviousPage, &QPushButton::clicked, this, guarded(&TConfigFormXLC1::btnPreviousPageClick));
    connect(btnNextPage, &QPushButton::clicked, this, guarded(&TConfigFormXLC1::btnNextPageClick));
    connect(actToggleBacklight, &QAction::triggered, this, guarded(&TConfigFormXLC1::actToggleBacklightExecute));
    // The clicked index is dropped, as the slot takes no arguments; the handler works on the
    // selected row instead.
    connect(VTB, &QTreeView::doubleClicked, this, guarded(&TConfigFormXLC1::actToggleBacklightExecute));
    connect(actBacklightsOn, &QAction::triggered, this, guarded(&TConfigFormXLC1::actBacklightsOnExecute));
    connect(actBacklightsOff, &QAction::triggered, this, guarded(&TConfigFormXLC1::actBacklightsOffExecute));
    // The connection belongs to the selection model in use now. Later refreshes keep the grid's
    // model and replace its items only, so it stays valid; setting another model would require
    // connecting again.
    connect(VTB->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ScheduleUpdateActions(); });
    // currentChanged reports only the new index, so m_shownTab remembers the tab being left: going
    // from tab 0 to tab 3 gives leaving = 0 and m_shownTab = 3. It is updated before the handler
    // runs, so a failing store cannot leave it behind. The connection comes after the tabs are
    // added, because adding the first one emits this signal too, before any page has been shown.
    connect(pctrlConfiguration, &QTabWidget::currentChanged, this, [this](int index) {
        const int leaving = m_shownTab;
        m_shownTab = index;
        ReportExceptions([&] { pctrlConfigurationChanging(leaving); });
    });
}

// Compares the widget and not a fixed index, so the LCD tab can be moved without touching this
// method.
void TConfigFormXLC1::pctrlConfigurationChanging(int leaving)
{
    if (pctrlConfiguration->widget(leaving) == tsLcd)
        StorePage(m_page);
}

// Fills the controls without storing what they held and without changing m_page; GoToPage does
// both and is the way to switch pages. The page must lie within 0 to GetCount() - 1, as nothing is
// checked here. On page 2, row 1 edits button 4 * 2 + 1 = 9, labelled "Bouton 10".
void TConfigFormXLC1::ShowPage(int page)
{
    TLcdPage &lcdPage = m_panel->Pages().GetPage(page);
    for (int i = 0; i < ButtonsPerPage; ++i) {
        const auto at = static_cast<size_t>(i);
        TPushButton_V2 *button = m_panel->Button(ButtonsPerPage * page + i);
        // Repeated on each page change, because the same field serves a different button every
        // time.
        SizeNameEdit(txtButton[at], *button);
        txtButton[at]->setText(button->GetCaption());
        lblButton[at]->setText(tr("Bouton %1").arg(ButtonsPerPage * page + i + 1));
        // A code past the end of the list selects nothing. StorePage skips an index of -1, so such
        // a code survives the edit.
        cbResponseTime[at]->setCurrentIndex(button->GetResponseTime() < cbResponseTime[at]->count()
                                                ? button->GetResponseTime()
                                                : -1);
    }
    txtLine1->setText(lcdPage.Line1);
    txtLine2->setText(lcdPage.Line2);
    // The box is filled from IsUsed() while StorePage writes Visible, so the baseline matters
    // here: Visible changes only when the user moves the box. On an AlwaysVisible page the box is
    // disabled and cannot be moved.
    chkPageVisible->setChecked(lcdPage.IsUsed());
    chkPageVisible->setEnabled(!lcdPage.AlwaysVisible);
    m_pageShown.Clear();
    // The baseline is taken after the fields are filled; one left from the previous page would
    // make the new page's texts look like edits. The response times are not part of it. The four
    // name fields are listed by hand, so a change of ButtonsPerPage must be made here as well.
    for (QLineEdit *edit : {txtLine1, txtLine2, txtButton[0], txtButton[1], txtButton[2], txtButton[3]})
        m_pageShown.Remember(edit);
    m_pageShown.Remember(chkPageVisible);
}

// Writes the controls into the given page, which must be the one they were filled from: with page
// 2 on screen, StorePage(3) would copy edits of page 2 into page 3. The baseline is not renewed,
// so storing the same page twice just writes the same values again.
void TConfigFormXLC1::StorePage(int page)
{
    TLcdPage &lcdPage = m_panel->Pages().GetPage(page);
    for (int i = 0; i < ButtonsPerPage; ++i) {
        const auto at = static_cast<size_t>(i);
        TPushButton_V2 *button = m_panel->Button(ButtonsPerPage * page + i);
        if (m_pageShown.Moved(txtButton[at]))
            button->SetCaption(txtButton[at]->text());
        // Response times are written whether or not they changed. The test keeps out -1, which the
        // cast would turn into 255.
        if (cbResponseTime[at]->currentIndex() >= 0)
            button->SetResponseTime(static_cast<std::uint8_t>(cbResponseTime[at]->currentIndex()));
    }
    // The panel shows every line as 16 characters; a line left as read keeps
    // its bytes (an erased line is not blanked).
    if (m_pageShown.Moved(txtLine1))
        lcdPage.Line1 = txtLine1->text().leftJustified(TLcdPage::LineSize, QLatin1Char(' '), true);
    // Padding fills the line to its full width: "Salon" has 5 characters and gets 11 blanks. The
    // last argument cuts a longer text instead of letting it exceed 16.
    if (m_pageShown.Moved(txtLine2))
        lcdPage.Line2 = txtLine2->text().leftJustified(TLcdPage::LineSize, QLatin1Char(' '), true);
    if (m_pageShown.Moved(chkPageVisible))
        lcdPage.Visible = chkPageVisible->isChecked();
}

// The order matters: the old page is stored while m_page still names it, then the number moves,
// then the new page is loaded. If storing throws, m_page still matches what is on screen.
void TConfigFormXLC1::GoToPage(int page)
{
    if (page == m_page)
        return;
    StorePage(m_page);
    m_page = page;
    ShowPage(m_page);
}

void TConfigFormXLC1::NextPage()
{
    // Wraps from the last page to the first: with eight pages, (7 + 1) % 8 = 0. The remainder
    // needs at least one page.
    GoToPage((m_page + 1) % m_panel->Pages().GetCount());
}

void TConfigFormXLC1::PreviousPage()
{
    const int count = m_panel->Pages().GetCount();
    // Adding count keeps the left side from going negative, where % would give a negative page:
    // from page 0 of eight, (0 + 8 - 1) % 8 = 7.
    GoToPage((m_page + count - 1) % count);
}

// Toggling needs exactly one selected row. The "all on" and "all off" actions work on the whole
// list, so their state does not depend on the selection. Pages are shown counting from 1.
void TConfigFormXLC1::UpdateActions()
{
    TConfigForm::UpdateActions();
    lblPage->setText(tr("Page %1/%2").arg(m_page + 1).arg(m_panel->Pages().GetCount()));
    actToggleBacklight->setEnabled(SelectedGridRows(VTB).size() == 1);
}

// Reloads the page in m_page rather than the first one, so a reload keeps the user where they
// were.
void TConfigFormXLC1::LoadFromModule()
{
    TXLC1 &p = *m_panel;
    ShowPage(m_page);
    chkMasterClock->setChecked(p.GetMasterClock());
    chkBatteryWarning->setChecked(p.BatteryWarning);
    txtDayTime->setTime(p.DayTimer().Time);
    // The 256 possible levels share at most 101 percentages, so several levels look alike here and
    // converting back cannot tell them apart.
    txtDayValue->setValue(ValueToPercent(p.DayTimer().Value, TimerValueMin, TimerValueMax));
    txtNightTime->setTime(p.NightTimer().Time);
    txtNightValue->setValue(ValueToPercent(p.NightTimer().Value, TimerValueMin, TimerValueMax));
    txtLedIntensity->setValue(ValueToPercent(p.LedIntensity, LedIntensityMin, LedIntensityMax));
    txtBacklightIntensity->setValue(
        ValueToPercent(p.LedBacklightIntensity, BacklightIntensityMin, BacklightIntensityMax));
    chkAutoReturn->setChecked(p.Pages().AutoReturn);
    chkShowClock->setChecked(p.Pages().ShowClock);
    // As with the response times, a code the list does not know selects nothing and is left alone
    // on save.
    cbLanguage->setCurrentIndex(p.Language < cbLanguage->count() ? p.Language : -1);
    cbLongPressedDelay->setCurrentIndex(p.ModuleLongPressedDelay < cbLongPressedDelay->count()
                                            ? p.ModuleLongPressedDelay
                                            : -1);
    // Levels shown as percentages round: a level is written back only once
    // its field is moved.
    m_shown.Clear();
    // Remembered after the fields are set, so the baseline holds what the field really shows,
    // clamping included. The check boxes and combo boxes are not in it; SaveToModule writes those
    // without comparing.
    for (const QSpinBox *box : {txtDayValue, txtNightValue, txtLedIntensity, txtBacklightIntensity})
        m_shown.Remember(box);
    for (const QTimeEdit *edit : {txtDayTime, txtNightTime})
        m_shown.Remember(edit);
    QStandardItemModel *model = GridModel(VTB);
    // The row count has to be set first: RepaintBacklights fills the rows that exist and adds
    // none.
    model->setRowCount(p.PushButtons().GetCount());
    RepaintBacklights();
}

// Writes options and moved fields, then the page on screen; the other pages were stored when they
// were left. Backlights are not written here, since their actions have already changed the
// buttons.
void TConfigFormXLC1::SaveToModule()
{
    TXLC1 &p = *m_panel;
    p.SetMasterClock(chkMasterClock->isChecked());
    p.BatteryWarning = chkBatteryWarning->isChecked();
    // Keeps time and level independent. With neither moved, the timer is untouched; with only the
    // level moved, only Value changes; a moved time goes through Init, which also needs a level.
    const auto saveTimer = [this](auto &timer, const QTimeEdit *time, const QSpinBox *value) {
        if (!m_shown.Moved(time) && !m_shown.Moved(value))
            return;
        // Falls back on the exact stored level and not on the rounded percentage: setting 06:30 on
        // a timer at level 128 calls Init(6, 30, 128).
        const int level =
            m_shown.Moved(value) ? PercentToValue(value->value(), TimerValueMin, TimerValueMax) : timer.Value;
        if (m_shown.Moved(time))
            timer.Init(time->time().hour(), time->time().minute(), level);
        else
            timer.Value = level;
    };
    saveTimer(p.DayTimer(), txtDayTime, txtDayValue);
    saveTimer(p.NightTimer(), txtNightTime, txtNightValue);
    // The upper bounds of 64 here and 255 below both fit the 8-bit fields, so the casts lose
    // nothing.
    if (m_shown.Moved(txtLedIntensity))
        p.LedIntensity =
            static_cast<std::uint8_t>(PercentToValue(txtLedIntensity->value(), LedIntensityMin, LedIntensityMax));
    if (m_shown.Moved(txtBacklightIntensity))
        p.LedBacklightIntensity = static_cast<std::uint8_t>(
            PercentToValue(txtBacklightIntensity->value(), BacklightIntensityMin, BacklightIntensityMax));
    p.Pages().AutoReturn = chkAutoReturn->isChecked();
    p.Pages().ShowClock = chkShowClock->isChecked();
    if (cbLanguage->currentIndex() >= 0)
        p.Language = static_cast<std::uint8_t>(cbLanguage->currentIndex());
    if (cbLongPressedDelay->currentIndex() >= 0)
        p.ModuleLongPressedDelay = static_cast<std::uint8_t>(cbLongPressedDelay->currentIndex());
    StorePage(m_page);
}

// A row is a button index across all pages, so row 9 is the second button of the third page. Rows
// outside the list give an empty text, and any column but 0 gives the state. Upper-casing follows
// translation, so it applies to the translated word.
QString TConfigFormXLC1::VTBGetText(int row, int column) const
{
    if (row < 0 || row >= m_panel->PushButtons().GetCount())
        return {};
    const TPushButton_V2 *button = m_panel->Button(row);
    if (column == 0)
        return button->GetFullCaption();
    return (button->GetBacklight() ? tr("Allumer") : tr("Éteindre")).toUpper();
}

int TConfigFormXLC1::VTBGetImageIndexEx(int row, int column) const
{
    // Only the state column has a picture from this list; RepaintBacklights gives the name column
    // the channel's own image.
    if (column != 1 || row < 0 || row >= m_panel->PushButtons().GetCount())
        return -1;
    return m_panel->Button(row)->GetBacklight() ? BacklightOnPicture : BacklightOffPicture;
}

// Replaces both cells of every row, names as well as states. setItem hands the new item to the
// model and deletes the old one, so no item pointer may be kept across this call. The selection is
// saved as row numbers, which remain valid because the row count does not change, and restored at
// the end.
void TConfigFormXLC1::RepaintBacklights()
{
    QStandardItemModel *model = GridModel(VTB);
    const std::vector<int> selected = SelectedGridRows(VTB);
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *name = NewGridCell(VTBGetText(row, 0));
        name->setIcon(GetChannelImage(ikNormal, *m_panel->Button(row)));
        model->setItem(row, 0, name);
        QStandardItem *state = NewGridCell(VTBGetText(row, 1));
        state->setIcon(LcdBacklightPicture(VTBGetImageIndexEx(row, 1)));
        model->setItem(row, 1, state);
    }
    SelectGridRows(VTB, selected);
}

void TConfigFormXLC1::actToggleBacklightExecute()
{
    const std::vector<int> rows = SelectedGridRows(VTB);
    // Needed although UpdateActions disables the action: a double click calls this handler
    // directly, whatever the action's state.
    if (rows.size() != 1)
        return;
    TPushButton_V2 *button = m_panel->Button(rows.front());
    button->SetBacklight(!button->GetBacklight());
    RepaintBacklights();
}

// Ignores the selection and switches through the button list in one call. The grid holds copies of
// the texts, so it must be repainted afterwards.
void TConfigFormXLC1::actBacklightsOnExecute()
{
    m_panel->PushButtons().SetBacklight(true);
    RepaintBacklights();
}

void TConfigFormXLC1::actBacklightsOffExecute()
{
    m_panel->PushButtons().SetBacklight(false);
    RepaintBacklights();
}
