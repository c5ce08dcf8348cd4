// The category frame, the module picker and the channel picker over a
// project of real model classes, driven through their widgets.

#include "DialogTesting.h"
#include "ProjectTesting.h"
#include "app/dialogs/CategorySelectionFrame.h"
#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/dialogs/ModuleSelectionDialog.h"
#include "core/Channel.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace selection_dialogs_test {
namespace {

namespace {

// Types: XBT8 push buttons (inputs), XRL4B relays, XDV1 dimmer, XRL1D relay
// with an external push-button input.
class SelectionTest : public ProjectTest
{
public:
    // The captions are chosen so that address order (Entrée, Relais cave, Variateur, Garage)
    // differs from alphabetical order, which puts Garage second. The expected lists below rely on
    // both orders, so changing a caption or an address here affects many tests.
    SelectionTest()
    {
        buttons = AddModule(project, XBT8, "10", 0x1010);
        buttons->SetCaption(QStringLiteral("Entrée"));
        relays = AddModule(project, XRL4B, "20", 0x1020);
        relays->SetCaption(QStringLiteral("Relais cave"));
        dimmer = AddModule(project, XDV1, "30", 0x1030);
        dimmer->SetCaption(QStringLiteral("Variateur"));
        mixed = AddModule(project, XRL1D, "40", 0x1040);
        mixed->SetCaption(QStringLiteral("Garage"));
    }

    // Gives the channel of that type at zero-based position nth, or null when there are too few.
    // The counter goes down only on a type match, because && skips it otherwise: with nth 1 the
    // first relay compares 1 with 0 and leaves 0, so the second one is returned.
    static TChannel *ChannelOf(TModule *module, TChannelType type, int nth = 0)
    {
        for (TChannel *channel : module->Channels())
            if (channel->GetTypeId() == type && nth-- == 0)
                return channel;
        return nullptr;
    }

