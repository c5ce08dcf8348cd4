/*
 * Pins down the built-in catalogue of program-step actions: its texts, its action lists and the
 * code that each list gives to an action. The catalogue has two levels, numbered maps that hold
 * the texts and lists whose rows join a code to one of those maps. The tests first check the maps
 * by position, then the shape and row order of the lists, and last the lookups by list type and
 * code with their failures. Nearly all of them read one global catalogue and leave it unchanged;
 * the empty-list case builds its own.
 */
#include "catalogue/ProgramStepsActionsLoader.h"

#include "bus/Exception.h"
#include "support/ExceptionText.h"

#include <gtest/gtest.h>

#include <set>

namespace program_steps_catalogue_test {
namespace {

namespace {

// Reads the global pointer at each call, so it does not depend on the order in which static
// objects are initialized. The pointer must not be null; the next test checks that.
const TProgramStepsActionsLoader &Catalogue()
{
    return *ProgramStepsActionsLoader;
}

TEST(ProgramStepsCatalogue, IsCreatedAtStartUp)
{
    ASSERT_NE(ProgramStepsActionsLoader, nullptr);
}

// An Id is the map's index plus one. The 263 maps are 6 button actions, 246 durations (Ids 7 to
// 252) and 11 modes and other actions, so a map inserted in the middle would shift all Ids after
// it.
TEST(ProgramStepsCatalogue, MapsAreNumberedInOrderWithOneTextEach)
{
    ASSERT_EQ(Catalogue().GetMapCount(), 263);
    for (int i = 0; i < Catalogue().GetMapCount(); ++i) {
        const TProgramStepActionMap &map = Catalogue().GetMap(i);
        EXPECT_EQ(map.Id, i + 1);
        EXPECT_FALSE(map.Name.isEmpty()) << map.Id;
        EXPECT_EQ(map.Name, map.Description) << map.Id;
    }
}

TEST(ProgramStepsCatalogue, FixedMapTexts)
{
    const std::pair<int, const char *> cases[] = {
        {1, "Pression courte (0,25s)"},
        {2, "Pression courte sans relâcher"},
        {3, "Pression longue sans relâcher"},
        {4, "Lâcher"},
        {5, "Verrouiller"},
        {6, "Déverrouiller"},
        {7, "1 sec."},
        {252, "18 heure(s)"},
        {253, "Mettre en mode antigel (ou standby)"},
        {254, "Mettre en mode nuit (ou I)"},
        {255, "Mettre en mode jour (ou II)"},
        {256, "Mettre en mode confort (ou III)"},
        {257, "Activer mode 1"},
        {260, "Activer mode 4"},
        {261, "Régler couleur"},
        {262, "Extinction forcée"},
        {263, "Annuler extinction forcé"},
    };
    for (const auto &[id, text] : cases)
        EXPECT_EQ(Catalogue().GetMap(id - 1).Name, QString::fromUtf8(text)) << id;
}

// The durations follow the stepped scale of the delay codes: 131 is 120 + 11 * 15 = 285 s, "4 min.
// 45 sec.", and 181 is 300 + 49 * 30 = 1770 s, "29 min. 30 sec.". They end at code 246.
TEST(ProgramStepsCatalogue, DurationTexts)
{
    const std::pair<int, const char *> cases[] = {
        {1, "1 sec."},
        {59, "59 sec."},
        {60, "1 min."},
        {61, "1 min. 1 sec."},
        {119, "1 min. 59 sec."},
        {120, "2 min."},
        {121, "2 min. 15 sec."},
        {128, "4 min."},
        {129, "4 min. 15 sec."},
        {130, "4 min. 30 sec."},
        {131, "4 min. 45 sec."},
        {132, "5 min."},
        {133, "5 min. 30 sec."},
        {134, "6 min."},
        {181, "29 min. 30 sec."},
        {182, "30 min."},
        {211, "59 min."},
        {212, "1 heure(s)"},
        {213, "1 heure(s) 15 min."},
        {227, "4 heure(s) 45 min."},
        {228, "5 heure(s)"},
        {229, "5 heure(s) 30 min."},
        {238, "10 heure(s)"},
        {239, "11 heure(s)"},
        {244, "16 heure(s)"},
        {246, "18 heure(s)"},
    };
    for (const auto &[code, text] : cases) {
        EXPECT_EQ(FormatStepDuration(code), QString::fromUtf8(text)) << code;
        // Six maps come before the durations, so code 1 is at index 6 and code 246 at index 251,
        // which is Id 252.
        EXPECT_EQ(Catalogue().GetMap(6 + code - 1).Name, QString::fromUtf8(text)) << code;
    }
}

// Rows and the code range are kept apart because a list can have gaps. List 5 spans 0 to 249,
// which is 250 codes, but has 249 rows.
struct TListShape
{
    int ListType;
    int Rows;
    int MinCode;
    int MaxCode;
};

// Lists are stored in the order they were built, which is not the order of their types: index 1
// holds list 5. Use GetActionList to find a list by type and GetActionListItem to go through them
// by position.
TEST(ProgramStepsCatalogue, ListsInBuildOrderWithCountsAndCodeRanges)
{
    const TListShape shapes[] = {
        {0, 252, 0, 251}, {5, 249, 0, 249}, {4, 2, 250, 251}, {2, 4, 252, 255}, {3, 6, 0, 5},
        {1, 2, 0, 1},     {6, 2, 250, 251}, {7, 2, 250, 251}, {8, 2, 250, 251},
    };
    ASSERT_EQ(Catalogue().GetActionListCount(), 9);
    int rows = 0;
    for (int i = 0; i < 9; ++i) {
        const TListShape &shape = shapes[i];
        const TProgramStepActionList &list = Catalogue().GetActionListItem(i);
        EXPECT_EQ(list.ListType(), shape.ListType);
        // Compares addresses, so both ways of access must lead to the same list object and not to
        // equal copies.
        EXPECT_EQ(&Catalogue().GetActionList(shape.ListType), &list);
        EXPECT_EQ(list.GetCount(), shape.Rows) << shape.ListType;
        EXPECT_EQ(Catalogue().GetMinActionCode(shape.ListType), shape.MinCode) << shape.ListType;
        EXPECT_EQ(Catalogue().GetMaxActionCode(shape.ListType), shape.MaxCode) << shape.ListType;
        std::set<int> codes;
        for (int r = 0; r < list.GetCount(); ++r) {
            const TProgramStepAction &row = list.GetItem(r);
            // insert reports false for a code already seen. A repeated code would make the lookup
            // by code ambiguous.
            EXPECT_TRUE(codes.insert(row.Code).second) << "list " << shape.ListType << " code " << row.Code;
            EXPECT_EQ(row.MinBuild, 0);
            EXPECT_EQ(row.MaxBuild, 0x9999);
            // Map 261, "Régler couleur", exists in the catalogue but no list offers it.
            EXPECT_NE(row.Map->Id, 261);
        }
        rows += list.GetCount();
    }
    EXPECT_EQ(rows, 521);
}

// A row's index is not its code. In list 0 the lock codes 250 and 251 come right after code 0,
// which pushes the durations down by two: row 3 holds code 1 and row 248 holds code 246. From row
// 249 on, the codes run from 247 to 249.
TEST(ProgramStepsCatalogue, RowOrderIsTheEditorOrder)
{
    const TProgramStepActionList &buttons = Catalogue().GetActionList(0);
    const int expectedCodes[] = {0, 250, 251, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(buttons.GetItem(i).Code, expectedCodes[i]);
    EXPECT_EQ(buttons.GetItem(3).Map->Name, QString("1 sec."));
    EXPECT_EQ(buttons.GetItem(248).Map->Name, QString("18 heure(s)"));
    EXPECT_EQ(buttons.GetItem(249).Code, 247);
    EXPECT_EQ(buttons.GetItem(251).Code, 249);
    EXPECT_EQ(buttons.GetItem(251).Map->Name, QString::fromUtf8("Lâcher"));

    // In this list unlocking comes before locking, the reverse of the push-button list, and the
    // four modes follow as codes 2 to 5.
    const TProgramStepActionList &analog = Catalogue().GetActionList(3);
    EXPECT_EQ(analog.GetItem(0).Map->Name, QString::fromUtf8("Déverrouiller"));
    EXPECT_EQ(analog.GetItem(1).Map->Name, QString("Verrouiller"));
    EXPECT_EQ(analog.GetItem(5).Map->Name, QString("Activer mode 4"));
}

// A code means nothing without its list type. 249 is "Lâcher" in list 0 but "Déverrouiller" in
// list 5, and 250 is "Verrouiller" in list 4 but "Extinction forcée" in list 6.
TEST(ProgramStepsCatalogue, CodeMeaningsDependOnTheList)
{
    struct TCase
    {
        int ListType;
        int Code;
        const char *Text;
    };
    const TCase cases[] = {
        {0, 0, "Pression courte (0,25s)"},
        {0, 1, "1 sec."},
        {0, 247, "Pression courte sans relâcher"},
        {0, 249, "Lâcher"},
        {0, 250, "Verrouiller"},
        {0, 251, "Déverrouiller"},
        {5, 244, "16 heure(s)"},
        {5, 245, "Pression courte sans relâcher"},
        {5, 246, "Pression longue sans relâcher"},
        {5, 248, "Verrouiller"},
        {5, 249, "Déverrouiller"},
        {4, 250, "Verrouiller"},
        {7, 250, "Verrouiller"},
        {6, 250, "Extinction forcée"},
        {8, 251, "Annuler extinction forcé"},
        {2, 252, "Mettre en mode antigel (ou standby)"},
        {2, 253, "Mettre en mode nuit (ou I)"},
        {3, 2, "Activer mode 1"},
        {1, 0, "Déverrouiller"},
        {1, 1, "Verrouiller"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(Catalogue().GetActionList(c.ListType).GetActionMap(c.Code).Name, QString::fromUtf8(c.Text))
            << c.ListType << "/" << c.Code;
    }
}

// The types run from 0 to 8, so 9 is the first unknown one. The lowest and highest code queries
// fail with the same text as the list lookup.
TEST(ProgramStepsCatalogue, FailureTexts)
{
    EXPECT_EQ(ExceptionText([] { Catalogue().GetActionList(9); }), QString("No ProgramStepActionList for Type9"));
    EXPECT_EQ(ExceptionText([] { Catalogue().GetMinActionCode(12); }), QString("No ProgramStepActionList for Type12"));
    EXPECT_EQ(ExceptionText([] { Catalogue().GetMaxActionCode(9); }), QString("No ProgramStepActionList for Type9"));
    // Inside the accepted range of list 5, yet not one of its rows.
    EXPECT_LE(Catalogue().GetMinActionCode(5), 247);
    EXPECT_GE(Catalogue().GetMaxActionCode(5), 247);
    EXPECT_EQ(ExceptionText([] { Catalogue().GetActionList(5).GetActionMap(247); }),
              QString("TProgramStepActionList does not contain Action with Id 247"));
    // The Find variant reports the same miss as null instead of raising, so its result must be
    // tested before use.
    EXPECT_EQ(Catalogue().GetActionList(5).FindActionMap(247), nullptr);
}

// Uses a separate catalogue, since adding a list of type 9 to the global one would upset the
// failure test above. An empty list answers 0 and 0 without raising, so that range does not prove
// that code 0 exists.
TEST(ProgramStepsCatalogue, EmptyListHasZeroAsLowestAndHighestCode)
{
    TProgramStepsActionsLoader catalogue;
    catalogue.AddActionList(std::make_unique<TProgramStepActionList>(9));
    EXPECT_EQ(catalogue.GetMinActionCode(9), 0);
    EXPECT_EQ(catalogue.GetMaxActionCode(9), 0);
}

// These positions are the type name numbers that step types are registered with; 2 is
// "Thermostat". Numbers outside 0 to 4, negative ones included, give an empty name and no
// exception.
TEST(ProgramStepsCatalogue, StepTypeNames)
{
    const char *names[] = {"Boutons-poussoirs", "Capteur", "Thermostat", "Sortie", "Alertes"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TProgramStepsActionsLoader::GetTypeName(i), QString(names[i]));
    EXPECT_EQ(TProgramStepsActionsLoader::GetTypeName(5), QString());
    EXPECT_EQ(TProgramStepsActionsLoader::GetTypeName(-1), QString());
}

} // namespace

} // namespace
} // namespace program_steps_catalogue_test
