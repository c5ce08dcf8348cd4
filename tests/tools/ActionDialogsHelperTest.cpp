// The action tree and the parameter grid of the action dialogs, filled from
// the real catalogue for channels of real module models: the groups and their
// order, the texts, the rows of each parameter kind and the values P1..P3 as
// the controls show and give them. Both tree models run under
// QAbstractItemModelTester all along.

#include "tools/ActionDialogsHelper.h"

#include "app/project/ChannelTexts.h"
#include "app/project/Project.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "support/QStringPrinter.h"
#include "app/shell/ModResource.h"
#include "tests/app/PluggedDevices.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace action_dialogs_helper_test {
namespace {

namespace {

using TNode = TActionDialogsHelper::TActionNodeData;

// This is 6656, above both builds the blind delay test passes (6451 and 6452), so a module made
// without a build of its own falls on the newer side of that limit.
constexpr int RecentBuild = 0x1A00;

// Two trees as a dialog lays them out, with the helper over them.
class THelperBench
{
public:
    // The helper gets the two views first, because both item models are reached through it. The
    // headers are set before the testers attach, so the testers start on models that already have
    // their two columns.
    THelperBench()
    {
        actions.resize(500, 600);
        grid.resize(420, 200);
        helper = std::make_unique<TActionDialogsHelper>(&actions, &grid);
        helper->ActionModel()->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("ID")});
        helper->ActionModel()->setHeaderData(1, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
        helper->GridModel()->setHorizontalHeaderLabels({QStringLiteral("Paramètre"), QStringLiteral("Valeur")});
        // In Fatal mode a broken model rule ends the whole test program at the faulty call, rather
        // than marking one test as failed.
        actionModel = std::make_unique<QAbstractItemModelTester>(helper->ActionModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        gridModel = std::make_unique<QAbstractItemModelTester>(helper->GridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Members are destroyed in reverse order: testers first, then the helper, then the views. Keep
    // the views above the helper, which holds pointers to them, and the testers below it.
    QTreeView actions;
    QTreeView grid;
    std::unique_ptr<TActionDialogsHelper> helper;
    std::unique_ptr<QAbstractItemModelTester> actionModel, gridModel;

    QStandardItemModel &Model() const { return *helper->ActionModel(); }
    // Gives the column 0 index of each row under parent; an invalid parent stands for the root.
    // These are plain indexes, not persistent ones, so take them again after a refill instead of
    // keeping them.
    std::vector<QModelIndex> Children(const QModelIndex &parent) const
    {
        std::vector<QModelIndex> children;
        for (int i = 0; i < Model().rowCount(parent); ++i)
            children.push_back(Model().index(i, 0, parent));
        return children;
    }
    std::vector<QModelIndex> Roots() const { return Children({}); }
    // Moves along the row of node, so a caller can pass the column 0 index and still read the ID
    // cell with column 1.
    static QString Text(const QModelIndex &node, int column = 0) { return node.siblingAtColumn(column).data().toString(); }
    static QString Hint(const QModelIndex &node) { return node.data(Qt::ToolTipRole).toString(); }
    // The children must be action nodes, since Map is used without a check. Calling it on the root
    // of a tree with categories would break that.
    std::vector<int> Numbers(const QModelIndex &parent) const
    {
        std::vector<int> numbers;
        for (const QModelIndex &child : Children(parent))
            numbers.push_back(TActionDialogsHelper::NodeData(child).Map->GetFullNumber());
        return numbers;
    }
    // Walks depth first and adds a node before its children: a root A with a1 and a2, followed by
    // a root B, gives A, a1, a2, B. ActionNodes relies on this for its tree order.
    void Collect(const QModelIndex &parent, std::vector<QModelIndex> &nodes) const
    {
        for (const QModelIndex &child : Children(parent)) {
            nodes.push_back(child);
            Collect(child, nodes);
        }
    }
    // Every action node, in tree order, of Map (of any map when null).
    std::vector<QModelIndex> ActionNodes(const TBrindoActionMap *map = nullptr) const
    {
        // A common action has two nodes, one in the most-used group and one further down. The
        // group is the first root, so its node comes first in the result.
        std::vector<QModelIndex> all, nodes;
        Collect({}, all);
        for (const QModelIndex &node : all) {
            const TNode data = TActionDialogsHelper::NodeData(node);
            if (data.Kind == TActionDialogsHelper::ankAction && (!map || data.Map == map))
                nodes.push_back(node);
        }
        return nodes;
    }
    // A person clicks the row of the first node of Map.
    void Choose(const TBrindoActionMap *map)
    {
        // For a common action the first node is the one in the most-used group, so the click lands
        // there and not in the category.
        const std::vector<QModelIndex> nodes = ActionNodes(map);
        // A failed ASSERT returns from Choose alone. The calling test goes on, so its next checks
        // may fail as a consequence of this one.
        ASSERT_FALSE(nodes.empty()) << map->GetFullNumber();
        // A row under a collapsed parent has an empty rectangle and could not be clicked. The loop
        // opens each ancestor and stops at the invalid index above the root.
        for (QModelIndex parent = nodes.front().parent(); parent.isValid(); parent = parent.parent())
            actions.setExpanded(parent, true);
        // The rectangle is usable once the view is shown, scrolled to the row and laid out, so
        // showing, scrolling and event processing must come before visualRect.
        actions.show();
        actions.scrollTo(nodes.front());
        QCoreApplication::processEvents();
        const QRect rect = actions.visualRect(nodes.front());
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // tree view itself.
        QTest::mouseClick(actions.viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_EQ(helper->GetSelectedActionMap(), map);
    }
    // Reads the rows from the helper's own records and checks on the way that the grid model shows
    // the same names and the same number of rows. It uses EXPECT because ASSERT cannot return from
    // a function that gives a value.
    std::vector<std::pair<QString, TBrindoActionParameterType>> GridRows() const
    {
        std::vector<std::pair<QString, TBrindoActionParameterType>> rows;
        for (int i = 0; i < helper->EditorCount(); ++i) {
            EXPECT_EQ(helper->GridModel()->item(i, 0)->text(), helper->Row(i).Name);
            rows.emplace_back(helper->Row(i).Name, helper->Row(i).Type);
        }
        EXPECT_EQ(helper->GridModel()->rowCount(), helper->EditorCount());
        return rows;
    }
    // The editors are index widgets in the value column. The result is null for a row without one,
    // and GridCombo is also null when the control is of another kind, such as a check box or a
    // label.
    QWidget *GridControl(int row) const { return grid.indexWidget(helper->GridModel()->index(row, 1)); }
    QComboBox *GridCombo(int row) const { return qobject_cast<QComboBox *>(GridControl(row)); }
};

// Builds a module with default contents and hands it to the project. The address text can list
// several addresses separated by commas, as the display panel needs.
TModule *AddPlainModule(TProject &project, TModuleType type, const char *address, int build = RecentBuild)
{
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    module->Addresses().SetText(QString::fromLatin1(address));
    module->SetBuild(build);
    module->ResetToDefaults();
    // The raw pointer is taken before release(), after which the unique_ptr is empty. From then on
    // the module belongs to the project's list, and callers must not delete it.
    TModule *added = module.get();
    project.Modules().Add(module.release());
    return added;
}

// Returns nullptr when the module has no channel of that type, so tests that look up a channel
// themselves check the result first.
TChannel *First(const TModule *module, TChannelType type)
{
    for (TChannel *channel : module->Channels())
        if (channel->GetTypeId() == type)
            return channel;
    return nullptr;
}

// The maps the catalogue offers the channel at its module's build, each once, in list order.
std::vector<const TBrindoActionMap *> OfferedMaps(const TChannel &channel)
{
    // Several catalogue entries can share one map, hence the search before adding. A std::set
    // would remove duplicates too, but it would order by pointer and lose the list order that
    // MapWithParameter depends on.
    std::vector<const TBrindoActionMap *> maps;
    for (const TBrindoAction &action : GetChannelActions(channel))
        if (action.HoldsBuild(channel.GetParent()->GetBuild()) && std::find(maps.begin(), maps.end(), action.Map) == maps.end())
            maps.push_back(action.Map);
    return maps;
}

bool IsCommon(const TBrindoActionMap *map)
{
    // Compares pointers, not numbers, so the map must be one the catalogue itself owns. A map
    // built by hand in a test would count as not common even with the same number.
    const auto &common = ActionsLoader->GetCommonActionMaps();
    return std::find(common.begin(), common.end(), map) != common.end();
}

// The first map offered to Channel that has a parameter of kind Type.
const TBrindoActionMap *MapWithParameter(const TChannel &channel, TBrindoActionParameterType type)
{
    // The parameter may stand at any position in the map. A caller that needs its place, to choose
    // among P1..P3, has to search for it. The result is nullptr when no offered map has the kind.
    for (const TBrindoActionMap *map : OfferedMaps(channel))
        for (const TBrindoActionParameter *parameter : map->Parameters)
            if (parameter->ParameterType == type)
                return map;
    return nullptr;
}

class ActionDialogsHelperTest : public ::testing::Test
{
protected:
    // The project must stay the first member, because the initialisers below add their modules to
    // it. In the same way relay has to follow relays.
    TProject project;
    TModule *relays = AddPlainModule(project, XRL4B, "10");
    TModule *buttons = AddPlainModule(project, XBT8B, "20");
    TModule *panel = AddPlainModule(project, XEG2, "30");
    TModule *display = AddPlainModule(project, XEG4D, "31,32,33,34");
    TChannel *relay = First(relays, chRelay);
};

TEST_F(ActionDialogsHelperTest, GroupThenCategoriesByIdWithTheirActionsByFullNumber)
{
    THelperBench bench;
    bench.helper->FillActions(relay, true);
    const std::vector<const TBrindoActionMap *> offered = OfferedMaps(*relay);
    // Guards against an empty or tiny catalogue list, with which the loops below would pass while
    // checking next to nothing.
    ASSERT_GT(offered.size(), 5u);

    const std::vector<QModelIndex> roots = bench.Roots();
    ASSERT_GE(roots.size(), 2u);
    // The group of the most used actions leads, expanded, with the common
    // maps among the offered ones in full-number order.
    EXPECT_EQ(TActionDialogsHelper::NodeData(roots[0]).Kind, TActionDialogsHelper::ankMostUsed);
    EXPECT_EQ(bench.Text(roots[0]), QStringLiteral("Les plus utilisés"));
    EXPECT_TRUE(bench.actions.isExpanded(roots[0]));
    // The expected group is worked out from the offered maps and then sorted, since the
    // catalogue's list order need not be the order of the full numbers.
    std::vector<int> common;
    for (const TBrindoActionMap *map : offered)
        if (IsCommon(map))
            common.push_back(map->GetFullNumber());
    std::sort(common.begin(), common.end());
    ASSERT_FALSE(common.empty());
    EXPECT_EQ(bench.Numbers(roots[0]), common);

    // Then the categories by id, collapsed, each with its actions.
    std::set<const TBrindoActionMap *> listed;
    // Starting from 0 and asking for a strictly greater id at each root proves that the ids rise,
    // that no category appears twice and that the first id is at least 1.
    int lastId = 0;
    for (size_t i = 1; i < roots.size(); ++i) {
        const TNode category = TActionDialogsHelper::NodeData(roots[i]);
        // This one is an ASSERT because the lines below use the node's Category, which has to be
        // there.
        ASSERT_EQ(category.Kind, TActionDialogsHelper::ankCategory);
        EXPECT_GT(category.Category->Id, lastId);
        lastId = category.Category->Id;
        // The id is padded with zeros to two digits, so category 1 named Général reads "(01)
        // Général".
        EXPECT_EQ(bench.Text(roots[i]), QStringLiteral("(%1) %2").arg(category.Category->Id, 2, 10, QLatin1Char('0')).arg(category.Category->Name));
        EXPECT_TRUE(bench.Text(roots[i], 1).isEmpty());
        EXPECT_FALSE(bench.actions.isExpanded(roots[i]));
        const std::vector<int> numbers = bench.Numbers(roots[i]);
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        for (const QModelIndex &child : bench.Children(roots[i])) {
            const TNode action = TActionDialogsHelper::NodeData(child);
            EXPECT_EQ(action.Map->Category, category.Category);
            // The ID column pads the full number to four digits: 101 is shown as 0101.
            EXPECT_EQ(bench.Text(child, 1), QStringLiteral("%1").arg(action.Map->GetFullNumber(), 4, 10, QLatin1Char('0')));
            EXPECT_EQ(Qt::Alignment(child.siblingAtColumn(1).data(Qt::TextAlignmentRole).toInt()), Qt::AlignRight | Qt::AlignVCenter);
            EXPECT_EQ(bench.Text(child), TActionDialogsHelper::ActionNodeText(*action.Map, relay));
            EXPECT_EQ(bench.Hint(child), TActionDialogsHelper::ActionNodeHint(*action.Map));
            EXPECT_TRUE(bench.Hint(child).endsWith(QStringLiteral("\n\nClic droite sur l'action pour plus d'infos")));
            listed.insert(action.Map);
        }
    }
    // The group's own nodes were not collected, so the categories alone must hold the offered
    // maps. Comparing the sets finds a missing action as well as one that should not be listed.
    EXPECT_EQ(listed, std::set<const TBrindoActionMap *>(offered.begin(), offered.end()));
    EXPECT_EQ(bench.Text(roots[1]), QStringLiteral("(01) Général"));
}

TEST_F(ActionDialogsHelperTest, WithoutCategoriesActionsStandAtTheRootBelowTheGroup)
{
    THelperBench bench;
    bench.helper->FillActions(relay, false);
    const std::vector<QModelIndex> roots = bench.Roots();
    ASSERT_EQ(TActionDialogsHelper::NodeData(roots[0]).Kind, TActionDialogsHelper::ankMostUsed);
    EXPECT_TRUE(bench.actions.isExpanded(roots[0]));
    std::vector<int> numbers;
    // Root 0 is the group, so the flat list of actions starts at index 1.
    for (size_t i = 1; i < roots.size(); ++i)
        numbers.push_back(TActionDialogsHelper::NodeData(roots[i]).Map->GetFullNumber());
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    // The common actions are counted here too: being in the group does not take them out of the
    // list below it.
    EXPECT_EQ(numbers.size(), OfferedMaps(*relay).size());
    // A common action is listed twice: in the group and among the others.
    const TBrindoActionMap *on = ActionsLoader->GetActionMap(101);
    ASSERT_TRUE(IsCommon(on));
    // Tree order puts the group's node first, so nodes[0] must sit under the group and nodes[1]
    // must have no parent.
    const std::vector<QModelIndex> nodes = bench.ActionNodes(on);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].parent(), roots[0]);
    EXPECT_FALSE(nodes[1].parent().isValid());
}

TEST_F(ActionDialogsHelperTest, NoActionsNoGroup)
{
    THelperBench bench;
    // A module type whose list has no actions for that channel kind.
    TChannel *button = First(buttons, chPushButton);
    ASSERT_NE(button, nullptr);
    // An action list can have entries that are all outside the module's build. This makes sure the
    // button is no such case: it has entries exactly when it has maps to offer.
    ASSERT_EQ(GetChannelActions(*button).GetCount() > 0, !OfferedMaps(*button).empty());
    TModule *plain = AddPlainModule(project, XTM1, "40");
    TChannel *without = nullptr;
    // Takes the first channel without actions, looking through the push-button module before the
    // added one. Which channel it is does not matter, only that one exists.
    for (TModule *module : {buttons, plain})
        for (TChannel *channel : module->Channels())
            if (!without && GetChannelActions(*channel).GetCount() == 0)
                without = channel;
    ASSERT_NE(without, nullptr);
    bench.helper->FillActions(without, true);
    EXPECT_EQ(bench.Model().rowCount(), 0);
    // The tree is filled again in between, so that the call with nullptr has rows to remove and
    // the zero count means something.
    bench.helper->FillActions(relay, true);
    EXPECT_GT(bench.Model().rowCount(), 0);
    bench.helper->FillActions(nullptr, true);
    EXPECT_EQ(bench.Model().rowCount(), 0);
    EXPECT_EQ(bench.helper->EditorCount(), 0);

    // Actions, but none of the most used: the group goes.
    TChannel *uncommon = nullptr;
    for (TModule *module : project.Modules())
        for (TChannel *channel : module->Channels()) {
            const std::vector<const TBrindoActionMap *> maps = OfferedMaps(*channel);
            // The channel must be able to act as a subject and must have offered maps, none of
            // them common. Without the check for maps, none_of would also accept a channel that
            // offers nothing.
            if (!uncommon && channel->HasActionType(atSubject) && !maps.empty() && std::none_of(maps.begin(), maps.end(), IsCommon))
                uncommon = channel;
        }
    ASSERT_NE(uncommon, nullptr);
    bench.helper->FillActions(uncommon, true);
    ASSERT_GT(bench.Model().rowCount(), 0);
    for (const QModelIndex &root : bench.Roots())
        EXPECT_EQ(TActionDialogsHelper::NodeData(root).Kind, TActionDialogsHelper::ankCategory);
}

TEST_F(ActionDialogsHelperTest, RefillKeepsTheChosenActionAndItsValuesAnotherActionTakesItsDefaults)
{
    THelperBench bench;
    bench.helper->FillActions(relay, true);
    // The checks below read P1 and grid row 0, so they hold for a map whose delay is its first
    // parameter.
    const TBrindoActionMap *timed = MapWithParameter(*relay, vtDelayTime);
    ASSERT_NE(timed, nullptr);
    bench.Choose(timed);
    EXPECT_EQ(bench.helper->GetP1(), timed->Parameters.GetItem(0)->DefaultValue);
    // The person picks another delay.
    QComboBox *delay = bench.GridCombo(0);
    ASSERT_NE(delay, nullptr);
    // In this row the list index is the value itself: choosing entry 37 makes P1 37.
    delay->setCurrentIndex(37);
    EXPECT_EQ(bench.helper->GetP1(), 37);

    // The tree was filled with categories, so starting with false changes the layout on both
    // passes. The nodes are built anew each time, yet the choice and its value 37 must come
    // through.
    for (const bool categories : {false, true}) {
        bench.helper->FillActions(relay, categories);
        EXPECT_EQ(bench.helper->GetSelectedActionMap(), timed);
        EXPECT_EQ(bench.helper->GetP1(), 37);
        EXPECT_EQ(bench.GridCombo(0)->currentIndex(), 37);
    }

    // Choosing another action starts from that action's defaults.
    const TBrindoActionMap *other = nullptr;
    // The default must differ from 37, or a delay left over from the previous action would look
    // like a correct default. There is no break, so the last fitting map is the one used.
    for (const TBrindoActionMap *map : OfferedMaps(*relay))
        if (map != timed && map->Parameters.GetCount() > 0 && map->Parameters.GetItem(0)->DefaultValue != 37)
            other = map;
    ASSERT_NE(other, nullptr);
    bench.Choose(other);
    EXPECT_EQ(bench.helper->GetP1(), other->Parameters.GetItem(0)->DefaultValue);
    // Going back to the timed action gives its default and not the 37 picked before: values
    // survive a refill but are not remembered per action.
    bench.Choose(timed);
    EXPECT_EQ(bench.helper->GetP1(), timed->Parameters.GetItem(0)->DefaultValue);

    // A category row chosen: no parameters, P1..P3 zero.
    bench.actions.setCurrentIndex(bench.Roots().back());
    EXPECT_EQ(bench.helper->GetSelectedActionMap(), nullptr);
    EXPECT_EQ(bench.helper->EditorCount(), 0);
    EXPECT_EQ(bench.helper->GetP1(), 0);
}

TEST(ActionDialogsHelper, NamesBetween60And70CharactersWrapAt60)
{
    // The map keeps a pointer to this category, so it is declared outside the loop and outlives
    // each map.
    TBrindoActionCategory category(1, QStringLiteral("Général"));
    const QString word = QStringLiteral("abcd ");
    // Pairs of name length and expected number of lines. Names of 61 to 69 characters take two
    // lines, while 60 and below, or 70 and above, stay on one.
    for (const auto &[length, lines] : {std::pair{60, 1}, std::pair{61, 2}, std::pair{65, 2}, std::pair{69, 2},
                                        std::pair{70, 1}, std::pair{75, 1}}) {
        TBrindoActionMap map;
        map.Category = &category;
        // Twenty words give 100 characters, cut to length - 1 and closed with a z, so the name has
        // the exact length and does not end in a space. For 61 the cut is twelve whole words, 60
        // characters with the last space, and the z alone passes the limit.
        map.Name = word.repeated(20).left(length - 1) + QLatin1Char('z');
        ASSERT_EQ(map.Name.size(), length);
        const QString text = TActionDialogsHelper::ActionNodeText(map, nullptr);
        EXPECT_EQ(text.count(QLatin1Char('\n')) + 1, lines) << length;
        // In a wrapped name each line must keep to 60 characters; an unwrapped one may be as long
        // as the name, 75 in the last case.
        for (const QString &line : text.split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), lines == 1 ? length : 60) << length;
        // Wrapping may replace or move spaces, so breaks and spaces are left out of the
        // comparison. What remains must be the name's letters in the same order.
        EXPECT_EQ(QString(text).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), QString(map.Name).remove(QLatin1Char(' ')));
    }
}

TEST(ActionDialogsHelper, HintIsTheDescriptionWrappedAt100)
{
    TBrindoActionMap map;
    // Forty words of four characters, less the last space, make 159 characters. A line of at most
    // 100 takes 25 words (99 characters), and the other 15 fill a second line.
    map.Description = QStringLiteral("mot ").repeated(40).trimmed();
    const QString hint = TActionDialogsHelper::ActionNodeHint(map);
    const QStringList lines = hint.split(QLatin1Char('\n'));
    // Checked with ASSERT because the lines below index from the end of the list.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.back(), QStringLiteral("Clic droite sur l'action pour plus d'infos"));
    EXPECT_TRUE(lines[lines.size() - 2].isEmpty());
    for (int i = 0; i < lines.size() - 2; ++i)
        EXPECT_LE(lines[i].size(), 100);
    // Two lines of description, then the empty line and the tip about the right click.
    EXPECT_EQ(lines.size(), 2 + 2);
}

using TRows = std::vector<std::pair<QString, TBrindoActionParameterType>>;

// The rows of one parameter of kind Kind for a subject module of type Type
// (none: no subject).
TRows RowsOf(const TBrindoActionParameter &parameter, std::optional<TModuleType> type)
{
    // One packed parameter shows as three rows, and the tests compare rows in order, so this
    // sequence is part of what is expected.
    const TRows colour{{QStringLiteral("Clignoter"), vtBPCBlink},
                       {QStringLiteral("Priorité de la couleur"), vtBPCPriority},
                       {QStringLiteral("Couleur"), vtBPCColorNumber}};
    const TRows edges{{QStringLiteral("Modifier côté gauche"), vtLeftEdge},
                      {QStringLiteral("Modifier côté en haut"), vtTopEdge},
                      {QStringLiteral("Modifier côté droite"), vtRightEdge},
                      {QStringLiteral("Modifier côté en bas"), vtBottomEdge}};
    switch (parameter.ParameterType) {
    case vtColorNumberPriorityBlink:
        return colour;
    case vtColorNumberPriorityBlinkFeedback: {
        TRows rows = colour;
        // The feedback kind differs in the type of its colour row alone; names and order stay the
        // same.
        rows[2].second = vtBPCColorNumberFeedback;
        return rows;
    }
    case vtEdge:
        return edges;
    case vtPageEdge: {
        TRows rows = edges;
        // The page row depends on the subject: it is there for the display panel and when no
        // subject is known, and it is left out for another module type such as XEG2.
        if (!type || *type == XEG4D)
            rows.emplace_back(QStringLiteral("Page"), vtPage);
        return rows;
    }
    case vtUnlockKeyPressPage:
        return {{QStringLiteral("Déverrouiller lors de pression"), vtUnlockKeyPressPage_KeyPress},
                {QStringLiteral("Page"), vtUnlockKeyPressPage_Page}};
    default:
        // Any other kind gives a single row that bears the parameter's own name and type.
        return {{parameter.Name, parameter.ParameterType}};
    }
}

TRows ExpectedRows(const TBrindoActionMap &map, std::optional<TModuleType> type)
{
    TRows rows;
    // The rows follow the order of the map's parameters, each parameter giving its one or several
    // rows as a block.
    for (const TBrindoActionParameter *parameter : map.Parameters) {
        const TRows part = RowsOf(*parameter, type);
        rows.insert(rows.end(), part.begin(), part.end());
    }
    // The duration row comes from the action's number and not from a parameter, so it is added
    // once, after the rows of the parameters.
    if (std::find(TActionDialogsHelper::ColourTimerActions.begin(), TActionDialogsHelper::ColourTimerActions.end(),
                  map.GetFullNumber()) != TActionDialogsHelper::ColourTimerActions.end())
        rows.emplace_back(QStringLiteral("Durée"), vtColorTimer);
    return rows;
}

TEST_F(ActionDialogsHelperTest, RowsOfEachParameterKind)
{
    struct TCase
    {
        const char *Name;
        TModule *Module;
        TBrindoActionParameterType Kind;
        // Written by hand for each case, so the page rule is also checked apart from RowsOf, which
        // would repeat a mistake of its own on the expected side.
        int PageRows; // rows named "Page" expected
    };
    // The feedback colour case expects one page row although that kind has none itself: it comes
    // from another parameter of the same map.
    const TCase cases[] = {
        {"colour", panel, vtColorNumberPriorityBlink, 0},
        {"feedback colour", display, vtColorNumberPriorityBlinkFeedback, 1},
        {"edges", panel, vtEdge, 0},
        {"page and edges of a panel without display", panel, vtPageEdge, 0},
        {"page and edges of the display panel", display, vtPageEdge, 1},
        {"unlock", display, vtUnlockKeyPressPage, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TBrindoActionMap *map = nullptr;
        TChannel *subject = nullptr;
        for (TChannel *channel : c.Module->Channels())
            if (!map && channel->HasActionType(atSubject))
                if ((map = MapWithParameter(*channel, c.Kind)))
                    subject = channel;
        ASSERT_NE(map, nullptr);
        // Each case gets a new bench, so no choice or value is carried over from the case before.
        THelperBench bench;
        bench.helper->FillActions(subject, true);
        bench.Choose(map);
        const TRows rows = bench.GridRows();
        EXPECT_EQ(rows, ExpectedRows(*map, c.Module->GetTypeId()));
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto &row) { return row.first == QStringLiteral("Page"); }),
                  c.PageRows);
    }
}

