// The packet creator filled from the packet monitor ("Utiliser") and from
// "Nouveau" while the main window switches the address notation, against
// brindo-sim over a real pseudo-terminal: the fields show the frame that was
// copied, in the notation of the moment, and "&Envoyer" and the checksum
// window take that same frame, whichever notation came first and whether the
// creator was never shown, shown and closed, or open at the switch.
#include "app/DialogTesting.h"
#include "app/project/Project.h"
#include "app/shell/MainForm.h"
#include "app/shell/ProgramWindows.h"
#include "bus/CommandNames.h"
#include "support/ScopedFlags.h"
#include "support/TemporarySettings.h"
#include "tools/ChecksumCalculatorForm.h"
#include "tools/LoggingForm.h"
#include "tools/PacketCreatorForm.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace packet_creator_notation_test {
namespace {

// A frame the installation sends, logged by the monitor, and the priority
// name the creator must show for it.
struct TLoggedFrame
{
    const char *Name;
    sim::Frame Frame;
    const char *Priority;
};

// Every field the creator fills: each priority, addresses and bytes of
// three decimal digits, RTR with and without data, no data and eight bytes.
const TLoggedFrame LoggedFrames[] = {
    {"temperature request", sim::Frame(0xF8, 0x21, false, {0xE5, 0x00}), "Haute"},
    {"eight bytes", sim::Frame(0xFB, 0xC8, false, {0xC8, 0xFF, 0xA0, 0x64, 0x99, 0xFE, 0xB4, 0x0A}), "Basse"},
    {"scan", sim::Frame(0xF9, 0xFE, true, {}), "Microprogramme"},
    {"RTR with data", sim::Frame(0xFA, 0x9A, true, {0xD7, 0x01, 0x80}), "Tiers"},
};
constexpr int FrameCount = static_cast<int>(std::size(LoggedFrames));

QString AddressText(std::uint8_t address, bool decimal)
{
    return decimal ? QString::number(address) : QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0'));
}

QString ByteText(std::uint8_t value, bool decimal)
{
    return decimal ? QString::number(value) : QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString HexBytes(const sim::Bytes &bytes)
{
    QStringList texts;
    for (std::uint8_t byte : bytes)
        texts << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return texts.join(QLatin1Char(' '));
}

class PacketCreatorNotationTest : public ::testing::Test
{
protected:
    PacketCreatorNotationTest()
    {
        store.Start();
        main = std::make_unique<TMainForm>();
        main->Project().SetFileName(dir.filePath(QStringLiteral("Maison.tnp")));
        EXPECT_TRUE(main->Project().CreateNew());
    }
    ~PacketCreatorNotationTest() override
    {
        monitor.reset();
        LoggingForm = nullptr;
        main->Project().BusWrapper().CloseBus();
        main.reset();
    }

    TProject &Project() { return main->Project(); }

    // Online, and the installation's frames logged as received entries
    // 0 .. FrameCount - 1.
    void ConnectAndLog()
    {
        ASSERT_NO_FATAL_FAILURE(sim.Connect(Project()));
        const int before = Project().PacketLog().GetCount();
        ASSERT_EQ(before, 0);
        for (const TLoggedFrame &f : LoggedFrames)
            sim.installation.Emit(f.Frame);
        ASSERT_TRUE(sim::SpinUntil([&] { return Project().PacketLog().GetCount() >= FrameCount; }));
    }

    // A monitor of its own, so its packet creator was never shown.
    void NewMonitor()
    {
        monitor.reset();
        monitor = std::make_unique<TLoggingForm>(Project());
        LoggingForm = monitor.get();
        monitor->TrafficTimer()->stop();
        monitor->resize(1100, 600);
        monitor->ApplyFilter();
        monitor->UpdateActions();
        monitor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor.get()));
    }

    // The notation as the user switches it: the main window's command.
    void SwitchNotation(bool decimal)
    {
        main->Action(QLatin1String(decimal ? "actDecimalAddresses" : "actHexadecimalAddresses"))->trigger();
        ASSERT_EQ(UseDecimalAddresses, decimal);
    }

