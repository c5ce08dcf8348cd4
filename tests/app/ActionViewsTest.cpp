// The action views of the "Actions" page: their rows, texts, order, painting,
// selection and sizes, alone over a small house of real module models and
// inside the main window.

#include "ProjectTesting.h"
#include "app/services/ActionDialogs.h"
#include "app/shell/ActionViews.h"
#include "app/project/ChannelTexts.h"
#include "app/services/ImageLookups.h"
#include "app/shell/MainForm.h"
#include "app/shell/Navigator.h"
#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "models/XRL.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace action_views_test {
namespace {

namespace {

using Tester = QAbstractItemModelTester;
// Short names for the two views. A row stands in the Initiator view when the chosen channel starts
// the action, and in the Subject view when the action is carried out on it.
constexpr auto Initiator = TActionViewId::Initiator;
constexpr auto Subject = TActionViewId::Subject;

// Lets pending events run, such as shows, layouts and paints, before a test measures rectangles or
// grabs pictures. Each pass is capped at 10 ms, and passes repeat until ms has gone by.
void Settle(int ms = 0)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested after the pass, so Settle(0) still handles the waiting events once.
    do
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (timer.elapsed() < ms);
}

// Restores the default locale when it goes.
class TLocaleScope
{
public:
    // The member m_previous is initialised before this body runs, so it holds the old default by
    // the time the new one is set.
    explicit TLocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(m_previous); }

private:
    // A default-constructed QLocale takes the default locale of that moment. This is what the
    // destructor puts back.
    QLocale m_previous;
};

// Base of all the tests here. A test links channels, fills selection.Modules or
// selection.Channels, calls RebuildActionViews() and reads the rows back through the proxies.
// Changing selection alone shows nothing until a rebuild or a style switch.
class ActionViewsTest : public ProjectTest
{
protected:
    ActionViewsTest()
    {
        store.Start();
        // Addresses are shown in hexadecimal, which the expected texts rely on. With this flag
        // true the module at A0 reads 160.
        shellFlags.Notation.Set(false);
        for (const auto &[name, caption] : {std::pair{"actGroupedView", "&Groupé"}, std::pair{"actSimpleView", "&Simple"}}) {
            auto *action = new QAction(QString::fromUtf8(caption), &owner);
            commands.insert(QLatin1String(name), action);
        }
        // A house: buttons at 01 and A0, a relay at 10, a four-relay module
        // at 40 and a button interface with module-level actions at 30.
        buttons = Named(AddModule(project, XBT8, "01", 1), "Entrée");
        // The address A0 is the highest in the house, so this module comes last in an order by
        // address although it is added second.
        far = Named(AddModule(project, XBT8, "A0", 2), "Garage");
        relay = Named(AddModule(project, XRL1, "10", 3), "Cuisine");
        relays = Named(AddRelays(project, "40", 4), "Salon");
        interface = Named(AddModule(project, XBT8B, "30", 5), "Hall");
    }

    // Makes the views on first use, so a test can still change the settings or the project before
    // the widgets read them. Later calls return the same object.
    TActionViews &Views()
    {
        // The command lookup gives null for a name that is not in the table. The last lookup gives
        // null for every name, so the views must manage without it.
        if (!views)
            views = std::make_unique<TActionViews>(
                selection, [this](const QString &name) { return commands.value(name); },
                [](const QString &) { return nullptr; });
        return *views;
    }

    // Returns its argument, so that adding, naming and storing a module fit in one expression.
    // Captions are UTF-8 because of the accents.
    static TModule *Named(TModule *module, const char *caption)
    {
        module->SetCaption(QString::fromUtf8(caption));
        return module;
    }
    // The four-relay module (the project fixture puts a stand-in in the factory).
    static TModule *AddRelays(TProject &project, const char *addresses, int serial)
    {
        // The unique_ptr frees the module if one of the setters throws. Ownership goes to the
        // project with release().
        auto module = std::make_unique<TXRL4>();
        module->Addresses().SetText(QString::fromLatin1(addresses));
        module->SetBuild(0x0102);
        module->SetSerial(serial);
        // The plain pointer is taken before release(), which leaves the unique_ptr empty.
        TModule *added = module.get();
        project.Modules().Add(module.release());
        return added;
    }
    // The index counts every channel of the module, hub included. On the button interface the hub
    // is 0, so its first button is 1.
    static TChannel *Channel(TModule *module, int index) { return module->Channels().GetItem(index); }
    // The relay channel's action of that catalogue meaning from Initiator.
    static TChannelAction *Link(TChannel *subject, TChannel *initiator, int fullNumber)
    {
        const int code = GetActionCode(*subject->GetParent(), fullNumber);
        // These are EXPECT checks because gtest's ASSERT macros need a function returning void.
        // After a failure the test therefore goes on, possibly with a null action.
        EXPECT_GE(code, 0) << fullNumber;
        TChannelAction *action = subject->Actions().Add(initiator, code);
        EXPECT_NE(action, nullptr);
        return action;
    }
    // Finds the first channel of type chHub, or null on a module without one, so a caller has to
    // check the result before using it.
    static TChannel *Hub(TModule *module)
    {
        for (int i = 0; i < module->Channels().GetCount(); ++i)
            if (module->Channels().GetItem(i)->GetTypeId() == chHub)
                return module->Channels().GetItem(i);
        return nullptr;
    }

