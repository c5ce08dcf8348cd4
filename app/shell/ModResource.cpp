/*
 * Turns a list and picture number into an icon or pixmap for the views. A request by list number
 * goes through Resolve, which turns it into a list name and a final index. The named overloads
 * check that index against ImageLists, and Icon then builds a lazy icon from the source
 * ListPictures gives and keeps it in m_icons. Image is cut from the same icon, so both forms share
 * one cache. InstallModResource connects an instance to the views through ImageLookupsOf and must
 * be called with null before that instance is destroyed.
 */
#include "app/shell/ModResource.h"

#include "app/services/ImageIndexes.h"
#include "app/shell/CommandIcons.h"
#include "app/shell/LazyIcon.h"

#include "bus/ChimeLink.h"
#include "bus/UsbPnP.h"

#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <optional>

// InstallModResource sets and clears this pointer, so code that can run without an installed
// instance must test it first.
TModResource *ModResource = nullptr;

namespace {

using TSource = TModResource::TPictureSource;

// A command icon by its freedesktop name, and one of our drawings by its
// file name in resources/pictures/.
TSource Icon(const char *name)
{
    return {TSource::psThemeIcon, QLatin1String(name)};
}
TSource Drawn(const char *name)
{
    // Drawn("arrow-down") gives ":/pictures/arrow-down.svg", a path into the program's resources.
    return {TSource::psDrawing, QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(name))};
}

