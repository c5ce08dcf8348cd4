// The push-button, input and relay editors: the parts working together in
// each dialog, the LED connection type, the bytes a closed dialog leaves in
// the image, the way in from the main window, and a dialog over brindo-sim.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ConfigForms.h"
#include "app/shell/MainForm.h"
#include "bus/InstallationSettings.h"
#include "core/Capabilities.h"
#include "core/ModuleInfo.h"
#include "core/PushButton.h"
#include "editors/BacklightFrame.h"
#include "editors/ButtonModeFrame.h"
#include "editors/InvertedFrame.h"
#include "editors/LedFeedbackFrame.h"
#include "editors/MultiFunctionDialog.h"
#include "editors/PushButtonConfigForm.h"
#include "editors/PushButtonEditors.h"
#include "models/Relay.h"
#include "models/XRL_V2.h"
#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace push_button_editors_test {

// Matches the channel's own index, not its position in the list, so the number counts from 1 as on
// the device: ButtonOf(module, 2) is the button the forms show in row 1. A channel of another kind
// with the same index is passed over. Gives nullptr when no button has the number, and most tests
// use the result unchecked, so pass a number the model has.
TPushButton *ButtonOf(TModule *module, int number)
{
    for (int i = 0; i < module->Channels().GetCount(); ++i)
        if (auto *button = dynamic_cast<TPushButton *>(module->Channels().GetItem(i)))
            if (button->GetChannelIdx() == number)
                return button;
    return nullptr;
}

// Null for a missing button and also for a first-generation one, since dynamic_cast on a null
// pointer gives null again.
TPushButton_V2 *ButtonV2Of(TModule *module, int number)
{
    return dynamic_cast<TPushButton_V2 *>(ButtonOf(module, number));
}

// Reads the text the user would see, through the display role. A row or column outside the grid
// reads as an empty string, so a wrong position shows up as a text mismatch and not as a crash.
QString Cell(const QTreeView *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

// Makes the row's first cell current, which also selects it in the view; the actions of the grid
// work on that selection.
void SelectRow(QTreeView *grid, int row)
{
    grid->setCurrentIndex(grid->model()->index(row, 0));
}

// The caption must match exactly, including accents and any "&" that marks a shortcut letter.
// Returns -1 when no tab has it.
int TabOf(QTabWidget *pages, const QString &caption)
{
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == caption)
            return i;
    return -1;
}

QStringList ComboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Shared ground for the dialog tests: an engine that holds the models, scripted answers for
// message boxes and a temporary settings store. Edits are checked by decoding the closed dialog's
// image into a second model, so a value that merely stayed in the first model's fields does not
// pass.
class PushButtonEditors : public ::testing::Test
{
protected:
    // The body runs after store, ui and engine have been built, and before any test body.
    PushButtonEditors() { store.Start(); }

    // The address follows from the number of models already there: the first gets 0x20, the second
    // 0x21. Two models of one test therefore do not collide, and Decoded can add its copy beside
    // the source.
    TModule *Add(TModuleType type, int build = 0x1410)
    {
        return engine.AddModel(type, static_cast<std::uint8_t>(0x20 + engine.Modules().GetCount()), build);
    }
    // A fresh model of Source's type decoded from Source's working image.
    TModule *Decoded(const TModule &source)
    {
        // The build goes along with the type, so the bytes are read by a model made the same way
        // as the one that wrote them.
        TModule *copy = Add(source.GetTypeId(), source.GetBuild());
        for (int address = 0; address < source.GetMemorySize(); ++address)
            copy->Memory().SetByte(address, source.Memory().GetByte(address));
        // Load after the last byte is copied; a load in the middle would decode a mix of the
        // source's bytes and the fresh model's own.
        copy->LoadFromMemory();
        return copy;
    }

    // Members are destroyed in reverse order, so engine and its models go first, while ui and
    // store still exist. Keep that in mind when adding one.
    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
};