    // Top-level rows of a view as shown (through the proxy): column Column's texts.
    QStringList Rows(TActionViewId view, int column = 0, const QModelIndex &parent = {})
    {
        QStringList rows;
        // Reading through the proxy gives the rows in their sorted order, as the tree shows them.
        // For child rows the parent must be an index of this same proxy.
        QAbstractItemModel *model = Views().Proxy(view);
        for (int row = 0; row < model->rowCount(parent); ++row)
            rows << model->index(row, column, parent).data().toString();
        return rows;
    }
    // The actions of the rows in shown order. A heading yields null, and so does a row whose
    // action has been deleted.
    QList<TChannelAction *> Actions(TActionViewId view, const QModelIndex &parent = {})
    {
        QList<TChannelAction *> actions;
        QAbstractItemModel *model = Views().Proxy(view);
        for (int row = 0; row < model->rowCount(parent); ++row)
            actions << ActionNodeOfIndex(model->index(row, 0, parent)).Action;
        return actions;
    }
    // An index of the proxy, fit for the tree's visualRect() and selection model. A QModelIndex is
    // short-lived, so ask for it again after a rebuild.
    QModelIndex Shown(TActionViewId view, int row, int column = 0, const QModelIndex &parent = {})
    {
        return Views().Proxy(view)->index(row, column, parent);
    }
    // Selects whole rows by adding the Rows flag. The default replaces the selection, Select adds
    // to it and Deselect takes a row out.
    void Select(TActionViewId view, const QModelIndex &index, QItemSelectionModel::SelectionFlags flags =
                                                                     QItemSelectionModel::ClearAndSelect)
    {
        Views().Tree(view)->selectionModel()->select(index, flags | QItemSelectionModel::Rows);
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    QObject owner;
    QHash<QString, QAction *> commands;
    TProject project;
    TSelection selection;
    // Borrowed pointers: the modules belong to project and live as long as it does.
    TModule *buttons = nullptr, *far = nullptr, *relay = nullptr, *relays = nullptr, *interface = nullptr;
    // Declared last and therefore destroyed first, while the selection, project and commands that
    // the views work with still exist.
    std::unique_ptr<TActionViews> views;
};

// ---------------------------------------------------------------------------
// The models stay consistent through everything that changes them.

TEST_F(ActionViewsTest, ModelsStayConsistentThroughRebuildsStylesSortingAndClearing)
{
    TActionViews &v = Views();
    // The testers are attached before anything changes, so they follow each signal of both models
    // and both proxies. In Fatal mode an inconsistency aborts the run at the step that caused it.
    Tester testers[] = {
        Tester(v.Model(Initiator), Tester::FailureReportingMode::Fatal),
        Tester(v.Model(Subject), Tester::FailureReportingMode::Fatal),
        Tester(v.Proxy(Initiator), Tester::FailureReportingMode::Fatal),
        Tester(v.Proxy(Subject), Tester::FailureReportingMode::Fatal),
    };
    // Two actions on relay channel 0 and one on channel 1 of the four-relay module, started by
    // buttons 0, 1 and 0.
    Link(Channel(relay, 0), Channel(buttons, 0), 101);
    Link(Channel(relay, 0), Channel(buttons, 1), 102);
    Link(Channel(relays, 1), Channel(buttons, 0), 103);
    // A self-action stands in its channel's list twice.
    Link(Channel(interface, 1), Channel(interface, 1), 901);

    // The four-relay module is left out, so its action shows by way of button 0 in the Initiator
    // view and not in the Subject view.
    selection.Modules = {buttons, relay, interface};
    v.RebuildActionViews();
    // Headings for button 0, button 1 and the interface's own button make three. The Subject view
    // has one heading, relay channel 0, since the self-action is listed as an initiator's row and
    // not repeated there.
    EXPECT_EQ(Rows(Initiator).size(), 3);
    EXPECT_EQ(Rows(Subject).size(), 1);
    // Sorts both trees by every column in opposite directions, with the testers watching the
    // proxies reorder headings and children.
    for (int column = 0; column < 3; ++column) {
        v.Tree(Initiator)->sortByColumn(column, Qt::AscendingOrder);
        v.Tree(Subject)->sortByColumn(column, Qt::DescendingOrder);
    }
    v.SetActionViewStyle(vsSimple);
    // Without headings the rows are counted singly: two for button 0, one for button 1 and two for
    // the self-action make five. The Subject view keeps the two actions of relay channel 0.
    EXPECT_EQ(Rows(Initiator).size(), 5);
    EXPECT_EQ(Rows(Subject).size(), 2);
    // The flag true empties both views before adding. This relay channel starts nothing and is the
    // subject of one action, hence 0 and 1 rows.
    v.AddChannelActions(Channel(relays, 1), true);
    EXPECT_EQ(Rows(Initiator).size(), 0);
    EXPECT_EQ(Rows(Subject).size(), 1);
    // With false the rows are appended, so the one row already there and the two of relay channel
    // 0 make three.
    v.AddChannelActions(Channel(relay, 0), false);
    EXPECT_EQ(Rows(Subject).size(), 3);
    v.SetActionViewStyle(vsGrouped);
    v.ShowModuleNamesBox()->click();
    // In the grouped style this action is a child row under button 1, so the focus has to reach
    // below the top level.
    v.FocusActionNode(Channel(relay, 0)->Actions().GetItem(1));
    // An empty selection must empty both views as well, not leave the former rows standing.
    selection.Modules.clear();
    v.RebuildActionViews();
    EXPECT_FALSE(v.HasNodes());
}

// ---------------------------------------------------------------------------
// The heading rule in both styles.

TEST_F(ActionViewsTest, ModuleLevelActionsShowUnderTheHubHeading)
{
    // An action on the module as a whole is held by the hub channel, so the hub serves as subject
    // and as heading.
    TChannel *hub = Hub(interface);
    ASSERT_NE(hub, nullptr);
    Link(hub, Channel(buttons, 0), 906);
    selection.Modules = {interface};
    Views().RebuildActionViews();

    // The button that starts the action is in another module, which is not selected, and the hub
    // starts nothing.
    EXPECT_EQ(Rows(Initiator), QStringList{});
    ASSERT_EQ(Rows(Subject), QStringList{ActionChannelName(*hub, false)});
    const ActionNode heading = ActionNodeOfIndex(Shown(Subject, 0));
    EXPECT_EQ(heading.Kind, TActionNodeKind::akGroup);
    EXPECT_EQ(heading.Channel, hub);
    // A heading is recognised by its kind and channel. It has no action, so code taking an action
    // from a node must expect null.
    EXPECT_EQ(heading.Action, nullptr);
    EXPECT_EQ(Actions(Subject, Shown(Subject, 0)), QList<TChannelAction *>{hub->Actions().GetItem(0)});
    // Rebuilding leaves the heading open, so the action is visible without a click.
    EXPECT_TRUE(Views().Tree(Subject)->isExpanded(Shown(Subject, 0)));
}

TEST_F(ActionViewsTest, HeadingsOnlyWhereTheChannelHasRowsInThatView)
{
    TChannel *button = Channel(buttons, 0);
    TChannelAction *first = Link(Channel(relay, 0), button, 101);
    TChannelAction *second = Link(Channel(relays, 0), button, 102);

    // The same selections are tried in both styles: whether a channel has rows in a view must not
    // depend on how they are arranged.
    for (const TActionViewStyle style : {vsGrouped, vsSimple}) {
        Views().SetActionViewStyle(style);
        // A channel without actions: no heading, no rows.
        selection.Channels = {Channel(buttons, 5)};
        Views().RebuildActionViews();
        EXPECT_FALSE(Views().HasNodes()) << style;

        // Initiator of two, subject of none: rows only in VTA.
        selection.Channels = {button};
        Views().RebuildActionViews();
        // The button is selected but is no action's subject, so the Subject view must not show an
        // empty heading for it.
        EXPECT_EQ(Views().Proxy(Subject)->rowCount(), 0) << style;
        if (style == vsGrouped) {
            // An assertion, because without this heading the parent index below would be invalid
            // and the top-level rows would be read in place of its children.
            ASSERT_EQ(Rows(Initiator), QStringList{ActionChannelName(*button, false)});
            EXPECT_EQ(Actions(Initiator, Shown(Initiator, 0)), (QList<TChannelAction *>{first, second}));
        } else {
            EXPECT_EQ(Actions(Initiator), (QList<TChannelAction *>{first, second}));
        }
    }
}

TEST_F(ActionViewsTest, SwitchingTheStyleRebuildsBothViewsAndKeepsTheSelection)
{
    // Both actions have the relay as subject, but only the first starts at button 0. It will
    // therefore show in both views and the second in one.
    TChannelAction *a = Link(Channel(relay, 0), Channel(buttons, 0), 101);
    TChannelAction *b = Link(Channel(relay, 0), Channel(buttons, 1), 102);
    selection.Channels = {Channel(relay, 0), Channel(buttons, 0)};
    Views();
    int rebuilt = 0;
    // Counts the notices. Refilling two views must still tell the listener once, since it would
    // otherwise react to a half-finished state.
    Views().SelectionChanged = [&] { ++rebuilt; };
    // Goes through the command and not the setter. No rebuild was asked for before, so the rows
    // checked next prove that the switch itself fills the views from the selection.
    commands.value(QStringLiteral("actSimpleView"))->trigger();
    EXPECT_EQ(Views().ActionViewStyle(), vsSimple);
    EXPECT_EQ(Actions(Subject), (QList<TChannelAction *>{a, b}));
    EXPECT_EQ(Actions(Initiator), QList<TChannelAction *>{a});
    EXPECT_EQ(rebuilt, 1) << "one rebuild, one notice";
    EXPECT_EQ(Views().findChild<QToolButton *>(QStringLiteral("btnActionViewStyle"))->text(), QStringLiteral("&Simple"));

    commands.value(QStringLiteral("actGroupedView"))->trigger();
    EXPECT_EQ(Views().ActionViewStyle(), vsGrouped);
    EXPECT_EQ(Rows(Subject), QStringList{ActionChannelName(*Channel(relay, 0), false)});
    EXPECT_EQ(Rows(Initiator), QStringList{ActionChannelName(*Channel(buttons, 0), false)});
    // The selection keeps its channels and their order. Switching the style reads it and must not
    // write it.
    EXPECT_EQ(selection.Channels, (std::vector<TChannel *>{Channel(relay, 0), Channel(buttons, 0)}));
    EXPECT_EQ(Views().findChild<QToolButton *>(QStringLiteral("btnActionViewStyle"))->text(), QStringLiteral("&Groupé"));
}

// ---------------------------------------------------------------------------
// Texts.

TEST_F(ActionViewsTest, TextsFollowTheTableAndTheModuleNamesBox)
{
    TChannel *button = Channel(buttons, 0);
    TChannel *output = Channel(relay, 0);
    TChannelAction *action = Link(output, button, 101);
    selection.Channels = {output};
    Views().RebuildActionViews();

    // The expected form is address, full stop, then the channel's full caption, with the address
    // in hexadecimal.
    const QString buttonByAddress = QStringLiteral("01. ") + button->GetFullCaption();
    const QString outputByAddress = QStringLiteral("10. ") + output->GetFullCaption();
    const QModelIndex heading = Shown(Subject, 0);
    EXPECT_EQ(Rows(Subject, 0), QStringList{outputByAddress});
    // A heading has text in its first column alone. The other two are empty strings.
    EXPECT_EQ(Rows(Subject, 1), QStringList{QString()});
    EXPECT_EQ(Rows(Subject, 2), QStringList{QString()});
    // In an action row column 0 names the initiator, column 1 the action and column 2 the subject.
    EXPECT_EQ(Rows(Subject, 0, heading), QStringList{buttonByAddress});
    EXPECT_EQ(Rows(Subject, 1, heading), QStringList{FormatActionViewText(*action)});
    EXPECT_TRUE(Rows(Subject, 1, heading).front().startsWith(QStringLiteral("101. Allumer")));
    EXPECT_EQ(Rows(Subject, 2, heading), QStringList{outputByAddress});
    // The description separates its lines with CR LF while the tooltip must have plain line feeds.
    // The replacement works on the returned temporary, so nothing stored is changed.
    EXPECT_EQ(Shown(Subject, 0, 1, heading).data(Qt::ToolTipRole).toString(),
              FormatChannelActionDescription(*action).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // An invalid variant means no tooltip at all. The action cell has one, the initiator cell and
    // the heading do not.
    EXPECT_FALSE(Shown(Subject, 0, 0, heading).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(Shown(Subject, 0, 1).data(Qt::ToolTipRole).isValid());

    // Ticking the box: module names in place of addresses, and the setting.
    QCheckBox *box = Views().ShowModuleNamesBox();
    EXPECT_EQ(box->text(), QStringLiteral("Afficher les noms de modules"));
    // The texts change while the rows stay, so the model has to announce dataChanged or the trees
    // would keep painting the old names. The number of signals is left open.
    int repaints = 0;
    QObject::connect(Views().Model(Subject), &QAbstractItemModel::dataChanged, &owner, [&] { ++repaints; });
    box->click();
    EXPECT_GE(repaints, 1);
    // The click writes through to the settings at once, and the second click below writes false
    // again.
    EXPECT_TRUE(store.Settings().GetShowModuleNames());
    // The address stays in front and the module's caption is put between it and the channel's
    // caption.
    EXPECT_EQ(Rows(Subject, 0), QStringList{QStringLiteral("10. Cuisine. ") + output->GetFullCaption()});
    EXPECT_EQ(Rows(Subject, 0, heading), QStringList{QStringLiteral("01. Entrée. ") + button->GetFullCaption()});
    box->click();
    EXPECT_FALSE(store.Settings().GetShowModuleNames());
    EXPECT_EQ(Rows(Subject, 0), QStringList{outputByAddress});

    // Decimal notation.
    shellFlags.Notation.Set(true);
    // The address A0 is 10 * 16 + 0 = 160. The name is built afresh at each call, so it follows
    // the notation without a rebuild.
    EXPECT_EQ(ActionChannelName(*Channel(far, 0), false), QStringLiteral("160. ") + Channel(far, 0)->GetFullCaption());
}

TEST_F(ActionViewsTest, TheBoxStartsFromTheSetting)
{
    // Set before the first call of Views(), which creates the box. This is the order a saved
    // setting meets at start-up.
    store.Settings().SetShowModuleNames(true);
    Link(Channel(relay, 0), Channel(buttons, 0), 101);
    selection.Channels = {Channel(relay, 0)};
    Views().RebuildActionViews();
    EXPECT_TRUE(Views().ShowModuleNamesBox()->isChecked());
    EXPECT_TRUE(Rows(Subject).front().startsWith(QStringLiteral("10. Cuisine. ")));
}

// ---------------------------------------------------------------------------
// An action code the catalogue does not know for its subject.

TEST_F(ActionViewsTest, UnknownCodeShowsPaintsSortsAndHintsWithoutRaising)
{
    TChannel *output = Channel(relay, 0);
    TChannelAction *known = Link(output, Channel(buttons, 0), 101);
    // Added directly with the raw code, because Link() would stop at a number that has no code for
    // this module.
    TChannelAction *unknown = output->Actions().Add(Channel(buttons, 1), 200);
    ASSERT_NE(unknown, nullptr);
    // Confirms the premise: the plain lookup throws for this code, so any use of it while showing,
    // sorting or painting has to be guarded.
    EXPECT_THROW(GetActionForChannel(*output, 200), std::exception);

    Views().SetActionViewStyle(vsSimple);
    selection.Channels = {output};
    Views().RebuildActionViews();
    // The unknown code gets a readable text with its number, and the known row beside it is not
    // affected.
    EXPECT_EQ(Rows(Subject, 1), (QStringList{FormatActionViewText(*known), QStringLiteral("Action inconnue (200)")}));
    EXPECT_FALSE(Shown(Subject, 1, 1).data(Qt::ToolTipRole).isValid());
    // The hint is asked for directly as well. It is an empty string here, which the model turns
    // into no tooltip.
    EXPECT_EQ(ActionViewHint({TActionNodeKind::akAction, unknown, output}, 1), QString());
    EXPECT_EQ(ActionMapName(*unknown), QString());

    // The unknown code sorts as an empty name: first going up, last going down.
    Views().Tree(Subject)->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(Actions(Subject), (QList<TChannelAction *>{unknown, known}));
    Views().Tree(Subject)->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(Actions(Subject), (QList<TChannelAction *>{known, unknown}));

    Views().resize(700, 500);
    Views().show();
    Settle();
    // The grabbed viewport and visualRect() share one coordinate system at a device pixel ratio of
    // 1, so a cell's rectangle can be used to probe the picture.
    const QImage picture = Views().Tree(Subject)->viewport()->grab().toImage();
    const QRect cell = Views().Tree(Subject)->visualRect(Shown(Subject, 1, 1));
    // Half way down and 20 pixels in lies the line of the arrow. Its red shows that the cell was
    // painted in full despite the unknown code.
    EXPECT_EQ(picture.pixelColor(cell.left() + 20, cell.top() + cell.height() / 2), QColor(Qt::red));
}

// A row whose action was deleted before the views were rebuilt.

TEST_F(ActionViewsTest, DeletedActionLeavesItsRowsEmpty)
{
    // Channel 1 is the first button of the interface, after the hub. Its action on itself gives
    // two rows in the Initiator view, which makes two rows that lose the same action.
    TChannel *button = Channel(interface, 1);
    TChannelAction *self = Link(button, button, 901);
    TChannelAction *other = Link(Channel(relay, 0), button, 101);
    selection.Channels = {button};
    Views().SetActionViewStyle(vsSimple);
    ASSERT_EQ(Actions(Initiator), (QList<TChannelAction *>{self, self, other}));
    // Both rows of the self-action are selected first, so the selection too refers to the action
    // about to be deleted.
    Select(Initiator, Shown(Initiator, 0));
    Select(Initiator, Shown(Initiator, 1), QItemSelectionModel::Select);
    Views().resize(700, 400);
    Views().show();
    Settle();

    // There is deliberately no rebuild after this. The views must notice the deletion by
    // themselves and hand out null, not a pointer to a destroyed object.
    button->Actions().Delete(self);
    const QList<ActionNode> nodes = Views().SelectedNodes(Initiator);
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].Action, nullptr);
    EXPECT_EQ(nodes[1].Action, nullptr);
    // The two rows remain, with empty texts, until the next rebuild. The third still shows its
    // action.
    EXPECT_EQ(Rows(Initiator, 1), (QStringList{QString(), QString(), FormatActionViewText(*other)}));
    // Comparing and painting are the paths that look into the actions, so both are made to run
    // over the empty rows.
    Views().Tree(Initiator)->sortByColumn(1, Qt::AscendingOrder);
    // Unlike update(), repaint() does not wait for the event loop, so a visible viewport is
    // painted within this line.
    Views().Tree(Initiator)->viewport()->repaint();
    EXPECT_EQ(Actions(Initiator).count(other), 1);
}

// ---------------------------------------------------------------------------
// Sort order.

TEST_F(ActionViewsTest, ChannelOrderIsByAddressThenChannelIndex)
{
    // One module with two addresses, A0 first and 10 second. A channel's address index chooses
    // between them.
    TModule *split = AddModule(project, XBT8, "A0,10", 9);
    // Moves channel 1 to address 10 while channel 0 stays at A0, so channel 1 must sort first. An
    // order by module or by channel index alone would put it second.
    Channel(split, 1)->SetAddressIdx(1);
    struct Case
    {
        const char *Name;
        TChannel *A, *B;
        // The expected sign of comparing A with B: -1 when A comes first, 0 when they tie, +1 when
        // A comes last.
        int Sign;
    } cases[] = {
        {"same address, index", Channel(buttons, 0), Channel(buttons, 1), -1},
        {"same channel", Channel(buttons, 2), Channel(buttons, 2), 0},
        {"0x10 before 0xA0", Channel(relay, 0), Channel(far, 0), -1},
        {"0xA0 after 0x01", Channel(far, 0), Channel(buttons, 7), +1},
        {"sub-addresses of one module", Channel(split, 1), Channel(split, 0), -1},
    };
    for (const Case &c : cases) {
        const int result = CompareActionChannels(*c.A, *c.B);
        // Reduces the result to -1, 0 or +1, as a comparison need only get its sign right. A
        // result of 5 gives 1 - 0 = 1.
        EXPECT_EQ((result > 0) - (result < 0), c.Sign) << c.Name;
        // Swapping the arguments must turn the sign round. A sort needs this, or its outcome would
        // depend on the order in which pairs are compared.
        const int reverse = CompareActionChannels(*c.B, *c.A);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.Sign) << c.Name;
    }
}

