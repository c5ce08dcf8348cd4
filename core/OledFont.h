#pragma once

#include <QString>
#include <QStringList>

// Font of the texts drawn on edge-lit OLED pages: "Ubuntu", or "Arial" when
// the system has no font of exactly that name (set by the main window).
extern QString OledFontName;

// The OLED font name for the installed font families.
QString SelectOledFontName(const QStringList &installedFamilies);
