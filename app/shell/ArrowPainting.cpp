/*
 * Paints a straight arrow with a triangular head, a round tail and an optional text box at its
 * middle, and separately the colour entries of a palette list. The head is laid out around (0, 0)
 * and then rotated and moved onto the arrow's end, while the tail needs no rotation. Pen and brush
 * are passed on through the painter: the label takes its padding and fill style from what the
 * arrow drawing left there, so the arrow must come first. None of these functions saves or
 * restores the painter's state.
 */
#include "app/shell/ArrowPainting.h"

#include "core/ColorPalette.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace
{

// The rectangle a bounding box (left, top)-(right, bottom) covers when its right
// and bottom edges are left out, as QPainter's outlined rectangle with a 1-pixel pen.
QRect OutlineRect(int left, int top, int right, int bottom)
{
    // From left 10 to right 20 the width is 9, and the 1-pixel outline then covers columns 10 to
    // 19.
    return QRect(left, top, right - left - 1, bottom - top - 1);
}

void SetPen(QPainter &painter, const QColor &color, int width)
{
    QPen pen(color);
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
}

// Integer halving towards zero.
int Half(int value)
{
    return value / 2;
}

} // namespace

TArrowShape::TArrowShape(int pointCount)
    : Points(static_cast<std::size_t>(pointCount))
{
}

void TArrowShape::Draw(QPainter &painter, QPoint origin, double angle)
{
    // The points are rebuilt at each draw, so a size changed since the last one takes effect.
    BuildPoints();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    QPolygon polygon;
    polygon.reserve(PointCount());
    for (const QPoint &p : Points)
    {
        // nearbyint: halves go to the even neighbour under the default rounding mode.
        const int x = static_cast<int>(std::nearbyint(c * p.x() - s * p.y())) + origin.x();
        const int y = static_cast<int>(std::nearbyint(s * p.x() + c * p.y())) + origin.y();
        polygon << QPoint(x, y);
    }
    painter.drawPolygon(polygon);
}

TArrowHead::TArrowHead()
    : TArrowShape(3)
{
}

void TArrowHead::BuildPoints()
{
    // Unrotated, the tip points up; length and width 6 give (0, -3), (3, 3) and (-3, 3). The
    // origin lies halfway along the head, so the tip reaches 3 pixels past the arrow's end.
    Points[0] = QPoint(0, Half(-FLength));
    Points[1] = QPoint(Half(FWidth), Half(FLength));
    Points[2] = QPoint(Half(-FWidth), Half(FLength));
}

TArrowTail::TArrowTail()
    : TArrowShape(0)
{
}

void TArrowTail::Draw(QPainter &painter, QPoint origin, double)
{
    const int h = Half(FSize);
    painter.drawEllipse(OutlineRect(origin.x() - h, origin.y() - h, origin.x() + h, origin.y() + h));
}

void TArrowRenderer::Draw(QPainter &painter, QPoint from, QPoint to, const QColor &color)
{
    // atan2 measures from the x axis but the unrotated head points up, hence the added quarter
    // turn.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double angle = std::atan2(static_cast<double>(to.y() - from.y()), static_cast<double>(to.x() - from.x())) + QuarterTurn;
    SetPen(painter, color, 1);
    painter.setBrush(QBrush(color, Qt::SolidPattern));
    Head.Draw(painter, to, angle);
    Tail.Draw(painter, from, angle);
    SetPen(painter, color, 2);
    painter.drawLine(from, to);
}

void TArrowLabel::Draw(QPainter &painter, QPoint centre, const QColor &color, const QString &text)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Read before the pen is replaced below: after an arrow the width is still the 2 of its line,
    // which widens the box.
    const int m = painter.pen().width() + Margin;
    SetPen(painter, color, 1);
    // Only the colour changes. The solid style left by the arrow makes the box opaque and hides
    // the line behind the text.
    QBrush brush = painter.brush();
    brush.setColor(Qt::white);
    painter.setBrush(brush);

    // An empty text measures nothing, so its box shrinks to the frame's margins.
    const QFontMetrics metrics(painter.font());
    const int textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    const int textHeight = text.isEmpty() ? 0 : metrics.height();
    const int left = centre.x() - Half(textWidth);
    const int right = centre.x() + Half(textWidth);
    const int top = centre.y() - Half(textHeight);
    const int bottom = centre.y() + Half(textHeight);

    painter.drawRect(OutlineRect(left - (m + 4), top - (m - 2), right + (m + 4), bottom + (m - 2)));

    SetPen(painter, Qt::black, 1);
    // The extra width and TextDontClip keep the text whole although halving an odd size drops a
    // pixel: a width of 41 spans only 40 between left and right.
    painter.drawText(QRect(left - 1, top - 1, textWidth + metrics.maxWidth() + 2, metrics.height() + 2),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    SetPen(painter, color, 1);
}

void TLabeledArrowRenderer::Draw(QPainter &painter, QPoint from, QPoint to, const QColor &color, const QString &text)
{
    TArrowRenderer::Draw(painter, from, to, color);
    Label.Draw(painter, QPoint(Half(from.x() + to.x()), Half(from.y() + to.y())), color, text);
}

void DrawActionArrow(QPainter &painter, QPoint from, QPoint to, const QString &text)
{
    TLabeledArrowRenderer renderer;
    renderer.Head.SetWidth(6);
    renderer.Head.SetLength(6);
    renderer.Tail.SetSize(6);
    renderer.Draw(painter, from, to, Qt::red, text);
}

QString ColorPaletteItemText(const TColorPalette &entry, int index)
{
    // This index ignores the entry's name; the others count from one, so index 0 gives "1. " and
    // the name.
    if (index == 31)
        return QCoreApplication::translate("ArrowPainting", "Pas de rétroaction");
    return QStringLiteral("%1. %2").arg(index + 1).arg(entry.Name);
}

void DrawColorPaletteItem(QPainter &painter, const QRect &rect, const TColorPalette &entry, int index)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The text keeps the colour the caller chose (highlighted rows write in another colour).
    const QColor textColor = painter.pen().color();
    const int l = rect.left();
    const int t = rect.top();
    const int b = rect.top() + rect.height();

    // Swatch from (l + 3, t + 3) to (l + 15, b - 3), right and bottom edges left out.
    const int sl = l + 3;
    const int st = t + 3;
    const int sr = l + 15;
    // b is one past the last row, unlike QRect::bottom(): a cell 20 high at top 0 has swatch rows
    // 3 to 16.
    const int sb = b - 3;
    if (entry.GetColor() != 0)
    {
        // This QRect constructor includes both corners, hence the - 1.
        painter.fillRect(QRect(QPoint(sl, st), QPoint(sr - 1, sb - 1)), QColor(entry.Red, entry.Green, entry.Blue));
    }
    else
    {
        // No colour: a black and white pattern, column by column, switching after
        // every pixel and once more after every column.
        bool white = false;
        for (int x = sl; x < sr; ++x)
        {
            for (int y = st; y < sb; ++y)
            {
                SetPen(painter, white ? Qt::white : Qt::black, 1);
                painter.drawPoint(x, y);
                white = !white;
            }
            // With 14 rows the next column starts in the opposite colour, giving a chequerboard;
            // with 15 every column starts black, giving horizontal stripes.
            white = !white;
        }
    }

    SetPen(painter, Qt::black, 1);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(OutlineRect(sl, st, sr, sb));

    SetPen(painter, textColor, 1);
    // The text area is 90 pixels wide and longer names are cut off there.
    painter.drawText(QRect(QPoint(l + 22, t + 2), QPoint(l + 111, b + 1)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     ColorPaletteItemText(entry, index));
}
