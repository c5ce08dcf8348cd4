// The feedback and ambient colour tabs of the edge-lit editors, through
// their widgets: simple and advanced feedback modes, stored colours that
// survive, the pages of the panel with display, copies to pages and to other
// modules of a project (which are encoded, so the project is modified), the
// ambient set's combos and the darkness set's narrower choice.

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ModuleSelectionDialog.h"
#include "app/project/Project.h"
#include "core/ModuleFactory.h"
#include "editors/LedColorFrames.h"
#include "models/EdgeLit.h"
#include "models/XEG2M.h"
#include "models/XEG4D.h"
#include "panel-editors/ConfigFormXEG.h"
#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace led_color_frames_test {

// Takes the edges clockwise from the top, which is also how the expectations below read; the
// encoded bytes run left, top, right, bottom instead. Each value is narrowed to a byte, so
// Edges(5, 31, 7, 0) means top 5, right 31, bottom 7, left 0.
TColorEdgeOption Edges(int top, int right, int bottom, int left)
{
    TColorEdgeOption option;
    option.Top = static_cast<std::uint8_t>(top);
    option.Right = static_cast<std::uint8_t>(right);
    option.Bottom = static_cast<std::uint8_t>(bottom);
    option.Left = static_cast<std::uint8_t>(left);
    return option;
}

// Reads the colour from the dynamic property "swatch". A property that is unset or holds no colour
// yields an invalid QColor, so a test can tell "no colour" from white by isValid().
QColor SwatchColour(const QFrame *swatch)
{
    return swatch->property("swatch").value<QColor>();
}

// Every test starts from a saved, unmodified project with five edge-lit panels and one XBT4. The
// panels are edited through frames that work directly on the module objects, so the expectations
// read the modules' fields, and their encoded memory where a copy must have reached it.
class LedColorFramesTest : public ::testing::Test
{
protected:
    LedColorFramesTest()
    {
        project.SetFileName(dir.filePath(QStringLiteral("Maison.tnp")));
        EXPECT_TRUE(project.CreateNew());
        xeg2 = dynamic_cast<TXEG124 *>(Add(XEG2, 0x40));
        xeg4 = dynamic_cast<TXEG124 *>(Add(XEG4, 0x42));
        xeg4d = dynamic_cast<TXEG4D *>(Add(XEG4D, 0x50));
        xeg2m = dynamic_cast<TXEG2M *>(Add(XEG2M, 0x60));
        otherXeg2m = dynamic_cast<TXEG2M *>(Add(XEG2M, 0x64));
        // The one module here that is not edge-lit: the lists of offered modules below are
        // compared in full, so its absence from them is checked too.
        Add(XBT4, 0x30);
        // Encoding all modules before saving gives a settled baseline: a later difference in a
        // module's memory, or a modified project, then comes from the test itself.
        for (TModule *module : project.Modules())
            module->SaveToMemory();
        EXPECT_TRUE(project.SaveToFile());
        EXPECT_FALSE(project.IsModified());
    }

    // Creates a module, gives it an address and a serial derived from it (0x40 gives 0x1040, so
    // different addresses give different serials) and hands it to the project. It throws because
    // the ASSERT macros cannot be used in a function that returns a value.
    TModule *Add(TModuleType type, std::uint8_t address)
    {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        if (!module)
            throw std::runtime_error("the factory refuses this type");
        kit::PlaceModule(*module, address);
        module->SetSerial(0x1000 + address);
        // The plain pointer is taken before release() empties the unique_ptr; the caller goes on
        // using it while the project holds the module.
        TModule *raw = module.get();
        project.Modules().Add(module.release());
        return raw;
    }