    TProject project;
    // The modules belong to the project; these are plain pointers into it. A test that reloads the
    // project has to look its modules up again.
    TModule *buttons = nullptr, *relays = nullptr, *dimmer = nullptr, *mixed = nullptr;
};

// The visible tree: one entry per row, "module" or "  channel".
QStringList VisibleRows(const QTreeView &view)
{
    QStringList rows;
    // The view's own model, so the rows come after filtering and sorting. Collapsed channels are
    // listed too, since the model is read and not the screen.
    const QAbstractItemModel *model = view.model();
    for (int m = 0; m < model->rowCount(); ++m) {
        const QModelIndex module = model->index(m, 0);
        rows << module.data().toString();
        for (int c = 0; c < model->rowCount(module); ++c)
            rows << QStringLiteral("  ") + model->index(c, 0, module).data().toString();
    }
    return rows;
}

// The top level alone, for tests where the channels do not matter.
QStringList ModuleRows(const QTreeView &view)
{
    QStringList rows;
    for (int m = 0; m < view.model()->rowCount(); ++m)
        rows << view.model()->index(m, 0).data().toString();
    return rows;
}

// Searches modules and channels for the exact display text and stops at the first hit. The result
// is an invalid index when nothing matches, which callers that need the row assert on. The text
// must be what the row shows now, so look it up after a rename or a filter change.
QModelIndex FindRow(const QTreeView &view, const QString &text)
{
    const QModelIndexList found =
        view.model()->match(view.model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

void ClickCheckBox(QTreeView &view, const QModelIndex &index)
{
    // The check box sits at the left of the cell, after the indentation.
    view.scrollTo(index);
    // Read after scrolling: the rectangle is in viewport coordinates and empty for a row under a
    // collapsed parent, and QTreeView::scrollTo opens such parents as well.
    const QRect cell = view.visualRect(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
}

} // namespace

TEST(CategorySelectionFrame, EachBoxStandsForItsCategoryAndChannelTypes)
{
    struct TCase
    {
        const char *box;
        TModuleCategory category;
        TChannelTypes types;
    };
    // Expected mapping from box to filters. chSensor appears under both heating and sensors, and
    // the configuration box adds a module category without any channel type.
    const TCase cases[] = {
        {"chkRelays", mcRelays, {chRelay}},
        {"chkDimmers", mcDimmers, {chDimmer}},
        {"chkBlinds", mcBlinds, {chBlind, chBlindV2}},
        {"chkInputs", mcInputs, {chPushButton, chReceiver, chXSIGeneric}},
        {"chkHeating", mcHeating, {chSensor}},
        {"chkSensors", mcSensors,
         {chSensor, chAlarmOutput, chMeteoSensorTemperature, chMeteoSensorWind, chMeteoSensorRain, chPirSensor, chAnalogIn}},
        {"chkConfiguration", mcConfiguration, {}},
    };
    // A new frame for each row, so that exactly one box is on after the click and both filters can
    // be compared as a whole.
    for (const TCase &c : cases) {
        TCategorySelectionFrame frame;
        frame.show();
        int changes = 0;
        frame.OnChange = [&](TCategorySelectionFrame *sender) {
            EXPECT_EQ(sender, &frame);
            ++changes;
        };
        EXPECT_TRUE(frame.GetFilter().IsEmpty()) << c.box;
        auto *box = Child<QCheckBox>(frame, c.box);
        // Asserted before the click, which would otherwise dereference null if a box were renamed.
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(frame.GetFilter(), TModuleCategories{c.category}) << c.box;
        EXPECT_EQ(frame.GetChannelFilter(), c.types) << c.box;
        EXPECT_EQ(changes, 1) << c.box;
    }
    // Illuminance sensors, hubs, analog outputs and open collectors are in no box.
    TCategorySelectionFrame frame;
    // With every listed box on, a type missing from the channel filter is out of reach of all of
    // them.
    frame.SetFilter({mcRelays, mcDimmers, mcBlinds, mcInputs, mcHeating, mcSensors, mcConfiguration});
    for (TChannelType type : {chMeteoSensorIlluminance, chHub, chAnalogOut, chOpenCollector})
        EXPECT_FALSE(frame.GetChannelFilter().Contains(type)) << int(type);
    EXPECT_TRUE(frame.imgHintMemo->toolTip().startsWith(QStringLiteral("Pour la détection des capteurs PIR")));
}

TEST(CategorySelectionFrame, WritingTheFilterSetsTheBoxesSilentlyAndNotifiesOnceEvenWhenEqual)
{
    TCategorySelectionFrame frame;
    // Two separate counters: changes for the frame's own notification, clicks for the toggled
    // signals of the boxes.
    int changes = 0, clicks = 0;
    frame.OnChange = [&](TCategorySelectionFrame *) { ++changes; };
    for (QCheckBox *box : frame.findChildren<QCheckBox *>())
        QObject::connect(box, &QCheckBox::toggled, [&] { ++clicks; });
    frame.SetFilter({mcBlinds, mcSensors});
    EXPECT_EQ(changes, 1);
    // Two boxes changed state, yet no toggled signal got out; otherwise each box could trigger its
    // own notification on top of the one from SetFilter.
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(frame.chkBlinds->isChecked() && frame.chkSensors->isChecked());
    EXPECT_FALSE(frame.chkRelays->isChecked());
    frame.SetFilter({mcBlinds, mcSensors});
    // Writing the same filter again still notifies, so a listener cannot take a call as proof of a
    // difference.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(frame.GetFilter(), (TModuleCategories{mcBlinds, mcSensors}));
}

TEST_F(SelectionTest, ModulePickerListsNothingUntilFilteredThenHonoursTypesAndExclusions)
{
    TModuleSelectionDialog dialog(project);
    // Checks the model's indexes, parents and change signals during every update the test causes.
    // In this mode a violation is logged as a warning and does not fail the test.
    QAbstractItemModelTester tester(dialog.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // The list stays empty until a type filter has been set, even though the project has four
    // modules.
    EXPECT_EQ(dialog.Model()->rowCount(), 0);
    const auto none = dialog.GetSelectedModules();
    // No choice is an empty list, never null here, so the count can be read directly.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetCount(), 0);

    // An empty type set means no restriction. The channel picker's category filter works the other
    // way round: there, empty hides everything.
    dialog.SetTypeFilter({});
    EXPECT_EQ(ModuleRows(*dialog.VTM), (QStringList{"Entrée", "Relais cave", "Variateur", "Garage"}));
    EXPECT_EQ(dialog.Model()->index(1, 1).data().toString(), QStringLiteral("32")); // 0x20 in decimal notation
    dialog.ExcludeModule(relays);
    EXPECT_EQ(ModuleRows(*dialog.VTM), (QStringList{"Entrée", "Variateur", "Garage"}));
    dialog.SetTypeFilter({XRL4B, XDV1, XRL1D});
    // XRL4B is among the types, but the relays stay out: an exclusion outlives a later type
    // filter.
    EXPECT_EQ(ModuleRows(*dialog.VTM), (QStringList{"Variateur", "Garage"}));

    // Single selection: the selected row.
    dialog.show();
    // Row 1 of the filtered list is Garage; the expected module depends on the exclusion made
    // above.
    dialog.VTM->setCurrentIndex(dialog.Model()->index(1, 0));
    auto single = dialog.GetSelectedModules();
    ASSERT_EQ(single->GetCount(), 1);
    EXPECT_EQ(single->GetItem(0), mixed);
}

TEST_F(SelectionTest, ModulePickerMultipleSelectionGivesTheCheckedModulesByAddress)
{
    TModuleSelectionDialog dialog(project);
    QAbstractItemModelTester tester(dialog.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    dialog.SetTypeFilter({});
    dialog.SetMultiSelect(true);
    dialog.show();
    // Multiple selection puts a check box on each row, unchecked at first.
    EXPECT_EQ(dialog.Model()->index(0, 0).data(Qt::CheckStateRole), QVariant(Qt::Unchecked));
    // Highlighting is not choosing.
    dialog.VTM->setCurrentIndex(dialog.Model()->index(0, 0));
    EXPECT_EQ(dialog.GetSelectedModules()->GetCount(), 0);
    // Row 3 is clicked before row 1 on purpose: the result has to follow the address order, not
    // the order of the clicks.
    ClickCheckBox(*dialog.VTM, dialog.Model()->index(3, 0));
    ClickCheckBox(*dialog.VTM, dialog.Model()->index(1, 0));
    const auto chosen = dialog.GetSelectedModules();
    ASSERT_EQ(chosen->GetCount(), 2);
    EXPECT_EQ(chosen->GetItem(0), relays);
    EXPECT_EQ(chosen->GetItem(1), mixed);
    // The list owns nothing: the modules stay the project's.
    EXPECT_EQ(relays->GetBrindo(), &project);
}

TEST_F(SelectionTest, ChannelPickerListsModulesByRoleAndAllowedChannels)
{
    {
        // Subjects: the dimmer, the relays and XRL1D, whose input shows too;
        // the push-button module has no subject... but its hub does. The
        // category frame (relays, dimmers, blinds, heating) hides it.
        TChannelSelectionDialog dialog(project, atSubject);
        QAbstractItemModelTester tester(dialog.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        dialog.show();
        // Asking for subjects preselects these four categories, which is why the inputs module is
        // absent from the rows below.
        EXPECT_EQ(dialog.Categories->GetFilter(), (TModuleCategories{mcRelays, mcDimmers, mcBlinds, mcHeating}));
        EXPECT_EQ(ModuleRows(*dialog.VT), (QStringList{"Relais cave", "Variateur", "Garage"}));
        const QModelIndex garage = FindRow(*dialog.VT, QStringLiteral("Garage"));
        QStringList garageChannels;
        for (int c = 0; c < dialog.VT->model()->rowCount(garage); ++c)
            garageChannels << dialog.VT->model()->index(c, 0, garage).data().toString();
        // A module that is shown keeps all its channels, including those that cannot play the
        // requested role.
        EXPECT_EQ(garageChannels.size(), mixed->Channels().GetCount());
        // Guards the comparison above: without an input that is no subject on XRL1D, equal counts
        // would prove nothing.
        EXPECT_TRUE(std::any_of(mixed->Channels().begin(), mixed->Channels().end(),
                                [](TChannel *ch) { return ch->HasActionType(atInitiator) && !ch->HasActionType(atSubject); }))
            << "XRL1D is expected to carry an input channel";
        // An empty filter hides every module.
        dialog.Categories->SetFilter({});
        EXPECT_EQ(dialog.VT->model()->rowCount(), 0);
    }
    {
        // Initiators under the inputs box.
        TChannelSelectionDialog dialog(project, atInitiator);
        dialog.show();
        EXPECT_EQ(ModuleRows(*dialog.VT), (QStringList{"Entrée"}));
    }
    {
        // Allowed channels: a module none of whose channels is allowed is gone.
        TChannelArray allowed;
        // The second relay, so that the result shows a choice within the module and not merely its
        // first channel.
        allowed.Add(ChannelOf(relays, chRelay, 1));
        allowed.Add(ChannelOf(dimmer, chDimmer));
        TChannelSelectionDialog dialog(project);
        dialog.SetAllowedChannels(&allowed);
        dialog.show();
        // The allowed list replaces the category choice, so the frame is taken away.
        EXPECT_TRUE(dialog.Categories->isHidden());
        // Each module keeps just its allowed channel. Entrée and Garage have none and disappear.
        EXPECT_EQ(VisibleRows(*dialog.VT),
                  (QStringList{"Relais cave", "  " + allowed.GetItem(0)->GetFullCaption(), "Variateur",
                               "  " + allowed.GetItem(1)->GetFullCaption()}));
    }
}

TEST_F(SelectionTest, ChannelPickerSearchShowsMatchingModulesWholeAndMatchingChannelsAlone)
{
    TChannel *second = ChannelOf(relays, chRelay, 1);
    // Renamed before the dialog is created. The new name shares no text with the module's caption,
    // so a hit on it can come only from the channel.
    second->SetCaption(QStringLiteral("Lampe jardin"));
    TChannelSelectionDialog dialog(project);
    QAbstractItemModelTester tester(dialog.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    dialog.show();
    // Where no window can become active, as on a platform without a screen, focus cannot be
    // checked and the condition passes.
    EXPECT_TRUE(dialog.txtFilter->hasFocus() || !QApplication::activeWindow());

    // Only a channel matches (case differs): it shows alone under its module.
    QTest::keyClicks(dialog.txtFilter, QStringLiteral("JARDIN"));
    EXPECT_EQ(VisibleRows(*dialog.VT), (QStringList{"Relais cave", "  " + second->GetFullCaption()}));
    // The module's full caption ("32. Relais cave") matches: all its channels.
    dialog.txtFilter->setText(QStringLiteral("cave"));
    const QStringList rows = VisibleRows(*dialog.VT);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), QStringLiteral("Relais cave"));
    // The module row plus one row per channel: a hit on the module does not narrow its channels.
    EXPECT_EQ(rows.size(), 1 + relays->Channels().GetCount());
    // Accented text matches case-insensitively too: the module, and the
    // external input of XRL1D ("Entrée externe") under its module.
    dialog.txtFilter->setText(QStringLiteral("ENTRÉE"));
    // Just the first row is compared, because the channels of the module follow it.
    EXPECT_EQ(VisibleRows(*dialog.VT).mid(0, 1), QStringList{"Entrée"});
    EXPECT_EQ(ModuleRows(*dialog.VT), (QStringList{"Entrée", "Garage"}));
    const QModelIndex garage = FindRow(*dialog.VT, QStringLiteral("Garage"));
    // Garage itself does not match, so it shows only the channel that brought it in.
    EXPECT_EQ(dialog.VT->model()->rowCount(garage), 1);
    dialog.txtFilter->clear();
    // Emptying the search brings all four modules back; nothing of the earlier filters stays
    // behind.
    EXPECT_EQ(ModuleRows(*dialog.VT).size(), 4);
}

TEST_F(SelectionTest, ChannelPickerSortsByTheClickedHeader)
{
    TChannelSelectionDialog dialog(project);
    dialog.show();
    // No order until a header is clicked: the project's (by address).
    EXPECT_EQ(ModuleRows(*dialog.VT), (QStringList{"Entrée", "Relais cave", "Variateur", "Garage"}));
    QHeaderView *header = dialog.VT->header();
    // The first section is the caption. Header positions are relative to its viewport, so the
    // click goes there, a few pixels inside the section.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    EXPECT_EQ(ModuleRows(*dialog.VT), (QStringList{"Entrée", "Garage", "Relais cave", "Variateur"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    const QStringList byAddress = ModuleRows(*dialog.VT);
    // Changing to the second column may sort either way, so both directions are accepted here and
    // the channel order is compared with the header's indicator below.
    EXPECT_TRUE(byAddress == (QStringList{"Entrée", "Relais cave", "Variateur", "Garage"}) ||
                byAddress == (QStringList{"Garage", "Variateur", "Relais cave", "Entrée"}))
        << byAddress.join(',').toStdString();
    // Channels by their index.
    const QModelIndex cave = FindRow(*dialog.VT, QStringLiteral("Relais cave"));
    // NodeAt belongs to the source model, while the view hands out proxy indexes; they have to be
    // mapped first.
    const int first = dialog.Model()->NodeAt(dialog.Proxy()->mapToSource(dialog.VT->model()->index(0, 0, cave))).Channel()->GetChannelIdx();
    const int last = dialog.Model()
                         ->NodeAt(dialog.Proxy()->mapToSource(
                             dialog.VT->model()->index(dialog.VT->model()->rowCount(cave) - 1, 0, cave)))
                         .Channel()
                         ->GetChannelIdx();
    // Two different indexes are needed, or the comparison that follows would say nothing about the
    // direction.
    EXPECT_NE(first, last);
    EXPECT_EQ(first < last, header->sortIndicatorOrder() == Qt::AscendingOrder);
}

TEST_F(SelectionTest, ChannelPickerMultipleSelectionCountsChecksAndTracksModuleBoxes)
{
    TChannelSelectionDialog dialog(project, atSubject);
    QAbstractItemModelTester tester(dialog.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    dialog.SetMultiSelect(true);
    dialog.show();
    EXPECT_EQ(dialog.pnlChannelCount->text(), QStringLiteral("aucun canal sélectionné"));
    EXPECT_EQ(dialog.pnlChannelCount->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    // OK is tied to the number of checked channels and opens with the first one.
    EXPECT_FALSE(dialog.btnOK->isEnabled());

    const QModelIndex cave = FindRow(*dialog.VT, QStringLiteral("Relais cave"));
    const int channels = dialog.VT->model()->rowCount(cave);
    // With a single channel, one check would already fill the module's box and the partial state
    // could not be seen.
    ASSERT_GE(channels, 2);
    dialog.VT->expand(cave);
    ClickCheckBox(*dialog.VT, dialog.VT->model()->index(0, 0, cave));
    EXPECT_EQ(dialog.pnlChannelCount->text(), QStringLiteral("1 canal sélectionné"));
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    // The module's box is derived from its channels: one checked out of at least two gives the
    // partial state. The index taken above is still valid, since checking moves no rows.
    EXPECT_EQ(cave.data(Qt::CheckStateRole), QVariant(Qt::PartiallyChecked));

    // The module's box sets all its channels.
    ClickCheckBox(*dialog.VT, cave);
    EXPECT_EQ(cave.data(Qt::CheckStateRole), QVariant(Qt::Checked));
    // A click on a partly checked module completes it instead of clearing it, so the count rises
    // from 1 to all channels.
    EXPECT_EQ(dialog.pnlChannelCount->text(), QStringLiteral("%1 canaux sélectionnés").arg(channels));

    // Checked channels hidden by the search still count and are returned.
    dialog.txtFilter->setText(QStringLiteral("Variateur"));
    // From here on the index of the relays must not be used: the search has removed its row.
    EXPECT_EQ(ModuleRows(*dialog.VT), QStringList{"Variateur"});
    EXPECT_EQ(dialog.pnlChannelCount->text(), QStringLiteral("%1 canaux sélectionnés").arg(channels));
    const auto checked = dialog.GetCheckedChannels();
    ASSERT_EQ(checked->GetCount(), channels);
    // The checked channels come from the relays although only the dimmer is visible, so the result
    // is read from the model's checks and not from the rows on screen.
    EXPECT_EQ(checked->GetItem(0)->GetParent(), relays);
    // With multiple selection, the single-channel getter gives the first checked channel.
    EXPECT_EQ(dialog.GetSelectedChannel(), checked->GetItem(0));
}

TEST_F(SelectionTest, ChannelPickerPreselectsOnlyAChannelThatFitsTheRole)
{
    TChannel *relay = ChannelOf(relays, chRelay, 2);
    TChannel *button = ChannelOf(buttons, chPushButton, 3);
    {
        TChannelSelectionDialog dialog(project, atSubject);
        // Set before the dialog is shown: the selection has to survive the showing, and the parent
        // must be open so the user can see it.
        dialog.SetSelectedChannel(relay);
        dialog.show();
        EXPECT_EQ(dialog.GetSelectedChannel(), relay);
        EXPECT_TRUE(dialog.VT->isExpanded(FindRow(*dialog.VT, QStringLiteral("Relais cave"))));
        // A channel that cannot play the role only clears the selection.
        dialog.SetSelectedChannel(button);
        // The push button does not leave the relay selected; the earlier choice is dropped as
        // well.
        EXPECT_EQ(dialog.GetSelectedChannel(), nullptr);
        EXPECT_FALSE(dialog.VT->selectionModel()->hasSelection());
    }
    {
        // A module row selected is no channel.
        TChannelSelectionDialog dialog(project);
        dialog.show();
        dialog.VT->setCurrentIndex(FindRow(*dialog.VT, QStringLiteral("Variateur")));
        // Callers get null for a module row and have to be ready for it.
        EXPECT_EQ(dialog.GetFirstSelectedChannel(), nullptr);
    }
}

TEST_F(SelectionTest, ChannelPickerRefusesOkWithoutAChannelAndMarksTheChosenModuleRecent)
{
    TScriptedUiServices ui;
    // One message is queued for the two clicks on OK; the second click has a channel and must
    // raise none.
    ui.Acknowledge(QStringLiteral("Veuillez sélectionner un canal"));
    TChannel *dimmerChannel = ChannelOf(dimmer, chDimmer);
    TChannelSelectionDialog dialog(project);
    {
        TShownWatcher<TChannelSelectionDialog> watcher([&](TChannelSelectionDialog &shown) {
            // Delayed to the next turn of the event loop, so that the clicks arrive once the
            // dialog's modal loop is running.
            QTimer::singleShot(0, &shown, [&] {
                shown.btnOK->click(); // nothing chosen: refused, stays open
                EXPECT_TRUE(shown.isVisible());
                // The channel's row is found by its full caption, which is also what the tree
                // displays.
                shown.VT->setCurrentIndex(FindRow(*shown.VT, dimmerChannel->GetFullCaption()));
                shown.btnOK->click();
            });
        });
        EXPECT_EQ(ExecWithin(dialog), QDialog::Accepted);
    }
    // The choice can still be read after the dialog has closed; callers fetch it after Accepted.
    EXPECT_EQ(dialog.GetSelectedChannel(), dimmerChannel);
    EXPECT_TRUE(dimmer->GetRecent());
    // Only the module of the chosen channel is marked, not the others that were listed.
    EXPECT_FALSE(relays->GetRecent());
    // Exactly one message proves that the accepted click passed without a complaint.
    EXPECT_EQ(ui.MessageTexts(), QStringList{"Veuillez sélectionner un canal"});

    // Cancel always closes, nothing chosen or not.
    TChannelSelectionDialog other(project);
    // Created after the first dialog has finished, so it deals with the second one only.
    TShownWatcher<TChannelSelectionDialog> cancel([](TChannelSelectionDialog &shown) {
        QTimer::singleShot(0, &shown, [&] { shown.btnCancel->click(); });
    });
    EXPECT_EQ(ExecWithin(other), QDialog::Rejected);
}

TEST_F(SelectionTest, ChannelPickerForDestinationOpensEveryCategory)
{
    // Relays and dimmers can initiate too; for initiators the frame starts on inputs.
    auto created = TChannelSelectionDialog::CreateForActionType(project, atInitiator);
    TChannelSelectionDialog &dialog = *created;
    dialog.show();
    // The starting point for the comparison: initiators with the inputs box alone show one module.
    EXPECT_EQ(ModuleRows(*dialog.VT), QStringList{"Entrée"});
    // Hidden so that the run below shows the dialog anew, which is what the watcher waits for.
    dialog.hide();
    TShownWatcher<TChannelSelectionDialog> watcher([](TChannelSelectionDialog &shown) {
        QTimer::singleShot(0, &shown, [&] {
            EXPECT_EQ(shown.windowTitle(), QStringLiteral("Veuillez sélectionner un canal de destination"));
            // The same dialog object now lists all four modules: choosing a destination widens the
            // categories it was created with.
            EXPECT_EQ(ModuleRows(*shown.VT), (QStringList{"Entrée", "Relais cave", "Variateur", "Garage"}))
                << ModuleRows(*shown.VT).join(',').toStdString();
            shown.btnCancel->click();
        });
    });
    EXPECT_EQ(dialog.ExecuteForDestination(), QDialog::Rejected);
}

TEST_F(SelectionTest, ARenameInThePickerEncodesTheModuleSoTheProjectSeesIt)
{
    project.SetFileName(Path(QStringLiteral("rename.tnp")));
    // Saving and loading gives a project that counts as unmodified, so the change flag at the end
    // can come only from the rename.
    ASSERT_TRUE(project.SaveToFile());
    ASSERT_TRUE(project.LoadFromFile());
    ASSERT_FALSE(project.IsModified());
    // Looked up again after loading, because the pointers set by the fixture refer to the modules
    // from before.
    TModule *loaded = project.Modules().FindByAddress(0x10);
    ASSERT_NE(loaded, nullptr);
    TChannel *channel = ChannelOf(loaded, chPushButton, 0);
    ASSERT_TRUE(channel->GetOptions().Contains(coCanEditName));

    // Whoever shows the name (a live-control tile) is told.
    QStringList notified;
    TChannelLink link;
    link.OnChange = [&notified](TChannel *sender) { notified << sender->GetCaption(); };
    // The link is a local object and the channel outlives this test body, so it is removed again
    // at the end.
    channel->AddLink(&link);

    TChannelSelectionDialog dialog(project);
    dialog.show();
    // Found by the name before the edit; afterwards this text would no longer match.
    const QModelIndex row = FindRow(*dialog.VT, channel->GetFullCaption());
    ASSERT_TRUE(row.isValid());
    ASSERT_TRUE(dialog.VT->model()->flags(row) & Qt::ItemIsEditable);
    // In-place edit: the view's editor commits the text.
    dialog.VT->setCurrentIndex(row);
    dialog.VT->edit(row);
    // Qt creates the in-place editor as a child of the viewport, so it is searched there.
    auto *editor = dialog.VT->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Porte"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits from a queued call
    EXPECT_EQ(channel->GetCaption(), QStringLiteral("Porte"));
    // The edit reaches the project by way of the module, without any save or accept in the dialog.
    EXPECT_TRUE(project.IsModified());
    // Told once, and with the new caption already in place when the call arrives.
    EXPECT_EQ(notified, QStringList{QStringLiteral("Porte")});
    channel->RemoveLink(&link);
}

// The rename editor takes no more characters than the caption holds, so
// that what is typed is what is stored; a module whose caption nothing cuts
// takes the whole text.
TEST_F(SelectionTest, ChannelPickerRenameEditorTakesNoMoreThanTheCaptionHolds)
{
    // A fifth module, added before the dialog is built so that it is listed.
    TModule *panel = AddModule(project, XGL4, "50", 0x1050);
    panel->SetCaption(QStringLiteral("Salon"));
    // 69 characters, longer than the largest limit of 63, so each limited row really has to cut.
    // All are plain ASCII, which keeps the number of characters and bytes equal.
    const QString longText = QStringLiteral("Salon grand lustre central au-dessus de la table de la salle a manger");
    const struct
    {
        const char *What;
        TModule *Module; // the row of the module, or of its channel when one is given
        TChannel *Channel;
        // The limit depends on the row: 16 gives "Salon grand lust", 15 gives "Salon grand lus".
        // The cut at 63 falls just after a space, so that trailing space has to be kept too.
        int Kept; // -1: the whole text
    } cases[] = {
        {"relay channel", relays, ChannelOf(relays, chRelay, 1), 16},
        {"push-button channel", buttons, ChannelOf(buttons, chPushButton, 2), 15},
        {"glass panel", panel, nullptr, 63},
        {"relay module", relays, nullptr, -1},
    };
    TChannelSelectionDialog dialog(project);
    dialog.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(!c.Channel || c.Channel->GetOptions().Contains(coCanEditName));
        // Looked up inside the loop with the current caption, since each round renames a row. The
        // exact match keeps "Salon" apart from the channels already renamed to longer names
        // beginning with it.
        const QModelIndex row = FindRow(*dialog.VT, c.Channel ? c.Channel->GetFullCaption() : c.Module->GetCaption());
        ASSERT_TRUE(row.isValid());
        // Click the row, F2, type over the name, Enter.
        dialog.VT->scrollTo(row);
        // The click makes the row current, and F2 edits the current row.
        QTest::mouseClick(dialog.VT->viewport(), Qt::LeftButton, {}, dialog.VT->visualRect(row).center());
        QTest::keyClick(dialog.VT, Qt::Key_F2);
        // What the editor contained after typing, or nothing when no editor opened.
        const std::optional<QString> held = TypeOverItemEditor(*dialog.VT, longText);
        ASSERT_TRUE(held) << "F2 opens an editor";
        const QString kept = c.Kept < 0 ? longText : longText.left(c.Kept);
        // Editor and stored caption are compared separately: a limit applied only on storing would
        // pass the second check and fail this one.
        EXPECT_EQ(*held, kept);
        EXPECT_EQ(c.Channel ? c.Channel->GetCaption() : c.Module->GetCaption(), kept);
    }
}

} // namespace
} // namespace selection_dialogs_test
