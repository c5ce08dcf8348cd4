// The program's pictures: every entry of the shared lists is a drawing of
// our own or a command icon, none a stand-in; the command icons come with
// the program, so it shows them on a machine without an icon theme; the
// ribbon shows them above the captions.

#include "BuiltInIcons.h"
#include "DialogTesting.h"
#include "ProjectTesting.h"

#include "app/dialogs/StatusDialog.h"
#include "app/project/Project.h"
#include "app/project/NavigatorNode.h"
#include "app/services/ImageIndexes.h"
#include "app/services/ImageLookups.h"
#include "app/shell/CommandIcons.h"
#include "app/shell/MainCommands.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModResource.h"
#include "app/shell/Navigator.h"
#include "app/shell/ProgramWindows.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "models/ModelClasses.h"
#include "support/ScopedFlags.h"
#include "support/SimBus.h"
#include "support/TemporarySettings.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace pictures_test {


// Brings pictures to one pixel format, since QImage treats two images of different formats as
// unequal even when their colours agree.
QImage Argb(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// How many pixels are not fully transparent.
int Painted(const QImage &image)
{
    // A comparison adds 1 for true, so faint edge pixels count as much as solid ones. An image
    // without pixels gives 0.
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) != 0;
    return painted;
}

TEST(Pictures, EveryListEntryIsADrawingOrACommandIconAndShowsIt)
{
    TBuiltInIconsOnly icons;
    TModResource resources;
    for (const TModResource::TImageList &list : TModResource::ImageLists()) {
        const QString name = QLatin1String(list.Name);
        SCOPED_TRACE(list.Name);
        // Starts afresh for each list, so two lists may share a picture but one list may not show
        // it twice.
        QSet<QString> seen;
        for (int index = 0; index < list.Count; ++index) {
            SCOPED_TRACE(index);
            // The name is a file to draw for psDrawing and a theme icon name for the other
            // accepted kind; the branches below read it accordingly.
            const TModResource::TPictureSource source = TModResource::PictureSource(name, index);
            ASSERT_NE(source.Kind, TModResource::TPictureSource::psStandIn) << "a stand-in tile";
            EXPECT_FALSE(seen.contains(source.Name)) << source.Name.toStdString() << " twice in one list";
            seen.insert(source.Name);
            // What the list shows is that picture, at the list's size.
            const QImage shown = Argb(resources.Image(name, index));
            ASSERT_EQ(shown.size(), list.Size);
            QImage expected(list.Size, QImage::Format_ARGB32);
            // A new QImage holds undefined pixels, so without this fill the transparent parts of
            // the drawing would compare against garbage.
            expected.fill(Qt::transparent);
            if (source.Kind == TModResource::TPictureSource::psDrawing) {
                ASSERT_TRUE(QFile::exists(source.Name)) << source.Name.toStdString();
                QSvgRenderer renderer(source.Name);
                ASSERT_TRUE(renderer.isValid()) << source.Name.toStdString();
                // A drawing whose own size equals the list size is rendered one to one, which
                // keeps its lines on the pixel grid.
                EXPECT_EQ(renderer.defaultSize(), list.Size) << source.Name.toStdString() << " drawn for another size";
                // The painter lives in this branch and is destroyed at its end, so painting is
                // finished before the image is compared.
                QPainter painter(&expected);
                renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(list.Size)));
            } else {
                ASSERT_TRUE(QIcon::hasThemeIcon(source.Name)) << source.Name.toStdString() << " not built in";
                // The ratio of 1.0 is given explicitly, so the expected size does not depend on
                // the screen the test runs on.
                expected = Argb(QIcon::fromTheme(source.Name).pixmap(list.Size, 1.0));
            }
            EXPECT_EQ(shown, expected) << source.Name.toStdString();
            // The threshold is a twentieth of the area in whole numbers: for 16 x 16 that is 256 /
            // 20 = 12, so at least 13 pixels must be painted.
            EXPECT_GT(Painted(shown), list.Size.width() * list.Size.height() / 20) << "next to nothing drawn";
            // And twice the size for a high-density screen, drawn, not scaled.
            if (source.Kind == TModResource::TPictureSource::psDrawing) {
                const QPixmap sharp = resources.Icon(name, index).pixmap(list.Size, 2.0);
                // QPixmap::size() counts device pixels, so a 16 x 16 entry asked for at ratio 2.0
                // must come back as 32 x 32.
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
    TBuiltInIconsOnly icons;
    int ribbon = 0;
    for (const TCommandDef &command : MainCommands()) {
        const QString icon = CommandIconName(QLatin1String(command.Name));
        // Ribbon commands must have an icon name. Other commands may go without, but a name that
        // is given has to exist in the theme.
        if (command.List == TCommandList::Ribbon) {
            ++ribbon;
            EXPECT_FALSE(icon.isEmpty()) << command.Name << ": a ribbon button without picture";
        }
        if (!icon.isEmpty()) {
            EXPECT_TRUE(QIcon::hasThemeIcon(icon)) << command.Name << ": " << icon.toStdString();
        }
    }
    // Guards against a command table without ribbon entries, with which the loop would pass
    // without having checked a single button.
    EXPECT_GT(ribbon, 0);
    for (int index : {7, 8, 14, 16}) {
        const QString icon = RibbonImageIconName(index);
        ASSERT_FALSE(icon.isEmpty()) << index;
        EXPECT_TRUE(QIcon::hasThemeIcon(icon)) << icon.toStdString();
        EXPECT_FALSE(RibbonImageIcon(index).pixmap(32, 32).isNull()) << icon.toStdString();
    }
    EXPECT_NE(RibbonImageIconName(7), RibbonImageIconName(8)) << "the two synchronise pictures differ";
    // An index without a switched picture answers with an empty name, so callers can tell it from
    // the four above.
    EXPECT_TRUE(RibbonImageIconName(9).isEmpty());
    // A desktop theme that lacks the names (or is not installed) falls back
    // on the built-in one.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    EXPECT_FALSE(CommandIcon(QStringLiteral("actOpenProject")).pixmap(16, 16).isNull());
}

TEST(Pictures, RibbonButtonsShowTheirPictureAboveTheCaption)
{
    TBuiltInIconsOnly icons;
    TMainForm form;
    QWidget *ribbon = form.findChild<QWidget *>(QStringLiteral("pageControlRibbon"));
    ASSERT_NE(ribbon, nullptr);
    const QList<QToolButton *> buttons = ribbon->findChildren<QToolButton *>();
    int shown = 0;
    // Walks the ribbon's tool buttons and compares those that carry an action with the icon table.
    // Buttons without a default action have no command name to look up and are skipped.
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
    // Without a lower limit the test would also pass if no button had an action, as the loop would
    // then check nothing.
    EXPECT_GE(shown, 10);
    // Menus and toolbars carry the same actions.
    EXPECT_EQ(form.Action(QStringLiteral("actOperateChannel"))->icon().name(), QStringLiteral("input-touchpad"));
    // The view-style button shows the picture of the style in use (the action
    // views are built when first wanted).
    ASSERT_NE(form.ActionViews(), nullptr);
    // Looked up after the call to ActionViews(), because the button may not exist until those
    // views have been built.
    auto *style = form.findChild<QToolButton *>(QStringLiteral("btnActionViewStyle"));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->icon().name(), CommandIconName(QStringLiteral("actGroupedView")));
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
    // A cell is the magnified picture plus a gap, 16 * 4 + 6 = 70 pixels, so a row of 18 is 1260
    // pixels wide and the sheet 1268 with its margins.
    constexpr int Zoom = 4, Cell = 16 * Zoom + 6, PerRow = 18, Caption = 22;
    int height = 0;
    // A first pass adds up the height, because the image must have its final size before painting
    // starts. Rows are rounded up: 19 entries give (19 + 17) / 18 = 2 rows, or 22 + 140 pixels
    // with the caption. The drawing pass has to advance by the same amounts, or the last list
    // would run off the sheet.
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
            // Index 20, for example, falls in column 2 of row 1, so it is drawn at x = 4 + 140 =
            // 144 and 70 pixels below the first row.
            const QPoint at(4 + (index % PerRow) * Cell, y + (index / PerRow) * Cell);
            const QImage picture = resources.Image(QLatin1String(list.Name), index).toImage();
            painter.fillRect(QRect(at, QSize(16 * Zoom, 16 * Zoom)), Qt::white);
            // The picture is stretched to the larger rectangle without the smooth transform hint,
            // so source pixels stay hard-edged squares.
            painter.drawImage(QRect(at, QSize(16 * Zoom, 16 * Zoom)), picture);
            painter.setPen(Qt::gray);
            painter.drawText(at + QPoint(1, 10), QString::number(index));
        }
        y += ((list.Count + PerRow - 1) / PerRow) * Cell;
    }
    // The painter would otherwise stay active until the function ends, so it is ended here, before
    // the image is saved.
    painter.end();
    ASSERT_TRUE(sheet.save(folder + QStringLiteral("/image-lists-magnified.png")));
}