    // Checks the rows of Targets in the next module selection and confirms;
    // Offered gets the modules the dialog listed.
    void ChooseInNextSelection(std::vector<TModule *> targets, std::vector<TModule *> *offered = nullptr)
    {
        // The handler runs later, when the dialog opens, so the targets are captured by value. The
        // vector behind offered must still exist at that moment, and this call must come before
        // the action that opens the dialog.
        OnNextModal<TModuleSelectionDialog>([targets, offered](TModuleSelectionDialog &dialog) {
            TModuleListModel *model = dialog.Model();
            for (int row = 0; row < model->rowCount({}); ++row) {
                TModule *module = model->ModuleAt(row);
                // Each row is recorded before it is compared with the targets, so offered holds
                // the complete list in the order of the rows, checked or not.
                if (offered)
                    offered->push_back(module);
                if (std::find(targets.begin(), targets.end(), module) != targets.end())
                    model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
            }
            dialog.btnOK->click();
        });
    }

    // Members are destroyed in reverse order, so this admission, the settings, the scripted
    // answers and the directory all outlast the project declared after them.
    TScopedUnreleasedModules admitAllTypes{true};
    TTemporarySettings store;
    TScriptedUiServices ui;
    QTemporaryDir dir;
    TProject project;
    // Plain pointers into the project's modules, filled by the constructor; they must not be
    // deleted here.
    TXEG124 *xeg2 = nullptr;
    TXEG124 *xeg4 = nullptr;
    TXEG4D *xeg4d = nullptr;
    TXEG2M *xeg2m = nullptr;
    TXEG2M *otherXeg2m = nullptr;
};

// Covers the mapping between stored values and combo entries, which is not one to one: 31 and 0
// both show as entry 0, but choosing entry 0 stores 31.
TEST_F(LedColorFramesTest, SimpleModeFillsAllThreeSetsAndAStoredOffSurvives)
{
    // Three equal sets make the frame open in simple mode. The values cover an ordinary colour (5
    // and 7), no feedback (31) and a stored Off (0).
    xeg4->FeedbackContinuous = xeg4->FeedbackSlowBlinking = xeg4->FeedbackFastBlinking = Edges(5, 31, 7, 0);
    TLedFeedbackColorFrame frame;
    frame.SetEdgeLit(xeg4);
    frame.LoadFromModule();
    frame.show();
    EXPECT_FALSE(frame.Advanced());
    EXPECT_TRUE(frame.btnShowAdvanced->isVisible());
    EXPECT_FALSE(frame.rows[1]->isVisible());
    EXPECT_FALSE(frame.rows[2]->isVisible());
    EXPECT_FALSE(frame.btnNextPage->isVisible()) << "pages only on the panel with display";

    TColorPaletteCombo *top = frame.combos[0][edTop];
    // Entry 0 stands for no feedback and entries 1 to 30 for the colours of the same number. The
    // captions count one higher than the stored value, so entry 2 reads "3. Warm white".
    ASSERT_EQ(top->count(), 31);
    EXPECT_EQ(top->itemText(0), QStringLiteral("Pas de rétroaction"));
    EXPECT_EQ(top->itemText(2), QStringLiteral("3. Warm white"));
    EXPECT_EQ(top->currentIndex(), 5);
    EXPECT_EQ(frame.combos[0][edRight]->currentIndex(), 0);
    EXPECT_EQ(frame.combos[0][edLeft]->currentIndex(), 0) << "a stored Off shows as no feedback";
    EXPECT_EQ(SwatchColour(frame.swatches[0][edTop]), QColor(0, 255, 0));
    EXPECT_EQ(SwatchColour(frame.swatches[0][edRight]), QColor(Qt::white));

    // In simple mode a choice in the first row is written to all three sets at once, before any
    // save, and the hidden rows follow.
    top->setCurrentIndex(2);
    EXPECT_EQ(xeg4->FeedbackContinuous.Top, 2);
    EXPECT_EQ(xeg4->FeedbackSlowBlinking.Top, 2);
    EXPECT_EQ(xeg4->FeedbackFastBlinking.Top, 2);
    EXPECT_EQ(frame.combos[2][edTop]->currentIndex(), 2);
    frame.combos[0][edBottom]->setCurrentIndex(0);
    EXPECT_EQ(xeg4->FeedbackFastBlinking.Bottom, 31);

    // Saving must not write back what the combos show: the left edge still displays entry 0, which
    // would turn its stored 0 into 31 although nobody touched it.
    frame.SaveToModule();
    EXPECT_EQ(xeg4->FeedbackContinuous, Edges(2, 31, 31, 0));
    EXPECT_EQ(xeg4->FeedbackSlowBlinking, Edges(2, 31, 31, 0));
    EXPECT_EQ(xeg4->FeedbackFastBlinking, Edges(2, 31, 31, 0));
}

