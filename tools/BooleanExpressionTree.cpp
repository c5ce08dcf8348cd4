/*
 * Turns a filter text into a tree of comparisons and tests logged packets against it. TLexer cuts
 * the text into tokens, ToPrefix reorders them with a stack and a queue, and Parse builds the
 * nodes, where each comparison reads its operator and values once through FromText. Evaluation
 * then walks the tree with a TFilterContext that carries the logged event and, for module types, a
 * type map or the module list. Errors in the text are raised as exceptions below BuildTree, which
 * turns them into a tree without a root that matches nothing; a blank text matches every packet.
 */
#include "tools/BooleanExpressionTree.h"

#include "bus/PacketLog.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <QDate>
#include <QTime>
#include <limits>
#include <utility>

namespace {

// The field keywords, in the order they are looked for.
enum TField { fdAddress, fdCommand, fdDirection, fdModuleType, fdTimestamp, fdByte };
// Indexed by TField, so the enumeration and this table must keep the same order.
constexpr const char *FieldKeywords[] = {"packet.addr",      "packet.command",   "packet.direction",
                                         "module.type",      "packet.timestamp", "packet.byte"};

// The operators, in the order they are looked for, with their codes.
struct TOperatorText
{
    const char *Text;
    std::uint8_t Code;
};
// Longer operators come before the ones they contain. With ">" ahead of ">=", the text
// "packet.addr>=5" would be cut at ">" and leave "=5" as the value.
constexpr TOperatorText OperatorTexts[] = {
    {"==", foEqual}, {"<>", foNotEqual}, {">=", foGreaterEqual}, {">", foGreater}, {"<=", foLessEqual}, {"<", foLess},
};

// The letters of a time-stamp pattern: part, characters read, and the text
// of a second occurrence.
struct TTimestampLetter
{
    char Letter;
    int Width;
    const char *Repeated;
};
// The row number is also the bit in m_parts and the index in m_values, so the rows must stay in
// the order of the tp constants and of the entry array in Evaluate.
constexpr TTimestampLetter TimestampLetters[] = {
    {'y', 4, "Year already parsed"},    {'m', 2, "Month already parsed"},   {'d', 2, "Day already parsed"},
    {'h', 2, "Hour already parsed"},    {'i', 2, "Minutes already parsed"}, {'s', 2, "Seconds already parsed"},
    {'l', 3, "Milliseconds already parsed"},
};

// Reads ASCII digits only and gives -1 for the rest. It knows no base: the caller refuses "a" in a
// decimal number by comparing the digit with its base.
int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

[[noreturn]] void Fail(const char *text)
{
    throw EFilterError(QString::fromLatin1(text));
}

// The platform's integer syntax: an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x" or "0x". Values outside 32 bits are
// refused, not wrapped.
bool TryStrToInt(const QString &text, int &value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == QLatin1Char('0') && text[i + 1].toLower() == QLatin1Char('x')) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i].toLower() == QLatin1Char('x')) {
        base = 16;
        ++i;
    }
    // A sign or prefix with no digit after it, such as "-" or "$", is no number, and neither is an
    // empty text.
    if (i >= text.size())
        return false;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        // One more than the largest int is let through here because -2147483648 has that
        // magnitude; the check after the loop refuses it without the minus sign. Stopping at each
        // digit also keeps the 64-bit sum from overflowing on long texts.
        if (magnitude > qint64{std::numeric_limits<int>::max()} + 1)
            return false;
    }
    const qint64 result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return false;
    value = static_cast<int>(result);
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EFilterError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

template <typename T>
bool Compare(std::uint8_t op, T left, T right)
{
    switch (op) {
    case foEqual:
        return left == right;
    case foNotEqual:
        return left != right;
    case foLess:
        return left < right;
    case foLessEqual:
        return left <= right;
    case foGreater:
        return left > right;
    case foGreaterEqual:
        return left >= right;
    }
    return false;
}