TEST_F(ActionDialogsHelperTest, PageRowOfAPageAndEdgeParameterWithoutSubject)
{
    THelperBench bench;
    // Fills the tree from the project without naming a subject channel, which is why the expected
    // rows are asked for with std::nullopt.
    bench.helper->FillProjectActions(project);
    const TBrindoActionMap *map = nullptr;
    // The map is taken from the panel without display on purpose: with that panel as subject the
    // page row is absent, so finding it here shows the effect of having no subject.
    for (TChannel *channel : panel->Channels())
        if (!map)
            map = MapWithParameter(*channel, vtPageEdge);
    ASSERT_NE(map, nullptr);
    bench.Choose(map);
    const TRows rows = bench.GridRows();
    EXPECT_EQ(rows, ExpectedRows(*map, std::nullopt));
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::pair{QStringLiteral("Page"), vtPage}), rows.end());
}

TEST_F(ActionDialogsHelperTest, DurationRowOfTheColourTimerActions)
{
    std::set<int> seen;
    for (TChannel *channel : display->Channels()) {
        if (!channel->HasActionType(atSubject))
            continue;
        THelperBench bench;
        // Without categories, the actions stand at the root or in the group. Each offered map is
        // then clicked in turn on the same tree.
        bench.helper->FillActions(channel, false);
        for (const TBrindoActionMap *map : OfferedMaps(*channel)) {
            bench.Choose(map);
            const bool timer = std::find(TActionDialogsHelper::ColourTimerActions.begin(),
                                         TActionDialogsHelper::ColourTimerActions.end(),
                                         map->GetFullNumber()) != TActionDialogsHelper::ColourTimerActions.end();
            const int count = bench.helper->EditorCount();
            // The count is tested first, since an action without parameters has no last row to
            // look at.
            const bool lastIsTimer = count > 0 && bench.helper->Row(count - 1).Type == vtColorTimer;
            EXPECT_EQ(lastIsTimer, timer) << map->GetFullNumber();
            if (lastIsTimer) {
                seen.insert(map->GetFullNumber());
                EXPECT_EQ(bench.helper->Row(count - 1).Name, QStringLiteral("Durée"));
                // The row has no value behind it and shows a label instead of an editor: the
                // duration is displayed here but cannot be changed.
                EXPECT_EQ(bench.helper->Row(count - 1).Value, nullptr);
                auto *label = qobject_cast<QLabel *>(bench.GridControl(count - 1));
                ASSERT_NE(label, nullptr);
                EXPECT_TRUE(label->text().endsWith(QStringLiteral("(réglé dans la configuration du module objet)")));
            }
        }
    }
    // Every listed action the catalogue knows (it has no 1824) is the display panel's.
    std::set<int> known;
    // Numbers the catalogue does not know are left out, because no channel could offer them and
    // the comparison with seen would fail.
    for (const int number : TActionDialogsHelper::ColourTimerActions)
        if (ActionsLoader->GetActionMap(number))
            known.insert(number);
    EXPECT_EQ(known.size(), 6u);
    // Equal sets mean that each known number was met on some display channel and had its duration
    // row.
    EXPECT_EQ(seen, known);
}

