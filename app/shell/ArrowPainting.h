#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;
class TColorPalette;

// Painting of the labelled action arrows and of colour-palette entries.
// Every routine paints with the painter's current settings changed as it
// needs them, without antialiasing, and keeps no state between calls.
// Rectangles and ellipses leave out their right and bottom edges, and text is
// placed by its top-left corner, so the pictures match the other views pixel
// for pixel.

// One filled part of an arrow, built as a polygon about its own centre
// (y grows downwards) and turned and moved when drawn.
class TArrowShape
{
public:
    explicit TArrowShape(int pointCount);
    virtual ~TArrowShape() = default;
    TArrowShape(const TArrowShape &) = delete;
    TArrowShape &operator=(const TArrowShape &) = delete;

    // Fills Points from the shape's size fields.
    virtual void BuildPoints() = 0;
    // Builds the points, turns them by angle (radians), moves them by origin and
    // fills the polygon with the painter's pen and brush.
    virtual void Draw(QPainter &painter, QPoint origin, double angle);

    int PointCount() const { return static_cast<int>(Points.size()); }

    std::vector<QPoint> Points;
};

// The triangular head; its tip points towards negative y before turning.
class TArrowHead : public TArrowShape
{
public:
    TArrowHead();
    void BuildPoints() override;

    int Width() const { return FWidth; }
    int Length() const { return FLength; }
    void SetWidth(int value) { FWidth = value; }
    void SetLength(int value) { FLength = value; }

private:
    int FWidth = 10;
    int FLength = 20;
};

// The round tail: a circle of diameter Size about the origin; the angle does not matter.
class TArrowTail : public TArrowShape
{
public:
    TArrowTail();
    void BuildPoints() override {}
    void Draw(QPainter &painter, QPoint origin, double angle) override;

    int Size() const { return FSize; }
    void SetSize(int value) { FSize = value; }

private:
    int FSize = 10;
};

// Head, tail and a 2-pixel line between two points.
class TArrowRenderer
{
public:
    // Added to the line's direction so the head's tip points from the start to the end.
    static constexpr double QuarterTurn = 1.57079633;

    TArrowRenderer() = default;
    TArrowRenderer(const TArrowRenderer &) = delete;
    TArrowRenderer &operator=(const TArrowRenderer &) = delete;

    void Draw(QPainter &painter, QPoint from, QPoint to, const QColor &color);

    TArrowHead Head;
    TArrowTail Tail;
};

// The white text box written on an arrow.
class TArrowLabel
{
public:
    // Draws the box centred on centre; its frame grows with the painter's pen
    // width on entry (2 after an arrow) plus Margin.
    void Draw(QPainter &painter, QPoint centre, const QColor &color, const QString &text);

    int Margin = 2;
};

// An arrow with its text box at the middle of the line.
class TLabeledArrowRenderer : public TArrowRenderer
{
public:
    void Draw(QPainter &painter, QPoint from, QPoint to, const QColor &color, const QString &text);

    TArrowLabel Label;
};

// The action views' arrow: red, head 6 by 6, tail 6, from the left point to the right point.
void DrawActionArrow(QPainter &painter, QPoint from, QPoint to, const QString &text);

// Text of a palette entry in colour choosers: "Pas de rétroaction" for
// entry 31, otherwise "<index + 1>. <name>".
QString ColorPaletteItemText(const TColorPalette &entry, int index);

// Paints palette entry index into rect: swatch (or a black and white pattern
// for an entry without colour) in a black frame, then its text.
void DrawColorPaletteItem(QPainter &painter, const QRect &rect, const TColorPalette &entry, int index);