// Follows one edit through three places: the mode dialog doubles button 1 onto button 2, the names
// tab adapts while the form is still open, and the image holds the result after OK.
TEST_F(PushButtonEditors, ADualModeLocksTheResponseTimesAndReachesTheImage)
{
    TModule *module = Add(XBT8B);
    // 4 is "Désactivé", the fifth item of the response-time list. It is set before the form loads,
    // so that the later change to 0 has something to undo.
    ButtonOf(module, 2)->SetResponseTime(4);
    TConfigFormXBT_V2 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    SaveScreenshot(form, "xbt8b-editor");
    EXPECT_EQ(ComboItems(form.PushButtons->GetResponseTimeCombo(1)).last(), QStringLiteral("Désactivé"));

    form.pctrlConfiguration->setCurrentIndex(TabOf(form.pctrlConfiguration, QStringLiteral("Fonctionnement des boutons")));
    // Row 0 is button 1. Without a selected row the edit action has nothing to work on.
    SelectRow(form.ButtonModes->VT, 0);
    ASSERT_TRUE(form.ButtonModes->actEdit->isEnabled());
    // Counts the dialogs opened. The checks inside the watcher would simply not run if no dialog
    // came up, so the count has to be tested outside.
    int shown = 0;
    {
        // The watcher has to exist before the action is triggered, because the dialog is filled in
        // and closed while trigger() is still running.
        TShownWatcher<TMultiFunctionDialog> watcher([&shown](TMultiFunctionDialog &dialog) {
            ++shown;
            dialog.chkModeDual->setChecked(true);
            // The list starts at button 2, not at the button being edited, so index 0 in the combo
            // below stands for channel 2.
            ASSERT_EQ(dialog.LongPressCandidates().front()->GetChannelIdx(), 2);
            dialog.cbLongPressedButton->setCurrentIndex(0);
            dialog.cbLongPressedTime->setCurrentIndex(0);
            // A zero timer puts the screenshot and the click off until the dialog's event loop
            // runs; at this point the dialog is only just being shown.
            QTimer::singleShot(0, &dialog, [&dialog] {
                SaveScreenshot(dialog, "mode-dialog");
                dialog.btnOK->click();
            });
        });
        form.ButtonModes->actEdit->trigger();
    }
    ASSERT_EQ(shown, 1);
    // Column 1 is the mode and channel n sits in column n + 1. Button 1 therefore shows "S" under
    // CH1 and the hold time "1s" under CH2.
    EXPECT_EQ(Cell(form.ButtonModes->VT, 0, 1), QStringLiteral("Double"));
    EXPECT_EQ(Cell(form.ButtonModes->VT, 0, 2), QStringLiteral("S"));
    EXPECT_EQ(Cell(form.ButtonModes->VT, 0, 3), QStringLiteral("1s"));
    SaveScreenshot(form, "xbt8b-modes");

    // "Général" followed at once.
    TPushButtonConfigForm *general = form.PushButtons;
    EXPECT_FALSE(general->GetResponseTimeCombo(0)->isEnabled());
    // Picture 43 marks the button that carries the double mode, 47 one whose response time can be
    // chosen freely.
    EXPECT_EQ(general->ResponseTimeImageIndex(0), 43);
    EXPECT_TRUE(general->GetResponseTimeCombo(1)->isEnabled());
    EXPECT_EQ(general->ResponseTimeImageIndex(1), 47);
    EXPECT_FALSE(ComboItems(general->GetResponseTimeCombo(1)).contains(QStringLiteral("Désactivé")));
    // The old value 4 has no entry in the shortened list. Confirming the mode put the button back
    // to 0, which the list can show.
    EXPECT_EQ(general->GetResponseTimeCombo(1)->currentText(), QStringLiteral("Immédiat"));
    EXPECT_EQ(ButtonOf(module, 2)->GetResponseTime(), 0);

    ASSERT_TRUE(form.CloseWith(mrOk));
    const TModuleMemory &memory = module->Memory();
    // Addresses are decimal and the bytes hexadecimal. Checking raw positions as well as a decoded
    // copy catches a layout change that the encoder and decoder make together.
    EXPECT_TRUE(kit::ImageHas(memory, {{156, "01 02"}, {173, "01"}})) << "button 1 doubled onto button 2";
    // The expected byte comes from the formatting function, as its value depends on the module.
    EXPECT_EQ(memory.GetByte(174), FormatDualModeLongPressedTime(*module, 0));
    EXPECT_EQ(memory.GetByte(129), FormatResponseTimeForType(XBT8B, 0));
    TModule *decoded = Decoded(*module);
    EXPECT_EQ(ButtonV2Of(decoded, 1)->GetButtonMode(), 1);
    EXPECT_EQ(ButtonV2Of(decoded, 1)->GetSecondChannelId(), 2);
    EXPECT_EQ(ButtonOf(decoded, 2)->GetResponseTime(), 0);
}

