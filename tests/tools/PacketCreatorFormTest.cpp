// The packet creator and the checksum calculator, driven through their
// widgets against brindo-sim over a real pseudo-terminal.
#include "FilterFixture.h"
#include "app/DialogTesting.h"
#include "app/project/Project.h"
#include "bus/CommandNames.h"
#include "bus/Utils.h"
#include "core/Checksum.h"
#include "tools/ChecksumCalculatorForm.h"
#include "tools/PacketCreatorForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QAction>
#include <gtest/gtest.h>

#include <memory>

namespace packet_creator_form_test {
namespace {

namespace {

// Fills in the packet creator by keys, clipboard and template choice, then presses its buttons and
// checks what results: the frame the simulator received, the refusal shown, or the lines of the
// calculator. The fixture holds the simulator and the project whose bus each form is given. The
// notation is the global UseDecimalAddresses, which tests set before they type. Tests that look
// for a frame call Connect first; those that expect a refusal queue its text in
// TScriptedUiServices before the click. Setting RunCalculator lets a test look into the checksum
// dialog from inside the click that opens it.
class PacketCreatorTest : public ::testing::Test
{
protected:
    // The flag is global and outlives a test, so it is set to decimal here and put back in the
    // destructor. A test that says nothing about notation therefore runs in decimal.
    PacketCreatorTest() { UseDecimalAddresses = true; }
    ~PacketCreatorTest() override
    {
        // Closed in the destructor's body, while both members still exist. They are destroyed
        // afterwards in reverse order of declaration, the project before the simulator.
        project.BusWrapper().CloseBus();
        UseDecimalAddresses = true;
    }

    void Connect()
    {
        // The module is added before the project connects. 0x21 is the address the sending tests
        // use, written 33 in decimal.
        sim.AddModule(XRL4, 0x21, 64);
        ASSERT_NO_FATAL_FAILURE(sim.Connect(project));
        // Tests wait for one received frame and look at the front of the log, so whatever
        // connecting left there has to go first.
        sim.installation.ClearLogs();
    }

    // Sends real key events, so the text passes the form's key filter one character at a time and
    // may end up shorter than what was typed. Callers that depend on the exact text check it
    // afterwards.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Text pasted through the box's context menu, past the key filter.
    static void Paste(QLineEdit *edit, const QString &text)
    {
        // The clipboard is filled before the menu is made, because Qt enables the paste action
        // according to the clipboard's content at that moment, and triggering a disabled action
        // does nothing.
        QGuiApplication::clipboard()->setText(text);
        edit->setFocus();
        edit->selectAll();
        // createStandardContextMenu hands its menu over to the caller, so the pointer deletes it
        // at the end of the call.
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(QLatin1String("&Paste")))
                action->trigger();
    }

    static void ChooseTemplate(TPacketCreatorForm &form, int index)
    {
        form.PacketType()->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user. It is emitted by hand so that the template is applied.
        emit form.PacketType()->activated(index);
    }

    static QPushButton *Button(TPacketCreatorForm &form, const char *name)
    {
        return form.findChild<QPushButton *>(QLatin1String(name));
    }

