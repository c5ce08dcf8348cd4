// The serial-number dialog through its widgets: the key filter, the
// proposals, and the main window's serial command with this dialog against
// brindo-sim over a pseudo-terminal.

#include "LiveControlTesting.h"

#include "app/shell/SelectionCommands.h"
#include "app/shell/Selection.h"
#include "bus/Exception.h"
#include "tools/SerialDialog.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace serial_dialog_test {
namespace {

// Installs a fixed random source for one test.
class TFixedRandom
{
public:
    explicit TFixedRandom(std::function<int(int)> source) : m_previous(TSerialDialog::SetRandomSource(std::move(source)))
    {
    }
    ~TFixedRandom() { TSerialDialog::SetRandomSource(std::move(m_previous)); }

private:
    TSerialDialog::TRandomSource m_previous;
};

// Keys typed into a text that starts as Start, and what the edit keeps.
struct KeyCase
{
    const char *Start;
    std::vector<int> Keys; // Qt key codes; letters with their text
    const char *Kept;
};

void Press(QLineEdit *edit, int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        QTest::keyClick(edit, static_cast<char>('0' + key - Qt::Key_0));
    else if (key >= 'a' && key <= 'z')
        QTest::keyClick(edit, static_cast<char>(key));
    else if (key >= Qt::Key_A && key <= Qt::Key_Z)
        QTest::keyClick(edit, static_cast<char>(key), Qt::ShiftModifier);
    else
        QTest::keyClick(edit, static_cast<Qt::Key>(key));
}

TEST(SerialDialog, KeyFilter)
{
    const KeyCase cases[] = {
        {"", {Qt::Key_1, Qt::Key_2, Qt::Key_G, Qt::Key_4}, "124"},
        {"", {'a', 'b', Qt::Key_C, 'f'}, "abCf"},
        {"", {'g', 'z', Qt::Key_Minus, Qt::Key_Space, Qt::Key_Period}, ""},
        {"12", {Qt::Key_Backspace}, "12"},
        {"12", {Qt::Key_Left, Qt::Key_Backspace, 'x', Qt::Key_9}, "192"},
        {"", {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5}, "1234"},
    };
    for (const KeyCase &c : cases) {
        TSerialDialog dialog;
        dialog.show();
        dialog.txtSerial->setText(QString::fromLatin1(c.Start));
        dialog.txtSerial->setFocus();
        dialog.txtSerial->end(false);
        for (int key : c.Keys)
            Press(dialog.txtSerial, key);
        EXPECT_EQ(dialog.txtSerial->text(), QString::fromLatin1(c.Kept)) << c.Start << " + " << c.Keys.size() << " keys";
    }
}

// Text pasted into the box, by Ctrl+V or by the box's context menu, over
// the whole proposal: only one to four hexadecimal digits get in, and "&OK"
// is offered only for a serial number, however the text got there.
TEST(SerialDialog, PastedTextIsRefusedUnlessItIsHexadecimal)
{
    struct PasteCase
    {
        const char *Pasted;
        const char *Kept;
    };
    const PasteCase cases[] = {
        {"-1", "0ABC"},  {"+1", "0ABC"},  {" 12", "0ABC"}, {"12 ", "0ABC"}, {"1 2", "0ABC"},
        {"0x12", "0ABC"}, {"12G", "0ABC"}, {"$12", "0ABC"}, {"beE5", "beE5"}, {"7", "7"},
    };
    TFixedRandom proposal([](int) { return 0x0ABC; });
    for (bool contextMenu : {false, true}) {
        for (const PasteCase &c : cases) {
            SCOPED_TRACE(std::string(contextMenu ? "context menu: " : "Ctrl+V: ") + c.Pasted);
            TSerialDialog dialog;
            dialog.show();
            ASSERT_EQ(dialog.txtSerial->text(), QStringLiteral("0ABC"));
            QGuiApplication::clipboard()->setText(QString::fromLatin1(c.Pasted));
            ASSERT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(c.Pasted));
            dialog.txtSerial->setFocus();
            dialog.txtSerial->selectAll();
            if (contextMenu) {
                std::unique_ptr<QMenu> menu(dialog.txtSerial->createStandardContextMenu());
                QAction *paste = nullptr;
                for (QAction *action : menu->actions())
                    if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(QLatin1String("&Paste")))
                        paste = action;
                ASSERT_NE(paste, nullptr);
                ASSERT_TRUE(paste->isEnabled());
                paste->trigger();
            } else {
                QTest::keyClick(dialog.txtSerial, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(dialog.txtSerial->text(), QString::fromLatin1(c.Kept));
            EXPECT_TRUE(dialog.btnOK->isEnabled());
            EXPECT_EQ(dialog.GetSerial(), dialog.txtSerial->text().toInt(nullptr, 16));
        }
    }

    // Whatever else ends up in the box is no serial number.
    TSerialDialog dialog;
    dialog.show();
    for (const char *text : {"-1", " 1", "+FF", "", "1 2"}) {
        dialog.txtSerial->setText(QString::fromLatin1(text));
        EXPECT_FALSE(dialog.btnOK->isEnabled()) << text;
        EXPECT_THROW(dialog.GetSerial(), Exception) << text;
    }
    dialog.txtSerial->setText(QStringLiteral("ffff"));
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    EXPECT_EQ(dialog.GetSerial(), 0xFFFF);
}

TEST(SerialDialog, ProposalsStayBelowFFFF)
{
    std::vector<int> asked;
    TFixedRandom highest([&](int bound) {
        asked.push_back(bound);
        return bound;
    });
    TSerialDialog dialog;
    dialog.show();
    SaveScreenshot(dialog, "serial-dialog");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Modifier n° de série"));
    EXPECT_EQ(dialog.txtSerial->text(), QStringLiteral("FFFE"));
    EXPECT_EQ(dialog.GetSerial(), 0xFFFE);
    EXPECT_EQ(asked, std::vector<int>{0xFFFE});
    {
        TFixedRandom lowest([](int) { return 0x0A; });
        QTest::mouseClick(dialog.btnGenerate, Qt::LeftButton);
        EXPECT_EQ(dialog.txtSerial->text(), QStringLiteral("000A"));
    }
    // The system's generator, many times: never FFFF, always four digits.
    for (int i = 0; i < 2000; ++i) {
        dialog.btnGenerateClick();
        ASSERT_EQ(dialog.txtSerial->text().size(), 4);
        ASSERT_LT(dialog.GetSerial(), 0xFFFF);
    }
    dialog.txtSerial->clear();
    EXPECT_THROW(dialog.GetSerial(), Exception);
}

// The serial command of the main window with this dialog: typed, confirmed,
// sent to the module (0x6A) and kept.
TEST(SerialDialog, ChangeSerialReachesTheModule)
{
    livecontrol::TLiveSite site;
    TModule *relay = site.Add(XRL4, 0x21);
    relay->SetSerial(0x2021);
    site.Connect();
    TScriptedUiServices ui;
    QWidget owner;
    TSelection selection;
    selection.Modules = {relay};
    TSelectionCommands commands(site.project, selection, &owner);
    commands.AskSerial = [](QWidget *o, TModule &module) { return AskSerialNumber(o, module); };
    ASSERT_EQ(relay->GetSerial(), 0x2021);
    ui.Answer(mrYes, QStringLiteral("numéro de série valable"));

    OnNextModal<TSerialDialog>([](TSerialDialog &dialog) {
        dialog.txtSerial->selectAll();
        QTest::keyClick(dialog.txtSerial, Qt::Key_Delete);
        QTest::keyClicks(dialog.txtSerial, QStringLiteral("bee5"));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    const livecontrol::Frames frames = site.Received([&] { commands.actChangeSerialExecute(); }, 1);
    EXPECT_EQ(frames, livecontrol::Frames{"F9 21: 6A 08 20 21 21 BE E5"});
    EXPECT_EQ(relay->GetSerial(), 0xBEE5);
    EXPECT_EQ(site.SimModule(0x21).serial, 0xBEE5);

    // "-1" pasted over the number: it does not get in, and "&OK" takes the
    // number that stayed.
    ui.Answer(mrYes);
    OnNextModal<TSerialDialog>([](TSerialDialog &dialog) {
        dialog.txtSerial->setText(QStringLiteral("C0DE"));
        QGuiApplication::clipboard()->setText(QStringLiteral("-1"));
        dialog.txtSerial->setFocus();
        dialog.txtSerial->selectAll();
        QTest::keyClick(dialog.txtSerial, Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(site.Received([&] { commands.actChangeSerialExecute(); }, 1),
              livecontrol::Frames{"F9 21: 6A 08 BE E5 21 C0 DE"});
    EXPECT_EQ(relay->GetSerial(), 0xC0DE);

    // Cancelled: nothing sent, nothing changed.
    ui.Answer(mrYes);
    OnNextModal<TSerialDialog>([](TSerialDialog &dialog) { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
    EXPECT_EQ(site.Received([&] { commands.actChangeSerialExecute(); }, 0), livecontrol::Frames{});
    EXPECT_EQ(relay->GetSerial(), 0xC0DE);
}

} // namespace
} // namespace serial_dialog_test
