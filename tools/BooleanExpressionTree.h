#pragma once

// The display filter of the packet monitor: a small language of comparisons
// on one logged frame, such as "packet.addr <> [$01, $04]" or
// "packet.direction == in", joined by "&" (and), "|" (or) and "!" (not), with
// parentheses. No widgets: the monitor, its tests and the fuzz target use it
// alike.
//
//     TLexer lexer(text);
//     std::unique_ptr<TBooleanExpressionTree> filter = lexer.BuildTree();
//     TFilterContext context{&event, &project.Modules()};
//     if (filter->Evaluate(context)) ...
//
// The pipeline: the text is cut into tokens, the tokens are put into prefix
// order by a shunting-yard pass without precedences and reversed, and the
// prefix list is read into a tree. That pass defines the grammar as the
// user meets it:
//   - "&" and "|" have one precedence and group to the right:
//     A & B | C is A & (B | C);
//   - a "!" right before a parenthesised group negates that group; any other
//     "!" negates everything up to the end of its group or of the filter:
//     !A & B is !(A & B), while !(A) & B is (!A) & B;
//   - tokens left over after the first complete expression are ignored, so
//     "A (B)" filters on B alone.
// The comparisons:
//   packet.addr, packet.command   ==, <> against a list of bytes
//   packet.direction              ==, <> against "in" or "out"
//   module.type                   ==, <> against a list of model names
//   packet.timestamp              all six, [pattern, digits]: compared part by
//                                 part (year, month, ...), not as instants
//   packet.byte                   all six, [index, value(, true: from the end)]:
//                                 the filter's value stands on the left,
//                                 the frame's byte on the right
// The operator is never mirrored: "5 == packet.addr" reads as "packet.addr == 5"
// and "[hi, 1030] < packet.timestamp" as "packet.timestamp < [hi, 1030]".
//
// A text that cannot be read gives a tree without root whose parse-ok flag
// is false; the reason is kept for tests but never shown.

#include "bus/Exception.h"
#include "bus/Utils.h"
#include "core/Enums.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

class TModules;
class TPacketLogEvent;

// Any reason a filter text is rejected.
class EFilterError : public Exception
{
public:
    using Exception::Exception;
};

// Reads the filter text one character at a time. Positions are 1-based.
class TBrdStringReader
{
public:
    explicit TBrdStringReader(QString text) : m_text(std::move(text)) {}

    // The character code at the position, -1 past the end.
    int Peek() const;
    // The same, moving on when it is not -1.
    int Read();
    int Position() const { return m_position; }

private:
    QString m_text;
    int m_position = 1;
};

class TToken
{
public:
    static constexpr std::uint8_t OpenGroup = 0;      // "("
    static constexpr std::uint8_t CloseGroup = 1;     // ")"
    static constexpr std::uint8_t Negation = 2;       // "!", text "NOT"
    static constexpr std::uint8_t BinaryOperator = 3; // "&" "AND", "|" "OR"
    static constexpr std::uint8_t Comparison = 4;     // any other run of characters
    static constexpr std::uint8_t End = 5;            // the end of the text

    TToken(std::uint8_t kind, QString text) : Kind(kind), Text(std::move(text)) {}
    // Reads the next token: blanks are skipped, a comparison runs up to the
    // next operator character (blanks inside and at its end stay).
    static TToken Read(TBrdStringReader &reader);
    static bool IsOperatorCharacter(int c);

    std::uint8_t Kind;
    QString Text;
};

class TTokenList;

class TTokenListEnumerator
{
public:
    explicit TTokenListEnumerator(const TTokenList &list) : m_list(list) {}
    bool MoveNext();
    // Raises EFilterError past the end.
    const TToken &Current() const;

private:
    const TTokenList &m_list;
    int m_index = -1;
};

// The tokens of one text, in order.
class TTokenList
{
public:
    void Add(TToken token) { m_tokens.push_back(std::move(token)); }
    int Count() const { return static_cast<int>(m_tokens.size()); }
    const TToken &Item(int index) const;
    TTokenListEnumerator GetEnumerator() const { return TTokenListEnumerator(*this); }

    // The same tokens in prefix order (each operator before its operands),
    // groups and the end token dropped. Raises EFilterError
    // "Parentheses do not match!" for unbalanced groups.
    TTokenList ToPrefix() const;

private:
    std::vector<TToken> m_tokens;
};

// Last in, first out; Pop and Top raise EFilterError on an empty stack.
class TStack
{
public:
    void Push(const TToken *token) { m_items.push_back(token); }
    const TToken *Pop();
    const TToken *Top() const;
    int Count() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<const TToken *> m_items;
};

// First in, first out; Dequeue and First raise EFilterError when empty.
class TQueue
{
public:
    void Enqueue(const TToken *token) { m_items.push_back(token); }
    const TToken *Dequeue();
    const TToken *First() const;
    int Count() const { return static_cast<int>(m_items.size()) - m_head; }
    const TToken *Item(int index) const { return m_items[static_cast<size_t>(m_head + index)]; }
    TQueue Reversed() const;

private:
    std::vector<const TToken *> m_items;
    int m_head = 0;
};

// The module type of every bus address, as the first module holding that
// address has it; -1 for an address no module uses. A snapshot: build it
// again when the modules change.
using TModuleTypeMap = std::array<std::int16_t, 256>;
TModuleTypeMap BuildModuleTypeMap(const TModules &modules);