// The pictures of each list, in the list's order and by index.
std::vector<TSource> ListPictures(const QString &list)
{
    if (list == QLatin1String("imlChannelType"))
        return {// 0-16: by channel type ordinal.
                Drawn("channel-push-button"), Drawn("channel-temperature-sensor"), Drawn("channel-relay"),
                Drawn("channel-blind"), Drawn("channel-dimmer"), Drawn("channel-hub"), Drawn("channel-receiver"),
                Drawn("channel-blind-position"), Drawn("channel-alarm-output"), Drawn("channel-outdoor-temperature"),
                Drawn("channel-wind"), Drawn("channel-illuminance"), Drawn("channel-rain"), Drawn("channel-motion-sensor"),
                Drawn("channel-analog-output"), Drawn("channel-analog-input"), Drawn("channel-generic-io"),
                // 17-20: overlays, response times 1-4.
                Drawn("mark-response-time-1"), Drawn("mark-response-time-2"), Drawn("mark-response-time-3"),
                Drawn("mark-response-time-4"),
                // 21-26: the six-button module's keys.
                Drawn("button-6key-key1"), Drawn("button-6key-key2"), Drawn("button-6key-key3"), Drawn("button-6key-key4"),
                Drawn("button-6key-key5"), Drawn("button-6key-key6"),
                // 27-31: the four- and one-key glass panels.
                Drawn("button-glass-4key-key1"), Drawn("button-glass-4key-key2"), Drawn("button-glass-4key-key3"),
                Drawn("button-glass-4key-key4"), Drawn("button-glass-1key"),
                // 32-33: two keys.
                Drawn("button-2key-key1"), Drawn("button-2key-key2"),
                // 34-37: the glass panel with motion detector.
                Drawn("button-glass-motion-key1"), Drawn("button-glass-motion-key2"), Drawn("button-glass-motion-key3"),
                Drawn("button-glass-motion-key4"),
                // 38-41: the glass panels with display, keys 1-4 of a page.
                Drawn("button-glass-oled-key1"), Drawn("button-glass-oled-key2"), Drawn("button-glass-oled-key3"),
                Drawn("button-glass-oled-key4"),
                // 42-43: the two-key edge-lit panel.
                Drawn("button-edge-lit-2key-key1"), Drawn("button-edge-lit-2key-key2"),
                // 44-47: the four-key edge-lit panel; its first key is 47.
                Drawn("button-edge-lit-4key-key2"), Drawn("button-edge-lit-4key-key3"), Drawn("button-edge-lit-4key-key4"),
                Drawn("button-edge-lit-4key-key1"),
                // 48-51: the edge-lit panel with display; its first key is 51.
                Drawn("button-edge-lit-oled-key2"), Drawn("button-edge-lit-oled-key3"), Drawn("button-edge-lit-oled-key4"),
                Drawn("button-edge-lit-oled-key1"),
                Drawn("channel-open-collector"), Drawn("channel-relay-input")};
    if (list == QLatin1String("imlNavigationTree"))
        return {Icon("project-development"), Icon("network-wired"), Icon("dialog-warning"), Icon("dialog-error"),
                Icon("dialog-information"), Icon("object-locked"), Icon("view-list-tree"), Icon("folder-sync"),
                Icon("dialog-ok-apply"), Icon("dialog-question"), Icon("update-high")};
    if (list == QLatin1String("imgXGL4D"))
        return {Drawn("panel-glass-oled")};
    if (list == QLatin1String("imgXGL4DArrows"))
        return {Drawn("arrow-down"), Drawn("arrow-left"), Drawn("arrow-right")};
    if (list == QLatin1String("imgThermometers"))
        return {Drawn("thermometer-heating"), Drawn("thermometer-cooling")};
    if (list == QLatin1String("imgQuickbar"))
        return {Icon("document-edit"), Icon("edit-rename"), Icon("list-remove"), Icon("edit-clear-all"),
                Icon("edit-select-all")};
    if (list == QLatin1String("imgHint"))
        return {Icon("help-hint")};
    // Related marks are not always neighbours: modes 1 to 3 are 20 to 22 but mode 4 is 32, and the
    // enabled alarm clocks are 26 to 28 while their disabled forms are 1, 2 and 14. An index
    // therefore cannot be worked out by adding an offset to a mode or clock number.
    if (list == QLatin1String("ilOptions"))
        return {Drawn("mark-program-steps"),
                Drawn("mark-alarm-clock-1-disabled"),
                Drawn("mark-alarm-clock-2-disabled"),
                Drawn("mark-sunrise"),
                Drawn("mark-sunset"),
                Drawn("mark-thermostat-steps"),
                Drawn("mark-initiator"),
                Drawn("mark-steps-disabled"),
                Drawn("mark-locked"),
                Drawn("mark-program-0"),
                Drawn("mark-program-1"),
                Drawn("mark-program-2"),
                Drawn("mark-program-3"),
                Drawn("mark-sunrise-sunset"),
                Drawn("mark-alarm-clocks-both-disabled"),
                Drawn("mark-remark"),
                Drawn("mark-terminator"),
                Drawn("mark-normally-closed"), // 17
                Drawn("mark-one-button-mode"),
                Drawn("mark-test-mode"),
                Drawn("mark-mode-1"),
                Drawn("mark-mode-2"),
                Drawn("mark-mode-3"),
                Drawn("mark-subject"), // 23
                Drawn("mark-initiator-and-subject"),
                Drawn("mark-module-actions"),
                Drawn("mark-alarm-clock-1"),
                Drawn("mark-alarm-clock-2"),
                Drawn("mark-alarm-clocks-both"),
                Drawn("mark-sunrise-disabled"), // 29
                Drawn("mark-sunset-disabled"),
                Drawn("mark-sunrise-sunset-disabled"),
                Drawn("mark-mode-4"),
                Drawn("mark-heating-comfort"), // 33
                Drawn("mark-heating-day"),
                Drawn("mark-heating-night"),
                Drawn("mark-heating-safe"),
                Drawn("mark-cooling-level-1"), // 37
                Drawn("mark-cooling-level-2"),
                Drawn("mark-cooling-level-3"),
                Drawn("mark-cooling-standby"),
                Drawn("mark-terminator-unsupported"), // 41
                Drawn("mark-edge-light-inhibited"),
                Drawn("mark-dual-mode"),
                Drawn("mark-multi-mode"),
                Drawn("mark-pulse-counter"),
                Drawn("mark-status-monitor"),
                Drawn("mark-linked-button")};
    if (list == QLatin1String("ilXGL"))
        return {Drawn("panel-glass-1key"), Drawn("panel-glass-2key"), Drawn("panel-glass-4key"),
                Drawn("panel-glass-4key-cycle"), Drawn("panel-glass-4key-sensor-feedback"), Drawn("panel-glass-motion"),
                Drawn("panel-glass-motion-one-button"), Drawn("panel-glass-motion-cycle"),
                Drawn("panel-glass-motion-sensor-feedback")};
    if (list == QLatin1String("imlActionCategory"))
        return {Icon("folder"), Icon("rating")};
    if (list == QLatin1String("ilXEG"))
        return {Drawn("panel-edge-lit-1key"), Drawn("panel-edge-lit-2key"), Drawn("panel-edge-lit-4key"),
                Drawn("panel-edge-lit-oled"), Drawn("panel-edge-lit-motion")};
    if (list == QLatin1String("ilSettingsImages"))
        return {Drawn("settings-clock"), Drawn("settings-sound"), Drawn("settings-screen"), Drawn("settings-infrared"),
                Drawn("settings-language")};
    if (list == QLatin1String("ilNormallyOpenClosed"))
        return {Drawn("contact-normally-open"), Drawn("contact-normally-closed")};
    if (list == QLatin1String("ilSunriseSunsetClock"))
        return {Drawn("sun-rise-and-set"), Drawn("sun-rise"), Drawn("sun-set")};
    // Overlays and module pictures share this list: 1 to 3 and 28 are marks to be drawn over
    // another picture, the others stand alone. Resolve sends the module mark list here after
    // translating its index.
    if (list == QLatin1String("imlModuleType"))
        return {Drawn("module-unknown"),
                Drawn("mark-not-answered"), // overlays 1-3
                Drawn("mark-virtual"),
                Drawn("mark-write-protected"),
                Drawn("module-thermostat-display"), // 4
                Drawn("module-temperature-sensor"),
                Drawn("module-analog-input"),
                Drawn("module-input-6"),
                Drawn("module-input-7"),
                Drawn("module-din-rail"), // 9
                Drawn("module-blind"),
                Drawn("module-inputs"),
                Drawn("module-dimmer"),
                Drawn("module-glass-panel-1key"), // 13
                Drawn("module-glass-panel-2key"),
                Drawn("module-glass-panel-4key"),
                Drawn("module-glass-panel-motion"),
                Drawn("module-glass-panel-oled"),
                Drawn("module-lcd-panel"), // 18
                Drawn("module-dimmer-universal"),
                Drawn("module-motion-detector"),
                Drawn("module-relay"),
                Drawn("module-receiver"),
                Drawn("module-video-intercom"), // 23
                Drawn("module-weather-station"),
                Drawn("module-edge-lit-panel-2key"),
                Drawn("module-edge-lit-panel-4key"),
                Drawn("module-edge-lit-panel-oled"),
                Drawn("mark-bootloader"), // 28, overlay
                Drawn("module-gateway"),
                Drawn("module-gateway-usb"),
                Drawn("module-gateway-internet"),
                Drawn("module-edge-lit-panel-motion"), // 32
                Drawn("module-keypad"),
                Drawn("module-input-1")};
    if (list == QLatin1String("ilProjectToolbar"))
        return {Icon("list-add"), Icon("list-remove"), Icon("expand-all"), Icon("collapse-all"), Icon("edit-find"),
                Icon("insert-text"), Icon("tools-wizard"), Icon("configure"), Icon("crosshairs"), Icon("edit-clear"),
                Icon("input-touchpad"), Icon("go-last"), Icon("tag"), Icon("document-edit"), Icon("view-media-playlist"),
                Drawn("notation-decimal"), Drawn("notation-hexadecimal"), Icon("go-last-view")};
    // Of the names in ImageLists, only "ilXEGSmall" has no branch above. Its Count of 0 makes
    // PictureSource and Icon turn back before they get here.
    return {};
}