TEST_F(ActionDialogsHelperTest, BlindDelayRowHintsAtTheFirmwareBelowBuild6452)
{
    const QString notice = QStringLiteral("Faites une mise à jour du micrologiciel du module de volets pour sélectionner jusqu'à 14 minutes");
    // One build on each side of the limit: 6451 gives a list of 121 entries with the notice, 6452
    // gives 151 without it.
    for (const auto &[build, items, hinted] : {std::tuple{6451, 121, true}, std::tuple{6452, 151, false}}) {
        SCOPED_TRACE(build);
        // Both modules end up in the same project, so they get different addresses.
        TModule *blinds = AddPlainModule(project, XSH2B, build == 6451 ? "50" : "51", build);
        TChannel *blind = First(blinds, chBlindV2);
        ASSERT_NE(blind, nullptr);
        const TBrindoActionMap *map = MapWithParameter(*blind, vtDelayTimeBlind);
        ASSERT_NE(map, nullptr);
        THelperBench bench;
        bench.helper->FillActions(blind, true);
        bench.Choose(map);
        int row = 0;
        // The delay need not be in the first row, so it is looked up by type. The count bounds the
        // search, and the ASSERT below catches a row that was not found.
        while (row < bench.helper->EditorCount() && bench.helper->Row(row).Type != vtDelayTimeBlind)
            ++row;
        ASSERT_LT(row, bench.helper->EditorCount());
        EXPECT_EQ(bench.GridCombo(row)->count(), items);
        // Comparing the two truth values covers both builds: the notice must be there at 6451, and
        // the tooltip must be something else at 6452.
        EXPECT_EQ(bench.helper->GridModel()->item(row, 0)->toolTip() == notice, hinted);
        EXPECT_EQ(bench.GridCombo(row)->toolTip() == notice, hinted);
    }
}

