// The colour picker of the edge-lit palette: brightness in percent and
// back, the hex field's rules, the bars and thumbs under the mouse, the
// black preview pattern, and what it sends to brindo-sim over a real
// pseudo-terminal (nothing while offline).

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "core/ColorPalette.h"
#include "editors/LedColorDialog.h"
#include "models/EdgeLit.h"
#include "support/SimModels.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace led_color_dialog_test {

using sim::Bytes;

// The dialog is tested at two levels. The plain fixture opens it on a palette entry of a panel
// model and compares its widgets, its drawn images and the entry it returns. The derived fixture
// adds a simulated panel at this same address, so what the model sends can be read back from the
// simulator's log. The hex field reads as red, green, blue, while CurrentColor holds red in its
// lowest byte. Several tests put the dialog in its own block, because the frames checked
// afterwards include those sent up to its destruction.
constexpr std::uint8_t PanelAddress = 0x44;

class LedColorDialogTest : public ::testing::Test
{
protected:
    // Runs after the engine is constructed. The cast gives access to the palette and yields null
    // if the engine returned another type.
    LedColorDialogTest() { panel = dynamic_cast<TEdgeLit *>(engine.AddModel(XEG4, PanelAddress)); }

    // Sends the event straight to the widget, so positions outside it are possible, as in a real
    // drag. Moves carry the left button even after a release; the tests of moves without a button
    // therefore depend on the dialog remembering press and release itself.
    static void SendMouse(QWidget *target, QEvent::Type type, QPoint local)
    {
        QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // sendEvent handles the event before it returns, so the event can live on the stack and
        // the result can be checked on the next line.
        QApplication::sendEvent(target, &event);
    }

    kit::TKitEngine engine;
    TEdgeLit *panel = nullptr;
};

TEST_F(LedColorDialogTest, BrightnessAndPercentRoundHalvesToEven)
{
    TLedColorDialog dialog(nullptr, 5, panel);
    // Brightness is percent * 127 / 100, rounded. 50 gives 63.5 and becomes 64, 25 gives 31.75 and
    // becomes 32, and 10 gives 12.7 and becomes 13.
    const std::pair<int, int> toBrightness[] = {{50, 64}, {100, 127}, {0, 0}, {25, 32}, {10, 13}};
    for (auto [percent, brightness] : toBrightness) {
        dialog.trackbarBrightness->setValue(percent);
        EXPECT_EQ(dialog.ColorPalette()->Brightness, brightness) << percent << " %";
        EXPECT_EQ(dialog.lblCurrBrightness->text(), QStringLiteral("%1%").arg(percent));
    }
    // The way back is brightness * 100 / 127: 32 gives 25.2 and shows 25, 13 gives 10.2 and shows
    // 10, and 1 gives 0.8, so the dimmest step still shows 1 and not 0.
    const std::pair<int, int> toPercent[] = {{32, 25}, {13, 10}, {1, 1}, {127, 100}, {0, 0}};
    for (auto [brightness, percent] : toPercent) {
        TColorPalette entry;
        entry.Red = 9;
        entry.Brightness = static_cast<std::uint8_t>(brightness);
        dialog.SetColorPalette(entry);
        EXPECT_EQ(dialog.trackbarBrightness->value(), percent) << brightness;
        EXPECT_EQ(dialog.lblCurrBrightness->text(), QStringLiteral("%1%").arg(percent));
    }
}

TEST_F(LedColorDialogTest, LoadsTheEntryAndReadsItBack)
{
    // A reference into the panel's palette, so the last check can tell whether the dialog wrote to
    // the entry itself.
    TColorPalette &entry = panel->ColorPalettes().GetItem(7);
    entry.Remark = QStringLiteral("couloir");
    TLedColorDialog dialog(nullptr, 7, panel);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sélecteur de couleurs"));
    EXPECT_EQ(dialog.sREdit->value(), 0);
    EXPECT_EQ(dialog.sGEdit->value(), 255);
    EXPECT_EQ(dialog.sBEdit->value(), 20);
    EXPECT_EQ(dialog.sEditHex->text(), QStringLiteral("00FF14"));
    // The same colour as 00FF14 in the hex field with the bytes the other way round: blue 0x14,
    // green 0xFF, red 0x00.
    EXPECT_EQ(dialog.CurrentColor(), 0x14FF00u);
    EXPECT_EQ(dialog.txtName->text(), QStringLiteral("Green-blue 2"));
    EXPECT_EQ(dialog.txtRemark->text(), QStringLiteral("couloir"));
    dialog.txtName->setText(QStringLiteral("Menthe"));
    QTest::keyClicks(dialog.sREdit, QString());
    dialog.sREdit->setValue(40);
    EXPECT_EQ(dialog.sEditHex->text(), QStringLiteral("28FF14"));
    const auto result = dialog.ColorPalette();
    EXPECT_TRUE(result->Editable);
    EXPECT_EQ(result->Red, 40);
    EXPECT_EQ(result->Green, 255);
    EXPECT_EQ(result->Blue, 20);
    // The slider was not moved. A brightness of 32 is shown as 25 percent, and 25 percent converts
    // back to 32, so the rounding loses nothing here.
    EXPECT_EQ(result->Brightness, 32);
    EXPECT_EQ(result->Name, QStringLiteral("Menthe"));
    EXPECT_EQ(result->Remark, QStringLiteral("couloir"));
    // The project's palette is the caller's business.
    EXPECT_EQ(entry.Name, QStringLiteral("Green-blue 2"));
}

