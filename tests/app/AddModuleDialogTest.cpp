// The add-module dialog: the lists of categories and types, the address
// fields each type shows, the close check and the answers it hands over.

#include "CommandTesting.h"
#include "DialogTesting.h"

#include "app/dialogs/AddModuleDialog.h"
#include "app/services/FirmwareCatalogueSeam.h"
#include "app/services/Settings.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"
#include "bus/Utils.h"
#include "core/ModuleFactory.h"
#include "models/ModelClasses.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <map>
#include <optional>

namespace add_module_dialog_test {
namespace {

namespace {

// A display panel with three page addresses and a sensor address.
class TPagedPanel : public TEngineTestModule
{
public:
    // The five slots stand in the order in which Fields() lists the edits: main, pages 3-4, 5-6,
    // 7-8, sensor. The type codes 0, 1, 1, 1, 2 tell the dialog which of them to show, so slot i
    // and field i must stay paired.
    TPagedPanel() : TEngineTestModule(XLC1)
    {
        Addresses().SetCount(5);
        const std::uint8_t types[] = {0, 1, 1, 1, 2};
        for (int i = 0; i < 5; ++i) {
            // 0xFF marks a slot without an address, so a new panel occupies nothing until the
            // dialog fills it in.
            Addresses().StoreAddress(i, 0xFF);
            Addresses().SetAddressType(i, types[i]);
        }
    }
};

// Replaces the factory's creator for XLC1 as long as the object lives, so that the dialog meets a
// type with page and sensor slots at once. The registry is global, which is why the destructor has
// to put it back for later tests.
class TPagedPanelRegistration
{
public:
    TPagedPanelRegistration()
    {
        // The explicit cast to the base pointer fixes the lambda's return type as
        // std::unique_ptr<TModule>; otherwise it would be deduced as a pointer to TPagedPanel.
        TModuleFactory::RegisterModelClass(XLC1, [] { return std::unique_ptr<TModule>(std::make_unique<TPagedPanel>()); });
    }
    ~TPagedPanelRegistration()
    {
        // The replacement is cleared before the model classes register again. In the reverse order
        // the null entry would wipe out whatever RegisterModelClasses had just set for XLC1.
        TModuleFactory::RegisterModelClass(XLC1, nullptr);
        RegisterModelClasses();
    }
};

// Stands in for the firmware catalogue, with builds that each test writes into History. It
// installs itself globally and puts the former catalogue back at the end, so nested instances must
// be destroyed in reverse order of construction.
class TBuildHistory : public IFirmwareCatalogue
{
public:
    // SetFirmwareCatalogue returns the catalogue it replaces. m_previous is declared after
    // History, so the map already exists when this object becomes reachable through the global
    // pointer.
    TBuildHistory() : m_previous(SetFirmwareCatalogue(this)) {}
    ~TBuildHistory() override { SetFirmwareCatalogue(m_previous); }
    std::vector<int> GetTypeHistoryBuilds(int typeId) const override
    {
        // A type without an entry gives an empty list. find is used because operator[] would
        // insert one and cannot be called in a const method.
        const auto it = History.find(typeId);
        return it == History.end() ? std::vector<int>{} : it->second;
    }
    std::vector<int> GetTypeFirmwareBuilds(int) const override { return {}; }
    std::map<int, std::vector<int>> History;

private:
    IFirmwareCatalogue *m_previous;
};

class AddModuleDialogTest : public ::testing::Test
{
protected:
    // The constructor body runs after the members below are built, so the settings start when the
    // panel, the catalogue and the engine are already in place. Tests that need another setting
    // write it raw and call Start again.
    AddModuleDialogTest() { settings.Start(); }

    // Puts a module into the project whose addresses the dialog must then treat as taken. The text
    // is comma-separated with the main address first: "30,31" occupies both 30 and 31.
    void AddToProject(const char *addresses)
    {
        auto module = std::make_unique<TEngineTestModule>(XRL4, 64);
        module->Addresses().SetText(QString::fromLatin1(addresses));
        engine.Add(std::move(module));
    }

    // Picks the first category of Type, then the type's row.
    static void SelectType(TAddModuleDialog &dialog, int type)
    {
        // The category number doubles as the row in VTC, so the list must keep the order of the
        // enumeration. The type must belong to at least one category, since nothing else ends the
        // loop.
        int category = 0;
        while (!GetModuleInfo(type).Categories.Contains(static_cast<TModuleCategory>(category)))
            ++category;
        // The category has to be chosen first, because VTT lists only the types of the current
        // category.
        dialog.VTC->setCurrentItem(dialog.VTC->topLevelItem(category));
        for (int row = 0; row < dialog.VTT->topLevelItemCount(); ++row)
            if (dialog.VTT->topLevelItem(row)->data(0, Qt::UserRole).toInt() == type)
                dialog.VTT->setCurrentItem(dialog.VTT->topLevelItem(row));
        // Catches a type that no row offers. The assertion leaves this helper only, so the calling
        // test goes on after the failure.
        ASSERT_EQ(dialog.GetSelectedModuleType(), type);
    }

