/*
 * Pins down the action catalogue: its parameters, categories and maps, and the lists that
 * translate a module type, build, channel type and code into a map. Most tests go through the
 * shared catalogue behind ActionsLoader, while a few build lists or a second loader of their own.
 * Lookups run both ways, from code to map and from map to code, and the build decides which row
 * applies. Later tests compare whole lists by row count, by copy source and by hash, so a changed
 * table row usually shows up in several places at once.
 */
#include "bus/Exception.h"
#include "catalogue/BrindoActions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>

namespace brindo_actions_test {
namespace {

namespace {

// Dereferences the global pointer directly, so the catalogue must have been created before a test
// calls this. The start-up test asserts that condition.
const TBrindoActionsLoader &Catalogue()
{
    return *ActionsLoader;
}

// The value -1 can stand for "nothing found" because the catalogue's full numbers run from 101 to
// 1906.
int FullNumberOf(const std::optional<TBrindoAction> &action)
{
    return action ? action->Map->GetFullNumber() : -1;
}

// Full number of the map a module of that type and build runs for a code on a
// channel of that type, or -1.
int MapFor(TModuleType type, int build, TChannelType channel, int code)
{
    // The list has to stay in a local variable: FindAction returns a pointer to a row inside it,
    // and that pointer would dangle if it were taken from a temporary that ended with the
    // statement.
    const TBrindoActionsList actions = Catalogue().GetChannelActions(type, build, channel);
    const TBrindoAction *action = actions.FindAction(channel, code, build);
    return action ? action->Map->GetFullNumber() : -1;
}

TEST(ActionCatalogue, IsBuiltAtStartUpWithItsCounts)
{
    ASSERT_NE(ActionsLoader, nullptr);
    const auto &parameters = Catalogue().GetParameters();
    ASSERT_EQ(parameters.size(), 29u);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // Ids count from 1 while positions count from 0, so the parameter with id 6 sits at index
        // 5. Other tests in this file rely on this when they index GetParameters() directly.
        EXPECT_EQ(parameters[i]->Id, static_cast<int>(i) + 1);
        EXPECT_EQ(parameters[i]->Value, parameters[i]->DefaultValue);
        EXPECT_TRUE(parameters[i]->Hint.isEmpty());
    }

    const auto &categories = Catalogue().GetCategories();
    ASSERT_EQ(categories.size(), 19u);
    for (std::size_t i = 0; i < categories.size(); ++i)
        EXPECT_EQ(categories[i]->Id, static_cast<int>(i) + 1);

    const auto &maps = Catalogue().GetActionMaps();
    ASSERT_EQ(maps.size(), 298u);
    // Strictly ascending numbers also rule out duplicates, which a count alone would not reveal.
    for (std::size_t i = 1; i < maps.size(); ++i)
        EXPECT_LT(maps[i - 1]->GetFullNumber(), maps[i]->GetFullNumber());
    EXPECT_EQ(maps.front()->GetFullNumber(), 101);
    EXPECT_EQ(maps.back()->GetFullNumber(), 1906);

    // The nineteen values add up to the 298 maps checked above. Adding a map therefore means
    // raising its category's value here and the total as well. A category id absent from this
    // table makes at() throw.
    const std::map<int, std::size_t> mapsPerCategory{
        {1, 46}, {2, 15}, {3, 4}, {4, 19}, {5, 5}, {6, 5}, {7, 15}, {8, 25}, {9, 19}, {10, 28},
        {11, 28}, {12, 9}, {13, 11}, {14, 9}, {15, 9}, {16, 9}, {17, 16}, {18, 20}, {19, 6},
    };
    for (const TBrindoActionCategory *category : categories)
        EXPECT_EQ(Catalogue().GetCategoryActionMaps(category).size(), mapsPerCategory.at(category->Id))
            << "category " << category->Id;

