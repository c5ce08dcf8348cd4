// The upgrade window of one module against the simulated installation over a
// real pseudo-terminal, with shortened intervals: what it shows, when it may
// start, whole upgrades through the main window's command, the preparation
// of the analog module and the energy-counter module, aborts, refusals before
// anything is written, and runs cut and taken up again.
#include "UpgradeTesting.h"

#include "app/dialogs/MemoryTransferDialog.h"
#include "app/shell/Navigator.h"
#include "bus/Utils.h"
#include "core/ModuleFactory.h"
#include "editors/RestartingModuleDialog.h"
#include "firmware/ModuleSoftReset.h"
#include "models/Gateways.h"
#include "models/PushButtonsV2.h"
#include "models/XAI4.h"
#include "models/XSHB.h"
#include "support/ScopedValue.h"
#include "support/SimAnalog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace firmware_upgrade_form_test {

// In decimal this is 42, which is why the display test expects "42" or "2a". Tests that run
// several modules in one fixture step on from it (Address + 1, or Address plus the case index),
// because the installation's log of heard frames is queried by address and would otherwise mix the
// rounds.
constexpr std::uint8_t Address = 0x2A;

// A missing label fails the test through EXPECT_NE but still returns an empty string, so the
// caller goes on without a null dereference. ASSERT_NE is not possible here: it returns without a
// value, and this function returns a QString.
QString Text(QWidget &window, const char *name)
{
    auto *label = window.findChild<QLabel *>(QLatin1String(name));
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text() : QString();
}

// Asks for isHidden() rather than isVisible(). A child of a window that was never shown is not
// visible whatever its own state, and many runs here keep the window hidden, so only the widget's
// own hidden flag tells what the form decided.
bool Shown(QWidget &window, const char *name)
{
    auto *widget = window.findChild<QWidget *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget && !widget->isHidden();
}

// What a window reported while it ran.
struct Record
{
    // progress and maxima grow together, one entry per report, so the last entry of one belongs to
    // the last entry of the other. The same holds for the percent, estimate and elapsed lists
    // below, which are all filled in one callback.
    std::vector<int> progress;
    std::vector<int> maxima;
    std::vector<int> percents;  // the bar's value in percent at each report
    QStringList percentTexts;
    QStringList estimates;
    QStringList elapsed;
    std::vector<TAbortReason> aborts;
    int exits = 0;
    // A run ends with either an exit or an abort, so one of them is enough. Tests spin on this and
    // afterwards check which of the two came and how often. A run that the user stops during the
    // preparation reports neither, so it must be waited for in another way.
    bool ended() const { return exits + static_cast<int>(aborts.size()) > 0; }

    void Watch(TFirmwareUpgradeForm &window)
    {
        // The callbacks hold this record and the window by reference, so a record has to stay
        // alive as long as one of them can still be called. Each is a single slot: a test that
        // assigns its own handler after Watch() replaces the one set here and must do the counting
        // itself.
        window.OnTotalProgress = [this, &window](TFirmwareUpgradeForm *, int, int, int current, int max) {
            progress.push_back(current);
            maxima.push_back(max);
            auto *bar = window.findChild<QProgressBar *>(QStringLiteral("pbTotal"));
            // A bar whose maximum is still 0 counts as 0 percent, which avoids a division by zero.
            // 100LL makes the product 64 bits wide, so large byte counts do not overflow. The
            // division truncates: 150 of 600 gives 25, and 599 of 600 gives 99, so 100 means the
            // bar is really full.
            percents.push_back(bar->maximum() ? static_cast<int>(100LL * bar->value() / bar->maximum()) : 0);
            percentTexts << Text(window, "lblPercent");
            estimates << Text(window, "lblEstimate");
            elapsed << Text(window, "lblElapsed");
        };
        window.OnAbort = [this](TFirmwareUpgradeForm *, TAbortReason reason) { aborts.push_back(reason); };
        window.OnExit = [this](TFirmwareUpgradeForm *) { ++exits; };
    }
};

// Bytes of the installation's module memory that differ from the project's
// image, but for those the model never writes to the module.
int WrittenDifferences(const sim::Module &twin, TModule &module)
{
    const sim::Bytes image(module.Memory().GetMemory().begin(), module.Memory().GetMemory().end());
    // Different sizes give -1 instead of a count, so a caller that expects 0 fails, and the loop
    // below never reads past the end of the module's memory.
    if (image.size() != twin.memory.size())
        return -1;
    int differences = 0;
    // Each comparison adds 0 or 1. A byte counts only if it is not write-protected, lies outside
    // the skip ranges and still differs; a protected byte may differ without being a mismatch,
    // since the write-back leaves it alone.
    for (size_t a = 0; a < image.size(); ++a)
        differences += !module.Memory().IsWriteProtected(static_cast<int>(a))
                       && !module.SkipRanges().Contains(static_cast<int>(a)) && twin.memory[a] != image[a];
    return differences;
}

// Counts the Hide events of a window (a hidden modal dialog ends its run).
class THideCounter : public QObject
{
public:
    // The window is the parent, so Qt deletes the counter together with it and the caller's bare
    // new needs no delete. Whatever onHide captures has to live at least as long as the window.
    THideCounter(QWidget &window, std::function<void()> onHide) : QObject(&window), m_onHide(std::move(onHide))
    {
        window.installEventFilter(this);
    }

protected:
    // Returning false passes every event on, so the window behaves just as it would without the
    // filter. Returning true would swallow the event and change the very run being observed.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            m_onHide();
        return false;
    }

private:
    std::function<void()> m_onHide;
};

// The tests share one pattern. They set up the simulated module and the project's module at the
// same address, queue the answers to the message boxes before the run starts, because a box
// appears in the middle of it, and then spin the event loop until the record has ended. Afterwards
// they compare three things: what the window reported, which frames the installation heard, and
// what the simulated flash and memory now hold.
class FirmwareUpgradeForm : public UpgradeTest
{
protected:
    // An image of Type written over Range, its build kept where the 0x6047
    // processor keeps it.
    static std::unique_ptr<TFirmware> SmallImage(TModuleType type, int build, int first = 0x800, int last = 0x8FF)
    {
        auto data = std::make_unique<TProgramData>();
        auto write = std::make_unique<TMemoryRanges>();
        write->Add(first, last);
        // The byte is the low part of a * 7 + 3: address 0x800 gives 14339, or 0x3803, stored as
        // 0x03, and 0x801 gives 0x0A. Because 7 is odd, 256 consecutive addresses get 256
        // different values, so a byte written to the wrong place in the default range shows up as
        // a difference.
        for (int a = first; a <= last; ++a)
            data->Add(a, static_cast<std::uint8_t>(a * 7 + 3));
        data->Relocate(0);
        // The image takes over the data and the ranges, and the caller alone owns the image.
        // Whoever hands out its raw pointer has to keep the returned object alive for as long as
        // that pointer is used.
        return std::make_unique<TFirmware>(QStringLiteral("TEST"), type, build, 0x6047, std::move(data),
                                           std::move(write), -1);
    }

    // Puts the installation's module into its bootloader; the project's
    // module hears it say so.
    void PutInBootloader(sim::Module &simModule, TModule &module)
    {
        // Setting the flag changes only the simulated side. The project's module learns of it from
        // the 0x65 frame sent next, and the wait below makes sure it has arrived before the caller
        // builds a window on that state.
        simModule.bootloader->inBoot = true;
        bus.installation.Answer(simModule, {0x65});
        // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
        // as failed but goes on with its next statement.
        ASSERT_TRUE(sim::SpinUntil([&] { return module.GetIsInBootloader(); }, 3000));
    }
};