TEST_F(ActionViewsTest, HeaderSortsInitiatorsSubjectsAndNames)
{
    // A third initiator address, between 01 and A0. It equals the relay's address, but the
    // initiators compared here are all buttons.
    TModule *middle = AddModule(project, XBT8, "10", 6);
    TChannel *output = Channel(relay, 0);
    // Linked in an order that matches neither the addresses nor their reverse, so a sort that did
    // nothing would be noticed.
    TChannelAction *fromFar = Link(output, Channel(far, 0), 101);
    TChannelAction *fromSecond = Link(output, Channel(buttons, 1), 102);
    TChannelAction *fromMiddle = Link(output, Channel(middle, 0), 103);
    TChannelAction *fromFirst = Link(output, Channel(buttons, 0), 105);
    Views().SetActionViewStyle(vsSimple);
    selection.Channels = {output};
    Views().RebuildActionViews();
    EXPECT_EQ(Actions(Subject), (QList<TChannelAction *>{fromFar, fromSecond, fromMiddle, fromFirst})) << "unsorted at first";

    Views().Tree(Subject)->sortByColumn(0, Qt::AscendingOrder);
    // Address 01 comes first with its channels 0 and 1, then 10, then A0.
    EXPECT_EQ(Actions(Subject), (QList<TChannelAction *>{fromFirst, fromSecond, fromMiddle, fromFar}));
    Views().Tree(Subject)->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(Actions(Subject), (QList<TChannelAction *>{fromFar, fromMiddle, fromSecond, fromFirst}));

    // The action column: map names in the locale's order. "Exécuter" comes
    // before "Éteindre" by code points, after it in French.
    {
        // The views already exist when the default locale changes, so the order below holds only
        // if the locale is taken up at sorting time and not at creation.
        const TLocaleScope french(QLocale(QLocale::French, QLocale::France));
        Views().Tree(Subject)->sortByColumn(1, Qt::AscendingOrder);
        // Removes the leading number, such as "101. ", so that the list is compared by the action
        // names alone.
        EXPECT_EQ(Rows(Subject, 1).replaceInStrings(QRegularExpression(QStringLiteral("^\\d+\\. ")), QString()),
                  (QStringList{"Allumer", "Basculer", "Éteindre", "Exécuter action réglée sur le matériel"}));
        // Rows added while sorted find their place.
        TChannelAction *later = Link(output, Channel(buttons, 2), 101);
        // The view is emptied and refilled while sorted by name, with no new call to sort.
        Views().AddChannelActions(output, true);
        // Both actions are number 101, so their names tie and the one linked first stays in front.
        EXPECT_EQ(Actions(Subject).mid(0, 2), (QList<TChannelAction *>{fromFar, later}));
    }

    // The subject column, in the initiator view of one button.
    TChannel *button = Channel(buttons, 3);
    // Linked in the order 40 channel 1, 10, 40 channel 0, so that the sorted order differs from
    // the order of adding.
    TChannelAction *toSecond = Link(Channel(relays, 1), button, 101);
    TChannelAction *toRelay = Link(output, button, 101);
    TChannelAction *toFirst = Link(Channel(relays, 0), button, 101);
    selection.Channels = {button};
    Views().RebuildActionViews();
    Views().Tree(Initiator)->sortByColumn(2, Qt::AscendingOrder);
    // Address 10 comes before 40, and within 40 channel 0 comes before channel 1.
    EXPECT_EQ(Actions(Initiator), (QList<TChannelAction *>{toRelay, toFirst, toSecond}));
}