// What one evaluation looks at. The caller creates and fills it.
struct TFilterContext
{
    const TPacketLogEvent *Event = nullptr;
    const TModules *Modules = nullptr;
    // When set, module.type reads it instead of searching Modules: a caller
    // that filters many entries at once builds it first.
    const TModuleTypeMap *ModuleTypes = nullptr;

    // The type of the module at Address, -1 when there is none.
    int ModuleTypeAt(std::uint8_t address) const;
};

// Operator codes of a comparison.
enum TFilterOperator : std::uint8_t { foEqual, foNotEqual, foLess, foLessEqual, foGreater, foGreaterEqual };

// One comparison.
class TBooleanEquation
{
public:
    // Splits ValueText into the arguments: a list may stand in brackets (both
    // or none, else "Malformed list"); the arguments are split at commas.
    TBooleanEquation(std::uint8_t op, const QString &valueText);
    virtual ~TBooleanEquation() = default;

    virtual bool Evaluate(const TFilterContext &context) const = 0;

    // Builds the comparison of one token text. Raises EFilterError.
    static std::unique_ptr<TBooleanEquation> FromText(const QString &text);

    std::uint8_t Operator() const { return m_operator; }
    const TStringArray &Arguments() const { return m_arguments; }

protected:
    void RequireEquality() const;

    std::uint8_t m_operator;
    TStringArray m_arguments;
};

class TBooleanAddressEquation : public TBooleanEquation
{
public:
    TBooleanAddressEquation(std::uint8_t op, const QString &valueText);
    bool Evaluate(const TFilterContext &context) const override;
    const TMyByteArray &Values() const { return m_values; }

private:
    TMyByteArray m_values;
};

class TBooleanCommandEquation : public TBooleanEquation
{
public:
    TBooleanCommandEquation(std::uint8_t op, const QString &valueText);
    bool Evaluate(const TFilterContext &context) const override;

private:
    TMyByteArray m_values;
};

class TBooleanDirectionEquation : public TBooleanEquation
{
public:
    TBooleanDirectionEquation(std::uint8_t op, const QString &valueText);
    bool Evaluate(const TFilterContext &context) const override;
    std::uint8_t Direction() const { return m_direction; }

private:
    std::uint8_t m_direction = 0;
};

class TBooleanModuleTypeEquation : public TBooleanEquation
{
public:
    TBooleanModuleTypeEquation(std::uint8_t op, const QString &valueText);
    bool Evaluate(const TFilterContext &context) const override;

private:
    std::bitset<ModuleTypeCount> m_types;
};

class TBooleanTimestampEquation : public TBooleanEquation
{
public:
    // Parts, as bits of Parts().
    enum : std::uint8_t { tpYear, tpMonth, tpDay, tpHour, tpMinutes, tpSeconds, tpMilliseconds };

    TBooleanTimestampEquation(std::uint8_t op, const QString &valueText);
    bool Evaluate(const TFilterContext &context) const override;
    std::uint8_t Parts() const { return m_parts; }
    const QDateTime &Reference() const { return m_reference; }

private:
    std::uint8_t m_parts = 0;
    std::array<int, 7> m_values{};
    QDateTime m_reference;
};

class TBooleanByteEquation : public TBooleanEquation
{
public:
    TBooleanByteEquation(std::uint8_t op, const QString &valueText);
    bool Evaluate(const TFilterContext &context) const override;

private:
    int m_index = 0;
    std::uint8_t m_value = 0;
    bool m_fromEnd = false;
};

// One node of the tree.
class TBooleanExpression
{
public:
    enum TKind : std::uint8_t { beComparison, beAnd, beOr, beNot };

    // Trees deeper than this are refused when read.
    static constexpr int MaxDepth = 1000;

    bool Evaluate(const TFilterContext &context) const;

    // Reads one expression from a prefix list whose enumerator has been moved
    // onto its first token. Raises EFilterError.
    static std::unique_ptr<TBooleanExpression> Parse(TTokenListEnumerator &tokens);

    TKind Kind = beComparison;
    std::unique_ptr<TBooleanExpression> Left; // the operand of a NOT
    std::unique_ptr<TBooleanExpression> Right;
    std::unique_ptr<TBooleanEquation> Equation; // leaves only
};

// A parsed filter.
class TBooleanExpressionTree
{
public:
    TBooleanExpressionTree(std::unique_ptr<TBooleanExpression> root, bool parseOk, QString error = {});

    bool HasRoot() const { return m_root != nullptr; }
    // With a root its value for the entry; without one the parse-ok flag.
    bool Evaluate(const TFilterContext &context);
    bool ParseOk() const { return m_parseOk; }
    // Why the text was rejected (developer English; never shown to the user).
    const QString &Error() const { return m_error; }
    const TBooleanExpression *Root() const { return m_root.get(); }

private:
    std::unique_ptr<TBooleanExpression> m_root;
    const TFilterContext *m_context = nullptr;
    bool m_parseOk;
    QString m_error;
};

// The tokens of one filter text.
class TLexer
{
public:
    explicit TLexer(const QString &text);

    const TTokenList &Tokens() const { return m_tokens; }
    // A new tree, the caller's. Never raises: a text that cannot be read
    // gives a tree without root and with the parse-ok flag false.
    std::unique_ptr<TBooleanExpressionTree> BuildTree() const;

private:
    TTokenList m_tokens;
};

// The filter of Text, built in one call.
std::unique_ptr<TBooleanExpressionTree> BuildFilter(const QString &text);