// Checks that a choice on the names tab reaches the NO/NF tab while the form is open, in both
// directions: switched off greys the row, a time brings it back.
TEST_F(PushButtonEditors, ASwitchedOffResponseTimeGreysTheInputOnTheNoNfTab)
{
    TModule *module = Add(XBT8B);
    TConfigFormXBT_V2 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    EXPECT_TRUE(form.Inverted->IsRowEnabled(2));
    // Rows count from 0 and buttons from 1, so row 2 belongs to button 3.
    QComboBox *combo = form.PushButtons->GetResponseTimeCombo(2);
    combo->setCurrentIndex(4);
    // Qt sends activated for a user's choice but not for setCurrentIndex, so the test has to send
    // it for the part to react.
    emit combo->activated(4);
    EXPECT_EQ(ButtonOf(module, 3)->GetResponseTime(), 4);
    EXPECT_FALSE(form.Inverted->IsRowEnabled(2));
    // The form is not shown here, so isVisible would be false for every widget. isHidden tells
    // whether the panel itself was hidden.
    EXPECT_FALSE(form.Inverted->pnlWarning->isHidden());
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_TRUE(form.Inverted->IsRowEnabled(2));
    ASSERT_TRUE(form.CloseWith(mrOk));
}

// A name typed on "Général" is the name every other tab shows at once,
// without closing the dialog: the tabs list the buttons as they stand.
TEST_F(PushButtonEditors, ARenamedButtonIsShownRenamedOnEveryTab)
{
    TModule *module = Add(XBT8B);
    // Taken before the form opens, to prove later that the old name has gone from the grids.
    const QString before = ButtonOf(module, 1)->GetCaption();
    TConfigFormXBT_V2 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    // Keys and mouse clicks are sent to real widgets below, which need a window that is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QLineEdit *name = form.PushButtons->GetNameEdit(0);
    name->setFocus();
    // With the old text selected, the first key replaces it; otherwise the new name would be added
    // to the old one.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Hall nord"));
    // Looks for the text anywhere in the first column, since a cell may hold more than the bare
    // name.
    const auto rowsNaming = [](const QTreeView *grid, const QString &text) {
        int rows = 0;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            rows += Cell(grid, row, 0).contains(text) ? 1 : 0;
        return rows;
    };
    const std::pair<const char *, const QTreeView *> tabs[] = {
        {"Fonctionnement des boutons", form.ButtonModes->VT},
        {"Fonctionnement de la rétroaction", form.LedFeedback->VT},
        {"Rétroéclairage", form.Backlight->VT},
        {"NO/NF", form.Inverted->VT},
    };
    // Each tab is reached with a mouse click, as a user would do it, and nothing is saved or
    // reloaded in between. Exactly one row must carry the new name: none means a stale list, two
    // means a wrong row was renamed.
    for (const auto &[caption, grid] : tabs) {
        SCOPED_TRACE(caption);
        QTabBar *bar = form.pctrlConfiguration->tabBar();
        const int tab = TabOf(form.pctrlConfiguration, QString::fromUtf8(caption));
        ASSERT_GE(tab, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        ASSERT_EQ(form.pctrlConfiguration->currentIndex(), tab);
        EXPECT_EQ(rowsNaming(grid, QStringLiteral("Hall nord")), 1);
        EXPECT_EQ(rowsNaming(grid, before), 0) << before.toStdString();
    }
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_EQ(ButtonOf(Decoded(*module), 1)->GetCaption(), QStringLiteral("Hall nord"));
}

// The backlight page is not opened here, only the LED page for its picture. Its slider must still
// be saved, so saving cannot depend on a page having been shown.
TEST_F(PushButtonEditors, TheLedIntensityAndBacklightReachTheImage)
{
    TModule *module = Add(XBT8B);
    TConfigFormXBT_V2 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.pctrlConfiguration->setCurrentIndex(TabOf(form.pctrlConfiguration, QStringLiteral("Fonctionnement de la rétroaction")));
    SaveScreenshot(form, "xbt8b-led-feedback");
    form.LedFeedback->trackbarIntensity->setValue(33);
    form.Backlight->trackbarIntensity->setValue(99);
    ASSERT_TRUE(form.CloseWith(mrOk));
    // The same values in hexadecimal: backlight 99 is 63 at address 138, LED intensity 33 is 21 at
    // address 143.
    EXPECT_TRUE(kit::ImageHas(module->Memory(), {{138, "63"}, {143, "21"}}));
}

// The stored type is 0 for common anode, 1 for common cathode and 2 for LEDs used as outputs. The
// cases go from one to another through the radio buttons and look at the module after OK.
TEST_F(PushButtonEditors, TheAdvancedTabIsTheXbt4sAndStoresTheLedConnection)
{
    TConfigFormXBT_V2 six(nullptr, Add(XBT6));
    ASSERT_TRUE(six.FormCreate());
    EXPECT_FALSE(six.pctrlConfiguration->isTabVisible(six.pctrlConfiguration->indexOf(six.tsAdvanced)));
    ASSERT_TRUE(six.CloseWith(mrOk));

    struct Case
    {
        // Connection type the module has when the form loads.
        int Stored;
        const char *Choose; // radio chosen before closing
        // Whether the chosen radio turns the LEDs into outputs, which greys the anode and cathode
        // group.
        bool Output;
        int Saved;
    };
    const Case cases[] = {
        {0, "radioCommonCathode", false, 1},
        {1, "radioCommonAnode", false, 0},
        {2, "radioLedAsInput", false, 0},
        {0, "radioLedAsOutput", true, 2},
        {1, "radioLedAsOutput", true, 2}, // whatever the anode choice
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Choose);
        TModule *module = Add(XBT4);
        // A cast to a reference throws when the module lacks the interface, so no null check is
        // needed.
        auto &connection = dynamic_cast<ILedConnectionType &>(*module);
        connection.SetLedConnectionType(static_cast<std::uint8_t>(c.Stored));
        TConfigFormXBT_V2 form(nullptr, module);
        ASSERT_TRUE(form.FormCreate());
        EXPECT_TRUE(form.pctrlConfiguration->isTabVisible(form.pctrlConfiguration->indexOf(form.tsAdvanced)));
        EXPECT_EQ(form.radioLedAsOutput->isChecked(), c.Stored == 2);
        EXPECT_EQ(form.radioCommonCathode->isChecked(), c.Stored == 1);
        // Tests the state after loading; the same group is tested again after the radio is
        // changed, so both ways of setting it are covered.
        EXPECT_EQ(form.grpLedConfig->isEnabled(), c.Stored != 2);
        Child<QRadioButton>(form, c.Choose)->setChecked(true);
        EXPECT_EQ(form.grpLedConfig->isEnabled(), !c.Output);
        EXPECT_EQ(form.radioCommonCathode->isEnabled(), !c.Output);
        // Code can still tick a greyed radio. Output together with cathode must be saved as 2 and
        // not as 1, because the output choice outranks the other pair.
        if (c.Output)
            form.radioCommonCathode->setChecked(true);
        if (c.Stored == 2 && c.Output == false)
            form.pctrlConfiguration->setCurrentIndex(form.pctrlConfiguration->indexOf(form.tsAdvanced));
        ASSERT_TRUE(form.CloseWith(mrOk));
        EXPECT_EQ(connection.GetLedConnectionType(), c.Saved);
    }
}