TEST_F(ActionViewsTest, CompareNodesTable)
{
    TChannel *a = Channel(buttons, 0);
    TChannel *b = Channel(buttons, 1);
    // The captions run against the channel order: button 1 is "aa" and button 0 is "Zz". This
    // tells a sort by caption from a sort by address and index.
    a->SetCaption(QStringLiteral("Zz"));
    b->SetCaption(QStringLiteral("aa"));
    TChannelAction *on = Link(Channel(relay, 0), a, 101);
    TChannelAction *off = Link(Channel(relay, 0), b, 102);
    const ActionNode groupA{TActionNodeKind::akGroup, nullptr, a};
    const ActionNode groupB{TActionNodeKind::akGroup, nullptr, b};
    const ActionNode actionOn{TActionNodeKind::akAction, on, Channel(relay, 0)};
    const ActionNode actionOff{TActionNodeKind::akAction, off, Channel(relay, 0)};
    // The node of a row whose action is gone. It must compare as equal, not be dereferenced.
    const ActionNode emptyAction{TActionNodeKind::akAction, nullptr, Channel(relay, 0)};
    // A collator with a fixed locale, so the table does not depend on the default locale of the
    // machine.
    QCollator collator{QLocale(QLocale::French, QLocale::France)};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    struct Case
    {
        const char *Name;
        ActionNode A, B;
        int Column, Sign;
    } cases[] = {
        {"headings by full caption", groupB, groupA, 0, -1},
        {"headings equal elsewhere", groupB, groupA, 1, 0},
        {"heading and action equal", groupA, actionOn, 0, 0},
        {"actions by initiator", actionOn, actionOff, 0, -1},
        {"actions by map name", actionOn, actionOff, 1, -1},
        {"actions by subject", actionOn, actionOff, 2, 0},
        {"an action row without action", emptyAction, actionOn, 0, 0},
        {"no such column", actionOn, actionOff, 3, 0},
    };
    for (const Case &c : cases) {
        const int result = VTACompareNodes(c.A, c.B, c.Column, collator);
        EXPECT_EQ((result > 0) - (result < 0), c.Sign) << c.Name;
    }
}