    std::vector<int> common;
    for (const TBrindoActionMap *map : Catalogue().GetCommonActionMaps())
        common.push_back(map->GetFullNumber());
    // The vectors are compared element by element, so the order in which common maps are returned
    // is fixed along with the selection itself.
    EXPECT_EQ(common, (std::vector<int>{101, 102, 103, 104, 114, 115, 117, 118, 119, 120, 121, 122, 135,
                                        136, 137, 138, 139, 202, 203, 209, 214, 215, 405, 407, 408, 410,
                                        412, 413, 601, 604, 1701, 1702, 1704, 1705, 1707, 1708, 1710, 1711}));
}

TEST(ActionCatalogue, KeepsTheTextsAsWritten)
{
    // Direct indices are one below the ids: position 14 is parameter 15, whose type gets special
    // treatment in the write method check further down.
    const auto &parameters = Catalogue().GetParameters();
    EXPECT_EQ(parameters[0]->Name, QStringLiteral("Durée lors de pression courte"));
    EXPECT_EQ(parameters[14]->Name, QStringLiteral("Activer les étapes de programme à l'aide de"));
    EXPECT_EQ(parameters[14]->ParameterType, vtAlarmSunriseSunset);
    EXPECT_TRUE(parameters[21]->Name.isEmpty());
    EXPECT_TRUE(parameters[22]->Name.isEmpty());
    EXPECT_EQ(parameters[23]->DefaultValue, 143);
    EXPECT_EQ(parameters[5]->ParameterType, vtDelayTimeBlind);

    EXPECT_EQ(Catalogue().GetCategories()[2]->Name,
              QStringLiteral("Augmenter progressivement l'intensité / diminuer progressivement l'intensité"));

    // Wording is compared character by character, including accents, inner quotes and the entries
    // written in English. Any edit to these catalogue texts has to be repeated here. fromUtf8 is
    // needed because the table stores plain char strings with accented letters.
    const struct {
        int fullNumber;
        const char *name;
    } names[] = {
        {102, "Éteindre"},
        {145, "Annuler \"aller vers page et verrouiller défilement\""},
        {304, "Marche/Arret progressif"},
        {418, "Non-restartable pulse"},
        {801, "Allumage forcée"},
        {1111, "Désactiver étapes de programme liées au cocuher du soleil"},
        {1301, "Déselectionner mode"},
        {1906, "Fonction NON-OU exclusif"},
    };
    for (const auto &entry : names) {
        const TBrindoActionMap *map = Catalogue().GetActionMap(entry.fullNumber);
        ASSERT_NE(map, nullptr) << entry.fullNumber;
        EXPECT_EQ(map->Name, QString::fromUtf8(entry.name)) << entry.fullNumber;
    }

    const struct {
        int fullNumber;
        const char *description;
    } descriptions[] = {
        {105, "Exécuter l'action définie par les sélecteurs rotatifs sur le module."},
        {418, "Start pulse / no action if pulse is running"},
        {419, "Interval pulse while initiator is closed"},
        {601, "Verrouiller le canal. Un canal verrouillé n' envoie pas les commandes de 'pression' ou 'relâché'."},
        {1015, "Activer monter et descendre lors d'alerte d'horloge 1 sur le module"},
        {144, "Aller vers page et verrouiller défilement"},
        {1701, "Régler couleur"},
        {1904, "Target subject will use NAND function on its initiators to determine its output"},
    };
    for (const auto &entry : descriptions)
        EXPECT_EQ(Catalogue().GetActionMap(entry.fullNumber)->Description, QString::fromUtf8(entry.description))
            << entry.fullNumber;

    for (const TBrindoActionMap *map : Catalogue().GetActionMaps())
        EXPECT_FALSE(map->Description.isEmpty()) << map->GetFullNumber();
}

TEST(ActionCatalogue, MapsCarryParametersWriteMethodsAndModuleTypes)
{
    // The parameter numbers are ids, not indices, and their order counts: the first one listed is
    // the first parameter of the map. Map 1801 shows it with 24 before 23. Write methods fill
    // exactly three places, with pwmFF in those the definition leaves open, as for map 418.
    const struct {
        int fullNumber;
        std::vector<int> parameters;
        TParameterWritingMethods writeMethods;
    } cases[] = {
        {101, {}, {pwmFF, pwmFF, pwmFF}},
        {135, {}, {pwmFF, pwmChannelId, pwmFF}},
        {115, {6, 16}, {pwmValue, pwmValue, pwmFF}},
        {214, {4, 10, 11}, {pwmValue, pwmValue, pwmFF}}, // the third method never reaches the record
        {418, {27}, {pwmValue, pwmFF, pwmFF}}, // defined with a single write method
        {601, {4}, {pwmValue, pwmChannelId, pwmFF}},
        {913, {15}, {pwmFF, pwmValueToP1, pwmFF}},
        {1815, {21}, {pwmValue, pwmFF, pwmFF}},
        {1805, {24}, {pwmValue, pwmFF, pwmFF}},
        {1801, {24, 23}, {pwmValue, pwmValue, pwmFF}},
    };
    for (const auto &entry : cases) {
        const TBrindoActionMap *map = Catalogue().GetActionMap(entry.fullNumber);
        ASSERT_NE(map, nullptr);
        std::vector<int> ids;
        for (const TBrindoActionParameter *parameter : map->Parameters)
            ids.push_back(parameter->Id);
        EXPECT_EQ(ids, entry.parameters) << entry.fullNumber;
        EXPECT_EQ(map->WriteMethods, entry.writeMethods) << entry.fullNumber;
    }

    // Parameters are shared objects of the catalogue's own list.
    EXPECT_EQ(Catalogue().GetActionMap(115)->Parameters.GetItem(0), Catalogue().GetParameters()[5]);
    // Maps 115 and 109 hold the same parameter object, not equal copies. Code that writes a Value
    // through one map therefore changes what the other map shows.
    EXPECT_EQ(Catalogue().GetActionMap(109)->Parameters.GetItem(0), Catalogue().GetParameters()[5]);

    // An empty set does not mean that no module has the map: 101 is found on relay modules in the
    // tests below.
    EXPECT_TRUE(Catalogue().GetActionMap(101)->ModuleTypes.IsEmpty());
    EXPECT_EQ(Catalogue().GetActionMap(107)->ModuleTypes, (TModuleTypes{XSH1, XSH2}));
    EXPECT_EQ(Catalogue().GetActionMap(210)->ModuleTypes, (TModuleTypes{XDV1B}));
    const TModuleTypes clockTypes = Catalogue().GetActionMap(1114)->ModuleTypes;
    EXPECT_TRUE(clockTypes.Contains(XLC1));
    EXPECT_TRUE(clockTypes.Contains(XGL4M_2));
    EXPECT_FALSE(clockTypes.Contains(XSH1B));
    EXPECT_EQ(Catalogue().GetActionMap(1128)->ModuleTypes, (TModuleTypes{XSH1B, XSH2B, XSH1C}));
}

// A full number is the category id times 100 plus the internal id, so 146 splits into category 1
// and internal id 46. The absent numbers lie just outside a category's range: 147 follows the 46
// maps of category 1, 216 the 15 of category 2 and 305 the 4 of category 3. Zero and negative
// numbers yield null as well, not an exception.
TEST(ActionCatalogue, FindsMapsByFullNumber)
{
    EXPECT_EQ(Catalogue().GetActionMap(100), nullptr);
    EXPECT_EQ(Catalogue().GetActionMap(147), nullptr);
    EXPECT_EQ(Catalogue().GetActionMap(216), nullptr);
    EXPECT_EQ(Catalogue().GetActionMap(305), nullptr);
    EXPECT_EQ(Catalogue().GetActionMap(1907), nullptr);
    EXPECT_EQ(Catalogue().GetActionMap(0), nullptr);
    EXPECT_EQ(Catalogue().GetActionMap(-1), nullptr);
    const TBrindoActionMap *last = Catalogue().GetActionMap(146);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Category->Id, 1);
    EXPECT_EQ(last->InternalId, 46);
    // Same names, different maps: the full number tells them apart.
    EXPECT_EQ(Catalogue().GetActionMap(107)->Name, Catalogue().GetActionMap(109)->Name);
    EXPECT_NE(Catalogue().GetActionMap(107), Catalogue().GetActionMap(109));
    EXPECT_EQ(Catalogue().GetActionMap(1001)->Name, Catalogue().GetActionMap(1015)->Name);
}

// The cases show three rules. An empty method list is refused with "Param write", even without
// parameters. Otherwise the parameter at position i needs pwmValue at position i, and a missing
// method counts as a wrong one: two delays with a single pwmValue fail with "1 - pwmValue". The
// vtAlarmSunriseSunset parameter is the exception, accepted here with pwmFF first and pwmValueToP1
// second.
TEST(ActionCatalogue, ChecksTheWriteMethodsOfAMapDefinition)
{
    TBrindoActionParameter delay(1, vtDelayTime, QStringLiteral("d"), QString(), 5);
    TBrindoActionParameter alarm(2, vtAlarmSunriseSunset, QStringLiteral("a"), QString(), 0);
    // The lists only hold pointers to the two local parameters, which must outlive the table.
    // Adding the same delay several times is allowed and saves defining three of them.
    const auto list = [](std::initializer_list<TBrindoActionParameter *> items) {
        TBrindoActionParameterList result;
        for (TBrindoActionParameter *item : items)
            result.Add(item);
        return result;
    };
    const struct {
        TBrindoActionParameterList parameters;
        TParameterWritingMethods methods;
        const char *error; // nullptr: accepted
    } cases[] = {
        {list({}), {}, "Param write"},
        {list({&delay}), {}, "Param write"},
        {list({}), {pwmFF, pwmFF}, nullptr},
        {list({}), {pwmFF, pwmChannelId}, nullptr},
        {list({&delay}), {pwmValue}, nullptr},
        {list({&delay}), {pwmFF, pwmValue}, "0 - pwmValue"},
        {list({&delay}), {pwmValueToP1, pwmFF}, "0 - pwmValue"},
        {list({&alarm}), {pwmFF, pwmValueToP1}, nullptr},
        {list({&delay, &delay}), {pwmValue, pwmChannelId}, "1 - pwmValue"},
        {list({&delay, &delay}), {pwmValue}, "1 - pwmValue"},
        {list({&delay, &delay, &delay}), {pwmValue, pwmValue}, "2 - pwmValue"},
        {list({&delay, &delay, &delay}), {pwmValue, pwmValue, pwmFF}, "2 - pwmValue"},
        {list({&delay, &delay, &delay}), {pwmValue, pwmValue, pwmValue}, nullptr},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &entry = cases[i];
        if (!entry.error) {
            EXPECT_NO_THROW(TBrindoActionsLoader::CheckWriteMethods(entry.parameters, entry.methods)) << i;
            continue;
        }
        try {
            TBrindoActionsLoader::CheckWriteMethods(entry.parameters, entry.methods);
            // ADD_FAILURE records the error and lets the loop go on, so one wrongly accepted case
            // does not hide the results of those after it. FAIL would leave the test at once.
            ADD_FAILURE() << "case " << i << " accepted";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QString::fromLatin1(entry.error)) << i;
        }
    }
}