    void ClickTool(const char *action)
    {
        auto *bar = monitor->findChild<QToolBar *>(QStringLiteral("tbLogging"));
        ASSERT_NE(bar, nullptr);
        QAction *command = monitor->Action(QLatin1String(action));
        ASSERT_TRUE(command->isEnabled()) << action;
        QWidget *button = bar->widgetForAction(command);
        ASSERT_NE(button, nullptr) << action;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Picks the logged entry's line in the list and presses "Utiliser".
    void UseEntry(int entry)
    {
        QTreeView *list = monitor->List();
        const QRect rect = list->visualRect(list->model()->index(entry, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_NO_FATAL_FAILURE(ClickTool("actUsePacket"));
        ASSERT_TRUE(Creator().isVisible());
    }

    TPacketCreatorForm &Creator() { return *monitor->PacketCreator(); }
    QPushButton *Button(const char *name) { return Creator().findChild<QPushButton *>(QLatin1String(name)); }

    // What every field and label of the creator says about Frame.
    void ExpectShows(const TLoggedFrame &f, bool decimal)
    {
        SCOPED_TRACE(decimal ? "shown in decimal" : "shown in hexadecimal");
        TPacketCreatorForm &c = Creator();
        const sim::Frame &frame = f.Frame;
        const int size = static_cast<int>(frame.data.size());
        EXPECT_EQ(c.Priority()->currentText(), QString::fromLatin1(f.Priority));
        EXPECT_EQ(c.Address()->text(), AddressText(frame.address, decimal));
        EXPECT_EQ(c.Rtr()->isChecked(), frame.rtr);
        EXPECT_EQ(c.DataSize()->value(), size);
        EXPECT_EQ(c.BytesLabel()->isVisibleTo(&c), size > 0);
        for (int i = 0; i < TPacket::MaxDataSize; ++i) {
            EXPECT_EQ(c.DataByte(i)->isVisibleTo(&c), i < size) << "byte " << i;
            if (i < size) {
                EXPECT_EQ(c.DataByte(i)->text(), ByteText(frame.data[static_cast<size_t>(i)], decimal)) << "byte " << i;
            }
        }
        EXPECT_EQ(c.Command()->text(), size > 0 ? CommandToStr(frame.data[0]) : QStringLiteral("Aucun"));
    }

    // "&Envoyer" puts exactly Frame on the bus; the checksum window works
    // on the same frame.
    void ExpectSends(const TLoggedFrame &f)
    {
        sim.installation.ClearLogs();
        QTest::mouseClick(Button("btnSend"), Qt::LeftButton);
        ASSERT_TRUE(sim.installation.WaitForReceived(1)) << "nothing reached the bus";
        EXPECT_EQ(HexBytes(sim.installation.Received().front().frame.raw), HexBytes(sim::Encode(f.Frame)));

        QStringList lines;
        Creator().RunCalculator = [&lines](QDialog &dialog) { lines = static_cast<TChecksumCalculatorForm &>(dialog).Lines(); };
        QTest::mouseClick(Button("btnChecksum"), Qt::LeftButton);
        Creator().RunCalculator = nullptr;
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[1], HexBytes(sim::Encode(f.Frame)));
    }

    TScopedShellFlags shellFlags;
    TTemporarySettings store;
    QTemporaryDir dir;
    TScriptedUiServices ui;
    TPtyInstallation sim;
    std::unique_ptr<TMainForm> main;
    std::unique_ptr<TLoggingForm> monitor;
};

// When the creator meets the switch of notation.
enum class TSwitch
{
    BeforeEverShown, // a new monitor: its creator is made after the switch
    AfterShownAndClosed, // shown in the first notation with another frame, closed
    WhileOpen, // open with the frame itself, copied in the first notation
};

struct TOrder
{
    const char *Name;
    bool FirstDecimal;
    TSwitch When;
};

const TOrder Orders[] = {
    {"hexadecimal, then decimal before the creator is ever shown", false, TSwitch::BeforeEverShown},
    {"decimal, then hexadecimal before the creator is ever shown", true, TSwitch::BeforeEverShown},
    {"shown in hexadecimal, closed, then decimal", false, TSwitch::AfterShownAndClosed},
    {"shown in decimal, closed, then hexadecimal", true, TSwitch::AfterShownAndClosed},
    {"open in hexadecimal at the switch to decimal", false, TSwitch::WhileOpen},
    {"open in decimal at the switch to hexadecimal", true, TSwitch::WhileOpen},
};

TEST_F(PacketCreatorNotationTest, UtiliserShowsAndSendsTheLoggedFrameInEitherNotation)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndLog());
    for (const TOrder &order : Orders) {
        for (int entry = 0; entry < FrameCount; ++entry) {
            const TLoggedFrame &f = LoggedFrames[entry];
            SCOPED_TRACE(testing::Message() << order.Name << ", " << f.Name);
            const bool first = order.FirstDecimal;
            ASSERT_NO_FATAL_FAILURE(SwitchNotation(first));
            ASSERT_NO_FATAL_FAILURE(NewMonitor());

            // The creator in the first notation: copied from the monitor and
            // sent as logged.
            if (order.When != TSwitch::BeforeEverShown) {
                const int shown = order.When == TSwitch::WhileOpen ? entry : (entry + 1) % FrameCount;
                ASSERT_NO_FATAL_FAILURE(UseEntry(shown));
                ExpectShows(LoggedFrames[shown], first);
                ASSERT_NO_FATAL_FAILURE(ExpectSends(LoggedFrames[shown]));
                if (order.When == TSwitch::AfterShownAndClosed) {
                    QTest::mouseClick(Button("btnClose"), Qt::LeftButton);
                    ASSERT_FALSE(Creator().isVisible());
                }
            }

            ASSERT_NO_FATAL_FAILURE(SwitchNotation(!first));
            if (order.When == TSwitch::WhileOpen) {
                // The frame copied before the switch, in the new notation.
                ASSERT_TRUE(Creator().isVisible());
                ExpectShows(f, !first);
                ASSERT_NO_FATAL_FAILURE(ExpectSends(f));
            }
            ASSERT_NO_FATAL_FAILURE(UseEntry(entry));
            ExpectShows(f, !first);
            ASSERT_NO_FATAL_FAILURE(ExpectSends(f));

            // And back, with the creator open.
            ASSERT_NO_FATAL_FAILURE(SwitchNotation(first));
            ExpectShows(f, first);
            ASSERT_NO_FATAL_FAILURE(ExpectSends(f));
        }
    }
}

