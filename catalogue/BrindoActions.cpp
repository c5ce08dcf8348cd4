/*
 * Builds the catalogue of actions each module type offers and answers queries about it. The
 * constructor turns static tables into parameters, categories, action maps and one action list per
 * table step, in that order, because each stage looks up objects of the one before. Actions point
 * to maps, and maps to categories and parameters, all owned by the loader, so nothing taken from
 * it may outlive it. Queries pick lists by module type and mostly filter by firmware build,
 * returning copies of actions. CreateActionsLoader and FreeActionsLoader bracket the life of the
 * one global catalogue.
 */
#include "catalogue/BrindoActions.h"

#include "bus/Exception.h"
#include "catalogue/BrindoActionsData.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace {

// Translations are looked up under this name, so a change here loses them unless the translation
// files change too.
constexpr const char *TextContext = "BrindoActions";

// A null text gives an empty string. Names are translated once, while the catalogue is built, so a
// translator has to be installed before that, and a later change of language does not reach them.
QString Translated(const char *text)
{
    return text ? QCoreApplication::translate(TextContext, text) : QString();
}

// Indexed by the enumerator's value, so the order must follow the enumeration. The assertion below
// catches a missing or extra name, but not two that have changed places.
constexpr std::array<const char *, 26> ParameterTypeIdentifiers{
    "vtNone", "vtDelayTime", "vtPercentage", "vtShutterPercentage", "vtAtmosphericDimTime",
    "vtAlarmSunriseSunset", "vtSleepTime", "vtEdge", "vtColorNumberPriorityBlink",
    "vtColorNumberPriorityBlinkFeedback", "vtPageEdge", "vtUnlockKeyPressPage", "vtBPCColorNumber",
    "vtBPCColorNumberFeedback", "vtBPCPriority", "vtBPCBlink", "vtTopEdge", "vtRightEdge", "vtBottomEdge",
    "vtLeftEdge", "vtColorTimer", "vtPage", "vtUnlockKeyPressPage_Page", "vtUnlockKeyPressPage_KeyPress",
    "vtDelayTimeMS", "vtDelayTimeBlind",
};
static_assert(ParameterTypeIdentifiers.size() == vtDelayTimeBlind + 1);

// The order must follow the channel types here as well. The array size comes from
// ChannelTypeCount, so too many names fail to compile, while missing ones at the end would become
// null pointers.
constexpr std::array<const char *, ChannelTypeCount> ChannelTypeIdentifiers{
    "chPushButton", "chSensor", "chRelay", "chBlind", "chDimmer", "chHub", "chReceiver", "chBlindV2",
    "chAlarmOutput", "chMeteoSensorTemperature", "chMeteoSensorWind", "chMeteoSensorIlluminance",
    "chMeteoSensorRain", "chPirSensor", "chAnalogOut", "chAnalogIn", "chXSIGeneric", "chOpenCollector",
};

QString Identifier(const char *const *names, std::size_t count, int ordinal)
{
    if (ordinal >= 0 && static_cast<std::size_t>(ordinal) < count)
        return QString::fromLatin1(names[ordinal]);
    // A value beyond the table is shown as its number, so a description can still be made for it.
    return QString::number(ordinal);
}

} // namespace

// ---------------------------------------------------------------------------
// Parameters, categories, maps and actions

TBrindoActionParameter::TBrindoActionParameter(int id, TBrindoActionParameterType parameterType, QString name,
                                               QString hint, int defaultValue)
    : Id(id), ParameterType(parameterType), Name(std::move(name)), Value(defaultValue), Hint(std::move(hint)),
      DefaultValue(defaultValue)
{
}

QString TBrindoActionParameter::GetText() const
{
    // All four texts go into one arg call, which replaces the markers in a single pass. In chained
    // calls a "%2" inside a name would be taken for a marker.
    return QStringLiteral("Name %1\r\nType: %2\r\nHint: %3\r\nDef. Value: %4")
        .arg(Name, Identifier(ParameterTypeIdentifiers.data(), ParameterTypeIdentifiers.size(), ParameterType),
             Hint, QString::number(DefaultValue));
}

QString TBrindoActionCategory::GetText() const
{
    return QString::number(Id) + QLatin1Char(' ') + Name;
}

