#include "app/services/ImageLookups.h"

#include "app/project/NavigatorNode.h"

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