TEST_F(FirmwareUpgradeForm, ShowsTheModuleAndTheBuildItWouldGet)
{
    struct TCase
    {
        const char *Name;
        TModuleType Type;
        int Build;
        bool Decimal;
        QString Address, Current, Available;
    };
    // Builds are expected as four upper-case hexadecimal digits without a prefix, so 0x0ABC keeps
    // its leading zero and reads "0ABC". Only the address follows the chosen notation: 0x2A reads
    // "42" or "2a". A dash stands where the loader has no image for the type, whether it was
    // rejected or never existed.
    const TCase cases[] = {
        {"relay, decimal addresses", XRL1C, 0x1400, true, QStringLiteral("42"), QStringLiteral("1400"), QStringLiteral("1422")},
        {"relay, hexadecimal addresses", XRL1C, 0x1400, false, QStringLiteral("2a"), QStringLiteral("1400"), QStringLiteral("1422")},
        {"an image the catalogue rejected", XDV4, 0x1234, true, QStringLiteral("42"), QStringLiteral("1234"), QStringLiteral("-")},
        {"a type without image", XRL4B, 0x0ABC, true, QStringLiteral("42"), QStringLiteral("0ABC"), QStringLiteral("-")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The notation has to be in place before SetModule(), because the address label is read
        // straight after it.
        TScopedValue<bool> notation(UseDecimalAddresses, c.Decimal);
        TModule *module = AddModule(c.Type, Address, 0x2000, c.Build);
        module->SetCaption(QStringLiteral("Cuisine"));
        TFirmwareUpgradeForm window(nullptr, loader.get());
        window.SetModule(module);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Mettre à jour le microprogramme"));
        EXPECT_EQ(Text(window, "lblType"), GetModuleInfo(c.Type).GetName());
        EXPECT_EQ(Text(window, "lblName"), QStringLiteral("Cuisine"));
        EXPECT_EQ(Text(window, "lblAddress"), c.Address);
        EXPECT_EQ(Text(window, "lblCurrentVersion"), c.Current);
        EXPECT_EQ(Text(window, "lblAvailableVersion"), c.Available);
        // The window lets go of the module before the project removes it, so it is not left with a
        // pointer to a module that is gone. Removing the module also frees address 0x2A for the
        // next case.
        window.SetModule(nullptr);
        project().Modules().Remove(module);
    }
}

TEST_F(FirmwareUpgradeForm, GatewayNoticeIsWrappedAtEightyColumns)
{
    const QString notice = WrapNoticeText(QStringLiteral(
        "Pour mettre à jour ce module (XGW1/XGW3/XGW2) connectez Tarnwell directement au module en utilisant la "
        "connexion USB ou LAN du module même."));
    // No width is given here, so the default applies. The first line is exactly 80 characters long
    // with its trailing space; "module" would no longer fit and opens the second line. The break
    // is inserted after the space, which stays at the end of the line.
    EXPECT_EQ(notice, QStringLiteral("Pour mettre à jour ce module (XGW1/XGW3/XGW2) connectez Tarnwell directement au \r\n"
                                     "module en utilisant la connexion USB ou LAN du module même."));
    // With a width of 6 the text breaks after the hyphen as well as after a space: "aaaa-" and
    // "bbbb " take five characters each, and the following word would exceed six both times.
    EXPECT_EQ(WrapNoticeText(QStringLiteral("aaaa-bbbb cccc"), 6), QStringLiteral("aaaa-\r\nbbbb \r\ncccc"));
    // A word of ten letters has no place to break, so it stays whole even though it is longer than
    // the width of 4.
    EXPECT_EQ(WrapNoticeText(QStringLiteral("abcdefghij"), 4), QStringLiteral("abcdefghij"));
}

TEST_F(FirmwareUpgradeForm, StartsOnlyWhenTheModuleMayBeUpgraded)
{
    struct TCase
    {
        const char *Name;
        TModuleType Type;
        int Build;
        bool Online;
        std::function<void(TModule &, sim::Module &)> Set;
        bool Enabled, CannotUpgrade, GatewayNotice;
    };
    // Both helpers only build a function. It runs later in the loop, once the module exists and
    // the project is on line, so each case sets its connection just before its window is made.
    auto method = [this](TConnectionMethod m) { return [this, m](TModule &, sim::Module &) { settings().SetConnectionMethod(m); }; };
    auto permitted = [this](bool value) {
        return [this, value](TModule &module, sim::Module &) {
            settings().SetConnectionMethod(cnDirectCable);
            // The cast is to a reference, so using this setter on a type that is no TXGW2Base
            // throws std::bad_cast instead of passing silently.
            dynamic_cast<TXGW2Base &>(module).FirmwareUpgradePermitted = value;
        };
    };
    // The offline case has to stay first. The loop connects as soon as a case asks for it and
    // never disconnects, so an offline case further down would fail its online check. The
    // connection method also carries over from one case to the next, which is why each gateway row
    // sets its own.
    const TCase cases[] = {
        {"offline", XRL1C, 0x1400, false, nullptr, false, false, false},
        {"an upgradable relay", XRL1C, 0x1400, true, nullptr, true, false, false},
        {"no image", XDV4, 0x1400, true, nullptr, false, false, false},
        {"an excluded build", XSH1C, 0x1534, true, nullptr, false, true, false},
        {"an excluded build in its bootloader", XSH1C, 0x1534, true,
         [this](TModule &module, sim::Module &m) { PutInBootloader(m, module); }, true, false, false},
        {"gateway 0x1907 over a serial cable", XGW1, 0x1907, true, method(cnDirectCable), false, false, true},
        {"gateway 0x1907 over the Brindo network", XGW1, 0x1907, true, method(cnNetworkBrindo), true, false, false},
        {"gateway 0x1908 permitted", XGW1, 0x1908, true, permitted(true), true, false, false},
        {"gateway 0x1908 not permitted", XGW1, 0x1908, true, permitted(false), false, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The address comes from the position in the table: the fourth case has index 3 and gets
        // 0x33. This works only while the loop variable is a reference into the array; with a copy
        // the pointer difference would mean nothing.
        const std::uint8_t address = static_cast<std::uint8_t>(0x30 + (&c - cases));
        sim::Module &simModule = AddBootModule(c.Type, address, c.Build);
        TModule *module = AddModule(c.Type, address, 0x2000 + address, c.Build);
        if (c.Online && !project().GetOnline())
            Connect();
        // Checks the precondition before anything else, so a case never passes for the wrong
        // reason, such as a disabled button that is disabled only because the project is off line.
        ASSERT_EQ(project().GetOnline(), c.Online);
        if (c.Set)
            c.Set(*module, simModule);
        TFirmwareUpgradeForm window(nullptr, loader.get());
        window.SetModule(module);
        // The button's state and the two notices are read right after this call, which refreshes
        // them at once instead of leaving that to some later moment in the event loop.
        window.UpdateActions();
        EXPECT_EQ(window.BeginUpgradeAction()->isEnabled(), c.Enabled);
        EXPECT_EQ(Shown(window, "lblCannotUpgrade"), c.CannotUpgrade);
        EXPECT_EQ(Shown(window, "lblGatewayNotice"), c.GatewayNotice);
        window.SetModule(nullptr);
    }
}

TEST_F(FirmwareUpgradeForm, UpgradesThroughTheMainWindowAndWritesTheMemoryBack)
{
    sim::Module &simModule = AddBootModule(XRL1C, Address, 0x1400);
    Connect();
    TModule *module = AddSelected(XRL1C, Address, 0x1400);
    // A copy, not a reference, since the run changes the module's memory. The check below makes
    // sure the memory does not already equal the project's image, as the comparison after the run
    // would otherwise prove nothing.
    const sim::Bytes before = simModule.memory;
    ASSERT_NE(before, Image(*module));
    const TFirmware *firmware = FirstImage(*module);
    ASSERT_NE(firmware, nullptr);

    // Two boxes are expected, in this order: the question before the start and the message at the
    // end. The count at the end of the test holds the run to exactly these two.
    ui.Answer(mrYes, QStringLiteral("En raison de différences entre versions du micrologiciel"));
    ui.Acknowledge(QStringLiteral("Mise à jour terminée"));
    Record record;
    QString available, information;
    bool elapsedShown = false;
    // Everything about the window is read inside this callback and copied into locals, because the
    // window is only handed in as its argument. The spin at its end keeps the callback from
    // returning before the run has ended.
    const int shown = OpenThrough<TFirmwareUpgradeForm>("actFirmwareUpdate", [&](TFirmwareUpgradeForm &window) {
        record.Watch(window);
        available = Text(window, "lblAvailableVersion");
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnBeginUpgrade")), Qt::LeftButton);
        EXPECT_TRUE(Shown(window, "btnCancel"));
        EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
        // The click returns before the bootloader is at work. The text of the information panel is
        // therefore read only once the transfer reports that it is in progress.
        sim::SpinUntil([&] { return window.Bootloader().GetInProgress(); }, 3000);
        information = Text(window, "pnlInformation");
        window.UpdateActions();
        elapsedShown = Shown(window, "lblElapsed");
        sim::SpinUntil([&] { return record.ended(); }, 60000);
    });
    EXPECT_GE(shown, 1);
    EXPECT_EQ(available, QStringLiteral("1422"));
    EXPECT_EQ(information, QStringLiteral("Préparation du module pour la mise à jour"));
    EXPECT_TRUE(elapsedShown);
    EXPECT_EQ(record.exits, 1);
    EXPECT_TRUE(record.aborts.empty());

    // The flash holds the image; the module runs its build.
    EXPECT_EQ(FlashDifferences(simModule, *firmware), 0);
    EXPECT_EQ(simModule.build, 0x1422);
    EXPECT_EQ(module->GetBuild(), 0x1422);
    // Progress rose to the whole run, the estimate and rate came, time ran.
    ASSERT_FALSE(record.progress.empty());
    // Checks that the progress never goes back, neither in absolute numbers nor in percent,
    // although the run passes through several stages. Equal neighbours are allowed, so repeated
    // reports do no harm.
    EXPECT_TRUE(std::is_sorted(record.progress.begin(), record.progress.end()));
    EXPECT_TRUE(std::is_sorted(record.percents.begin(), record.percents.end()));
    EXPECT_EQ(record.progress.back(), record.maxima.back());
    EXPECT_EQ(record.percentTexts.back(), QStringLiteral("100%"));
    // One estimate with a rate is enough. The early reports may lack one, as a rate can only be
    // computed after some bytes have gone out.
    EXPECT_TRUE(record.estimates.filter(QStringLiteral(" bytes/s)")).size() > 0) << record.estimates.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(record.elapsed.back(), QString()) ;
    // The clock, the soft reset (enter, leave, release), the rescan, the memory.
    EXPECT_GT(bus.installation.ReceivedClock().frames, 0);
    // Keeps only the frames that start with one of these three commands. The three searches below
    // check that each frame was heard with its exact second byte, but not in which order they
    // came.
    const std::vector<sim::Bytes> reset = Heard(Address, {0x60, 0x64, 0x13});
    EXPECT_NE(std::find(reset.begin(), reset.end(), sim::Bytes{0x60, 0x01}), reset.end());
    EXPECT_NE(std::find(reset.begin(), reset.end(), sim::Bytes{0x64, 0x01}), reset.end());
    EXPECT_NE(std::find(reset.begin(), reset.end(), sim::Bytes{0x13, 0xFF}), reset.end());
    // The whole memory, as the project holds it for the new build.
    EXPECT_NE(sim::Bytes(simModule.memory), before);
    EXPECT_EQ(sim::Bytes(simModule.memory), Image(*module));
    EXPECT_GT(keepAwake.Pokes, 0);
    EXPECT_EQ(ui.MessageTexts().size(), 2);
}

// The window as the module menu runs it: its own exec() goes on while the
// bus works, the click on "Mettre à jour" (or the automatic start before
// exec()) returns at once, and the window stays open, never hidden, until
// the run has flashed, restarted, rescanned and written the memory back.
TEST_F(FirmwareUpgradeForm, UpgradesInItsOwnModalRunFromTheModuleMenu)
{
    // The second round uses a module of its own at the next address, since the first one already
    // runs the new build. The link stays up between the rounds, so Connect() is called only once.
    for (const bool autoStart : {false, true}) {
        SCOPED_TRACE(autoStart ? "AutoStartFirmwareUpdate=1" : "confirmed by the user");
        const std::uint8_t address = autoStart ? Address + 1 : Address;
        sim::Module &simModule = AddBootModule(XRL1C, address, 0x1400);
        if (!project().GetOnline())
            Connect();
        TModule *module = AddSelected(XRL1C, address, 0x1400);
        const TFirmware *firmware = FirstImage(*module);
        ASSERT_NE(firmware, nullptr);
        const sim::Bytes before = simModule.memory;
        // The setting is written in both rounds, not only when it is true, so neither round
        // depends on what was there before.
        settings().Debug().SetAutoStartFirmwareUpdate(autoStart);
        // With the automatic start no question is asked, so no answer is queued for it. That is
        // where the different box counts at the end come from: one box with the automatic start,
        // two without.
        if (!autoStart)
            ui.Answer(mrYes, QStringLiteral("En raison de différences entre versions du micrologiciel"));
        ui.Acknowledge(QStringLiteral("Mise à jour terminée"));
        // The list of texts grows over both rounds, so the count before the run is kept and the
        // later check compares against it.
        const qsizetype boxes = ui.MessageTexts().size();

        Record record;
        int shows = 0;
        int hidesBeforeEnd = 0;
        bool openAtEnd = false;
        // The watcher can be called for every showing of the window. Only the first sets up the
        // record, while the counter goes on, so a window that was hidden and shown again would be
        // noticed by a count above 1.
        TShownWatcher<TFirmwareUpgradeForm> watcher([&](TFirmwareUpgradeForm &window) {
            if (shows++ > 0)
                return;
            record.Watch(window);
            // This replaces the handler that Watch() set, so it has to count the exit itself;
            // without that line the record would never end and each hide, even the regular one at
            // the close, would count as too early.
            window.OnExit = [&](TFirmwareUpgradeForm *sender) {
                ++record.exits;
                openAtEnd = sender->isVisible();
            };
            // Only a hide that comes before the exit or the abort is counted. The one that closes
            // the window after the run is expected.
            new THideCounter(window, [&] {
                if (!record.ended())
                    ++hidesBeforeEnd;
            });
            // The click is posted with a zero timer, so it runs when the event loop next turns and
            // not inside the show event. With the window as its context object the timer is
            // dropped if the window goes away first.
            if (!autoStart)
                QTimer::singleShot(0, &window, [&window] {
                    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnBeginUpgrade")), Qt::LeftButton);
                });
        });
        EXPECT_TRUE(Run("actFirmwareUpdate"));
        // exec() has returned: the whole run took place inside it.
        EXPECT_EQ(shows, 1);
        EXPECT_EQ(hidesBeforeEnd, 0);
        EXPECT_EQ(record.exits, 1);
        EXPECT_TRUE(record.aborts.empty());
        EXPECT_TRUE(openAtEnd);
        EXPECT_EQ(FlashDifferences(simModule, *firmware), 0);
        EXPECT_EQ(simModule.build, 0x1422);
        EXPECT_EQ(module->GetBuild(), 0x1422);
        const std::vector<sim::Bytes> leave = Heard(address, {0x64});
        EXPECT_NE(std::ranges::find(leave, sim::Bytes{0x64, 0x01}), leave.end());
        EXPECT_FALSE(Heard(address, {0x13}).empty());
        EXPECT_NE(sim::Bytes(simModule.memory), before);
        EXPECT_EQ(sim::Bytes(simModule.memory), Image(*module));
        ASSERT_EQ(ui.MessageTexts().size(), boxes + (autoStart ? 1 : 2));
        EXPECT_EQ(ui.MessageTexts().back(), QStringLiteral("Mise à jour terminée"));
    }
}

// A module that falls back into its bootloader after every exit, upgraded
// from the module menu: written twice, then stopped with a box that says so,
// left in its bootloader; once it can leave it, the same command upgrades it.
TEST_F(FirmwareUpgradeForm, AModuleFallingBackIntoItsBootloaderIsWrittenTwiceThenLeft)
{
    sim::Module &twin = AddBootModule(XEG1, Address, 0x1400);
    // As long as this range holds no program, the simulated module goes back into its bootloader
    // after every exit. Clearing the list further down is what lets the second run succeed.
    twin.bootloader->processors[0].writeRanges = {{0xFFF000, 0xFFF003}};
    Connect();
    TModule *module = AddSelected(XEG1, Address, 0x1400);
    const TFirmware *image = FirstImage(*module);
    ASSERT_NE(image, nullptr);
    // Counts the write frames of one complete pass: one for every four bytes of each range, plus
    // the packets for the build. A range of 256 bytes adds 64. The bounds on the number of writes
    // below are multiples of this value.
    size_t words = static_cast<size_t>(image->GetBuildPacketCount());
    for (int r = 0; r < image->WriteRanges().GetCount(); ++r)
        words += static_cast<size_t>(image->WriteRanges().GetItem(r).GetSize() / 4);
    // The automatic start leaves out the question before the run, so the only box in the first run
    // is the one that says it was stopped.
    settings().Debug().SetAutoStartFirmwareUpdate(true);
    const QString stopped = TWritePasses::StoppedText();
    EXPECT_TRUE(stopped.contains(QStringLiteral("(2 écritures complètes)")));
    ui.Acknowledge(stopped);
    Record record;
    int shows = 0;
    TShownWatcher<TFirmwareUpgradeForm> watcher([&](TFirmwareUpgradeForm &window) {
        // The record belongs to the first window only. The second run further down opens a new
        // one, which merely raises the counter to 2.
        if (shows++ == 0)
            record.Watch(window);
    });
    EXPECT_TRUE(Run("actFirmwareUpdate"));
    // exec() has returned: the run ended inside it.
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(record.exits, 0);
    EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTimeout});
    ASSERT_FALSE(ui.MessageTexts().isEmpty());
    EXPECT_EQ(ui.MessageTexts().back(), stopped);
    // Two whole writes, and the few frames of the third that were on their
    // way before the window heard of it; then the abort.
    EXPECT_GE(Writes(Address), 2 * words);
    EXPECT_LE(Writes(Address), 2 * words + 16);
    // The abort is reported by the window before the simulated module has necessarily received it,
    // so its effect is waited for and not checked at once.
    ASSERT_TRUE(sim::SpinUntil([&] { return twin.bootloader->aborts >= 1; }, 5000));
    EXPECT_TRUE(twin.bootloader->inBoot);
    EXPECT_TRUE(module->GetIsInBootloader());
    EXPECT_EQ(module->GetBuild(), 0x1400);
    // Nothing follows the abort: a scan request sent after it is heard, and
    // no write came before it.
    const size_t writes = Writes(Address);
    // Address 0x7E serves as a marker. Once this request is the last frame heard, whatever was
    // sent before it has arrived too, so an unchanged number of writes proves that none was still
    // on its way.
    project().ScanAddress(0x7E);
    ASSERT_TRUE(sim::SpinUntil([&] {
        const auto &heard = bus.installation.Received();
        return !heard.empty() && heard.back().frame.rtr && heard.back().frame.address == 0x7E;
    }, 5000));
    EXPECT_EQ(Writes(Address), writes);
    // Without a command filter this returns all frames heard for the address, so the last one
    // being 0x63 shows that the abort really was the end of the conversation with this module.
    const std::vector<sim::Bytes> frames = Heard(Address);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), (sim::Bytes{0x63}));

    // Recoverable: a module that can leave its bootloader is upgraded by the
    // same command.
    twin.bootloader->processors[0].writeRanges.clear();
    ui.Acknowledge(QStringLiteral("Mise à jour terminée"));
    EXPECT_TRUE(Run("actFirmwareUpdate"));
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(ui.MessageTexts().back(), QStringLiteral("Mise à jour terminée"));
    EXPECT_EQ(twin.build, 0x1948);
    EXPECT_EQ(module->GetBuild(), 0x1948);
    EXPECT_FALSE(twin.bootloader->inBoot);
}