// Three generations of rows share this module type: builds up to 0x1018, 0x1019 to 0x1024, and
// 0x1025 to 0x9999. Code 5 means map 1203 in the second and map 101 in the third, so a code has no
// meaning without its build. Build 0xA000 lies above the last range and finds nothing.
TEST(ActionCatalogue, RelayCodesChangeMeaningWithTheBuild)
{
    // code 1 is "Allumer" up to 0x1018 and "Éteindre" from 0x1019 on
    EXPECT_EQ(MapFor(XRL4, 0x0000, chRelay, 1), 101);
    EXPECT_EQ(MapFor(XRL4, 0x1018, chRelay, 1), 101);
    EXPECT_EQ(MapFor(XRL4, 0x1018, chRelay, 0), 102);
    EXPECT_EQ(MapFor(XRL4, 0x1019, chRelay, 1), 102);
    EXPECT_EQ(MapFor(XRL4, 0x1019, chRelay, 2), 101);
    EXPECT_EQ(MapFor(XRL4, 0x1019, chRelay, 0), 104);
    EXPECT_EQ(MapFor(XRL4, 0x1024, chRelay, 5), 1203);
    EXPECT_EQ(MapFor(XRL4, 0x1024, chRelay, 38), -1);
    EXPECT_EQ(MapFor(XRL4, 0x1025, chRelay, 5), 101);
    EXPECT_EQ(MapFor(XRL4, 0x1025, chRelay, 38), 705);
    EXPECT_EQ(MapFor(XRL4, 0x9999, chRelay, 39), 704);
    EXPECT_EQ(MapFor(XRL4, 0xA000, chRelay, 0), -1);

    EXPECT_EQ(Catalogue().GetModuleActions(XRL4, 0x1018).GetCount(), 8);
    EXPECT_EQ(Catalogue().GetModuleActions(XRL4, 0x1019).GetCount(), 34);
    EXPECT_EQ(Catalogue().GetModuleActions(XRL4, 0x1025).GetCount(), 40);
    // This list is not filtered by build, so it holds the rows of all three generations: 8 + 34 +
    // 40 = 82.
    EXPECT_EQ(Catalogue().GetModuleTypeActions(XRL4).GetCount(), 82);

    // The reverse lookup follows the same ranges. Map 101 is code 1, then 2, then 5, and a map
    // that the build does not offer yet gives -1.
    EXPECT_EQ(Catalogue().GetActionCode(XRL4, 0x1018, 101), 1);
    EXPECT_EQ(Catalogue().GetActionCode(XRL4, 0x1019, 101), 2);
    EXPECT_EQ(Catalogue().GetActionCode(XRL4, 0x1025, 101), 5);
    EXPECT_EQ(Catalogue().GetActionCode(XRL4, 0x1018, 705), -1);

    // The relay lists of the later generation start at 0x1019, for the copies too.
    for (TModuleType type : {XRL4B, XRL4C, XRL1B, XRL1C, XRL1D}) {
        EXPECT_EQ(Catalogue().GetModuleActions(type, 0x1018).GetCount(), 0) << int(type);
        EXPECT_EQ(Catalogue().GetModuleActions(type, 0x1019).GetCount(), 40) << int(type);
        EXPECT_EQ(Catalogue().GetActionCode(type, 0x1018, 101), -1) << int(type);
    }
}

