#include "app/shell/ModResource.h"

#include "app/services/ImageIndexes.h"

#include "bus/ChimeLink.h"
#include "bus/UsbPnP.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <optional>

TModResource *ModResource = nullptr;

namespace {

// The pictures that the trees draw as overlays over another picture.
bool IsOverlayPicture(const QString &list, int index)
{
    const auto among = [index](const auto &pictures) {
        return std::find(pictures.begin(), pictures.end(), index) != pictures.end();
    };
    if (list == QLatin1String("imlModuleType"))
        return among(ModuleOverlayImages);
    if (list == QLatin1String("imlChannelType"))
        return among(ChannelOverlayImages);
    return false;
}

} // namespace

TModResource::TModResource(QObject *owner) : TModResource(SystemUsbDeviceMonitor(), owner) {}

TModResource::TModResource(std::shared_ptr<TUsbDeviceMonitor> monitor, QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("ModResource"));
    // Image lists first (drawn on demand), then the interface group, then
    // the chime group.
    m_usbGroup = std::make_unique<TUSBPnPGroup>(monitor);
    m_chimeGroup = std::make_unique<TUSBChimeGroup>(monitor);
}

TModResource::~TModResource()
{
    FreeImages();
    m_usbGroup.reset();
    m_chimeGroup.reset();
}

const std::vector<TModResource::TImageList> &TModResource::ImageLists()
{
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
    for (const TImageList &list : ImageLists())
        if (name == QLatin1String(list.Name))
            return &list;
    return nullptr;
}

QPixmap TModResource::Image(const QString &list, int index) const
{
    const TImageList *found = FindImageList(list);
    if (!found || index < 0 || index >= found->Count)
        return {};
    const QString key = list + QLatin1Char('/') + QString::number(index);
    auto it = m_images.constFind(key);
    if (it != m_images.constEnd())
        return *it;
    // A tile whose shade tells the pictures of one list apart; an overlay
    // is a small badge in the lower left corner, so the picture under it
    // stays visible.
    QPixmap picture(found->Size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromHsv((index * 47) % 360, 90, 200);
    painter.setPen(colour.darker(140));
    painter.setBrush(colour);
    if (IsOverlayPicture(list, index)) {
        painter.setBrush(colour.darker(120));
        painter.drawEllipse(QRectF(0.5, found->Size.height() / 2.0 - 0.5, found->Size.width() / 2.0,
                                   found->Size.height() / 2.0));
        painter.end();
        m_images.insert(key, picture);
        return picture;
    }
    painter.drawRoundedRect(QRectF(0.5, 0.5, found->Size.width() - 1.0, found->Size.height() - 1.0), 2, 2);
    // The picture's number, where the tile has room for it.
    const int side = std::min(found->Size.width(), found->Size.height());
    if (side >= 12) {
        QFont font = painter.font();
        font.setPixelSize(std::clamp(side / 2, 7, 28));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(0, 0), found->Size), Qt::AlignCenter, QString::number(index));
    }
    painter.end();
    m_images.insert(key, picture);
    return picture;
}

QPixmap TModResource::Image(::TImageList list, int index) const
{
    if (list == ilModuleMarks || list == ilChannelMarks) {
        const auto &overlays = list == ilModuleMarks ? ModuleOverlayImages : ChannelOverlayImages;
        if (index < 0 || index >= static_cast<int>(overlays.size()))
            return {};
        return Image(list == ilModuleMarks ? imlModuleType : imlChannelType, overlays[static_cast<std::size_t>(index)]);
    }
    if (list < 0 || list >= static_cast<int>(ImageLists().size()))
        return {};
    return Image(QLatin1String(ImageLists()[static_cast<std::size_t>(list)].Name), index);
}

TImageLookups TModResource::ImageLookupsOf(const TModResource &resources)
{
    const auto icon = [&resources](const TImageIndex &picture) {
        const QPixmap pixmap = resources.Image(picture.List, picture.Index);
        return pixmap.isNull() ? QIcon() : QIcon(pixmap);
    };
    TImageLookups lookups;
    lookups.ModuleImage = [icon](TImageKind kind, const TModule &module) {
        return icon(GetModuleImageIndex(kind, module));
    };
    lookups.ModuleTypeImage = [icon](int typeId) { return icon({imlModuleType, GetModuleTypeImageIndex(typeId)}); };
    lookups.ChannelImage = [icon](TImageKind kind, const TChannel &channel) {
        return icon(GetChannelImageIndex(kind, channel));
    };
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
        TImageLookups replaced = SetImageLookups(TModResource::ImageLookupsOf(*resources));
        if (!previous)
            previous = std::move(replaced);
    } else if (previous) {
        SetImageLookups(std::move(*previous));
        previous.reset();
    }
}
