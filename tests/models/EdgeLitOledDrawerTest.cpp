/*
 * Draws nine-line OLED pages with Qt and checks the resulting pixels. A test fills the lines of a
 * picture, builds a drawer over it, whose constructor does the drawing, and then reads the
 * picture's bitmap; small helpers reduce that bitmap to the box around its white pixels. Expected
 * text positions rest on font metrics and a reference drawing, so the fixture first pins the font
 * and stops the test if the system resolves another one. Later tests cover repeated drawing,
 * cloning and clearing, and an optional one saves sample pages as PNG files.
 */
#include "models/EdgeLitOledDrawer.h"
#include "models/EdgeLitOledPicture.h"
#include "models/RLEncoder.h"
#include "support/ScopedFlags.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace edge_lit_oled_drawer_test {
namespace {

namespace {

// The font the tests draw with: DejaVu Sans from fonts-dejavu-core.
const QString TestFont = QStringLiteral("DejaVu Sans");

// One bit per pixel: index 0 is black, index 1 white, and fill() takes the index rather than a
// colour. A caller can therefore darken an icon with fill(0) and keep its size.
QImage WhiteIcon(int width, int height)
{
    QImage icon(width, height, QImage::Format_Mono);
    icon.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    icon.fill(1);
    return icon;
}

// The bounding box of the lit pixels (null when none).
QRect LitBox(const QImage &bitmap)
{
    // Starts null; uniting a null QRect with a pixel's 1x1 box gives that box, so a black bitmap
    // leaves the result null.
    QRect box;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) == qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

QRect Drawn(TEdgeLitOledPicture &picture)
{
    // Building the drawer renders the lines into the picture, so it has to happen before the
    // bitmap is read.
    TEdgeLitOledDrawer drawer(picture);
    return LitBox(picture.GetBitmap());
}

struct OledDrawing : ::testing::Test
{
    // Qt silently substitutes a font it can't find, which would shift the expected positions.
    // QFontInfo reports the font really used, and a failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_TRUE(IsOledFontInstalled(TestFont)) << "install fonts-dejavu-core";
        ASSERT_EQ(QFontInfo(TEdgeLitOledDrawer::OledFont(12, false)).family(), TestFont);
    }

    // A member rather than a local of SetUp: it is constructed before SetUp asks for the font and
    // lives until the test body has ended.
    TScopedOledFont m_font{TestFont};
};

} // namespace