    TPtyInstallation sim;
    TProject project;
};

// Follows a template from the combo box to the bytes on the bus, with the notation set to
// hexadecimal before the form is built.
TEST_F(PacketCreatorTest, ScanTemplateReachesTheSimulator)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    UseDecimalAddresses = false;
    TPacketCreatorForm form(project.BusWrapper());
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Envoyer un pacquet"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // Index -1 means that no template is chosen yet. The priority starts as "Haute", so the later
    // "Basse" can only come from the template.
    EXPECT_EQ(form.PacketType()->currentIndex(), -1);
    EXPECT_EQ(form.Priority()->currentText(), QStringLiteral("Haute"));
    Type(form.Address(), QStringLiteral("21"));
    ChooseTemplate(form, 0);
    EXPECT_EQ(form.Priority()->currentText(), QStringLiteral("Basse"));
    EXPECT_TRUE(form.Rtr()->isChecked());
    EXPECT_EQ(form.DataSize()->value(), 0);
    QTest::mouseClick(Button(form, "btnSend"), Qt::LeftButton);
    ASSERT_TRUE(sim.installation.WaitForReceived(1));
    // The sum is 0x16B; its negation cut to eight bits is 0x95. Added to the four bytes before it,
    // the checksum gives a low byte of zero.
    const std::uint8_t checksum = static_cast<std::uint8_t>(-(0x0F + 0xFB + 0x21 + 0x40));
    EXPECT_EQ(sim.installation.Received().front().frame.raw, (sim::Bytes{0x0F, 0xFB, 0x21, 0x40, checksum, 0x04}));
}

TEST_F(PacketCreatorTest, TemplatesFillTheFields)
{
    TPacketCreatorForm form(project.BusWrapper());
    form.show();
    // The notation changes after the form is built and shown, without a call to ApplyNotation, and
    // the address must still accept the hexadecimal digit A.
    UseDecimalAddresses = false;
    Type(form.Address(), QStringLiteral("3A"));
    ChooseTemplate(form, 2);
    EXPECT_EQ(form.DataSize()->value(), 7);
    // The expected text comes from AddressToStr because a template rewrites an address it can read
    // in that form, which may differ from what was typed.
    EXPECT_EQ(form.Address()->text(), AddressToStr(0x3A));
    EXPECT_FALSE(form.Rtr()->isChecked());
    QStringList bytes;
    for (int i = 0; i < 7; ++i)
        bytes << form.DataByte(i)->text();
    EXPECT_EQ(bytes.join(QLatin1Char(' ')), QStringLiteral("CA 12 34 12 34 56 78"));
    // isVisibleTo asks whether the edit would show whenever the form does. With seven bytes, index
    // 6 is the last one shown and index 7 is hidden.
    EXPECT_TRUE(form.DataByte(6)->isVisibleTo(&form));
    EXPECT_FALSE(form.DataByte(7)->isVisibleTo(&form));
    // A shorter template after a longer one: bytes 4 to 6 were in use and have to disappear, and
    // the command has to follow the new byte 0.
    ChooseTemplate(form, 1);
    EXPECT_EQ(form.DataSize()->value(), 4);
    EXPECT_EQ(form.DataByte(0)->text(), QStringLiteral("FC"));
    EXPECT_EQ(form.Command()->text(), CommandToStr(0xFC));
    EXPECT_FALSE(form.DataByte(4)->isVisibleTo(&form));

    // Size 0: no byte, no command.
    form.DataSize()->setValue(0);
    EXPECT_EQ(form.Command()->text(), QStringLiteral("Aucun"));
    EXPECT_FALSE(form.BytesLabel()->isVisibleTo(&form));
    for (int i = 0; i < TPacket::MaxDataSize; ++i)
        EXPECT_FALSE(form.DataByte(i)->isVisibleTo(&form));
    // The spin box clamps to its maximum, so 12 becomes 8 and the last edit, index 7, appears.
    form.DataSize()->setValue(12);
    EXPECT_EQ(form.DataSize()->value(), 8);
    EXPECT_TRUE(form.DataByte(7)->isVisibleTo(&form));
    // The command label follows byte 0 while it is being typed, with no template or button
    // involved.
    Type(form.DataByte(0), QStringLiteral("CB"));
    EXPECT_EQ(form.Command()->text(), CommandToStr(0xCB));
}

// Typed text per notation: what the edit keeps.
struct KeyCase
{
    bool Decimal;
    const char *Typed;
    const char *Kept;
};

TEST_F(PacketCreatorTest, KeyFilterPerNotation)
{
    // A refused key is dropped and the following ones still count, so "1a2" leaves "12". Length is
    // limited too: three characters in decimal, two in hexadecimal, so "2555" leaves "255" and
    // "abc" leaves "ab". Letter case stays as typed.
    const KeyCase cases[] = {
        {true, "1a2", "12"}, {true, "2555", "255"}, {true, "-7", "7"},
        {false, "1g", "1"},  {false, "abc", "ab"},  {false, "Ff", "Ff"},
    };
    for (const KeyCase &c : cases) {
        UseDecimalAddresses = c.Decimal;
        TPacketCreatorForm form(project.BusWrapper());
        form.show();
        // One data byte is needed for DataByte(0) to be shown and take the keys.
        form.DataSize()->setValue(1);
        for (QLineEdit *edit : {form.Address(), form.DataByte(0)}) {
            Type(edit, QString::fromLatin1(c.Typed));
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.Kept)) << c.Typed << " in " << edit->objectName().toStdString();
        }
    }
}

