/*
 * Picks the OLED font name: Ubuntu if the installed families list it in exactly that case,
 * otherwise Arial.
 */
#include "core/OledFont.h"

QString OledFontName = QStringLiteral("Ubuntu");

QString SelectOledFontName(const QStringList &installedFamilies)
{
    return installedFamilies.contains(QStringLiteral("Ubuntu"), Qt::CaseSensitive) ? QStringLiteral("Ubuntu")
                                                                                  : QStringLiteral("Arial");
}
