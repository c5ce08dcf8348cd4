#pragma once

// The pictures of the main window's commands: freedesktop icon names, so a
// Linux desktop shows its own theme. Where the desktop's theme lacks a name,
// or there is no theme at all (Windows, macOS, a bare Linux), Qt takes it
// from the Breeze icons built into the program (InstallFallbackIconTheme).

#include <QIcon>
#include <QString>

// The name of the icon theme built into the program.
inline constexpr const char *FallbackIconTheme = "tarnwell-breeze";

// Makes the built-in icons the fallback theme, and the theme itself where
// the platform names none. Once is enough; later calls change nothing.
void InstallFallbackIconTheme();

// The icon name of command Name (an action's object name), or empty.
QString CommandIconName(const QString &name);
// The icon of command Name (looked up in the theme when first used); null
// when it has none.
QIcon CommandIcon(const QString &name);

// The pictures of the ribbon that a command switches between, by the
// window's image number: 7 synchronise with unsynchronised changes, 8
// synchronise with none, 14 advanced mode off, 16 advanced mode on. Empty
// for another number.
QString RibbonImageIconName(int index);
QIcon RibbonImageIcon(int index);