// One differing set is enough for advanced mode: slow equals continuous here and only the fast set
// deviates. From then on each row edits its own set.
TEST_F(LedColorFramesTest, DifferentBlinkingSetsOpenInAdvancedMode)
{
    xeg4->FeedbackContinuous = Edges(1, 2, 3, 4);
    xeg4->FeedbackSlowBlinking = Edges(1, 2, 3, 4);
    xeg4->FeedbackFastBlinking = Edges(9, 9, 9, 9);
    TLedFeedbackColorFrame frame;
    frame.SetEdgeLit(xeg4);
    frame.LoadFromModule();
    frame.show();
    EXPECT_TRUE(frame.Advanced());
    EXPECT_FALSE(frame.btnShowAdvanced->isVisible());
    EXPECT_TRUE(frame.rows[2]->isVisible());

    frame.combos[0][edTop]->setCurrentIndex(20);
    EXPECT_EQ(xeg4->FeedbackContinuous.Top, 20);
    EXPECT_EQ(xeg4->FeedbackSlowBlinking.Top, 1);
    frame.combos[1][edLeft]->setCurrentIndex(11);
    EXPECT_EQ(xeg4->FeedbackSlowBlinking.Left, 11);
    EXPECT_EQ(xeg4->FeedbackContinuous.Left, 4);
    // Copies the continuous set as it stands after the edit, so the top is 20 rather than the
    // initial 1, while the left edge is 4 because the 11 went to the slow set only.
    QTest::mouseClick(frame.btnFastFeedbackSameAsContinuous, Qt::LeftButton);
    EXPECT_EQ(xeg4->FeedbackFastBlinking, Edges(20, 2, 3, 4));
    EXPECT_EQ(frame.combos[2][edTop]->currentIndex(), 20);
    frame.SaveToModule();
    EXPECT_EQ(xeg4->FeedbackSlowBlinking, Edges(1, 2, 3, 11));

    // Back in a simple panel: the button shows the other rows.
    xeg2->FeedbackFastBlinking = xeg2->FeedbackSlowBlinking = xeg2->FeedbackContinuous;
    TLedFeedbackColorFrame simple;
    simple.SetEdgeLit(xeg2);
    simple.LoadFromModule();
    simple.show();
    // The three sets are equal here, so advanced mode comes from the button alone and not from the
    // stored colours.
    QTest::mouseClick(simple.btnShowAdvanced, Qt::LeftButton);
    EXPECT_TRUE(simple.Advanced());
    EXPECT_TRUE(simple.rows[1]->isVisible());
    EXPECT_FALSE(simple.btnShowAdvanced->isVisible());
}