// Modules that leave their bootloader only while their write ranges hold a
// whole program, ranges their image covers (a word processor with two
// ranges, a block processor with one), upgraded from the module menu: the
// restart after the flash enters the bootloader and leaves it again, and the
// freshly written module comes back running its new build.
TEST_F(FirmwareUpgradeForm, AModuleWhoseImageCoversItsWriteRangesIsRestartedAfterTheFlash)
{
    const struct
    {
        const char *Name;
        TModuleType Type;
        int Build;
    } cases[] = {{"XEG1, two ranges, word writes", XEG1, 0x1948}, {"XSH1C, one range, block writes", XSH1C, 0x1935}};
    Connect();
    std::uint8_t address = Address;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        sim::Module &twin = AddBootModule(c.Type, address, 0x1400);
        // Ties the simulated module to the ranges of its image. From here on it leaves the
        // bootloader only while those ranges are filled, so a restart before the flash is complete
        // would show up as a refused exit.
        DeclareImageRanges(twin, c.Type, 0x1400);
        TModule *module = AddSelected(c.Type, address, 0x1400);
        const TFirmware *image = FirstImage(*module);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetBuild(), c.Build);
        // The flash has to differ from the image at the start; otherwise finding no differences
        // after the run would say nothing about the writing.
        ASSERT_NE(FlashDifferences(twin, *image), 0);
        const sim::Bytes before = twin.memory;
        ui.Answer(mrYes, QStringLiteral("En raison de différences entre versions du micrologiciel"));
        ui.Acknowledge(QStringLiteral("Mise à jour terminée"));
        const qsizetype boxes = ui.MessageTexts().size();
        Record record;
        int shows = 0;
        TShownWatcher<TFirmwareUpgradeForm> watcher([&](TFirmwareUpgradeForm &window) {
            if (shows++ > 0)
                return;
            record.Watch(window);
            QTimer::singleShot(0, &window, [&window] {
                QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnBeginUpgrade")), Qt::LeftButton);
            });
        });
        EXPECT_TRUE(Run("actFirmwareUpdate"));
        // exec() has returned: the whole run took place inside it.
        EXPECT_EQ(shows, 1);
        EXPECT_EQ(record.exits, 1);
        EXPECT_TRUE(record.aborts.empty());
        ASSERT_EQ(ui.MessageTexts().size(), boxes + 2);
        EXPECT_EQ(ui.MessageTexts().back(), QStringLiteral("Mise à jour terminée"));
        // Flashed, then restarted through the bootloader: out of it twice,
        // never sent back into it.
        EXPECT_EQ(FlashDifferences(twin, *image), 0);
        EXPECT_GE(Heard(address, {0x62}).size(), 2u);
        // The first reboot follows the flash, the second the soft reset. With no refused exit
        // beside them, the module came out at the first attempt both times.
        EXPECT_EQ(twin.bootloader->reboots, 2);
        EXPECT_EQ(twin.bootloader->refusedExits, 0);
        EXPECT_FALSE(twin.bootloader->inBoot);
        EXPECT_FALSE(module->GetIsInBootloader());
        // The new build, in the module and in the project; the memory back.
        EXPECT_EQ(twin.build, c.Build);
        EXPECT_EQ(module->GetBuild(), c.Build);
        EXPECT_NE(sim::Bytes(twin.memory), before);
        // Compares with the helper instead of the whole image, because bytes that the model never
        // writes to the module may rightly differ here.
        EXPECT_EQ(WrittenDifferences(twin, *module), 0);
        ++address;
    }
}

