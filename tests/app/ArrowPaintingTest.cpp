/*
 * Paints arrows, labels and palette entries into small in-memory images and reads single pixels
 * back. The expected coordinates follow by arithmetic from the sizes and end points a test uses,
 * so changing one of those, or a default size, means working out the pixel lists again. Each
 * drawing test paints inside an inner block and reads the image after the block has closed. Points
 * just outside a shape are expected white, so a shape that grows too large fails too.
 */
#include "app/shell/ArrowPainting.h"
#include "core/ColorPalette.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace arrow_painting_test {
namespace {

namespace
{

// A new QImage holds uninitialised memory, so without the fill the white expectations would mean
// nothing. Format_RGB32 reads back with alpha 255, as qRgb gives, so whole pixel values can be
// compared.
QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QRgb Red()
{
    return qRgb(255, 0, 0);
}

QRgb White()
{
    return qRgb(255, 255, 255);
}

QRgb Black()
{
    return qRgb(0, 0, 0);
}

struct Pixel
{
    int X;
    int Y;
    QRgb Expected;
};

void ExpectPixels(const QImage &image, std::initializer_list<Pixel> pixels)
{
    for (const Pixel &p : pixels)
        EXPECT_EQ(image.pixel(p.X, p.Y), p.Expected) << "at (" << p.X << ", " << p.Y << ")";
}

void SetSixes(TArrowRenderer &renderer)
{
    renderer.Head.SetWidth(6);
    renderer.Head.SetLength(6);
    renderer.Tail.SetSize(6);
}

} // namespace

TEST(ArrowPaintingTest, HeadPointsAreTurnedTowardsTheEnd)
{
    TArrowHead head;
    EXPECT_EQ(head.Width(), 10);
    EXPECT_EQ(head.Length(), 20);
    EXPECT_EQ(head.PointCount(), 3);
    // Odd sizes halve towards zero on both sides.
    head.SetWidth(7);
    head.SetLength(5);
    // The points are centred on the origin with the tip at negative y: length 5 gives -5 / 2 = -2
    // and 5 / 2 = 2, width 7 gives 3 and -3. BuildPoints follows both setters so that it works
    // from the new sizes.
    head.BuildPoints();
    EXPECT_EQ(head.Points[0], QPoint(0, -2));
    EXPECT_EQ(head.Points[1], QPoint(3, 2));
    EXPECT_EQ(head.Points[2], QPoint(-3, 2));
}

TEST(ArrowPaintingTest, RedArrowFillsHeadTailAndLine)
{
    QImage image = WhiteImage(200, 100);
    {
        // The block ends the painter before the image is read; a QPainter must also not outlive
        // the device it paints on.
        QPainter painter(&image);
        TArrowRenderer renderer;
        SetSixes(renderer);
        renderer.Draw(painter, QPoint(25, 50), QPoint(175, 50), Qt::red);
    }
    // The head is centred on the end point: the tip is at x 175 + 3 = 178, the base at x 175 - 3 =
    // 172 with corners at y 47 and 53.
    ExpectPixels(image, {
                            // head vertices and centroid
                            {178, 50, Red()},
                            {172, 53, Red()},
                            {172, 47, Red()},
                            {174, 50, Red()},
                            // beyond the tip and beside the head
                            {180, 50, White()},
                            {175, 45, White()},
                            // tail centre and its bounding square, right and bottom left out
                            {25, 50, Red()},
                            {22, 50, Red()},
                            {25, 53, White()},
                            {20, 50, White()},
                            // the line
                            {100, 50, Red()},
                            {100, 47, White()},
                            {100, 53, White()},
                        });
}

TEST(ArrowPaintingTest, CoincidentPointsPointTheHeadRight)
{
    QImage image = WhiteImage(200, 100);
    {
        QPainter painter(&image);
        TArrowRenderer renderer;  // head 10 by 20, tip 10 beyond the end point
        renderer.Tail.SetSize(6);
        // Equal points give no direction, so pointing right is the rule. A head turned up would
        // colour (100, 41); one turned left would narrow to a tip at x 90 and miss (91, 54).
        renderer.Draw(painter, QPoint(100, 50), QPoint(100, 50), Qt::red);
    }
    ExpectPixels(image, {
                            // tip at (110, 50), base from (90, 45) to (90, 55)
                            {109, 50, Red()},
                            {91, 54, Red()},
                            {112, 50, White()},
                            {100, 41, White()},
                            {88, 50, White()},
                            {100, 59, White()},
                        });
}

TEST(ArrowPaintingTest, EmptyLabelIsAWhiteFramedBoxAboutTheMiddle)
{
    QImage image = WhiteImage(200, 100);
    {
        QPainter painter(&image);
        TLabeledArrowRenderer renderer;
        SetSixes(renderer);
        // The arrow's line runs through (100, 50), yet that pixel must end up white: the box is
        // filled over the line, inside a red frame one pixel thick.
        renderer.Draw(painter, QPoint(25, 50), QPoint(175, 50), Qt::red, QString());
    }
    // m = 2 (pen after the arrow) + 2 (margin): a 16 by 4 box about (100, 50),
    // covering x 92..107 and y 48..51.
    ExpectPixels(image, {
                            {92, 48, Red()},
                            {107, 48, Red()},
                            {92, 51, Red()},
                            {107, 51, Red()},
                            {100, 48, Red()},
                            {100, 51, Red()},
                            {100, 49, White()},
                            {100, 50, White()},
                            {93, 50, White()},
                            {106, 49, White()},
                            {100, 47, White()},
                            {100, 52, White()},
                            {91, 47, White()},
                            {108, 52, White()},
                        });
}

TEST(ArrowPaintingTest, LabelTextWidensTheBoxAndIsWrittenInBlack)
{
    QImage image = WhiteImage(300, 100);
    {
        QPainter painter(&image);
        DrawActionArrow(painter, QPoint(25, 50), QPoint(275, 50), QStringLiteral("WWWW"));
    }
    // The frame lies further out than an empty text's, and text pixels are black or grey.
    EXPECT_EQ(image.pixel(150, 50) == Red(), false);
    // Glyph shapes depend on the font, so one dark pixel near the middle (150, 50) is enough.
    // Testing red and green below 128 leaves out the pure red of the line.
    bool dark = false;
    for (int x = 120; x < 180; ++x)
        for (int y = 35; y < 65; ++y)
            if (qRed(image.pixel(x, y)) < 128 && qGreen(image.pixel(x, y)) < 128)
                dark = true;
    EXPECT_TRUE(dark);
    // Fifty pixels left of the middle the line still shows; a box reaching this far would cover
    // it.
    EXPECT_EQ(image.pixel(100, 50), Red());
}

TEST(ArrowPaintingTest, PaletteItemText)
{
    TColorPalette entry;
    entry.Name = QStringLiteral("Rouge");
    // The index counts from 0 and the shown number from 1; index 31 ignores the entry's name and
    // gives a fixed text.
    EXPECT_EQ(ColorPaletteItemText(entry, 0), QStringLiteral("1. Rouge"));
    EXPECT_EQ(ColorPaletteItemText(entry, 30), QStringLiteral("31. Rouge"));
    EXPECT_EQ(ColorPaletteItemText(entry, 31), QString::fromUtf8("Pas de rétroaction"));
}

TEST(ArrowPaintingTest, PaletteItemSwatchPatternAndFrame)
{
    struct Case
    {
        std::uint8_t Red;
        std::uint8_t Green;
        std::uint8_t Blue;
        bool Pattern;
    };
    // Blue at 1 looks black but is still drawn as a plain colour; the all-zero entry is the one
    // that gets the pattern.
    for (const Case &c : {Case{255, 0, 0, false}, Case{0, 0, 1, false}, Case{0, 0, 0, true}})
    {
        SCOPED_TRACE(testing::Message() << int(c.Red) << "," << int(c.Green) << "," << int(c.Blue));
        QImage image = WhiteImage(130, 24);
        TColorPalette entry;
        entry.Name = QStringLiteral("Test");
        entry.Red = c.Red;
        entry.Green = c.Green;
        entry.Blue = c.Blue;
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            DrawColorPaletteItem(painter, QRect(0, 0, 120, 18), entry, 31);
        }
        // Swatch (3, 3)-(15, 15): black frame on x 3..14 and y 3..14.
        ExpectPixels(image, {
                                {3, 3, Black()},
                                {14, 3, Black()},
                                {3, 14, Black()},
                                {14, 14, Black()},
                                {15, 15, White()},
                                {2, 2, White()},
                            });
        // Inside the frame a pattern pixel is black when x + y is even: (9, 9) sums to 18, while
        // (13, 12) sums to 25 and is white.
        if (c.Pattern)
        {
            // Checkerboard starting black at the swatch's top-left.
            ExpectPixels(image, {
                                    {4, 4, Black()},
                                    {4, 5, White()},
                                    {5, 4, White()},
                                    {5, 5, Black()},
                                    {9, 9, Black()},
                                    {13, 12, White()},
                                });
        }
        else
        {
            const QRgb colour = qRgb(c.Red, c.Green, c.Blue);
            ExpectPixels(image, {{9, 9, colour}, {4, 4, colour}, {13, 13, colour}});
        }
        // The text lies in its rectangle from x 22.
        bool dark = false;
        // Starts right of the swatch, since its black frame and even pure red (qGray 87) would
        // count as dark.
        for (int x = 22; x < 112; ++x)
            for (int y = 2; y < 20; ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    dark = true;
        EXPECT_TRUE(dark);
        // Column 18 lies between swatch and text, column 125 beyond the item's right edge at 120,
        // so neither may be painted at any height.
        for (int y = 0; y < 24; ++y)
        {
            EXPECT_EQ(image.pixel(18, y), White());
            EXPECT_EQ(image.pixel(125, y), White());
        }
    }
}

} // namespace
} // namespace arrow_painting_test