TEST_F(LedColorFramesTest, TheDisplayPanelEditsPageByPageAndCopiesToPages)
{
    for (int p = 0; p < TXEG4D::PageCount; ++p) {
        // The top edge of page p holds p + 1, so the combo tells which page is displayed: index 7
        // shows entry 8.
        TEdgeLitOledPage &page = xeg4d->Pages().GetItem(p);
        page.FeedbackContinuous = page.FeedbackSlowBlinking = page.FeedbackFastBlinking = Edges(p + 1, 31, 31, 31);
    }
    TLedFeedbackColorFrame frame;
    frame.SetEdgeLit(xeg4d);
    frame.LoadFromModule();
    frame.show();
    EXPECT_EQ(frame.lblPage->text(), QStringLiteral("1/8"));
    EXPECT_FALSE(frame.btnPreviousPage->isEnabled());
    for (int i = 0; i < 7; ++i)
        QTest::mouseClick(frame.btnNextPage, Qt::LeftButton);
    EXPECT_EQ(frame.CurrentPage(), 7);
    EXPECT_EQ(frame.lblPage->text(), QStringLiteral("8/8"));
    EXPECT_FALSE(frame.btnNextPage->isEnabled());
    EXPECT_TRUE(frame.btnPreviousPage->isEnabled());
    EXPECT_EQ(frame.combos[0][edTop]->currentIndex(), 8);
    // The action for the page being edited is hidden, as copying it to itself would do nothing;
    // the other seven stay available. Indexes start at 0 and captions at 1, so index 6 reads "Page
    // 7".
    for (int p = 0; p < 7; ++p)
        EXPECT_TRUE(frame.actPages[static_cast<size_t>(p)]->isVisible()) << p;
    EXPECT_FALSE(frame.actPages[7]->isVisible());
    EXPECT_EQ(frame.actPages[6]->text(), QStringLiteral("Page 7"));

    // The pages' sets are equal, so this edit reaches the fast set of page 8 as well; the page
    // before it keeps 31.
    frame.combos[0][edRight]->setCurrentIndex(12);
    EXPECT_EQ(xeg4d->Pages().GetItem(7).FeedbackFastBlinking.Right, 12);
    EXPECT_EQ(xeg4d->Pages().GetItem(6).FeedbackContinuous.Right, 31);
    // Index 2 is the third page. It takes over the whole set, so its own top value 3 becomes 8,
    // and the second page keeps its 2.
    frame.actPages[2]->trigger();
    EXPECT_EQ(xeg4d->Pages().GetItem(2).FeedbackContinuous, Edges(8, 12, 31, 31));
    EXPECT_EQ(xeg4d->Pages().GetItem(1).FeedbackContinuous, Edges(2, 31, 31, 31));
    frame.actAllPages->trigger();
    for (int p = 0; p < TXEG4D::PageCount; ++p)
        EXPECT_EQ(xeg4d->Pages().GetItem(p).FeedbackSlowBlinking, Edges(8, 12, 31, 31)) << p;
}

TEST_F(LedColorFramesTest, CopiesToModulesReachEveryPageAndAreEncoded)
{
    // Twelve different values, so a copy that mixed up two sets or two edges would be noticed.
    xeg2->FeedbackContinuous = Edges(3, 4, 5, 6);
    xeg2->FeedbackSlowBlinking = Edges(7, 8, 9, 10);
    xeg2->FeedbackFastBlinking = Edges(11, 12, 13, 14);
    const kit::Bytes xeg4dBefore = xeg4d->Memory().GetMemory();
    const kit::Bytes xeg4Before = xeg4->Memory().GetMemory();
    TLedFeedbackColorFrame frame;
    frame.SetEdgeLit(xeg2);
    frame.LoadFromModule();
    std::vector<TModule *> offered;
    // The targets are named in another order than the project's. The expected list follows the
    // project, and leaves out the source panel and the XBT4.
    ChooseInNextSelection({xeg4d, xeg4}, &offered);
    frame.actModules->trigger();
    EXPECT_EQ(offered, (std::vector<TModule *>{xeg4, xeg4d, xeg2m, otherXeg2m}));
    for (int p = 0; p < TXEG4D::PageCount; ++p) {
        EXPECT_EQ(xeg4d->Pages().GetItem(p).FeedbackContinuous, Edges(3, 4, 5, 6)) << p;
        EXPECT_EQ(xeg4d->Pages().GetItem(p).FeedbackFastBlinking, Edges(11, 12, 13, 14)) << p;
    }
    EXPECT_EQ(xeg4->FeedbackSlowBlinking, Edges(7, 8, 9, 10));
    // The test never calls SaveToMemory after the copy, so changed memory proves that the copy
    // itself encoded its targets.
    EXPECT_NE(xeg4d->Memory().GetMemory(), xeg4dBefore);
    EXPECT_NE(xeg4->Memory().GetMemory(), xeg4Before);
    // Continuous at 840, left, top, right, bottom.
    EXPECT_EQ(xeg4->Memory().GetMemory()[840], 6);
    EXPECT_EQ(xeg4->Memory().GetMemory()[841], 3);
    EXPECT_TRUE(project.IsModified());
}