// ---------------------------------------------------------------------------
// Painting.

TEST_F(ActionViewsTest, BoldCellsGreyHeadingsAndTheRedArrow)
{
    TChannel *button = Channel(buttons, 0);
    TChannel *output = Channel(relay, 0);
    TChannelAction *action = Link(output, button, 101);
    // The rule for bold text: a heading is bold in every column, an action row in the cell that
    // names the node's own channel. That is column 0 when the channel is the initiator and column
    // 2 when it is the subject.
    struct Case
    {
        ActionNode Node;
        int Column;
        bool Bold;
    } cases[] = {
        {{TActionNodeKind::akGroup, nullptr, output}, 0, true},
        {{TActionNodeKind::akGroup, nullptr, output}, 1, true},
        {{TActionNodeKind::akGroup, nullptr, output}, 2, true},
        {{TActionNodeKind::akAction, action, button}, 0, true},
        {{TActionNodeKind::akAction, action, button}, 1, false},
        {{TActionNodeKind::akAction, action, button}, 2, false},
        {{TActionNodeKind::akAction, action, output}, 0, false},
        {{TActionNodeKind::akAction, action, output}, 2, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ActionViewCellBold(c.Node, c.Column), c.Bold)
            << static_cast<int>(c.Node.Kind) << " column " << c.Column;

    selection.Channels = {output};
    Views().resize(800, 500);
    Views().show();
    Views().RebuildActionViews();
    Settle();
    TActionTree *tree = Views().Tree(Subject);
    const QModelIndex heading = Shown(Subject, 0);
    const QImage picture = tree->viewport()->grab().toImage();
    const QRect cell = tree->visualRect(Shown(Subject, 0, 1, heading));
    // The probes below lie up to 30 pixels from the left edge and 1 from the right, so they need a
    // cell wide enough to keep them apart.
    ASSERT_GT(cell.width(), 100);
    const int y = cell.top() + cell.height() / 2;
    const QColor red(Qt::red);
    // Three points on the middle line show that the arrow runs across the whole cell, from its
    // left edge to its tip at the right.
    EXPECT_EQ(picture.pixelColor(cell.left() + 1, y), red) << "tail";
    EXPECT_EQ(picture.pixelColor(cell.left() + 30, y), red) << "line";
    EXPECT_EQ(picture.pixelColor(cell.right() - 1, y), red) << "head";
    // The same x as the line but near the top. It tells a thin line from a cell filled with red.
    EXPECT_NE(picture.pixelColor(cell.left() + 30, cell.top() + 1), red) << "the line is at half height";
    const QRect headingCell = tree->visualRect(Shown(Subject, 0, 2));
    // The centre of a heading cell without text shows its plain grey background. In column 1 the
    // same point also lies where an arrow would run.
    EXPECT_EQ(picture.pixelColor(headingCell.center()), QColor(240, 240, 240));
    EXPECT_EQ(picture.pixelColor(tree->visualRect(Shown(Subject, 0, 1)).center()), QColor(240, 240, 240))
        << "no arrow on a heading";
    // The role may hold a vertical flag too, so the horizontal part is masked out before
    // comparing.
    EXPECT_EQ(Shown(Subject, 0, 1, heading).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(Views().Proxy(Subject)->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Action"));
    EXPECT_EQ(Views().Proxy(Subject)->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Initiateur"));
    EXPECT_EQ(Views().Proxy(Subject)->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Objet"));
}

TEST_F(ActionViewsTest, PicturesComeThroughTheImageSeam)
{
    TChannel *button = Channel(buttons, 0);
    TChannel *output = Channel(relay, 0);
    Link(output, button, 101);
    // One colour for each role, blue for the button and green for the relay, so a single pixel
    // tells whose picture a cell asked for.
    auto colourOf = [&](const TChannel &channel) { return &channel == button ? Qt::blue : Qt::green; };
    TImageLookups lookups;
    // Any request for the selected kind is answered in yellow, which later shows that the icon's
    // Selected mode was filled from that kind.
    lookups.ChannelImage = [&](TImageKind kind, const TChannel &channel) {
        QPixmap pixmap(16, 16);
        pixmap.fill(kind == ikSelected ? QColor(Qt::yellow) : QColor(colourOf(channel)));
        return QIcon(pixmap);
    };
    // The lookups are shared state, and the lambda refers to locals of this test. They must be put
    // back before it returns, which is why the checks in between are EXPECT and do not leave
    // early.
    const TImageLookups previous = SetImageLookups(lookups);
    selection.Channels = {output};
    Views().RebuildActionViews();
    const QModelIndex heading = Shown(Subject, 0);
    // Takes the middle pixel of the 16 by 16 picture, far from any edge.
    auto colour = [](const QModelIndex &index, QIcon::Mode mode = QIcon::Normal) {
        return index.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16, mode).toImage().pixelColor(8, 8);
    };
    EXPECT_EQ(colour(heading), QColor(Qt::green)) << "the heading's channel";
    EXPECT_FALSE(Shown(Subject, 0, 1).data(Qt::DecorationRole).isValid());
    EXPECT_EQ(colour(Shown(Subject, 0, 0, heading)), QColor(Qt::blue)) << "the initiator";
    EXPECT_EQ(colour(Shown(Subject, 0, 0, heading), QIcon::Selected), QColor(Qt::yellow));
    EXPECT_FALSE(Shown(Subject, 0, 1, heading).data(Qt::DecorationRole).isValid());
    EXPECT_EQ(colour(Shown(Subject, 0, 2, heading)), QColor(Qt::green)) << "the subject";
    SetImageLookups(previous);
    // The same index now has no picture, so the lookup is asked each time the data is read and its
    // icon is not kept in the model.
    EXPECT_FALSE(Shown(Subject, 0, 0, heading).data(Qt::DecorationRole).isValid()) << "no picture, no room for one";
}

// ---------------------------------------------------------------------------
// Selection.

TEST_F(ActionViewsTest, OnlyOneViewHoldsASelection)
{
    TChannel *button = Channel(interface, 1); // 0 is the hub
    Link(Channel(relay, 0), button, 101);
    // The button starts one action and is the subject of another, so each view gets exactly one
    // row to select.
    Link(button, Channel(interface, 2), 901);
    selection.Channels = {button};
    Views().SetActionViewStyle(vsSimple);
    ASSERT_TRUE(Views().Proxy(Initiator)->rowCount() == 1 && Views().Proxy(Subject)->rowCount() == 1);

    Select(Initiator, Shown(Initiator, 0));
    EXPECT_TRUE(Views().InitiatorActionSelected());
    // Selecting in one view must clear the other, so that the commands have one clear target.
    Select(Subject, Shown(Subject, 0));
    EXPECT_TRUE(Views().SubjectActionSelected());
    EXPECT_FALSE(Views().InitiatorActionSelected());
    EXPECT_TRUE(Views().Tree(Initiator)->selectionModel()->selectedRows().isEmpty());
    Select(Initiator, Shown(Initiator, 0));
    EXPECT_TRUE(Views().Tree(Subject)->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(Views().SubjectActionSelected());

    // A right click selects too, and clears the other view.
    Views().resize(800, 500);
    Views().show();
    Settle();
    TActionTree *tree = Views().Tree(Subject);
    // The click position is relative to the viewport, as visualRect() is. The last column is used
    // to show that any cell selects its row.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(Shown(Subject, 0, 2)).center());
    EXPECT_TRUE(Views().SubjectActionSelected());
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 1);
    // One row of three columns gives three selected indexes.
    EXPECT_EQ(tree->selectionModel()->selectedIndexes().size(), 3) << "the full row";
    EXPECT_TRUE(Views().Tree(Initiator)->selectionModel()->selectedRows().isEmpty());
}

TEST_F(ActionViewsTest, SelectionStaysOnOneLevelAndKeepsItsOrder)
{
    TChannel *output = Channel(relay, 0);
    TChannelAction *a = Link(output, Channel(buttons, 0), 101);
    TChannelAction *b = Link(output, Channel(buttons, 1), 102);
    TChannelAction *c = Link(output, Channel(buttons, 2), 103);
    selection.Channels = {output};
    Views().RebuildActionViews();
    const QModelIndex heading = Shown(Subject, 0);

    // A heading can be selected, but it does not count as a selected action.
    Select(Subject, heading);
    EXPECT_FALSE(Views().SubjectActionSelected()) << "a heading is no action";
    // Tries to add a child row while the heading is selected. The level of the first row chosen
    // decides, so the child is refused.
    Select(Subject, Shown(Subject, 1, 0, heading), QItemSelectionModel::Select);
    QList<ActionNode> nodes = Views().SelectedNodes(Subject);
    ASSERT_EQ(nodes.size(), 1) << "a row of another level stays out";
    EXPECT_EQ(nodes.front().Kind, TActionNodeKind::akGroup);

    // Picks the third row, then the first, then the second, so that the order of picking differs
    // from the order of the rows.
    Select(Subject, Shown(Subject, 2, 0, heading));
    Select(Subject, Shown(Subject, 0, 0, heading), QItemSelectionModel::Select);
    Select(Subject, Shown(Subject, 1, 0, heading), QItemSelectionModel::Select);
    nodes = Views().SelectedNodes(Subject);
    ASSERT_EQ(nodes.size(), 3);
    // The nodes come in the order they were picked: third, first, second.
    EXPECT_EQ(nodes[0].Action, c);
    EXPECT_EQ(nodes[1].Action, a);
    EXPECT_EQ(nodes[2].Action, b);
    EXPECT_TRUE(Views().SubjectActionSelected());
    // Taking out the row picked second leaves the other two in their order.
    Select(Subject, Shown(Subject, 0, 0, heading), QItemSelectionModel::Deselect);
    nodes = Views().SelectedNodes(Subject);
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].Action, c);
    EXPECT_EQ(nodes[1].Action, b);
    // The rebuild replaces the rows, so nothing may stay selected and the flag for a selected
    // action must drop as well.
    Views().RebuildActionViews();
    EXPECT_TRUE(Views().SelectedNodes(Subject).isEmpty());
    EXPECT_FALSE(Views().SubjectActionSelected());
}

TEST_F(ActionViewsTest, FocusActionNodeSelectsItsRowsInTheInitiatorView)
{
    TChannel *button = Channel(buttons, 0);
    TChannelAction *first = Link(Channel(relay, 0), button, 101);
    TChannelAction *second = Link(Channel(relays, 0), button, 102);
    selection.Channels = {button, Channel(relay, 0)};
    Views().SetActionViewStyle(vsSimple);
    // A selection is made in the Subject view and then one in the Initiator view, so the focus
    // below starts from rows already selected.
    Select(Subject, Shown(Subject, 0));
    Select(Initiator, Shown(Initiator, 0));

    Views().FocusActionNode(second);
    const QList<ActionNode> nodes = Views().SelectedNodes(Initiator);
    ASSERT_EQ(nodes.size(), 1);
    EXPECT_EQ(nodes.front().Action, second);
    // The current index has to move along with the selection, because keyboard navigation starts
    // from it.
    EXPECT_EQ(ActionNodeOfIndex(Views().Tree(Initiator)->currentIndex()).Action, second);
    // Focusing another action replaces the selected row and does not add to it.
    Views().FocusActionNode(first);
    ASSERT_EQ(Views().SelectedNodes(Initiator).size(), 1);
    EXPECT_EQ(Views().SelectedNodes(Initiator).front().Action, first);
}

TEST_F(ActionViewsTest, DoubleClickAndDeleteKeyRunTheHooks)
{
    Link(Channel(relay, 0), Channel(buttons, 0), 101);
    selection.Channels = {Channel(relay, 0)};
    int edits = 0, deletes = 0;
    // Counts the calls only. The views report the gesture, and deciding whether there is anything
    // to edit or delete is left to the hook.
    Views().EditAction = [&] { ++edits; };
    Views().DeleteAction = [&] { ++deletes; };
    Views().resize(800, 500);
    Views().show();
    Views().RebuildActionViews();
    Settle();
    for (const TActionViewId id : {Initiator, Subject}) {
        TActionTree *tree = Views().Tree(id);
        // The relay starts no action, so the Initiator view is empty here. A point in its blank
        // area is used instead, and the hooks must run there too.
        const QModelIndex row = Views().Proxy(id)->rowCount() ? Shown(id, 0) : QModelIndex();
        const QPoint at = row.isValid() ? tree->visualRect(row).center() : QPoint(20, 5);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        // The Delete key is handled by the tree, so each tree gets the focus before its key press.
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Delete);
    }
    // One double click in each of the two views, the empty one included.
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(deletes, 2);
}

TEST_F(ActionViewsTest, ColumnUnderTheMouse)
{
    Views().resize(800, 500);
    Views().show();
    Settle();
    TActionTree *tree = Views().Tree(Subject);
    QHeaderView *header = tree->header();
    // Five pixels past the start of a section lies within that column. Positions are given
    // relative to the viewport.
    EXPECT_EQ(Views().ColumnAt(Subject, QPoint(header->sectionPosition(2) + 5, 10)), 2);
    EXPECT_EQ(Views().ColumnAt(Subject, QPoint(header->sectionPosition(1) + 5, 10)), 1);
    // A point above the viewport, or to the right of it, belongs to no column and gives -1.
    EXPECT_EQ(Views().ColumnAt(Subject, QPoint(5, -3)), -1);
    EXPECT_EQ(Views().ColumnAt(Subject, QPoint(tree->viewport()->width() + 5, 10)), -1);
    QCursor::setPos(tree->viewport()->mapToGlobal(QPoint(5, 10)));
    // Some platforms do not let a program move the pointer, so the check runs only if the pointer
    // really arrived.
    if (QCursor::pos() == tree->viewport()->mapToGlobal(QPoint(5, 10))) {
        EXPECT_EQ(Views().ColumnUnderMouse(Subject), 0);
    }
    // The top left corner of the whole widget is outside the Subject tree, so no column of that
    // tree is under the pointer.
    QCursor::setPos(Views().mapToGlobal(QPoint(5, 5)));
    if (QCursor::pos() == Views().mapToGlobal(QPoint(5, 5))) {
        EXPECT_EQ(Views().ColumnUnderMouse(Subject), -1);
    }
}

// ---------------------------------------------------------------------------
// Column widths and panes.

TEST_F(ActionViewsTest, ColumnsStartAtTheirWidthsAndTheActionColumnFills)
{
    TActionViews &v = Views();
    // The widths are read before the widget is shown, so no layout has yet stretched the action
    // column.
    for (const auto &[id, widths] : {std::pair{Initiator, TActionViews::InitiatorWidths},
                                     std::pair{Subject, TActionViews::SubjectWidths}}) {
        QHeaderView *header = v.Tree(id)->header();
        EXPECT_EQ(header->sectionSize(0), widths[0]);
        EXPECT_EQ(header->sectionSize(1), widths[1]);
        EXPECT_EQ(header->sectionSize(2), widths[2]);
        EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Interactive) << "the action column stays resizable";
    }
    // Pins the values themselves, as the loop above only compares the headers with these
    // constants. Both sets add up to 632.
    EXPECT_EQ(TActionViews::InitiatorWidths, (std::array<int, 3>{100, 432, 100}));
    EXPECT_EQ(TActionViews::SubjectWidths, (std::array<int, 3>{100, 309, 223}));

    v.resize(700, 600);
    v.show();
    Settle();
    for (const TActionViewId id : {Initiator, Subject}) {
        TActionTree *tree = v.Tree(id);
        QHeaderView *header = tree->header();
        // Once laid out, the three columns fill the viewport exactly, with neither a gap nor a
        // horizontal scroll.
        EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), tree->viewport()->width());
        EXPECT_EQ(header->minimumSectionSize(), ActionViewMinimumColumnWidth(tree->width()));
    }
    // Resizing the action column of either view stores 250 under ColumnWidth1.
    for (const TActionViewId id : {Initiator, Subject}) {
        // Both views store under the same key. Removing it first ensures that the value read back
        // comes from the view under test.
        store.Raw()->remove(QStringLiteral("ColumnWidth1"));
        // QHeaderView reports a resize only when the size changes. Going by way of 350 makes the
        // step to 250 a real change even if the column already had that width.
        v.Tree(id)->header()->resizeSection(1, 350);
        v.Tree(id)->header()->resizeSection(1, 250);
        EXPECT_EQ(store.Raw()->value(QStringLiteral("ColumnWidth1")).toInt(), 250);
        // The width that was asked for stays. The column is not stretched back to fill the
        // viewport straight away.
        EXPECT_EQ(v.Tree(id)->header()->sectionSize(1), 250);
    }
    v.Tree(Initiator)->header()->resizeSection(0, 240);
    EXPECT_EQ(store.Raw()->value(QStringLiteral("ColumnWidth0")).toInt(), 240);
    QHeaderView *header = v.Tree(Initiator)->header();
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2),
              v.Tree(Initiator)->viewport()->width())
        << "a wider first column takes from the action column";
}

