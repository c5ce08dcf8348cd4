/*
 * Turns channel type and module category ordinals into their French display words, translated on
 * each call. The two tables hold the untranslated words, marked with QT_TRANSLATE_NOOP so that the
 * translation tools find them. Each lookup checks its ordinal against the table and then passes
 * the word to QCoreApplication::translate. The context name in the lookups must stay the one in
 * the markers, or the translations are not found.
 */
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
// This catches a missing or extra row but not two swapped ones: a word belongs to a type by its
// position alone.
static_assert(std::size(ChannelTypeNames) == ChannelTypeCount);

// Indexed by TModuleCategory ("d'éntrée" is the program's spelling).
const char *const ModuleCategoryNames[] = {
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Modules relais"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Modules variateur"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Modules volets"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Modules d'éntrée"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Modules de chauffage"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Capteurs"),
    QT_TRANSLATE_NOOP("ChannelTypeNames", "Configuration"),
};
// Seven rows, so mcConfiguration has to be ordinal 6.
static_assert(std::size(ModuleCategoryNames) == mcConfiguration + 1);

} // namespace

QString ChannelTypeName(int channelType)
{
    if (channelType < 0 || channelType >= ChannelTypeCount)
        return {};
    // Looked up at call time rather than stored, so a translator installed later takes effect on
    // the next call. Without a translation the French word itself comes back.
    return QCoreApplication::translate("ChannelTypeNames", ChannelTypeNames[channelType]);
}

QString ModuleCategoryName(int category)
{
    if (category < 0 || category >= static_cast<int>(std::size(ModuleCategoryNames)))
        return {};
    return QCoreApplication::translate("ChannelTypeNames", ModuleCategoryNames[category]);
}