TEST_F(LedColorFramesTest, TheTemperatureWarningFollowsTheThermostatAddress)
{
    TLedFeedbackColorFrame feedback;
    feedback.SetEdgeLit(xeg4);
    feedback.LoadFromModule();
    TLedAmbientColorFrame ambient;
    ambient.SetEdgeLit(xeg4, &xeg4->AmbientColors);
    ambient.LoadFromModule();
    // isHidden() is asked instead of isVisible() because these frames are never shown: isVisible()
    // would be false whatever the warning's state.
    EXPECT_FALSE(feedback.pnlTemp->isHidden());
    EXPECT_FALSE(ambient.pnlTemp->isHidden());
    // With 0xFF stored at address index 1 the warning goes away, once each frame has loaded the
    // module again.
    xeg4->Addresses().StoreAddress(1, 0xFF);
    feedback.LoadFromModule();
    ambient.LoadFromModule();
    EXPECT_TRUE(feedback.pnlTemp->isHidden());
    EXPECT_TRUE(ambient.pnlTemp->isHidden());
}

// Here the entry index is the stored value itself, 0 to 30, unlike the feedback combos: entry 0
// stores 0, and 31 has no entry and leaves the combo without a selection.
TEST_F(LedColorFramesTest, AmbientItemsAreColourNumbers)
{
    xeg4->AmbientColors = Edges(31, 5, 0, 30);
    TLedAmbientColorFrame frame;
    frame.SetEdgeLit(xeg4, &xeg4->AmbientColors);
    std::vector<TLedAmbientColorFrame *> senders;
    // Set before loading, so the empty list checked further down shows that filling the combos
    // does not report a change.
    frame.OnChange = [&senders](TLedAmbientColorFrame *sender) { senders.push_back(sender); };
    frame.LoadFromModule();
    ASSERT_EQ(frame.combos[edTop]->count(), 31);
    EXPECT_EQ(frame.combos[edTop]->itemText(0), QStringLiteral("1. Off"));
    EXPECT_EQ(frame.combos[edTop]->currentIndex(), -1) << "entry 31 is not offered";
    EXPECT_FALSE(SwatchColour(frame.swatches[edTop]).isValid());
    EXPECT_EQ(frame.combos[edRight]->currentIndex(), 5);
    EXPECT_EQ(SwatchColour(frame.swatches[edRight]), QColor(0, 255, 0));
    EXPECT_EQ(frame.combos[edBottom]->currentIndex(), 0);
    EXPECT_FALSE(SwatchColour(frame.swatches[edBottom]).isValid());
    EXPECT_EQ(frame.combos[edLeft]->currentIndex(), 30);
    EXPECT_TRUE(senders.empty());

    frame.combos[edRight]->setCurrentIndex(0);
    EXPECT_EQ(xeg4->AmbientColors.Right, 0);
    EXPECT_FALSE(SwatchColour(frame.swatches[edRight]).isValid());
    frame.combos[edTop]->setCurrentIndex(25);
    EXPECT_EQ(xeg4->AmbientColors, Edges(25, 0, 0, 30));
    EXPECT_EQ(SwatchColour(frame.swatches[edTop]), QColor(255, 0, 0));
    // One notification for each of the two edits, both naming the frame as sender.
    EXPECT_EQ(senders, (std::vector<TLedAmbientColorFrame *>{&frame, &frame}));
}