// A tree row shows the module's picture with its state mark drawn over it.
TEST(Pictures, ModuleRowShowsItsMarkOverItsPicture)
{
    TModResource resources;
    // Node icons are looked up through this installed pointer, not passed in, so it must be set
    // before GetNodeIcon is called.
    InstallModResource(&resources);
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(XSH1);
    ASSERT_NE(module, nullptr);
    // The same node serves both pictures. It refers to the module, so the second call sees the
    // write protection set in between.
    const NavigatorNode node = NavigatorNode::ForModule(module.get());
    const QImage plain = GetNodeIcon(node).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    module->SetWriteProtected(true);
    const QImage marked = GetNodeIcon(node).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    // The pointer refers to a local object, so it is cleared before the assertion below, which may
    // leave the function.
    InstallModResource(nullptr);
    ASSERT_EQ(marked.size(), QSize(16, 16));
    // The expected image starts as the bare module picture and is compared with the unmarked row
    // first; the mark is painted onto it afterwards for the second comparison.
    QImage expected = resources.Image(imlModuleType, GetModuleTypeImageIndex(XSH1)).toImage().convertToFormat(
        QImage::Format_ARGB32);
    EXPECT_EQ(plain, expected);
    {
        // The block ends the painter before the image is compared.
        QPainter painter(&expected);
        painter.drawPixmap(0, 0, resources.Image(ilModuleMarks, 2));
    }
    // Catches a mark that is empty or fully transparent, with which the final comparison would
    // hold although the row showed nothing new.
    EXPECT_NE(marked, plain);
    EXPECT_EQ(marked, expected);
}