QString TBrindoActionMap::GetText() const
{
    QString parameters;
    // The parameter texts follow each other with no separator, as GetText ends without a line
    // break.
    for (const TBrindoActionParameter *parameter : Parameters)
        parameters += parameter->GetText();
    // Category is used without a check, so a map must have one before its text is asked for.
    // AddActionMap gives it the category CategoryById found.
    return QStringLiteral("Category: %1 - %2\r\nInternalId: %3 \r\nName: %4\r\nParameters: %5")
        .arg(QString::number(Category->Id), Category->Name, QString::number(InternalId), Name, parameters);
}

QString TBrindoAction::GetText() const
{
    // The map's whole description, with its category and parameters, is nested in this text.
    // Builds are written in hexadecimal, so build 26 shows as 1A.
    return QStringLiteral("Action on module: %1\r\nAction map: %2\r\nChannel Type: %3\r\nMinimum Build: %4\r\n"
                          "Maximum Build: %5")
        .arg(QString::number(Code), Map->GetText(),
             Identifier(ChannelTypeIdentifiers.data(), ChannelTypeIdentifiers.size(), ChannelType),
             QString::number(MinBuild, 16).toUpper(), QString::number(MaxBuild, 16).toUpper());
}

// Negative, zero or positive as a comes before, with or after b. The difference serves for small
// numbers like these codes; values far apart with opposite signs would overflow.
int CompareActionsByCode(const TBrindoAction &a, const TBrindoAction &b)
{
    return a.Code - b.Code;
}

int CompareParametersById(const TBrindoActionParameter &a, const TBrindoActionParameter &b)
{
    return a.Id - b.Id;
}

int CompareCategoriesById(const TBrindoActionCategory &a, const TBrindoActionCategory &b)
{
    return a.Id - b.Id;
}

int CompareActionMapsByFullNumber(const TBrindoActionMap &a, const TBrindoActionMap &b)
{
    return a.GetFullNumber() - b.GetFullNumber();
}

// ---------------------------------------------------------------------------
// Action lists

void TBrindoActionsList::Add(const TBrindoAction &action)
{
    m_items.push_back(action);
    // The flag is only ever raised here, so every action has to enter the list through this
    // method. AddCopies and FilterByChannelType do so, which gives their results a correct flag of
    // their own.
    if (action.ChannelType == chHub)
        HasHubActions = true;
}

void TBrindoActionsList::AddCopies(const TBrindoActionsList &other)
{
    // Reserving first means the vector need not move its actions while the copies come in.
    m_items.reserve(m_items.size() + other.m_items.size());
    for (const TBrindoAction &action : other.m_items)
        Add(action.Clone());
}

// One code can stand for different actions on different channel types or in different builds, so
// all three must fit; the first fit in list order wins. The pointer leads into this list and ends
// with it, or when the list grows or is sorted: do not keep one from a temporary list.
const TBrindoAction *TBrindoActionsList::FindAction(TChannelType channelType, int code, int build) const
{
    for (const TBrindoAction &action : m_items)
        if (action.ChannelType == channelType && action.Code == code && action.HoldsBuild(build))
            return &action;
    return nullptr;
}

// Without a channel type the answer can be ambiguous: when two types share a code, the one earlier
// in the list is returned. FindAction settles such cases.
const TBrindoAction *TBrindoActionsList::FindActionByCode(int code, int build) const
{
    for (const TBrindoAction &action : m_items)
        if (action.Code == code && action.HoldsBuild(build))
            return &action;
    return nullptr;
}

TBrindoActionsList TBrindoActionsList::FilterByChannelType(TChannelType channelType) const
{
    // The result keeps the module type and the order of this list. Builds are not looked at, so a
    // caller who wants one build filters by it first, as GetChannelActions does.
    TBrindoActionsList result(ModuleType);
    for (const TBrindoAction &action : m_items)
        if (action.ChannelType == channelType)
            result.Add(action.Clone());
    return result;
}

void TBrindoActionsList::Sort()
{
    // The sort is stable, so actions with equal codes stay in table order. The searches return the
    // first fit and depend on that order.
    std::stable_sort(m_items.begin(), m_items.end(), [](const TBrindoAction &a, const TBrindoAction &b) {
        return CompareActionsByCode(a, b) < 0;
    });
}

// ---------------------------------------------------------------------------
// The catalogue

TBrindoActionsLoader::TBrindoActionsLoader()
{
    BuildCatalogue();
}