// "Nouveau" shows the creator as it was left, in the notation of the moment;
// what the user types there and the templates go out as meant.
TEST_F(PacketCreatorNotationTest, NouveauAndTheTemplatesFollowTheNotation)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndLog());
    const TLoggedFrame &eight = LoggedFrames[1];

    // Never shown before: a decimal creator takes three digits.
    ASSERT_NO_FATAL_FAILURE(SwitchNotation(false));
    ASSERT_NO_FATAL_FAILURE(NewMonitor());
    ASSERT_NO_FATAL_FAILURE(SwitchNotation(true));
    ASSERT_NO_FATAL_FAILURE(ClickTool("actNewPacket"));
    ASSERT_TRUE(Creator().isVisible());
    EXPECT_EQ(Creator().Address()->text(), QStringLiteral("0"));
    EXPECT_EQ(Creator().Command()->text(), QStringLiteral("Aucun"));
    const auto type = [](QLineEdit *edit, const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    };
    type(Creator().Address(), QStringLiteral("200"));
    Creator().DataSize()->setValue(2);
    type(Creator().DataByte(0), QStringLiteral("229"));
    type(Creator().DataByte(1), QStringLiteral("0"));
    EXPECT_EQ(Creator().Command()->text(), CommandToStr(0xE5));
    ASSERT_NO_FATAL_FAILURE(ExpectSends({"typed", sim::Frame(0xF8, 200, false, {0xE5, 0x00}), "Haute"}));

    // Shown in hexadecimal with a copied frame and closed; "Nouveau" after
    // the switch to decimal shows that frame in decimal.
    ASSERT_NO_FATAL_FAILURE(SwitchNotation(false));
    ASSERT_NO_FATAL_FAILURE(NewMonitor());
    ASSERT_NO_FATAL_FAILURE(UseEntry(1));
    QTest::mouseClick(Button("btnClose"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(SwitchNotation(true));
    ASSERT_NO_FATAL_FAILURE(ClickTool("actNewPacket"));
    ExpectShows(eight, true);
    ASSERT_NO_FATAL_FAILURE(ExpectSends(eight));

    // A template chosen after a switch made while the creator is open: the
    // typed address is read in the notation it was typed in.
    ASSERT_NO_FATAL_FAILURE(SwitchNotation(false));
    type(Creator().Address(), QStringLiteral("c8"));
    ASSERT_NO_FATAL_FAILURE(SwitchNotation(true));
    EXPECT_EQ(Creator().Address()->text(), QStringLiteral("200"));
    Creator().PacketType()->setCurrentIndex(2);
    emit Creator().PacketType()->activated(2);
    const TLoggedFrame block{"block write", sim::Frame(0xFB, 0xC8, false, {0xCA, 0x12, 0x34, 0x12, 0x34, 0x56, 0x78}), "Basse"};
    ExpectShows(block, true);
    ASSERT_NO_FATAL_FAILURE(ExpectSends(block));
    ASSERT_NO_FATAL_FAILURE(SwitchNotation(false));
    Creator().PacketType()->setCurrentIndex(0);
    emit Creator().PacketType()->activated(0);
    const TLoggedFrame scan{"scan", sim::Frame(0xFB, 0xC8, true, {}), "Basse"};
    ExpectShows(scan, false);
    ASSERT_NO_FATAL_FAILURE(ExpectSends(scan));
}

// A field's text across a switch of notation: the same number in the new
// one; what the new one cannot write in its width leaves the field empty
// instead of its first digits read as another number; a text that is no
// number stays while it still is none.
struct TCarryCase
{
    bool FromDecimal;
    const char *Text;
    const char *Address; // the address edit after the switch
    const char *Byte;    // a data-byte edit after the switch
};

TEST_F(PacketCreatorNotationTest, FieldsCarryTheirNumbersAcrossASwitch)
{
    const TCarryCase cases[] = {
        {true, "255", "ff", "FF"}, {true, "229", "e5", "E5"}, {true, "7", "07", "07"}, {true, "-1", "-1", "-1"},
        {true, "300", "", ""},      {true, "1a", "", ""},      {true, "zz", "zz", "zz"}, {true, "", "", ""},
        {false, "ff", "255", "255"}, {false, "0A", "10", "10"}, {false, "-F", "-15", "-15"}, {false, "zz", "zz", "zz"},
    };
    ASSERT_NO_FATAL_FAILURE(ConnectAndLog());
    ASSERT_NO_FATAL_FAILURE(NewMonitor());
    ASSERT_NO_FATAL_FAILURE(ClickTool("actNewPacket"));
    Creator().DataSize()->setValue(1);
    // Text pasted past the key filter, as the context menu of an edit does.
    const auto paste = [](QLineEdit *edit, const QString &text) {
        edit->clear();
        QGuiApplication::clipboard()->setText(text);
        edit->setFocus();
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(QLatin1String("&Paste")))
                action->trigger();
    };
    for (const TCarryCase &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.FromDecimal ? "decimal '" : "hexadecimal '") << c.Text << "'");
        ASSERT_NO_FATAL_FAILURE(SwitchNotation(c.FromDecimal));
        paste(Creator().Address(), QString::fromLatin1(c.Text));
        paste(Creator().DataByte(0), QString::fromLatin1(c.Text));
        ASSERT_EQ(Creator().DataByte(0)->text(), QString::fromLatin1(c.Text));
        ASSERT_NO_FATAL_FAILURE(SwitchNotation(!c.FromDecimal));
        EXPECT_EQ(Creator().Address()->text(), QString::fromLatin1(c.Address));
        EXPECT_EQ(Creator().DataByte(0)->text(), QString::fromLatin1(c.Byte));
    }
}

} // namespace
} // namespace packet_creator_notation_test