// The label is built from the installation settings, so these are changed before each form is
// created. The first form has no address and must leave out the product-page sentence; the second
// must end with the address.
TEST_F(PushButtonEditors, TheOutputInfoNamesTheProductPageOnlyWhenThereIsOne)
{
    // The settings are shared by the whole process; this copy is put back by the last statement.
    const TInstallationSettings previous = InstallationSettings();
    TInstallationSettings settings = previous;
    settings.ProductPageUrl.clear();
    SetInstallationSettings(settings);
    {
        TConfigFormXBT_V2 form(nullptr, Add(XBT4));
        ASSERT_TRUE(form.FormCreate());
        EXPECT_TRUE(form.lblInfoOutput->text().startsWith(QStringLiteral(
            "* Utilisez cette option uniquement si vous souhaitez utiliser les sorties à collecteur ouvert XBT4")));
        EXPECT_FALSE(form.lblInfoOutput->text().contains(QStringLiteral("page du produit")));
        ASSERT_TRUE(form.CloseWith(mrOk));
    }
    settings.ProductPageUrl = QStringLiteral("https://example.invalid/xbt4");
    SetInstallationSettings(settings);
    {
        TConfigFormXBT_V2 form(nullptr, Add(XBT4));
        ASSERT_TRUE(form.FormCreate());
        form.pctrlConfiguration->setCurrentIndex(form.pctrlConfiguration->indexOf(form.tsAdvanced));
        SaveScreenshot(form, "xbt4-advanced");
        EXPECT_TRUE(form.lblInfoOutput->text().endsWith(QStringLiteral("https://example.invalid/xbt4")));
        ASSERT_TRUE(form.CloseWith(mrOk));
    }
    SetInstallationSettings(previous);
}

