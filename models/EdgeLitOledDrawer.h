#pragma once

#include <QFont>

class TEdgeLitOledPicture;

// Draws a picture's nine lines into its bitmap when constructed; lives for
// one drawing only and refers to the picture without owning it.
class TEdgeLitOledDrawer
{
public:
    explicit TEdgeLitOledDrawer(TEdgeLitOledPicture &picture);

    // The anchor y of a line: lines 0-3 hang from it, line 4 is centred on
    // it, lines 5-8 stand on it.
    static int LineY(int line);
    // The font of a picture: OledFontName, the size in points at 92 pixels
    // per inch, bold or plain, one-bit glyphs.
    static QFont OledFont(int pointSize, bool bold);

private:
    TEdgeLitOledPicture &m_picture;
};
