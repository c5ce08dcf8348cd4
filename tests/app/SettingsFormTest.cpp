/*
 * Drives the settings dialog and the intro dialog through their own widgets and checks what the
 * user would see and what ends up in the settings. The fixture starts a temporary store before
 * each settings test. The tests click or step a widget, then look at the result through the
 * settings object or through the raw store. A form reads the settings when it is built, so a test
 * sets its starting values first.
 */
#include "app/dialogs/IntroForm.h"
#include "app/dialogs/SettingsForm.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace settings_form_test {
namespace {

namespace {

class SettingsFormTest : public ::testing::Test
{
protected:
    // The store is started here, so Settings() has an object to hand out when the test body
    // begins.
    SettingsFormTest() { store.Start(); }
    // The destructor body runs before the store member is destroyed, so the settings object can
    // still be reached here.
    ~SettingsFormTest() override { Settings().SetAdvancedMode(false); }

    // Always the store's current settings: a test may start them anew, which
    // frees the object an earlier start made.
    TApplicationSettings &Settings() { return store.Settings(); }

    TTemporarySettings store;
};

} // namespace

TEST_F(SettingsFormTest, EachChangeIsStoredAtOnceAndTheBackupLineFollows)
{
    // 7 differs from the default of 5, so the form can show it only by reading the settings.
    Settings().SetMaxNumberBackupRevisions(7);
    TSettingsForm form(nullptr, Settings());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Réglages"));
    EXPECT_TRUE(form.chkAutoBackup->isChecked());
    EXPECT_EQ(form.txtRevisionNum->value(), 7);
    EXPECT_TRUE(form.txtRevisionNum->isEnabled());

    // Unchecking greys "garder", the count and "révisions" and stores at once.
    form.chkAutoBackup->click();
    EXPECT_FALSE(form.chkAutoBackup->isChecked());
    EXPECT_FALSE(store.Raw()->value(QStringLiteral("AutoBackup"), 1).toBool());
    // The casts give the list one element type; labels and a spin box would otherwise not deduce
    // to a common pointer.
    for (QWidget *line : {static_cast<QWidget *>(form.lblBackupKeep), static_cast<QWidget *>(form.txtRevisionNum),
                          static_cast<QWidget *>(form.lblBackupRevisions)})
        EXPECT_FALSE(line->isEnabled()) << line->objectName().toStdString();
    EXPECT_EQ(form.lblBackupKeep->text(), QStringLiteral("garder"));
    EXPECT_EQ(form.lblBackupRevisions->text(), QStringLiteral("révisions"));

    form.chkAutoBackup->click();
    EXPECT_TRUE(Settings().GetAutoBackup());
    EXPECT_TRUE(form.txtRevisionNum->isEnabled());

    // The count never goes below 1; each step is stored.
    form.txtRevisionNum->setValue(2);
    // From 2 the first step gives 1 and the second is held there by the minimum.
    form.txtRevisionNum->stepDown();
    form.txtRevisionNum->stepDown();
    EXPECT_EQ(form.txtRevisionNum->value(), 1);
    EXPECT_EQ(store.Raw()->value(QStringLiteral("MaxNumberBackupRevisions")).toInt(), 1);
    form.txtRevisionNum->setValue(12);
    EXPECT_EQ(Settings().GetMaxNumberBackupRevisions(), 12);

    form.btnClose->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(SettingsFormTest, AdvancedPageOnlyInAdvancedModeWithTheRunOnlySwitch)
{
    {
        TSettingsForm form(nullptr, Settings());
        EXPECT_EQ(form.pageControl->tabText(0), QStringLiteral("Général"));
        // The page is hidden, not removed, so indexOf still finds it.
        EXPECT_FALSE(form.pageControl->isTabVisible(form.pageControl->indexOf(form.tabAdvanced)));
    }
    Settings().SetAdvancedMode(true);
    {
        TSettingsForm form(nullptr, Settings());
        EXPECT_TRUE(form.pageControl->isTabVisible(form.pageControl->indexOf(form.tabAdvanced)));
        EXPECT_EQ(form.pageControl->tabText(1), QStringLiteral("Avancé"));
        EXPECT_FALSE(form.chkFlashXGL4->isChecked()) << "off at every start";
        form.chkFlashXGL4->click();
        EXPECT_TRUE(Settings().GetFlashXGL4Firmware());
    }
    // Only for this run: a new start of the settings forgets it.
    EXPECT_FALSE(store.Start().GetFlashXGL4Firmware());
}

TEST(IntroForm, TextsAndOkCloses)
{
    TIntroForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Départ"));
    EXPECT_EQ(form.lblHeader->text(), QStringLiteral("Tarnwell a un nouveau look"));
    EXPECT_TRUE(form.lblHeader->font().bold());
    EXPECT_TRUE(form.lblInfo->text().startsWith(QStringLiteral("Vous remarquerez un logo redessiné")));
    // Shown first, because a form that was never shown would pass the last check without closing.
    form.show();
    form.btnOk->click();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace settings_form_test
