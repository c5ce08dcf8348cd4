// The editors of the edge-lit panels without display: their tabs, the key
// click and colour timer over a filled image (exactly their bytes change),
// the timer's clamped split, the change wiring between the colour tabs, the
// light-level requests of the panel with motion detector at brindo-sim
// (online only), and F6 from the main window.

#include "app/CommandTesting.h"
#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "ModelKit.h"

#include "app/shell/MainForm.h"
#include "core/ModuleMemory.h"
#include "core/Modules.h"
#include "editors/ColorPaletteFrame.h"
#include "editors/LedColorFrames.h"
#include "models/EdgeLit.h"
#include "models/XEG2M.h"
#include "panel-editors/ConfigFormXEG.h"
#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace config_form_xeg_test {

// Reads the tab captions from left to right, so comparing the list checks wording, number and
// order of the tabs at once.
QStringList Tabs(const QTabWidget *pages)
{
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i);
    return tabs;
}

// Maps each changed address to its old and new byte, in ascending order of address. The loop runs
// over the size of `after` and indexes `before` unchecked, so `before` must hold at least that
// many bytes; a Snapshot of the same memory does.
std::map<int, std::pair<int, int>> Differences(const std::vector<std::uint8_t> &before, const TModuleMemory &after)
{
    std::map<int, std::pair<int, int>> changed;
    for (int i = 0; i < after.GetSize(); ++i)
        if (before[static_cast<size_t>(i)] != after.GetByteRaw(i))
            changed[i] = {before[static_cast<size_t>(i)], after.GetByteRaw(i)};
    return changed;
}

// Copies the image byte by byte, because the module's memory is rewritten in place when it is
// saved and the old values would otherwise be gone.
std::vector<std::uint8_t> Snapshot(const TModuleMemory &memory)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < memory.GetSize(); ++i)
        bytes.push_back(memory.GetByteRaw(i));
    return bytes;
}

// Lets the tests that run over both kinds of panel handle either editor through the common base.
// Any type other than XEG2M gets the plain form, so a further type with its own editor needs a
// branch here.
std::unique_ptr<TEdgeLitConfigForm> NewForm(TModule *module)
{
    if (module->GetTypeId() == XEG2M)
        return std::make_unique<TConfigFormXEG2M>(nullptr, module);
    return std::make_unique<TConfigFormXEG>(nullptr, module);
}

class ConfigFormXEGTest : public ::testing::Test
{
protected:
    // The members are constructed before this body runs, and the body runs before the test, so the
    // temporary settings are in force before a test creates any module or form.
    ConfigFormXEGTest() { store.Start(); }

