#pragma once

// An icon that is looked up when it is first used rather than when it is
// made. The main window names some ninety pictures at start-up, of which
// only those on the shown ribbon page and the navigator's toolbar are
// painted; each theme look-up reads the theme's folders, so the others are
// left until a menu or page shows them.

#include <QIcon>
#include <QStyle>
#include <functional>

// An icon that calls Make the first time anything asks it for a picture, a
// size, its name or whether it is null, and from then on answers exactly
// as the icon Make returned. Make runs at most once per icon (copies share
// the answer) on the thread that uses the icon.
QIcon LazyIcon(std::function<QIcon()> make);

// The style's standard picture, looked up as LazyIcon does; the application's
// style stands in when Style is gone by then.
QIcon LazyStandardIcon(const QStyle *style, QStyle::StandardPixmap picture);