// The main window closed while the restart window ("Réinitialiser module")
// waits for a module: the close asks about the unsaved project first.
// "Annuler" keeps everything as it was; "Non" closes the project, which ends
// the restart (nothing more is sent for the module) and the restart window.
// (The program's quit that follows does nothing outside its own loop, so a
// test can run it.)
TEST_F(FirmwareUpgradeForm, ClosingTheMainWindowDuringARestartAsksThenEndsIt)
{
    // "Annuler" has to come first: it leaves the project open for the next round, whereas "Non"
    // closes it and nothing could be added afterwards.
    for (const int answer : {mrCancel, mrNo}) {
        SCOPED_TRACE(answer == mrNo ? "Non" : "Annuler");
        const std::uint8_t address = answer == mrNo ? Address : Address + 1;
        AddBootModule(XRL1C, address, 0x1400);
        if (!project().GetOnline())
            Connect();
        TModule *module = AddSelected(XRL1C, address, 0x1400);
        // Without unsaved changes the close would ask nothing, and the answer queued below would
        // never be used.
        ASSERT_TRUE(project().IsModified());
        InstallRestartingModuleDialog(*form);
        // The module never comes back: the restart waits for its fall-back.
        bus.installation.GetFaults().dropIf = [address](const sim::Frame &f) { return f.address == address; };
        ui.Answer(answer, QStringLiteral("Voulez-vous enregistrer les modifications"));
        bool closed = true;
        bool dialogOpenAfterClose = false;
        bool resetRunning = false;
        size_t heardAtClose = 0;
        TShownWatcher<TRestartingModuleDialog> watcher([&](TRestartingModuleDialog &dialog) {
            // Posted so that the closing happens inside the dialog's own event loop, with the
            // restart already running, and not while the dialog is still being shown.
            QTimer::singleShot(0, &dialog, [&] {
                // The first 0x60 frame proves that the restart has begun. Closing earlier would
                // test a dialog that has not sent anything yet.
                ASSERT_TRUE(sim::SpinUntil([&] { return !Heard(address, {0x60}).empty(); }, 5000));
                closed = form->close();
                // The reset object is tested before it is used, since the dialog may no longer
                // have one after the project was closed.
                resetRunning = dialog.Reset() && dialog.Reset()->TimerActive();
                // The baseline for the last check of the test: after "Non" the number of frames
                // heard for this module must not grow any more.
                heardAtClose = Heard(address).size();
                dialogOpenAfterClose = dialog.isVisible();
                // After "Annuler" the dialog is still waiting for a module that never answers.
                // Rejecting it here is what lets the command return.
                if (dialogOpenAfterClose)
                    dialog.reject();
            });
        });
        EXPECT_TRUE(Run("actRestartModule"));
        ASSERT_FALSE(ui.MessageTexts().isEmpty());
        EXPECT_TRUE(ui.MessageTexts().back().startsWith(QStringLiteral("Voulez-vous enregistrer les modifications")));
        if (answer == mrCancel) {
            EXPECT_FALSE(closed);
            EXPECT_TRUE(dialogOpenAfterClose);
            EXPECT_TRUE(resetRunning);
            EXPECT_TRUE(project().GetOpened());
            EXPECT_EQ(module->GetBrindo(), &project());
            // The drop rule stays in place on this path; the next round replaces it with one for
            // its own address.
            continue;
        }
        EXPECT_TRUE(closed);
        EXPECT_FALSE(project().GetOpened());
        // The restart ended with the project: nothing more for the module.
        EXPECT_FALSE(resetRunning);
        bus.installation.GetFaults().dropIf = nullptr;
        // What was on its way has gone out (off line nothing can).
        if (project().GetOnline()) {
            ASSERT_TRUE(HearAllSent());
        }
        EXPECT_EQ(Heard(address).size(), heardAtClose);
    }
}