    // The index matches CloseCase::Typed and, for values below 5, CloseCase::Focus. Changing the
    // order here silently shifts every row of the table.
    static std::array<QLineEdit *, 5> Fields(TAddModuleDialog &dialog)
    {
        return {dialog.txtAddress, dialog.txtAddressPage34, dialog.txtAddressPage56, dialog.txtAddressPage78,
                dialog.txtAddressSensor};
    }

    // Addresses read and print as hexadecimal unless a test nests a decimal scope. Members are
    // destroyed in reverse, so the engine goes before the catalogue and the panel registration
    // that its modules may rely on.
    TScopedDecimalAddresses hex{false};
    TTemporarySettings settings;
    TPagedPanelRegistration paged;
    TBuildHistory catalogue;
    TTestEngine engine;
    TScriptedUiServices ui;
};

// Fields: main, page 3-4, 5-6, 7-8, sensor (nothing: left as proposed).
struct CloseCase
{
    const char *Name;
    int Type;
    // No value and an empty string differ: the first leaves the field as the dialog filled it, the
    // second clears it.
    std::array<std::optional<const char *>, 5> Typed;
    const char *Error; // null: accepted
    int Focus;         // field the refusal names (5: the type list)
    const char *Addresses; // the set handed over when accepted
};

class AddModuleClose : public AddModuleDialogTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(AddModuleClose, ChecksTheAddressesBeforeClosing)
{
    // One row runs the whole path: a project holding 30 and 31, a type, the typed fields, then OK.
    // A refusal must keep the dialog open with the focus on the culprit; an acceptance must close
    // it and hand over exactly the expected set.
    const CloseCase &c = GetParam();
    AddToProject("30,31");
    TAddModuleDialog dialog(engine);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Type -1 skips the selection and leaves the type list without a choice.
    if (c.Type >= 0)
        SelectType(dialog, c.Type);
    for (size_t i = 0; i < c.Typed.size(); ++i)
        if (c.Typed[i])
            Fields(dialog)[i]->setText(QString::fromLatin1(*c.Typed[i]));
    // The reply has to be queued before the click, because the message is raised and answered
    // while the click is being handled.
    if (c.Error)
        ui.Acknowledge();
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    if (c.Error) {
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(ui.Questions().size(), 1u);
        EXPECT_EQ(ui.Questions()[0].Message.Text, QString::fromUtf8(c.Error));
        // The cast gives both branches a common type, as QTreeWidget and QLineEdit pointers do not
        // convert to each other.
        QWidget *focus = c.Focus == 5 ? static_cast<QWidget *>(dialog.VTT) : Fields(dialog)[static_cast<size_t>(c.Focus)];
        EXPECT_EQ(dialog.focusWidget(), focus);
    } else {
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The set is read from the closed dialog and leaves out hidden fields: with XRL4 the
        // result is "20" even though the sensor field holds "00".
        EXPECT_EQ(dialog.BuildAddresses()->GetText(), c.Addresses);
    }
}

const char *const Range = "Seulement les adresses 01-FF (hex) ou 1-255 (dec) sont permis";
const char *const Duplicate = "Ce module à des adresses en double";
const char *const Taken = "Cette adresse a déjà été attribuée à un autre module. Choisissez une autre addresse svp";
// Shorthand that keeps the table's columns readable: the field stays as proposed.
constexpr std::nullopt_t _ = std::nullopt;

// Neighbouring rows separate rules that are easily confused. An empty main field asks for a value,
// but an empty sensor reads as 0 and falls outside 1-255. A hidden sensor of "00" passes, while a
// hidden "20" equal to the main address is still a duplicate. A duplicate names the earlier field:
// 24 in fields 3 and 4 gives 3, and 20 in fields 0 and 2 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, AddModuleClose,
    ::testing::Values(
        CloseCase{"NoType", -1, {}, "Veuillez sélectionner le type de module que vous voulez créer", 5, nullptr},
        CloseCase{"UpperCaseHex", XRL4, {"0A", _, _, _, _}, nullptr, 0, "0A"},
        CloseCase{"LowerCaseHex", XRL4, {"a", _, _, _, _}, nullptr, 0, "0A"},
        CloseCase{"NotHex", XRL4, {"G1", _, _, _, _}, Range, 0, nullptr},
        CloseCase{"MainEmpty", XRL4, {"", _, _, _, _}, "Veuillez saisir une valeur", 0, nullptr},
        CloseCase{"MainUnassigned", XRL4, {"FF", _, _, _, _}, "Veuillez saisir une adresse", 0, nullptr},
        CloseCase{"MainTaken", XRL4, {"30", _, _, _, _}, Taken, 0, nullptr},
        CloseCase{"MainIsASubAddressOfAnother", XRL4, {"31", _, _, _, _}, Taken, 0, nullptr},
        CloseCase{"HiddenFieldsAreNotRangeChecked", XRL4, {"20", _, _, _, "00"}, nullptr, 0, "20"},
        CloseCase{"HiddenFieldsStillCountAsDuplicates", XRL4, {"20", _, _, _, "20"}, Duplicate, 0, nullptr},
        CloseCase{"SensorShown", XEG2, {"20", _, _, _, "21"}, nullptr, 0, "20,21"},
        CloseCase{"SensorEmptyReadsAsZero", XEG2, {"20", _, _, _, ""}, Range, 4, nullptr},
        CloseCase{"SensorTaken", XEG2, {"20", _, _, _, "31"}, Taken, 4, nullptr},
        CloseCase{"PagesAndSensor", XLC1, {"20", "21", "22", "23", "24"}, nullptr, 0, "20,21,22,23,24"},
        CloseCase{"PageOutOfRange", XLC1, {"20", "21", "00", "23", "24"}, Range, 2, nullptr},
        CloseCase{"PageEqualsTheSensor", XLC1, {"20", "21", "22", "24", "24"}, Duplicate, 3, nullptr},
        CloseCase{"PageEqualsTheMain", XLC1, {"20", "21", "20", "23", "24"}, Duplicate, 0, nullptr}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.Name); });

TEST_F(AddModuleDialogTest, ProposesTheFirstFreeAddress)
{
    {
        // The inner scope ends this dialog before the notation changes, so each dialog lives under
        // one notation from start to end.
        TAddModuleDialog dialog(engine);
        EXPECT_EQ(dialog.txtAddress->text(), "01");
        EXPECT_EQ(dialog.txtAddressSensor->text(), "ff");
        EXPECT_EQ(dialog.txtAddress->maxLength(), 2);
        EXPECT_EQ(dialog.txtAddress->toolTip(), "01-FF");
    }
    TScopedDecimalAddresses decimal(true);
    // "01,02" means the same in both notations, so the decimal scope does not alter what is
    // occupied. With 1 and 2 taken the proposal is 3, printed without a leading zero.
    AddToProject("01,02");
    TAddModuleDialog dialog(engine);
    EXPECT_EQ(dialog.txtAddress->text(), "3");
    EXPECT_EQ(dialog.txtAddress->toolTip(), "1-255");
}

TEST_F(AddModuleDialogTest, TypeRowsFillTheLowerPanel)
{
    // Two builds in ascending order: the dialog shows them as four hexadecimal digits and
    // preselects the last, 0205.
    catalogue.History[XEG2] = {0x0100, 0x0205};
    TAddModuleDialog dialog(engine);
    dialog.show();
    EXPECT_FALSE(dialog.pnlModuleInfo->isVisible());
    SelectType(dialog, XEG2);
    EXPECT_TRUE(dialog.pnlModuleInfo->isVisible());
    EXPECT_EQ(dialog.txtModuleName->text(), GetModuleInfo(XEG2).GetDisplayName());
    EXPECT_EQ(dialog.lblModuleDescription->text(), GetModuleInfo(XEG2).Description());
    EXPECT_TRUE(dialog.txtAddressSensor->isVisible());
    EXPECT_FALSE(dialog.txtAddressPage34->isVisible());
    EXPECT_EQ(dialog.txtBuild->count(), 2);
    EXPECT_EQ(dialog.txtBuild->currentText(), "0205");
    EXPECT_EQ(dialog.GetBuild(), 0x0205);
    EXPECT_FALSE(dialog.txtBuild->isEnabled()) << "the newest build, not a choice";
    // Going from a type with builds to one without must also empty the build list, and GetBuild
    // then answers 0.
    SelectType(dialog, XLC1);
    EXPECT_TRUE(dialog.txtAddressPage78->isVisible());
    EXPECT_EQ(dialog.txtBuild->count(), 0);
    EXPECT_EQ(dialog.GetBuild(), 0);
    // Only supported types of the chosen category are listed.
    for (int row = 0; row < dialog.VTT->topLevelItemCount(); ++row) {
        // The list still shows the category that SelectType picked for XLC1, so each row has to
        // belong to mcInputs.
        const int type = dialog.VTT->topLevelItem(row)->data(0, Qt::UserRole).toInt();
        EXPECT_TRUE(IsModuleTypeSupported(type));
        EXPECT_TRUE(GetModuleInfo(type).Categories.Contains(mcInputs));
    }
}

TEST_F(AddModuleDialogTest, BuildAboveTheNewestKnownIsRefusedUnlessDeveloping)
{
    catalogue.History[XRL4] = {0x0100, 0x0205};
    // The raw value must be written before Start is called again and before the dialog is built,
    // or the build list would stay disabled.
    settings.Raw()->setValue(QStringLiteral("AddModuleDialogShowModuleBuilds"), true);
    settings.Start();
    TAddModuleDialog dialog(engine);
    dialog.show();
    SelectType(dialog, XRL4);
    EXPECT_TRUE(dialog.txtBuild->isEnabled()) << "developers pick the build";
    // The list holds 0100 and 0205 at indexes 0 and 1, so the added 0300 lands at index 2, above
    // the newest known build.
    dialog.txtBuild->addItem(QStringLiteral("0300"));
    dialog.txtBuild->setCurrentIndex(2);
    ui.Acknowledge(QStringLiteral("Numéro de build non valide, maximale est 0205"));
    // The close check is called directly so that the same dialog can be asked again with another
    // build.
    EXPECT_FALSE(dialog.FormCloseQuery());
    dialog.txtBuild->setCurrentIndex(1);
    EXPECT_TRUE(dialog.FormCloseQuery());
    // A type without any known build takes any build.
    catalogue.History.clear();
    // The same 0300 passes now although the list was not refilled: the check asks the catalogue
    // when closing, not when the type was selected.
    dialog.txtBuild->setCurrentIndex(2);
    EXPECT_TRUE(dialog.FormCloseQuery());
}

// The name field takes no more than a module of the type keeps of its name at
// the build it is added with, while typing: what is typed is what is stored.
TEST_F(AddModuleDialogTest, TheNameFieldStopsAtWhatTheModuleKeepsAtItsBuild)
{
    catalogue.History[XRL4B] = {0x1408, 0x1927}; // no name kept, then 65 characters
    settings.Raw()->setValue(QStringLiteral("AddModuleDialogShowModuleBuilds"), true);
    settings.Start();
    TAddModuleDialog dialog(engine);
    dialog.show();
    SelectType(dialog, XRL4B);
    const QString longName =
        QStringLiteral("Relais du garage et de l'atelier, cote jardin, pres de la porte de service nord");
    // Without a name longer than 65 characters the cut could not be seen.
    ASSERT_GT(longName.size(), 65);
    // Typed key by key (QTest types ASCII only).
    const auto type = [&dialog, &longName] {
        // Selecting everything makes the first key replace the old name, so each call starts
        // afresh.
        dialog.txtModuleName->selectAll();
        QTest::keyClicks(dialog.txtModuleName, longName);
        return dialog.txtModuleName->text();
    };
    EXPECT_EQ(type(), longName.left(65));
    QCoreApplication::processEvents();
    SaveScreenshot(dialog, "AddModuleDialog-name-limit");
    // Index 0 is 1408. Going back to index 1 afterwards must shorten the full name the field then
    // holds, not just stop further typing.
    dialog.txtBuild->setCurrentIndex(0);
    EXPECT_EQ(type(), longName) << "a build that keeps no name takes any length";
    dialog.txtBuild->setCurrentIndex(1);
    EXPECT_EQ(dialog.txtModuleName->text(), longName.left(65)) << "the build that keeps 65 cuts what is shown";
    // The limit of 65 set for the former type must be lifted when the type changes.
    SelectType(dialog, XRL4);
    EXPECT_EQ(type(), longName) << "a model that keeps no name takes any length";
}

TEST_F(AddModuleDialogTest, CancelChecksNothingAndKeepsTheCategory)
{
    {
        TAddModuleDialog dialog(engine);
        dialog.show();
        dialog.VTC->setCurrentItem(dialog.VTC->topLevelItem(4));
        // An empty main address would be refused on OK. No reply is queued here, as Cancel is
        // expected to ask nothing.
        dialog.txtAddress->clear();
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // The category is read after the dialog is destroyed and again through a second dialog, so it
    // has to survive in the settings and not just in the widget.
    EXPECT_EQ(ApplicationSettings->GetModuleCategory(), 4);
    TAddModuleDialog dialog(engine);
    EXPECT_EQ(dialog.VTC->currentItem(), dialog.VTC->topLevelItem(4));
    EXPECT_EQ(dialog.VTC->topLevelItem(4)->text(0), "Modules de chauffage");
}

TEST_F(AddModuleDialogTest, Screenshot)
{
    catalogue.History[XLC1] = {0x0100, 0x0205};
    TAddModuleDialog dialog(engine);
    dialog.show();
    // XLC1 has all five address slots and, here, two builds, so the picture shows the lower panel
    // at its fullest.
    SelectType(dialog, XLC1);
    QCoreApplication::processEvents();
    SaveScreenshot(dialog, "AddModuleDialog");
}

} // namespace

} // namespace
} // namespace add_module_dialog_test