TEST_F(ActionViewsTest, MinimumColumnWidthIsThirtyPercentRoundedHalfToEven)
{
    // Three tenths of 335 is 100.5 and goes to the even 100, while 345 gives 103.5 and goes to
    // 104. Likewise 5 gives 1.5 and 2, and 15 gives 4.5 and 4. Ordinary rounding up would yield
    // 101 and 5.
    const std::pair<int, int> cases[] = {{335, 100}, {345, 104}, {100, 30}, {5, 2}, {15, 4}, {0, 0}};
    for (const auto &[width, minimum] : cases)
        EXPECT_EQ(ActionViewMinimumColumnWidth(width), minimum) << width;

    Views().show();
    Settle();
    for (const TActionViewId id : {Initiator, Subject})
        for (const auto &[width, minimum] : {std::pair{335, 100}, std::pair{345, 104}}) {
            TActionTree *tree = Views().Tree(id);
            // Resizes the tree itself, since the minimum follows the width of the tree and not
            // that of the window.
            tree->resize(width, tree->height());
            Settle();
            EXPECT_EQ(tree->header()->minimumSectionSize(), minimum) << width;
            // The outer columns start at 100, so at a width of 345 the new minimum of 104 has to
            // widen them, not merely be noted.
            for (int column = 0; column < 3; ++column)
                EXPECT_GE(tree->header()->sectionSize(column), minimum) << width << " column " << column;
        }
}