TEST_F(ActionDialogsHelperTest, SetShowsTheValueInEveryRowOfItAndGetEndsTheEditors)
{
    const TBrindoActionMap *map = nullptr;
    TChannel *subject = nullptr;
    for (TChannel *channel : display->Channels())
        if (!map && channel->HasActionType(atSubject))
            if ((map = MapWithParameter(*channel, vtColorNumberPriorityBlinkFeedback)))
                subject = channel;
    ASSERT_NE(map, nullptr);
    THelperBench bench;
    bench.helper->FillActions(subject, true);
    bench.Choose(map);
    // The parameter's place in the map decides which of P1..P3 carries it. MapWithParameter has
    // already found such a parameter, so the search ends.
    int index = 0;
    while (map->Parameters.GetItem(index)->ParameterType != vtColorNumberPriorityBlinkFeedback)
        ++index;
    const auto set = [&](int value) { index == 0 ? bench.helper->SetP1(value) : index == 1 ? bench.helper->SetP2(value) : bench.helper->SetP3(value); };
    const auto get = [&] { return index == 0 ? bench.helper->GetP1() : index == 1 ? bench.helper->GetP2() : bench.helper->GetP3(); };
    set(0x9F);
    int first = 0;
    while (bench.helper->Row(first).Type != vtBPCBlink)
        ++first;
    // The single value 0x9F is spread over three rows: blink is ticked, the priority is low and
    // the colour list stands at entry 0.
    EXPECT_TRUE(qobject_cast<QCheckBox *>(bench.GridControl(first))->isChecked());
    EXPECT_EQ(bench.GridCombo(first + 1)->currentText(), QStringLiteral("Priorité basse"));
    EXPECT_EQ(bench.GridCombo(first + 2)->currentIndex(), 0);
    // Reading builds the value from the controls again, so it can differ from what was set: 0x9F
    // comes back as 0xBF, with bit 0x20 added.
    EXPECT_EQ(get(), 0xBF);
    bench.GridCombo(first + 2)->setCurrentIndex(3);
    // Entry 3 replaces the low five bits, 0x1F by 0x03, and the upper bits 0xA0 stay, so 0xBF
    // becomes 0xA3.
    EXPECT_EQ(get(), 0xA3);
}

