#pragma once

// The picture of one display page of the OLED glass panels, composed from
// its elements: nine texts, four corner icons, bold text and two divider
// lines, drawn white on black into a 128 x 32 bitmap.
//
//     +----------------------------------------------------+
//     | [1] top left       top centre        top right [2] |
//     | centre left          centre         centre right   |
//     | [3] bottom left   bottom centre   bottom right [4] |
//     +----------------------------------------------------+
//
// A corner text moves 16 pixels inwards when its corner has an icon. Texts
// are placed by the top-left corner of their line box and cut at the edges
// of the page; nothing checks that they fit or keep apart.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

class TOledPicture;

// The settings key naming the font of the glass-panel pages, and the font
// used when the key is absent or empty.
inline constexpr const char *OledGlassFontSettingKey = "Oled/GlassFontName";
inline constexpr const char *DefaultOledGlassFontName = "DejaVu Sans";
// The font family named by the program's settings, else the default.
QString OledGlassFontName();

// The page font: Family, 10 points at 92 pixels per inch (13 pixels),
// bold or plain, drawn without antialiasing.
QFont OledGlassFont(const QString &family, bool bold);

// Where a text of the given size starts (its top-left corner) in text slot
// Slot (0-8, as TOledPicture numbers them), with the icon offset Offset (0 or
// 16). Raises an Exception outside 0-8.
QPoint OledTextOrigin(int slot, int width, int height, int offset);
// The icon slot (1-4) of a text slot's corner; 0 for the slots without one.
int OledTextIconSlot(int slot);
// The top-left corner of icon slot 1-4.
QPoint OledIconOrigin(int iconSlot);

// A new 128 x 32 page bitmap composed from Picture's elements in the font
// Family; the picture's own bitmap is not read.
QImage RenderOledPage(const TOledPicture &picture, const QString &family);