TEST_F(ActionViewsTest, PanesShareTheHeight)
{
    // The cases fit (height - 4) / 2 with halves rounded to even: 401 gives 198.5 and 198, 403
    // gives 199.5 and 200, 405 gives 200.5 and 200.
    const std::pair<int, int> cases[] = {{400, 198}, {401, 198}, {403, 200}, {405, 200}};
    for (const auto &[height, pane] : cases)
        EXPECT_EQ(ActionPaneHeight(height), pane) << height;
    Views().resize(700, 640);
    Views().show();
    Settle();
    const QList<int> sizes = Views().Panes()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // A difference of one pixel is allowed, as an odd height cannot be split evenly.
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    // Sets the panes apart by hand. The following resize must share the height out evenly again
    // and not keep the proportion.
    Views().Panes()->setSizes({100, 400});
    Views().resize(700, 700);
    Settle();
    const QList<int> after = Views().Panes()->sizes();
    EXPECT_LE(std::abs(after[0] - after[1]), 1);
}

// ---------------------------------------------------------------------------
// Inside the main window.

// An action dialog that is always cancelled: the edit command then runs
// without changing anything.
class TCancelledActionDialog : public IActionDialog
{
public:
    void SetCaption(const QString &) override {}
    void SetInitiator(TChannel *) override {}
    void SetSubject(TChannel *) override {}
    void LoadAction(const TChannelAction *) override {}
    int ShowModal() override { return mrCancel; }
    int ShowEditModal() override { return mrCancel; }
    TChannel *GetSubject() const override { return nullptr; }
    TChannel *GetInitiator() const override { return nullptr; }
    int GetActionCode() const override { return -1; }
    int GetParameter1() const override { return 0; }
    int GetParameter2() const override { return 0; }
    int GetParameter3() const override { return 0; }
};

