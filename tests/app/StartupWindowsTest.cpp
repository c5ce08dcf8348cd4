// The windows created at start-up, the status notice and the shutdown order.

#include "ProjectTesting.h"
#include "app/dialogs/IntroForm.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModResource.h"
#include "app/shell/Startup.h"
#include "app/shell/StartupWindows.h"
#include "app/dialogs/StatusDialog.h"
#include "catalogue/BrindoActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include "bus/UsbPnP.h"
#include <QLabel>
#include <QSet>
#include <stdexcept>

namespace startup_windows_test {
namespace {

namespace {

// Checks how the program's windows are made from a table and freed again. TStartupWindows works
// through the rows in order, and frees what it made newest first, whether a row fails or the
// program shuts down. The tests run it on the real table, then on small tables of recording
// windows that log their own end. The fixture's temporary settings decide whether the intro shows.
// The last two tests need no fixture and look at the status notice and the image lists alone.
class StartupWindowsTest : public ProjectTest
{
protected:
    StartupWindowsTest() { store.Start(); }

    // Gives a set because topLevelWidgets() promises no order. Windows that were created but stay
    // hidden are left out.
    static QSet<QWidget *> VisibleWindows()
    {
        QSet<QWidget *> shown;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                shown.insert(widget);
        return shown;
    }

    // As a fixture member it outlives every TStartupWindows declared in a test body.
    TTemporarySettings store;
};

// A stand-in window that records when it goes.
class TRecordingWindow : public QWidget
{
public:
    TRecordingWindow(QString name, QStringList &log) : m_name(std::move(name)), m_log(log) {}
    // Runs before the base destructor, so the name is in the log before QObject::destroyed is
    // emitted.
    ~TRecordingWindow() override { m_log << m_name; }