TEST_F(OledDrawing, FontResolvesAtItsPixelSize)
{
    const QFont font = TEdgeLitOledDrawer::OledFont(12, true);
    EXPECT_EQ(font.pixelSize(), 15); // 12 x 92 / 72, rounded
    EXPECT_EQ(TEdgeLitOledDrawer::OledFont(9, false).pixelSize(), 12); // 11.5 rounds up
    EXPECT_EQ(font.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    EXPECT_TRUE(QFontInfo(font).bold());

    // The setting names the font; an unknown one falls back to the built rule.
    EXPECT_EQ(ChooseOledFontName(TestFont), TestFont);
    const QString fallback = ChooseOledFontName(QStringLiteral("No Such Font 4711"));
    EXPECT_TRUE(fallback == QStringLiteral("Ubuntu") || fallback == QStringLiteral("Arial"));
    QTemporaryDir dir;
    // An INI file in a temporary directory, so the user's own settings are neither read nor
    // changed.
    QSettings settings(dir.filePath(QStringLiteral("tarnwell.ini")), QSettings::IniFormat);
    settings.setValue(QLatin1String(OledFontSettingKey), TestFont);
    // Drops the name set by the fixture; otherwise the next comparison would hold even if applying
    // the setting did nothing.
    SetOledFontName(QString());
    ApplyOledFontSetting(settings);
    EXPECT_EQ(GetOledFontName(), TestFont);
    settings.setValue(QLatin1String(OledFontSettingKey), QStringLiteral("No Such Font 4711"));
    ApplyOledFontSetting(settings);
    EXPECT_EQ(GetOledFontName(), fallback);
}

TEST_F(OledDrawing, IconPositions)
{
    // One icon size on one line, with the box expected when the icon sits in the left, centre or
    // right slot.
    struct TCase
    {
        int Line;
        int Width, Height;
        QRect Left, Center, Right;
    };
    const std::vector<TCase> cases = {
        {0, 16, 16, {2, 4, 16, 16}, {56, 4, 16, 16}, {110, 4, 16, 16}},
        {8, 16, 16, {2, 110, 16, 16}, {56, 110, 16, 16}, {110, 110, 16, 16}},
        {4, 16, 16, {2, 56, 16, 16}, {56, 56, 16, 16}, {110, 56, 16, 16}},
        // Halves go to the even neighbour: 64 - 5 (for 9 / 2 = 4.5 -> 4 ) and 64 - 6 (11 / 2 = 5.5 -> 6).
        {4, 7, 9, {2, 60, 7, 9}, {61, 60, 7, 9}, {119, 60, 7, 9}},
        {4, 7, 11, {2, 58, 7, 11}, {61, 58, 7, 11}, {119, 58, 7, 11}},
        {2, 5, 10, {2, 36, 5, 10}, {62, 36, 5, 10}, {121, 36, 5, 10}},
        {6, 5, 10, {2, 84, 5, 10}, {62, 84, 5, 10}, {121, 84, 5, 10}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line);
        const QImage icon = WhiteIcon(c.Width, c.Height);
        // A new picture for each slot, so that the lit box can come from one icon alone.
        for (int which = 0; which < 3; ++which) {
            TEdgeLitOledPicture picture;
            TEdgeLitOledLine &line = picture.Lines().GetLine(c.Line);
            (which == 0 ? line.IconLeft : which == 1 ? line.IconCenter : line.IconRight) = icon;
            EXPECT_EQ(Drawn(picture), which == 0 ? c.Left : which == 1 ? c.Center : c.Right) << which;
        }
    }
}

TEST_F(OledDrawing, TextBoxesAtTheirAnchors)
{
    // A full block glyph fills its whole text box but for the bearing, so
    // the lit box shows where the text was put: its horizontal extent and
    // its vertical placement against the line's anchor.
    const QString text = QStringLiteral("\u2588");
    const QFontMetrics metrics(TEdgeLitOledDrawer::OledFont(12, false));
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();

    TEdgeLitOledPicture reference;
    reference.Lines().GetLine(0).TextLeft = text;
    const QRect atZero = Drawn(reference);
    ASSERT_FALSE(atZero.isNull());
    const int glyphTop = atZero.top() - 2; // below the top of the text box
    const int glyphLeft = atZero.left() - 2;

    struct TCase
    {
        int Line;
        int Slot; // 0 left, 1 centre, 2 right
        int IconWidth, IconHeight; // on the same side (0: none)
        int X, Y;                  // the text box's top-left corner
    };
    const int h2 = static_cast<int>(std::nearbyint(height / 2.0));
    const std::vector<TCase> cases = {
        {0, 0, 0, 0, 2, 2},
        {1, 0, 9, 6, 16, 18},
        {2, 1, 0, 0, 64 - width / 2, 34},
        {2, 1, 8, 10, 64 - width / 2, 49},
        {4, 1, 0, 0, 64 - width / 2, 64 - h2},
        {4, 1, 8, 10, 64 - width / 2, 64 - h2},
        {6, 1, 8, 10, 64 - width / 2, 96 - 10 - 5 - height},
        {7, 2, 0, 0, 126 - width, 112 - height},
        {8, 2, 12, 7, 121 - width - 12, 128 - height},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.Line << " slot " << c.Slot);
        TEdgeLitOledPicture picture;
        TEdgeLitOledLine &line = picture.Lines().GetLine(c.Line);
        (c.Slot == 0 ? line.TextLeft : c.Slot == 1 ? line.TextCenter : line.TextRight) = text;
        if (c.IconWidth) {
            QImage &icon = c.Slot == 0 ? line.IconLeft : c.Slot == 1 ? line.IconCenter : line.IconRight;
            // A dark icon: only the text lights pixels.
            icon = WhiteIcon(c.IconWidth, c.IconHeight);
            icon.fill(0);
        }
        const QRect box = Drawn(picture);
        EXPECT_EQ(box.left(), c.X + glyphLeft);
        EXPECT_EQ(box.top(), std::max(0, c.Y + glyphTop));
        EXPECT_EQ(box.size(), atZero.intersected(QRect(0, 0, 128, 128)).size());
    }
    // A right text beside a 12-pixel right icon ends five pixels before it.
    TEdgeLitOledPicture picture;
    picture.Lines().GetLine(3).TextRight = text;
    picture.Lines().GetLine(3).IconRight = WhiteIcon(12, 4);
    Drawn(picture);
    const QImage &bitmap = picture.GetBitmap();
    // The icon starts at 126 - 12 = 114, so the crop at column 114 separates text from icon. The
    // final - 1 is there because QRect::right() is the last column inside the box.
    EXPECT_EQ(LitBox(bitmap.copy(0, 0, 114, 128)).right(), 121 - 12 - width + glyphLeft + atZero.width() - 1);
    EXPECT_EQ(LitBox(bitmap.copy(114, 0, 14, 128)), QRect(0, 52, 12, 4));
}

