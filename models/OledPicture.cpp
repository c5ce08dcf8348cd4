/*
 * Converts OLED pictures between the forms they are held in: an image that can be drawn on, the
 * packed one-bit bytes in module memory, and the BMP files written as hexadecimal text that icons
 * use. A picture loads and saves its pixels through the two band conversions, which rest on its
 * fore and back colours, while its texts, icons and divider flags stay outside the memory bytes.
 * Pages own one picture each, and the page list hands them out and swaps them by index. The last
 * part draws the built-in start pictures from a small pixel font.
 */
#include "models/OledPicture.h"

#include "bus/Exception.h"
#include "core/ModuleMemory.h"

#include <QBuffer>
#include <QByteArray>
#include <utility>

const std::array<const char *, TOledPicture::TextCount> OledTextNames = {
    "TextCenterLeft", "TextCenter",  "TextCenterRight", "TextBottomLeft", "TextBottomCenter",
    "TextBottomRight", "TextTopLeft", "TextTopCenter",   "TextTopRight",
};

const std::array<const char *, TOledPicture::IconCount> OledIconNames = {
    "", "LcdTopLeft", "LcdTopRight", "LcdBottomLeft", "LcdBottomRight",
};

namespace {

// One data byte holds eight pixels stacked vertically, so 32 rows make 4 bands of 128 bytes, 512
// in all.
constexpr int BandHeight = 8;
// A pair of characters that is not hexadecimal reads as this byte.
constexpr char NotHexByte = 2;

// 0-15, or -1 for a character that is no hexadecimal digit.
int HexDigit(QChar c)
{
    // A character outside Latin-1 becomes 0 here, matches none of the ranges and gives -1.
    const char latin = c.toLatin1();
    if (latin >= '0' && latin <= '9')
        return latin - '0';
    if (latin >= 'a' && latin <= 'f')
        return latin - 'a' + 10;
    if (latin >= 'A' && latin <= 'F')
        return latin - 'A' + 10;
    return -1;
}

// A colour number keeps red in its lowest byte, where QRgb keeps blue: 0x0080FF gives red 255,
// green 128, blue 0. Bits above the low 24 are dropped.
QRgb ToRgb(TColorNumber color)
{
    return qRgb(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF), static_cast<int>(color >> 16 & 0xFF));
}

TColorNumber ToColorNumber(QRgb rgb)
{
    return static_cast<TColorNumber>(qRed(rgb)) | static_cast<TColorNumber>(qGreen(rgb)) << 8 |
           static_cast<TColorNumber>(qBlue(rgb)) << 16;
}

QImage NewBitmap(TColorNumber background)
{
    QImage bitmap(TOledPicture::Width, TOledPicture::Height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill has to come before any drawing.
    bitmap.fill(ToRgb(background));
    return bitmap;
}

// Makes Bitmap 128 x 32 in the picture's pixel format, keeping what fits.
void Resize(QImage &bitmap, TColorNumber background)
{
    if (bitmap.width() == TOledPicture::Width && bitmap.height() == TOledPicture::Height &&
        bitmap.format() == QImage::Format_RGB32)
        return;
    // The source is cropped or padded from its top left corner, not scaled. A null image has no
    // pixels to copy and becomes plain background.
    QImage sized = NewBitmap(background);
    const QImage source = bitmap.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < std::min(source.height(), TOledPicture::Height); ++y)
        for (int x = 0; x < std::min(source.width(), TOledPicture::Width); ++x)
            sized.setPixel(x, y, source.pixel(x, y));
    bitmap = std::move(sized);
}

} // namespace

// TOledPicture

TOledPicture::TOledPicture()
{
    static const QImage black = NewBitmap(0);
    m_bitmap = black; // shared until first drawn on
}

// Byte band * 128 + x covers column x of a band, its lowest bit being the top pixel. For example,
// bit 3 of byte 130 is band 1, column 2, so the pixel at x 2, y 8 + 3 = 11. Clear bits keep the
// background.
void TOledPicture::DataToBitmap(QImage &bitmap, std::span<const std::uint8_t, DataSize> data) const
{
    bitmap = NewBitmap(BackColor);
    const QRgb lit = ToRgb(ForeColor);
    for (int band = 0; band < Height / BandHeight; ++band)
        for (int x = 0; x < Width; ++x) {
            const std::uint8_t bits = data[static_cast<size_t>(band * Width + x)];
            for (int k = 0; k < BandHeight; ++k)
                if (bits >> k & 1)
                    bitmap.setPixel(x, band * BandHeight + k, lit);
        }
}