TEST_F(FirmwareUpgradeForm, ElapsedTimeCountsWhileWriting)
{
    AddBootModule(XRL1C, Address, 0x1400);
    TModule *module = AddSelected(XRL1C, Address, 0x1400);
    Connect();
    // Slower answers: the run lasts beyond a second.
    bus.installation.GetFaults().answerDelayMs = 1;
    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    Record record;
    record.Watch(window);
    ui.Acknowledge(QStringLiteral("Mise à jour terminée"));
    QStringList seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { seen << Text(window, "lblElapsed"); });
    // The label is read every 100 ms. A given second stays on display for about ten readings, so
    // "00:01" is not missed even if a few of them come late.
    poll.start(100);
    // Starts without asking, so no question is queued. The run is hidden but not silent, which is
    // why the final message still has to be acknowledged.
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foHidden);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
    EXPECT_EQ(record.exits, 1);
    EXPECT_TRUE(seen.contains(QStringLiteral("00:00")));
    EXPECT_TRUE(seen.contains(QStringLiteral("00:01"))) << seen.join(QLatin1Char(' ')).toStdString();
}

TEST_F(FirmwareUpgradeForm, AnalogModuleGetsItsCalibrationBack)
{
    sim::Module &simModule = AddBootModule(XAI4, Address, 0x1818);
    auto *module = dynamic_cast<TXAI4 *>(AddSelected(XAI4, Address, 0x1818));
    ASSERT_NE(module, nullptr);
    Connect();
    // A copy of the values that the module keeps outside its ordinary memory, taken before the
    // flash. Comparing with the live map would compare it with itself.
    const std::map<std::uint32_t, sim::Bytes> before = simModule.kept;
    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    Record record;
    record.Watch(window);
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
    // The run must not go straight to the flash: right after Execute() it is still reading what
    // has to be put back later.
    EXPECT_TRUE(window.Preparing());
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 120000));
    EXPECT_EQ(record.exits, 1);
    EXPECT_EQ(simModule.bootloader->reboots, 3); // two images, then the soft reset
    // Four inputs with eleven words each, 44 comparisons in all. at() throws if a word is missing,
    // so a lost entry fails the test as surely as a changed one.
    for (int input = 0; input < 4; ++input)
        for (int word = 0; word < 11; ++word)
            EXPECT_EQ(simModule.kept.at(sim::AnalogWordKey(input, word)), before.at(sim::AnalogWordKey(input, word)))
                << input << "/" << word;
    // The calibration went into the project file before the flash.
    EXPECT_TRUE(QFile::exists(project().GetFileName()));
}

TEST_F(FirmwareUpgradeForm, EnergyCountersComeBack)
{
    sim::Module &simModule = AddBootModule(XDI7, Address, 0x1400);
    // The last byte differs per counter (0x30 to 0x33), so two counters exchanged on their way
    // back would be noticed.
    for (std::uint8_t index = 0; index < 4; ++index)
        simModule.kept[sim::EnergyCounterKey(index)] = {0x00, 0x00, 0x01, 0x02, static_cast<std::uint8_t>(0x30 + index)};
    auto *module = dynamic_cast<TXDI7 *>(AddSelected(XDI7, Address, 0x1400));
    ASSERT_NE(module, nullptr);
    // The meters as the installer set them up: the installation's pulses.
    for (int i = 0; i < 4; ++i) {
        // The power settings are dereferenced in the next line, so their presence is asserted
        // first.
        ASSERT_TRUE(module->Button(i)->HasPowerSettings());
        module->Button(i)->GetPowerSettings()->Pulses = 10;
    }
    Connect();
    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    Record record;
    record.Watch(window);
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
    EXPECT_TRUE(window.Preparing());
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
    EXPECT_EQ(record.exits, 1);
    // The comparison below would also hold if the counters had simply been left alone. Requiring
    // an 0xAD frame shows that the window did send something for them.
    ASSERT_FALSE(Heard(Address, {0xAD}).empty());
    for (std::uint8_t index = 0; index < 4; ++index) {
        const auto it = simModule.kept.find(sim::EnergyCounterKey(index));
        ASSERT_NE(it, simModule.kept.end()) << int(index);
        // The comparison reads up to the fifth byte, so the length is asserted before the
        // iterators are formed. The first byte is left out: for index 2 the four bytes compared
        // are 00 01 02 32.
        ASSERT_GE(it->second.size(), 5u);
        EXPECT_EQ(sim::Bytes(it->second.begin() + 1, it->second.begin() + 5),
                  (sim::Bytes{0x00, 0x01, 0x02, static_cast<std::uint8_t>(0x30 + index)}))
            << int(index);
    }
}

// The analog module's calibration words, or the XDI7's counters, never
// come: the flash does not start unasked. The user may go on without them;
// a silent run stops.
TEST_F(FirmwareUpgradeForm, UnreadCalibrationOrCountersStopTheFlashUnlessTheUserGoesOn)
{
    enum class TAnswer { Silent, No, Yes };
    struct TCase
    {
        const char *Name;
        TModuleType Type;
        std::uint8_t Answer; // the command of the answers that never come
        TAnswer User;
    };
    const TCase cases[] = {
        {"analog module, silent", XAI4, 0xBB, TAnswer::Silent},
        {"analog module, the user stops", XAI4, 0xBB, TAnswer::No},
        {"analog module, the user goes on", XAI4, 0xBB, TAnswer::Yes},
        {"energy counters, silent", XDI7, 0xBE, TAnswer::Silent},
        {"energy counters, the user stops", XDI7, 0xBE, TAnswer::No},
    };
    TFirmwareUpgradeTimings timings = Short();
    // The answers in these cases never come, so each one waits until the preparation gives up. The
    // value is set before the first window is made and holds for all five cases.
    timings.Preparation = 600;
    SetFirmwareUpgradeTimings(timings);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::uint8_t address = static_cast<std::uint8_t>(0x50 + (&c - cases));
        AddBootModule(c.Type, address, c.Type == XAI4 ? 0x1818 : 0x1400);
        TModule *module = AddModule(c.Type, address, 0x2000 + address, c.Type == XAI4 ? 0x1818 : 0x1400);
        if (auto *inputs = dynamic_cast<TXDI7 *>(module))
            for (int i = 0; i < 4; ++i)
                inputs->Button(i)->GetPowerSettings()->Pulses = 10;
        if (!project().GetOnline())
            Connect();
        // Drops only the answers of this module that begin with the case's command; its other
        // answers still get through, so the run fails for lack of those values and not because the
        // module seems dead. The reference to c stays valid because it points into the table.
        bus.installation.GetFaults().dropIf = [&c, address](const sim::Frame &answer) {
            return answer.address == address && !answer.data.empty() && answer.data[0] == c.Answer;
        };
        // A silent run must not ask, so no answer is queued for it. In the other cases the
        // question comes up during the preparation and this answer decides how the run goes on.
        if (c.User != TAnswer::Silent)
            ui.Answer(c.User == TAnswer::Yes ? mrYes : mrNo, QStringLiteral("Souhaitez-vous continuer quand même?"));
        TFirmwareUpgradeForm window(nullptr, loader.get());
        window.SetModule(module);
        Record record;
        record.Watch(window);
        window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foHidden
                       | (c.User == TAnswer::Silent ? TFirmwareUpgradeForm::foSilent : 0));
        EXPECT_TRUE(window.Preparing());
        if (c.User == TAnswer::Yes) {
            ui.Acknowledge(QStringLiteral("Mise à jour terminée"));
            ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
            EXPECT_EQ(record.exits, 1);
            EXPECT_GT(Writes(address), 0u);
        } else {
            // Waits for the end of the preparation instead of record.ended(): when the user says
            // no, neither an exit nor an abort is reported, and that wait would run into its
            // limit.
            ASSERT_TRUE(sim::SpinUntil([&] { return !window.Preparing(); }, 10000));
            // Stopped for good: nothing left that could still send.
            EXPECT_FALSE(window.Running());
            EXPECT_FALSE(window.Bootloader().GetInProgress());
            ASSERT_TRUE(HearAllSent());
            // No 0x60 frame means that the module was never sent into its bootloader, so it goes
            // on running its program untouched.
            EXPECT_EQ(Heard(address, {0x60}).size(), 0u);
            EXPECT_EQ(Writes(address), 0u);
            EXPECT_FALSE(window.ErrorText().isEmpty());
            // Only the silent run reports an abort. A user who answered no knows about the stop
            // already, so the list stays empty, but the error text is set in both cases.
            EXPECT_EQ(record.aborts, c.User == TAnswer::Silent ? std::vector<TAbortReason>{arPreparationFailed}
                                                               : std::vector<TAbortReason>{});
        }
        bus.installation.GetFaults().dropIf = nullptr;
        window.SetModule(nullptr);
    }
}