// A tile whose shade tells the pictures of one list apart, for an index no
// list defines.
QPixmap StandInTile(QSize size, int index)
{
    QPixmap picture(size);
    // A new pixmap has undefined content, so it is cleared before painting; otherwise the rounded
    // corners would show garbage.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // 47 and 360 have no common factor, so the hue repeats only after 360 indices. Index 7 gives
    // 329 and index 8 gives 376 % 360 = 16. The index must not be negative, which Icon has
    // checked, because the remainder would then be negative and no valid hue.
    const QColor colour = QColor::fromHsv((index * 47) % 360, 90, 200);
    painter.setPen(colour.darker(140));
    painter.setBrush(colour);
    // The half-pixel inset puts the middle of the one-pixel outline on pixel centres. A 16 by 16
    // tile is outlined from 0.5 to 15.5, so no edge is cut off or smeared over two pixels.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 2, 2);
    return picture;
}

// Drawing Path rendered at Size times Scale, or a null pixmap when the
// drawing is missing or unreadable.
QPixmap RenderDrawing(const QString &path, QSize size, int scale)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // The pixmap is made in real pixels: a 16 by 16 list at scale 2 gives 32 by 32.
    QPixmap picture(size * scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * scale)));
    // Painting has to end before the pixmap is changed and handed out, as a painter must not be
    // active on it then.
    painter.end();
    // Marks the pixels as belonging to a denser screen: the 32 by 32 pixmap then counts as 16 by
    // 16 at ratio 2. QIcon needs this to choose it as the sharp version of the small picture and
    // not as a larger one.
    picture.setDevicePixelRatio(scale);
    return picture;
}

} // namespace

TModResource::TModResource(QObject *owner) : TModResource(SystemUsbDeviceMonitor(), owner) {}