TEST_F(LedColorDialogTest, TheHexFieldTakesHexDigitsOnly)
{
    TLedColorDialog dialog(nullptr, 5, panel);
    dialog.show();
    // Clears the field with del() and not with a Backspace key, since the field discards that key
    // and the new digits would be added to the old ones.
    auto typeInto = [&](const QString &keys) {
        dialog.sEditHex->selectAll();
        dialog.sEditHex->del();
        QTest::keyClicks(dialog.sEditHex, keys);
    };
    typeInto(QStringLiteral("FF8000"));
    EXPECT_EQ(dialog.sREdit->value(), 255);
    EXPECT_EQ(dialog.sGEdit->value(), 128);
    EXPECT_EQ(dialog.sBEdit->value(), 0);
    // Lower case comes out upper case.
    typeInto(QStringLiteral("ff8000"));
    EXPECT_EQ(dialog.sEditHex->text(), QStringLiteral("FF8000"));
    typeInto(QStringLiteral("12"));
    // Short input is read as a number, not filled up from the left: 12 is 0x000012, so it lands in
    // blue, which is the highest byte of CurrentColor.
    EXPECT_EQ(dialog.CurrentColor(), 0x120000u);
    EXPECT_EQ(dialog.sBEdit->value(), 0x12);
    EXPECT_EQ(dialog.sREdit->value(), 0);
    // "G" and Backspace are discarded.
    QTest::keyClicks(dialog.sEditHex, QStringLiteral("G"));
    EXPECT_EQ(dialog.sEditHex->text(), QStringLiteral("12"));
    QTest::keyClick(dialog.sEditHex, Qt::Key_Backspace);
    EXPECT_EQ(dialog.sEditHex->text(), QStringLiteral("12"));
    // A paste goes through and meets the change rule.
    dialog.sEditHex->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("ZZ"));
    QTest::keyClick(dialog.sEditHex, Qt::Key_V, Qt::ControlModifier);
    // The key filter sees only single keys, so pasted text stays as it is. It has no hex digits,
    // and the colour becomes 0 instead of keeping 0x12.
    EXPECT_EQ(dialog.sEditHex->text(), QStringLiteral("ZZ"));
    EXPECT_EQ(dialog.CurrentColor(), 0u);
    EXPECT_EQ(dialog.sBEdit->value(), 0);
    // A trailing "H" and blanks round the first run are ignored.
    dialog.sEditHex->setText(QStringLiteral(" 0AH "));
    EXPECT_EQ(dialog.sBEdit->value(), 10);
    dialog.sEditHex->setText(QString());
    EXPECT_EQ(dialog.CurrentColor(), 0u);
}

TEST_F(LedColorDialogTest, DraggingPastTheBarsEndsPinsTheChannel)
{
    TLedColorDialog dialog(nullptr, 5, panel);
    dialog.show();
    const int w = TLedColorDialog::BarWidth;
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // The loop index stands for the same channel in the bars, the thumbs and the enum, so the
        // three must keep one order.
        TColorBar *bar = dialog.panels[static_cast<size_t>(c)];
        QWidget *thumb = dialog.sliders[static_cast<size_t>(c)];
        const auto channel = static_cast<TLedColorDialog::TChannel>(c);
        SendMouse(bar, QEvent::MouseButtonPress, {w / 2, 5});
        EXPECT_EQ(dialog.ChannelValue(channel), 128); // round(150 / 300 * 255) = round(127.5)
        // Position -40 is clamped to the left end, giving 0. The thumb is placed 5 pixels left of
        // the point it marks, hence bar x - 5 here and bar x + w - 5 at 255.
        SendMouse(bar, QEvent::MouseMove, {-40, 5});
        EXPECT_EQ(dialog.ChannelValue(channel), 0);
        EXPECT_EQ(thumb->x(), bar->x() - 5);
        SendMouse(bar, QEvent::MouseMove, {w + 70, 5});
        EXPECT_EQ(dialog.ChannelValue(channel), 255);
        EXPECT_EQ(thumb->x(), bar->x() + w - 5);
        SendMouse(bar, QEvent::MouseButtonRelease, {w + 70, 5});
        // Without the button, moves do nothing.
        SendMouse(bar, QEvent::MouseMove, {10, 5});
        EXPECT_EQ(dialog.ChannelValue(channel), 255);
        // Dragging the thumb works the same, clamped to the bar.
        SendMouse(thumb, QEvent::MouseButtonPress, {5, 2});
        // The event goes to the thumb, so the position must be in the thumb's own coordinates. It
        // is converted through the screen each time because the thumb moves during the drag.
        SendMouse(thumb, QEvent::MouseMove, thumb->mapFromGlobal(bar->mapToGlobal(QPoint(-300, 0))));
        EXPECT_EQ(dialog.ChannelValue(channel), 0);
        SendMouse(thumb, QEvent::MouseButtonRelease, {5, 2});
        // The right end of the bar would give 255 if the drag were still active; the value staying
        // at 0 shows that the release ended it.
        SendMouse(thumb, QEvent::MouseMove, thumb->mapFromGlobal(bar->mapToGlobal(QPoint(w, 0))));
        EXPECT_EQ(dialog.ChannelValue(channel), 0);
    }
    EXPECT_EQ(dialog.sEditHex->text(), QStringLiteral("000000"));
}