TEST_F(FirmwareUpgradeForm, AnalogModuleOfANeverSavedProjectIsNotFlashed)
{
    project().SetFileName(QString());
    sim::Module &simModule = AddBootModule(XAI4, Address, 0x1818);
    TModule *module = AddSelected(XAI4, Address, 0x1818);
    Connect();
    // Both rounds use the same module. Nothing may reach it in either of them, so the counts of
    // writes and 0x60 frames must still be zero over both rounds together.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "with boxes");
        TFirmwareUpgradeForm window(nullptr, loader.get());
        window.SetModule(module);
        Record record;
        record.Watch(window);
        if (!silent)
            ui.Answer(mrOk);
        window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foHidden
                       | (silent ? TFirmwareUpgradeForm::foSilent : 0));
        ASSERT_TRUE(sim::SpinUntil([&] { return !window.Preparing(); }, 5000));
        EXPECT_FALSE(window.Running());
        EXPECT_FALSE(window.Bootloader().GetInProgress());
        ASSERT_TRUE(HearAllSent());
        EXPECT_FALSE(window.KeepAwakeActive());
        // The close button, the cancel button and the keep-awake state have to be back as they
        // were before the start, or the window would look as if it were still at work after the
        // refusal.
        EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(Shown(window, "btnCancel"));
        EXPECT_FALSE(window.ErrorText().isEmpty());
        if (silent) {
            EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arPreparationFailed});
        } else {
            EXPECT_TRUE(record.aborts.empty());
            ASSERT_FALSE(ui.MessageTexts().isEmpty());
            // The box was answered without naming its text, so the text is checked afterwards
            // against the one the window keeps.
            EXPECT_EQ(ui.MessageTexts().back(), window.ErrorText());
        }
        EXPECT_EQ(Writes(Address), 0u);
        EXPECT_EQ(Heard(Address, {0x60}).size(), 0u);
    }
    EXPECT_FALSE(simModule.bootloader->inBoot);
}

TEST_F(FirmwareUpgradeForm, AModuleThatDoesNotComeBackFails)
{
    struct TCase
    {
        const char *Name;
        std::function<void(sim::Bootloader &)> Fault;
        TAbortReason Reason;
    };
    // The two cases end differently: a module that says nothing runs into the timeout, while one
    // that comes back with 0x1300 has answered, but with a build other than the image's.
    const TCase cases[] = {
        {"silent after its reboot", [](sim::Bootloader &b) { b.faults.silentAfterReboot = true; }, arTimeout},
        {"reporting another build", [](sim::Bootloader &b) { b.faults.buildAfterReboot = 0x1300; }, arVerificationFailed},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::uint8_t address = static_cast<std::uint8_t>(Address + (&c - cases));
        sim::Module &simModule = AddBootModule(XEG1, address, 0x1400);
        // The fault is planted before the run but takes effect only at the reboot, so the flash
        // itself goes through normally.
        c.Fault(*simModule.bootloader);
        TModule *module = AddModule(XEG1, address, 0x2000 + address, 0x1400);
        if (!project().GetOnline())
            Connect();
        if (c.Reason == arTimeout)
            // Silent: the module also ignores the rescan.
            bus.installation.GetFaults().dropIf = [address](const sim::Frame &answer) {
                return answer.address == address && !answer.data.empty() && answer.data[0] == 0xFF;
            };
        TFirmwareUpgradeForm window(nullptr, loader.get());
        window.SetModule(module);
        Record record;
        record.Watch(window);
        ui.Acknowledge(TFirmwareUpgradeForm::AbortText(c.Reason));
        window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foHidden);
        ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
        // Ended for good: nothing left running that could report again.
        EXPECT_FALSE(window.Running());
        EXPECT_FALSE(window.Bootloader().GetInProgress());
        // First lets posted calls run, then waits for what they sent. A second report or a late
        // frame would therefore be there before the checks below look for it.
        ASSERT_TRUE(RunPosted());
        ASSERT_TRUE(HearAllSent());
        EXPECT_EQ(record.exits, 0);
        EXPECT_EQ(record.aborts, std::vector<TAbortReason>{c.Reason});
        // Shows that the failure came after the writing and that the run was not refused at its
        // start.
        EXPECT_GT(Writes(address), 0u);
        // No memory was written to a module that did not come back.
        EXPECT_TRUE(Heard(address, {0xCA, 0xFC}).empty());
        bus.installation.GetFaults().dropIf = nullptr;
    }
}

// A flashed module whose first type answers after its restart are lost is
// asked again: the run still ends, the project takes the build the module
// reports (the XDV1B tells it in the last two bytes of its answer), and the
// memory is written back.
TEST_F(FirmwareUpgradeForm, LostTypeAnswersAfterTheRestartAreAskedAgain)
{
    struct TCase
    {
        const char *Name;
        TModuleType Type;
        int Lost;
    };
    // The last case loses as many answers as the window can bear: with ReturnRequests requests in
    // all, one answer remains. If that one were lost too, the run would fail, as the next test
    // shows.
    const TCase cases[] = {
        {"relay, one answer lost", XRL1C, 1},
        {"XDV1B, one answer lost", XDV1B, 1},
        {"relay, all but the last answer lost", XRL1C, TFirmwareUpgradeForm::ReturnRequests - 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::uint8_t address = static_cast<std::uint8_t>(0x40 + (&c - cases));
        sim::Module &simModule = AddBootModule(c.Type, address, 0x1400);
        TModule *module = AddModule(c.Type, address, 0x2000 + address, 0x1400);
        if (!project().GetOnline())
            Connect();
        const TFirmware *image = FirstImage(*module);
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->GetBuild(), 0x1400);
        int lost = 0;
        bus.installation.GetFaults().dropIf = [&, address](const sim::Frame &answer) {
            // After the flash and the restart: the rescan's answers.
            const bool afterRestart = simModule.bootloader->reboots >= 2;
            // Lets a frame pass unless it is a type answer (0xFF) of this module after its second
            // reboot, and only until the case's number is reached. The type answers given before
            // the restart are therefore neither dropped nor counted.
            if (answer.address != address || answer.data.empty() || answer.data[0] != 0xFF || !afterRestart
                || lost >= c.Lost)
                return false;
            ++lost;
            return true;
        };
        TFirmwareUpgradeForm window(nullptr, loader.get());
        window.SetModule(module);
        Record record;
        record.Watch(window);
        window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
        ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
        bus.installation.GetFaults().dropIf = nullptr;
        // Proves that the fault took effect. If fewer answers had been dropped, the run would have
        // succeeded without asking again.
        EXPECT_EQ(lost, c.Lost);
        EXPECT_EQ(record.exits, 1);
        EXPECT_TRUE(record.aborts.empty());
        EXPECT_EQ(simModule.build, image->GetBuild());
        EXPECT_EQ(module->GetBuild(), image->GetBuild());
        EXPECT_TRUE(window.ConfigurationWritten());
        EXPECT_EQ(sim::Bytes(simModule.memory), Image(*module));
    }
}

// A module that never answers after its restart is asked a few times and
// then fails; the project keeps the build the module last confirmed.
TEST_F(FirmwareUpgradeForm, TheProjectTakesTheNewBuildOnlyOnceTheModuleReportsIt)
{
    sim::Module &simModule = AddBootModule(XEG1, Address, 0x1400);
    simModule.bootloader->faults.silentAfterReboot = true;
    TModule *module = AddModule(XEG1, Address, 0x2000 + Address, 0x1400);
    Connect();
    bus.installation.GetFaults().dropIf = [](const sim::Frame &answer) {
        return answer.address == Address && !answer.data.empty() && answer.data[0] == 0xFF;
    };
    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    Record record;
    record.Watch(window);
    size_t requestsBefore = 0;
    // Connecting may already have sent type requests to this address, so these are counted first
    // and subtracted below. Each frame adds 0 or 1.
    for (const sim::LoggedFrame &f : bus.installation.Received())
        requestsBefore += f.frame.rtr && f.frame.address == Address;
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
    bus.installation.GetFaults().dropIf = nullptr;
    EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTimeout});
    EXPECT_GT(Writes(Address), 0u);
    EXPECT_EQ(module->GetBuild(), 0x1400);
    size_t requests = 0;
    for (const sim::LoggedFrame &f : bus.installation.Received())
        requests += f.frame.rtr && f.frame.address == Address;
    // An exact count: fewer requests would give up too early, and more would mean that the asking
    // does not stop at its limit.
    EXPECT_EQ(requests - requestsBefore, static_cast<size_t>(TFirmwareUpgradeForm::ReturnRequests));
}