TEST_F(PacketCreatorTest, AddressOrByteAbove255IsRefusedAndNothingIsSent)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    TPacketCreatorForm form(project.BusWrapper());
    form.show();
    TScriptedUiServices ui;

    // The key filter limits characters and length but not the value, so 300 can be typed and it is
    // Send that must refuse it.
    Type(form.Address(), QStringLiteral("300"));
    ui.Acknowledge(QStringLiteral("Seulement les adresses 00-FF (hex) ou 0-255 (dec) sont permis"));
    QTest::mouseClick(Button(form, "btnSend"), Qt::LeftButton);
    // A refused address is reset to 0, whereas a refused data byte keeps its text, as the check on
    // byte 1 below shows.
    EXPECT_EQ(form.Address()->text(), QStringLiteral("0"));

    Type(form.Address(), QStringLiteral("33"));
    form.DataSize()->setValue(2);
    Type(form.DataByte(0), QStringLiteral("250"));
    Type(form.DataByte(1), QStringLiteral("300"));
    ui.Acknowledge(QStringLiteral("Seulement les valeurs 00-FF (hex) ou 0-255 (dec) sont permises"));
    QTest::mouseClick(Button(form, "btnSend"), Qt::LeftButton);
    EXPECT_EQ(form.DataByte(1)->text(), QStringLiteral("300"));
    // The wait gives a wrongly sent frame time to arrive. It covers both refused clicks above,
    // since the log has not been cleared in between.
    EXPECT_FALSE(sim.installation.WaitForReceived(1, 300)) << "nothing reaches the bus";

    // 255 goes out as typed.
    Type(form.DataByte(1), QStringLiteral("255"));
    QTest::mouseClick(Button(form, "btnSend"), Qt::LeftButton);
    ASSERT_TRUE(sim.installation.WaitForReceived(1));
    EXPECT_EQ(sim.installation.Received().front().frame.data, (sim::Bytes{250, 255}));
    EXPECT_EQ(sim.installation.Received().front().frame.address, 33);
}

// Text pasted past the key filter (the box's context menu) that is no
// hexadecimal number is refused with a message, never sent as 0.
TEST_F(PacketCreatorTest, PastedTextThatIsNoNumberIsRefusedAndNothingIsSent)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    UseDecimalAddresses = false;
    TPacketCreatorForm form(project.BusWrapper());
    form.show();
    TScriptedUiServices ui;
    const auto paste = &Paste;
    Type(form.Address(), QStringLiteral("21"));
    form.DataSize()->setValue(2);
    Type(form.DataByte(0), QStringLiteral("FA"));
    paste(form.DataByte(1), QStringLiteral("zz"));
    // Fatal on purpose: if the paste had not put "zz" in the field, the refusal below would be
    // tested with other text.
    ASSERT_EQ(form.DataByte(1)->text(), QStringLiteral("zz"));
    ui.Acknowledge(QStringLiteral("'zz' is not a valid integer value"));
    QTest::mouseClick(Button(form, "btnSend"), Qt::LeftButton);
    // The queued answer is gone only if the box did open, so a click that silently did nothing
    // would be caught here.
    EXPECT_EQ(ui.PendingAnswers(), 0u);

    // The byte is mended before the address is spoiled, so that one field at a time can cause the
    // refusal.
    Type(form.DataByte(1), QStringLiteral("0"));
    paste(form.Address(), QStringLiteral("g1"));
    ASSERT_EQ(form.Address()->text(), QStringLiteral("g1"));
    ui.Acknowledge(QStringLiteral("'g1' is not a valid integer value"));
    QTest::mouseClick(Button(form, "btnSend"), Qt::LeftButton);
    EXPECT_EQ(ui.PendingAnswers(), 0u);
    EXPECT_FALSE(sim.installation.WaitForReceived(1, 300)) << "nothing reaches the bus";

    Type(form.Address(), QStringLiteral("21"));
    QTest::mouseClick(Button(form, "btnSend"), Qt::LeftButton);
    ASSERT_TRUE(sim.installation.WaitForReceived(1));
    EXPECT_EQ(sim.installation.Received().front().frame.data, (sim::Bytes{0xFA, 0x00}));
    EXPECT_EQ(sim.installation.Received().front().frame.address, 0x21);
}

