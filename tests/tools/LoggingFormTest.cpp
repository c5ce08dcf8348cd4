// The packet monitor driven through its widgets, offscreen, over the fixture
// log and against brindo-sim over a real pseudo-terminal.
#include "FilterFixture.h"
#include "app/DialogTesting.h"
#include "app/project/Project.h"
#include "app/services/AppServices.h"
#include "support/TemporarySettings.h"
#include "tools/LogFilterDialog.h"
#include "tools/LoggingForm.h"
#include "tools/PacketCreatorForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QApplication>
#include <QToolBar>
#include <QTreeView>
#include <QImage>
#include <QColor>
#include <gtest/gtest.h>
#include <cmath>
#include <map>

namespace logging_form_test {
namespace {

namespace {

// Fixture for the monitor tests: temporary settings and a project that lives as long as the test.
// The forms are locals of the tests, so they are destroyed while the project they refer to still
// exists.
class LoggingFormTest : public ::testing::Test
{
protected:
    LoggingFormTest()
    {
        store.Start();
        // The notation is a global that several tests switch to hexadecimal. Setting it here and
        // again in the destructor keeps one test's choice from changing the addresses another test
        // reads.
        UseDecimalAddresses = true;
    }
    ~LoggingFormTest() override { UseDecimalAddresses = true; }

    // The form over the fixture log, every entry listed.
    std::unique_ptr<TLoggingForm> NewForm(bool fixture = true)
    {
        // With false the project's log stays empty, which the simulator tests need: they count
        // lines from 0, not from the six of the fixture.
        if (fixture)
            filterfixture::Fill(project);
        auto form = std::make_unique<TLoggingForm>(project);
        // With the timer stopped, the chart moves only when a test calls TrafficTimerTick, so
        // points and positions do not depend on how long the test takes.
        form->TrafficTimer()->stop();
        form->resize(1100, 600);
        // The filter box is still empty here, so this lists the whole log. UpdateActions follows
        // because the enabled states depend on the lines listed.
        form->ApplyFilter();
        form->UpdateActions();
        return form;
    }

    // Reads the display text through the model, so it works on a form that was never shown. A row
    // out of range gives an empty string rather than a failure, hence the checks on Rows before
    // most reads.
    static QString Text(TLoggingForm &form, int row, int column)
    {
        return form.List()->model()->index(row, column).data().toString();
    }
    static int Rows(TLoggingForm &form) { return form.List()->model()->rowCount(); }
    static bool Enabled(TLoggingForm &form, const char *action) { return form.Action(QLatin1String(action))->isEnabled(); }