TEST(ActionCatalogue, BuildRangesAreInclusiveAtBothEnds)
{
    const struct {
        TModuleType type;
        TChannelType channel;
        int code;
        int firstBuild;
        int fullNumber;
    } cases[] = {
        {XSH1, chBlind, 4, 0x0804, 114},
        {XSH2, chBlind, 4, 0x0804, 114},
        {XTM1, chSensor, 8, 0x0949, 130},
        {XTM1, chSensor, 9, 0x0949, 131},
        {XGL1, chHub, 54, 0x1415, 910},
        {XGL4E, chHub, 57, 0x1640, 132},
        {XGL4E, chHub, 58, 0x1640, 133},
        {XGL4E_2, chHub, 58, 0x1640, 133},
        {XEG1, chOpenCollector, 101, 0x1925, 418},
        {XEG1, chOpenCollector, 107, 0x1925, 1906},
        {XEG1, chOpenCollector, 108, 0x1927, 419},
        {XEG4, chOpenCollector, 108, 0x1927, 419},
        {XEG4D, chOpenCollector, 113, 0x1927, 419},
        {XEG2M, chOpenCollector, 109, 0x1927, 419},
    };
    // Each row is tried one build too early, at its first build and at the upper limit. For the
    // XSH1 blind row that means 0x0803, 0x0804 and 0x9999. Builds are plain integers here, so one
    // below 0x1640 is 0x163F, and the comparison still works although such a value has a letter in
    // it.
    for (const auto &entry : cases) {
        EXPECT_EQ(MapFor(entry.type, entry.firstBuild - 1, entry.channel, entry.code), -1) << int(entry.type);
        EXPECT_EQ(MapFor(entry.type, entry.firstBuild, entry.channel, entry.code), entry.fullNumber)
            << int(entry.type);
        EXPECT_EQ(MapFor(entry.type, 0x9999, entry.channel, entry.code), entry.fullNumber) << int(entry.type);
    }
}

TEST(ActionCatalogue, CodesSharedByChannelTypesResolvePerChannel)
{
    // Code 1 of the glass panel with motion detector exists for buttons and for the sensor.
    const std::optional<TBrindoAction> any = Catalogue().GetModuleAction(XGL4M, 0x1500, 1);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->Map->GetFullNumber(), 602);
    EXPECT_TRUE(any->ChannelType == chPushButton || any->ChannelType == chPirSensor);

    // With the channel type given the row is definite. This lookup returns the action by value and
    // throws when there is none, so there is no optional to test. The channel number and model
    // name serve the error message.
    const TBrindoAction button = Catalogue().GetActionForChannel(XGL4M, 0x1500, chPushButton, 2, "XGL4M", 1);
    EXPECT_EQ(button.ChannelType, chPushButton);
    EXPECT_EQ(button.Map->GetFullNumber(), 602);
    const TBrindoAction sensor = Catalogue().GetActionForChannel(XGL4M, 0x1500, chPirSensor, 5, "XGL4M", 1);
    EXPECT_EQ(sensor.ChannelType, chPirSensor);
    EXPECT_EQ(sensor.Map, button.Map);

    // Code 0 is 135 for buttons only.
    EXPECT_EQ(MapFor(XGL4M, 0, chPushButton, 0), 135);
    EXPECT_EQ(MapFor(XGL4M, 0, chPirSensor, 0), -1);

    // Codes 0 to 9 exist twice on this module type, once per channel type, and both rows lead to
    // the same map. Code 45 belongs to the analogue input alone.
    for (int code = 0; code <= 9; ++code) {
        const TBrindoAction alarm = Catalogue().GetActionForChannel(XAI4, 0, chAlarmOutput, 1, "XAI4", code);
        const TBrindoAction analog = Catalogue().GetActionForChannel(XAI4, 0, chAnalogIn, 1, "XAI4", code);
        EXPECT_EQ(alarm.ChannelType, chAlarmOutput);
        EXPECT_EQ(analog.ChannelType, chAnalogIn);
        EXPECT_EQ(alarm.Map, analog.Map) << code;
    }
    EXPECT_EQ(MapFor(XAI4, 0, chAnalogIn, 45), 140);
    EXPECT_EQ(MapFor(XAI4, 0, chAlarmOutput, 45), -1);

    // The inputs of these modules do not offer 135.
    EXPECT_EQ(MapFor(XDI7, 0, chPushButton, 0), -1);
    EXPECT_EQ(MapFor(XKY8, 0, chPushButton, 0), -1);
    EXPECT_EQ(MapFor(XDI8, 0, chPushButton, 0), -1);
    EXPECT_EQ(MapFor(XDI7, 0, chPushButton, 1), 602);

    // A copy of the push-button list keeps its channel types.
    EXPECT_EQ(MapFor(XRX8, 0, chPushButton, 0), 135);
    EXPECT_EQ(MapFor(XRX8, 0, chReceiver, 0), -1);
    // XRX4 has a list of its own with rows for chReceiver. That is the difference from XRX8, where
    // the same code is found for chPushButton instead.
    EXPECT_EQ(MapFor(XRX4, 0, chReceiver, 0), 135);
}

// Some of these types, such as XBT8, have an empty list in the catalogue, while others, such as
// XRS1, have none. Callers must not notice a difference: list lookups come back empty but still
// carry the requested type, codes are -1, and only GetActionForChannel throws.
TEST(ActionCatalogue, TypesWithoutActionsFindNothing)
{
    for (TModuleType type : {XBT8, XBT4D, XTM1C, XTM1B, XDI6, XIF8, XBT6B, XRS1, XRS2, XRS3, XRS4, XRS5, XRS6,
                             XGW1, XGW2, XGW3}) {
        SCOPED_TRACE(int(type));
        const TBrindoActionsList actions = Catalogue().GetModuleActions(type, 0x1234);
        EXPECT_EQ(actions.GetCount(), 0);
        EXPECT_EQ(actions.ModuleType, type);
        EXPECT_FALSE(actions.HasHubActions);
        EXPECT_EQ(Catalogue().GetModuleTypeActions(type).GetCount(), 0);
        EXPECT_FALSE(Catalogue().GetModuleAction(type, 0x1234, 0));
        EXPECT_EQ(Catalogue().GetActionCode(type, 0x1234, 101), -1);
        EXPECT_FALSE(Catalogue().ModuleHasHubActions(type, 0x1234));
        EXPECT_FALSE(Catalogue().ChannelSupportsActionMap(Catalogue().GetActionMap(602), type, 0x1234,
                                                          chPushButton));
        EXPECT_THROW(Catalogue().GetActionForChannel(type, 0x1234, chPushButton, 0, "X", 0), Exception);
    }
}

