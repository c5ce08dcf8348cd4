// Icons looked up when first used: nothing is made before the first
// question, the answers are those of the icon made at once, and a copy
// changed on its own leaves the others as they were.

#include "BuiltInIcons.h"

#include "app/shell/LazyIcon.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace lazy_icon_test {

QImage Argb(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The built-in theme only, so the pictures do not depend on the machine.
class LazyIcon : public ::testing::Test
{
private:
    TBuiltInIconsOnly m_icons;
};

TEST_F(LazyIcon, MadeOnceAtTheFirstQuestion)
{
    int made = 0;
    const QIcon icon = ::LazyIcon([&made] {
        ++made;
        return QIcon::fromTheme(QStringLiteral("document-open"));
    });
    const QIcon copy = icon;
    EXPECT_EQ(made, 0) << "nothing is looked up before it is asked for";
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    EXPECT_EQ(icon.name(), QStringLiteral("document-open"));
    EXPECT_EQ(made, 1) << "copies share the icon made";
}

// Every question a widget or a style asks, at one and two device pixels a
// point, gets the made icon's answer, for a theme icon and a pixmap icon.
TEST_F(LazyIcon, AnswersAsTheIconItStandsFor)
{
    QPixmap tile(20, 12);
    tile.fill(QColor(0x2b, 0x57, 0x97));
    QIcon drawn;
    drawn.addPixmap(tile);
    const struct
    {
        const char *Name;
        QIcon Eager;
    } cases[] = {{"theme icon", QIcon::fromTheme(QStringLiteral("document-save"))}, {"pixmap icon", drawn}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QIcon eager = c.Eager;
        const QIcon lazy = ::LazyIcon([eager] { return eager; });
        EXPECT_EQ(lazy.isNull(), eager.isNull());
        EXPECT_EQ(lazy.name(), eager.name());
        EXPECT_EQ(lazy.availableSizes(), eager.availableSizes());
        for (const QSize size : {QSize(16, 16), QSize(22, 22), QSize(32, 32), QSize(48, 48), QSize(40, 24)}) {
            SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
            EXPECT_EQ(lazy.actualSize(size), eager.actualSize(size));
            EXPECT_EQ(lazy.actualSize(size, QIcon::Disabled), eager.actualSize(size, QIcon::Disabled));
            for (const qreal ratio : {1.0, 2.0}) {
                const QPixmap a = lazy.pixmap(size, ratio);
                const QPixmap b = eager.pixmap(size, ratio);
                EXPECT_EQ(a.size(), b.size()) << ratio;
                EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio()) << ratio;
                EXPECT_EQ(Argb(a), Argb(b)) << ratio;
            }
            EXPECT_EQ(Argb(lazy.pixmap(size, QIcon::Disabled)), Argb(eager.pixmap(size, QIcon::Disabled)));
            QImage painted(64, 64, QImage::Format_ARGB32);
            QImage expected(64, 64, QImage::Format_ARGB32);
            for (auto [icon, image] : {std::pair{&lazy, &painted}, std::pair{&eager, &expected}}) {
                image->fill(Qt::transparent);
                QPainter painter(image);
                icon->paint(&painter, QRect(QPoint(3, 5), size));
            }
            EXPECT_EQ(painted, expected);
        }
    }
}

TEST_F(LazyIcon, ACopyChangedOnItsOwnLeavesTheOthers)
{
    const QIcon original = ::LazyIcon([] { return QIcon(); });
    QIcon changed = original;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    changed.addPixmap(red);
    EXPECT_TRUE(original.isNull());
    ASSERT_FALSE(changed.isNull());
    EXPECT_EQ(Argb(changed.pixmap(16, 16)).pixel(8, 8), QColor(Qt::red).rgba());

    // The same once the shared icon has been made.
    QPixmap green(16, 16);
    green.fill(Qt::green);
    const QIcon made = ::LazyIcon([green] { return QIcon(green); });
    ASSERT_FALSE(made.isNull());
    QIcon extended = made;
    QPixmap blue(64, 64);
    blue.fill(Qt::blue);
    extended.addPixmap(blue);
    EXPECT_EQ(extended.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(64, 64)}));
    EXPECT_EQ(made.availableSizes(), QList<QSize>{QSize(16, 16)});
}

} // namespace lazy_icon_test