// Runs the same checks on the views that the main window makes for itself. These tests use the
// window's project and selection, not the ones of the base fixture.
class ActionViewsWindowTest : public ActionViewsTest
{
protected:
    void SetUp() override
    {
        ActionViewsTest::SetUp();
        // The edit command would otherwise open a real modal dialog and the test would wait for
        // it. The former factory is kept for TearDown().
        m_previousFactory = SetActionDialogFactory(
            {[](QWidget *) { return std::unique_ptr<IActionDialog>(new TCancelledActionDialog); }, {}});
    }
    void TearDown() override
    {
        // Done here and not at the end of a test, so the factory is put back even when an
        // assertion ends the test early.
        SetActionDialogFactory(m_previousFactory);
        ActionViewsTest::TearDown();
    }
    TActionDialogFactory m_previousFactory;
    static QModelIndex ShownIn(TActionViews &views, TActionViewId view, int row, const QModelIndex &parent = {})
    {
        return views.Proxy(view)->index(row, 0, parent);
    }
    // Fills the window's own project. The relay is the subject of two actions and the four-relay
    // module of five, spread over its four channels. Button 0 starts two, one on each module.
    void House(TMainForm &form)
    {
        TProject &p = form.Project();
        b = Named(AddModule(p, XBT8, "01", 1), "Entrée");
        r = Named(AddModule(p, XRL1, "10", 2), "Cuisine");
        r4 = Named(AddRelays(p, "40", 3), "Salon");
        Link(Channel(r, 0), Channel(b, 0), 101);
        Link(Channel(r, 0), Channel(b, 1), 102);
        Link(Channel(r4, 0), Channel(b, 0), 103);
        Link(Channel(r4, 1), Channel(b, 2), 101);
        Link(Channel(r4, 2), Channel(b, 2), 102);
        Link(Channel(r4, 3), Channel(b, 3), 105);
        // Added with its raw code, as Link() needs a catalogue number. Channel 3 thus has two
        // actions, one of them unknown.
        Channel(r4, 3)->Actions().Add(Channel(b, 4), 99); // not in the catalogue
        // The modules went straight into the project, so the navigator has to be rebuilt before
        // its nodes can be selected.
        form.Navigator()->RebuildNavigator();
    }
    TModule *b = nullptr, *r = nullptr, *r4 = nullptr;
};

TEST_F(ActionViewsWindowTest, FollowsTheNavigatorAndDrivesTheCommands)
{
    TMainForm form;
    House(form);
    TActionViews &views = *form.ActionViews();
    ASSERT_TRUE(form.Workspace()->isAncestorOf(&views));
    EXPECT_FALSE(form.CommandState().ActionViewsHaveNodes);

    form.Navigator()->SelectChannelNode(Channel(r, 0));
    Settle();
    // One heading for the selected channel, with its two actions beneath it.
    EXPECT_EQ(views.Proxy(Subject)->rowCount(), 1);
    EXPECT_EQ(views.Proxy(Subject)->rowCount(ShownIn(views, Subject, 0)), 2);
    TCommandState state = form.CommandState();
    EXPECT_TRUE(state.ActionViewsHaveNodes);
    EXPECT_FALSE(state.ActionNodeSelected);

    // A disabled QAction does not emit triggered, so these counters also show whether the command
    // was enabled at the time of the gesture.
    int edits = 0, deletes = 0;
    QObject::connect(form.Action(QStringLiteral("actEditAction")), &QAction::triggered, &owner, [&] { ++edits; });
    QObject::connect(form.Action(QStringLiteral("actDeleteAction")), &QAction::triggered, &owner, [&] { ++deletes; });
    form.resize(1200, 700);
    form.show();
    Settle();
    TActionTree *tree = views.Tree(Subject);
    // A heading: the commands stay disabled.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(ShownIn(views, Subject, 0)).center());
    EXPECT_EQ(edits, 0);
    tree->expandAll(); // the double click folded the heading
    // The second action under the heading. Its parent index is fetched again here, after the tree
    // has been unfolded.
    const QModelIndex row = ShownIn(views, Subject, 1, ShownIn(views, Subject, 0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    EXPECT_TRUE(form.CommandState().ActionNodeSelected);
    // With an action row selected the command is enabled, and the cancelled dialog lets it return
    // at once.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    EXPECT_EQ(edits, 1);
    // The edit ends by rebuilding the views: select the row again.
    tree->expandAll();
    const QModelIndex again = ShownIn(views, Subject, 1, ShownIn(views, Subject, 0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(again).center());
    tree->setFocus();
    // The answer is laid ready before the key press, because the question is asked while the key
    // is being handled.
    ui.Answer(mrNo, QStringLiteral("Supprimer les actions"));
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    // No answer is left over, which proves that the confirmation was really asked.
    EXPECT_EQ(ui.PendingAnswers(), 0u);

    // A module: every channel of it.
    form.Navigator()->SelectModuleNode(r4);
    Settle();
    // Each of the four relay channels is the subject of at least one action and so has a heading.
    // None of them starts one, so the other view is empty.
    EXPECT_EQ(views.Proxy(Subject)->rowCount(), 4);
    EXPECT_EQ(views.Proxy(Initiator)->rowCount(), 0);
    EXPECT_FALSE(form.CommandState().ActionNodeSelected);

    form.Action(QStringLiteral("actSimpleView"))->trigger();
    EXPECT_EQ(views.ActionViewStyle(), vsSimple);
    // Five single rows: one each for channels 0, 1 and 2, and two for channel 3.
    EXPECT_EQ(views.Proxy(Subject)->rowCount(), 5);
    EXPECT_EQ(views.findChild<QToolButton *>(QStringLiteral("btnActionViewStyle"))->text(), QStringLiteral("&Simple"));
    EXPECT_EQ(form.Selection().Modules, std::vector<TModule *>{r4});

    // Closing the project must empty the views, whose rows would otherwise refer to modules that
    // are going away.
    form.ProjectClosed();
    EXPECT_FALSE(views.HasNodes());
    EXPECT_FALSE(form.CommandState().ActionViewsHaveNodes);
}

// Writes the "Actions" page in both styles to the PNG files named by
// TARNWELL_ACTIONVIEWS_SCREENSHOT ("-grouped" and "-simple" are put before
// ".png"); without it the page is only painted.
TEST_F(ActionViewsWindowTest, RendersTheActionsPageInBothStyles)
{
    TMainForm form;
    House(form);
    form.ProjectOpened();
    form.resize(1280, 720);
    form.show();
    form.Navigator()->SelectModuleNode(b);
    form.SelectActionsPage();
    Settle(50);
    TActionViews &views = *form.ActionViews();
    // The variable is optional. When it is unset or empty the string is empty and no file is
    // written.
    const QString target = qEnvironmentVariable("TARNWELL_ACTIONVIEWS_SCREENSHOT");
    for (const auto &[name, suffix] : {std::pair{"actGroupedView", "-grouped.png"}, std::pair{"actSimpleView", "-simple.png"}}) {
        form.Action(QLatin1String(name))->trigger();
        // The second child of the first heading. Button 0 starts two actions, so this row exists
        // in the grouped pass.
        QModelIndex row = ShownIn(views, Initiator, 1, ShownIn(views, Initiator, 0));
        if (QLatin1String(name) == QLatin1String("actSimpleView")) {
            // The relays' page: their actions as subjects, by action name.
            views.ShowModuleNamesBox()->click();
            form.Navigator()->SelectModuleNode(r4);
            Settle(20);
            views.Tree(Subject)->sortByColumn(1, Qt::AscendingOrder);
            // The third of the five rows, fetched after sorting so that it names the position now
            // shown.
            row = ShownIn(views, Subject, 2);
        }
        ASSERT_TRUE(row.isValid());
        // The row is an index of one of the two proxies. Its model tells which tree it belongs to,
        // and a selection model accepts only indexes of its own model.
        views.Tree(row.model() == views.Proxy(Subject) ? Subject : Initiator)
            ->selectionModel()
            ->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Settle(50);
        // Grabbing renders the whole window into a picture, so the painting code runs even when no
        // file is wanted.
        const QImage picture = form.grab().toImage();
        EXPECT_FALSE(picture.isNull());
        if (!target.isEmpty()) {
            // The replacement changes the string in place, so it works on a copy and the target
            // stays intact for the second pass. From page.png come page-grouped.png and
            // page-simple.png.
            EXPECT_TRUE(picture.save(QString(target).replace(QStringLiteral(".png"), QLatin1String(suffix))));
        }
    }
}

} // namespace

} // namespace
} // namespace action_views_test