TEST(ActionCatalogue, MissingChannelActionRaisesWithCodeChannelAndModel)
{
    try {
        Catalogue().GetActionForChannel(XBT8, 0x1200, chPushButton, 3, QStringLiteral("XBT8"), 17);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        // The channel number appears in the message exactly as passed in. A caller that wants
        // numbers counted from 1 has to add the 1 itself.
        EXPECT_EQ(error.Message(), QStringLiteral("Could not get action 17 for channel 3 in module XBT8."));
    }
    // Right module and code, wrong channel type.
    try {
        Catalogue().GetActionForChannel(XRL4, 0x1025, chDimmer, 0, QStringLiteral("XRL4"), 1);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Could not get action 1 for channel 0 in module XRL4."));
    }
    // Right channel type, build before the code existed.
    EXPECT_THROW(Catalogue().GetActionForChannel(XSH1, 0x0803, chBlind, 0, QStringLiteral("XSH1"), 4), Exception);
    EXPECT_NO_THROW(Catalogue().GetActionForChannel(XSH1, 0x0804, chBlind, 0, QStringLiteral("XSH1"), 4));
}

TEST(ActionCatalogue, HubActionsMarkModuleLevelLists)
{
    // The highest build is used for the types without hub actions, so that rows added by later
    // builds would be seen too.
    for (TModuleType type : {XRL1, XRL4, XRL4B, XDV1, XDV1B, XDV4, XSH1, XSH2, XTM1})
        EXPECT_FALSE(Catalogue().ModuleHasHubActions(type, 0x9999)) << int(type);
    for (TModuleType type : {XLC1, XBT8B, XBT6, XBT2, XBT4, XGL1, XGL4E, XGL4M_2, XEG1, XEG4D, XEG2M, XSH1B, XKY8})
        EXPECT_TRUE(Catalogue().ModuleHasHubActions(type, 0x1500)) << int(type);
}

TEST(ActionCatalogue, ChannelActionsAndSupportedMaps)
{
    const TBrindoActionsList hub = Catalogue().GetChannelActions(XLC1, 0x1000, chHub);
    // The 32 hub rows and 11 push-button rows together make the 43 rows of this module type. A
    // channel type the module does not have gives an empty list, not an error.
    EXPECT_EQ(hub.GetCount(), 32);
    EXPECT_EQ(hub.ModuleType, XLC1);
    EXPECT_TRUE(hub.HasHubActions);
    for (const TBrindoAction &action : hub)
        EXPECT_EQ(action.ChannelType, chHub);
    EXPECT_EQ(Catalogue().GetChannelActions(XLC1, 0x1000, chPushButton).GetCount(), 11);
    EXPECT_EQ(Catalogue().GetChannelActions(XLC1, 0x1000, chRelay).GetCount(), 0);

    // Support requires a row in which map, module type, build and channel type all match. Each
    // refusal below breaks one of these conditions, and a null map is answered with false, so a
    // failed GetActionMap result can be passed straight in.
    EXPECT_TRUE(Catalogue().ChannelSupportsActionMap(Catalogue().GetActionMap(906), XLC1, 0x1000, chHub));
    EXPECT_FALSE(Catalogue().ChannelSupportsActionMap(Catalogue().GetActionMap(906), XLC1, 0x1000, chPushButton));
    EXPECT_FALSE(Catalogue().ChannelSupportsActionMap(Catalogue().GetActionMap(913), XLC1, 0x1000, chHub));
    EXPECT_FALSE(Catalogue().ChannelSupportsActionMap(nullptr, XLC1, 0x1000, chHub));
    EXPECT_FALSE(Catalogue().ChannelSupportsActionMap(Catalogue().GetActionMap(114), XSH1, 0x0803, chBlind));
    EXPECT_TRUE(Catalogue().ChannelSupportsActionMap(Catalogue().GetActionMap(114), XSH1, 0x0804, chBlind));
}

TEST(ActionCatalogue, ListsAreSortedByCodeAndCopiesEqualTheirSource)
{
    // Row counts per module type over all builds. They sum to the 2704 rows counted in a later
    // test, so a row added to a source list changes its own entry, the entries of its copies and
    // that total.
    const std::map<TModuleType, int> rows{
        {XRL1, 8},   {XRL4, 82},   {XSH1, 5},   {XSH2, 5},   {XTM1, 10},  {XDV1, 8},    {XDV1C, 8},
        {XDV1B, 8},  {XRL4B, 40},  {XRL4C, 40}, {XRL1B, 40}, {XDV4, 49},  {XDV1E, 49},  {XDV1D, 49},
        {XLC1, 43},  {XBT8B, 22},  {XBT6, 22},  {XBT2, 22},  {XRX8, 22},  {XRX4, 22},   {XDI7, 21},
        {XSH1B, 105}, {XSH1C, 105}, {XSH2B, 105}, {XGL1, 57}, {XGL2, 57}, {XGL4, 57},   {XGL4D, 57},
        {XGL4H, 57}, {XGL4E, 59},  {XRL1C, 40}, {XMS3, 45},  {XMS1, 46},  {XMS2, 46},   {XGL4M, 68},
        {XWS1, 45},  {XAI4, 59},   {XSI1, 55},  {XEG1, 114}, {XEG2, 114}, {XEG4, 114},  {XEG4D, 119},
        {XEG2M, 126}, {XGL1_2, 57}, {XGL2_2, 57}, {XGL4_2, 57}, {XGL4M_2, 68}, {XGL4E_2, 59}, {XRL1D, 40},
        {XKY8, 45},  {XBT4, 51},   {XDI8, 45},  {XBT4D, 0},  {XBT8, 0},   {XTM1C, 0},   {XTM1B, 0},
        {XDI6, 0},   {XIF8, 0},    {XBT6B, 0},
    };
    const auto &lists = Catalogue().GetActionLists();
    ASSERT_EQ(lists.size(), rows.size());
    std::set<TModuleType> seen;
    for (const TBrindoActionsList &list : lists) {
        // Equal sizes, no repeated type and at() throwing for an unlisted type together prove that
        // the catalogue has exactly one list for each type in the table.
        EXPECT_TRUE(seen.insert(list.ModuleType).second) << "second list for " << int(list.ModuleType);
        EXPECT_EQ(list.GetCount(), rows.at(list.ModuleType)) << int(list.ModuleType);
        // Equal neighbours are allowed, since one code may have several rows for different builds
        // or channel types.
        for (int i = 1; i < list.GetCount(); ++i)
            EXPECT_LE(list.GetItem(i - 1).Code, list.GetItem(i).Code) << int(list.ModuleType);
    }

    // Two lists match when they have the same rows in the same order and the same hub flag. Maps
    // are compared by address, which works because both lists point into one catalogue. The module
    // type is left out, as it necessarily differs between a copy and its source.
    const auto same = [](const TBrindoActionsList &a, const TBrindoActionsList &b) {
        if (a.GetCount() != b.GetCount() || a.HasHubActions != b.HasHubActions)
            return false;
        for (int i = 0; i < a.GetCount(); ++i) {
            const TBrindoAction &x = a.GetItem(i);
            const TBrindoAction &y = b.GetItem(i);
            if (x.Code != y.Code || x.Map != y.Map || x.ChannelType != y.ChannelType || x.MinBuild != y.MinBuild ||
                x.MaxBuild != y.MaxBuild)
                return false;
        }
        return true;
    };
    const std::pair<TModuleType, TModuleType> copies[] = {
        {XDV1C, XDV1},   {XRL4C, XRL4B}, {XRL1B, XRL4B}, {XDV1E, XDV4},   {XDV1D, XDV4},   {XBT6, XBT8B},
        {XBT2, XBT8B},   {XRX8, XBT8B},  {XSH1C, XSH1B}, {XSH2B, XSH1B},  {XGL2, XGL1},    {XGL4, XGL1},
        {XGL4D, XGL1},   {XGL4H, XGL1},  {XRL1C, XRL4B}, {XMS2, XMS1},    {XEG2, XEG1},    {XEG4, XEG1},
        {XGL1_2, XGL1},  {XGL2_2, XGL1}, {XGL4_2, XGL1}, {XGL4M_2, XGL4M}, {XGL4E_2, XGL4E}, {XRL1D, XRL4B},
        {XDI8, XKY8},
    };
    for (const auto &[copy, source] : copies)
        EXPECT_TRUE(same(Catalogue().GetModuleTypeActions(copy), Catalogue().GetModuleTypeActions(source)))
            << int(copy) << " differs from " << int(source);
}