TBrindoActionsLoader::~TBrindoActionsLoader()
{
    // Lists (with their actions) go before the maps they name, maps before
    // the categories and parameters they refer to.
    m_commonActionMaps.clear();
    m_actionLists.clear();
    // The views hold bare pointers, so each is emptied before the objects it points to are
    // destroyed.
    m_actionMapView.clear();
    m_actionMaps.clear();
    m_categoryView.clear();
    m_categories.clear();
    m_parameterView.clear();
    m_parameters.clear();
}

TBrindoActionParameter *TBrindoActionsLoader::AddParameter(int id, TBrindoActionParameterType parameterType,
                                                           const QString &name, const QString &hint,
                                                           int defaultValue)
{
    // Each object has its own allocation, so the returned pointer survives both growth of the
    // vector and the later sort.
    m_parameters.push_back(std::make_unique<TBrindoActionParameter>(id, parameterType, name, hint, defaultValue));
    return m_parameters.back().get();
}

TBrindoActionCategory *TBrindoActionsLoader::AddCategory(int id, const QString &name)
{
    m_categories.push_back(std::make_unique<TBrindoActionCategory>(id, name));
    return m_categories.back().get();
}

// Refuses a map whose parameter values would not be written to the record. Each parameter needs
// pwmValue at its own position, except a first one of type vtAlarmSunriseSunset, which may use
// another method. The methods may not be empty even when there are no parameters.
void TBrindoActionsLoader::CheckWriteMethods(const TBrindoActionParameterList &parameters,
                                             const TParameterWritingMethods &writeMethods)
{
    const int count = parameters.GetCount();
    // A position without a method counts as pwmFF, so a short list fails the checks below: two
    // parameters with only one pwmValue end in "1 - pwmValue".
    const auto method = [&](std::size_t index) { return index < writeMethods.size() ? writeMethods[index] : pwmFF; };

    if (writeMethods.empty())
        throw Exception(QStringLiteral("Param write"));
    if (count >= 1 && method(0) != pwmValue && parameters.GetItem(0)->ParameterType != vtAlarmSunriseSunset)
        throw Exception(QStringLiteral("0 - pwmValue"));
    if (count >= 2 && method(1) != pwmValue)
        throw Exception(QStringLiteral("1 - pwmValue"));
    if (count >= 3 && method(2) != pwmValue)
        throw Exception(QStringLiteral("2 - pwmValue"));
}

TBrindoActionMap *TBrindoActionsLoader::AddActionMap(const TBrindoActionCategory *category, int internalId,
                                                     const QString &name, const QString &description,
                                                     const TBrindoActionParameterList &parameters,
                                                     const TParameterWritingMethods &writeMethods,
                                                     const TModuleTypes &moduleTypes)
{
    // Checked before anything is created, so a refused map leaves the catalogue as it was.
    CheckWriteMethods(parameters, writeMethods);

    auto map = std::make_unique<TBrindoActionMap>();
    map->InternalId = internalId;
    map->Description = description;
    map->Category = category;
    map->Parameters = parameters;
    map->ModuleTypes = moduleTypes;
    map->Name = name;
    // Only bytes 1 and 2 exist in a stored record: a third method is dropped.
    map->WriteMethods = {writeMethods.size() > 0 ? writeMethods[0] : pwmFF,
                         writeMethods.size() > 1 ? writeMethods[1] : pwmFF, pwmFF};
    m_actionMaps.push_back(std::move(map));
    return m_actionMaps.back().get();
}

TBrindoActionParameter *TBrindoActionsLoader::ParameterById(int id) const
{
    // A linear search will do, as it runs only while the catalogue is built. Throwing for an
    // unknown id stops the build, so no map gets a null parameter.
    for (const auto &parameter : m_parameters)
        if (parameter->Id == id)
            return parameter.get();
    throw Exception(QStringLiteral("Action catalogue: unknown parameter %1").arg(id));
}

const TBrindoActionCategory *TBrindoActionsLoader::CategoryById(int id) const
{
    for (const auto &category : m_categories)
        if (category->Id == id)
            return category.get();
    throw Exception(QStringLiteral("Action catalogue: unknown category %1").arg(id));
}

