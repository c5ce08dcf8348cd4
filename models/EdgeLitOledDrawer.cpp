/*
 * Renders the nine lines of a picture into the picture's own bitmap, entirely within the
 * constructor: the bitmap is settled and blackened first, then the lines are drawn in index order,
 * icons before texts. LineY gives each line its anchor, and the band of the line (top, middle,
 * bottom) decides whether icons and texts hang from it, are centred or stand on it. Texts move
 * sideways past left and right icons and vertically past a centre icon.
 */
#include "EdgeLitOledDrawer.h"

#include "EdgeLitOledPicture.h"

#include "bus/Diagnostics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

namespace {

constexpr int W = OledPictureSize;
constexpr int PixelsPerInch = 92;
constexpr int PointsPerInch = 72;

enum TLineBand { lbTop, lbMiddle, lbBottom };

TLineBand BandOf(int line) { return line < 4 ? lbTop : line == 4 ? lbMiddle : lbBottom; }

// Halved and rounded, halves to the even neighbour.
int Halved(int value) { return static_cast<int>(std::nearbyint(value / 2.0)); }

// Icons hang 2 pixels below a top anchor, stand 2 above a bottom one and are
// centred on the middle line.
int IconY(int line, int anchor, int height)
{
    switch (BandOf(line)) {
    case lbTop: return anchor + 2;
    // An icon 15 pixels high gives 7.5, rounded to the even 8, so its top is at y 56; one 13 high
    // gives 6.5, rounded to 6, and starts at 58.
    case lbMiddle: return 64 - Halved(height);
    case lbBottom: return anchor - height - 2;
    }
    return anchor;
}

void DrawIcons(QPainter &painter, const TEdgeLitOledLine &line, int anchor)
{
    // Refers to the line's images without copying them. A null icon has width 0, so computing its
    // X does no harm before the loop skips it.
    const struct {
        const QImage &Icon;
        int X;
    } icons[] = {
        {line.IconLeft, 2},
        {line.IconCenter, 64 - line.IconCenter.width() / 2},
        {line.IconRight, 126 - line.IconRight.width()},
    };
    for (const auto &icon : icons)
        if (!icon.Icon.isNull())
            painter.drawImage(icon.X, IconY(line.Index, anchor, icon.Icon.height()), icon.Icon);
}

void DrawTexts(QPainter &painter, const TEdgeLitOledLine &line, int anchor)
{
    // Measured with the painter's current font, so the constructor has to set the font before any
    // text is drawn.
    const QFontMetrics metrics(painter.font());
    const int spaceHeight = metrics.height(); // the height of one space
    auto finalY = [&](int base) {
        switch (BandOf(line.Index)) {
        case lbTop: return base;
        case lbMiddle: return base - Halved(spaceHeight);
        case lbBottom: return base - spaceHeight;
        }
        return base;
    };
    // A text at (x, y) has its top-left corner there, so its baseline is
    // ascent pixels lower.
    auto draw = [&](const QString &text, int x, int baseY) {
        if (!text.isEmpty())
            painter.drawText(QPoint(x, finalY(baseY) + metrics.ascent()), text);
    };

    // Leaves 5 free pixels between icon and text. A left icon 16 wide covers x 2 to 17 and its
    // text starts at 23; a right one starts at 110 and its text ends before 105.
    const int leftX = line.IconLeft.isNull() ? 2 : line.IconLeft.width() + 7;
    const int rightWidth = metrics.horizontalAdvance(line.TextRight);
    const int rightX = line.IconRight.isNull() ? 126 - rightWidth : 121 - rightWidth - line.IconRight.width();
    const int centerX = W / 2 - metrics.horizontalAdvance(line.TextCenter) / 2;
    int centerBase = anchor;
    if (!line.IconCenter.isNull()) {
        const int h = line.IconCenter.height();
        if (BandOf(line.Index) == lbTop)
            centerBase = anchor + h + 5;
        else if (BandOf(line.Index) == lbBottom)
            centerBase = anchor - h - 5;
    }
    draw(line.TextLeft, leftX, anchor);
    draw(line.TextCenter, centerX, centerBase);
    draw(line.TextRight, rightX, anchor);
}

} // namespace

int TEdgeLitOledDrawer::LineY(int line)
{
    if (line >= 0 && line <= 3)
        return 16 * line + 2;
    if (line >= 5 && line <= 8)
        return 16 * line;
    return 64;
}

QFont TEdgeLitOledDrawer::OledFont(int pointSize, bool bold)
{
    // Sized in pixels so that the screen's resolution has no influence: 12 points become 12 * 92 /
    // 72 = 15.33, so 15 pixels. The lower limit of 1 is there because Qt refuses a pixel size of 0
    // or less.
    QFont font(GetOledFontName());
    // MulDiv: rounded, halves away from zero.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * PixelsPerInch / double(PointsPerInch)))));
    font.setBold(bold);
    // A one-bit bitmap cannot hold the grey edge pixels of smoothed glyphs.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

TEdgeLitOledDrawer::TEdgeLitOledDrawer(TEdgeLitOledPicture &picture) : m_picture(picture)
{
    QImage &bitmap = m_picture.Bitmap();
    // SetBitmap accepts an image of any size or format, so one that does not fit is replaced in
    // the picture itself. This has to precede the painter, which must not have its image exchanged
    // while it is active.
    if (bitmap.isNull() || bitmap.size() != QSize(W, W) || bitmap.format() != QImage::Format_Mono)
        bitmap = NewOledBitmap();
    QPainter painter(&bitmap);
    painter.fillRect(0, 0, W, W, Qt::black);
    // Fonts exist only in a GUI application; a program without one (a
    // command-line tool, the fuzzers) gets the icons and no texts.
    const bool texts = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (texts)
        painter.setFont(OledFont(m_picture.GetFontSize(), m_picture.Bold));
    else
        qCDebug(lcDebugOutput, "OLED page texts left out: no GUI application");
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setClipRect(0, 0, W, W);
    for (int i = 0; i < TEdgeLitLines::LineCount; ++i) {
        const TEdgeLitOledLine &line = m_picture.Lines().GetLine(i);
        const int anchor = LineY(i);
        if (line.HasIcon())
            DrawIcons(painter, line, anchor);
        if (texts && line.HasText())
            DrawTexts(painter, line, anchor);
    }
}