// A number pasted into one field (the address, or a data byte: byte 0 is the
// command): whether Send and the checksum window refuse it, and the byte the
// frame carries when they do not.
struct RangeCase
{
    bool Decimal;
    int Field; // -1 the address, else the data byte
    const char *Text;
    bool Refused;
    // Used only when the text is accepted. Refused rows carry 0 as a filler, because the test then
    // mends the field to 7 and expects that.
    std::uint8_t Sent;
};

TEST_F(PacketCreatorTest, NumbersOutside0To255AreRefusedInEveryField)
{
    // The limits are tried from both sides. A minus sign must not wrap: -1 cut to eight bits would
    // go out as 255. "-0" is accepted because its value is zero, and "-F" is refused as -15.
    const RangeCase cases[] = {
        {true, -1, "-1", true, 0},     {false, -1, "-1", true, 0},    {false, -1, "-F", true, 0},
        {true, -1, "256", true, 0},    {true, -1, "255", false, 255}, {true, -1, "0", false, 0},
        {false, -1, "FF", false, 255}, {true, 0, "-1", true, 0},      {false, 0, "-1", true, 0},
        {true, 0, "256", true, 0},     {false, 0, "CB", false, 0xCB}, {true, 1, "-99", true, 0},
        {false, 1, "-0", false, 0},    {true, 1, "255", false, 255},  {true, 1, "0", false, 0},
    };
    const QString addressRefused = QStringLiteral("Seulement les adresses 00-FF (hex) ou 0-255 (dec) sont permis");
    const QString valueRefused = QStringLiteral("Seulement les valeurs 00-FF (hex) ou 0-255 (dec) sont permises");
    ASSERT_NO_FATAL_FAILURE(Connect());
    TScriptedUiServices ui;
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Decimal ? "decimal " : "hexadecimal ") << "field " << c.Field << " '"
                                        << c.Text << "'");
        UseDecimalAddresses = c.Decimal;
        // The cases share one connection, so the frame of the previous case must be removed before
        // this one counts what arrived.
        sim.installation.ClearLogs();
        TPacketCreatorForm form(project.BusWrapper());
        form.show();
        // The form starts with valid values everywhere, so the field under test is the only one
        // that can be refused. AddressToStr writes 0x21 in the notation of the case, and "10" and
        // "20" can be read in either.
        Type(form.Address(), AddressToStr(0x21));
        form.DataSize()->setValue(2);
        Type(form.DataByte(0), QStringLiteral("10"));
        Type(form.DataByte(1), QStringLiteral("20"));
        QLineEdit *field = c.Field < 0 ? form.Address() : form.DataByte(c.Field);
        const QString &refusal = c.Field < 0 ? addressRefused : valueRefused;
        int calculated = 0;
        // Stands in for opening the calculator and counts the calls, so an accepted frame gives 1
        // and a refused one 0.
        form.RunCalculator = [&calculated](QDialog &) { ++calculated; };

        Paste(field, QString::fromLatin1(c.Text));
        ASSERT_EQ(field->text(), QString::fromLatin1(c.Text));
        // While byte 0 is out of range the command label is empty, rather than naming the command
        // of its low eight bits.
        if (c.Field == 0 && c.Refused) {
            EXPECT_TRUE(form.Command()->text().isEmpty()) << form.Command()->text().toStdString();
        }
        if (c.Refused)
            ui.Acknowledge(refusal);
        QTest::mouseClick(Button(form, "btnChecksum"), Qt::LeftButton);
        EXPECT_EQ(ui.PendingAnswers(), 0u);
        EXPECT_EQ(calculated, c.Refused ? 0 : 1);

        // Pasted again so that Send meets the same text as the checksum button, whatever the first
        // refusal did to the field.
        Paste(field, QString::fromLatin1(c.Text));
        if (c.Refused)
            ui.Acknowledge(refusal);
        QTest::mouseClick(Button(form, "btnSend"), Qt::LeftButton);
        EXPECT_EQ(ui.PendingAnswers(), 0u);
        if (c.Refused) {
            if (c.Field < 0) {
                EXPECT_EQ(field->text(), QStringLiteral("0"));
            }
            // After a refusal the focus is on the field to be mended, so the user can type at
            // once.
            EXPECT_EQ(form.focusWidget(), field);
            // Mended, the frame goes out; had the refused one gone too, it
            // would have come first.
            Type(field, QStringLiteral("7"));
            QTest::mouseClick(Button(form, "btnSend"), Qt::LeftButton);
        }
        ASSERT_TRUE(sim.installation.WaitForReceived(1));
        // Exactly one frame may be there. For a refused case this is the mended one, so its field
        // carries 7.
        ASSERT_EQ(sim.installation.Received().size(), 1u);
        const sim::Frame &frame = sim.installation.Received().front().frame;
        const std::uint8_t expected = c.Refused ? 7 : c.Sent;
        EXPECT_EQ(c.Field < 0 ? frame.address : frame.data.at(static_cast<size_t>(c.Field)), expected);
    }
}