    // A panel of Type filled by its model filler, encoded and decoded again.
    TEdgeLit *Filled(TModuleType type, std::uint8_t address)
    {
        TModule *module = engine.AddModel(type, address);
        // A type may have no filler; the module then goes through the round trip below as AddModel
        // made it.
        if (kit::ModelFiller filler = kit::FillerOf(type))
            filler(*module, engine);
        // Encoding and decoding brings fields and image into step. A test that sets a field
        // afterwards and compares bytes has to call SaveToMemory again itself.
        module->SaveToMemory();
        module->LoadFromMemory();
        // Gives null for a type that is not an edge-lit panel. The tests use the result without
        // checking it, so pass only edge-lit types.
        return dynamic_cast<TEdgeLit *>(module);
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
};

TEST_F(ConfigFormXEGTest, TabsOfBothForms)
{
    TEdgeLit *xeg4 = Filled(XEG4, 0x40);
    TConfigFormXEG form(nullptr, xeg4);
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(Tabs(form.pageControl),
              (QStringList{"Panneau tactile", "LEDs latérales", "Température", "Programmes"}));
    EXPECT_EQ(Tabs(form.pcTouch), (QStringList{"Général", "Fonctionnement des boutons", "Réglages", "Sensibilité"}));
    EXPECT_EQ(Tabs(form.pcLeds), (QStringList{"Palette de couleurs", "Couleurs ambiantes", "Couleurs rétroaction",
                                              "Fonctionnement de la rétroaction", "Préférences", "?"}));
    EXPECT_EQ(Tabs(form.pcTemperature), (QStringList{"Général", "Préréglages", "Alertes", "Avancé"}));
    // The label is looked up by its object name, so renaming it in the form breaks this test even
    // if the text stays the same.
    auto *help = form.findChild<QLabel *>(QStringLiteral("lblColorPriorities"));
    ASSERT_NE(help, nullptr);
    // Only the beginning and the end of the help text are compared. The line breaks are CR LF
    // pairs and count in the comparison.
    EXPECT_TRUE(help->text().startsWith(
        QStringLiteral("Vous trouverez ci-dessous les priorités pour les différents types d’éclairage, de haut en "
                       "bas:\r\n\r\nErreur de communication\r\n\r\n")));
    EXPECT_TRUE(help->text().endsWith(QStringLiteral("Rétroaction (lent)\r\n\r\nAmbiante")));
    ASSERT_TRUE(form.CloseWith(mrOk));

    TEdgeLit *xeg2m = Filled(XEG2M, 0x50);
    TConfigFormXEG2M motion(nullptr, xeg2m);
    ASSERT_TRUE(motion.FormCreate());
    EXPECT_EQ(Tabs(motion.pageControl),
              (QStringList{"Panneau tactile", "PIR", "LEDs latérales", "Température", "Programmes"}));
    EXPECT_EQ(Tabs(motion.pcPir), (QStringList{"Crépuscule", "Sortie mouvement", "Mouvement dépendant de la lumière",
                                               "Sortie absence", "Avancé"}));
    EXPECT_EQ(Tabs(motion.pcLeds),
              (QStringList{"Palette de couleurs", "Couleurs ambiantes", "Couleurs ambiantes (obscurité)",
                           "Couleurs rétroaction", "Fonctionnement de la rétroaction", "Préférences", "?"}));
    // Compares addresses, not contents: the frame has to edit the module's own second colour set,
    // since changes to a copy would not reach the panel.
    EXPECT_EQ(motion.DarkAmbientColors->Colors(), &dynamic_cast<TXEG2M *>(xeg2m)->ExtraEdgeColors);
    EXPECT_EQ(motion.tmrUpdateLight->interval(), 3000);
    // The timer runs although the engine was never connected here. Being offline therefore does
    // not show in the timer's state, only in the requests that are sent.
    EXPECT_TRUE(motion.tmrUpdateLight->isActive());
    ASSERT_TRUE(motion.CloseWith(mrOk));
}

TEST_F(ConfigFormXEGTest, KeyClickAndColourTimerChangeExactlyTheirBytes)
{
    struct Case
    {
        TModuleType type;
        int keyByte;
        int timer;
    };
    for (const Case &c : {Case{XEG4, 190, 192}, Case{XEG2M, 70, 116}}) {
        SCOPED_TRACE(c.type);
        TEdgeLit *panel = Filled(c.type, c.type == XEG4 ? 0x40 : 0x50);
        // The starting values are chosen so that both edits change something: the click clears a
        // set bit, and 60 seconds shows as 0:01:00. They are set after Filled, hence the second
        // SaveToMemory.
        panel->KeyBeep = true;
        panel->ColorTimer = 60;
        panel->SaveToMemory();
        // Taken before the form exists, so a byte altered merely by opening or closing the editor
        // would also turn up among the differences.
        const std::vector<std::uint8_t> before = Snapshot(panel->Memory());
        std::unique_ptr<TEdgeLitConfigForm> form = NewForm(panel);
        ASSERT_TRUE(form->FormCreate());
        EXPECT_TRUE(form->chkKeyBeep->isChecked());
        EXPECT_EQ(form->spinLedColorMinutes->value(), 1);
        form->show();
        // Clicks near the left edge at half height. A check box reacts only over its indicator and
        // label, and the default click position, the centre of the widget, can lie to the right of
        // both when the widget is wide.
        QTest::mouseClick(form->chkKeyBeep, Qt::LeftButton, {}, QPoint(5, form->chkKeyBeep->height() / 2));
        EXPECT_FALSE(form->chkKeyBeep->isChecked());
        form->spinLedColorHours->setValue(1);
        form->spinLedColorMinutes->setValue(30);
        ASSERT_TRUE(form->CloseWith(mrOk));
        const std::map<int, std::pair<int, int>> changed = Differences(before, panel->Memory());
        // Keeps only the new values, so that the whole set of changes can be compared in a single
        // expectation.
        std::map<int, int> after;
        for (const auto &[address, values] : changed)
            after[address] = values.second;
        const int beepBefore = before[static_cast<size_t>(c.keyByte)];
        // 1 h 30 min is 5400 s, or 0x1518, stored with the low byte first: 0x3C becomes 0x18 and
        // the next byte goes from 0 to 0x15. The key click is bit 0 of its byte, and the other
        // bits must survive.
        EXPECT_EQ(after, (std::map<int, int>{{c.keyByte, beepBefore & ~1}, {c.timer, 0x18}, {c.timer + 1, 0x15}}));
        EXPECT_EQ(beepBefore & 1, 1);
        // The two high bytes of the timer are 0 before and after, so they cannot appear among the
        // differences and are checked separately.
        EXPECT_EQ(panel->Memory().GetByteRaw(c.timer + 2), 0);
        EXPECT_EQ(panel->Memory().GetByteRaw(c.timer + 3), 0);
    }
}

// The stored time shows clamped to the edits; it is saved back as read until
// the user moves one of the edits, then the edits' time is saved.
TEST_F(ConfigFormXEGTest, TheColourTimerIsSplitAndClamped)
{
    struct Case
    {
        std::uint32_t stored;
        int hours, minutes, seconds;
    };
    // 86399 s is 23:59:59, the largest time the edits can show. 90000 s is 25 h and shows the
    // same, as does the largest 32-bit value, which would be negative if it were handled as a
    // signed number.
    const Case cases[] = {
        {5400, 1, 30, 0}, {0, 0, 0, 0}, {90000, 23, 59, 59}, {86399, 23, 59, 59}, {3599, 0, 59, 59},
        {0xFFFFFFFFu, 23, 59, 59},
    };
    TEdgeLit *panel = Filled(XEG2, 0x40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        panel->ColorTimer = c.stored;
        // First pass, nothing touched: 90000 must come back as 90000, whereas a time computed from
        // the edits would be 86399.
        TConfigFormXEG form(nullptr, panel);
        ASSERT_TRUE(form.FormCreate());
        EXPECT_EQ(form.spinLedColorHours->value(), c.hours);
        EXPECT_EQ(form.spinLedColorMinutes->value(), c.minutes);
        EXPECT_EQ(form.spinLedColorSeconds->value(), c.seconds);
        ASSERT_TRUE(form.CloseWith(mrOk));
        EXPECT_EQ(panel->ColorTimer, c.stored);

        TConfigFormXEG moved(nullptr, panel);
        ASSERT_TRUE(moved.FormCreate());
        // The edit must end on a different value to count as moved, so 59 goes down and anything
        // else goes up. For 90000 this saves 23:59:58, or 86398; for 5400 it saves 5401.
        const int seconds = c.seconds == 59 ? 58 : c.seconds + 1;
        moved.spinLedColorSeconds->setValue(seconds);
        ASSERT_TRUE(moved.CloseWith(mrOk));
        EXPECT_EQ(panel->ColorTimer, static_cast<std::uint32_t>(c.hours * 3600 + c.minutes * 60 + seconds));
    }
}

TEST_F(ConfigFormXEGTest, APaletteChangeRebuildsTheAmbientSetsOnlyOnThePanelWithMotionDetector)
{
    TEdgeLit *xeg4 = Filled(XEG4, 0x40);
    TEdgeLit *xeg2m = Filled(XEG2M, 0x50);
    for (TEdgeLit *panel : {xeg4, xeg2m}) {
        SCOPED_TRACE(panel->GetTypeId());
        // With every side on colour 7, the current text of an ambient combo depends on the name
        // changed below. Entries are numbered from 1, so index 7 reads "8.".
        panel->AmbientColors.SetAll(7);
        panel->ColorPalettes().GetItem(7).Name = QStringLiteral("Avant");
        std::unique_ptr<TEdgeLitConfigForm> form = NewForm(panel);
        ASSERT_TRUE(form->FormCreate());
        EXPECT_EQ(form->AmbientColors->combos[edTop]->currentText(), QStringLiteral("8. Avant"));
        EXPECT_EQ(form->FeedbackColors->combos[0][edTop]->itemText(7), QStringLiteral("8. Avant"));
        // Renaming the entry in the model leaves the combos as they are; the palette's
        // notification is then called by hand. A combo still showing "Avant" was not rebuilt.
        panel->ColorPalettes().GetItem(7).Name = QStringLiteral("Après");
        form->Palette->OnColorChanged();
        EXPECT_EQ(form->FeedbackColors->combos[0][edTop]->itemText(7), QStringLiteral("8. Après"));
        EXPECT_EQ(form->AmbientColors->combos[edTop]->currentText(),
                  panel == xeg2m ? QStringLiteral("8. Après") : QStringLiteral("8. Avant"));
        if (auto *motion = dynamic_cast<TConfigFormXEG2M *>(form.get())) {
            EXPECT_EQ(motion->DarkAmbientColors->combos[edTop]->itemText(7), QStringLiteral("8. Après"));
        }
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
}

TEST_F(ConfigFormXEGTest, AnAmbientChangeRebuildsTheFeedbackColoursOnlyOnThePanelWithMotionDetector)
{
    for (TModuleType type : {XEG4, XEG2M}) {
        SCOPED_TRACE(type);
        TEdgeLit *panel = Filled(type, type == XEG4 ? 0x40 : 0x50);
        std::unique_ptr<TEdgeLitConfigForm> form = NewForm(panel);
        ASSERT_TRUE(form->FormCreate());
        // Renamed after FormCreate, when the lists are already filled. The new name can only
        // appear if the feedback combos are built again, so it serves as the marker for a rebuild.
        panel->ColorPalettes().GetItem(9).Name = QStringLiteral("Changé");
        // A combo box signals a change of index only if the index really changes, so the filled
        // panel must not already have 3 on this side.
        form->AmbientColors->combos[edLeft]->setCurrentIndex(3);
        EXPECT_EQ(form->FeedbackColors->combos[0][edTop]->itemText(9),
                  type == XEG2M ? QStringLiteral("10. Changé") : QStringLiteral("10. Green-blue 4"));
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
}

// The light level of the panel with motion detector at the simulator.
class ConfigFormXEG2MSim : public ConfigFormXEGTest
{
protected:
    // The interval is a static setting that outlives the form. The setter returns the old value,
    // which the destructor puts back; otherwise the test that expects 3000 ms would depend on the
    // order of the tests.
    ConfigFormXEG2MSim() : previous(TConfigFormXEG2M::SetLightUpdateInterval(100)) {}
    ~ConfigFormXEG2MSim() override { TConfigFormXEG2M::SetLightUpdateInterval(previous); }

    // Counts the frames the simulator has received so far, so the result never falls within a
    // test. Only data frames to 0x50 with exactly the bytes AA 00 count; remote frames and other
    // commands are passed over.
    int LightRequests() const
    {
        int count = 0;
        for (const sim::LoggedFrame &f : pty.installation.Received())
            if (!f.frame.rtr && f.frame.address == 0x50 && f.frame.data == sim::Bytes{0xAA, 0x00})
                ++count;
        return count;
    }

    int previous;
    TPtyInstallation pty;
};

TEST_F(ConfigFormXEG2MSim, AsksForTheLightLevelOnTheTimerOnlyOnline)
{
    TEdgeLit *panel = Filled(XEG2M, 0x50);
    pty.installation.AddModule(sim::MakeModule(XEG2M, {0x50, 0x51}, 0x2050, 0x1400));
    {
        // The offline part has to come before Connect. The inner block destroys this form, so its
        // timer cannot add to the requests counted later.
        TConfigFormXEG2M form(nullptr, panel);
        ASSERT_TRUE(form.FormCreate());
        EXPECT_EQ(form.tmrUpdateLight->interval(), 100);
        // Long enough for about three ticks at 100 ms, so a request sent while offline would have
        // had its chance.
        QTest::qWait(350);
        ASSERT_TRUE(form.CloseWith(mrOk));
    }
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    // Gives frames that might have been held back until the connection time to arrive before the
    // count is taken.
    QTest::qWait(200);
    EXPECT_EQ(LightRequests(), 0) << "nothing was asked while offline";
    {
        TConfigFormXEG2M form(nullptr, panel);
        ASSERT_TRUE(form.FormCreate());
        // Three requests show that the timer repeats. They take about 300 ms; the limit of 3000 ms
        // leaves room for a slow machine.
        ASSERT_TRUE(sim::SpinUntil([&] { return LightRequests() >= 3; }, 3000));
        ASSERT_TRUE(form.CloseWith(mrOk));
    }
    const int asked = LightRequests();
    // Again about three intervals, in which a timer still running would raise the count.
    QTest::qWait(300);
    EXPECT_EQ(LightRequests(), asked) << "the timer stops with the editor";
}

class EdgeLitFromMainWindowTest : public ProjectTest
{
protected:
    EdgeLitFromMainWindowTest() { store.Start(); }
    TTemporarySettings store;
};

TEST_F(EdgeLitFromMainWindowTest, F6OpensTheEdgeLitEditors)
{
    // The project is written to disk and opened again by the main window, so the modules under
    // test are those the window loaded, not the ones added here.
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("house.tnp")));
    AddModule(saved, XEG4, "40,41", 0x40, 0x1400);
    AddModule(saved, XEG2M, "50,51", 0x50, 0x1400);
    ASSERT_TRUE(saved.SaveToFile());

    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    form.show();
    const std::pair<std::uint8_t, const char *> cases[] = {{0x40, "TConfigFormXEG"}, {0x50, "TConfigFormXEG2M"}};
    for (const auto &[address, editorClass] : cases) {
        SCOPED_TRACE(editorClass);
        TModule *module = form.Project().Modules().FindByAddress(address);
        ASSERT_TRUE(module);
        // Repeated for each module, because a key shortcut fires only in the active window and the
        // editor of the previous round took the activation.
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The selection is set directly, so UpdateActions has to follow for the configure action
        // to be enabled for the new module.
        form.Selection().Modules = {module};
        form.UpdateActions();
        ASSERT_TRUE(form.Action(QStringLiteral("actConfigureModule"))->isEnabled());
        std::vector<std::string> opened;
        // Must exist before the key is pressed, as it collects the editors while they are being
        // shown.
        TShownWatcher<TConfigForm> watcher([&](TConfigForm &editor) {
            opened.push_back(editor.metaObject()->className());
            EXPECT_EQ(editor.Module(), module);
            // The click is queued to run once the editor's event loop is going, rather than in the
            // middle of showing it. With the editor as context, the click is dropped if the editor
            // is destroyed first.
            QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
        });
        QTest::keyClick(&form, Qt::Key_F6);
        // Exactly one editor may open, and its class name is the dynamic one, so the plain form
        // opening for the panel with motion detector would fail here.
        EXPECT_EQ(opened, std::vector<std::string>{editorClass});
    }
}

TEST_F(ConfigFormXEGTest, Screenshots)
{
    TEdgeLit *xeg4 = Filled(XEG4, 0x40);
    TConfigFormXEG form(nullptr, xeg4);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    // Tab indexes within the LED page of the plain panel; index 3, the feedback behaviour, gets no
    // picture.
    const std::pair<int, const char *> leds[] = {{0, "xeg_palette"}, {1, "xeg_ambient"}, {2, "xeg_feedback"},
                                                 {4, "xeg_preferences"}, {5, "xeg_help"}};
    form.pageControl->setCurrentIndex(1);
    for (const auto &[tab, name] : leds) {
        form.pcLeds->setCurrentIndex(tab);
        SaveScreenshot(form, name);
    }
    form.pageControl->setCurrentIndex(0);
    form.pcTouch->setCurrentIndex(2);
    SaveScreenshot(form, "xeg_settings");
    ASSERT_TRUE(form.CloseWith(mrOk));

    TEdgeLit *xeg2m = Filled(XEG2M, 0x50);
    TConfigFormXEG2M motion(nullptr, xeg2m);
    ASSERT_TRUE(motion.FormCreate());
    motion.show();
    motion.pageControl->setCurrentIndex(1);
    SaveScreenshot(motion, "xeg2m_pir");
    // The PIR page sits at index 1 on this panel, which moves the LED page from 1 to 2. Within it,
    // index 2 is the ambient set for darkness, not the feedback colours as on the plain panel.
    motion.pageControl->setCurrentIndex(2);
    motion.pcLeds->setCurrentIndex(2);
    SaveScreenshot(motion, "xeg2m_dark_ambient");
    ASSERT_TRUE(motion.CloseWith(mrOk));
}

} // namespace config_form_xeg_test