TEST_F(LedColorDialogTest, BarsShowTheRampOverTheOtherChannels)
{
    TLedColorDialog dialog(nullptr, 7, panel); // 0, 255, 20
    const int w = TLedColorDialog::BarWidth;
    // Samples both ends, the first step and the middle. The last pixel is 299 / 300 * 255 =
    // 254.15, so the ramp ends at 254; the middle is 127.5 and rounds to 128.
    for (int x : {0, 1, 150, w - 1}) {
        const int ramp = static_cast<int>(std::nearbyint(double(x) / w * 255));
        EXPECT_EQ(dialog.panels[0]->Image.pixel(x, 3), qRgb(ramp, 255, 20)) << x;
        EXPECT_EQ(dialog.panels[1]->Image.pixel(x, 3), qRgb(0, ramp, 20)) << x;
        EXPECT_EQ(dialog.panels[2]->Image.pixel(x, 3), qRgb(0, 255, ramp)) << x;
    }
    // Thumbs sit at round(value / 255 x W) - 5.
    EXPECT_EQ(dialog.sliders[0]->x(), dialog.panels[0]->x() - 5);
    EXPECT_EQ(dialog.sliders[1]->x(), dialog.panels[1]->x() + w - 5);
    // Blue is 20, and 20 / 255 * 300 = 23.5, which rounds to 24.
    EXPECT_EQ(dialog.sliders[2]->x(), dialog.panels[2]->x() + 24 - 5);
}