TMyByteArray ReadBytes(const TStringArray &arguments)
{
    TMyByteArray bytes;
    for (const QString &argument : arguments) {
        int value = 0;
        // An empty argument does not convert, so a stray comma as in "[1,,2]" is an error and not
        // a zero.
        if (!TryStrToInt(argument, value) || value < 0 || value > 255)
            Fail("Not a byte");
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

bool InList(std::uint8_t op, const TMyByteArray &values, std::uint8_t value)
{
    // Comparing the two truths covers both operators: for the list 1, 2 and the value 3, "=="
    // gives false == true, so false, and "<>" gives false == false, so true. It relies on
    // RequireEquality having refused the other operators.
    return ByteInArray(value, values) == (op == foEqual);
}

std::unique_ptr<TBooleanEquation> CreateField(int field, std::uint8_t op, const QString &valueText)
{
    switch (field) {
    case fdAddress:
        return std::make_unique<TBooleanAddressEquation>(op, valueText);
    case fdCommand:
        return std::make_unique<TBooleanCommandEquation>(op, valueText);
    case fdDirection:
        return std::make_unique<TBooleanDirectionEquation>(op, valueText);
    case fdModuleType:
        return std::make_unique<TBooleanModuleTypeEquation>(op, valueText);
    case fdTimestamp:
        return std::make_unique<TBooleanTimestampEquation>(op, valueText);
    default:
        return std::make_unique<TBooleanByteEquation>(op, valueText);
    }
}

} // namespace

// Reader and tokens

int TBrdStringReader::Peek() const
{
    // Positions count from 1, and -1 marks the end. A character is a UTF-16 unit and never
    // negative, so the two cannot be confused.
    if (m_position < 1 || m_position > m_text.size())
        return -1;
    return m_text[m_position - 1].unicode();
}

int TBrdStringReader::Read()
{
    const int c = Peek();
    if (c != -1)
        ++m_position;
    return c;
}

bool TToken::IsOperatorCharacter(int c)
{
    return c == '(' || c == ')' || c == '!' || c == '&' || c == '|';
}

TToken TToken::Read(TBrdStringReader &reader)
{
    // Only leading spaces are dropped here. Spaces inside a comparison stay in the token until
    // FromText removes them.
    while (reader.Peek() == ' ')
        reader.Read();
    const int c = reader.Read();
    switch (c) {
    case -1:
        return TToken(End, QString());
    case '(':
        return TToken(OpenGroup, QStringLiteral("("));
    case ')':
        return TToken(CloseGroup, QStringLiteral(")"));
    case '!':
        return TToken(Negation, QStringLiteral("NOT"));
    case '&':
        return TToken(BinaryOperator, QStringLiteral("AND"));
    case '|':
        return TToken(BinaryOperator, QStringLiteral("OR"));
    default:
        break;
    }
    QString text(QChar(static_cast<char16_t>(c)));
    // A comparison runs up to the next operator character, so parentheses, "!", "&" and "|" cannot
    // be part of a value. Inequality is therefore written "<>".
    while (reader.Peek() != -1 && !IsOperatorCharacter(reader.Peek()))
        text.append(QChar(static_cast<char16_t>(reader.Read())));
    return TToken(Comparison, text);
}

bool TTokenListEnumerator::MoveNext()
{
    // Has to be called once before the first Current. The index stops at Count, so further calls
    // past the end stay harmless and return false.
    if (m_index < m_list.Count())
        ++m_index;
    return m_index < m_list.Count();
}

const TToken &TTokenListEnumerator::Current() const
{
    return m_list.Item(m_index);
}

const TToken &TTokenList::Item(int index) const
{
    if (index < 0 || index >= Count())
        Fail("List index out of bounds");
    return m_tokens[static_cast<size_t>(index)];
}

const TToken *TStack::Pop()
{
    // Top raises on an empty stack, before pop_back could be reached with nothing to remove.
    const TToken *top = Top();
    m_items.pop_back();
    return top;
}

const TToken *TStack::Top() const
{
    if (m_items.empty())
        Fail("Stack is empty");
    return m_items.back();
}

const TToken *TQueue::Dequeue()
{
    // First raises on an empty queue before the head moves. The entry itself is not erased, only
    // passed over.
    const TToken *first = First();
    ++m_head;
    return first;
}

const TToken *TQueue::First() const
{
    if (Count() <= 0)
        Fail("Queue is empty");
    return Item(0);
}

TQueue TQueue::Reversed() const
{
    TQueue reversed;
    for (int i = Count() - 1; i >= 0; --i)
        reversed.Enqueue(Item(i));
    return reversed;
}

// Writes the comparisons in order and each operator after its operands, then reverses the whole.
// "a & b" is queued as a, b, AND and becomes AND, b, a, so the operand written last comes first.
// No operator is popped for precedence, so a chain without parentheses groups to the right: "a & b
// | c" means a & (b | c).
TTokenList TTokenList::ToPrefix() const
{
    // Both containers hold pointers into m_tokens, which does not change while this method runs.
    TStack operators;
    TQueue output;
    int groups = 0;
    for (const TToken &token : m_tokens) {
        switch (token.Kind) {
        case TToken::OpenGroup:
            operators.Push(&token);
            ++groups;
            break;
        case TToken::CloseGroup:
            // Top raises on an empty stack: a close without its open.
            while (operators.Top()->Kind != TToken::OpenGroup)
                output.Enqueue(operators.Pop());
            operators.Pop();
            --groups;
            // A negation right before the group applies to the group.
            if (operators.Count() > 0 && operators.Top()->Kind == TToken::Negation)
                output.Enqueue(operators.Pop());
            break;
        case TToken::Negation:
        case TToken::BinaryOperator:
            operators.Push(&token);
            break;
        // A comparison needs no waiting: it goes straight to the output, while operators stay on
        // the stack until a group closes or the text ends.
        case TToken::Comparison:
            output.Enqueue(&token);
            break;
        // The End token is dropped here, so a text of spaces only yields an empty prefix list.
        default:
            break;
        }
    }
    // Tested before the stack is emptied, or an unclosed parenthesis would be queued as if it were
    // an operator. Surplus closing ones have already raised in the loop.
    if (groups != 0)
        Fail("Parentheses do not match!");
    while (operators.Count() > 0)
        output.Enqueue(operators.Pop());
    const TQueue prefix = output.Reversed();
    TTokenList result;
    for (int i = 0; i < prefix.Count(); ++i)
        result.Add(*prefix.Item(i));
    return result;
}

// Comparisons

TModuleTypeMap BuildModuleTypeMap(const TModules &modules)
{
    // Takes down the type at each of the 256 addresses, -1 for none, so that a later lookup is a
    // plain index and needs no module list.
    TModuleTypeMap map;
    for (int address = 0; address < 256; ++address) {
        const TModule *module = modules.FindByAddress(static_cast<std::uint8_t>(address));
        map[static_cast<size_t>(address)] = module ? static_cast<std::int16_t>(module->GetTypeId()) : std::int16_t{-1};
    }
    return map;
}

int TFilterContext::ModuleTypeAt(std::uint8_t address) const
{
    // The map wins when both sources are given. -1 means no module at the address or no source at
    // all, and no type matches it.
    if (ModuleTypes)
        return (*ModuleTypes)[address];
    if (!Modules)
        return -1;
    const TModule *module = Modules->FindByAddress(address);
    return module ? static_cast<int>(module->GetTypeId()) : -1;
}

TBooleanEquation::TBooleanEquation(std::uint8_t op, const QString &valueText) : m_operator(op)
{
    QString list = valueText;
    const bool opens = list.startsWith(QLatin1Char('['));
    const bool closes = list.endsWith(QLatin1Char(']'));
    // Brackets are optional but must come as a pair: "[1,2]" and "1,2" both give the arguments 1
    // and 2.
    if (opens != closes)
        Fail("Malformed list");
    if (opens)
        list = list.mid(1, list.size() - 2);
    // Keeping empty parts means even "[]" or a missing value gives one empty argument. Derived
    // constructors can thus use the first argument without testing for it.
    m_arguments = list.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// For the equations that test membership in a set, where an order such as "<" has no meaning.
void TBooleanEquation::RequireEquality() const
{
    if (m_operator != foEqual && m_operator != foNotEqual)
        Fail("Operator not supported");
}

std::unique_ptr<TBooleanEquation> TBooleanEquation::FromText(const QString &text)
{
    // Lower case and no spaces, so keywords, "in", "out", "true" and hexadecimal digits can be
    // written in either case and spaced freely.
    const QString plain = text.toLower().remove(QLatin1Char(' '));
    const TOperatorText *op = nullptr;
    qsizetype opAt = -1;
    for (const TOperatorText &candidate : OperatorTexts) {
        opAt = plain.indexOf(QLatin1String(candidate.Text));
        if (opAt >= 0) {
            op = &candidate;
            break;
        }
    }
    if (!op)
        Fail("Invalid literal");
    const qsizetype opLength = qstrlen(op->Text);

    std::unique_ptr<TBooleanEquation> equation;
    for (int field = fdAddress; field <= fdByte; ++field) {
        const qsizetype keywordAt = plain.indexOf(QLatin1String(FieldKeywords[field]));
        if (keywordAt < 0)
            continue;
        // The value may stand on either side of the operator. In "packet.addr == [1, $0A]" the
        // operator is at 11 after the spaces are gone, so the value is "[1,$0a]", the bytes 1 and
        // 10; in "5 == packet.addr" it is the text before the operator.
        const QString valueText = opAt < keywordAt ? plain.left(opAt) : plain.mid(opAt + opLength);
        equation = CreateField(field, op->Code, valueText);
    }
    if (!equation)
        Fail("Invalid literal");
    return equation;
}

TBooleanAddressEquation::TBooleanAddressEquation(std::uint8_t op, const QString &valueText)
    : TBooleanEquation(op, valueText)
{
    RequireEquality();
    m_values = ReadBytes(m_arguments);
}

bool TBooleanAddressEquation::Evaluate(const TFilterContext &context) const
{
    return InList(m_operator, m_values, context.Event->Packet.GetAddress());
}

TBooleanCommandEquation::TBooleanCommandEquation(std::uint8_t op, const QString &valueText)
    : TBooleanEquation(op, valueText)
{
    RequireEquality();
    m_values = ReadBytes(m_arguments);
}

bool TBooleanCommandEquation::Evaluate(const TFilterContext &context) const
{
    return InList(m_operator, m_values, context.Event->Packet.GetCommand());
}

TBooleanDirectionEquation::TBooleanDirectionEquation(std::uint8_t op, const QString &valueText)
    : TBooleanEquation(op, valueText)
{
    // One direction only: a list of two is refused along with the ordering operators.
    if ((m_operator != foEqual && m_operator != foNotEqual) || m_arguments.size() > 1)
        Fail("Operator not supported");
    if (m_arguments.front() == QLatin1String("in"))
        m_direction = TPacketLogEvent::Received;
    else if (m_arguments.front() == QLatin1String("out"))
        m_direction = TPacketLogEvent::Sent;
    else
        Fail("Invalid direction");
}

bool TBooleanDirectionEquation::Evaluate(const TFilterContext &context) const
{
    return (context.Event->Direction == m_direction) == (m_operator == foEqual);
}

TBooleanModuleTypeEquation::TBooleanModuleTypeEquation(std::uint8_t op, const QString &valueText)
    : TBooleanEquation(op, valueText)
{
    RequireEquality();
    for (const QString &name : m_arguments) {
        TModuleType type;
        if (!TryStrToModuleType(name, type))
            Fail("Module not found");
        m_types.set(type);
    }
}

bool TBooleanModuleTypeEquation::Evaluate(const TFilterContext &context) const
{
    const int type = context.ModuleTypeAt(context.Event->Packet.GetAddress());
    // The range test comes first because -1, an address without a known module, is no valid bit
    // number. Such a packet is outside the set, so it fails "==" and passes "<>".
    const bool inSet = type >= 0 && type < ModuleTypeCount && m_types.test(static_cast<size_t>(type));
    return inSet == (m_operator == foEqual);
}

// Takes two arguments, a pattern and its digits. "[ymd,20240315]" reads four characters for y and
// two each for m and d, giving 2024, 3 and 15 and an expected length of 8. A pattern character
// that is not in the table reads no digits, so "y-m-d" works with the same digits.
TBooleanTimestampEquation::TBooleanTimestampEquation(std::uint8_t op, const QString &valueText)
    : TBooleanEquation(op, valueText)
{
    if (m_arguments.size() != 2)
        Fail("Invalid arguments");
    const QString &pattern = m_arguments[0];
    const QString &digits = m_arguments[1];
    qsizetype next = 0;
    int expectedLength = 0;
    for (const QChar c : pattern) {
        for (int part = 0; part < static_cast<int>(std::size(TimestampLetters)); ++part) {
            const TTimestampLetter &letter = TimestampLetters[part];
            if (c != QLatin1Char(letter.Letter))
                continue;
            if (m_parts & (1u << part))
                Fail(letter.Repeated);
            // A field that runs past the digits reads what is left: short, or
            // empty, which does not convert.
            m_values[static_cast<size_t>(part)] = StrToInt(digits.mid(next, letter.Width));
            m_parts = static_cast<std::uint8_t>(m_parts | (1u << part));
            next += letter.Width;
            expectedLength += letter.Width;
        }
    }
    if (m_parts == 0)
        Fail("Nothing to compare to");
    // Catches digits left over after the pattern and a last field that was cut short but still
    // converted, such as "5" for a two-digit part.
    if (digits.size() != expectedLength)
        Fail("Invalid expected length - actual length");

    // Fills the parts the pattern leaves out, so that those given can be checked as a real date
    // and time. The year 2000 is a leap year and January has 31 days, so "[md,0229]" and "[d,31]"
    // pass.
    const auto valueOr = [this](int part, int absent) {
        return (m_parts & (1u << part)) ? m_values[static_cast<size_t>(part)] : absent;
    };
    const int year = valueOr(tpYear, 2000);
    const QDate date(year, valueOr(tpMonth, 1), valueOr(tpDay, 1));
    // Four characters can still spell the year 0, which is refused here along with days such as
    // February 30.
    if (year < 1 || year > 9999 || !date.isValid())
        throw EFilterError(QStringLiteral("Invalid argument to date encode"));
    const QTime time(valueOr(tpHour, 0), valueOr(tpMinutes, 0), valueOr(tpSeconds, 0), valueOr(tpMilliseconds, 0));
    if (!time.isValid())
        throw EFilterError(QStringLiteral("Invalid argument to time encode"));
    m_reference = QDateTime(date, time);
}

bool TBooleanTimestampEquation::Evaluate(const TFilterContext &context) const
{
    const QDate date = context.Event->Time.date();
    const QTime time = context.Event->Time.time();
    const int entry[7] = {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec()};
    // Each part the pattern named is compared on its own, and all of them must hold; the others
    // are ignored. "[hi,0930]" with "==" thus matches 9:30 on any day, whatever the seconds.
    for (int part = 0; part < 7; ++part)
        if ((m_parts & (1u << part)) && !Compare(m_operator, entry[part], m_values[static_cast<size_t>(part)]))
            return false;
    return true;
}

TBooleanByteEquation::TBooleanByteEquation(std::uint8_t op, const QString &valueText)
    : TBooleanEquation(op, valueText)
{
    if (m_arguments.size() < 2 || m_arguments.size() > 3)
        Fail("Invalid argument size");
    if (!TryStrToInt(m_arguments[0], m_index))
        Fail("Bytenumber is not a number");
    int value = 0;
    if (!TryStrToInt(m_arguments[1], value))
        Fail("Byten to compare is not a number");
    if (value < 0 || value > 255)
        Fail("Bytenumber is not a byte");
    m_value = static_cast<std::uint8_t>(value);
    // Anything but "true" as the third argument counts from the start of the frame, like leaving
    // it out.
    m_fromEnd = m_arguments.size() == 3 && m_arguments[2] == QLatin1String("true");
}

bool TBooleanByteEquation::Evaluate(const TFilterContext &context) const
{
    const TPacket &packet = context.Event->Packet;
    const int length = packet.GetFrameLength();
    // Frames differ in length, so this is decided per packet. A frame too short for the index does
    // not match, whichever operator is used.
    if (m_index < 0 || m_index >= length)
        return false;
    // Index 0 is the first byte, or the last one when counting from the end: in a frame of 9
    // bytes, index 1 from the end is 9 - 1 - 1 = 7.
    const int at = m_fromEnd ? length - 1 - m_index : m_index;
    return Compare(m_operator, m_value, packet.Frame()[static_cast<size_t>(at)]);
}

// Tree

bool TBooleanExpression::Evaluate(const TFilterContext &context) const
{
    // Recursion is bounded by the depth Parse allows. Left holds the operand written last, because
    // the prefix list is reversed, and it is evaluated first; Right is skipped when Left already
    // decides the result.
    switch (Kind) {
    case beComparison:
        return Equation->Evaluate(context);
    case beNot:
        return !Left->Evaluate(context);
    case beAnd:
        return Left->Evaluate(context) && Right->Evaluate(context);
    case beOr:
        return Left->Evaluate(context) || Right->Evaluate(context);
    }
    return false;
}

std::unique_ptr<TBooleanExpression> TBooleanExpression::Parse(TTokenListEnumerator &tokens)
{
    // The prefix list read with a stack of the operators still waiting for
    // operands, in place of one call per token: a pasted text of thousands of
    // "!" cannot exhaust the program's stack, and the tree stays shallow
    // enough to evaluate and free by recursion.
    struct TPending
    {
        TBooleanExpression *Node;
        // Operands still to be placed: 1 for a negation, 2 for AND and OR, counted down to 0.
        int Missing;
    };
    std::unique_ptr<TBooleanExpression> root;
    std::vector<TPending> pending;
    do {
        const TToken &token = tokens.Current(); // raises past the end of the list
        auto node = std::make_unique<TBooleanExpression>();
        int operands = 0;
        if (token.Kind == TToken::Comparison) {
            node->Kind = beComparison;
            node->Equation = TBooleanEquation::FromText(token.Text);
        } else if (token.Text == QLatin1String("NOT")) {
            node->Kind = beNot;
            operands = 1;
        } else if (token.Text == QLatin1String("AND") || token.Text == QLatin1String("OR")) {
            node->Kind = token.Text == QLatin1String("AND") ? beAnd : beOr;
            operands = 2;
        } else {
            Fail("Unexpected token");
        }
        tokens.MoveNext();

        // Taken before the node is moved. Moving the unique_ptr changes the owner, not the
        // address, so this pointer stays good for the pending entry.
        TBooleanExpression *placed = node.get();
        if (pending.empty()) {
            root = std::move(node);
        } else {
            // Left is filled first, then Right. The reference must not be used after the push_back
            // below, which can move the entries.
            TPending &parent = pending.back();
            (parent.Node->Left ? parent.Node->Right : parent.Node->Left) = std::move(node);
            --parent.Missing;
        }
        if (operands > 0) {
            // Only operators count towards the depth, since a comparison never waits for operands.
            if (static_cast<int>(pending.size()) >= MaxDepth)
                Fail("Expression nested too deeply");
            pending.push_back({placed, operands});
        }
        // An operator whose last operand is itself an operator stays pending beneath it with
        // nothing missing, and both leave together once the inner one is complete. The size of the
        // stack is therefore the depth of the tree, which the limit above depends on.
        while (!pending.empty() && pending.back().Missing == 0)
            pending.pop_back();
    } while (!pending.empty());
    return root;
}

TBooleanExpressionTree::TBooleanExpressionTree(std::unique_ptr<TBooleanExpression> root, bool parseOk, QString error)
    : m_root(std::move(root)), m_parseOk(parseOk), m_error(std::move(error))
{
}

bool TBooleanExpressionTree::Evaluate(const TFilterContext &context)
{
    m_context = &context;
    // Without a root the parse result decides: an empty filter lets every packet through, a failed
    // one lets none through.
    return m_root ? m_root->Evaluate(context) : m_parseOk;
}

TLexer::TLexer(const QString &text)
{
    // An empty text gives no tokens at all, not even End; BuildTree treats it like a text of
    // spaces.
    if (text.isEmpty())
        return;
    TBrdStringReader reader(text);
    for (;;) {
        TToken token = TToken::Read(reader);
        const bool end = token.Kind == TToken::End;
        m_tokens.Add(std::move(token));
        if (end)
            break;
    }
}

std::unique_ptr<TBooleanExpressionTree> TLexer::BuildTree() const
{
    // Nothing raised while reordering or parsing leaves this method: the caller gets a tree in
    // each case and finds the message in it after a failure.
    try {
        const TTokenList prefix = m_tokens.ToPrefix();
        if (prefix.Count() == 0)
            return std::make_unique<TBooleanExpressionTree>(nullptr, true);
        TTokenListEnumerator tokens = prefix.GetEnumerator();
        // Moves onto the first token, as Parse reads Current before it advances.
        tokens.MoveNext();
        return std::make_unique<TBooleanExpressionTree>(TBooleanExpression::Parse(tokens), true);
    } catch (const Exception &e) {
        return std::make_unique<TBooleanExpressionTree>(nullptr, false, e.Message());
    } catch (const std::exception &e) {
        return std::make_unique<TBooleanExpressionTree>(nullptr, false, QString::fromUtf8(e.what()));
    }
}

std::unique_ptr<TBooleanExpressionTree> BuildFilter(const QString &text)
{
    // The lexer is a temporary, gone when this returns, while the tree handed back belongs to the
    // caller.
    return TLexer(text).BuildTree();
}
