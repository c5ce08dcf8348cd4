// The contents of the program-step catalogue.

#include "catalogue/ProgramStepsActionsLoader.h"
#include "catalogue/ParameterTexts.h"

#include <QCoreApplication>

#include <array>

namespace {

// Has to equal the context given to QT_TRANSLATE_NOOP in the table below; Qt looks texts up by
// context and source text, and a mismatch would show them untranslated.
constexpr const char *Context = "ProgramStepsCatalogue";

// Pairs a map id with its source text. MapText searches by Id, so the order of the table is free.
struct TFixedMapText
{
    int Id;
    const char *Text;
};

// Meanings with a text of their own; ids 7-252 are the durations of codes
// 1-246 (id = 6 + code).
constexpr std::array<TFixedMapText, 17> FixedMapTexts{{
    {1, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Pression courte (0,25s)")},
    {2, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Pression courte sans relâcher")},
    {3, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Pression longue sans relâcher")},
    {4, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Lâcher")},
    {5, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Verrouiller")},
    {6, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Déverrouiller")},
    {253, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Mettre en mode antigel (ou standby)")},
    {254, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Mettre en mode nuit (ou I)")},
    {255, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Mettre en mode jour (ou II)")},
    {256, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Mettre en mode confort (ou III)")},
    {257, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Activer mode 1")},
    {258, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Activer mode 2")},
    {259, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Activer mode 3")},
    {260, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Activer mode 4")},
    {261, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Régler couleur")},
    {262, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Extinction forcée")},
    {263, QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Annuler extinction forcé")},
}};

constexpr int FirstDurationMapId = 7;
constexpr int LastDurationCode = 246;
// 17 fixed texts plus 246 durations; ids run from 1 to this number without a gap.
constexpr int MapCount = 263;

// "First-Last -> FirstMap-LastMap" of one action list: the codes First to
// Last stand for the meanings FirstMap to LastMap, one by one.
struct TStepActionRange
{
    int ListType;
    int First;
    int Last;
    int FirstMap;
    int LastMap;
};

// The action lists in the order they are built, each list's rows in order.
constexpr std::array<TStepActionRange, 18> StepActionRanges{{
    {0, 0, 0, 1, 1},
    {0, 250, 251, 5, 6},
    {0, 1, 246, 7, 252},
    {0, 247, 249, 2, 4},
    {5, 0, 0, 1, 1},
    {5, 248, 249, 5, 6},
    {5, 1, 244, 7, 250},
    {5, 245, 246, 2, 3},
    {4, 250, 251, 5, 6},
    {2, 252, 255, 253, 256},
    {3, 0, 0, 6, 6},
    {3, 1, 1, 5, 5},
    {3, 2, 5, 257, 260},
    {1, 0, 0, 6, 6},
    {1, 1, 1, 5, 5},
    {6, 250, 251, 262, 263},
    {7, 250, 251, 5, 6},
    {8, 250, 251, 262, 263},
}};

// Evaluated at compile time, because BuildCatalogue indexes the maps without a bounds check. Both
// spans of a range must be equally long, as in {5, 1, 244, 7, 250} with 243 on each side, and the
// map ids must exist. Codes that overlap within a list are not detected.
constexpr bool RangesAreConsistent()
{
    for (const TStepActionRange &range : StepActionRanges) {
        if (range.Last - range.First != range.LastMap - range.FirstMap || range.First > range.Last)
            return false;
        if (range.FirstMap < 1 || range.LastMap > MapCount)
            return false;
    }
    return true;
}
static_assert(RangesAreConsistent());
// Ties the two constants to the fixed table, whose next id is 253: one more duration would make
// MapText treat that id as a duration.
static_assert(FirstDurationMapId + LastDurationCode - 1 == 252);

constexpr int MinBuild = 0x0000;
constexpr int MaxBuild = 0x9999;

QString MapText(int id)
{
    // Id 7 gives code 1 and id 252 gives code 246. An id that is neither a duration nor in the
    // table ends as an empty text.
    if (id >= FirstDurationMapId && id < FirstDurationMapId + LastDurationCode)
        return FormatStepDuration(id - FirstDurationMapId + 1);
    for (const TFixedMapText &fixed : FixedMapTexts) {
        if (fixed.Id == id)
            return QCoreApplication::translate(Context, fixed.Text);
    }
    return QString();
}

} // namespace

QString FormatStepDuration(int code)
{
    const int seconds = DelayCodeToSeconds(code);
    const int hours = seconds / 3600;
    // Evaluated left to right: 5400 seconds leave 1800 after the whole hour, which makes 30
    // minutes.
    const int minutes = seconds % 3600 / 60;
    const int rest = seconds % 60;
    // The cases run from the largest unit down, and each relies on those before it having
    // returned. So 5400 seconds read "1 heure(s) 30 min.", 90 read "1 min. 30 sec." and 0 reads "0
    // sec.".
    if (hours > 0 && minutes == 0)
        return QCoreApplication::translate(Context, "%1 heure(s)").arg(hours);
    if (hours > 0)
        return QCoreApplication::translate(Context, "%1 heure(s) %2 min.").arg(hours).arg(minutes);
    if (minutes > 0 && rest == 0)
        return QCoreApplication::translate(Context, "%1 min.").arg(minutes);
    if (minutes > 0)
        return QCoreApplication::translate(Context, "%1 min. %2 sec.").arg(minutes).arg(rest);
    return QCoreApplication::translate(Context, "%1 sec.").arg(rest);
}

// The maps come first because the rows store pointers to them. Those pointers stay good while the
// vector grows, since each map is a heap object of its own.
void TProgramStepsActionsLoader::BuildCatalogue()
{
    m_maps.reserve(MapCount);
    for (int id = 1; id <= MapCount; ++id) {
        // The name and the description are the same text, formatted once.
        const QString text = MapText(id);
        m_maps.push_back(std::make_unique<TProgramStepActionMap>(id, text, text));
    }

    TProgramStepActionList *list = nullptr;
    for (const TStepActionRange &range : StepActionRanges) {
        // A change of type starts a new list, so the ranges of one type must stay next to each
        // other. A type that came back later would get a second list, which GetActionList never
        // reaches.
        if (!list || list->ListType() != range.ListType) {
            auto created = std::make_unique<TProgramStepActionList>(range.ListType);
            list = created.get();
            AddActionList(std::move(created));
        }
        for (int code = range.First; code <= range.Last; ++code) {
            // Map id n sits at index n - 1. In {0, 250, 251, 5, 6}, code 251 gives 5 + 251 - 250 -
            // 1 = 5, the index of id 6.
            const TProgramStepActionMap *map = m_maps[range.FirstMap + code - range.First - 1].get();
            list->Add(std::make_unique<TProgramStepAction>(code, map, MinBuild, MaxBuild));
        }
    }
}
