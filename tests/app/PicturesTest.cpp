// The program's pictures: every entry of the shared lists is a drawing of
// our own or a command icon, none a stand-in; the command icons come with
// the program, so it shows them on a machine without an icon theme; the
// ribbon shows them above the captions.

#include "app/shell/CommandIcons.h"
#include "app/shell/MainCommands.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModResource.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace pictures_test {

// Only the icons built into the program are reachable while it lives: no
// desktop theme, no installed theme folder.
class OnlyBuiltInIcons
{
public:
    OnlyBuiltInIcons()
        : m_paths(QIcon::themeSearchPaths()), m_theme(QIcon::themeName()), m_fallback(QIcon::fallbackThemeName())
    {
        QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
        QIcon::setThemeName(QString());
        QIcon::setFallbackThemeName(QString());
        InstallFallbackIconTheme();
    }
    ~OnlyBuiltInIcons()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_theme);
        QIcon::setFallbackThemeName(m_fallback);
    }

private:
    QStringList m_paths;
    QString m_theme, m_fallback;
};

QImage Argb(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// How many pixels are not fully transparent.
int Painted(const QImage &image)
{
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) != 0;
    return painted;
}

TEST(Pictures, EveryListEntryIsADrawingOrACommandIconAndShowsIt)
{
    OnlyBuiltInIcons icons;
    TModResource resources;
    for (const TModResource::TImageList &list : TModResource::ImageLists()) {
        const QString name = QLatin1String(list.Name);
        SCOPED_TRACE(list.Name);
        QSet<QString> seen;
        for (int index = 0; index < list.Count; ++index) {
            SCOPED_TRACE(index);
            const TModResource::TPictureSource source = TModResource::PictureSource(name, index);
            ASSERT_NE(source.Kind, TModResource::TPictureSource::psStandIn) << "a stand-in tile";
            EXPECT_FALSE(seen.contains(source.Name)) << source.Name.toStdString() << " twice in one list";
            seen.insert(source.Name);
            // What the list shows is that picture, at the list's size.
            const QImage shown = Argb(resources.Image(name, index));
            ASSERT_EQ(shown.size(), list.Size);
            QImage expected(list.Size, QImage::Format_ARGB32);
            expected.fill(Qt::transparent);
            if (source.Kind == TModResource::TPictureSource::psDrawing) {
                ASSERT_TRUE(QFile::exists(source.Name)) << source.Name.toStdString();
                QSvgRenderer renderer(source.Name);
                ASSERT_TRUE(renderer.isValid()) << source.Name.toStdString();
                EXPECT_EQ(renderer.defaultSize(), list.Size) << source.Name.toStdString() << " drawn for another size";
                QPainter painter(&expected);
                renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(list.Size)));
            } else {
                ASSERT_TRUE(QIcon::hasThemeIcon(source.Name)) << source.Name.toStdString() << " not built in";
                expected = Argb(QIcon::fromTheme(source.Name).pixmap(list.Size, 1.0));
            }
            EXPECT_EQ(shown, expected) << source.Name.toStdString();
            EXPECT_GT(Painted(shown), list.Size.width() * list.Size.height() / 20) << "next to nothing drawn";
            // And twice the size for a high-density screen, drawn, not scaled.
            if (source.Kind == TModResource::TPictureSource::psDrawing) {
                const QPixmap sharp = resources.Icon(name, index).pixmap(list.Size, 2.0);
                EXPECT_EQ(sharp.size(), list.Size * 2);
            }
        }
        EXPECT_EQ(TModResource::PictureSource(name, list.Count).Kind, TModResource::TPictureSource::psStandIn);
    }
}

