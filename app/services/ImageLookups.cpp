/*
 * Answers picture requests through a replaceable set of function hooks held in one process-wide
 * object, and gives a null icon where a hook is empty. A node request is passed on according to
 * what the node carries: a module, then a channel, then the project kind. The tree-row icon
 * combines three such node requests into new pixmaps, so installing other hooks affects icons
 * built afterwards, not those already handed out.
 */
#include "app/services/ImageLookups.h"

#include "app/project/NavigatorNode.h"

#include <QPainter>
#include <QPixmap>

namespace {

TImageLookups &Current()
{
    static TImageLookups lookups;
    return lookups;
}

} // namespace

const TImageLookups &ImageLookups() { return Current(); }

TImageLookups SetImageLookups(TImageLookups lookups)
{
    TImageLookups previous = std::move(Current());
    Current() = std::move(lookups);
    return previous;
}

QIcon GetModuleImage(TImageKind kind, const TModule &module)
{
    return Current().ModuleImage ? Current().ModuleImage(kind, module) : QIcon();
}

QIcon GetModuleTypeImage(int typeId)
{
    return Current().ModuleTypeImage ? Current().ModuleTypeImage(typeId) : QIcon();
}

QIcon GetChannelImage(TImageKind kind, const TChannel &channel)
{
    return Current().ChannelImage ? Current().ChannelImage(kind, channel) : QIcon();
}

QIcon GetListImage(TImageList list, int index)
{
    return Current().ListImage ? Current().ListImage(list, index) : QIcon();
}

QIcon GetNodeImage(TImageKind kind, const NavigatorNode &node)
{
    if (const TModule *module = node.Module())
        return GetModuleImage(kind, *module);
    if (const TChannel *channel = node.Channel())
        return GetChannelImage(kind, *channel);
    if (node.Kind == nkProject && Current().ProjectImage)
        return Current().ProjectImage(kind);
    return {};
}

namespace {

// Picture drawn at Size with the overlay painted over it.
QPixmap WithOverlay(const QIcon &picture, QIcon::Mode mode, const QSize &size, const QIcon &overlay)
{
    QPixmap pixmap = picture.pixmap(size, mode);
    if (overlay.isNull() || pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // The painter works in device-independent units, so the overlay rectangle must too. A 32x32
    // pixmap with pixel ratio 2 gets a 16x16 rectangle.
    overlay.paint(&painter, QRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize()));
    return pixmap;
}

} // namespace

QIcon GetNodeIcon(const NavigatorNode &node)
{
    const QIcon normal = GetNodeImage(ikNormal, node);
    if (normal.isNull())
        return {};
    const QIcon selected = GetNodeImage(ikSelected, node);
    const QIcon overlay = GetNodeImage(ikOverlay, node);
    if (overlay.isNull() && selected.isNull())
        return normal;
    QIcon icon;
    QList<QSize> sizes = normal.availableSizes();
    // An icon may list no sizes at all. Without this one default size the loop would not run and
    // the row would get an empty icon.
    if (sizes.isEmpty())
        sizes = {QSize(16, 16)};
    for (const QSize &size : sizes) {
        icon.addPixmap(WithOverlay(normal, QIcon::Normal, size, overlay), QIcon::Normal);
        if (!selected.isNull())
            icon.addPixmap(WithOverlay(selected, QIcon::Normal, size, overlay), QIcon::Selected);
    }
    return icon;
}
