/*
 * Composes a page by looking up each text slot in constant tables that give its alignment and its
 * corner icon. RenderOledPage draws the dividers first, then goes through the slots, painting the
 * icon before the text so that the text can be shifted by it. The position helpers use the same
 * tables and raise on a slot outside their range. The font helpers set the glyph size in pixels,
 * which keeps the layout independent of the screen's resolution.
 */
#include "editors/OledPageRenderer.h"

#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "bus/Exception.h"
#include "models/OledPicture.h"

#include <QFontMetrics>
#include <QPainter>

#include <array>

namespace {

// 10 points at 92 pixels per inch, rounded as MulDiv rounds.
constexpr int FontPixelSize = (10 * 92 + 36) / 72;
// How far a corner text moves away from its corner's icon.
constexpr int IconOffset = 16;
// On the 128 x 32 page these are x = 64 and y = 16, shared by the dividers and the centred texts.
constexpr int Centre = TOledPicture::Width / 2;
constexpr int Middle = TOledPicture::Height / 2;

enum class TAlign { Start, Centre, End };

struct TTextPlace
{
    TAlign Horizontal;
    TAlign Vertical;
    int IconSlot; // 0: no corner icon
};

// Text slots 0-8: centre left, centre, centre right, bottom left, bottom
// centre, bottom right, top left, top centre, top right.
constexpr std::array<TTextPlace, TOledPicture::TextCount> TextPlaces = {{
    {TAlign::Start, TAlign::Centre, 0},
    {TAlign::Centre, TAlign::Centre, 0},
    {TAlign::End, TAlign::Centre, 0},
    {TAlign::Start, TAlign::End, 3},
    {TAlign::Centre, TAlign::End, 0},
    {TAlign::End, TAlign::End, 4},
    {TAlign::Start, TAlign::Start, 1},
    {TAlign::Centre, TAlign::Start, 0},
    {TAlign::End, TAlign::Start, 2},
}};

// Top row first, then the bottom row, the centre row last.
constexpr std::array<int, TOledPicture::TextCount> DrawingOrder = {6, 7, 8, 3, 4, 5, 0, 1, 2};

// Icon slots 1-4 (index 0 unused).
constexpr std::array<QPoint, TOledPicture::IconCount> IconOrigins = {
    QPoint(0, 0), QPoint(1, 0), QPoint(112, 0), QPoint(1, 17), QPoint(112, 17)};

// Checks the slot before the cast to size_t, where a negative number would turn into a huge index.
const TTextPlace &PlaceOf(int slot)
{
    if (slot < 0 || slot >= TOledPicture::TextCount)
        throw Exception(QStringLiteral("Text slot %1 out of range").arg(slot));
    return TextPlaces[static_cast<size_t>(slot)];
}

} // namespace

QString OledGlassFontName()
{
    const QString defaultName = QLatin1String(DefaultOledGlassFontName);
    if (!ApplicationSettings)
        return defaultName;
    const QString name = ApplicationSettings->ReadStringDefault(QLatin1String(OledGlassFontSettingKey), defaultName);
    // A name of blanks counts as empty and gives the default; any other name is returned
    // untrimmed.
    return name.trimmed().isEmpty() ? defaultName : name;
}

QFont OledGlassFont(const QString &family, bool bold)
{
    QFont font(family);
    font.setPixelSize(FontPixelSize);
    font.setBold(bold);
    // Without antialiasing the glyphs have no grey edge pixels and stay plain white on black.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Start and end alignment keep one pixel free at the side; centred texts ignore the offset. Slot 8
// with width 30 and offset 16 gives x = 128 - 1 - 30 - 16 = 81 and y = 0. A text wider than the
// page gets a negative x when centred: width 200 gives 64 - 100 = -36, which cuts both ends.
QPoint OledTextOrigin(int slot, int width, int height, int offset)
{
    const TTextPlace &place = PlaceOf(slot);
    int x = 0;
    switch (place.Horizontal) {
    case TAlign::Start: x = 1 + offset; break;
    case TAlign::Centre: x = Centre - width / 2; break;
    case TAlign::End: x = TOledPicture::Width - 1 - width - offset; break;
    }
    int y = 0;
    switch (place.Vertical) {
    case TAlign::Start: y = 0; break;
    case TAlign::Centre: y = Middle - height / 2; break;
    case TAlign::End: y = TOledPicture::Height - height; break;
    }
    return {x, y};
}

int OledTextIconSlot(int slot) { return PlaceOf(slot).IconSlot; }

QPoint OledIconOrigin(int iconSlot)
{
    // Slot 0 is refused although the table has an entry for it, because 0 means "no icon" in
    // TTextPlace.
    if (iconSlot < 1 || iconSlot >= TOledPicture::IconCount)
        throw Exception(QStringLiteral("Icon slot %1 out of range").arg(iconSlot));
    return IconOrigins[static_cast<size_t>(iconSlot)];
}

QImage RenderOledPage(const TOledPicture &picture, const QString &family)
{
    QImage canvas(TOledPicture::Width, TOledPicture::Height, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // A pen of width 0 is cosmetic and draws lines one pixel wide.
    painter.setPen(QPen(Qt::white, 0));
    if (picture.HorizontalDivider)
        painter.drawLine(0, Middle, TOledPicture::Width, Middle);
    if (picture.VerticalDivider)
        painter.drawLine(Centre, 0, Centre, TOledPicture::Height);

    const QFont font = OledGlassFont(family, picture.Bold);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Later slots paint over earlier ones, so where texts overlap the centre row stays on top.
    for (const int slot : DrawingOrder) {
        const int iconSlot = OledTextIconSlot(slot);
        int offset = 0;
        if (iconSlot != 0 && !picture.GetIcon(iconSlot).isNull()) {
            painter.drawImage(OledIconOrigin(iconSlot), picture.GetIcon(iconSlot));
            offset = IconOffset;
        }
        const QString text = picture.GetText(slot);
        // Skips only the text; the icon of that corner has already been drawn.
        if (text.isEmpty())
            continue;
        const QPoint origin = OledTextOrigin(slot, metrics.horizontalAdvance(text), metrics.height(), offset);
        // drawText expects the baseline, while the origin is the top of the line box. With height
        // 15 and ascent 12, a bottom text starts at y = 17 and has its baseline at 29.
        painter.drawText(origin.x(), origin.y() + metrics.ascent(), text);
    }
    // Ends painting on the canvas before the image is handed to the caller.
    painter.end();
    return canvas;
}