// FNV-1a over every row of a list (code, map, channel type, builds, in list
// order) and its hub flag.
std::uint64_t Fingerprint(const TBrindoActionsList &list)
{
    // The standard 64-bit FNV-1a offset basis, with the matching prime in the loop below. Changing
    // either one invalidates all the expected values.
    std::uint64_t hash = 0xCBF29CE484222325u;
    const auto add = [&hash](int value) {
        // Takes the four bytes of the value from the lowest up by shifting, so the result does not
        // depend on the byte order of the machine. The cast to unsigned keeps the shift well
        // defined for negative input.
        for (int i = 0; i < 4; ++i) {
            hash ^= static_cast<std::uint8_t>(static_cast<unsigned>(value) >> (8 * i));
            hash *= 0x100000001B3u;
        }
    };
    // The flag goes in first, so even an empty list hashes four bytes. All lists without rows
    // therefore share one value, as the last seven entries of the expected table show.
    add(list.HasHubActions ? 1 : 0);
    for (const TBrindoAction &action : list) {
        add(action.Code);
        // The map enters by its full number because its address changes between runs. The channel
        // type enters by its numeric value, so renumbering TChannelType alters the hashes even if
        // no row changes.
        add(action.Map->GetFullNumber());
        add(action.ChannelType);
        add(action.MinBuild);
        add(action.MaxBuild);
    }
    return hash;
}

// The module type is not part of the hash, so a copy has the value of its source. A deliberate
// change to the XRL4B rows thus needs new values for XRL4C, XRL1B, XRL1C and XRL1D too. Swapping
// two rows with the same code also changes the hash, which the sorting test would not notice.
TEST(ActionCatalogue, EveryModuleTypeResolvesItsCodesAsBefore)
{
    // Taken from the catalogue while every module type still had code tables
    // of its own; tables shared since must give the very same lists.
    const std::map<TModuleType, std::uint64_t> expected{
        {XRL1, 0xE721568804F04F68u}, {XRL4, 0x967943FA0C3CC15Au}, {XSH1, 0xCE756EDB65FB4D06u},
        {XSH2, 0xCE756EDB65FB4D06u}, {XTM1, 0x65C1E5BC8469257Bu}, {XDV1, 0x3FEAC6F2B73F2CF7u},
        {XDV1C, 0x3FEAC6F2B73F2CF7u}, {XDV1B, 0x6350C56B5BFB5DF4u}, {XRL4B, 0xB7844AA7F7B1E973u},
        {XRL4C, 0xB7844AA7F7B1E973u}, {XRL1B, 0xB7844AA7F7B1E973u}, {XDV4, 0x0F1F66ADA1139F71u},
        {XDV1E, 0x0F1F66ADA1139F71u}, {XDV1D, 0x0F1F66ADA1139F71u}, {XLC1, 0x04844B0C52BC5429u},
        {XBT8B, 0xB0A2DEBCA6D14C2Du}, {XBT6, 0xB0A2DEBCA6D14C2Du}, {XBT2, 0xB0A2DEBCA6D14C2Du},
        {XRX8, 0xB0A2DEBCA6D14C2Du}, {XRX4, 0x2C946155A56EFC13u}, {XDI7, 0x4F939AD451AAF12Cu},
        {XSH1B, 0xBCD3556B10EE5068u}, {XSH1C, 0xBCD3556B10EE5068u}, {XSH2B, 0xBCD3556B10EE5068u},
        {XGL1, 0xB199348ADBFDD86Fu}, {XGL2, 0xB199348ADBFDD86Fu}, {XGL4, 0xB199348ADBFDD86Fu},
        {XGL4D, 0xB199348ADBFDD86Fu}, {XGL4H, 0xB199348ADBFDD86Fu}, {XGL4E, 0xD6F16ACA1F5D39A1u},
        {XRL1C, 0xB7844AA7F7B1E973u}, {XMS3, 0xA082005BA384EEE4u}, {XMS1, 0x6780C0C077AA0A70u},
        {XMS2, 0x6780C0C077AA0A70u}, {XGL4M, 0xE29E0F0E0DA76CC6u}, {XWS1, 0xED06896D84FF2DE8u},
        {XAI4, 0xB630A9BA72F1238Au}, {XSI1, 0x6BE062C2C6C943BAu}, {XEG1, 0xDB4587EB91EBDBA4u},
        {XEG2, 0xDB4587EB91EBDBA4u}, {XEG4, 0xDB4587EB91EBDBA4u}, {XEG4D, 0x8F4970D16BB5C568u},
        {XEG2M, 0x4416CF0F7FEBD42Cu}, {XGL1_2, 0xB199348ADBFDD86Fu}, {XGL2_2, 0xB199348ADBFDD86Fu},
        {XGL4_2, 0xB199348ADBFDD86Fu}, {XGL4M_2, 0xE29E0F0E0DA76CC6u}, {XGL4E_2, 0xD6F16ACA1F5D39A1u},
        {XRL1D, 0xB7844AA7F7B1E973u}, {XKY8, 0x4D3675C7447AEDADu}, {XBT4, 0x508DE663FFB59115u},
        {XDI8, 0x4D3675C7447AEDADu}, {XBT4D, 0x4D25767F9DCE13F5u}, {XBT8, 0x4D25767F9DCE13F5u},
        {XTM1C, 0x4D25767F9DCE13F5u}, {XTM1B, 0x4D25767F9DCE13F5u}, {XDI6, 0x4D25767F9DCE13F5u},
        {XIF8, 0x4D25767F9DCE13F5u}, {XBT6B, 0x4D25767F9DCE13F5u},
    };
    const auto &lists = Catalogue().GetActionLists();
    ASSERT_EQ(lists.size(), expected.size());
    for (const TBrindoActionsList &list : lists)
        EXPECT_EQ(Fingerprint(list), expected.at(list.ModuleType)) << "module type " << int(list.ModuleType);
}