    // Types Text into the filter box and presses Enter, as a person does.
    static void TypeFilter(TLoggingForm &form, const QString &text)
    {
        // The old text is removed by keys too, so the box sees the same edits as from a keyboard.
        // An empty text sends no character keys: the Backspace clears the box and Return applies
        // the empty filter.
        QLineEdit *edit = form.FilterBox()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    static void Select(TLoggingForm &form, int row)
    {
        QTreeView *list = form.List();
        // The click goes to the middle of the time cell, in viewport coordinates. Nothing scrolls
        // first, so the row has to be in view already.
        const QRect rect = list->visualRect(list->model()->index(row, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    TTemporarySettings store;
    TProject project;
};

// Row, column, the notation, "Afficher les données en binaire", "Montrer
// paquets entier", and the text of the cell.
struct CellCase
{
    int Row;
    int Column;
    bool Decimal;
    bool Binary;
    bool Complete;
    const char *Text;
};

// Each case sets the notation and both check boxes before it reads its cell, so the cases do not
// depend on their order. Row 3 has address 33 in decimal and 21 in hexadecimal, as 2 * 16 + 1 =
// 33. Row 1 shows only "00 " normally, but its complete frame holds FA 00: the short form leaves
// out the first data byte.
TEST_F(LoggingFormTest, EveryColumnInBothNotationsBinaryAndComplete)
{
    auto form = NewForm();
    // The table reads rows up to 5. With fewer lines those cells would come back empty and hide
    // the real cause.
    ASSERT_EQ(Rows(*form), 6);
    const CellCase cells[] = {
        {0, 0, true, false, false, "Reçu"},
        {1, 0, true, false, false, "Envoyé"},
        {0, 1, true, false, false, "03/04/2017"},
        {4, 1, true, false, false, "24/12/2018"},
        {1, 2, true, false, false, "10:31:05.250"},
        {5, 2, true, false, false, "23:59:59.999"},
        {3, 3, true, false, false, "33"},
        {3, 3, false, false, false, "21"},
        {0, 3, false, false, false, "01"},
        {3, 4, true, false, false, "[scan]"},
        {0, 5, true, false, false, "02 10 "},
        {1, 5, true, false, false, "00 "},
        {3, 5, true, false, false, ""},
        {0, 5, true, true, false, "00000010 00010000 "},
        {1, 5, true, false, true, "0F F8 01 02 FA 00 FC 04 "},
        {3, 5, true, false, true, "0F FB 21 40 95 04 "},
        {3, 5, false, true, true, "00001111 11111011 00100001 01000000 10010101 00000100 "},
        {0, 6, true, false, false, "Éteindre"},
        {3, 6, true, false, false, "Allumer"},
        {0, 7, true, false, false, "Haute"},
        {2, 7, true, false, false, "Basse"},
        {0, 8, true, false, false, ""},
        {1, 8, true, false, false, "+965250"},
        {3, 8, true, false, false, "+1830500"},
    };
    for (const CellCase &c : cells) {
        // Neither the notation nor the check boxes are followed by a refill here: the next read of
        // the cell has to give the new text at once.
        UseDecimalAddresses = c.Decimal;
        form->ShowPacketAsBinary()->setChecked(c.Binary);
        form->ShowCompleteDataPacket()->setChecked(c.Complete);
        EXPECT_EQ(Text(*form, c.Row, c.Column), QString::fromUtf8(c.Text)) << "row " << c.Row << " column " << c.Column;
    }
    EXPECT_EQ(form->List()->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Paquet binaire"));
    EXPECT_EQ(form->List()->model()->headerData(0, Qt::Horizontal).toString(), QString());
    // The complete-packet choice is kept; the binary one is not.
    form->ShowCompleteDataPacket()->setChecked(true);
    // Toggling the box writes the setting immediately, in both directions; no closing of the form
    // is needed.
    EXPECT_TRUE(ApplicationSettings->GetShowCompleteDataPacket());
    form->ShowCompleteDataPacket()->setChecked(false);
    EXPECT_FALSE(ApplicationSettings->GetShowCompleteDataPacket());
    // Set behind the back of the open form, so only a form constructed afterwards can prove that
    // the constructor reads the setting.
    ApplicationSettings->SetShowCompleteDataPacket(true);
    EXPECT_TRUE(TLoggingForm(project).ShowCompleteDataPacket()->isChecked());
}

// The entry of 10:31:05.250 shows +965250 in the full list, where another line precedes it.
// Filtered to the sent frames it becomes the first line and its delay is empty, so delays go by
// the lines shown and not by the log.
TEST_F(LoggingFormTest, DelayOfTheFirstShownLineIsEmptyEvenWhenItIsNotTheFirstEntry)
{
    auto form = NewForm();
    form->show();
    TypeFilter(*form, QStringLiteral("packet.direction == out"));
    ASSERT_EQ(Rows(*form), 2);
    EXPECT_EQ(Text(*form, 0, 2), QStringLiteral("10:31:05.250"));
    EXPECT_EQ(Text(*form, 0, 8), QString());
    // The delay is in milliseconds: 4465250 is 1 h 14 min 25.250 s.
    EXPECT_EQ(Text(*form, 1, 8), QStringLiteral("+4465250"));
}

TEST_F(LoggingFormTest, FilterLooksHistoryAndARejectedFilter)
{
    auto form = NewForm();
    form->show();
    EXPECT_EQ(form->FilterLook(), TLoggingForm::flNormal);

    TypeFilter(*form, QStringLiteral("packet.addr == 4"));
    EXPECT_EQ(form->FilterLook(), TLoggingForm::flAccepted);
    // Both entries of address 4 are received ones, which is why label 4, the received lines shown,
    // says 2 and label 5, the sent ones, says 0.
    EXPECT_EQ(Rows(*form), 2);
    EXPECT_EQ(form->ShownReceived(), 2);
    EXPECT_EQ(form->StatisticsLabel(4)->text(), QStringLiteral("(2 montré)"));
    EXPECT_EQ(form->StatisticsLabel(5)->text(), QStringLiteral("(0 montré)"));

    // The history now holds "addr == 4" below "direction == out". Applying the first one again has
    // to move it to the top instead of adding a third item.
    TypeFilter(*form, QStringLiteral("packet.direction == out"));
    TypeFilter(*form, QStringLiteral("packet.addr == 4"));
    ASSERT_EQ(form->FilterBox()->count(), 2) << "an equal older item goes";
    EXPECT_EQ(form->FilterBox()->itemText(0), QStringLiteral("packet.addr == 4"));
    EXPECT_EQ(form->FilterBox()->itemText(1), QStringLiteral("packet.direction == out"));

    // A rejected filter lists every entry there is, keeps out of the history,
    // and lists no entry logged afterwards, which still counts.
    TypeFilter(*form, QStringLiteral("packet.addr > 4"));
    EXPECT_EQ(form->FilterLook(), TLoggingForm::flError);
    EXPECT_EQ(form->FilterBox()->count(), 2);
    EXPECT_EQ(Rows(*form), 6);
    // The entry goes straight into the log, then DoPacketLogged tells the form. Both calls are
    // needed, as Add alone is not what the form is expected to react to here.
    project.PacketLog().Add(TPacketLogEvent::Received, filterfixture::Frame(ppLow, 0x04, false, {0x00}), QDateTime::currentDateTime());
    project.DoPacketLogged();
    EXPECT_EQ(Rows(*form), 6);
    // The fixture has four received entries, so this one makes 5 in the total while the shown
    // count stays at 4. Total and shown count part ways only for lines that the list leaves out.
    EXPECT_EQ(form->StatisticsLabel(0)->text(), QStringLiteral("5"));
    EXPECT_EQ(form->StatisticsLabel(4)->text(), QStringLiteral("(4 montré)"));

    // An empty text is neither accepted nor rejected: it lists everything.
    QTest::mouseClick(form->FilterBox(), Qt::LeftButton);
    form->Action(QStringLiteral("actClearFilter"))->trigger();
    EXPECT_EQ(form->FilterLook(), TLoggingForm::flNormal);
    // Clearing refills the list from the log, so the entry held back by the rejected filter
    // appears: 6 + 1 = 7.
    EXPECT_EQ(Rows(*form), 7);
    SaveScreenshot(*form, "monitor-journal");
}

// A longer, older filter in the history that starts with the typed text is
// only proposed: Enter applies the text as typed, in the case it was typed.
TEST_F(LoggingFormTest, EnterAppliesTheTypedTextNotTheHistorysCompletion)
{
    auto form = NewForm();
    form->show();
    // The box completes only while it has the keyboard, as it has for a
    // person typing.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // No entry of address 4 was sent, so this valid filter lists nothing. It still enters the
    // history, and its 0 lines make it easy to tell from the shorter filter, which lists 2.
    TypeFilter(*form, QStringLiteral("packet.addr == 4 & packet.direction == out"));
    EXPECT_EQ(Rows(*form), 0);
    // A different filter in between, so that the longer one is an older item of the history and
    // not the text still standing in the box.
    TypeFilter(*form, QStringLiteral("module.type == XRL4"));

    TypeFilter(*form, QStringLiteral("packet.addr == 4"));
    EXPECT_EQ(form->FilterBox()->currentText(), QStringLiteral("packet.addr == 4"));
    EXPECT_EQ(form->FilterLook(), TLoggingForm::flAccepted);
    // Had the completion been applied, the list would be empty as it was after the longer filter.
    EXPECT_EQ(Rows(*form), 2);
    ASSERT_EQ(form->FilterBox()->count(), 3);
    EXPECT_EQ(form->FilterBox()->itemText(0), QStringLiteral("packet.addr == 4"));
    EXPECT_EQ(form->FilterBox()->itemText(2), QStringLiteral("packet.addr == 4 & packet.direction == out"));

    // The same filter in lower case is in the history, and a combo box completes without regard to
    // case by default. The typed capitals have to survive that.
    TypeFilter(*form, QStringLiteral("MODULE.TYPE == XRL4"));
    EXPECT_EQ(form->FilterBox()->currentText(), QStringLiteral("MODULE.TYPE == XRL4"));
}

// At the size of the floating window every command of the tool bar has its
// button on the bar, whole, "Suspendre" and then "Réactiver" included: none
// hides behind the bar's overflow arrow.
TEST_F(LoggingFormTest, EveryToolBarCommandIsOnTheBarAtTheFloatingSize)
{
    auto form = NewForm();
    form->resize(750, 600);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Found by its object name; the pointer is null if the bar is renamed in the form.
    auto *bar = form->findChild<QToolBar *>(QStringLiteral("tbLogging"));
    ASSERT_NE(bar, nullptr);
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        // The first pass triggers "resume" on a form that is already running, which must leave it
        // running. The second pass pauses it.
        form->Action(QLatin1String(paused ? "actPauseLog" : "actResumeLog"))->trigger();
        ASSERT_EQ(form->Action(QStringLiteral("actResumeLog"))->isVisible(), paused);
        // Swapping the two actions changes the bar's contents. Its layout is redone by posted
        // events, so the geometry below is valid only after they have run.
        QApplication::processEvents();
        SaveScreenshot(*form, paused ? "monitor-750-paused" : "monitor-750");
        int shown = 0;
        for (QAction *action : bar->actions()) {
            // The bar lists hidden actions as well, so whichever of pause and resume is not on
            // offer is skipped here along with the separators.
            if (!action->isVisible() || action->isSeparator())
                continue;
            ++shown;
            QWidget *button = bar->widgetForAction(action);
            ASSERT_NE(button, nullptr) << action->text().toStdString();
            // A tool bar hides the buttons that do not fit and offers them behind its arrow, so a
            // visible action with an invisible button means overflow.
            EXPECT_TRUE(button->isVisible()) << action->text().toStdString() << " is behind the overflow";
            EXPECT_TRUE(bar->rect().contains(button->geometry())) << action->text().toStdString();
            // A button can be inside the bar and still be squeezed. At least the width of its size
            // hint means that its text is not cut.
            EXPECT_GE(button->width(), button->sizeHint().width()) << action->text().toStdString();
        }
        // The count is the same in both states, since pause and resume take each other's place. It
        // also catches a command that vanished from the bar altogether, which the loop alone would
        // not notice.
        EXPECT_EQ(shown, 8);
    }
}

// A shown monitor freed with the focus in its filter box (the program
// closing) does not apply the filter on the way out.
TEST_F(LoggingFormTest, FreedWithTheFocusInTheFilterBox)
{
    auto form = NewForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QLineEdit *edit = form->FilterBox()->lineEdit();
    edit->setFocus();
    // No Return follows, so the text is typed but not yet applied, which is the state in which
    // leaving the box would apply it.
    QTest::keyClicks(edit, QStringLiteral("packet.addr == 4"));
    // Without the focus there would be no focus to lose during destruction, and the test would
    // pass without having tried anything.
    ASSERT_TRUE(edit->hasFocus());
    // Nothing is checked afterwards: the test passes when the destruction runs to its end.
    form.reset();
}

// Counts the paint events of one widget.
class TPaintCounter : public QObject
{
public:
    // The counter only watches; it does not own the widget. Counting starts with the construction,
    // so earlier paints are not included.
    explicit TPaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        // False passes the event on, so the widget still paints itself.
        return false;
    }
};

// A burst of frames: every line is in the list at once; the list paints
// them and follows the last one shortly after, and stays where it is while
// paused.
TEST_F(LoggingFormTest, NewLinesShowAndTheListFollowsTheLastUnlessPaused)
{
    auto form = NewForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTreeView *list = form->List();
    // Notifies after each frame, as separate arrivals would, without returning to the event loop
    // in between. That makes it a burst: painting and scrolling have no chance to run until the
    // caller spins.
    const auto logBurst = [this](int count) {
        for (int i = 0; i < count; ++i) {
            project.PacketLog().Add(TPacketLogEvent::Received,
                                    filterfixture::Frame(ppLow, 0x04, false, {0x00, static_cast<std::uint8_t>(i)}),
                                    QDateTime::currentDateTime());
            project.DoPacketLogged();
        }
    };
    const auto lastRowShown = [list] {
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 2);
        // The whole cell has to be inside the viewport; a last line cut off at the bottom does not
        // count as shown.
        return list->viewport()->rect().contains(list->visualRect(last));
    };

    const TPaintCounter paints(list->viewport());
    logBurst(100);
    // Read before any event is processed: 6 fixture lines + 100 new ones. The lines must not wait
    // for the deferred painting.
    EXPECT_EQ(Rows(*form), 106);
    // Painting and following come later from the event loop, so this waits for both, for at most
    // two seconds.
    EXPECT_TRUE(sim::SpinUntil([&] { return lastRowShown() && paints.Paints > 0; }, 2000))
        << "painted " << paints.Paints << " times";

    form->Action(QStringLiteral("actPauseLog"))->trigger();
    // Scrolled away from the end after pausing, so that a list which still followed the log would
    // visibly jump.
    list->scrollToTop();
    logBurst(50);
    EXPECT_EQ(Rows(*form), 156);
    // The condition never comes true, so this simply runs the event loop for 200 ms and gives a
    // late scroll the time to happen. The result is of no interest.
    sim::SpinUntil([] { return false; }, 200);
    EXPECT_EQ(list->indexAt(QPoint(5, 5)).row(), 0) << "the paused list moved";
    EXPECT_FALSE(lastRowShown());
}

// The contrast of two colours as readers see it: 1 for the same light, 21
// for black on white.
double Contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        // Turns a stored channel value of 0 to 255 into linear light: a straight line near black
        // and a power curve above it. The weighted sum of the three channels is then the
        // luminance, 0 for black and 1 for white.
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black on
    // white gives (1 + 0.05) / (0 + 0.05) = 21; the 0.05 also keeps the division away from zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How a line of the list is drawn: the colour of most of its pixels (the
// background) and the strongest contrast of any other pixel to it (the
// text). The cells' edges, where the grid lines and the focus frame go, and
// the first column's picture are left out.
struct TDrawnLine
{
    QRgb Background = 0;
    double TextContrast = 1;
};

TDrawnLine DrawnLine(QTreeView &list, int row)
{
    // One fixed pixel format, so that equal colours give equal keys in the map below.
    const QImage picture = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double scale = picture.devicePixelRatio();
    QRect line;
    for (int column = 1; column < list.model()->columnCount(); ++column)
        line |= list.visualRect(list.model()->index(row, column)).adjusted(3, 3, -3, -3);
    // Cells can reach beyond the viewport. Cutting the rectangle to the picture keeps pixel()
    // within its range.
    line = QRect(line.topLeft() * scale, line.size() * scale).intersected(picture.rect());
    std::map<QRgb, int> counts;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x)
            ++counts[picture.pixel(x, y)];
    TDrawnLine drawn;
    int most = 0;
    for (const auto &[colour, count] : counts)
        if (count > most) {
            most = count;
            drawn.Background = colour;
        }
    for (const auto &[colour, count] : counts)
        drawn.TextContrast = std::max(drawn.TextContrast, Contrast(colour, drawn.Background));
    return drawn;
}

// The selected line is drawn in the selection's colours: a background of its
// own and its text readable on it, as in the navigator.
TEST_F(LoggingFormTest, TheSelectedLineIsDrawnReadableOnTheSelectionBackground)
{
    auto form = NewForm();
    form->show();
    form->activateWindow();
    // A palette can have other selection colours for an inactive window, so the line is measured
    // only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTreeView *list = form->List();
    for (const int row : {1, 2}) {
        SCOPED_TRACE(row);
        // Taken before the click, so that the same row is compared with itself and not with a
        // neighbour whose background might differ.
        const TDrawnLine plain = DrawnLine(*list, row);
        Select(*form, row);
        // value(0) gives an invalid index with row -1 when nothing is selected, so a missed click
        // fails here instead of crashing.
        ASSERT_EQ(list->selectionModel()->selectedRows().value(0).row(), row);
        const TDrawnLine selected = DrawnLine(*list, row);
        EXPECT_NE(selected.Background, plain.Background) << "the selection shows";
        // The strongest pixel decides, because the smoothed edges of letters always contain weaker
        // ones.
        EXPECT_GE(plain.TextContrast, 4.5);
        EXPECT_GE(selected.TextContrast, 3.0) << "text on " << QColor(selected.Background).name().toStdString();
    }
}

TEST_F(LoggingFormTest, PauseAddsLinesDisabledUntilTheListIsRefilled)
{
    auto form = NewForm();
    form->show();
    EXPECT_TRUE(form->Action(QStringLiteral("actPauseLog"))->isVisible());
    EXPECT_FALSE(form->Action(QStringLiteral("actResumeLog"))->isVisible());
    form->Action(QStringLiteral("actPauseLog"))->trigger();
    EXPECT_TRUE(form->PausedPanel()->isVisible());
    EXPECT_FALSE(form->Action(QStringLiteral("actPauseLog"))->isVisible());
    EXPECT_TRUE(form->Action(QStringLiteral("actResumeLog"))->isVisible());

    // Pausing does not stop the logging: the entry is stored, listed as row 6 and counted, 2 + 1 =
    // 3 sent lines shown. Only its enabled flag tells it from the lines listed before the pause.
    project.PacketLog().Add(TPacketLogEvent::Sent, filterfixture::Frame(ppLow, 0x04, false, {0x01}), QDateTime::currentDateTime());
    project.DoPacketLogged();
    ASSERT_EQ(Rows(*form), 7);
    const QModelIndex added = form->List()->model()->index(6, 0);
    EXPECT_FALSE(form->List()->model()->flags(added) & Qt::ItemIsEnabled);
    EXPECT_TRUE(form->List()->model()->flags(form->List()->model()->index(5, 0)) & Qt::ItemIsEnabled);
    EXPECT_EQ(form->ShownSent(), 3);

    form->Action(QStringLiteral("actResumeLog"))->trigger();
    EXPECT_FALSE(form->PausedPanel()->isVisible());
    // Resuming alone leaves the line disabled. The flag belongs to how the line was added and goes
    // only when ApplyFilter fills the list anew.
    EXPECT_FALSE(form->List()->model()->flags(form->List()->model()->index(6, 0)) & Qt::ItemIsEnabled);
    form->ApplyFilter();
    EXPECT_TRUE(form->List()->model()->flags(form->List()->model()->index(6, 0)) & Qt::ItemIsEnabled);
}

TEST_F(LoggingFormTest, EnabledStates)
{
    auto form = NewForm();
    form->show();
    // Use and resend work on a selected line, and nothing is selected yet.
    EXPECT_FALSE(Enabled(*form, "actUsePacket"));
    EXPECT_FALSE(Enabled(*form, "actResendPacket"));
    EXPECT_TRUE(Enabled(*form, "actClearLog"));
    EXPECT_TRUE(Enabled(*form, "actSaveLog"));
    EXPECT_FALSE(Enabled(*form, "actNewPacket")) << "offline";
    EXPECT_TRUE(Enabled(*form, "actLoadLog"));
    Select(*form, 2);
    EXPECT_TRUE(Enabled(*form, "actUsePacket"));
    // Selecting a line is enough to enable resending, even though the project is offline and a new
    // packet is refused.
    EXPECT_TRUE(Enabled(*form, "actResendPacket"));

    // A filter that hides every line: nothing to clear, the log still saves.
    TypeFilter(*form, QStringLiteral("packet.addr == 99"));
    EXPECT_EQ(Rows(*form), 0);
    // Clearing goes by the lines listed and saving by the entries in the log, so a filter that
    // matches nothing separates the two. The selection went with the lines, which disables "use"
    // again.
    EXPECT_FALSE(Enabled(*form, "actClearLog"));
    EXPECT_TRUE(Enabled(*form, "actSaveLog"));
    EXPECT_FALSE(Enabled(*form, "actUsePacket"));

    // An empty log does not save.
    TProject empty;
    // Built directly and not through NewForm, so the states checked here are those the constructor
    // leaves behind, with no call to UpdateActions.
    TLoggingForm emptyForm(empty);
    EXPECT_FALSE(Enabled(emptyForm, "actSaveLog"));
    EXPECT_FALSE(Enabled(emptyForm, "actClearLog"));

    // The pop-up menu: pause, resume, separator, use, resend, separator, clear.
    QStringList items;
    for (QAction *action : form->PopupMenu()->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(items, (QStringList{"actPauseLog", "actResumeLog", "-", "actUsePacket", "actResendPacket", "-", "actClearLog"}));
}

TEST_F(LoggingFormTest, ResendAndUseAgainstTheSimulator)
{
    TPtyInstallation sim;
    sim.AddModule(XRL4, 0x10, 64);
    auto form = NewForm(false);
    form->show();
    EXPECT_FALSE(Enabled(*form, "actNewPacket"));
    // The assertions inside Connect only leave Connect itself; this wrapper ends the test as well
    // when one of them fails.
    ASSERT_NO_FATAL_FAILURE(sim.Connect(project));
    // NewForm stopped the timer, so the tick that would follow the connection is made by hand
    // before the action is read.
    form->TrafficTimerTick();
    EXPECT_TRUE(Enabled(*form, "actNewPacket"));

    // A frame from the bus is logged and listed...
    const sim::Frame status(0xFB, 0x10, false, {0xFB, 0x01, 0x00, 0x64});
    sim.installation.Emit(status);
    ASSERT_TRUE(sim::SpinUntil([&] { return Rows(*form) == 1; }));
    EXPECT_EQ(Text(*form, 0, 0), QStringLiteral("Reçu"));

    // ...and sent again byte for byte.
    Select(*form, 0);
    // The simulator's record is emptied, so that the first received frame below can only be one
    // sent after this point.
    sim.installation.ClearLogs();
    form->Action(QStringLiteral("actResendPacket"))->trigger();
    ASSERT_TRUE(sim.installation.WaitForReceived(1));
    EXPECT_EQ(sim.installation.Received().front().frame.raw, sim::Encode(status));
    // A frame the program sends is logged too, which gives the second line.
    ASSERT_TRUE(sim::SpinUntil([&] { return Rows(*form) == 2; }));
    EXPECT_EQ(Text(*form, 1, 0), QStringLiteral("Envoyé"));

    // "Utiliser" fills the creator exactly as logged.
    UseDecimalAddresses = false;
    Select(*form, 0);
    form->Action(QStringLiteral("actUsePacket"))->trigger();
    TPacketCreatorForm *creator = form->PacketCreator();
    ASSERT_TRUE(creator->isVisible());
    EXPECT_EQ(creator->Priority()->currentText(), QStringLiteral("Basse"));
    EXPECT_EQ(creator->Address()->text(), QStringLiteral("10"));
    EXPECT_FALSE(creator->Rtr()->isChecked());
    EXPECT_EQ(creator->DataSize()->value(), 4);
    EXPECT_EQ(creator->DataByte(0)->text(), QStringLiteral("FB"));
    EXPECT_EQ(creator->DataByte(3)->text(), QStringLiteral("64"));
    // Four data bytes use the fields 0 to 3, so field 4 is the first hidden one. This checks both
    // sides of that limit.
    EXPECT_TRUE(creator->DataByte(3)->isVisibleTo(creator));
    EXPECT_FALSE(creator->DataByte(4)->isVisibleTo(creator));
    const std::unique_ptr<TPacket> rebuilt = creator->BuildPacket();
    TPacket::TFrame bytes;
    rebuilt->BuildFrame(bytes);
    // Only the first GetFrameLength bytes of the buffer belong to the frame; what lies behind them
    // is not compared.
    EXPECT_EQ(sim::Bytes(bytes.begin(), bytes.begin() + rebuilt->GetFrameLength()), sim::Encode(status));
    creator->hide();

    form->Action(QStringLiteral("actNewPacket"))->trigger();
    EXPECT_TRUE(creator->isVisible());
    creator->hide();
    // The project belongs to the fixture and outlives the simulator, a local of this test, so the
    // bus is closed before the simulator goes.
    project.BusWrapper().CloseBus();
}

TEST_F(LoggingFormTest, ClearingAsksAndStartsANewLogFile)
{
    auto form = NewForm();
    form->show();
    TScriptedUiServices ui;
    // The answer is queued before the action, because the question is asked while trigger() runs.
    // Answering No must leave both the log and the list alone.
    ui.Answer(mrNo, QStringLiteral("Etes-vous sûr de vouloir effacer le journal?"));
    form->Action(QStringLiteral("actClearLog"))->trigger();
    EXPECT_EQ(project.PacketLog().GetCount(), 6);
    EXPECT_EQ(Rows(*form), 6);

    project.SetFileName(QDir::temp().filePath(QStringLiteral("Monitor.tnp")));
    const QDir folder(PacketLogsFolder());
    // The folder may not exist yet, which counts as no files. Comparing with this number lets the
    // test run in a folder that already has logs.
    const int before = folder.exists() ? static_cast<int>(folder.entryList(QDir::Files).size()) : 0;
    int replaced = 0;
    form->OnLogReplaced = [&replaced] { ++replaced; };
    // Ticks once so that the chart has been running before the clear; the zeros below then show a
    // reset.
    form->TrafficTimerTick();
    ui.Answer(mrYes);
    form->Action(QStringLiteral("actClearLog"))->trigger();
    EXPECT_EQ(project.PacketLog().GetCount(), 0);
    EXPECT_EQ(project.PacketLog().ReceivedBytes(), 0);
    EXPECT_EQ(Rows(*form), 0);
    EXPECT_EQ(form->StatisticsLabel(0)->text(), QStringLiteral("0"));
    EXPECT_EQ(form->Series(0)->count(), 0);
    EXPECT_EQ(form->Series(3)->count(), 0);
    EXPECT_EQ(form->ChartPosition(), 0);
    // Called exactly once per clear, and not for the refusal above, since the handler was set
    // after it.
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(static_cast<int>(QDir(PacketLogsFolder()).entryList(QDir::Files).size()), before + 1);
    project.StopPacketLog();
}

TEST_F(LoggingFormTest, SaveThenLoadGivesTheSameLinesAndPauses)
{
    auto form = NewForm();
    form->show();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.log"));
    // Nine columns per line, the delay included, so a changed time or order in the file would show
    // as well as a changed frame.
    QStringList before;
    for (int r = 0; r < Rows(*form); ++r)
        for (int c = 0; c < 9; ++c)
            before << Text(*form, r, c);

    TScriptedUiServices ui;
    ui.AnswerFile(path);
    form->Action(QStringLiteral("actSaveLog"))->trigger();
    ASSERT_EQ(ui.Questions().size(), 1u);
    const TFileDialogRequest &save = ui.Questions()[0].File;
    EXPECT_EQ(save.Kind, TFileDialogKind::Save);
    EXPECT_EQ(save.Title, QStringLiteral("Save packet log"));
    EXPECT_EQ(save.Filter, QStringLiteral("Brindo Packet Log (*.log)|*.log|Text File (*.txt)|*.txt|All Files (*.*)|*.*"));
    EXPECT_EQ(save.DefaultSuffix, QStringLiteral("log"));
    EXPECT_EQ(save.FileName, QStringLiteral("tarnwell_") + QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
    EXPECT_TRUE(save.ConfirmOverwrite);
    ASSERT_TRUE(QFile::exists(path));

    // Empties the log first, so that the lines compared below can only come from the file.
    project.PacketLog().Clear();
    form->ApplyFilter();
    ASSERT_EQ(Rows(*form), 0);
    ui.AnswerFile(path);
    form->Action(QStringLiteral("actLoadLog"))->trigger();
    // The recorded questions add up over the test: 0 was the save and 1 is the load.
    EXPECT_EQ(ui.Questions()[1].File.Title, QStringLiteral("Load packet log"));
    EXPECT_TRUE(ui.Questions()[1].File.FileMustExist);
    QStringList after;
    for (int r = 0; r < Rows(*form); ++r)
        for (int c = 0; c < 9; ++c)
            after << Text(*form, r, c);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(form->Paused());
    EXPECT_TRUE(form->PausedPanel()->isVisible());
    EXPECT_EQ(form->StatisticsLabel(2)->text(), QString::number(project.PacketLog().ReceivedBytes()));

    // A malformed file keeps the log and names its line.
    const QString bad = dir.filePath(QStringLiteral("bad.log"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first line is valid and the second is not. The count stays at 6 afterwards, so a load
    // that fails part way adds nothing, not even the good line before the error.
    file.write("03/04/2017 10:15:00.000 RECV 0F F8 01 03 00 02 10 E3 04\r\nnot a frame\r\n");
    file.close();
    ui.AnswerFile(bad);
    ui.Acknowledge(QStringLiteral("Ligne 2 "));
    form->Action(QStringLiteral("actLoadLog"))->trigger();
    EXPECT_EQ(project.PacketLog().GetCount(), 6);
    EXPECT_EQ(Rows(*form), 6);
}

TEST_F(LoggingFormTest, JournalsOpensThePacketLogFolderOnly)
{
    auto form = NewForm(false);
    TScriptedUiServices ui;
    form->Action(QStringLiteral("actOpenLogFolder"))->trigger();
    ASSERT_EQ(ui.OpenedUrls().size(), 1);
    EXPECT_EQ(QUrl(ui.OpenedUrls().front()).toLocalFile(), QDir(PacketLogsFolder()).absolutePath());
}

// The chart on an injected clock: entries at s, s and s + 1, the rebuild of
// a filter, then a tick at s + 5, a new entry at s + 5 and a tick at s + 6.
struct ChartCase
{
    const char *Filter;
    const char *AfterRebuild; // series 0..2 as "x:y" with x in seconds from s
    const char *AfterTicks;
};

// Writes the four series as text so that one comparison covers them, in the order in which each
// series holds its points. Times are cut to whole seconds: a point 5400 ms after the origin
// becomes 5. A series without points leaves an empty place between the bars.
QString Points(const TLoggingForm &form, qint64 origin)
{
    QStringList series;
    for (int s = 0; s < 4; ++s) {
        QStringList points;
        for (const QPointF &p : form.Series(s)->points())
            points << QStringLiteral("%1:%2").arg((static_cast<qint64>(p.x()) - origin) / 1000).arg(p.y());
        series << points.join(QLatin1Char(' '));
    }
    return series.join(QStringLiteral(" | "));
}

TEST_F(LoggingFormTest, TrafficChartRebuildAndTicks)
{
    const ChartCase cases[] = {
        // The rebuild plots a second when the next begins: s + 1 waits for
        // the timer, which starts again from the log's last entry.
        {"", "0:17 | 0:9 | 0:8 | ", "0:17 5:6 1:7 6:0 | 0:9 5:0 1:7 6:0 | 0:8 5:6 1:0 6:0 | 5:2048 6:2048"},
        {"packet.direction == out", "0:8 | 0:0 | 0:8 | ", "0:8 5:6 1:0 6:0 | 0:0 5:0 1:0 6:0 | 0:8 5:6 1:0 6:0 | 5:2048 6:2048"},
        // A rejected filter charts nothing.
        {"packet.addr >", "0:0 | 0:0 | 0:0 | ", "0:0 5:0 1:0 6:0 | 0:0 5:0 1:0 6:0 | 0:0 5:0 1:0 6:0 | 5:2048 6:2048"},
    };
    const QDateTime s(QDate(2024, 5, 6), QTime(14, 0, 0));
    const qint64 origin = s.toMSecsSinceEpoch();
    for (const ChartCase &c : cases) {
        // A project per case, because the entry logged between the ticks would otherwise be part
        // of the next case's rebuild.
        TProject fresh;
        TPacketLog &log = fresh.PacketLog();
        log.Add(TPacketLogEvent::Received, filterfixture::Frame(ppLow, 1, false, {0x00, 0x01, 0x02}), s.addMSecs(100));
        log.Add(TPacketLogEvent::Sent, filterfixture::Frame(ppLow, 1, false, {0x00, 0x01}), s.addMSecs(500));
        log.Add(TPacketLogEvent::Received, filterfixture::Frame(ppLow, 1, false, {0x00}), s.addMSecs(1200));
        TLoggingForm form(fresh);
        form.TrafficTimer()->stop();
        QDateTime now = s.addSecs(5).addMSecs(400);
        // The clock reads the local variable by reference, so assigning to now moves the form's
        // time without waiting.
        form.Now = [&now] { return now; };
        form.FilterBox()->setEditText(QString::fromLatin1(c.Filter));
        // The form is never shown here, so the filter is applied by calling the handler directly
        // instead of typing.
        form.txtFilterExit();
        EXPECT_EQ(Points(form, origin), QString::fromLatin1(c.AfterRebuild)) << c.Filter;
        EXPECT_EQ(form.ChartPosition(), 2);

        form.TrafficTimerTick();
        // Logged after the tick at 5.4 s but stamped 5.3 s; the tick at 6 s is the one that has to
        // count it, under second 5. Without data the frame has 6 bytes.
        log.Add(TPacketLogEvent::Sent, filterfixture::Frame(ppLow, 1, false, {}), s.addMSecs(5300));
        now = s.addSecs(6);
        form.TrafficTimerTick();
        EXPECT_EQ(Points(form, origin), QString::fromLatin1(c.AfterTicks)) << c.Filter;
        EXPECT_EQ(form.ChartPosition(), 4);

        // Paused, the timer adds nothing.
        form.Action(QStringLiteral("actPauseLog"))->trigger();
        // A second later than the last tick, so a running chart would have gained a point.
        now = s.addSecs(7);
        form.TrafficTimerTick();
        EXPECT_EQ(Points(form, origin), QString::fromLatin1(c.AfterTicks)) << c.Filter;
    }
}

TEST_F(LoggingFormTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    filterfixture::AddModule(project, XRL4, 0x01);
    auto form = NewForm(false);
    const QDateTime s = QDateTime::currentDateTime().addSecs(-45);
    // A mix for the pictures: every third entry is sent, every seventh has high priority, and the
    // addresses run from 0 to 4, so the filter [1, 4] below hides one entry in five.
    for (int i = 0; i < 2400; ++i)
        project.PacketLog().Add(i % 3 ? TPacketLogEvent::Received : TPacketLogEvent::Sent,
                                filterfixture::Frame(i % 7 ? ppLow : ppHigh, static_cast<std::uint8_t>(i % 5), false,
                                                     {static_cast<std::uint8_t>(i % 4 ? 0xFB : 0x00), 0x01, 0x02,
                                                      static_cast<std::uint8_t>(i)}),
                                s.addMSecs(i * (i % 600 < 300 ? 12 : 20)));
    form->ApplyFilter();
    form->show();
    TypeFilter(*form, QStringLiteral("packet.addr == [1, 4]"));
    form->TrafficTimerTick();
    QTest::qWait(200);
    SaveScreenshot(*form, "monitor-filter-accepted");
    TypeFilter(*form, QStringLiteral("packet.addr > 4"));
    QTest::qWait(100);
    SaveScreenshot(*form, "monitor-filter-rejected");
    TypeFilter(*form, QString());
    Select(*form, 5);
    QTest::qWait(100);
    SaveScreenshot(*form, "monitor-selected-line");
    form->Pages()->setCurrentIndex(1);
    QTest::qWait(300);
    SaveScreenshot(*form, "monitor-traffic");
    form->Pages()->setCurrentIndex(0);
    form->Action(QStringLiteral("actHelpFilter"))->trigger();
    QTest::qWait(300);
    SaveScreenshot(*form->FilterHelp(), "monitor-filter-help");
}

} // namespace

} // namespace
} // namespace logging_form_test