// A module read from the installation, upgraded to a build of the same
// memory layout: the write-back sends what was read, bytes the model cannot
// show included, not the model's own encoding.
TEST_F(FirmwareUpgradeForm, AWriteBackWithinOneLayoutKeepsWhatTheModelCannotShow)
{
    sim::Module &simModule = AddBootModule(XRL1C, Address, 0x1410);
    Connect();
    TModule *module = AddModule(XRL1C, Address, 0x2000 + Address, 0x1410);
    const sim::Bytes before = simModule.memory;
    const TRawMemory read(before.begin(), before.end());
    ASSERT_EQ(static_cast<int>(read.size()), module->Memory().GetSize());
    // Gives the model the module's own bytes as what was read, then decodes them, which is the
    // state after a real reading from the installation.
    module->Memory().RestoreImages(read, read);
    module->LoadFromMemory();
    TRawMemory ownEncoding;
    {
        // The encoding is worked out on a clone, because forgetting the read image and changing
        // the build on the module itself would destroy just what the run has to preserve.
        auto fresh = TModuleFactory::CloneModule(*module);
        fresh->LoadFromMemory();
        fresh->ForgetReadImage();
        fresh->SetBuild(0x1422);
        fresh->SaveToMemory();
        ownEncoding = fresh->Memory().GetMemory();
    }
    // The precondition for the whole test: if the model could reproduce every byte, sending its
    // own encoding would give the same memory and the two ways could not be told apart.
    ASSERT_NE(ownEncoding, read) << "the model cannot show every byte of the pattern";

    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    Record record;
    record.Watch(window);
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
    EXPECT_TRUE(record.aborts.empty());
    EXPECT_EQ(simModule.build, 0x1422);
    EXPECT_EQ(module->GetBuild(), 0x1422);
    EXPECT_GT(Writes(Address), 0u);
    const sim::Bytes after = simModule.memory;
    int changed = 0;
    // A changed byte counts only where the model does not claim the value for itself. Bytes it
    // does keep may differ from what was read.
    for (size_t a = 0; a < after.size(); ++a)
        if (after[a] != before[a] && !module->Memory().KeepsModelValue(static_cast<int>(a)))
            ++changed;
    EXPECT_EQ(changed, 0);
}

// Across a layout (XRL1C 0x1400: 39 six-byte records a relay; 0x1422: 36),
// records the module held for an initiator the project lacks go to the new
// layout's table of their relay as they were read; the two the smaller
// table has no room for are named in the summary.
TEST_F(FirmwareUpgradeForm, AWriteBackAcrossALayoutMovesTheKeptRecordsAndNamesThoseLeftOut)
{
    sim::Module &simModule = AddBootModule(XRL1C, Address, 0x1400);
    Connect();
    TModule *module = AddModule(XRL1C, Address, 0x2000 + Address, 0x1400);
    // Fits into the old table of 39 records but exceeds the new one of 36 by two, so the summary
    // has to name exactly two records.
    constexpr int Records = 38;
    ReadWithForeignRecords(*module, Records);
    ASSERT_EQ(module->Channels().GetItem(0)->Actions().GetCount(), 0) << "0x77 is not in the project";

    ui.Answer(mrOk, QStringLiteral("Mise à jour terminée"));
    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    Record record;
    record.Watch(window);
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foHidden);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
    EXPECT_TRUE(record.aborts.empty());
    EXPECT_EQ(module->GetBuild(), 0x1422);
    // Record k starts at byte 6 * k, and its fourth byte carries its own number. Record 35, the
    // last that fits, is checked at address 213. A lost or exchanged record would break the
    // sequence.
    for (int k = 0; k < 36; ++k)
        EXPECT_EQ(simModule.memory[static_cast<size_t>(6 * k + 3)], k) << "record " << k;
    ASSERT_FALSE(ui.MessageTexts().isEmpty());
    const QString summary = ui.MessageTexts().back();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("Mise à jour terminée"))) << summary.toStdString();
    EXPECT_EQ(summary.count(QStringLiteral("à l'adresse [77], code 5")), Records - 36) << summary.toStdString();
}

// The configuration cannot be written back after a good flash: the run ends
// (the firmware is in place) but says so, with the way to write it again,
// and never "Mise à jour terminée".
TEST_F(FirmwareUpgradeForm, AFailedWriteBackIsReportedNotCompleted)
{
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "with boxes");
        const std::uint8_t address = silent ? Address + 1 : Address;
        sim::Module &simModule = AddBootModule(XRL1C, address, 0x1400);
        TModule *module = AddModule(XRL1C, address, 0x2000 + address, 0x1400);
        if (!project().GetOnline())
            Connect();
        // The module takes no memory write once it runs its new program.
        bus.installation.GetFaults().dropIf = [&simModule, address](const sim::Frame &answer) {
            // Waits for the second reboot, so the flash and the restart go through undisturbed and
            // only the answers to the write-back are lost.
            return answer.address == address && !answer.data.empty() && simModule.bootloader->reboots >= 2
                && (answer.data[0] == 0xCC || answer.data[0] == 0xFE);
        };
        const qsizetype boxes = ui.MessageTexts().size();
        ui.Answer(mrCancel); // the transfer's retry prompt
        if (!silent)
            ui.Acknowledge(QStringLiteral("sa configuration n'a pas pu lui être réécrite"));
        TFirmwareUpgradeForm window(nullptr, loader.get());
        window.SetModule(module);
        Record record;
        record.Watch(window);
        window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foHidden
                       | (silent ? TFirmwareUpgradeForm::foSilent : 0));
        ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
        bus.installation.GetFaults().dropIf = nullptr;
        // The run counts as finished and not as aborted, since the new program is in place. What
        // went wrong is told only by the configuration flag and the error text.
        EXPECT_EQ(record.exits, 1);
        EXPECT_FALSE(window.ConfigurationWritten());
        EXPECT_EQ(window.ErrorText(), TFirmwareUpgradeForm::WriteBackFailedText());
        EXPECT_TRUE(window.ErrorText().contains(QStringLiteral("Ecriture rapide")));
        // mid(boxes) looks at the boxes of this round alone, so the result does not depend on what
        // the other round showed.
        EXPECT_FALSE(ui.MessageTexts().mid(boxes).contains(QStringLiteral("Mise à jour terminée")));
        EXPECT_EQ(module->GetBuild(), simModule.build);
    }
}

// A module whose bootloader answers from address 0 (its information answer,
// its "started" frames and the answers to every write) is upgraded as any
// other: flashed, restarted, rescanned and its memory written back.
TEST_F(FirmwareUpgradeForm, AModuleWhoseBootloaderAnswersFromAddressZeroIsUpgraded)
{
    sim::Module &simModule = AddBootModule(XRL1C, Address, 0x1400);
    simModule.bootloader->faults.fromAddressZero = true;
    TModule *module = AddModule(XRL1C, Address, 0x2000 + Address, 0x1400);
    Connect();
    const TFirmware *image = FirstImage(*module);
    ASSERT_NE(image, nullptr);
    // The image has to bring another build than the module has now; otherwise the equal builds
    // after the run would prove no upgrade.
    ASSERT_NE(image->GetBuild(), 0x1400);
    const sim::Bytes before = simModule.memory;
    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    Record record;
    record.Watch(window);
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
    EXPECT_TRUE(record.aborts.empty());
    EXPECT_EQ(record.exits, 1);
    EXPECT_EQ(FlashDifferences(simModule, *image), 0);
    EXPECT_EQ(simModule.bootloader->reboots, 1);
    EXPECT_EQ(simModule.build, image->GetBuild());
    EXPECT_EQ(module->GetBuild(), image->GetBuild());
    EXPECT_TRUE(window.ConfigurationWritten());
    EXPECT_NE(sim::Bytes(simModule.memory), before);
    EXPECT_EQ(sim::Bytes(simModule.memory), Image(*module));
}

TEST_F(FirmwareUpgradeForm, AbortTexts)
{
    // The wording is pinned literally because other tests recognise their boxes by it: the refusal
    // of a foreign processor, for instance, is acknowledged by the first of these texts.
    EXPECT_EQ(TFirmwareUpgradeForm::AbortText(arTypeMismatch), QStringLiteral("Ce module n'est pas compatible avec le firmware choisi"));
    EXPECT_EQ(TFirmwareUpgradeForm::AbortText(arVerificationFailed), QStringLiteral("L'intégrité du firmware n'a pas pu être vérifié"));
    EXPECT_EQ(TFirmwareUpgradeForm::AbortText(arTimeout), QStringLiteral("Erreur d'expiration lors de la mise à jour"));
}