TEST_F(ActionDialogsHelperTest, PicturesOfTheCategoriesTheGroupAndTheBlindNotice)
{
    // The program's shared pictures, with no USB watching behind them.
    TModResource resources(std::make_shared<TUsbDeviceMonitor>(std::make_shared<TPluggedDevices>(), std::chrono::milliseconds(0)),
                           nullptr);
    // The global now points at a local object. The old pointer is kept so that it can be put back
    // before that object goes out of scope.
    TModResource *previous = std::exchange(ModResource, &resources);
    // Icons cannot be compared directly, so both sides are turned into images, which compare by
    // their pixels.
    const auto picture = [](const QModelIndex &node) {
        return node.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    };
    const auto listed = [&](const char *list, int index) { return resources.Image(QLatin1String(list), index).toImage(); };
    {
        // The bench lives in an inner block, so its views and helper are gone before the shared
        // pictures are switched back.
        THelperBench bench;
        bench.helper->FillActions(relay, true);
        const std::vector<QModelIndex> roots = bench.Roots();
        EXPECT_EQ(picture(roots[0]), listed("imlActionCategory", 1));
        EXPECT_EQ(picture(roots[1]), listed("imlActionCategory", 0));
        // The two pictures must differ, or the two checks above could not tell the group from a
        // category.
        EXPECT_NE(listed("imlActionCategory", 0), listed("imlActionCategory", 1));
        EXPECT_TRUE(bench.ActionNodes().front().data(Qt::DecorationRole).isNull());

        TModule *blinds = AddPlainModule(project, XSH2B, "50", 6451);
        TChannel *blind = First(blinds, chBlindV2);
        bench.helper->FillActions(blind, true);
        bench.Choose(MapWithParameter(*blind, vtDelayTimeBlind));
        // The picture belongs to the blind delay row alone; the other rows of the same action must
        // have none.
        for (int row = 0; row < bench.helper->EditorCount(); ++row) {
            if (bench.helper->Row(row).Type == vtDelayTimeBlind) {
                EXPECT_EQ(picture(bench.helper->GridModel()->index(row, 0)), listed("imgHint", 0));
            } else {
                EXPECT_TRUE(bench.helper->GridModel()->index(row, 0).data(Qt::DecorationRole).isNull());
            }
        }
    }
    // This line must be reached, so the test body uses EXPECT throughout. An ASSERT would return
    // early and leave the global pointing at a destroyed object.
    ModResource = previous;
}

} // namespace

} // namespace
} // namespace action_dialogs_helper_test