// The public constructor passes the system's monitor here, while a test can pass its own. Both
// watcher groups are built on that same monitor.
TModResource::TModResource(std::shared_ptr<TUsbDeviceMonitor> monitor, QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("ModResource"));
    // Comes first so that the fallback icons are in place before any icon of this object is looked
    // up by its theme name.
    InstallFallbackIconTheme();
    // Image lists first (drawn on demand), then the interface group, then
    // the chime group.
    m_usbGroup = std::make_unique<TUSBPnPGroup>(monitor);
    m_chimeGroup = std::make_unique<TUSBChimeGroup>(monitor);
}

TModResource::~TModResource()
{
    // The explicit resets let the interface group go before the chime group. Left to the members'
    // own destruction, the order would be the reverse of their declaration, chimes first.
    FreeImages();
    m_usbGroup.reset();
    m_chimeGroup.reset();
}

const std::vector<TModResource::TImageList> &TModResource::ImageLists()
{
    // The order is part of the interface: Resolve uses a shared list number as a position in this
    // vector, so a list may not be moved or inserted without changing the numbers to match. The
    // vector is built once and never changed, which keeps the pointers FindImageList returns
    // valid.
    static const std::vector<TImageList> lists{
        {"imlChannelType", {16, 16}, 54},       {"imlNavigationTree", {16, 16}, 11},
        {"imgXGL4D", {215, 215}, 1},            {"imgXGL4DArrows", {7, 7}, 3},
        {"imgThermometers", {85, 165}, 2},      {"imgQuickbar", {16, 16}, 5},
        {"imgHint", {16, 16}, 1},               {"ilOptions", {16, 16}, 48},
        {"ilXGL", {191, 191}, 9},               {"imlActionCategory", {16, 16}, 2},
        {"ilXEG", {191, 191}, 5},               {"ilXEGSmall", {16, 16}, 0},
        {"ilSettingsImages", {64, 64}, 5},      {"ilNormallyOpenClosed", {89, 32}, 2},
        {"ilSunriseSunsetClock", {48, 48}, 3},  {"imlModuleType", {16, 16}, 35},
        {"ilProjectToolbar", {16, 16}, 18},
    };
    return lists;
}

const TModResource::TImageList *TModResource::FindImageList(const QString &name)
{
    // The comparison is exact, including case. A null result is how the callers recognise an
    // unknown list.
    for (const TImageList &list : ImageLists())
        if (name == QLatin1String(list.Name))
            return &list;
    return nullptr;
}

TModResource::TPictureSource TModResource::PictureSource(const QString &list, int index)
{
    const TImageList *found = FindImageList(list);
    // An unknown list or an index outside Count gives a default source, whose kind is psStandIn.
    // For "imgHint" with Count 1, index 0 passes and index 1 does not.
    if (!found || index < 0 || index >= found->Count)
        return {};
    const std::vector<TPictureSource> pictures = ListPictures(list);
    // Second bound, against the pictures really present, so that a Count larger than the table
    // cannot read past its end.
    if (index >= static_cast<int>(pictures.size()))
        return {};
    return pictures[static_cast<std::size_t>(index)];
}

QIcon TModResource::Icon(const QString &list, int index) const
{
    const TImageList *found = FindImageList(list);
    // Outside the list the result is a null icon, not a tile. The tile is kept for an index the
    // list does count but has no usable picture for.
    if (!found || index < 0 || index >= found->Count)
        return {};
    // List and index together make the key, for example "imlModuleType/9", so equal indices of
    // different lists stay apart.
    const QString key = list + QLatin1Char('/') + QString::number(index);
    auto it = m_icons.constFind(key);
    if (it != m_icons.constEnd())
        return *it;
    // Drawn or looked up when first shown.
    const QIcon icon = LazyIcon([list, index, size = found->Size] {
        // This runs later than Icon itself, so the lambda holds its own copies of the list name,
        // index and size and does not touch the resource object.
        QIcon made;
        const TPictureSource source = PictureSource(list, index);
        switch (source.Kind) {
        case TPictureSource::psThemeIcon:
            made = QIcon::fromTheme(source.Name);
            break;
        case TPictureSource::psDrawing:
            // Adds the drawing at both pixel ratios, 16 and 32 pixels wide for a 16-pixel list. A
            // rendering that fails is left out, and if both fail the icon stays null.
            for (int scale : {1, 2})
                if (QPixmap picture = RenderDrawing(source.Name, size, scale); !picture.isNull())
                    made.addPixmap(picture);
            break;
        case TPictureSource::psStandIn:
            break;
        }
        if (made.isNull())
            made.addPixmap(StandInTile(size, index));
        return made;
    });
    // Stored for the life of the object, so later requests for this picture get the same icon. The
    // cache is mutable because this method is const.
    m_icons.insert(key, icon);
    return icon;
}