// Every icon name of the commands and the switched ribbon pictures is in the
// theme built into the program.
TEST(Pictures, CommandIconsComeWithTheProgram)
{
    OnlyBuiltInIcons icons;
    int ribbon = 0;
    for (const TCommandDef &command : MainCommands()) {
        const QString icon = CommandIconName(QLatin1String(command.Name));
        if (command.List == TCommandList::Ribbon) {
            ++ribbon;
            EXPECT_FALSE(icon.isEmpty()) << command.Name << ": a ribbon button without picture";
        }
        if (!icon.isEmpty()) {
            EXPECT_TRUE(QIcon::hasThemeIcon(icon)) << command.Name << ": " << icon.toStdString();
        }
    }
    EXPECT_GT(ribbon, 0);
    for (int index : {7, 8, 14, 16}) {
        const QString icon = RibbonImageIconName(index);
        ASSERT_FALSE(icon.isEmpty()) << index;
        EXPECT_TRUE(QIcon::hasThemeIcon(icon)) << icon.toStdString();
        EXPECT_FALSE(RibbonImageIcon(index).pixmap(32, 32).isNull()) << icon.toStdString();
    }
    EXPECT_NE(RibbonImageIconName(7), RibbonImageIconName(8)) << "the two synchronise pictures differ";
    EXPECT_TRUE(RibbonImageIconName(9).isEmpty());
}

TEST(Pictures, RibbonButtonsShowTheirPictureAboveTheCaption)
{
    OnlyBuiltInIcons icons;
    TMainForm form;
    QWidget *ribbon = form.findChild<QWidget *>(QStringLiteral("pageControlRibbon"));
    ASSERT_NE(ribbon, nullptr);
    const QList<QToolButton *> buttons = ribbon->findChildren<QToolButton *>();
    int shown = 0;
    for (QToolButton *button : buttons) {
        QAction *action = button->defaultAction();
        if (!action)
            continue;
        ++shown;
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->icon().name(), CommandIconName(action->objectName()));
    }
    EXPECT_GE(shown, 10);
    // Menus and toolbars carry the same actions.
    EXPECT_EQ(form.Action(QStringLiteral("actOperateChannel"))->icon().name(), QStringLiteral("input-touchpad"));
}

// The pictures of the 16 x 16 lists at four times their size, pixel for
// pixel, into $TARNWELL_SCREENSHOTS/image-lists-magnified.png, so a person
// can judge how each reads at 16 x 16.
TEST(Pictures, MagnifiedSheet)
{
    const QString folder = qEnvironmentVariable("TARNWELL_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "screenshots only";
    TModResource resources;
    constexpr int Zoom = 4, Cell = 16 * Zoom + 6, PerRow = 18, Caption = 22;
    int height = 0;
    for (const TModResource::TImageList &list : TModResource::ImageLists())
        if (list.Size == QSize(16, 16))
            height += Caption + ((list.Count + PerRow - 1) / PerRow) * Cell;
    QImage sheet(PerRow * Cell + 8, height + 8, QImage::Format_ARGB32);
    sheet.fill(QColor(0xf4, 0xf4, 0xf4));
    QPainter painter(&sheet);
    int y = 4;
    for (const TModResource::TImageList &list : TModResource::ImageLists()) {
        if (list.Size != QSize(16, 16))
            continue;
        painter.setPen(Qt::black);
        painter.drawText(QRect(4, y, sheet.width(), Caption), Qt::AlignVCenter,
                         QStringLiteral("%1 (%2)").arg(QLatin1String(list.Name)).arg(list.Count));
        y += Caption;
        for (int index = 0; index < list.Count; ++index) {
            const QPoint at(4 + (index % PerRow) * Cell, y + (index / PerRow) * Cell);
            const QImage picture = resources.Image(QLatin1String(list.Name), index).toImage();
            painter.fillRect(QRect(at, QSize(16 * Zoom, 16 * Zoom)), Qt::white);
            painter.drawImage(QRect(at, QSize(16 * Zoom, 16 * Zoom)), picture);
            painter.setPen(Qt::gray);
            painter.drawText(at + QPoint(1, 10), QString::number(index));
        }
        y += ((list.Count + PerRow - 1) / PerRow) * Cell;
    }
    painter.end();
    ASSERT_TRUE(sheet.save(folder + QStringLiteral("/image-lists-magnified.png")));
}

} // namespace pictures_test