void TBrindoActionsLoader::CopyModuleTypeActions(TModuleType source, TModuleType target)
{
    // The source's list must already exist: if its step comes later in the tables, the target ends
    // up with an empty list and no error is raised. Only the source's first list is taken, with
    // all its builds.
    const TBrindoActionsList copies = GetModuleTypeActions(source);
    // A new list is made, rather than the copy kept, so that it carries the target's module type;
    // the queries select by that.
    TBrindoActionsList list(target);
    list.AddCopies(copies);
    m_actionLists.push_back(std::move(list));
}

// Runs once, from the constructor. An exception from any stage leaves the constructor, so a
// catalogue built only in part is never handed out.
void TBrindoActionsLoader::BuildCatalogue()
{
    namespace data = BrindoActionsData;

    // 1. Parameters.
    m_parameters.reserve(data::Parameters.size());
    // The tables carry no hint, so parameters made here have an empty one.
    for (const data::TParameterRow &row : data::Parameters)
        AddParameter(row.Id, row.Kind, Translated(row.Name), QString(), row.DefaultValue);

    // 2. Categories.
    m_categories.reserve(data::Categories.size());
    for (const data::TCategoryRow &row : data::Categories)
        AddCategory(row.Id, Translated(row.Name));

    // 3. Action maps, category by category in full-number order. The tables
    // are in that order; a map that falls out of it is caught here, so full
    // numbers stay unique.
    m_actionMaps.reserve(data::ActionMaps.size());
    // One slot for each full number below 2000, null where no map exists. This gives the many
    // action rows below a direct lookup instead of a search for each.
    std::vector<const TBrindoActionMap *> byFullNumber(20 * 100, nullptr);
    int previous = 0;
    for (const data::TActionMapRow &row : data::ActionMaps) {
        // Starting from 0, the first test also refuses zero, negative and repeated numbers. A
        // multiple of 100 would leave the internal id at 0, and 2000 or more would run past the
        // lookup table.
        if (row.FullNumber <= previous || row.FullNumber % 100 == 0 || row.FullNumber >= 2000)
            throw Exception(QStringLiteral("Action catalogue: map %1 out of order").arg(row.FullNumber));
        previous = row.FullNumber;

        TBrindoActionParameterList parameters;
        // Id 0 marks an unused place in the row and is skipped. The remaining parameters close up,
        // so their position in the list can differ from that in the row.
        for (std::uint8_t id : row.Parameters)
            if (id != 0)
                parameters.Add(ParameterById(id));
        // Only the first WriteMethodCount entries count; the rest of the fixed-size row is padding
        // and must not reach the check.
        const TParameterWritingMethods writeMethods(row.WriteMethods.begin(),
                                                    row.WriteMethods.begin() + row.WriteMethodCount);
        // The full number holds both keys: 305 is internal id 5 in category 3. The category must
        // exist already, or CategoryById throws.
        const TBrindoActionMap *map =
            AddActionMap(CategoryById(row.FullNumber / 100), row.FullNumber % 100, Translated(row.Name),
                         Translated(row.Description), parameters, writeMethods, row.ModuleTypes);
        byFullNumber[static_cast<std::size_t>(row.FullNumber)] = map;
    }
    // The range is tested before the lookup, so a wrong number in a table becomes an exception
    // that names it, not a read outside the vector.
    const auto mapOf = [&](int fullNumber) {
        const TBrindoActionMap *map = fullNumber > 0 && fullNumber < static_cast<int>(byFullNumber.size())
                                          ? byFullNumber[static_cast<std::size_t>(fullNumber)]
                                          : nullptr;
        if (!map)
            throw Exception(QStringLiteral("Action catalogue: unknown action map %1").arg(fullNumber));
        return map;
    };

    // 4. Module-type action lists, in their fixed order.
    m_actionLists.reserve(data::ActionLists.size());
    for (const data::TActionListStep &step : data::ActionLists) {
        switch (step.Kind) {
        case data::lsFilled: {
            TBrindoActionsList list(step.ModuleType);
            // A line gives the channel type and build range shared by all its rows; a row adds
            // only a code and its map. The same code can therefore return in another line for
            // other builds.
            for (const data::TActionLine &line : step.Lines)
                for (const data::TCodeRow &row : line.Rows)
                    list.Add(TBrindoAction(row.Code, mapOf(row.FullNumber), line.ChannelType, line.MinBuild,
                                           line.MaxBuild));
            m_actionLists.push_back(std::move(list));
            break;
        }
        case data::lsCopy:
            CopyModuleTypeActions(step.Source, step.ModuleType);
            break;
        case data::lsEmpty:
            // The type gets a list without actions. Queries then find nothing, just as for a type
            // that has no list.
            m_actionLists.emplace_back(step.ModuleType);
            break;
        }
    }

    // 5. Sort every list by code, then parameters, categories and maps.
    for (TBrindoActionsList &list : m_actionLists)
        list.Sort();
    // The sorts move the owning pointers, not the objects. Addresses held by maps, actions and the
    // lookup table stay valid, and the last stage still uses that table.
    std::stable_sort(m_parameters.begin(), m_parameters.end(),
                     [](const auto &a, const auto &b) { return CompareParametersById(*a, *b) < 0; });
    std::stable_sort(m_categories.begin(), m_categories.end(),
                     [](const auto &a, const auto &b) { return CompareCategoriesById(*a, *b) < 0; });
    std::stable_sort(m_actionMaps.begin(), m_actionMaps.end(),
                     [](const auto &a, const auto &b) { return CompareActionMapsByFullNumber(*a, *b) < 0; });

    // The views are filled after sorting, so they show the sorted order; filled earlier, they
    // would keep the order of the tables.
    m_parameterView.reserve(m_parameters.size());
    for (const auto &parameter : m_parameters)
        m_parameterView.push_back(parameter.get());
    m_categoryView.reserve(m_categories.size());
    for (const auto &category : m_categories)
        m_categoryView.push_back(category.get());
    m_actionMapView.reserve(m_actionMaps.size());
    for (const auto &map : m_actionMaps)
        m_actionMapView.push_back(map.get());

    // 6. The common maps.
    m_commonActionMaps.reserve(data::CommonActionMaps.size());
    // These keep the order of their table and are not sorted. An unknown number throws here too.
    for (int fullNumber : data::CommonActionMaps)
        m_commonActionMaps.push_back(mapOf(fullNumber));
}