// The creator stays on top of the other windows: each of its refusals is a
// box it owns, which opens over it. A box of the main window would open
// beneath it and leave it blocked, taking no click.
struct OwnedBoxCase
{
    const char *Button;
    bool Decimal;
    int Field; // -1 the address, else the data byte
    const char *Text;
    bool Pasted; // past the key filter
    const char *Message;
};

TEST_F(PacketCreatorTest, EveryRefusalIsABoxOverTheCreator)
{
    const OwnedBoxCase cases[] = {
        {"btnSend", true, 1, "300", false, "Seulement les valeurs 00-FF (hex) ou 0-255 (dec) sont permises"},
        {"btnSend", true, -1, "300", false, "Seulement les adresses 00-FF (hex) ou 0-255 (dec) sont permis"},
        {"btnSend", false, 0, "zz", true, "'zz' is not a valid integer value"},
        {"btnChecksum", true, 0, "300", false, "Seulement les valeurs 00-FF (hex) ou 0-255 (dec) sont permises"},
        {"btnChecksum", false, -1, "g1", true, "'g1' is not a valid integer value"},
    };
    TScriptedUiServices ui;
    for (const OwnedBoxCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Button << " with '" << c.Text << "' in field " << c.Field);
        UseDecimalAddresses = c.Decimal;
        TPacketCreatorForm form(project.BusWrapper());
        form.show();
        form.DataSize()->setValue(2);
        QLineEdit *field = c.Field < 0 ? form.Address() : form.DataByte(c.Field);
        // "300" passes the key filter in decimal and is typed, but letters such as "zz" can only
        // get in by pasting.
        if (c.Pasted)
            Paste(field, QString::fromLatin1(c.Text));
        else
            Type(field, QString::fromLatin1(c.Text));
        ASSERT_EQ(field->text(), QString::fromLatin1(c.Text));
        form.RunCalculator = [](QDialog &) { ADD_FAILURE() << "the calculator opened for a refused frame"; };
        // The scripted services outlive the loop and their list of questions grows from case to
        // case, so each case compares with the count before its own click.
        const std::size_t asked = ui.Questions().size();
        ui.Acknowledge(QString::fromUtf8(c.Message));
        QTest::mouseClick(Button(form, c.Button), Qt::LeftButton);
        ASSERT_EQ(ui.Questions().size(), asked + 1);
        // The owner is compared by address: it must be this very form and not another window.
        EXPECT_EQ(ui.Questions().back().Message.Owner, &form);
    }
}