TEST(ActionCatalogue, EveryRowNamesACatalogueMapAndCodesAgree)
{
    // A set of addresses: each row must point to a map object owned by this catalogue, and an
    // equal map from elsewhere would not do.
    std::set<const TBrindoActionMap *> maps(Catalogue().GetActionMaps().begin(), Catalogue().GetActionMaps().end());
    int total = 0;
    for (const TBrindoActionsList &list : Catalogue().GetActionLists()) {
        for (int i = 0; i < list.GetCount(); ++i) {
            const TBrindoAction &a = list.GetItem(i);
            ++total;
            EXPECT_TRUE(maps.count(a.Map)) << int(list.ModuleType) << " code " << a.Code;
            EXPECT_GE(a.Code, 0);
            EXPECT_LE(a.Code, 255);
            EXPECT_LE(a.MinBuild, a.MaxBuild);
            for (int j = i + 1; j < list.GetCount(); ++j) {
                const TBrindoAction &b = list.GetItem(j);
                // Two inclusive ranges overlap when each starts no later than the other ends. For
                // 0 to 0x1018 and 0x1019 to 0x9999 the second condition fails, so neighbouring
                // generations may reuse a code freely.
                const bool overlap = a.MinBuild <= b.MaxBuild && b.MinBuild <= a.MaxBuild;
                if (a.Code != b.Code || !overlap)
                    continue;
                // Rows with the same code and overlapping builds must differ in channel type, or a
                // lookup by channel would be ambiguous. They must also share the map, which is
                // what lets GetModuleAction give a definite map from the code alone.
                EXPECT_NE(a.ChannelType, b.ChannelType) << int(list.ModuleType) << " code " << a.Code;
                EXPECT_EQ(a.Map, b.Map) << int(list.ModuleType) << " code " << a.Code;
            }
        }
    }
    // 1,317 rows in the filled lists plus the copies.
    EXPECT_EQ(total, 2704);
}

TEST(ActionCatalogue, LookupsHandOutCopies)
{
    TBrindoActionsList actions = Catalogue().GetModuleActions(XRL1, 0);
    ASSERT_EQ(actions.GetCount(), 8);
    // Adding a hub row sets HasHubActions on this list. The catalogue still reports 8 rows and no
    // hub actions afterwards, so callers may extend or filter a returned list without affecting
    // others.
    actions.Add(TBrindoAction(99, Catalogue().GetActionMap(101), chHub, 0, 0x9999));
    EXPECT_TRUE(actions.HasHubActions);
    EXPECT_EQ(Catalogue().GetModuleActions(XRL1, 0).GetCount(), 8);
    EXPECT_FALSE(Catalogue().ModuleHasHubActions(XRL1, 0));

    std::optional<TBrindoAction> action = Catalogue().GetModuleAction(XRL1, 0, 3);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->Map->GetFullNumber(), 105);
    // Changes the returned action only. Looking up code 3 again must still find map 105.
    action->Code = 77;
    EXPECT_EQ(FullNumberOf(Catalogue().GetModuleAction(XRL1, 0, 3)), 105);
    EXPECT_FALSE(Catalogue().GetModuleAction(XRL1, 0, 8));
}

TEST(ActionCatalogue, ListOperations)
{
    const TBrindoActionMap *on = Catalogue().GetActionMap(101);
    const TBrindoActionMap *off = Catalogue().GetActionMap(102);
    // The two push-button rows for code 5 have adjoining ranges, ending at 0x0200 and starting at
    // 0x0201, which makes the boundary checks below meaningful. The rows are added out of code
    // order to give Sort something to do.
    TBrindoActionsList list(XGL1);
    EXPECT_FALSE(list.HasHubActions);
    list.Add(TBrindoAction(5, on, chPushButton, 0x0100, 0x0200));
    list.Add(TBrindoAction(2, off, chSensor, 0, 0x9999));
    list.Add(TBrindoAction(5, off, chPushButton, 0x0201, 0x9999));
    list.Add(TBrindoAction(5, on, chSensor, 0, 0x9999));
    EXPECT_FALSE(list.HasHubActions);

    EXPECT_EQ(list.FindAction(chPushButton, 5, 0x0100)->Map, on);
    EXPECT_EQ(list.FindAction(chPushButton, 5, 0x0200)->Map, on);
    EXPECT_EQ(list.FindAction(chPushButton, 5, 0x0201)->Map, off);
    EXPECT_EQ(list.FindAction(chPushButton, 5, 0x00FF), nullptr);
    EXPECT_EQ(list.FindAction(chHub, 5, 0x0150), nullptr);
    // At 0x0050 the push-button row has not begun, as it starts at 0x0100, so the search moves on
    // to the sensor row.
    EXPECT_EQ(list.FindActionByCode(5, 0x0050)->ChannelType, chSensor);
    EXPECT_EQ(list.FindActionByCode(5, 0x0150)->ChannelType, chPushButton); // first in list order
    EXPECT_EQ(list.FindActionByCode(3, 0x0150), nullptr);

    // Filtering keeps the module type and the relative order of the rows. Codes 2 and 5 are
    // already in this order in the unsorted list.
    const TBrindoActionsList sensors = list.FilterByChannelType(chSensor);
    EXPECT_EQ(sensors.ModuleType, XGL1);
    ASSERT_EQ(sensors.GetCount(), 2);
    EXPECT_EQ(sensors.GetItem(0).Code, 2);
    EXPECT_EQ(sensors.GetItem(1).Code, 5);

    // Sorting looks at the code alone. The three rows with code 5 count as equal, as the
    // comparison further down confirms, so their order among themselves is not checked.
    list.Sort();
    std::vector<int> codes;
    for (const TBrindoAction &action : list)
        codes.push_back(action.Code);
    EXPECT_EQ(codes, (std::vector<int>{2, 5, 5, 5}));

    TBrindoActionsList copy(XGL2);
    // Copies the rows but not the maps: both lists point to the same map objects. The hub row
    // added next makes five rows in the copy and leaves the source at four.
    copy.AddCopies(list);
    copy.Add(TBrindoAction(9, on, chHub, 0, 0x9999));
    EXPECT_TRUE(copy.HasHubActions);
    EXPECT_EQ(copy.GetCount(), 5);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(copy.GetItem(1).Map, list.GetItem(1).Map);

    EXPECT_LT(CompareActionsByCode(list.GetItem(0), list.GetItem(1)), 0);
    EXPECT_EQ(CompareActionsByCode(list.GetItem(1), list.GetItem(2)), 0);
    EXPECT_GT(CompareActionMapsByFullNumber(*off, *on), 0);
}