// The pointer given to SetEdgeLit decides which set a frame edits, and with it which modules a
// copy may go to. The second block relies on the first: it expects the dark set copied there to be
// left alone.
TEST_F(LedColorFramesTest, TheDarkSetIsCopiedToPanelsWithMotionDetectorOnly)
{
    xeg2m->ExtraEdgeColors = Edges(1, 2, 3, 4);
    xeg2m->AmbientColors = Edges(5, 6, 7, 8);
    const TColorEdgeOption otherNormal = otherXeg2m->AmbientColors;
    {
        TLedAmbientColorFrame dark;
        dark.SetEdgeLit(xeg2m, &xeg2m->ExtraEdgeColors);
        dark.LoadFromModule();
        EXPECT_TRUE(dark.EditsDarkSet());
        std::vector<TModule *> offered;
        ChooseInNextSelection({otherXeg2m}, &offered);
        dark.actModules->trigger();
        EXPECT_EQ(offered, (std::vector<TModule *>{otherXeg2m}));
        EXPECT_EQ(otherXeg2m->ExtraEdgeColors, Edges(1, 2, 3, 4));
        EXPECT_EQ(otherXeg2m->AmbientColors, otherNormal);
    }
    {
        TLedAmbientColorFrame normal;
        normal.SetEdgeLit(xeg2m, &xeg2m->AmbientColors);
        normal.LoadFromModule();
        EXPECT_FALSE(normal.EditsDarkSet());
        std::vector<TModule *> offered;
        ChooseInNextSelection({otherXeg2m, xeg4d}, &offered);
        normal.actModules->trigger();
        // The normal set exists on all the edge-lit panels, so only the source and the XBT4 are
        // missing; the dark set was offered to the other XEG2M alone.
        EXPECT_EQ(offered, (std::vector<TModule *>{xeg2, xeg4, xeg4d, otherXeg2m}));
        EXPECT_EQ(otherXeg2m->AmbientColors, Edges(5, 6, 7, 8));
        EXPECT_EQ(otherXeg2m->ExtraEdgeColors, Edges(1, 2, 3, 4));
        EXPECT_EQ(xeg4d->AmbientColors, Edges(5, 6, 7, 8));
    }
    EXPECT_TRUE(project.IsModified());
}

// Inside an editor a copy has two stages: the target's fields change at once, but its memory stays
// as it was until the editor closes with OK.
TEST_F(LedColorFramesTest, InAnEditorCopiedTargetsAreEncodedWhenItCloses)
{
    xeg2->AmbientColors = Edges(21, 22, 23, 24);
    const kit::Bytes xeg4Before = xeg4->Memory().GetMemory();
    TConfigFormXEG form(nullptr, xeg2);
    ASSERT_TRUE(form.FormCreate());
    ChooseInNextSelection({xeg4});
    form.AmbientColors->actModules->trigger();
    EXPECT_EQ(xeg4->AmbientColors, Edges(21, 22, 23, 24));
    EXPECT_EQ(xeg4->Memory().GetMemory(), xeg4Before) << "encoded only when the editor closes";
    ASSERT_TRUE(form.CloseWith(mrOk));
    // Ambient at 836: left, top, right, bottom.
    EXPECT_EQ(xeg4->Memory().GetMemory()[836], 24);
    EXPECT_EQ(xeg4->Memory().GetMemory()[837], 21);
    EXPECT_TRUE(project.IsModified());
}

TEST_F(LedColorFramesTest, Screenshots)
{
    // A slow set that differs from the continuous one opens the frame in advanced mode, which
    // brings the blinking rows into the picture.
    xeg4->FeedbackSlowBlinking = Edges(9, 9, 9, 9);
    TLedFeedbackColorFrame feedback;
    feedback.SetEdgeLit(xeg4);
    feedback.LoadFromModule();
    feedback.resize(900, 900);
    feedback.show();
    SaveScreenshot(feedback, "led_feedback_color_frame");
    TLedAmbientColorFrame ambient;
    ambient.SetEdgeLit(xeg4, &xeg4->AmbientColors);
    ambient.LoadFromModule();
    ambient.resize(700, 400);
    ambient.show();
    SaveScreenshot(ambient, "led_ambient_color_frame");
}

} // namespace led_color_frames_test