// The main window with a scanned installation of many module types (the
// navigator with module, channel and indicator pictures), the ribbon's
// pages, the module and channel menus and the Actions page, into
// $TARNWELL_SCREENSHOTS for a look under xvfb-run.
class PicturesScreenshots : public ProjectTest
{
protected:
    // Prepares what the main window expects to find: registered model classes, started settings,
    // and the global pointers to the status dialog and the pictures, both of which are members of
    // this fixture.
    PicturesScreenshots()
    {
        RegisterModelClasses();
        store.Start();
        StatusDialog = &status;
        InstallModResource(&resources);
    }
    // The globals point at members, so they are cleared here, before the members are destroyed.
    ~PicturesScreenshots() override
    {
        InstallModResource(nullptr);
        StatusDialog = nullptr;
    }

    // Puts a module with one address and blank memory into the simulated installation. The serial
    // number is derived from the address, so address 0x10 gets 0x2010 and modules at different
    // addresses get different serials.
    void AddModule(TModuleType type, std::uint8_t address)
    {
        sim::Module m;
        // The simulated bus numbers module types one higher than the enumeration does, so the
        // value 0 is sent as 1.
        m.type = static_cast<std::uint8_t>(type + 1);
        m.serial = static_cast<std::uint16_t>(0x2000 + address);
        m.build = 0x1530;
        m.addresses = {address};
        m.memory = sim::Bytes(256, 0xFF);
        installation.AddModule(std::move(m));
    }

    TScopedShellFlags shellFlags;
    TTemporarySettings store;
    TStatusDialog status;
    TModResource resources;
    sim::Installation installation;
};