// The reverse of DataToBitmap. A pixel counts as lit just when it equals ForeColor exactly; every
// other colour, however close, is stored as 0. The image passed in is itself brought to size
// first.
void TOledPicture::BitmapToData(QImage &bitmap, std::span<std::uint8_t, DataSize> data) const
{
    Resize(bitmap, BackColor);
    // ToColorNumber returns 24 bits, so higher bits left in ForeColor would make the comparison
    // fail for every pixel.
    const TColorNumber lit = ForeColor & 0xFFFFFF;
    for (int band = 0; band < Height / BandHeight; ++band)
        for (int x = 0; x < Width; ++x) {
            std::uint8_t bits = 0;
            for (int k = 0; k < BandHeight; ++k)
                if (ToColorNumber(bitmap.pixel(x, band * BandHeight + k)) == lit)
                    bits |= static_cast<std::uint8_t>(1u << k);
            data[static_cast<size_t>(band * Width + x)] = bits;
        }
}

void TOledPicture::LoadFromData(const TModuleMemory &memory, int address)
{
    std::array<std::uint8_t, DataSize> data{};
    // Both ends first: a range that does not fit raises before anything changes.
    memory.GetByte(address);
    memory.GetByte(address + DataSize - 1);
    // The 512 bytes are one picture, as SaveToData writes them.
    memory.DeclareValue(address, DataSize);
    for (int i = 0; i < DataSize; ++i)
        data[static_cast<size_t>(i)] = memory.GetByte(address + i);
    // The bytes carry no colours: the picture is drawn in the current ForeColor and BackColor.
    DataToBitmap(m_bitmap, data);
}

void TOledPicture::SaveToData(TModuleMemory &memory, int address)
{
    // Both ends are read for their range check alone, before the bitmap is resized or a byte is
    // written.
    memory.GetByte(address);
    memory.GetByte(address + DataSize - 1);
    std::array<std::uint8_t, DataSize> data{};
    BitmapToData(m_bitmap, data);
    memory.WriteBytes(address, data);
}

void TOledPicture::CheckTextSlot(int slot) const
{
    if (slot < 0 || slot >= TextCount)
        throw Exception(QStringLiteral("OLED text slot %1 is outside 0..%2").arg(slot).arg(TextCount - 1));
}

void TOledPicture::CheckIconSlot(int slot) const
{
    if (slot < 0 || slot >= IconCount)
        throw Exception(QStringLiteral("OLED icon slot %1 is outside 0..%2").arg(slot).arg(IconCount - 1));
}

QString TOledPicture::GetText(int slot) const
{
    CheckTextSlot(slot);
    return m_texts[static_cast<size_t>(slot)];
}

void TOledPicture::SetText(int slot, const QString &text)
{
    CheckTextSlot(slot);
    m_texts[static_cast<size_t>(slot)] = text;
}

QImage &TOledPicture::GetIcon(int slot)
{
    CheckIconSlot(slot);
    return m_icons[static_cast<size_t>(slot)];
}

const QImage &TOledPicture::GetIcon(int slot) const
{
    CheckIconSlot(slot);
    return m_icons[static_cast<size_t>(slot)];
}

QString TOledPicture::GetIconHex(int slot) const
{
    return BitmapToHexText(GetIcon(slot));
}

void TOledPicture::SetIconHex(int slot, const QString &text)
{
    CheckIconSlot(slot);
    // Empty text leaves the slot's icon as it is. Text that fails to decode throws before the
    // assignment, so the old icon survives then too.
    if (!text.isEmpty())
        m_icons[static_cast<size_t>(slot)] = HexTextToBitmap(text);
}

// Gives two upper-case digits for each byte of a complete BMP file, header included, so the text
// begins with 424D. A null image gives empty text, which HexTextToBitmap turns back into a null
// image.
QString BitmapToHexText(const QImage &image)
{
    if (image.isNull())
        return QString();
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        throw Exception(QStringLiteral("An icon could not be saved as a bitmap"));
    return QString::fromLatin1(file.toHex().toUpper());
}

QImage HexTextToBitmap(const QString &text)
{
    if (text.isEmpty())
        return QImage();
    QByteArray file;
    file.reserve(text.size() / 2);
    // Digits are taken in pairs, and an odd last character is ignored.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        // A bad pair still yields one byte, so the bytes after it keep their offsets: "4D" gives 4
        // * 16 + 13 = 77, "4G" gives NotHexByte. Whether the result is still a bitmap is left to
        // the loader below.
        file.append(high < 0 || low < 0 ? NotHexByte : static_cast<char>(high * 16 + low));
    }
    QImage image;
    if (!image.loadFromData(file, "BMP"))
        throw Exception(QStringLiteral("An icon is not a valid bitmap"));
    return image;
}

// The drawn bitmap and the two colours are not touched.
void TOledPicture::Clear()
{
    for (QString &text : m_texts)
        text.clear();
    for (QImage &icon : m_icons)
        icon = QImage();
    Bold = false;
    HorizontalDivider = false;
    VerticalDivider = false;
}

// TOledPage

TOledPage::TOledPage() : m_picture(std::make_unique<TOledPicture>())
{
}

void TOledPage::Clear()
{
    m_picture->Clear();
    ShowMemo = false;
}

