// The pictures and pages of the OLED glass panels: the 512-byte memory form
// (four bands of eight rows, one byte per column), the colour test, the
// hexadecimal form of the icons, Clear, the page list and the built-in page
// bitmaps.

#include "ModelKit.h"

#include "bus/Exception.h"
#include "core/ModuleMemory.h"
#include "models/OledPicture.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <array>

namespace oled_picture_test {
namespace {

using namespace kit;

namespace {

using TData = std::array<std::uint8_t, TOledPicture::DataSize>;

// Turns a pixel into a colour number with red in the lowest byte and blue in the third, and drops
// alpha. Orange with R 0xFF, G 0x80, B 0 becomes 0x0080FF, the form ForeColor and BackColor use.
TColorNumber PixelNumber(const QImage &bitmap, int x, int y)
{
    const QRgb rgb = bitmap.pixel(x, y);
    return static_cast<TColorNumber>(qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16);
}

// Checks both directions of the conversion. Bit 0 is the top row of a band, so bytes of 0x01 light
// rows 0, 8, 16 and 24.
TEST(OledPicture, BandsOfEightRowsOneByteAColumn)
{
    TOledPicture picture;
    TData data;
    data.fill(0x01);
    // Starts as a null image, so DataToBitmap has to create the 128 x 32 size itself.
    QImage bitmap;
    picture.DataToBitmap(bitmap, data);
    ASSERT_EQ(bitmap.size(), QSize(128, 32));
    for (int y = 0; y < 32; ++y)
        for (int x : {0, 77, 127})
            EXPECT_EQ(PixelNumber(bitmap, x, y), y % 8 == 0 ? 0xFFFFFFu : 0u) << x << "," << y;

    // Single bits: (byte index, bit) -> pixel.
    struct Case
    {
        int Index;
        int Bit;
        int X;
        int Y;
    };
    // The byte index is band * 128 + x and the row is band * 8 + bit. Index 261 with bit 7 is band
    // 2, x 5, row 23; index 130 with bit 3 is band 1, x 2, row 11.
    for (const Case c : {Case{0, 7, 0, 7}, Case{128 * 2 + 5, 7, 5, 23}, Case{511, 0, 127, 24}, Case{130, 3, 2, 11}}) {
        data.fill(0);
        data[static_cast<size_t>(c.Index)] = static_cast<std::uint8_t>(1 << c.Bit);
        picture.ForeColor = 0x0080FF; // R 0xFF, G 0x80
        picture.BackColor = 0x102030;
        picture.DataToBitmap(bitmap, data);
        EXPECT_EQ(bitmap.pixel(c.X, c.Y), qRgb(0xFF, 0x80, 0x00));
        // The right-hand neighbour must show the background. The remainder wraps x 127 to 0, so
        // the check stays inside the image.
        EXPECT_EQ(PixelNumber(bitmap, (c.X + 1) % 128, c.Y), 0x102030u);
        TData back{};
        // The way back recognises lit pixels by the same ForeColor, so the picture's colours must
        // not change between the two calls.
        picture.BitmapToData(bitmap, back);
        EXPECT_EQ(back, data);
    }
}

// A pixel counts as lit only if it equals ForeColor exactly, here the default white. A difference
// of one unit in a single channel is enough to leave it dark.
TEST(OledPicture, OnlyTheForeColorIsLit)
{
    TOledPicture picture;
    QImage bitmap(128, 32, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    bitmap.setPixel(0, 0, qRgb(255, 255, 255));
    bitmap.setPixel(1, 0, qRgb(254, 255, 255)); // one unit of red less
    bitmap.setPixel(2, 0, qRgb(255, 255, 254));
    TData data{};
    picture.BitmapToData(bitmap, data);
    EXPECT_EQ(data[0], 0x01);
    EXPECT_EQ(data[1], 0x00);
    EXPECT_EQ(data[2], 0x00);

    // A bitmap of another size is cut or filled to 128 x 32 first.
    QImage wide(130, 40, QImage::Format_ARGB32);
    wide.fill(Qt::white);
    // The bitmap is passed by reference and is itself brought to 128 x 32, as the size check
    // shows.
    picture.BitmapToData(wide, data);
    EXPECT_EQ(wide.size(), QSize(128, 32));
    EXPECT_EQ(data[511], 0xFF);
    QImage small(10, 10, QImage::Format_Indexed8);
    small.setColorTable({qRgb(255, 255, 255)});
    small.fill(0);
    // The 10 x 10 white area lights columns 0 to 9 and the added area stays dark. In the second
    // band only rows 8 and 9 are white, which gives 0x03 for column 9.
    picture.BitmapToData(small, data);
    EXPECT_EQ(data[9], 0xFF);
    EXPECT_EQ(data[10], 0x00);
    EXPECT_EQ(data[128 + 9], 0x03);
}

TEST(OledPicture, MemoryRoundTripAndRange)
{
    TModuleMemory memory;
    memory.SetSize(1200);
    // The factor 37 is odd, so the bytes repeat only after 256 steps and data read from a slightly
    // wrong offset would be noticed.
    for (int i = 0; i < 1200; ++i)
        memory.SetByte(i, static_cast<std::uint8_t>(i * 37 + 11));
    TOledPicture picture;
    picture.LoadFromData(memory, 100);
    TModuleMemory copy;
    copy.SetSize(1200);
    picture.SaveToData(copy, 600);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(copy.GetByte(600 + i), memory.GetByte(100 + i)) << i;
    // The bytes on either side of 600 to 1111 still hold the 0xFF of a fresh memory, so nothing
    // was written outside the picture.
    EXPECT_EQ(copy.GetByte(599), 0xFF);
    EXPECT_EQ(copy.GetByte(1112), 0xFF);

    // Out of the image: an error and nothing changed.
    const QImage before = picture.Bitmap();
    // 1000 + 512 = 1512 exceeds the 1200 bytes. The range is checked before the bitmap is touched.
    EXPECT_THROW(picture.LoadFromData(memory, 1000), Exception);
    EXPECT_EQ(picture.Bitmap(), before);
    // Byte 1000 was written above from source byte 500, which is 500 * 37 + 11 modulo 256 = 0x4F.
    // An all-white picture would write 0xFF there, so even a partial save would show.
    const std::uint8_t kept = copy.GetByte(1000);
    picture.Bitmap().fill(Qt::white);
    EXPECT_THROW(picture.SaveToData(copy, 1000), Exception);
    EXPECT_EQ(copy.GetByte(1000), kept);
}

// The two white pixels are placed asymmetrically, so an icon that comes back mirrored or upside
// down does not compare equal.
QImage SampleIcon()
{
    QImage icon(6, 5, QImage::Format_RGB32);
    icon.fill(Qt::black);
    icon.setPixel(1, 2, qRgb(255, 255, 255));
    icon.setPixel(5, 4, qRgb(255, 255, 255));
    return icon;
}

TEST(OledPicture, IconsAsHexadecimalBitmapFiles)
{
    TOledPicture picture;
    EXPECT_EQ(picture.GetIconHex(1), QString()); // an empty icon
    picture.GetIcon(2) = SampleIcon();
    const QString hex = picture.GetIconHex(2);
    EXPECT_TRUE(hex.startsWith(QStringLiteral("424D"))) << hex.left(8).toStdString(); // "BM"
    EXPECT_EQ(hex, hex.toUpper());

    // Back, with an odd last character ignored.
    picture.SetIconHex(3, hex + QLatin1Char('7'));
    // QImage treats images of different formats as unequal, and the reader may choose another one,
    // so the format is aligned first.
    EXPECT_EQ(picture.GetIcon(3).convertToFormat(QImage::Format_RGB32), SampleIcon());
    // An empty text changes nothing.
    picture.SetIconHex(3, QString());
    EXPECT_FALSE(picture.GetIcon(3).isNull());

    // A pair that is not hexadecimal is the byte 2: in the file's size field
    // it leaves a file the reader still takes; as the "BM" mark it breaks it.
    QString damaged = hex;
    // Characters 4 and 5 are the third byte of the file, just after the "BM" mark.
    damaged.replace(4, 2, QStringLiteral("zz"));
    picture.SetIconHex(4, damaged);
    EXPECT_EQ(picture.GetIcon(4).convertToFormat(QImage::Format_RGB32), SampleIcon());
    QString broken = hex;
    broken.replace(0, 2, QStringLiteral("G1"));
    // The slot is filled first, so that the failed call can be seen to leave its content alone.
    picture.GetIcon(1) = SampleIcon();
    EXPECT_THROW(picture.SetIconHex(1, broken), Exception);
    EXPECT_FALSE(picture.GetIcon(1).isNull()); // the old icon stays
    // Icon slots run from 0 to 4 and text slots from 0 to 8, so both calls are one past the end.
    EXPECT_THROW(picture.SetIconHex(5, hex), Exception);
    EXPECT_THROW(picture.GetText(9), Exception);
}

// Clear empties the texts and icons and resets the three layout flags. Every slot is filled
// beforehand where it matters, so a loop that stops short would be caught.
TEST(OledPicture, ClearKeepsTheBitmapAndColours)
{
    TOledPicture picture;
    picture.Bitmap() = LoadOledPageBitmap(QStringLiteral("OLED_PAGE2"));
    picture.ForeColor = 0x00FF00;
    picture.BackColor = 0x000010;
    for (int slot = 0; slot < TOledPicture::TextCount; ++slot)
        picture.SetText(slot, QStringLiteral("T%1").arg(slot));
    picture.GetIcon(0) = SampleIcon();
    picture.GetIcon(4) = SampleIcon();
    picture.Bold = picture.HorizontalDivider = picture.VerticalDivider = true;
    picture.Clear();
    for (int slot = 0; slot < TOledPicture::TextCount; ++slot)
        EXPECT_EQ(picture.GetText(slot), QString());
    for (int slot = 0; slot < TOledPicture::IconCount; ++slot)
        EXPECT_TRUE(picture.GetIcon(slot).isNull());
    EXPECT_FALSE(picture.Bold || picture.HorizontalDivider || picture.VerticalDivider);
    EXPECT_EQ(picture.Bitmap(), LoadOledPageBitmap(QStringLiteral("OLED_PAGE2")));
    EXPECT_EQ(picture.ForeColor, 0x00FF00u);
    EXPECT_EQ(picture.BackColor, 0x000010u);
}

TEST(OledPages, ExchangeMovesPicturesAndFlags)
{
    TOledPages pages(8);
    ASSERT_EQ(pages.GetCount(), 8);
    TOledPage &first = pages.GetPage(1);
    first.Visible = true;
    first.ShowMemo = true;
    first.HasReceivedData = true;
    first.Picture().SetText(1, QStringLiteral("Salon"));
    pages.Exchange(1, 6);
    // The page objects themselves change places, so a reference taken before the exchange follows
    // its page to the new index.
    EXPECT_EQ(&pages.GetPage(6), &first);
    EXPECT_FALSE(pages.GetPage(1).Visible);
    EXPECT_EQ(pages.GetPage(6).Picture().GetText(1), QStringLiteral("Salon"));
    EXPECT_THROW(pages.Exchange(0, 8), Exception);
    EXPECT_THROW(pages.GetPage(-1), Exception);

    // first is now page 6. Clearing a page resets its memo flag and its picture's texts but leaves
    // its visibility as it was.
    first.Clear();
    EXPECT_FALSE(first.ShowMemo);
    EXPECT_TRUE(first.Visible);
    EXPECT_EQ(first.Picture().GetText(1), QString());
}

// The built-in bitmaps are fixed bytes: white labels in the four corners,
// the same on every machine.
TEST(OledPages, BuiltInPageBitmaps)
{
    TOledPicture picture;
    // One hash runs over the 512-byte forms of all eight pages in order, so a changed pixel or two
    // swapped pages alter the result.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int page = 1; page <= 8; ++page) {
        QImage bitmap = LoadOledPageBitmap(QStringLiteral("OLED_PAGE%1").arg(page));
        TData data{};
        picture.BitmapToData(bitmap, data);
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(data.data()), data.size()));
        // Something in each corner band, nothing in the middle bands.
        int top = 0;
        int bottom = 0;
        int middle = 0;
        for (int x = 0; x < 128; ++x) {
            // Counts the columns that have at least one lit pixel in the top band. The bottom band
            // starts at byte 3 * 128 = 384.
            top += data[static_cast<size_t>(x)] != 0;
            bottom += data[static_cast<size_t>(384 + x)] != 0;
            // Adds up the bytes of bands 1 and 2, so the sum is zero only if both are completely
            // dark.
            middle += data[static_cast<size_t>(128 + x)] | data[static_cast<size_t>(256 + x)];
        }
        EXPECT_GT(top, 40);
        EXPECT_GT(bottom, 40);
        EXPECT_EQ(middle, 0);
        EXPECT_NE(data[1], 0) << "top left label";
        EXPECT_NE(data[126], 0) << "top right label";
    }
    EXPECT_EQ(hash.result().toHex().toStdString(), "a4084cec2916ce6f511e47bc3a6e78176a37699b");
    // With the environment variable set, the bitmaps are also written as PNG files at four times
    // their size, to be looked at. Without it nothing is written, and no check depends on this
    // step.
    if (const QByteArray folder = qgetenv("TARNWELL_OLED_PNG_DIR"); !folder.isEmpty())
        for (int page = 1; page <= 8; ++page)
            LoadOledPageBitmap(QStringLiteral("OLED_PAGE%1").arg(page))
                .scaled(512, 128)
                .save(QString::fromLocal8Bit(folder) + QStringLiteral("/OLED_PAGE%1.png").arg(page));
    // The name must match exactly: numbers outside 1 to 8, a leading zero, lower case and an empty
    // name are all refused with an exception.
    for (const char *name : {"OLED_PAGE0", "OLED_PAGE9", "OLED_PAGE01", "oled_page1", ""})
        EXPECT_THROW(LoadOledPageBitmap(QString::fromLatin1(name)), Exception) << name;
}

} // namespace

} // namespace
} // namespace oled_picture_test