const TBrindoActionMap *TBrindoActionsLoader::GetActionMap(int fullNumber) const
{
    for (const TBrindoActionMap *map : m_actionMapView)
        if (map->GetFullNumber() == fullNumber)
            return map;
    return nullptr;
}

std::vector<const TBrindoActionMap *>
TBrindoActionsLoader::GetCategoryActionMaps(const TBrindoActionCategory *category) const
{
    std::vector<const TBrindoActionMap *> result;
    // Categories are compared by address, so the argument must come from this catalogue; an equal
    // category made elsewhere finds nothing. The maps come out by full number.
    for (const TBrindoActionMap *map : m_actionMapView)
        if (map->Category == category)
            result.push_back(map);
    return result;
}

TBrindoActionsList TBrindoActionsLoader::GetModuleActions(TModuleType moduleType, int build) const
{
    TBrindoActionsList result(moduleType);
    // All lists of the module type are gone through, whereas GetModuleTypeActions stops at the
    // first. The order is by code within each list.
    for (const TBrindoActionsList &list : m_actionLists) {
        if (list.ModuleType != moduleType)
            continue;
        for (const TBrindoAction &action : list)
            if (action.HoldsBuild(build))
                result.Add(action.Clone());
    }
    return result;
}

// The first action of GetModuleActions(ModuleType, Build), in its order,
// that Matches, found without copying the list: decoders ask once a record.
template <typename Match>
const TBrindoAction *TBrindoActionsLoader::FirstModuleAction(TModuleType moduleType, int build, Match matches) const
{
    // The pointer leads into the catalogue's own list, not into a copy, so it lasts as long as the
    // catalogue. The loops must stay in step with GetModuleActions, or single lookups and whole
    // lists would disagree.
    for (const TBrindoActionsList &list : m_actionLists) {
        if (list.ModuleType != moduleType)
            continue;
        for (const TBrindoAction &action : list)
            if (action.HoldsBuild(build) && matches(action))
                return &action;
    }
    return nullptr;
}

std::optional<TBrindoAction> TBrindoActionsLoader::GetModuleAction(TModuleType moduleType, int build, int code) const
{
    // The channel type is ignored: when several types use the code in this build, the first in
    // list order is returned. GetActionForChannel looks at the type as well.
    if (const TBrindoAction *action = FirstModuleAction(
            moduleType, build, [code](const TBrindoAction &a) { return a.Code == code; }))
        return action->Clone();
    return std::nullopt;
}