// TOledPages

TOledPages::TOledPages(int count)
{
    for (int i = 0; i < count; ++i)
        m_pages.push_back(std::make_unique<TOledPage>());
}

// The list being const does not make its pages const: the caller gets a page it can change.
TOledPage &TOledPages::GetPage(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("OLED page index %1 is outside 0..%2").arg(index).arg(GetCount() - 1));
    return *m_pages[static_cast<size_t>(index)];
}

void TOledPages::Exchange(int index1, int index2)
{
    // These two calls only check the indexes, so a bad one throws before anything moves.
    GetPage(index1);
    GetPage(index2);
    // Only the pointers change places. A reference obtained earlier from GetPage stays valid and
    // follows its page to the new index.
    std::swap(m_pages[static_cast<size_t>(index1)], m_pages[static_cast<size_t>(index2)]);
}

// The built-in page bitmaps

namespace {

// A 5 x 7 pixel font of the characters the labels use; each row's five
// bits from the left, the top row first.
struct TGlyph
{
    char Char;
    std::uint8_t Rows[7];
};

// The blank must stay at index 5, because GlyphOf falls back to that position; add new characters
// after it.
constexpr TGlyph Glyphs[] = {
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'h', {0b10000, 0b10000, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001}},
    {'a', {0b00000, 0b00000, 0b01110, 0b00001, 0b01111, 0b10001, 0b01111}},
    {'n', {0b00000, 0b00000, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
};
constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
// Bold: every stroke one pixel wider; one blank column between characters.
constexpr int Advance = GlyphWidth + 2;
constexpr int Margin = 1;

const TGlyph &GlyphOf(char c)
{
    for (const TGlyph &glyph : Glyphs)
        if (glyph.Char == c)
            return glyph;
    return Glyphs[5]; // blank
}

int TextWidth(const QString &text)
{
    // The last character needs no blank column after it: "Chan. 1" has 7 characters, so 7 * 7 - 1
    // = 48 pixels.
    return static_cast<int>(text.size()) * Advance - 1;
}

void DrawText(QImage &bitmap, const QString &text, int left, int top)
{
    const QRgb lit = qRgb(255, 255, 255);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const TGlyph &glyph = GlyphOf(text[i].toLatin1());
        const int x0 = left + static_cast<int>(i) * Advance;
        for (int row = 0; row < GlyphHeight; ++row)
            for (int col = 0; col < GlyphWidth; ++col)
                if (glyph.Rows[row] >> (GlyphWidth - 1 - col) & 1) {
                    bitmap.setPixel(x0 + col, top + row, lit);
                    // The second pixel makes the stroke bold, so a glyph covers 6 columns of its
                    // 7.
                    bitmap.setPixel(x0 + col + 1, top + row, lit);
                }
    }
}

QString Label(int number)
{
    return QStringLiteral("Chan. %1").arg(number);
}

} // namespace

QImage LoadOledPageBitmap(const QString &resourceName)
{
    static const QString Prefix = QStringLiteral("OLED_PAGE");
    bool ok = false;
    const int page = resourceName.startsWith(Prefix) ? resourceName.mid(Prefix.size()).toInt(&ok) : 0;
    // Comparing with the rebuilt name rejects other spellings of a valid number, such as
    // OLED_PAGE01, which also parses as 1.
    if (!ok || page < 1 || page > 8 || resourceName != Prefix + QString::number(page))
        throw Exception(QStringLiteral("No built-in OLED page bitmap named %1").arg(resourceName));
    // Every panel starts with the same eight pictures: each is drawn once
    // and handed out shared (a QImage copies its pixels on the first write).
    static const std::array<QImage, 8> pictures = [] {
        std::array<QImage, 8> drawn;
        // 32 - 1 - 7 = 24, so the lower labels fill rows 24-30 and leave one row free.
        const int bottom = TOledPicture::Height - Margin - GlyphHeight;
        // A 48-pixel label starts at 128 - 1 - 48 = 79 and ends at column 126. The width is
        // measured for each label, since "Chan. 10" is one character longer.
        const auto right = [](const QString &text) { return TOledPicture::Width - Margin - TextWidth(text); };
        for (int n = 0; n < 8; ++n) {
            QImage bitmap = NewBitmap(0);
            // The numbers run clockwise from the top left: page 3 (n = 2) shows 9 and 10 above, 12
            // and 11 below.
            DrawText(bitmap, Label(4 * n + 1), Margin, Margin);
            DrawText(bitmap, Label(4 * n + 2), right(Label(4 * n + 2)), Margin);
            DrawText(bitmap, Label(4 * n + 3), right(Label(4 * n + 3)), bottom);
            DrawText(bitmap, Label(4 * n + 4), Margin, bottom);
            drawn[static_cast<size_t>(n)] = std::move(bitmap);
        }
        return drawn;
    }();
    return pictures[static_cast<size_t>(page - 1)];
}