// The values travel model, image, second model, form, image, third model. Button 2 is left alone
// in the form and must come through unchanged, while button 5 is edited.
TEST_F(PushButtonEditors, TheFirstGenerationEditorLoadsAndSavesNamesAndResponseTimes)
{
    TModule *source = Add(XBT8, 0x0102);
    ButtonOf(source, 2)->SetCaption(QStringLiteral("Salon"));
    ButtonOf(source, 2)->SetResponseTime(3);
    // Decoded copies the image and not the fields, so the name and the time have to be written
    // there first.
    source->SaveToMemory();
    TModule *module = Decoded(*source);
    TConfigFormXBT form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(form.pageControl->tabText(0), QStringLiteral("&Général"));
    SaveScreenshot(form, "xbt8-editor");
    EXPECT_EQ(form.PushButtons->GetNameEdit(1)->text(), QStringLiteral("Salon"));
    EXPECT_EQ(form.PushButtons->GetResponseTimeCombo(1)->currentText(), QStringLiteral("3s"));
    form.PushButtons->GetNameEdit(4)->setText(QStringLiteral("Cuisine"));
    // No activated signal is sent this time, so the value can reach the model only if the save on
    // closing reads the combo itself.
    form.PushButtons->GetResponseTimeCombo(4)->setCurrentIndex(1);
    ASSERT_TRUE(form.CloseWith(mrOk));
    TModule *decoded = Decoded(*module);
    EXPECT_EQ(ButtonOf(decoded, 2)->GetCaption(), QStringLiteral("Salon"));
    EXPECT_EQ(ButtonOf(decoded, 2)->GetResponseTime(), 3);
    EXPECT_EQ(ButtonOf(decoded, 5)->GetCaption(), QStringLiteral("Cuisine"));
    EXPECT_EQ(ButtonOf(decoded, 5)->GetResponseTime(), 1);
}

// Changes the contact type and the response time of input 1 but not its name, then checks the
// three together in a decoded copy.
TEST_F(PushButtonEditors, TheInputEditorLoadsAndSavesItsTabs)
{
    TModule *source = Add(XDI8, 0x0102);
    ButtonOf(source, 1)->SetCaption(QStringLiteral("Contact porte"));
    ButtonOf(source, 1)->SetInverted(true);
    ButtonOf(source, 1)->SetResponseTime(2);
    source->SaveToMemory();
    TModule *module = Decoded(*source);
    TConfigFormXDI form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    QStringList tabs;
    for (int i = 0; i < form.pageControl->count(); ++i)
        tabs << form.pageControl->tabText(i);
    // Compares the first four tabs in order; later ones may follow without breaking the test.
    EXPECT_EQ(tabs.mid(0, 4), (QStringList{"Général", "Fonctionnement des boutons", "NO/NF", "Programmes"}));
    SaveScreenshot(form, "xdi8-editor");
    EXPECT_EQ(form.PushButtons->GetNameEdit(0)->text(), QStringLiteral("Contact porte"));
    EXPECT_EQ(form.PushButtons->GetResponseTimeCombo(0)->currentText(), QStringLiteral("2s"));
    EXPECT_EQ(Cell(form.Inverted->VT, 0, 1), QStringLiteral("Normalement fermé (NF)"));
    form.Inverted->VT->setCurrentIndex(form.Inverted->VT->model()->index(0, 0));
    // Invert flips the current state: the input was loaded as normally closed, so it ends up
    // normally open, which is false in the model.
    form.Inverted->actInvert->trigger();
    form.PushButtons->GetResponseTimeCombo(0)->setCurrentIndex(0);
    ASSERT_TRUE(form.CloseWith(mrOk));
    TModule *decoded = Decoded(*module);
    EXPECT_FALSE(ButtonOf(decoded, 1)->GetInverted());
    EXPECT_EQ(ButtonOf(decoded, 1)->GetResponseTime(), 0);
    EXPECT_EQ(ButtonOf(decoded, 1)->GetCaption(), QStringLiteral("Contact porte"));
}

