// The release history built into the program.
#include "firmware/FirmwareHistory.h"

#include "core/Enums.h"
#include "support/ExceptionText.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace firmware_history_test {
namespace {

namespace {

// Each test gets a history built afresh, because asking for an unlisted type adds a list and would
// upset the counts in another test.
class ReleaseHistory : public ::testing::Test
{
protected:
    void SetUp() override { BuildHistory(history); }

    // Builds in the order of the record, repeats included.
    std::vector<int> Builds(TModuleType type)
    {
        std::vector<int> builds;
        const TFirmwareHistoryList &list = history.GetTypeHistory(type);
        for (int i = 0; i < list.GetCount(); ++i)
            builds.push_back(list.GetItem(i)->GetBuild());
        return builds;
    }

    TModuleFirmwareHistory history;
};

TEST_F(ReleaseHistory, KeepsTheRecordAsReleased)
{
    // 0806 stands before and after 0742; the latest is the last entry.
    EXPECT_EQ(Builds(XSH2), (std::vector<int>{0x0633, 0x0648, 0x0701, 0x0720, 0x0721, 0x0733, 0x0734, 0x0745, 0x0806,
                                              0x0742, 0x0743, 0x0801, 0x0802, 0x0805, 0x0806, 0x0811, 0x0812, 0x0815,
                                              0x0816}));
    EXPECT_EQ(history.GetTypeHistory(XSH2).GetLatest()->GetBuild(), 0x0816);
    EXPECT_EQ(history.GetTypeHistory(XGL2).GetCount(), 34);
    EXPECT_EQ(history.GetTypeHistory(XRL4).GetCount(), 23);
    EXPECT_EQ(Builds(XBT4), (std::vector<int>{0x1914, 0x1921, 0x1923, 0x1929, 0x1937, 0x2011}));
    // These two types have the same releases but a list each, as the positions 54 and 55 below
    // show.
    EXPECT_EQ(Builds(XGW3), Builds(XGW2));
    // One list per listed type, in the table's order.
    EXPECT_EQ(history.GetCount(), 60);
    // Positions are checked before any unlisted type is asked for, since such a query adds a list.
    EXPECT_EQ(history.GetItem(0).GetTypeId(), XBT8);
    EXPECT_EQ(history.GetItem(54).GetTypeId(), XGW3);
    EXPECT_EQ(history.GetItem(55).GetTypeId(), XGW2);
    EXPECT_EQ(history.GetItem(59).GetTypeId(), XBT4);
}

// XGL2 has 0x1803 twice, as entries 24 and 25, and a lookup by build gives entry 24. The second of
// them can be reached by position.
TEST_F(ReleaseHistory, LooksUpTheFirstEntryOfABuild)
{
    const TFirmwareHistoryList &glass = history.GetTypeHistory(XGL2);
    TFirmwareHistory *first = glass.GetByBuild(0x1803);
    EXPECT_EQ(first, glass.GetItem(24));
    EXPECT_NE(first, glass.GetItem(25));
    EXPECT_EQ(glass.GetItem(25)->GetBuild(), 0x1803);
    EXPECT_TRUE(glass.ContainsBuild(0x1917));
    EXPECT_FALSE(glass.ContainsBuild(0x1918));
    // The message writes the build as four hex digits in capitals, zero in front included: 0x0815
    // becomes 0815.
    EXPECT_EQ(ExceptionText([&] { glass.GetByBuild(0x1A2B); }), QStringLiteral("Build 1A2B does not exist!"));
    EXPECT_EQ(ExceptionText([&] { glass.GetByBuild(0x0815); }), QStringLiteral("Build 0815 does not exist!"));
}

// GetTypeHistory adds an empty list for a type it does not know and gives the same list the next
// time, so two calls raise the count by one. FindTypeHistory answers with an empty list too but
// adds nothing, which is why the count stays at before + 1.
TEST_F(ReleaseHistory, TypesWithoutReleasesGetAnEmptyList)
{
    const int before = history.GetCount();
    TFirmwareHistoryList &none = history.GetTypeHistory(XTM1B);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.GetLatest(), nullptr);
    EXPECT_EQ(&history.GetTypeHistory(XTM1B), &none);
    EXPECT_EQ(history.GetCount(), before + 1);
    EXPECT_EQ(history.FindTypeHistory(XBT6B).GetCount(), 0);
    EXPECT_EQ(history.GetCount(), before + 1);
}

// What the first entry of a build should carry. The excluded mark and the note are independent:
// XSH1C 0x1934 has both, 0x1534 just the mark.
struct TMarkCase
{
    TModuleType Type;
    int Build;
    bool Excluded;
    const char *Note; // empty: none
};

void PrintTo(const TMarkCase &c, std::ostream *os) { *os << int(c.Type) << " " << std::hex << c.Build; }

class ReleaseMarks : public ReleaseHistory, public ::testing::WithParamInterface<TMarkCase>
{
};

TEST_P(ReleaseMarks, AreOnTheFirstEntryOfTheirBuild)
{
    const TMarkCase &c = GetParam();
    // A build missing from the history throws here and fails the case, so the pointer needs no
    // check.
    const TFirmwareHistory *entry = history.GetTypeHistory(c.Type).GetByBuild(c.Build);
    EXPECT_EQ(entry->IsExcluded(), c.Excluded);
    EXPECT_EQ(entry->HasNote(), *c.Note != 0);
    // Several notes have accented letters, so the literals are read as UTF-8 and this file has to
    // be saved that way.
    EXPECT_EQ(entry->GetReleaseNote(), QString::fromUtf8(c.Note));
}

// Marks belong to a type and a build together: 0x1934 is excluded for XSH1C, while XSH2B carries
// the same note on 0x1935 without being excluded. XGL2 0x1803 is the build that occurs twice, and
// its first entry has no note. The excluded builds 0x1534 and 0x1817 of XSH1C are the ones the
// catalogue's upgrade check refuses.
INSTANTIATE_TEST_SUITE_P(
    Spots, ReleaseMarks,
    ::testing::Values(
        TMarkCase{XSH1C, 0x1534, true, ""}, TMarkCase{XSH1C, 0x1535, false, ""}, TMarkCase{XSH1C, 0x1817, true, ""},
        TMarkCase{XSH1C, 0x1934, true, "Fixes issue with the 'On delay' parameter in actions."},
        TMarkCase{XSH2B, 0x1935, false, "Fixes issue with the 'On delay' parameter in actions."},
        TMarkCase{XMS2, 0x1551, true, ""}, TMarkCase{XMS3, 0x1551, true, ""}, TMarkCase{XMS2, 0x1604, false, ""},
        TMarkCase{XGL2, 0x1719, false,
                  "Correction de bugs concernant sélection de banque de mémoire (utilisé p.ex. dans les étapes de programme)"},
        TMarkCase{XGL2, 0x1720, false,
                  "Correction de bugs concernant sélection de banque de mémoire (utilisé p.ex. dans les étapes de programme)"},
        TMarkCase{XMS1, 0x1817, false,
                  "Correction de bugs concernant l'horloge en temps réel (utilisé p.ex. dans les étapes de programme)"},
        TMarkCase{XAI4, 0x1818, false,
                  "Correction de bugs concernant capteurs à courbe inverse, et valeurs de seuils pour mode actif."},
        TMarkCase{XEG4D, 0x1903, false,
                  "Corrige un problème concernant la sauvegarde incorrecte du jour (utilisé dans p.ex. des étappes de programme)"},
        TMarkCase{XEG4D, 0x1939, false,
                  "Résout le problème de quantité excessive de paquets sur le bus après la synchronisation de l'heure."},
        TMarkCase{XGL4E_2, 0x1905, false, "Fixed an issue where the touch would not correctly initialize."},
        TMarkCase{XGL4_2, 0x2020, false, "Résout un problème avec le mode bouton du thermostat."},
        TMarkCase{XGW2, 0x1939, false, "Fixed an issue where modules does not get priority on the bus."},
        TMarkCase{XGW1, 0x2037, false, ""}, TMarkCase{XGL2, 0x1803, false, ""}));

// The second constructor argument decides who deletes the entries. AddBuild creates an entry that
// the owning list keeps; Add puts an existing entry into a list that merely refers to it.
TEST(HistoryList, QueryListsReferToEntriesWithoutOwningThem)
{
    TFirmwareHistoryList owning(XGL4, true);
    TFirmwareHistory *entry = owning.AddBuild(0x1917);
    entry->SetReleaseNote(QStringLiteral("note"));
    {
        // The scope ends the query list before the last check. If it deleted its entries, the note
        // read afterwards would come from freed memory.
        TFirmwareHistoryList query(XGL4, false);
        query.Add(entry);
        EXPECT_EQ(query.GetLatest(), entry);
        // A new entry in such a list would have no owner, so AddBuild throws instead of creating
        // one.
        EXPECT_EQ(ExceptionText([&] { query.AddBuild(1); }),
                  QStringLiteral("AddBuild on a list that does not own its entries"));
    }
    // The query list is gone; the entry is still the owner's.
    EXPECT_EQ(owning.GetByBuild(0x1917)->GetReleaseNote(), QStringLiteral("note"));
}

} // namespace

} // namespace
} // namespace firmware_history_test