// A template keeps an address outside 0-255 as typed, for Send to refuse,
// instead of turning it into its low 8 bits.
TEST_F(PacketCreatorTest, ATemplateKeepsAnAddressOutside0To255)
{
    // Cut to eight bits, these would become 255 and 44, both acceptable addresses, and Send would
    // no longer have anything to refuse.
    for (const char *text : {"-1", "300"}) {
        SCOPED_TRACE(text);
        TPacketCreatorForm form(project.BusWrapper());
        form.show();
        Paste(form.Address(), QString::fromLatin1(text));
        ChooseTemplate(form, 0);
        // Shows that the rest of the template was applied even though the address was left alone.
        EXPECT_TRUE(form.Rtr()->isChecked());
        EXPECT_EQ(form.Address()->text(), QString::fromLatin1(text));
    }
    // One that reads in range takes the template's notation.
    UseDecimalAddresses = false;
    TPacketCreatorForm form(project.BusWrapper());
    form.show();
    Paste(form.Address(), QStringLiteral("a"));
    ChooseTemplate(form, 0);
    EXPECT_EQ(form.Address()->text(), AddressToStr(0x0A));
}

// A frame and the calculator's lines after "Calculation:".
struct ChecksumCase
{
    std::uint8_t Priority;
    std::uint8_t Address;
    bool Rtr;
    std::vector<std::uint8_t> Data;
    const char *Raw;
    std::vector<const char *> Steps;
};

TEST_F(PacketCreatorTest, ChecksumCalculatorLines)
{
    // In the second case the bytes add up to 0x200. "negate" only flips the bits, giving fffffdff;
    // masking leaves ff, and adding 1 gives 100, of which the low byte 00 is the checksum. The sum
    // starts with the leading 0F and leaves out the checksum itself and the closing 04.
    const ChecksumCase cases[] = {
        {0xFB, 0x21, true, {}, "0F FB 21 40 95 04",
         {"00000000", "+ 0f = 0000000f", "+ fb = 0000010a", "+ 21 = 0000012b", "+ 40 = 0000016b", "negate = fffffe94",
          "and ff = 00000094", "+ 1 = 00000095", "Checksum = 95"}},
        // The byte sum is a multiple of 256.
        {0xF8, 0xF9, false, {}, "0F F8 F9 00 00 04",
         {"00000000", "+ 0f = 0000000f", "+ f8 = 00000107", "+ f9 = 00000200", "+ 00 = 00000200", "negate = fffffdff",
          "and ff = 000000ff", "+ 1 = 00000100", "Checksum = 00"}},
        {0xF8, 0x01, false, {0xFA, 0x00}, "0F F8 01 02 FA 00 FC 04",
         {"00000000", "+ 0f = 0000000f", "+ f8 = 00000107", "+ 01 = 00000108", "+ 02 = 0000010a", "+ fa = 00000204",
          "+ 00 = 00000204", "negate = fffffdfb", "and ff = 000000fb", "+ 1 = 000000fc", "Checksum = fc"}},
    };
    for (const ChecksumCase &c : cases) {
        UseDecimalAddresses = false;
        TPacketCreatorForm form(project.BusWrapper());
        form.show();
        // The value PriorityFromByte returns serves as the combo box index, so the entries must
        // stay in the order of that enumeration.
        form.Priority()->setCurrentIndex(PriorityFromByte(c.Priority));
        Type(form.Address(), QStringLiteral("%1").arg(c.Address, 2, 16, QLatin1Char('0')));
        // A click toggles the box, so it is made only when the state differs. It lands near the
        // left edge because a check box ignores clicks beyond its mark and label.
        if (form.Rtr()->isChecked() != c.Rtr)
            QTest::mouseClick(form.Rtr(), Qt::LeftButton, {}, QPoint(5, form.Rtr()->height() / 2));
        // The size comes first, so the edits are shown before keys are sent to them.
        form.DataSize()->setValue(static_cast<int>(c.Data.size()));
        for (size_t i = 0; i < c.Data.size(); ++i)
            Type(form.DataByte(static_cast<int>(i)), QStringLiteral("%1").arg(c.Data[i], 2, 16, QLatin1Char('0')));

        QStringList lines;
        // Runs inside the button click. The cast relies on the creator passing its checksum form
        // as the dialog, and the lines are copied out so that they can be compared after the click
        // returns.
        form.RunCalculator = [&lines](QDialog &dialog) {
            auto &calculator = static_cast<TChecksumCalculatorForm &>(dialog);
            lines = calculator.Lines();
            EXPECT_EQ(calculator.windowTitle(), QStringLiteral("Calculateur de la somme de contrôle"));
            EXPECT_TRUE(calculator.Calculation()->isReadOnly());
            SaveScreenshot(calculator, "checksum-calculator");
        };
        QTest::mouseClick(Button(form, "btnChecksum"), Qt::LeftButton);
        // The empty string is the blank line between the raw frame and the calculation.
        QStringList expected{QStringLiteral("Raw packet:"), QString::fromLatin1(c.Raw), QString(), QStringLiteral("Calculation:")};
        for (const char *step : c.Steps)
            expected << QString::fromLatin1(step);
        EXPECT_EQ(lines, expected);

        // The last line is the frame's checksum.
        const std::unique_ptr<TPacket> packet = form.BuildPacket();
        TPacket::TFrame bytes = packet->Frame();
        const std::uint8_t sum = ComputeChecksum(bytes, packet->GetFrameLength() - 3);
        EXPECT_EQ(lines.back(), QStringLiteral("Checksum = %1").arg(sum, 2, 16, QLatin1Char('0')));
    }
}

