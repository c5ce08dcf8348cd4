// The packet filter language over the fixture log (FilterFixture.h): each
// text is accepted or rejected with its reason, and an accepted one keeps
// exactly the entries marked 1, in log order.
#include "FilterFixture.h"
#include "support/QStringPrinter.h"
#include "tools/BooleanExpressionTree.h"

#include <gtest/gtest.h>

namespace filter_language_test {
namespace {

namespace {

struct FilterCase
{
    const char *Text;
    bool Accepted;
    const char *Matches; // one character per fixture entry; "" when rejected
    const char *Error;   // the reason of a rejection; "" when accepted
};

std::ostream &operator<<(std::ostream &out, const FilterCase &c)
{
    return out << '"' << c.Text << '"';
}

// The entries a filter keeps, as "1"/"0" per entry. With the module map the
// modules are read once, as the monitor does for a refilter; without it
// every module.type comparison searches the project.
QString Matches(TBooleanExpressionTree &tree, const TBrindo &engine, bool withMap)
{
    const TModuleTypeMap map = BuildModuleTypeMap(engine.Modules());
    QString result;
    for (int i = 0; i < engine.PacketLog().GetCount(); ++i) {
        TFilterContext context{&engine.PacketLog().GetEvent(i), &engine.Modules(), withMap ? &map : nullptr};
        result += tree.Evaluate(context) ? QLatin1Char('1') : QLatin1Char('0');
    }
    return result;
}

class FilterLanguage : public ::testing::TestWithParam<FilterCase>
{
protected:
    void SetUp() override { filterfixture::Fill(engine); }
    TBrindo engine;
};

TEST_P(FilterLanguage, AcceptsAndMatches)
{
    const FilterCase &c = GetParam();
    std::unique_ptr<TBooleanExpressionTree> tree = TLexer(QString::fromUtf8(c.Text)).BuildTree();
    EXPECT_EQ(tree->ParseOk(), c.Accepted) << tree->Error().toStdString();
    EXPECT_EQ(tree->Error(), QString::fromUtf8(c.Error));
    if (!c.Accepted) {
        EXPECT_FALSE(tree->HasRoot());
        // A rejected filter keeps nothing that is logged afterwards.
        EXPECT_EQ(Matches(*tree, engine, false), QStringLiteral("000000"));
        return;
    }
    EXPECT_EQ(Matches(*tree, engine, false), QString::fromLatin1(c.Matches));
    EXPECT_EQ(Matches(*tree, engine, true), QString::fromLatin1(c.Matches));
}

// Direction 101011, address 1: 110000, address 4: 001010, command 0: 100110.
const FilterCase Cases[] = {
    // Empty filters keep everything.
    {"", true, "111111", ""},
    {"    ", true, "111111", ""},
    {"()", true, "111111", ""},
    // Operators, case and blanks, lists.
    {"packet.addr=5", false, "", "Invalid literal"},
    {"packet.adr == 5", false, "", "Invalid literal"},
    {"PACKET.ADDR == $0A", true, "000000", ""},
    {"PACKET.ADDR == $01", true, "110000", ""},
    {"packet.addr==1", true, "110000", ""},
    {"1 == packet.addr", true, "110000", ""},
    {"packet.addr == 1,4", true, "111010", ""},
    {"packet.addr == [1, 4]", true, "111010", ""},
    {"packet.addr <> [$01, $04]", true, "000101", ""},
    {"packet.addr == [1,4", false, "", "Malformed list"},
    {"packet.addr == 1,4]", false, "", "Malformed list"},
    {"packet.addr > 5", false, "", "Operator not supported"},
    {"packet.addr == 256", false, "", "Not a byte"},
    {"packet.addr == 99999999999", false, "", "Not a byte"},
    {"packet.addr ==", false, "", "Not a byte"},
    {"packet.command == $00", true, "100110", ""},
    {"packet.command <> 0xFA, xEC", true, "100111", ""},
    {"packet.command >= 1", false, "", "Operator not supported"},
    // Unbalanced groups.
    {"(packet.addr == 1", false, "", "Parentheses do not match!"},
    {"packet.addr == 1)", false, "", "Stack is empty"},
    // Direction.
    {"packet.direction == IN", true, "101011", ""},
    {"packet.direction <> out", true, "101011", ""},
    {"packet.direction == out", true, "010100", ""},
    {"packet.direction == [in, out]", false, "", "Operator not supported"},
    {"packet.direction < in", false, "", "Operator not supported"},
    {"packet.direction == sideways", false, "", "Invalid direction"},
    // Module types: a sender that no module has is not in any set.
    {"module.type == XRL4", true, "110000", ""},
    {"module.type <> XRL4", true, "001111", ""},
    {"module.type == xws1, XRL4", true, "111010", ""},
    {"module.type == NOPE", false, "", "Module not found"},
    {"module.type > XRL4", false, "", "Operator not supported"},
    // Time stamps: part by part, stopping at the first that fails.
    {"packet.timestamp == [ymd, 20170403]", true, "111100", ""},
    {"packet.timestamp == [y, 2018]", true, "000011", ""},
    {"packet.timestamp > [hi, 1030]", true, "000101", ""},
    {"[hi, 1030] < packet.timestamp", true, "000010", ""},
    {"packet.timestamp >= [ymdhisl, 20181224235959999]", true, "000001", ""},
    {"packet.timestamp == [s.l, 05250]", true, "010000", ""},
    {"packet.timestamp == [yy, 2017]", false, "", "Year already parsed"},
    {"packet.timestamp == [mm, 0404]", false, "", "Month already parsed"},
    {"packet.timestamp == [dd, 0303]", false, "", "Day already parsed"},
    {"packet.timestamp == [hh, 1010]", false, "", "Hour already parsed"},
    {"packet.timestamp == [ii, 1010]", false, "", "Minutes already parsed"},
    {"packet.timestamp == [ss, 1010]", false, "", "Seconds already parsed"},
    {"packet.timestamp == [ll, 100100]", false, "", "Milliseconds already parsed"},
    {"packet.timestamp == [ymd, 2017043]", false, "", "Invalid expected length - actual length"},
    {"packet.timestamp == [ymd, 201704031]", false, "", "Invalid expected length - actual length"},
    {"packet.timestamp == [ymd, 201704]", false, "", "'' is not a valid integer value"},
    {"packet.timestamp == [ymd, 2017o403]", false, "", "'o4' is not a valid integer value"},
    {"packet.timestamp == [xz, 1]", false, "", "Nothing to compare to"},
    {"packet.timestamp == [ymd]", false, "", "Invalid arguments"},
    {"packet.timestamp == [md, 1340]", false, "", "Invalid argument to date encode"},
    {"packet.timestamp == [md, 0230]", false, "", "Invalid argument to date encode"},
    {"packet.timestamp == [h, 24]", false, "", "Invalid argument to time encode"},
    // Frame bytes: the filter's value on the left, the frame's byte on the right.
    {"packet.byte == [6, $02]", true, "000010", ""},
    {"packet.byte < [6, $10]", true, "011001", ""},
    {"packet.byte == [0, $04, true]", true, "111111", ""},
    {"packet.byte == [1, $95, true]", true, "000100", ""},
    {"packet.byte == [0, $0F, false]", true, "111111", ""},
    {"packet.byte == [20, 1]", true, "000000", ""},
    {"packet.byte == [-1, 4]", true, "000000", ""},
    {"packet.byte == [6]", false, "", "Invalid argument size"},
    {"packet.byte == [6, 1, true, 2]", false, "", "Invalid argument size"},
    {"packet.byte == [x6z, 1]", false, "", "Bytenumber is not a number"},
    {"packet.byte == [99999999999, 1]", false, "", "Bytenumber is not a number"},
    {"packet.byte == [6, q]", false, "", "Byten to compare is not a number"},
    {"packet.byte == [6, 256]", false, "", "Bytenumber is not a byte"},
    // Grouping: one precedence, to the right; the scope of "!".
    {"packet.direction == in & packet.addr == 4 | packet.command == $00", true, "101010", ""},
    {"packet.direction == in | packet.addr == 4 & packet.command == $00", true, "101011", ""},
    {"(packet.direction == in | packet.addr == 4) & packet.command == $00", true, "100010", ""},
    {"!packet.direction == in & packet.command == $00", true, "011101", ""},
    {"!(packet.direction == in) & packet.command == $00", true, "000100", ""},
    {"!!packet.direction == in", true, "101011", ""},
    // Left-overs after the first complete expression are ignored, even
    // when they would not read.
    {"packet.addr == 1 (packet.direction == out)", true, "010100", ""},
    {"packet.addr=1 (packet.direction == out)", true, "010100", ""},
    // Two comparisons without an operator make one token.
    {"packet.addr == 1 packet.addr == 2", false, "", "Not a byte"},
    // Missing operands.
    {"!", false, "", "List index out of bounds"},
    {"packet.addr == 1 &", false, "", "List index out of bounds"},
    {"&", false, "", "List index out of bounds"},
};

INSTANTIATE_TEST_SUITE_P(Texts, FilterLanguage, ::testing::ValuesIn(Cases));

TEST(FilterLanguageModules, RemovedModuleLeavesNoTrace)
{
    TBrindo engine;
    filterfixture::Fill(engine);
    std::unique_ptr<TBooleanExpressionTree> isRelay = BuildFilter(QStringLiteral("module.type == XRL4"));
    std::unique_ptr<TBooleanExpressionTree> notRelay = BuildFilter(QStringLiteral("module.type <> XRL4"));
    EXPECT_EQ(Matches(*isRelay, engine, false), QStringLiteral("110000"));
    engine.Modules().Remove(engine.Modules().FindByAddress(0x01));
    EXPECT_EQ(Matches(*isRelay, engine, false), QStringLiteral("000000"));
    EXPECT_EQ(Matches(*notRelay, engine, false), QStringLiteral("111111"));
    EXPECT_EQ(Matches(*isRelay, engine, true), QStringLiteral("000000"));
}

// Pasted texts of any depth neither crash nor hang: nesting by groups is
// read without recursion; a tree deeper than the limit is refused.
TEST(FilterLanguageDepth, DeepTextsAreReadOrRefused)
{
    TBrindo engine;
    filterfixture::Fill(engine);
    const int n = 200000;
    const QString groups = QString(n, QLatin1Char('(')) + QStringLiteral("packet.addr == 1") + QString(n, QLatin1Char(')'));
    std::unique_ptr<TBooleanExpressionTree> tree = BuildFilter(groups);
    EXPECT_TRUE(tree->ParseOk()) << tree->Error().toStdString();
    EXPECT_EQ(Matches(*tree, engine, false), QStringLiteral("110000"));

    tree = BuildFilter(QString(n, QLatin1Char('!')) + QStringLiteral("packet.addr == 1"));
    EXPECT_FALSE(tree->ParseOk());
    EXPECT_EQ(tree->Error(), QStringLiteral("Expression nested too deeply"));

    QString chain = QStringLiteral("packet.addr == 1");
    for (int i = 0; i < n; ++i)
        chain += QStringLiteral("|packet.addr == 4");
    tree = BuildFilter(chain);
    EXPECT_FALSE(tree->ParseOk());

    // Within the limit the depth is kept: an even number of "!" is no "!".
    const int depth = TBooleanExpression::MaxDepth - 2;
    tree = BuildFilter(QString(depth, QLatin1Char('!')) + QStringLiteral("packet.addr == 1"));
    EXPECT_TRUE(tree->ParseOk()) << tree->Error().toStdString();
    EXPECT_EQ(Matches(*tree, engine, false), QStringLiteral("110000"));
}

TEST(FilterLanguageTokens, TokensAndPrefixOrder)
{
    const TLexer lexer(QStringLiteral(" !(a == 1 ) & b|c  "));
    QStringList kinds;
    for (int i = 0; i < lexer.Tokens().Count(); ++i)
        kinds << QStringLiteral("%1:%2").arg(lexer.Tokens().Item(i).Kind).arg(lexer.Tokens().Item(i).Text);
    EXPECT_EQ(kinds.join(QLatin1Char(',')), QStringLiteral("2:NOT,0:(,4:a == 1 ,1:),3:AND,4:b,3:OR,4:c  ,5:"));

    QStringList prefix;
    const TTokenList reordered = lexer.Tokens().ToPrefix();
    for (int i = 0; i < reordered.Count(); ++i)
        prefix << reordered.Item(i).Text.trimmed();
    EXPECT_EQ(prefix.join(QLatin1Char(' ')), QStringLiteral("AND OR c b NOT a == 1"));

    TTokenListEnumerator e = reordered.GetEnumerator();
    int count = 0;
    while (e.MoveNext())
        ++count;
    EXPECT_EQ(count, reordered.Count());
    EXPECT_THROW(e.Current(), EFilterError);
    EXPECT_FALSE(e.MoveNext());
    TStack stack;
    EXPECT_THROW(stack.Top(), EFilterError);
    TQueue queue;
    EXPECT_THROW(queue.Dequeue(), EFilterError);
}

} // namespace

} // namespace
} // namespace filter_language_test