TEST(ActionCatalogue, DeveloperTexts)
{
    EXPECT_EQ(Catalogue().GetCategories()[0]->GetText(), QStringLiteral("1 Général"));

    const TBrindoActionParameter *delay = Catalogue().GetParameters()[3];
    // The line ends are \r\n and the text has none after its last line. An empty hint still gets
    // its line, with a space after the colon.
    EXPECT_EQ(delay->GetText(), QStringLiteral("Name Durée\r\nType: vtDelayTime\r\nHint: \r\nDef. Value: 255"));

    const TBrindoActionMap *lock = Catalogue().GetActionMap(601);
    EXPECT_EQ(lock->GetText(), QStringLiteral("Category: 6 - Verrouiller / déverrouiller\r\nInternalId: 1 \r\n"
                                              "Name: Verrouiller\r\nParameters: ") +
                                   delay->GetText());

    const TBrindoActionMap *position = Catalogue().GetActionMap(115);
    // Parameter texts are joined without a separator, so the second starts directly behind the
    // default value of the first.
    EXPECT_TRUE(position->GetText().endsWith(position->Parameters.GetItem(0)->GetText() +
                                             position->Parameters.GetItem(1)->GetText()));

    const TBrindoAction action = Catalogue().GetActionForChannel(XEG1, 0x1927, chOpenCollector, 0, "XEG1", 108);
    // The code is written in decimal, whereas builds are written in hexadecimal without a prefix:
    // 0x1927 becomes 1927. Build 0 below appears as a single 0, so there is no padding to four
    // digits.
    EXPECT_EQ(action.GetText(), QStringLiteral("Action on module: 108\r\nAction map: ") + action.Map->GetText() +
                                    QStringLiteral("\r\nChannel Type: chOpenCollector\r\nMinimum Build: 1927\r\n"
                                                   "Maximum Build: 9999"));
    const TBrindoAction older = Catalogue().GetActionForChannel(XGL4E, 0x1640, chHub, 0, "XGL4E", 57);
    EXPECT_TRUE(older.GetText().endsWith(QStringLiteral("Channel Type: chHub\r\nMinimum Build: 1640\r\n"
                                                        "Maximum Build: 9999")));
    const TBrindoAction first = Catalogue().GetActionForChannel(XRL4, 0, chRelay, 0, "XRL4", 0);
    EXPECT_TRUE(first.GetText().endsWith(QStringLiteral("Minimum Build: 0\r\nMaximum Build: 1018")));
}

TEST(ActionCatalogue, OldBlindFirmwareLimitsBlindDelays)
{
    // The third argument is the parameter's index counted from 0 and the fourth its value. Up to
    // build 0x1933 a blind delay is cut to 120, so 121 becomes 120 while 120 and 30 pass
    // unchanged; from 0x1934 on there is no limit. The parameter's type decides, not its position:
    // map 601 also has a delay first, but a vtDelayTime one, and keeps its 200. An index beyond
    // the last parameter returns the value as it is.
    const TBrindoActionMap &position = *Catalogue().GetActionMap(115); // P1 blind delay, P2 position
    EXPECT_EQ(LimitBlindDelay(0x1933, position, 0, 200), 120);
    EXPECT_EQ(LimitBlindDelay(0x1933, position, 0, 121), 120);
    EXPECT_EQ(LimitBlindDelay(0x1933, position, 0, 120), 120);
    EXPECT_EQ(LimitBlindDelay(0x1933, position, 0, 30), 30);
    EXPECT_EQ(LimitBlindDelay(0x1934, position, 0, 200), 200);
    EXPECT_EQ(LimitBlindDelay(0x1933, position, 1, 200), 200); // not a delay
    EXPECT_EQ(LimitBlindDelay(0x1933, position, 2, 200), 200); // no third parameter
    EXPECT_EQ(LimitBlindDelay(0x1933, *Catalogue().GetActionMap(601), 0, 200), 200); // a plain delay
}

TEST(ActionCatalogue, StartUpIsIdempotent)
{
    TBrindoActionsLoader *before = ActionsLoader;
    // A second call must keep the existing object. Maps and parameters are handed out as plain
    // pointers into the catalogue, and replacing it would leave earlier ones pointing at a
    // different object or at nothing.
    CreateActionsLoader();
    EXPECT_EQ(ActionsLoader, before);

    // A catalogue of its own is built the same way.
    TBrindoActionsLoader second;
    EXPECT_EQ(second.GetActionMaps().size(), 298u);
    EXPECT_EQ(second.GetActionMap(1906)->Name, Catalogue().GetActionMap(1906)->Name);
    // Equal content but different objects: comparing maps by address is meaningful only within a
    // single catalogue.
    EXPECT_NE(second.GetActionMap(1906), Catalogue().GetActionMap(1906));
}

} // namespace

} // namespace
} // namespace brindo_actions_test