TBrindoActionsList TBrindoActionsLoader::GetModuleTypeActions(TModuleType moduleType) const
{
    TBrindoActionsList result(moduleType);
    for (const TBrindoActionsList &list : m_actionLists) {
        if (list.ModuleType == moduleType) {
            // No build filter is applied, so the copy can hold the same code more than once, for
            // different builds.
            result.AddCopies(list);
            break;
        }
    }
    return result;
}

int TBrindoActionsLoader::GetActionCode(TModuleType moduleType, int build, int fullNumber) const
{
    // When several codes of a module lead to the same map, the first is returned, which within one
    // list is the lowest. A negative result means the build does not have the map, as -1 is no
    // code.
    for (const TBrindoAction &action : GetModuleActions(moduleType, build))
        if (action.Map->GetFullNumber() == fullNumber)
            return action.Code;
    return -1;
}

TBrindoActionsList TBrindoActionsLoader::GetChannelActions(TModuleType moduleType, int build,
                                                           TChannelType channelType) const
{
    // The build is filtered first, then the channel type. Both steps make new lists, so callers
    // may change the result freely.
    return GetModuleActions(moduleType, build).FilterByChannelType(channelType);
}

bool TBrindoActionsLoader::ChannelSupportsActionMap(const TBrindoActionMap *map, TModuleType moduleType, int build,
                                                    TChannelType channelType) const
{
    const TBrindoActionsList actions = GetChannelActions(moduleType, build, channelType);
    // Maps are compared by address, so the argument must come from this catalogue. A null map
    // matches no action built from the tables, because mapOf never returns null.
    return std::any_of(actions.begin(), actions.end(), [map](const TBrindoAction &action) { return action.Map == map; });
}

bool TBrindoActionsLoader::ModuleHasHubActions(TModuleType moduleType, int build) const
{
    // The flag is that of the filtered list, not of the stored one, so a hub action that exists
    // only in other builds does not count.
    return GetModuleActions(moduleType, build).HasHubActions;
}

TBrindoAction TBrindoActionsLoader::GetActionForChannel(TModuleType moduleType, int build, TChannelType channelType,
                                                        int channelIdx, const QString &modelName, int code) const
{
    // A missing action is an error here, where GetModuleAction returns an empty result. The
    // channel index and model name take no part in the search; they only make the message
    // readable.
    if (const TBrindoAction *action = FirstModuleAction(moduleType, build, [channelType, code](const TBrindoAction &a) {
            return a.ChannelType == channelType && a.Code == code;
        }))
        return action->Clone();
    throw Exception(QStringLiteral("Could not get action %1 for channel %2 in module %3.")
                        .arg(QString::number(code), QString::number(channelIdx), modelName));
}

// ---------------------------------------------------------------------------
// The global catalogue

namespace {
// This pointer owns the catalogue; ActionsLoader below only gives access to it. Both are set and
// cleared together by the two functions that follow.
std::unique_ptr<TBrindoActionsLoader> TheActionsLoader;
}

TBrindoActionsLoader *ActionsLoader = nullptr;

void CreateActionsLoader()
{
    // A second call keeps the existing catalogue, so pointers already taken from it stay valid. If
    // building throws, both pointers remain null and the call can be repeated.
    if (!TheActionsLoader) {
        TheActionsLoader = std::make_unique<TBrindoActionsLoader>();
        ActionsLoader = TheActionsLoader.get();
    }
}

void FreeActionsLoader()
{
    // The public pointer is cleared first, so that it never leads to a catalogue being destroyed.
    // Maps and action copies obtained earlier must no longer be used for their maps after this.
    ActionsLoader = nullptr;
    TheActionsLoader.reset();
}

// Lowers a delay to what older builds can take; the last build with short delays is itself
// included. Only parameters of type vtDelayTimeBlind are affected, and a position the map does not
// have returns the value unchanged. There is no lower limit, so a negative value passes through.
int LimitBlindDelay(int build, const TBrindoActionMap &map, int position, int value)
{
    if (build > LastBuildWithShortBlindDelays || position < 0 || position >= map.Parameters.GetCount())
        return value;
    if (map.Parameters.GetItem(position)->ParameterType != vtDelayTimeBlind)
        return value;
    return std::min(value, MaxOldBlindDelay);
}