TEST_F(OledDrawing, ClearCloneAndRepeat)
{
    TEdgeLitOledPicture picture;
    // 128 x 128 pixels at eight to a byte make 2048 bytes.
    EXPECT_EQ(PackPicture(picture.GetBitmap()), std::vector<std::uint8_t>(2048, 0));
    picture.SetFontSize(0);
    EXPECT_EQ(picture.GetFontSize(), DefaultOledFontSize);
    picture.SetFontSize(14);
    picture.Bold = true;
    picture.Lines().GetLine(0).TextCenter = QStringLiteral("Salon");
    picture.Lines().GetLine(4).IconLeft = WhiteIcon(10, 10);
    picture.Lines().GetLine(8).TextRight = QStringLiteral("21,5 °C");
    picture.Lines().GetLine(3).TextLeft = QString();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(picture.Lines().GetLine(i).Index, i);

    Drawn(picture);
    // A deep copy, so that drawing again can't alter the image it is compared with.
    const QImage first = picture.GetBitmap().copy();
    EXPECT_FALSE(LitBox(first).isNull());
    // Drawing over an already drawn bitmap has to give the same pixels, so nothing may carry over
    // or shift between runs.
    Drawn(picture);
    EXPECT_EQ(picture.GetBitmap(), first);

    const auto clone = picture.Clone();
    EXPECT_EQ(clone->GetBitmap(), first);
    EXPECT_EQ(clone->GetFontSize(), 14);
    EXPECT_TRUE(clone->Bold);
    EXPECT_EQ(clone->Lines().GetLine(0).TextCenter, QStringLiteral("Salon"));
    EXPECT_EQ(clone->Lines().GetLine(4).IconLeft, picture.Lines().GetLine(4).IconLeft);
    EXPECT_TRUE(clone->Lines().GetLine(3).IconLeft.isNull());
    // The clone is independent of the source.
    picture.Lines().GetLine(4).IconLeft.fill(0);
    EXPECT_NE(clone->Lines().GetLine(4).IconLeft, picture.Lines().GetLine(4).IconLeft);

    picture.Clear();
    EXPECT_EQ(PackPicture(picture.GetBitmap()), std::vector<std::uint8_t>(2048, 0));
    EXPECT_EQ(picture.GetFontSize(), 12);
    EXPECT_FALSE(picture.Bold);
    EXPECT_TRUE(picture.Lines().GetLine(0).TextCenter.isEmpty());
    EXPECT_TRUE(picture.Lines().GetLine(4).IconLeft.isNull());
    // Nine empty lines draw black.
    Drawn(picture);
    EXPECT_TRUE(LitBox(picture.GetBitmap()).isNull());
}

// Default-looking pages drawn and saved for a person to look at:
// TARNWELL_OLED_PNG_DIR=<dir> ./test_models --gtest_filter=OledDrawing.SavePages
TEST_F(OledDrawing, SavePages)
{
    // Without the variable the test is skipped, not failed, so ordinary runs write no files.
    const QString dir = qEnvironmentVariable("TARNWELL_OLED_PNG_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set TARNWELL_OLED_PNG_DIR to save the pages";
    QDir().mkpath(dir);
    for (int page = 0; page < 8; ++page) {
        TEdgeLitOledPicture picture;
        // Odd pages are bold and the first four use size 12, so the eight pages cover both weights
        // at both sizes.
        picture.Bold = page % 2;
        picture.SetFontSize(page < 4 ? 12 : 10);
        // Lines 3 and 5 stay empty: their texts would touch the middle line's.
        for (int i : {0, 1, 2, 6, 7, 8}) {
            TEdgeLitOledLine &line = picture.Lines().GetLine(i);
            line.TextLeft = QStringLiteral("L%1").arg(i);
            line.TextRight = QStringLiteral("%1 °C").arg(20 + i);
        }
        picture.Lines().GetLine(4).TextCenter = QStringLiteral("Ch. %1").arg(page + 1);
        picture.Lines().GetLine(0).IconCenter = WhiteIcon(12, 8);
        picture.Lines().GetLine(0).TextCenter = QStringLiteral("Salon");
        picture.Lines().GetLine(8).IconRight = WhiteIcon(10, 10);
        // Has to follow the filling of the lines, since the constructor draws what they hold at
        // that moment.
        TEdgeLitOledDrawer drawer(picture);
        // The round trip through the coded stream gives the same picture.
        TRLEncoder encoder(picture.GetBitmap());
        ASSERT_EQ(PackPicture(DecodePicture(encoder.EncodeBest())), PackPicture(picture.GetBitmap()));
        // Enlarges each pixel to 4 x 4; Qt's default fast scaling keeps the edges hard. A failed
        // save fails the test.
        ASSERT_TRUE(picture.GetBitmap().scaled(512, 512).save(QStringLiteral("%1/oled-page-%2.png").arg(dir).arg(page + 1)));
    }
}

} // namespace
} // namespace edge_lit_oled_drawer_test