TEST_F(PacketCreatorTest, CalculatorMarksItsLinesAndRecomputesOnlyForANewFrame)
{
    const TPacket first = filterfixture::Frame(ppLow, 0x21, true, {});
    const std::vector<TChecksumCalculatorForm::TLine> lines = TChecksumCalculatorForm::CalculationLines(first);
    std::vector<int> bold, underlined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].Bold)
            bold.push_back(static_cast<int>(i));
        if (lines[i].Underline)
            underlined.push_back(static_cast<int>(i));
    }
    // The bold lines are the two headings, at 0 and 3, and the result at the end. The underlined
    // one is the "+ 1" step just above the result, like the rule under a written sum.
    EXPECT_EQ(bold, (std::vector<int>{0, 3, static_cast<int>(lines.size()) - 1}));
    EXPECT_EQ(underlined, (std::vector<int>{static_cast<int>(lines.size()) - 2}));

    TChecksumCalculatorForm calculator;
    calculator.SetPacket(first);
    // Plants a text that any recalculation would overwrite, which makes it visible whether
    // SetPacket did anything.
    calculator.Calculation()->setPlainText(QStringLiteral("scribbled"));
    calculator.SetPacket(first);
    EXPECT_EQ(calculator.Lines(), QStringList{QStringLiteral("scribbled")}) << "the same frame: nothing happens";
    // The address is one higher than before, so the checksum is one lower: the sum 0x16C gives 94
    // where 0x16B gave 95.
    calculator.SetPacket(filterfixture::Frame(ppLow, 0x22, true, {}));
    EXPECT_EQ(calculator.Lines().back(), QStringLiteral("Checksum = 94"));
}

TEST_F(PacketCreatorTest, Screenshot)
{
    // An unset variable and an empty one both skip the test.
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    UseDecimalAddresses = false;
    TPacketCreatorForm form(project.BusWrapper());
    form.show();
    Type(form.Address(), QStringLiteral("21"));
    ChooseTemplate(form, 2);
    // Waiting runs the event loop, so the window has been painted before its picture is taken.
    QTest::qWait(200);
    SaveScreenshot(form, "packet-creator");
    // The hook replaces the usual opening of the dialog, so it has to show the dialog itself.
    form.RunCalculator = [](QDialog &dialog) {
        dialog.show();
        QTest::qWait(200);
        SaveScreenshot(dialog, "checksum-calculator");
    };
    QTest::mouseClick(Button(form, "btnChecksum"), Qt::LeftButton);
    // A byte out of range: the refusal opens over the creator.
    form.RunCalculator = nullptr;
    form.move(200, 150);
    UseDecimalAddresses = true;
    // Setting the flag does not convert what an open form already displays; this call does, and it
    // must come after the flag. Decimal is needed here because a hexadecimal byte field holds two
    // characters and could not take "300".
    form.ApplyNotation();
    Type(form.DataByte(1), QStringLiteral("300"));
    // Arranged before the click, since the refusal box opens while the click is being handled.
    ScreenshotNextBox("packet-creator-refusal");
    QTest::mouseClick(Button(form, "btnSend"), Qt::LeftButton);
}

} // namespace

} // namespace
} // namespace packet_creator_form_test