    std::function<void()> OnDestroy;

private:
    QString m_name;
    // Held by reference: the list must outlive the window, since the destructor writes to it.
    QStringList &m_log;
};

} // namespace

TEST_F(StartupWindowsTest, ThirteenRowsInOrderAndOnlyTheMainWindowShows)
{
    const std::vector<TStartupWindow> table = StartupWindowTable();
    QStringList names;
    for (const TStartupWindow &row : table)
        names << QLatin1String(row.ClassName);
    EXPECT_EQ(names, (QStringList{"TModResource", "TMainForm", "TIntroForm", "TLoggingForm", "TStatusDialog",
                                  "TPirLegendDialog", "TAssigningAddressesForm", "TWarningDialog", "TBusErrorForm",
                                  "TSensorWarningDialog", "TLayerSelectorForm", "TAddressWarningDialog",
                                  "TTransmitterDetectionForm"}));

    // Set before Create(), so that this round counts as a later start and the intro stays hidden.
    store.Settings().SetHasShownIntroScreen(true);
    {
        // The inner block ends the windows' lifetime before the check that the globals are null.
        TStartupWindows windows;
        windows.Create();
        // Nine of the thirteen rows: TLoggingForm, TAssigningAddressesForm, TWarningDialog and
        // TSensorWarningDialog are in the table but are not made at start-up.
        EXPECT_EQ(windows.Created(), (QStringList{"TModResource", "TMainForm", "TIntroForm", "TStatusDialog", "TPirLegendDialog", "TBusErrorForm",
                                                  "TLayerSelectorForm", "TAddressWarningDialog",
                                                  "TTransmitterDetectionForm"}));
        // An ASSERT, since the lines below dereference MainForm.
        ASSERT_TRUE(ModResource && MainForm && IntroForm && StatusDialog && PirLegendDialog);
        MainForm->show();
        // Lets queued events run, so a window that shows itself late is still caught; the second
        // pass reaches work queued by the first.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(VisibleWindows(), QSet<QWidget *>{MainForm});
    }
    EXPECT_FALSE(ModResource || MainForm || IntroForm || StatusDialog || PirLegendDialog) << "the globals are cleared";

    // A first start also shows the intro, once, without blocking.
    store.Settings().SetHasShownIntroScreen(false);
    TStartupWindows windows;
    windows.Create();
    MainForm->show();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(VisibleWindows(), (QSet<QWidget *>{MainForm, IntroForm}));
    EXPECT_FALSE(IntroForm->isModal());
    // Showing the intro sets the flag itself, so the next start with these settings behaves like
    // the first round.
    EXPECT_TRUE(store.Settings().GetHasShownIntroScreen());
    IntroForm->btnOk->click();
    EXPECT_FALSE(IntroForm->isVisible());
}

TEST_F(StartupWindowsTest, AWindowThatFailsFreesTheOnesBeforeAndReportsTheError)
{
    QStringList freed;
    QWidget *first = nullptr;
    // Each row holds a class name, a function that makes the object and an optional setter for a
    // pointer to it. Only A has a setter here; C throws in place of returning.
    std::vector<TStartupWindow> table{
        {"A", [&freed] { return new TRecordingWindow(QStringLiteral("A"), freed); }, [&first](QObject *o) { first = static_cast<QWidget *>(o); }},
        {"B", [&freed] { return new TRecordingWindow(QStringLiteral("B"), freed); }, {}},
        {"C", []() -> QObject * { throw std::runtime_error("no window C"); }, {}},
        {"D", [&freed] { return new TRecordingWindow(QStringLiteral("D"), freed); }, {}},
    };
    TStartupWindows windows(std::move(table));
    try {
        windows.Create();
        // Reached only if Create() returns normally, which would mean it swallowed the exception.
        ADD_FAILURE() << "the error did not reach the caller";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "no window C");
    }
    // A and B existed when C threw, so they go in reverse order; D is absent because no row after
    // the failing one is run.
    EXPECT_EQ(freed, QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    // The pointer kept through A's setter must not be left dangling once A is freed.
    EXPECT_EQ(first, nullptr);
    EXPECT_TRUE(windows.Created().isEmpty());
}

TEST_F(StartupWindowsTest, ShutdownFreesWindowsNewestFirstWhileCataloguesVersionAndSettingsLive)
{
    // Both lists are declared before the windows, whose destructors and destroyed handlers write
    // to them by reference.
    QStringList freed;
    QStringList alive;
    auto make = [&](const char *name) {
        return [&freed, &alive, name]() -> QObject * {
            auto *window = new TRecordingWindow(QLatin1String(name), freed);
            // Notes at the moment a window goes which globals still exist, one letter each: "S-C"
            // would mean that VersionInfo had gone before the window.
            QObject::connect(window, &QObject::destroyed, [&alive] {
                QString state;
                state += ApplicationSettings ? QLatin1Char('S') : QLatin1Char('-');
                state += VersionInfo ? QLatin1Char('V') : QLatin1Char('-');
                state += ActionsLoader ? QLatin1Char('C') : QLatin1Char('-');
                alive << state;
            });
            return window;
        };
    };
    TStartupWindows windows({{"TModResource", make("resources"), {}},
                             {"TMainForm", make("main"), {}},
                             {"TIntroForm", make("intro"), {}},
                             {"TStatusDialog", make("status"), {}}});
    windows.Create();
    ShutdownProgram(windows);
    // The exact reverse of the table, so the resources go last, after the windows made later.
    EXPECT_EQ(freed, (QStringList{"status", "intro", "main", "resources"}));
    EXPECT_EQ(alive, (QStringList{"SVC", "SVC", "SVC", "SVC"}));
    EXPECT_EQ(ApplicationSettings, nullptr);
    EXPECT_EQ(VersionInfo, nullptr);
    EXPECT_EQ(ActionsLoader, nullptr);
    // The shutdown cleared globals of the whole process, so they are set up again for later tests.
    // The EXPECT checks above do not leave the test when they fail, so this line is still reached.
    InitializeUnits();
}

TEST(StatusDialog, PassiveNoticeOnTopThatOnlyHides)
{
    TStatusDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Veuillez patienter..."));
    EXPECT_EQ(dialog.lblMessage->text(),
              QStringLiteral("Veuillez patienter pendant la requête des états des modules dans votre projet..."));
    EXPECT_TRUE(dialog.lblMessage->wordWrap());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog.findChildren<QAbstractButton *>().isEmpty());
    // Turns null if the dialog is deleted, which tells hiding from freeing. The dialog is on the
    // stack, so a close that deleted it would be an error.
    QPointer<TStatusDialog> alive(&dialog);
    dialog.show();
    EXPECT_FALSE(dialog.isModal());
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(alive) << "closing hides it; its owner frees it";
}

TEST(ModResource, ImageListsOfFixedSizeAndCountAndTheUsbGroups)
{
    TModResource resources;
    EXPECT_EQ(TModResource::ImageLists().size(), 17u);
    const QPixmap glass = resources.Image(QStringLiteral("imgXGL4D"), 0);
    EXPECT_EQ(glass.size(), QSize(215, 215));
    // The list holds 48 images, so 47 is the last valid index and 48 the first beyond it, which
    // gives a null pixmap rather than an error.
    EXPECT_EQ(resources.Image(QStringLiteral("ilOptions"), 47).size(), QSize(16, 16));
    EXPECT_TRUE(resources.Image(QStringLiteral("ilOptions"), 48).isNull());
    EXPECT_TRUE(resources.Image(QStringLiteral("ilXEGSmall"), 0).isNull()) << "an empty list";
    EXPECT_TRUE(resources.Image(QStringLiteral("nothing"), 0).isNull());
    EXPECT_EQ(resources.USBGroup().GetCount(), 0);
}

} // namespace
} // namespace startup_windows_test