QPixmap TModResource::Image(const QString &list, int index) const
{
    const TImageList *found = FindImageList(list);
    // Checked here as well as in Icon, because the list's size is needed below and found may be
    // null.
    if (!found || index < 0 || index >= found->Count)
        return {};
    // At the list's size on a plain screen, whatever the screen in use.
    QPixmap picture = Icon(list, index).pixmap(found->Size, 1.0);
    // QIcon may return a pixmap smaller than the one asked for, so it is stretched to the exact
    // size callers count on, even if the proportions change. A null pixmap stays null.
    if (picture.size() != found->Size)
        picture = picture.scaled(found->Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

// The global TImageList is the enumeration of shared list numbers; without the colons the name
// would mean the nested struct. index is both input and output, while list is a local copy.
bool TModResource::Resolve(::TImageList list, int &index, QString &name)
{
    // The two mark lists have no entry of their own in ImageLists. Their index is a position in an
    // overlay table, and the number found there is the picture's index in the module or channel
    // list.
    if (list == ilModuleMarks || list == ilChannelMarks) {
        const auto &overlays = list == ilModuleMarks ? ModuleOverlayImages : ChannelOverlayImages;
        if (index < 0 || index >= static_cast<int>(overlays.size()))
            return false;
        index = overlays[static_cast<std::size_t>(index)];
        // Must come after the table has been chosen, since that choice still depends on the mark
        // list's number.
        list = list == ilModuleMarks ? imlModuleType : imlChannelType;
    }
    // Only the list number is checked here. The upper bound of an ordinary index is left to the
    // named Image or Icon that follows.
    if (list < 0 || list >= static_cast<int>(ImageLists().size()))
        return false;
    name = QLatin1String(ImageLists()[static_cast<std::size_t>(list)].Name);
    return true;
}

QPixmap TModResource::Image(::TImageList list, int index) const
{
    QString name;
    // The condition is evaluated completely before the call, so Image sees the name and the
    // translated index that Resolve stored.
    return Resolve(list, index, name) ? Image(name, index) : QPixmap();
}

QIcon TModResource::Icon(::TImageList list, int index) const
{
    QString name;
    return Resolve(list, index, name) ? Icon(name, index) : QIcon();
}

TImageLookups TModResource::ImageLookupsOf(const TModResource &resources)
{
    // Each hook gets a copy of this small function, but the copies refer to the one resources
    // object, which therefore has to live as long as the hooks are installed.
    const auto icon = [&resources](const TImageIndex &picture) { return resources.Icon(picture.List, picture.Index); };
    TImageLookups lookups;
    lookups.ModuleImage = [icon](TImageKind kind, const TModule &module) {
        return icon(GetModuleImageIndex(kind, module));
    };
    // Works from the type number alone, for places that show a module type without having a
    // module.
    lookups.ModuleTypeImage = [icon](int typeId) { return icon({imlModuleType, GetModuleTypeImageIndex(typeId)}); };
    lookups.ChannelImage = [icon](TImageKind kind, const TChannel &channel) {
        return icon(GetChannelImageIndex(kind, channel));
    };
    // Accepts the mark lists too, because the icon overload resolves them.
    lookups.ListImage = [icon](::TImageList list, int index) { return icon({list, index}); };
    // The root look-up gives its picture for every kind, the overlay too;
    // drawn over itself it would only blur the picture.
    lookups.ProjectImage = [icon](TImageKind kind) {
        return kind == ikOverlay ? QIcon() : icon(GetRootNodeImageIndex(kind));
    };
    return lookups;
}

void InstallModResource(TModResource *resources)
{
    // The hooks the views had before the first installation.
    static std::optional<TImageLookups> previous;
    ModResource = resources;
    if (resources) {
        // SetImageLookups returns the hooks it replaces. They are kept only the first time: after
        // installing A, then B, then null, the views get back what they had before A, not the
        // hooks that refer to A.
        TImageLookups replaced = SetImageLookups(TModResource::ImageLookupsOf(*resources));
        if (!previous)
            previous = std::move(replaced);
    } else if (previous) {
        // Null without an earlier installation does not get here and only clears the pointer.
        SetImageLookups(std::move(*previous));
        // Moving from the value does not empty the optional. Without the reset, the next
        // installation would not save the current hooks, and the next null would install
        // moved-from ones.
        previous.reset();
    }
}