// Relay inputs count from 0 in the list and in the grid, so item 1 is row 1. One input arrives
// inverted, one is inverted in the form and a third stays as it was.
TEST_F(PushButtonEditors, TheRelayEditorLoadsAndSavesTheInvertedInputs)
{
    auto *source = dynamic_cast<TXRL_V2 *>(Add(XRL4B, 0x1410));
    ASSERT_TRUE(source);
    source->Relays().GetItem(1)->SetInverted(true);
    source->SaveToMemory();
    auto *module = dynamic_cast<TXRL_V2 *>(Decoded(*source));
    TConfigFormXRL_V2 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(form.pageControl->tabText(0), QStringLiteral("&Général"));
    SaveScreenshot(form, "xrl4b-editor");
    // Two rows are needed before the cells of row 1 can be compared.
    ASSERT_GE(form.Inverted->Inputs().size(), 2u);
    EXPECT_EQ(Cell(form.Inverted->VT, 1, 1), QStringLiteral("Normalement fermé (NF)"));
    form.Inverted->VT->setCurrentIndex(form.Inverted->VT->model()->index(0, 0));
    form.Inverted->actNormallyClosed->trigger();
    ASSERT_TRUE(form.CloseWith(mrOk));
    auto *decoded = dynamic_cast<TXRL_V2 *>(Decoded(*module));
    EXPECT_TRUE(decoded->Relays().GetItem(0)->GetInverted());
    EXPECT_TRUE(decoded->Relays().GetItem(1)->GetInverted());
    // Untouched by the test, so it shows that the action changed the selected row and not the
    // whole list.
    EXPECT_FALSE(decoded->Relays().GetItem(2)->GetInverted());
}

// A form with a single backlight part is put over a module that has no such intensity. Creation
// must report the problem, return false and leave each byte as it was.
TEST_F(PushButtonEditors, AModuleWithoutABacklightIntensityIsReportedAndNothingIsSaved)
{
    TModule *module = Add(XDI8, 0x0102);
    // Writes the model out first, so the comparison starts from the image the model itself
    // produces.
    module->SaveToMemory();
    std::vector<std::uint8_t> before;
    for (int address = 0; address < module->GetMemorySize(); ++address)
        before.push_back(module->Memory().GetByte(address));
    TCallLog log;
    TPartsForm form(nullptr, module, log, [](TPartsForm &f, TCallLog &) {
        QWidget *sheet = f.Sheet("tsBacklight", QStringLiteral("Rétroéclairage"));
        f.Own(new TBacklightFrame(sheet));
    });
    // The answer is registered before FormCreate, because the message comes up during that call.
    ui.Acknowledge(QStringLiteral("Module does not support Backlight Intensity"));
    EXPECT_FALSE(form.FormCreate());
    std::vector<std::uint8_t> after;
    for (int address = 0; address < module->GetMemorySize(); ++address)
        after.push_back(module->Memory().GetByte(address));
    EXPECT_EQ(after, before);
}

// --- from the main window ---

// XDI8 is among the unreleased types: the project admits it while the
// developer setting allows them.
class PushButtonEditorsWindow : public ProjectTest
{
protected:
    // The initializer saves the global flag before the body overwrites it.
    PushButtonEditorsWindow() : m_allowed(AllowUnreleasedModules)
    {
        store.Start();
        store.Settings().Debug().SetShowUnreleasedModules(true);
        AllowUnreleasedModules = true;
    }
    // Runs after a failed ASSERT too, as the test framework destroys the fixture either way, so
    // the flag does not leak into other tests.
    ~PushButtonEditorsWindow() override { AllowUnreleasedModules = m_allowed; }

    TTemporarySettings store;

private:
    bool m_allowed;
};

