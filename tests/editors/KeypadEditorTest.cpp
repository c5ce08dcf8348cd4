// The keypad editor: the generator's sequences (as one function and through
// the widgets), the key filter, the ranges of the two user groups, what each
// media shows, the channel labels, the hidden response times and the NO/NF
// list following a response change, and the factory master code quoted
// from the installation's settings.

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "bus/InstallationSettings.h"
#include "editors/ConfigFormXKY8.h"
#include "editors/InvertedFrame.h"
#include "editors/PushButtonConfigForm.h"
#include "models/KeypadButtons.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace keypad_editor_test {

// The sequence builder is first checked on its own as a plain function, with a table of requests
// and exact results, and needs no window or model. The remaining tests open the real form through
// a fixture whose Open creates the keypad model once and puts each new form on that same model. In
// the form, a change of any generator input is expected to show in the result field at once,
// without a button to press. The last test also changes the settings shared by the whole process,
// so it has to put them back.
TEST(KeypadProgrammingCode, SequencesOfEachKind)
{
    // One request with the exact text it must give. An empty expected text means the request is
    // incomplete and no sequence may be shown.
    struct Case
    {
        TKeypadCodeRequest request;
        const char *expected;
    };
    // Each helper sets only the fields its kind of request needs and leaves the others at their
    // defaults.
    auto enter = [](const char *master) {
        TKeypadCodeRequest r;
        r.Kind = kcEnterProgramming;
        r.MasterCode = QString::fromLatin1(master);
        return r;
    };
    auto change = [](const char *code) {
        TKeypadCodeRequest r;
        r.Kind = kcChangeMasterCode;
        r.NewMasterCode = QString::fromLatin1(code);
        return r;
    };
    auto user = [](int group, TKeypadMedia media, int id, const char *code) {
        TKeypadCodeRequest r;
        r.Kind = kcUserCodeGroup;
        r.Group = group;
        r.Media = media;
        r.Id = id;
        r.UserCode = QString::fromLatin1(code);
        return r;
    };
    // The master code is filled in on purpose: leaving programming gives "**" alone, whatever code
    // the request carries.
    TKeypadCodeRequest exit;
    exit.Kind = kcExitProgramming;
    exit.MasterCode = QStringLiteral("1234");
    // A user sequence is the group, a two-digit function, the ID padded to three digits, the card
    // step or code where needed, and "#". Group 2, ID 42 and code 5678 give 2, 02, 042, 5678 and
    // #, so "2020425678#". Deleting all ignores the ID and uses 999: ID 123 in group 1 still gives
    // "100999#". A new master code or user code with three digits gives an empty result, while
    // entering programming accepts even an empty code.
    const Case cases[] = {
        {enter("9486"), "9486**"},
        {enter("123456789012"), "123456789012**"},
        {enter(""), "**"},
        {exit, "**"},
        {change("123"), ""},
        {change("1234"), "011234#"},
        {change("87654321"), "0187654321#"},
        {user(1, kmCardsOnly, 7, ""), "101007 - USE CARD - #"},
        {user(2, kmUserCodesOnly, 42, "5678"), "2020425678#"},
        {user(2, kmUserCodesOnly, 42, "567"), ""},
        {user(1, kmCardAndOwnCode, 5, "123"), ""},
        {user(1, kmCardAndOwnCode, 5, "1234"), "103005 - USE CARD - 1234#"},
        {user(2, kmCardAndSharedCode, 100, ""), "204100 - USE CARD - #"},
        {user(1, kmDelete, 999, ""), "105999#"},
        {user(1, kmDeleteAll, 123, ""), "100999#"},
        {user(2, kmDeleteAll, 7, ""), "200999#"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeypadProgrammingCode(c.request), QString::fromLatin1(c.expected)) << c.expected;
}

// The keypad pointer stays null until the first Open. Later forms in the same test reuse that
// model, so edits saved by one form are there for the next.
class KeypadEditorTest : public ::testing::Test
{
protected:
    KeypadEditorTest() { store.Start(); }

    std::unique_ptr<TConfigFormXKY8> Open()
    {
        if (!keypad)
            keypad = engine.AddModel(XKY8, 0x30);
        auto form = std::make_unique<TConfigFormXKY8>(nullptr, keypad);
        // An EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns the form.
        EXPECT_TRUE(form->FormCreate());
        // A Qt widget counts as visible only when its window is shown too, so the isVisible checks
        // of the tests depend on this call.
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *keypad = nullptr;
};

TEST_F(KeypadEditorTest, TabsLabelsAndHiddenResponseTimes)
{
    auto form = Open();
    ASSERT_EQ(form->pageControl->count(), 4);
    EXPECT_EQ(form->pageControl->tabText(0), QStringLiteral("Général"));
    EXPECT_EQ(form->pageControl->tabText(1), QStringLiteral("NO/NF"));
    EXPECT_EQ(form->pageControl->tabText(2), QStringLiteral("Générateur de codes de programmation"));
    EXPECT_EQ(form->pageControl->tabText(3), QStringLiteral("Etapes de programme"));
    const char *labels[] = {"Groupe d'util. 1:", "Groupe d'util. 2:", "Alarme sabotage:"};
    for (int row = 0; row < 3; ++row) {
        // The labels are found by object name, which counts from 1, while the rows count from 0.
        auto *label = form->PushButtons->findChild<QLabel *>(QStringLiteral("lblButton%1").arg(row + 1));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), QString::fromUtf8(labels[row]));
        EXPECT_FALSE(form->PushButtons->GetResponseTimeCombo(row)->isVisible()) << row;
    }
    // Row 3 is the first with a visible combo; it shows that only the three labelled rows above
    // are hidden, not the whole column.
    EXPECT_TRUE(form->PushButtons->GetResponseTimeCombo(3)->isVisible());
    EXPECT_EQ(form->cbUserCodeMedia->itemText(0), QStringLiteral("Seulement cartes (125 kHz proximité EM carte)"));
    EXPECT_EQ(form->cbUserCodeMedia->count(), 6);
    SaveScreenshot(*form, "xky8_general");
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(KeypadEditorTest, AResponseChangeRebuildsTheNoNcList)
{
    auto form = Open();
    TChannel *fourth = form->PushButtons->Buttons().at(3);
    // The NO/NF list has its own order, so the row is looked up by the channel pointer and not
    // assumed to be 3 as on the general tab.
    const auto &inputs = form->Inverted->Inputs();
    const auto at = std::find(inputs.begin(), inputs.end(), fourth);
    ASSERT_NE(at, inputs.end());
    const int row = static_cast<int>(at - inputs.begin());
    // Channels 4-8 are virtual and start switched off ("Désactivé").
    EXPECT_FALSE(form->Inverted->IsRowEnabled(row));
    QComboBox *combo = form->PushButtons->GetResponseTimeCombo(3);
    ASSERT_EQ(combo->itemText(0), QStringLiteral("Immédiat"));
    combo->setCurrentIndex(0);
    // Qt emits activated only for a choice by the user, so the test sends it after setting the
    // index. The same pair of calls is needed for the way back.
    emit combo->activated(0);
    EXPECT_TRUE(form->Inverted->IsRowEnabled(row)) << "the NO/NF list follows at once";
    combo->setCurrentIndex(combo->count() - 1);
    emit combo->activated(combo->count() - 1);
    EXPECT_FALSE(form->Inverted->IsRowEnabled(row));
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(KeypadEditorTest, GeneratorThroughTheWidgets)
{
    auto form = Open();
    form->pageControl->setCurrentIndex(2);
    EXPECT_EQ(form->cbCode->currentIndex(), 0);
    EXPECT_TRUE(form->pnlEnterProgrammingMode->isVisible());
    // The filter works key by key: a, b and x are dropped, and the digits around them join to
    // 1234.
    QTest::keyClicks(form->txtMasterCode, QStringLiteral("12ab3x4"));
    EXPECT_EQ(form->txtMasterCode->text(), QStringLiteral("1234")) << "letters are ignored";
    EXPECT_EQ(form->txtCodeEnter->text(), QStringLiteral("1234**"));
    // Backspace must pass the filter, and the sequence must follow a deletion as well as an
    // insertion.
    QTest::keyClick(form->txtMasterCode, Qt::Key_Backspace);
    EXPECT_EQ(form->txtCodeEnter->text(), QStringLiteral("123**"));
    SaveScreenshot(*form, "xky8_generator_enter");

    form->cbCode->setCurrentIndex(1);
    EXPECT_TRUE(form->pnlExitProgrammingMode->isVisible());
    EXPECT_EQ(form->txtCodeExit->text(), QStringLiteral("**"));

    form->cbCode->setCurrentIndex(2);
    EXPECT_TRUE(form->pnlChangeMasterCode->isVisible());
    QTest::keyClicks(form->txtWantedMasterCode, QStringLiteral("9z87"));
    EXPECT_EQ(form->txtCodeNewMasterCode->text(), QString()) << "three digits";
    // The field already holds 987, so five more digits fit: 987 and 65432 make 98765432, and the
    // final 1 is refused. The sequence is then 01, the eight digits and "#".
    QTest::keyClicks(form->txtWantedMasterCode, QStringLiteral("654321"));
    EXPECT_EQ(form->txtWantedMasterCode->text(), QStringLiteral("98765432")) << "at most eight";
    EXPECT_EQ(form->txtCodeNewMasterCode->text(), QStringLiteral("0198765432#"));

    form->cbCode->setCurrentIndex(3);
    EXPECT_TRUE(form->pnlUserCodeGroup->isVisible());
    EXPECT_FALSE(form->txtUserCodeUserCode->isVisible());
    form->txtUserCodeGroupID->setValue(7);
    EXPECT_EQ(form->txtCodeUserCode->text(), QStringLiteral("101007 - USE CARD - #"));
    // Changing the group resets the ID to the new minimum, even though the 7 entered before would
    // also fit the range 1 to 100.
    form->cbUserCodeGroup->setCurrentIndex(1);
    EXPECT_EQ(form->txtUserCodeGroupID->value(), 1);
    EXPECT_EQ(form->txtUserCodeGroupID->minimum(), 1);
    EXPECT_EQ(form->txtUserCodeGroupID->maximum(), 100);
    form->txtUserCodeGroupID->setValue(42);
    form->cbUserCodeMedia->setCurrentIndex(1);
    EXPECT_TRUE(form->txtUserCodeUserCode->isVisible());
    EXPECT_TRUE(form->lblUserCodeUserCode->isVisible());
    QTest::keyClicks(form->txtUserCodeUserCode, QStringLiteral("5a67"));
    EXPECT_EQ(form->txtCodeUserCode->text(), QString()) << "three digits";
    // The fourth digit completes 5678, and the result appears with this key alone; the three
    // digits before it gave none.
    QTest::keyClicks(form->txtUserCodeUserCode, QStringLiteral("8"));
    EXPECT_EQ(form->txtCodeUserCode->text(), QStringLiteral("2020425678#"));
    SaveScreenshot(*form, "xky8_generator_users");
    // Deleting all needs neither ID nor code, so both inputs disappear. The 42 still set as ID has
    // no effect on the sequence.
    form->cbUserCodeMedia->setCurrentIndex(5);
    EXPECT_FALSE(form->txtUserCodeGroupID->isVisible());
    EXPECT_FALSE(form->lblUserCodeGroupID->isVisible());
    EXPECT_FALSE(form->txtUserCodeUserCode->isVisible());
    EXPECT_EQ(form->txtCodeUserCode->text(), QStringLiteral("200999#"));
    // The first group starts at 0 and not at 1, and the sequence changes its leading digit from 2
    // to 1 at once.
    form->cbUserCodeGroup->setCurrentIndex(0);
    EXPECT_EQ(form->txtUserCodeGroupID->value(), 0);
    EXPECT_EQ(form->txtUserCodeGroupID->maximum(), 999);
    EXPECT_EQ(form->txtCodeUserCode->text(), QStringLiteral("100999#"));
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(KeypadEditorTest, TheFactoryMasterCodeComesFromTheInstallation)
{
    // A copy, not a reference, so it keeps the old values after the settings are replaced.
    const TInstallationSettings previous = InstallationSettings();
    {
        auto form = Open();
        EXPECT_TRUE(form->lblEnterInfo->text().endsWith(QStringLiteral("la valeur par défaut est «9486».")))
            << form->lblEnterInfo->text().toStdString();
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    TInstallationSettings settings = previous;
    settings.KeypadMasterCode = QStringLiteral("13572468");
    // Set before the second form is opened, so that form is built with the new code. The first one
    // has already been closed and destroyed by the block above.
    SetInstallationSettings(settings);
    auto form = Open();
    EXPECT_TRUE(form->lblEnterInfo->text().endsWith(QStringLiteral("la valeur par défaut est «13572468».")))
        << form->lblEnterInfo->text().toStdString();
    // Restored before the last ASSERT, because a failed ASSERT leaves the function and would let
    // the changed code reach other tests.
    SetInstallationSettings(previous);
    ASSERT_TRUE(form->CloseWith(mrOk));
}

} // namespace keypad_editor_test