TEST_F(FirmwareUpgradeForm, RefusesBeforeSendingAnything)
{
    // An image the catalogue rejected: nothing to write, the command refuses.
    {
        AddBootModule(XDV4, Address, 0x1400);
        Connect();
        AddSelected(XDV4, Address, 0x1400);
        ui.Acknowledge(QStringLiteral("La mise à jour du micrologiciel n'est pas disponible pour ce type de module"));
        form->UpdateActions();
        // The command answers with a box and opens no run. The window made next by hand checks the
        // same refusal one level lower, where Execute() itself has to decline.
        form->Action(QStringLiteral("actFirmwareUpdate"))->trigger();
        TFirmwareUpgradeForm window(nullptr, loader.get());
        window.SetModule(project().Modules().GetItem(0));
        window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foHidden);
        EXPECT_FALSE(window.Running());
        EXPECT_FALSE(window.Preparing());
        EXPECT_FALSE(window.Bootloader().GetInProgress());
        ASSERT_TRUE(RunPosted());
        ASSERT_TRUE(HearAllSent());
        // Not a single frame may have been heard for the module, not even a request to enter the
        // bootloader.
        EXPECT_TRUE(Heard(Address).empty());
    }
    // An image of another processor: the module's information answer disagrees.
    const std::uint8_t other = Address + 1;
    sim::Module &simModule = AddBootModule(XRL1C, other, 0x1400);
    // Unlike the first part, this run does reach the module: the mismatch shows only in its
    // information answer. So frames are sent here, but no write, and the 0x63 at the end calls the
    // upgrade off.
    simModule.bootloader->faults.infoProcessor = 0x2B30;
    TModule *module = AddModule(XRL1C, other, 0x2000 + other, 0x1400);
    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    Record record;
    record.Watch(window);
    ui.Acknowledge(QStringLiteral("Ce module n'est pas compatible avec le firmware choisi"));
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foHidden);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 10000));
    EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTypeMismatch});
    EXPECT_EQ(Writes(other), 0u);
    EXPECT_TRUE(sim::SpinUntil([&] { return !Heard(other, {0x63}).empty(); }, 3000));
}

TEST_F(FirmwareUpgradeForm, SilentAbortOnlyFiresOnAbort)
{
    sim::Module &simModule = AddBootModule(XRL1C, Address, 0x1400);
    simModule.bootloader->faults.infoType = 0x05;
    TModule *module = AddSelected(XRL1C, Address, 0x1400);
    Connect();
    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    Record record;
    record.Watch(window);
    // The window is really shown, so the visibility check at the end means something: a silent
    // abort reports its reason and leaves closing the window to its owner.
    window.show();
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 10000));
    EXPECT_FALSE(window.Running());
    EXPECT_FALSE(window.Bootloader().GetInProgress());
    ASSERT_TRUE(RunPosted());
    // Compares the whole list, so a second report of the same abort would fail as well.
    EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTypeMismatch});
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(ui.MessageTexts().isEmpty());
    EXPECT_FALSE(Shown(window, "btnCancel"));
}

TEST_F(FirmwareUpgradeForm, BlindModuleXSH1BEndsAfterTheSoftReset)
{
    // No scan brings an XSH1B into a project: it is made directly.
    auto *module = new TXSH1B;
    module->SetMainAddress(Address);
    module->SetSerial(0x2000 + Address);
    module->SetBuild(0x1400);
    module->SetDetected(true);
    project().Modules().Add(module);
    sim::Module simModule = sim::MakeModule(XSH1B, {Address}, 0x2000 + Address, 0x1400);
    simModule.bootloader.emplace();
    simModule.bootloader->processors.push_back(sim::ProcessorOf(0x6047));
    // The local module is moved into the installation and must not be used afterwards; from here
    // on only this reference stands for it.
    sim::Module &twin = bus.installation.AddModule(std::move(simModule));
    Connect();
    const std::unique_ptr<TFirmware> image = SmallImage(XSH1B, 0x1501);
    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    // The window's list gets a bare pointer. The image is declared before the window and therefore
    // destroyed after it, which keeps the pointer valid throughout.
    window.Bootloader().Firmwares().Add(image.get());
    Record record;
    record.Watch(window);
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foHidden);
    // The test did not pass this option. The window has added it itself for this type, and the
    // missing rescan and write-back below follow from it.
    EXPECT_TRUE(window.Options() & TFirmwareUpgradeForm::foSoftResetOnly);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 20000));
    EXPECT_FALSE(window.Running());
    EXPECT_FALSE(window.Bootloader().GetInProgress());
    ASSERT_TRUE(RunPosted());
    ASSERT_TRUE(HearAllSent());
    EXPECT_EQ(record.exits, 1);
    EXPECT_EQ(FlashDifferences(twin, *image), 0);
    // The blind family's release; no rescan (its type request would have
    // gone out at once), no memory written, no box.
    EXPECT_FALSE(Heard(Address, {0x1B}).empty());
    // Counts remote requests to this address since the start, including those from connecting. One
    // type request would be enough to show that a rescan took place.
    EXPECT_EQ(std::count_if(bus.installation.Received().begin(), bus.installation.Received().end(),
                            [](const sim::LoggedFrame &f) { return f.frame.rtr && f.frame.address == Address; }),
              0);
    EXPECT_TRUE(Heard(Address, {0xCA, 0xFC}).empty());
    EXPECT_TRUE(ui.MessageTexts().isEmpty());
    window.SetModule(nullptr);
}

TEST_F(FirmwareUpgradeForm, CancelStopsTheRunAndARunAgainCompletesIt)
{
    for (const bool killLink : {false, true}) {
        SCOPED_TRACE(killLink ? "link killed" : "cancelled");
        const std::uint8_t address = killLink ? Address + 1 : Address;
        sim::Module &simModule = AddBootModule(XEG1, address, 0x1400);
        TModule *module = AddSelected(XEG1, address, 0x1400);
        if (!project().GetOnline())
            Connect();
        const TFirmware *image = FirstImage(*module);
        ASSERT_NE(image, nullptr);
        {
            TFirmwareUpgradeForm window(nullptr, loader.get());
            window.SetModule(module);
            Record record;
            record.Watch(window);
            window.show();
            window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
            // After more than 100 writes the flash is under way but not complete, so both kinds of
            // interruption leave a half-written program behind.
            ASSERT_TRUE(sim::SpinUntil([&] { return simModule.bootloader->writes > 100; }, 20000));
            if (killLink) {
                ui.Acknowledge(QStringLiteral("Connexion terminée de manière inattendue"));
                bus.installation.KillLinks();
                ASSERT_TRUE(sim::SpinUntil([&] { return !project().GetOnline(); }, 5000));
                // The window learns of the lost link only by its writes going unanswered, so the
                // reason it gives is a timeout. The box about the lost connection is answered
                // beforehand.
                project().BusWrapper().SetBus(nullptr);
                ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 20000));
                EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTimeout});
                Connect();
            } else {
                // The answer has to be queued before the click, because the question appears
                // inside the click and blocks until it is answered.
                ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir annuler la mise à jour du micrologiciel?"));
                QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
                EXPECT_FALSE(window.isVisible());
                ASSERT_TRUE(sim::SpinUntil([&] { return simModule.bootloader->aborts > 0; }, 3000));
            }
        }
        // Checks the starting point of the second run: the module still sits in its bootloader and
        // its flash does not match the image.
        EXPECT_TRUE(simModule.bootloader->inBoot);
        EXPECT_NE(FlashDifferences(simModule, *image), 0);
        // The module says so: the navigator's mark and the module's flag.
        bus.installation.Answer(simModule, {0x65});
        ASSERT_TRUE(sim::SpinUntil([&] { return module->GetIsInBootloader(); }, 3000));

        // A new window, with nothing carried over from the first, has to finish the job from the
        // module's state alone.
        TFirmwareUpgradeForm again(nullptr, loader.get());
        again.SetModule(module);
        Record record;
        record.Watch(again);
        again.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
        ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
        EXPECT_EQ(record.exits, 1);
        EXPECT_EQ(FlashDifferences(simModule, *image), 0);
        EXPECT_FALSE(simModule.bootloader->inBoot);
        EXPECT_FALSE(module->GetIsInBootloader());
    }
}

// A picture of the window halfway through a run (TARNWELL_SCREENSHOTS).
TEST_F(FirmwareUpgradeForm, ScreenshotMidRun)
{
    AddBootModule(XRL1C, Address, 0x1400);
    TModule *module = AddSelected(XRL1C, Address, 0x1400);
    module->SetCaption(QStringLiteral("Relais cuisine"));
    Connect();
    bus.installation.GetFaults().answerDelayMs = 1;
    TFirmwareUpgradeForm window(nullptr, loader.get());
    window.SetModule(module);
    Record record;
    record.Watch(window);
    bool saved = false;
    // Takes the place of the record's own progress handler, so the progress lists stay empty here
    // and the record only tells when the run has ended.
    window.OnTotalProgress = [&](TFirmwareUpgradeForm *, int rate, int, int current, int max) {
        // The first report past the middle takes the picture, for example 301 of 600, and saved
        // keeps later reports from taking another. A rate above zero is required too, so the
        // picture shows an estimate.
        if (!saved && rate > 0 && current * 2 > max) {
            saved = true;
            SaveScreenshot(window, "firmware-upgrade-window");
        }
    };
    window.show();
    window.Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 60000));
    EXPECT_TRUE(saved);
}

} // namespace firmware_upgrade_form_test