// Saves four modules to a project file, opens it in the main window and presses F6 on each. The
// class of the dialog that opens shows which editor the registry chose for the type.
TEST_F(PushButtonEditorsWindow, F6OpensEachEditorThroughTheProgramsRegistry)
{
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("buttons.tnp")));
    AddModule(saved, XBT8, "21", 5);
    AddModule(saved, XDI8, "22", 6);
    AddModule(saved, XBT8B, "23", 7, 0x1410);
    AddModule(saved, XRL4B, "24", 8, 0x1410);
    ASSERT_TRUE(saved.SaveToFile());
    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("buttons.tnp"))));
    form.show();
    // Shortcuts work in the active window only, so the key press must wait for activation.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QAction *configure = form.Action(QStringLiteral("actConfigureModule"));
    ASSERT_TRUE(configure);

    const std::pair<int, const char *> cases[] = {
        {0x21, "TConfigFormXBT"}, {0x22, "TConfigFormXDI"}, {0x23, "TConfigFormXBT_V2"}, {0x24, "TConfigFormXRL_V2"}};
    for (const auto &[address, editorClass] : cases) {
        SCOPED_TRACE(editorClass);
        TModule *module = form.Project().Modules().FindByAddress(static_cast<std::uint8_t>(address));
        ASSERT_TRUE(module);
        // The editor of the previous round took the activation away, so the main window needs it
        // again.
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Selection().Modules = {module};
        // The selection was set directly, so the actions are refreshed by hand; a disabled action
        // would ignore F6.
        form.UpdateActions();
        ASSERT_TRUE(configure->isEnabled());
        std::vector<std::string> opened;
        // Watches for the base class, so an editor of the wrong kind is also caught, named and
        // closed instead of staying open.
        TShownWatcher<TConfigForm> watcher([&](TConfigForm &editor) {
            opened.push_back(editor.metaObject()->className());
            EXPECT_EQ(editor.Module(), module);
            EXPECT_EQ(editor.Project(), &form.Project());
            QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
        });
        QTest::keyClick(&form, Qt::Key_F6);
        // Comparing the whole list also fails when no editor opened or when one key press opened
        // two.
        EXPECT_EQ(opened, std::vector<std::string>{editorClass});
    }
}

// --- over brindo-sim ---

struct SimCase
{
    TModuleType Type;
    int Build;
};

// Has no members; the test builds its own settings, simulator and engine, in the order it needs
// them.
class PushButtonEditorsSim : public ::testing::TestWithParam<SimCase>
{
};

// Opening asks for the module's status; the answer reaches the dialog's
// parts, which show the module again.
TEST_P(PushButtonEditorsSim, TheStatusRequestReachesTheSimulatorAndTheAnswerTheParts)
{
    const SimCase c = GetParam();
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    TPtyInstallation pty;
    // The simulated module and the model below share type, address 0x30 and build, so that the
    // answer sent from the bus finds its model.
    pty.installation.AddModule(sim::MakeModule(c.Type, {0x30}, 0x1234, static_cast<std::uint16_t>(c.Build)));
    kit::TKitEngine engine;
    // An ASSERT inside Connect leaves just that function; the wrapper stops this test as well.
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    TModule *module = engine.AddModel(c.Type, 0x30, c.Build);

    // The form is made by way of the registry, so one test body serves the different editors.
    const TConfigFormFactory *factory = ConfigFormRegistry().Find(ConfigFormClassFor(*module));
    ASSERT_TRUE(factory);
    std::unique_ptr<QDialog> dialog = (*factory)(nullptr, module);
    ASSERT_TRUE(dialog);
    auto *form = qobject_cast<TConfigForm *>(dialog.get());
    ASSERT_TRUE(form);
    // Every part that shows the module again on a change counts its rebuilds.
    int rebuilds = 0;
    // Connected after the dialog is built, so rows filled in while building it are not counted.
    // The grid is the context object, which ends the connection when it is destroyed.
    for (QTreeView *grid : form->findChildren<QTreeView *>(QStringLiteral("VT")))
        QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted, grid, [&rebuilds] { ++rebuilds; });
    // Waits for the request before waiting for its effect, so a failure tells which half is
    // broken. Empty frames are skipped before the first data byte is read.
    ASSERT_TRUE(sim::SpinUntil([&] {
        for (const sim::LoggedFrame &logged : pty.installation.Received())
            if (logged.frame.address == 0x30 && !logged.frame.data.empty() && logged.frame.data[0] == 0xFA)
                return true;
        return false;
    }, 5000)) << "no status request";
    // EXPECT and not ASSERT, so the dialog is still closed in the normal way when no answer came.
    EXPECT_TRUE(sim::SpinUntil([&] { return rebuilds > 0; }, 5000)) << "no status answer reached the parts";
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// One input module, one push-button module and one relay module, each opened with a different
// editor.
INSTANTIATE_TEST_SUITE_P(Types, PushButtonEditorsSim,
                         ::testing::Values(SimCase{XDI8, 0x0102}, SimCase{XBT8B, 0x1410}, SimCase{XRL4B, 0x1410}));

} // namespace push_button_editors_test