TEST_F(LedColorDialogTest, BlackIsShownAsAPixelPattern)
{
    TLedColorDialog dialog(nullptr, 5, panel);
    dialog.sEditHex->setText(QStringLiteral("000000"));
    const QImage black = dialog.SelectedPanel->Render();
    const int h = black.height();
    ASSERT_EQ(h % 2, 0) << "the pattern runs across columns; an even height makes rows alternate too";
    // Inside the frame: alternating down a column and on into the next.
    for (int x = 1; x < 4; ++x)
        for (int y = 1; y < 4; ++y) {
            // The pixels are numbered down each column, x * h + y. With an even h the first term
            // is even, so only y decides: rows 1 and 3 are white and row 2 is black in every
            // column.
            const bool white = (x * h + y) % 2 == 1;
            EXPECT_EQ(black.pixel(x, y), white ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    // By the pattern this pixel would be white, since 0 * h + 1 is odd. It is black because the
    // frame is drawn there.
    EXPECT_EQ(black.pixel(0, 1), 0xFF000000u);
    EXPECT_EQ(black.pixel(black.width() - 1, 2), 0xFF000000u);
    // The darkest colour next to black is filled plainly; only exact black gets the pattern.
    dialog.sEditHex->setText(QStringLiteral("010000"));
    EXPECT_EQ(dialog.SelectedPanel->Render().pixel(5, 5), qRgb(1, 0, 0));
}

// Against the simulated installation.
class LedColorDialogSim : public LedColorDialogTest
{
protected:
    // Type and address match the model in the engine, so frames the dialog sends through the model
    // reach this simulated panel. The tests add it before connecting.
    void AddTwin()
    {
        pty.installation.AddModule(sim::MakeModule(XEG4, {PanelAddress}, 0x2044, 0x1400));
    }

    std::vector<Bytes> HeardD4() const
    {
        std::vector<Bytes> frames;
        // Keeps the data frames to the panel that begin with 0xD4, in the order received. Empty
        // frames are excluded before the first byte is read.
        for (const sim::LoggedFrame &f : pty.installation.Received())
            if (!f.frame.rtr && !f.frame.data.empty() && f.frame.address == PanelAddress && f.frame.data[0] == 0xD4)
                frames.push_back(f.frame.data);
        return frames;
    }

    // As a member of the derived class it is constructed after the engine and destroyed before it.
    TPtyInstallation pty;
};

TEST_F(LedColorDialogSim, EnvoyerPreviewsAndClosingPutsBackTheProjectsEntry)
{
    AddTwin();
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    const int index = 9;
    // Copied before the dialog opens, so the closing frames are compared with the entry as it was
    // at the start.
    const TColorPalette before = panel->ColorPalettes().GetItem(index);
    {
        TLedColorDialog dialog(nullptr, index, panel);
        ASSERT_TRUE(dialog.btnSet->isEnabled());
        dialog.sEditHex->setText(QStringLiteral("FFFFFF"));
        dialog.trackbarBrightness->setValue(100);
        // Drops everything heard while connecting and opening, so the comparison sees only what
        // the click sends.
        pty.installation.ClearLogs();
        QTest::mouseClick(dialog.btnSet, Qt::LeftButton);
        // The first frame carries index, brightness, red, green and blue. 100 percent is 127 or
        // 0x7F, and pure white adds the top bit, giving 0xFF. The last byte of the second frame
        // holds the index: 0x60 | 9 is 0x69.
        const std::vector<Bytes> expected = {{0xD4, index, 0xFF, 0xFF, 0xFF, 0xFF}, {0xD4, 0x8F, 0xFF, 0x60 | index}};
        // The frames travel through the pseudo-terminal and arrive later, so the test waits for
        // both before it compares.
        ASSERT_TRUE(sim::SpinUntil([&] { return HeardD4().size() >= 2; }));
        EXPECT_EQ(HeardD4(), expected);
        EXPECT_TRUE(dialog.PreviewStarted());
        // One short of white: no white bit.
        dialog.sEditHex->setText(QStringLiteral("FFFFFE"));
        pty.installation.ClearLogs();
        dialog.btnSet->click();
        ASSERT_TRUE(sim::SpinUntil([&] { return HeardD4().size() >= 2; }));
        EXPECT_EQ(HeardD4()[0], (Bytes{0xD4, index, 0x7F, 0xFF, 0xFF, 0xFE}));
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // Cleared once more after Cancel, so the two earlier previews are not counted among the
        // frames expected at the end.
        pty.installation.ClearLogs();
    }
    // The order matters: the stored entry replaces the previewed colour first, and the frames that
    // end the preview follow. There are two of these after a preview, but one when none was sent,
    // as the next test shows.
    const std::vector<Bytes> closing = {
        {0xD4, index, before.Brightness, before.Red, before.Green, before.Blue},
        {0xD4, 0x8F, 0xFF, 0x00},
        {0xD4, 0x8F, 0xFF, 0x00}};
    ASSERT_TRUE(sim::SpinUntil([&] { return HeardD4().size() >= 3; }));
    EXPECT_EQ(HeardD4(), closing);
}

TEST_F(LedColorDialogSim, WithoutEnvoyerClosingOnlyEndsThePreview)
{
    AddTwin();
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    pty.installation.ClearLogs();
    {
        TLedColorDialog dialog(nullptr, 3, panel);
        dialog.btnOk->click();
    }
    ASSERT_TRUE(sim::SpinUntil([&] { return !HeardD4().empty(); }));
    // Waiting stops at the first frame, so this pause gives any surplus frame time to arrive;
    // without it the comparison could pass too early.
    QTest::qWait(100);
    EXPECT_EQ(HeardD4(), (std::vector<Bytes>{{0xD4, 0x8F, 0xFF, 0x00}}));
}

TEST_F(LedColorDialogSim, OfflineNothingGoesOnTheWire)
{
    AddTwin();
    {
        TLedColorDialog dialog(nullptr, 3, panel);
        EXPECT_FALSE(dialog.btnSet->isEnabled());
        dialog.sREdit->setValue(200);
        dialog.btnCancel->click();
    }
    // The connection is made only after the dialog is gone. If the colour change or Cancel had
    // queued a frame while offline, it would arrive during the wait that follows.
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    QTest::qWait(300);
    EXPECT_TRUE(HeardD4().empty());
}

// Has no expectations of its own; it records one picture with a palette colour and one with the
// black pattern.
TEST_F(LedColorDialogTest, Screenshot)
{
    TLedColorDialog dialog(nullptr, 22, panel);
    dialog.show();
    SaveScreenshot(dialog, "led_color_dialog");
    dialog.sEditHex->setText(QStringLiteral("000000"));
    SaveScreenshot(dialog, "led_color_dialog_black");
}

} // namespace led_color_dialog_test
