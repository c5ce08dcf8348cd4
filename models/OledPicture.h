#pragma once

// The display pages of the OLED glass panels. A page shows a 128 x 32
// one-bit picture; TOledPicture keeps it as a bitmap together with what the
// page editor composes it from (nine texts, corner icons, bold text, two
// divider lines), TOledPage adds the page's flags and TOledPages is a
// panel's owning list of pages.
//
// Memory form (512 bytes): four bands of eight pixel rows, 128 bytes each,
// one byte per column: byte band x 128 + column, bit k (k = 0 the least
// significant) is the pixel (column, band x 8 + k); a set bit is lit.
//
// Only the bitmap reaches module memory; texts, icons and flags live in the
// project file (text slots under OledTextNames, icon slots 1-4 under
// OledIconNames as the hexadecimal form of the icon's BMP file).

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TModuleMemory;

// A colour number: R + G x 256 + B x 65536.
using TColorNumber = std::uint32_t;

class TOledPicture
{
public:
    static constexpr int Width = 128;
    static constexpr int Height = 32;
    static constexpr int DataSize = 512;
    static constexpr int TextCount = 9;
    static constexpr int IconCount = 5;

    TOledPicture();

    // The page as shown.
    QImage &Bitmap() { return m_bitmap; }
    const QImage &Bitmap() const { return m_bitmap; }

    TColorNumber ForeColor = 0xFFFFFF;
    TColorNumber BackColor = 0;
    bool Bold = false;
    bool HorizontalDivider = false;
    bool VerticalDivider = false;

    // Makes Bitmap 128 x 32 and paints it from Data: ForeColor for a set
    // bit, BackColor for a clear one.
    void DataToBitmap(QImage &bitmap, std::span<const std::uint8_t, DataSize> data) const;
    // Makes Bitmap 128 x 32 (what lies outside is cut, what is missing
    // BackColor) and sets a bit exactly where the pixel is ForeColor.
    void BitmapToData(QImage &bitmap, std::span<std::uint8_t, DataSize> data) const;
    // The 512 bytes at Address of the working image, one value (read) and
    // one field (written); both raise the image's range error when they do
    // not fit, changing nothing.
    void LoadFromData(const TModuleMemory &memory, int address);
    void SaveToData(TModuleMemory &memory, int address);

    // Slots 0-8 (OledTextNames); raise an Exception outside them.
    QString GetText(int slot) const;
    void SetText(int slot, const QString &text);
    // Slot 1 top left, 2 top right, 3 bottom left, 4 bottom right; slot 0
    // is not stored. Raise an Exception outside 0-4.
    QImage &GetIcon(int slot);
    const QImage &GetIcon(int slot) const;
    // The BMP file of the icon as upper-case hexadecimal digits; an empty
    // icon gives an empty text.
    QString GetIconHex(int slot) const;
    // An empty text changes nothing. Otherwise pairs of characters from the
    // start (an odd last one is ignored), a pair that is not hexadecimal
    // read as 2, are the BMP file of the new icon; one that is no picture
    // raises an Exception and keeps the icon.
    void SetIconHex(int slot, const QString &text);

    // Empties texts and icons, clears Bold and the dividers; the bitmap and
    // the colours stay.
    void Clear();

private:
    void CheckTextSlot(int slot) const;
    void CheckIconSlot(int slot) const;

    QImage m_bitmap;
    std::array<QString, TextCount> m_texts;
    std::array<QImage, IconCount> m_icons;
};

// Project-file names of the text slots 0-8 and of the icon slots 1-4 (index 0 unused).
extern const std::array<const char *, TOledPicture::TextCount> OledTextNames;
extern const std::array<const char *, TOledPicture::IconCount> OledIconNames;

class TOledPage
{
public:
    TOledPage();

    TOledPicture &Picture() { return *m_picture; }
    const TOledPicture &Picture() const { return *m_picture; }

    // "La page est visible"
    bool Visible = false;
    // "Montrer aussi le texte mémo"
    bool ShowMemo = false;
    // The picture bytes in module memory are valid: read from the module or
    // written to it.
    bool HasReceivedData = false;

    // The picture's Clear and ShowMemo false.
    void Clear();

private:
    std::unique_ptr<TOledPicture> m_picture;
};

class TOledPages
{
public:
    explicit TOledPages(int count);

    int GetCount() const { return static_cast<int>(m_pages.size()); }
    // Raises an Exception outside the list.
    TOledPage &GetPage(int index) const;
    // The pages change places with their pictures and flags.
    void Exchange(int index1, int index2);

private:
    std::vector<std::unique_ptr<TOledPage>> m_pages;
};

// The hexadecimal form of a picture: its BMP file, two upper-case
// hexadecimal digits a byte; an empty text for a null image. Raises an
// Exception when the image cannot be stored.
QString BitmapToHexText(const QImage &image);
// The inverse: pairs of characters from the start (an odd last one is
// ignored), a pair that is not hexadecimal read as the byte 2; an empty
// text gives a null image. Raises an Exception for bytes that are no BMP file.
QImage HexTextToBitmap(const QString &text);

// The built-in page bitmaps "OLED_PAGE1" .. "OLED_PAGE8": white on black,
// the labels "Chan. 4n+1" top left, "Chan. 4n+2" top right, "Chan. 4n+3"
// bottom right and "Chan. 4n+4" bottom left of page n (0-based) in the
// program's own bold pixel font, the same on every machine. Raises an
// Exception for any other name.
QImage LoadOledPageBitmap(const QString &resourceName);
