#pragma once

#include "app/shell/CommandIcons.h"

#include <QIcon>
#include <QString>
#include <QStringList>

// Only the icons built into the program are reachable while it lives: no
// desktop theme, no installed theme folder, so pictures do not depend on
// the machine.
class TBuiltInIconsOnly
{
public:
    TBuiltInIconsOnly()
        : m_paths(QIcon::themeSearchPaths()), m_theme(QIcon::themeName()), m_fallback(QIcon::fallbackThemeName())
    {
        QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
        QIcon::setThemeName(QString());
        QIcon::setFallbackThemeName(QString());
        InstallFallbackIconTheme();
    }
    ~TBuiltInIconsOnly()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_theme);
        QIcon::setFallbackThemeName(m_fallback);
    }
    TBuiltInIconsOnly(const TBuiltInIconsOnly &) = delete;
    TBuiltInIconsOnly &operator=(const TBuiltInIconsOnly &) = delete;

private:
    QStringList m_paths;
    QString m_theme, m_fallback;
};
