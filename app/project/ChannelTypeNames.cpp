#include "app/project/ChannelTypeNames.h"

#include "core/Enums.h"

#include <QCoreApplication>
#include <iterator>

namespace {

// Indexed by TChannelType. The alarm output reads "Détecteur de mouvement"
// and the analog input "Sortie analogique", as the program always named them.
const char *const ChannelTypeNames[] = {
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Bouton"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Capteur"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Relais"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Volet"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Variateur"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Actions de module"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Récepteur RF"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Volet"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Détecteur de mouvement"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Capteur"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Capteur"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Capteur"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Capteur"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Capteur"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Capteur"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Sortie analogique"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Bouton"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Open collector"),
};
static_assert(std::size(ChannelTypeNames) == ChannelTypeCount);

} // namespace

QString ChannelTypeName(int channelType)
{
    if (channelType < 0 || channelType >= ChannelTypeCount)
        return {};
    return QCoreApplication::translate("ChannelTypeNames", ChannelTypeNames[channelType]);
}
