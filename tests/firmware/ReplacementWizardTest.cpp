// The replacement wizard: the table of types that may replace one another,
// the defective and replacement lists, and the road through the pages with
// and without an action set on the hardware.

#include "FirmwareTesting.h"

#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/ModuleInfo.h"
#include "firmware/ModuleListTree.h"
#include "firmware/ReplacementWizardDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace replacement_wizard_test {
namespace {

namespace {

// Drives the wizard through its own widgets and checks both the type table behind it and the pages
// a user meets. The fixture's helpers read a module tree in address order, select one row and
// click a wizard button; the tests call them from a callback that runs while the dialog is open.
// What the callback sees is copied into locals and compared after the dialog has closed. Modules
// have to be added, and their actions set, before the wizard opens, because its lists and its page
// order follow from them.
class ReplacementWizardTest : public FirmwareWindowTest
{
protected:
    // Sorting by main address makes the result independent of row order, so tests can compare
    // whole vectors. Modules sharing an address come out in no fixed order; such a list should be
    // compared by size only.
    static std::vector<TModule *> Listed(const TModuleListTree *tree)
    {
        std::vector<TModule *> modules = tree->Modules();
        std::sort(modules.begin(), modules.end(),
                  [](const TModule *a, const TModule *b) { return a->GetMainAddress() < b->GetMainAddress(); });
        return modules;
    }
    // Clears the old selection first so that exactly one module is chosen. A failed assertion
    // leaves this helper only, not the calling test.
    static void Select(TModuleListTree *tree, const TModule *module)
    {
        QTreeWidgetItem *row = tree->FindRow(module);
        ASSERT_NE(row, nullptr);
        tree->clearSelection();
        row->setSelected(true);
    }
    // A click on a hidden or disabled button would do nothing and the test would then fail
    // somewhere less telling, so the button's state is asserted first.
    static void Click(QWizard &wizard, QWizard::WizardButton which)
    {
        QAbstractButton *button = wizard.button(which);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << which;
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST(ReplacementWizardTable, AcceptedTypesPerDefectiveType)
{
    // The order inside each row counts, since vectors are compared element by element. The
    // relation is not symmetric: XRL4 may be replaced by XRL4B, but XRL4B accepts only XRL4C.
    const std::map<TModuleType, std::vector<TModuleType>> table{
        {XRL1, {XRL4B, XRL4C, XRL1C}}, {XSH1, {XSH2B, XSH1C}}, {XRL4, {XRL4B, XRL4C, XRL1C}},
        {XSH2, {XSH2B}},               {XRL4B, {XRL4C}},       {XRL4C, {XRL4B}},
        {XDV1C, {XDV1D, XDV1E}},       {XDV1D, {XDV1E}},       {XRL1B, {XRL1C}},
        {XSH1C, {XSH2B}},              {XRL1D, {XRL1C}},
    };
    // Runs through all type pairs, so a type absent from the table is checked too: it must have an
    // empty list.
    for (int d = 0; d < ModuleTypeCount; ++d) {
        const auto defective = static_cast<TModuleType>(d);
        SCOPED_TRACE(GetModuleInfo(d).GetName().toStdString());
        const auto row = table.find(defective);
        const std::vector<TModuleType> expected = row == table.end() ? std::vector<TModuleType>{} : row->second;
        EXPECT_EQ(AcceptedReplacementTypes(defective), expected);
        for (int r = 0; r < ModuleTypeCount; ++r) {
            const auto replacement = static_cast<TModuleType>(r);
            // A type always replaces itself although its list doesn't name it. For XSH2, whose
            // list is XSH2B, the pairs with XSH2 and XSH2B are accepted and the one with XSH1C is
            // refused.
            const bool accepted =
                r == d || std::find(expected.begin(), expected.end(), replacement) != expected.end();
            EXPECT_EQ(IsAcceptedReplacement(defective, replacement), accepted) << r;
        }
    }
}

TEST_F(ReplacementWizardTest, ListsTheDefectiveModulesAndTheirReplacements)
{
    Connect();
    // The last argument, false, marks the module as not detected, which is what puts it in the
    // first list.
    auto *defective = AddModule(XRL4, 0x10, 0x1010, 0x0100, false);
    auto *sameType = AddModule(XRL4, 0x10, 0x2020, 0x0100);       // fixed address, the same one
    auto *sameTypeElsewhere = AddModule(XRL4, 0x11, 0x2121, 0x0100); // fixed address, another one
    auto *b = AddModule(XRL4B, 0xFF, 0x3030, 0x0100);
    auto *c = AddModule(XRL4C, 0x31, 0x3131, 0x0100);
    auto *oneC = AddModule(XRL1C, 0x32, 0x3232, 0x0100);
    auto *sameSerial = AddModule(XRL4B, 0x33, 0x1010, 0x0100);
    auto *dimmer = AddModule(XDV1D, 0x34, 0x3434, 0x0100);
    auto *virtualModule = AddModule(XRL4B, 0x40, 0, 0x0100); // detected, yet always listed
    (void)sameTypeElsewhere;
    (void)sameSerial;
    (void)dimmer;

    std::vector<TModule *> defectives, allDefectives, replacements;
    QString panelCaption;
    // The callback runs while the wizard is open and fills the locals declared above.
    const int shown = OpenThrough<TReplacementWizardDialog>("actReplaceModuleWizard", [&](TReplacementWizardDialog &wizard) {
        EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Remplacer un module défectueux"));
        EXPECT_EQ(wizard.currentPage()->title(), QStringLiteral("Sélectionnez un module défectueux"));
        EXPECT_EQ(wizard.VTD->columnCount(), 4);
        defectives = Listed(wizard.VTD);
        EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
        // Unchecking the box widens the list: all project modules appear, not just the undetected
        // and virtual ones.
        wizard.chkShowAll->setChecked(false);
        allDefectives = Listed(wizard.VTD);
        Select(wizard.VTD, defective);
        Click(wizard, QWizard::NextButton);
        EXPECT_EQ(wizard.currentId(), TReplacementWizardDialog::pageChooseReplacementModule);
        replacements = Listed(wizard.VTR);
        panelCaption = wizard.lblDefectiveCaption->text();
        // Each of the two selection pages keeps Next disabled until a row is chosen.
        EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
        wizard.chkReplacementModulesAddressFF->setChecked(true); // rebuilds, changes nothing
        EXPECT_EQ(Listed(wizard.VTR), replacements);
    });
    // Without this check a wizard that never opened would skip the expectations inside the
    // callback unnoticed.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(defectives, (std::vector<TModule *>{defective, virtualModule}));
    EXPECT_EQ(static_cast<int>(allDefectives.size()), project().Modules().GetCount());
    // In address order: 0x10, 0x31, 0x32, 0x40, 0xFF. Left out are the XRL4 at 0x11, whose fixed
    // address differs from the defective 0x10, the module sharing 0x1010 with the defective one,
    // and the dimmer, whose type is not accepted.
    EXPECT_EQ(replacements, (std::vector<TModule *>{sameType, c, oneC, virtualModule, b}));
    EXPECT_EQ(panelCaption, defective->GetFullCaption());
}

TEST_F(ReplacementWizardTest, HardwareSetActionPageOnlyWhenTheDefectiveModuleHasOne)
{
    Connect();
    auto *buttons = AddModule(XBT8, 0x20, 0x2020, 0x0100);
    auto *plain = AddModule(XRL4, 0x10, 0x1010, 0x0100, false);
    auto *withHardware = AddModule(XRL4, 0x11, 0x1111, 0x0100, false);
    auto *replacement = AddModule(XRL4B, 0xFF, 0x3030, 0x0100);
    plain->Channels().GetItem(0)->Actions().Add(buttons->Channels().GetItem(0), 1);
    // Code 3 of the first relays: "Exécuter action réglée sur le matériel".
    withHardware->Channels().GetItem(2)->Actions().Add(buttons->Channels().GetItem(1), 3);
    // The relay as initiator does not count.
    EXPECT_TRUE(HasHardwareSetAction(*withHardware));
    // This module has an action as well, with code 1, so it is the code that decides and not the
    // mere presence of an action.
    EXPECT_FALSE(HasHardwareSetAction(*plain));

    struct TCase
    {
        TModule *Defective;
        // Page ids reached after each Next; the starting page is not included.
        std::vector<int> Forward;
    } cases[] = {
        {plain, {TReplacementWizardDialog::pageChooseReplacementModule, TReplacementWizardDialog::pageOverview}},
        {withHardware,
         {TReplacementWizardDialog::pageChooseReplacementModule, TReplacementWizardDialog::pageExecuteActionOnHardware,
          TReplacementWizardDialog::pageOverview}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Defective->GetFullCaption().toStdString());
        std::vector<int> forward, backward;
        QString hardwareText;
        OpenThrough<TReplacementWizardDialog>("actReplaceModuleWizard", [&](TReplacementWizardDialog &wizard) {
            Select(wizard.VTD, c.Defective);
            Click(wizard, QWizard::NextButton);
            forward.push_back(wizard.currentId());
            Select(wizard.VTR, replacement);
            Click(wizard, QWizard::NextButton);
            forward.push_back(wizard.currentId());
            // Only the second case gets here. In the first, hardwareText stays empty, which the
            // check after the dialog relies on.
            if (wizard.currentId() == TReplacementWizardDialog::pageExecuteActionOnHardware) {
                hardwareText = wizard.lblHardwareText->text();
                EXPECT_EQ(wizard.cbTime->count(), 16);
                // Reading entry 15 also proves that the mode box has at least sixteen entries, as
                // a missing index would give an empty text.
                EXPECT_EQ(wizard.cbMode->itemText(15), QStringLiteral("F"));
                EXPECT_EQ(wizard.cbMode->currentIndex(), 0);
                Click(wizard, QWizard::NextButton);
                forward.push_back(wizard.currentId());
            }
            EXPECT_EQ(wizard.currentPage()->title(), QStringLiteral("Vue d'ensemble"));
            // Stops at the replacement page, so the first page is never part of the backward list.
            while (wizard.currentId() != TReplacementWizardDialog::pageChooseReplacementModule) {
                Click(wizard, QWizard::BackButton);
                backward.push_back(wizard.currentId());
            }
            // Forward again and Finish: nothing changes.
            while (wizard.currentId() != TReplacementWizardDialog::pageOverview)
                Click(wizard, QWizard::NextButton);
            Click(wizard, QWizard::FinishButton);
        });
        EXPECT_EQ(forward, c.Forward);
        // The way back is the forward list reversed without its last page, where the walk starts.
        // Replacement, hardware, overview becomes hardware, replacement; the shorter road leaves
        // just replacement.
        std::vector<int> expectedBack(c.Forward.rbegin() + 1, c.Forward.rend());
        EXPECT_EQ(backward, expectedBack);
        EXPECT_EQ(hardwareText.isEmpty(), c.Defective == plain);
    }
    // Both cases have finished the wizard by now, and the project still holds its four modules
    // with the replacement at its old address.
    EXPECT_EQ(project().Modules().GetCount(), 4);
    EXPECT_EQ(replacement->GetMainAddress(), 0xFF);
}

TEST_F(ReplacementWizardTest, Screenshots)
{
    // An empty value counts as unset, so ordinary runs skip this test.
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    Connect();
    auto *buttons = AddModule(XBT8, 0x20, 0x2020, 0x0100);
    auto *defective = AddModule(XRL4, 0x11, 0x1111, 0x0100, false);
    defective->SetCaption(QStringLiteral("Garage"));
    // Code 3 brings in the hardware page, which makes four pages to picture instead of three.
    defective->Channels().GetItem(2)->Actions().Add(buttons->Channels().GetItem(1), 3);
    auto *replacement = AddModule(XRL4B, 0xFF, 0x3030, 0x0100);
    replacement->SetCaption(QStringLiteral("Nouveau"));
    OpenThrough<TReplacementWizardDialog>("actReplaceModuleWizard", [&](TReplacementWizardDialog &wizard) {
        Select(wizard.VTD, defective);
        // Lets the event loop run so that the page is laid out and painted before it is captured.
        QTest::qWait(200);
        SaveScreenshot(wizard, "replacement-wizard-1");
        Click(wizard, QWizard::NextButton);
        Select(wizard.VTR, replacement);
        QTest::qWait(200);
        SaveScreenshot(wizard, "replacement-wizard-2");
        Click(wizard, QWizard::NextButton);
        QTest::qWait(200);
        SaveScreenshot(wizard, "replacement-wizard-3");
        Click(wizard, QWizard::NextButton);
        QTest::qWait(200);
        SaveScreenshot(wizard, "replacement-wizard-4");
    });
}

} // namespace

} // namespace
} // namespace replacement_wizard_test