TEST_F(PicturesScreenshots, MainWindowRibbonMenusAndActions)
{
    const QString folder = qEnvironmentVariable("TARNWELL_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "screenshots only";
    const TModuleType types[] = {XRL4B, XDV1, XSH1, XBT6, XGL4, XEG4, XGL4D, XMS1, XWS1, XGW3, XDI7, XTM1C};
    std::uint8_t address = 0x10;
    // Twelve types take the addresses 0x10 to 0x1B, and the variable ends one past the last, at
    // 0x1C. That is why the scan further down stops at address - 1.
    for (TModuleType type : types)
        AddModule(type, address++);
    TMainForm form;
    TProject &project = form.Project();
    // The name is set first, as CreateNew() takes no path and creates the file under the name the
    // project already has.
    project.SetFileName(Path(QStringLiteral("pictures.tnp")));
    ASSERT_TRUE(project.CreateNew());
    project.BusWrapper().SetBus(std::make_unique<TSimBus>(installation));
    // The project goes online through the event loop, so the scan has to wait for it.
    ASSERT_TRUE(sim::SpinUntil([&] { return project.GetOnline(); }, 15000));
    project.Scan(0x10, static_cast<std::uint8_t>(address - 1));
    // Scan() returns before the answers are in, so the test waits until the twelve modules have
    // arrived; the item indexes used below need them.
    ASSERT_TRUE(sim::SpinUntil([&] { return project.Modules().GetCount() == static_cast<int>(std::size(types)); }, 10000))
        << project.Modules().GetCount();
    status.hide();
    // A few marks for the indicators and overlays.
    TModules &modules = project.Modules();
    modules.GetItem(0)->SetRemark(QStringLiteral("Tableau principal"));
    modules.GetItem(1)->SetTerminator(true);
    modules.GetItem(2)->SetWriteProtected(true);
    // Rebuilt after the remark, terminator and write protection were set, so the rows show them.
    form.RebuildNavigator();
    form.resize(1207, 760);
    form.show();
    form.Navigator()->Tree()->expandAll();
    form.UpdateActions();
    // Lets pending layout and paint events run, so the picture shows the finished window.
    QApplication::processEvents();
    SaveScreenshot(form, "pictures-main-window");
    // The top of the navigator at three times its size, pixel for pixel.
    const QPixmap top = form.Navigator()->Tree()->viewport()->grab(QRect(0, 0, 240, 200));
    top.scaled(top.size() * 3, Qt::KeepAspectRatio, Qt::FastTransformation)
        .save(folder + QStringLiteral("/pictures-navigator-magnified.png"));

    QWidget *ribbon = form.findChild<QWidget *>(QStringLiteral("pnlRibbon"));
    ASSERT_NE(ribbon, nullptr);
    const char *pages[] = {"pictures-ribbon-home", "pictures-ribbon-tools", "pictures-ribbon-debug"};
    // Ribbon pages count from 1 here and the file names from 0, hence page - 1. The tab at index 0
    // is left out. Pages are made visible first, as one of them may be hidden.
    for (int page = 1; page <= 3; ++page) {
        form.Ribbon()->setTabVisible(page, true);
        form.Ribbon()->setCurrentIndex(page);
        QApplication::processEvents();
        SaveScreenshot(*ribbon, pages[page - 1]);
    }
    form.Ribbon()->setCurrentIndex(1);

    // The selection comes before UpdateActions(), so the menu entries take the state that fits the
    // selected module.
    form.Navigator()->SelectModuleNode(modules.GetItem(0));
    form.UpdateActions();
    QMenu *moduleMenu = form.Menu(QStringLiteral("pmModule"));
    // popup() returns at once, whereas exec() would block here until somebody closed the menu.
    moduleMenu->popup(form.mapToGlobal(QPoint(200, 200)));
    QApplication::processEvents();
    SaveScreenshot(*moduleMenu, "pictures-module-menu");
    moduleMenu->hide();
    form.Navigator()->SelectChannelNode(modules.GetItem(0)->Channels().GetItem(1));
    form.UpdateActions();
    QMenu *channelMenu = form.Menu(QStringLiteral("pmChannel"));
    channelMenu->popup(form.mapToGlobal(QPoint(200, 200)));
    QApplication::processEvents();
    SaveScreenshot(*channelMenu, "pictures-channel-menu");
    channelMenu->hide();

    // Selecting a channel shows its actions.
    ASSERT_EQ(form.Workspace()->currentWidget()->objectName(), QStringLiteral("tabActions"));
    QApplication::processEvents();
    SaveScreenshot(form, "pictures-actions-page");
    // Closes the project while the fixture's installation and status dialog still exist.
    project.Close();
}

} // namespace pictures_test
