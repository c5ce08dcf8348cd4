// The project document: one XML element tree, read into a TXmlTree and
// written with QXmlStreamWriter through QSaveFile. Before the tree is
// built, one streaming pass refuses a document type declaration and nesting
// deeper than MaxProjectDepth, so that no file can make the reader expand
// entities without end or nest beyond what the program can walk.
//
// Value forms: text as it stands; hex4 (at least four upper-case digits);
// decimal; flag ("1"/"0"); boolean word ("True"/"False"); hex image (two
// digits per byte); bitmap hex (a BMP file as hex); enciphered (the stored
// string cipher under a key index).

#include "app/project/Project.h"
#include "app/project/XmlTree.h"

#include "app/services/UiServices.h"
#include "app/services/XmlShape.h"
#include "bus/Crypt32.h"
#include "bus/Diagnostics.h"
#include "bus/Utils.h"
#include "core/Layers.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleFileData.h"
#include "core/ModuleInfo.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"
#include "models/OledPicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <algorithm>
#include <array>
#include <limits>
#include <new>

namespace {

// Key indexes of the enciphered home-controller values.
constexpr int KeyDomaryUsername = 0;
// WriteConnection and ReadConnection must pass the same index for the same value. Renumbering
// these would make the values in files already written undecipherable.
constexpr int KeyDomaryPassword = 1;
constexpr int KeyDomaryHost = 2;
constexpr int KeyDomaryPort = 3;

// The highest palette number, not a count: TScratchFileData reports 31 + 1 = 32 palettes, so
// numbers 0 to 31 pass the check in ReadColorPalettes and 32 is refused.
constexpr int MaxPaletteNumber = 31;
constexpr int CalibrationInputs = ICalibrationFileData::InputCount;

// The per-model sections of a Module element, in writing order.
enum TSectionKind : int { skOledPages, skColorPalettes, skSensors, skEdgeLitOledPages };

// The types that carry each section, for keeping a section that no model
// class takes yet.
struct TSectionTypes
{
    TSectionKind Kind;
    std::initializer_list<TModuleType> Types;
};
// TypeHasSection indexes this table by section kind, so row n must describe the kind whose value
// is n. A type may stand in several rows: XEG4D carries both palettes and edge-lit pages. Rows 0
// and 3 share the element name OledPages, and no type stands in both.
const std::array<TSectionTypes, 4> SectionTypes{{
    {skOledPages, {XGL4D, XGL4H, XGL4E, XGL4E_2}},
    {skColorPalettes, {XEG1, XEG2, XEG4, XEG4D, XEG2M}},
    {skSensors, {XAI4}},
    {skEdgeLitOledPages, {XEG4D}},
}};
// Second-generation glass panels: touch_print_revision is required for them.
constexpr std::initializer_list<TModuleType> TouchPrintTypes = {XGL1_2, XGL2_2, XGL4_2, XGL4E_2, XGL4M_2};

bool Contains(std::initializer_list<TModuleType> types, TModuleType type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

bool TypeHasSection(TModuleType type, TSectionKind kind)
{
    return Contains(SectionTypes[kind].Types, type);
}

// The oled page's text slots in the order of the file.
const std::array<std::pair<const char *, int>, TOledPageFileData::TextCount> OledTextElements{{
    {"TextTopLeft", 6},
    {"TextTopCenter", 7},
    {"TextTopRight", 8},
    {"TextCenterLeft", 0},
    {"TextCenter", 1},
    {"TextCenterRight", 2},
    {"TextBottomLeft", 3},
    {"TextBottomCenter", 4},
    {"TextBottomRight", 5},
}};
// The position of a name here is the index of its picture in the page's Icons, so the order
// decides which picture ends up under which element.
const std::array<const char *, TOledPageFileData::IconCount> OledIconElements{
    "LcdTopLeft", "LcdTopRight", "LcdBottomLeft", "LcdBottomRight"};
const std::array<const char *, 3> EdgeLitTextElements{"TextLeft", "TextCenter", "TextRight"};
const std::array<const char *, 3> EdgeLitIconElements{"IconLeft", "IconCenter", "IconRight"};

QString Str(const char *text) { return QString::fromLatin1(text); }

// Being noreturn lets the callers use it as the failing branch of a function that returns a value,
// with no return of their own after it.
[[noreturn]] void Malformed(const QString &where, const QString &text, const char *what)
{
    throw EProjectFileError(QStringLiteral("Project file, %1: '%2' is not %3").arg(where, text, Str(what)));
}

[[noreturn]] void Missing(const QString &where)
{
    throw EProjectFileError(QStringLiteral("Project file, %1: the value is missing").arg(where));
}

// The limit is what the message quotes. Lists counted by position pass their number of entries,
// lists with a written number pass the highest number: 8 for eight oled pages, 31 for 32 palettes.
[[noreturn]] void TooMany(const QString &where, int limit)
{
    throw EProjectFileError(QStringLiteral("Project file, %1: list index out of bounds (%2 at most)").arg(where).arg(limit));
}

QString Where(const TXmlElement &element, const QString &attribute = {})
{
    QString text = element.TagName();
    if (!attribute.isEmpty())
        text += QStringLiteral(" attribute ") + attribute;
    return text + QStringLiteral(" (line %1)").arg(element.LineNumber());
}

// Leaves value alone on failure, so a caller may preset it. Blanks around the number are accepted,
// an empty text is not.
bool TryDecimal(const QString &text, qint32 &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    // Parsed as 64 bits so that the range can be tested before narrowing: 2147483648 parses here
    // but is refused below, as the largest qint32 is 2147483647.
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || t.isEmpty() || t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) || v < std::numeric_limits<qint32>::min()
        || v > std::numeric_limits<qint32>::max())
        return false;
    value = static_cast<qint32>(v);
    return true;
}

// For text that has no element of its own to point at, such as a port that was deciphered first;
// the caller supplies the place as words.
qint32 Decimal(const QString &text, const QString &where)
{
    qint32 value = 0;
    if (!TryDecimal(text, value))
        Malformed(where, text, "a decimal number");
    return value;
}

// Text of the element or of its named attribute; where it stands is
// worked out only for the message.
qint32 Decimal(const QString &text, const TXmlElement &element, const QString &attribute = {})
{
    qint32 value = 0;
    if (!TryDecimal(text, value))
        Malformed(Where(element, attribute), text, "a decimal number");
    return value;
}

qint32 RequiredDecimalAttribute(const TXmlElement &element, const QString &name)
{
    // A missing attribute gets its own message. One that is present but empty passes this test and
    // is then refused by Decimal as not being a number.
    if (!element.HasAttribute(name))
        Missing(Where(element, name));
    return Decimal(element.Attribute(name), element, name);
}

// One to eight hexadecimal digits; false for anything else.
bool TryHex(const QString &text, qint32 &value)
{
    // Eight digits fill exactly 32 bits, so the sum below cannot overflow. Value is written at the
    // very end, and a failure leaves the caller's preset in place, which ReadModule relies on for
    // build and serial.
    if (text.isEmpty() || text.size() > 8)
        return false;
    quint32 v = 0;
    for (QChar c : text) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return false;
        // For "1A" v goes 0, 1, then 1 * 16 + 10 = 26. "FFFFFFFF" fills all bits and becomes -1 in
        // the cast below, the same number Hex4 wrote it from.
        v = v * 16 + static_cast<quint32>(digit);
    }
    value = static_cast<qint32>(v);
    return true;
}

// A missing flag is false; a number is true when it is 1.
bool FlagAttribute(const TXmlElement &element, const QString &name)
{
    const QString text = element.Attribute(name);
    if (text.isEmpty())
        return false;
    // Exactly 1 counts as true, so "2" is false without an error, while a word such as "True" is
    // refused as not decimal. BooleanAttribute takes the words and treats any number but 0 as
    // true.
    return Decimal(text, element, name) == 1;
}

// The named attribute as a Boolean word or number.
bool BooleanAttribute(const TXmlElement &element, const QString &name)
{
    // A missing attribute yields an empty text, which is neither word nor number and ends in
    // Malformed. A caller for which the attribute is optional has to test HasAttribute first, as
    // ReadOledPages does.
    const QString text = element.Attribute(name);
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    qint32 value = 0;
    if (!TryDecimal(text, value))
        Malformed(Where(element, name), text, "a Boolean");
    return value != 0;
}

QString FlagText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

QString Hex4(int value)
{
    // The cast makes a negative value come out as its bit pattern instead of with a minus sign: -1
    // gives FFFFFFFF, which TryHex can read back. Four is the least width, not a limit: 26 gives
    // 001A and 0x12345 gives 12345.
    return QStringLiteral("%1").arg(static_cast<quint32>(value), 4, 16, QLatin1Char('0')).toUpper();
}

// Characters that XML 1.0 cannot carry, not even as references, are left
// out so that a written file always reads back.
QString XmlSafe(const QString &text)
{
    auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
               || (c >= 0x10000 && c <= 0x10FFFF);
    };
    // The first pass lets ordinary text return without being rebuilt. A surrogate sends the text
    // to the second pass even when it is half of a valid pair, since a single 16-bit unit cannot
    // show which character the pair stands for.
    bool clean = true;
    for (QChar c : text)
        if (c.isSurrogate() || !allowed(c.unicode())) {
            clean = false;
            break;
        }
    if (clean)
        return text;
    QString result;
    result.reserve(text.size());
    // Working on whole code points joins each surrogate pair into one character, which the last
    // range of the test admits. A lone surrogate arrives from toUcs4 as U+FFFD, which is allowed
    // too and so is written as the replacement character.
    for (char32_t c : text.toUcs4())
        if (allowed(c))
            result.append(QString::fromUcs4(&c, 1));
    return result;
}

void WriteText(QXmlStreamWriter &writer, const char *name, const QString &text)
{
    // An empty text still writes its element. On reading, ReadChildText treats an empty element
    // like a missing one, so both give the default.
    writer.writeTextElement(Str(name), XmlSafe(text));
}

// The elements of a list: the first one of the named kind and every element
// after it, whatever its name.
template <typename F>
int ForEachListElement(const TXmlElement &parent, const QString &firstName, F each)
{
    // The index counts visited elements, not elements of the given name. With children Note, Page,
    // Other, Page and the name Page, Note is passed over and the other three get 0, 1 and 2. A
    // parent without such a child leads to no call at all.
    int index = 0;
    for (TXmlElement e = parent.FirstChildElement(firstName); !e.IsNull(); e = e.NextSiblingElement())
        each(e, index++);
    return index;
}

// Holds the per-model data of a section that no model class takes, so that
// reading still checks it.
class TScratchFileData : public IOledPagesFileData,
                         public IColorPaletteRemarks,
                         public ICalibrationFileData,
                         public IEdgeLitOledPagesFileData,
                         public TModule
{
public:
    // The base module is set up with the real type of the module being read, so the readers work
    // on an object of that type.
    explicit TScratchFileData(TModuleType type) { Init(type); }
    // The counts matter although nothing is stored: the readers test their indexes against them,
    // so with 8 pages the ninth Page element raises an error here just as it would with a model.
    int GetOledPageCount() const override { return 8; }
    TOledPageFileData GetOledPageFileData(int) const override { return {}; }
    // The setters drop what they get. What counts is that the reader reached them without
    // throwing; the section itself is kept as an element copy by ReadModule.
    void SetOledPageFileData(int, const TOledPageFileData &) override {}
    int GetPaletteCount() const override { return MaxPaletteNumber + 1; }
    QString GetPaletteRemark(int) const override { return {}; }
    void SetPaletteRemark(int, const QString &) override {}
    bool HasReceivedCalibrationData() const override { return false; }
    bool GetCalibrationReceived(int, int) const override { return false; }
    std::int32_t GetCalibrationWord(int, int) const override { return 0; }
    void SetCalibrationWord(int, int, std::int32_t) override {}
    int GetEdgeLitPageCount() const override { return 8; }
    TEdgeLitPageFileData GetEdgeLitPageFileData(int) const override { return {}; }
    void SetEdgeLitPageFileData(int, const TEdgeLitPageFileData &) override {}
};

template <typename Interface>
bool Implements(const TModule &module)
{
    // Asks the object itself, not its type number, so a section moves to the model's own reading
    // and writing as soon as its class implements the interface.
    return dynamic_cast<const Interface *>(&module) != nullptr;
}

QString ModuleErrorText(const char *source, const TModule &module)
{
    // The source text must have been marked with QT_TRANSLATE_NOOP under this same context, or the
    // lookup finds no translation. %1 takes the type name and %2 the address.
    return QCoreApplication::translate("TProject", source)
        .arg(ModuleInfos[module.GetTypeId()].GetName(), AddressToStr(module.GetMainAddress()));
}

const char *const CorruptMemoryText = QT_TRANSLATE_NOOP(
    "TProject",
    "Votre fichier de projet est corrompu pour un module du type %1 à l'adresse %2.\r\n\r\nLa mémoire du module n'a PAS pu être lu.");
// Shown when decoding fails in ReadDocument, after the image text itself was accepted.
// CorruptMemoryText belongs to the earlier step in ReadModule, where the Memory or Snapshot text
// could not be taken over.
const char *const InvalidDataText = QT_TRANSLATE_NOOP(
    "TProject",
    "Un module de type %1 à l'adresse %2 contient des données non valables.\r\n\r\nCe module a été RÉINITIALISÉ vers la configuration d'usine.");

// Unlike the two texts above, %1 is the module's caption here, not its type name.
const char *const UnencodedText = QT_TRANSLATE_NOOP(
    "TProject", "Le module '%1' (adresse %2) n'a pas pu être encodé; sa dernière image valable a été enregistrée.");

} // namespace

// Supporting routines

namespace {

// The element's name and attributes, without its content.
TXmlElementCopy ShallowCopy(const TXmlElement &element)
{
    TXmlElementCopy copy;
    copy.Name = element.TagName();
    copy.Attributes = element.Attributes();
    // The document keeps no attribute order: the writer's order, then the
    // names it does not write in alphabetical order.
    static const QStringList known = {
        Str("build"), Str("address"), Str("type"), Str("serial"), Str("locked"), Str("layer"), Str("terminator"),
        Str("touch_print_revision"), Str("HasReceivedData"), Str("ForeColor"), Str("BackColor"), Str("Bold"),
        Str("HorizontalDivider"), Str("VerticalDivider"), Str("Number"), Str("Id"), Str("Index"), Str("Num"), Str("Size")};
    // An index of -1 marks a name that is not in the list. "type" (2) goes before "serial" (3),
    // and a listed name goes before an unlisted one. Two unlisted names are both -1, so they fall
    // through to the alphabetical comparison, which keeps the ordering consistent for the sort.
    std::sort(copy.Attributes.begin(), copy.Attributes.end(), [](const auto &a, const auto &b) {
        const qsizetype x = known.indexOf(a.first);
        const qsizetype y = known.indexOf(b.first);
        if (x != y)
            return x < 0 ? false : y < 0 ? true : x < y;
        return a.first < b.first;
    });
    return copy;
}

} // namespace

// A frame stays on the stack until its children are finished, then its copy moves into the frame
// below. For a with children b and c, a is pushed, b is pushed, finished and appended to a, then c
// likewise, and a is returned last. The children thus keep their document order.
TXmlElementCopy TXmlElementCopy::FromElement(const TXmlElement &element)
{
    // Depth first with a stack of its own: how deep a file nests is up to
    // the file, the call stack's depth is not.
    struct TFrame
    {
        TXmlElementCopy Copy;
        std::vector<TXmlElement> Children; // still to copy, the next one last
    };
    auto frame = [](const TXmlElement &e) {
        TFrame f{ShallowCopy(e), {}};
        // A copy's text is its own text nodes, CDATA sections among them:
        // written back as plain character data, they read the same.
        e.ForEachChild(
            [&f](const QString &text, bool) { f.Copy.Text += text; },
            [&f](const TXmlElement &child) { f.Children.push_back(child); });
        // Children are taken from the back, which is cheap for a vector; reversed, the back is the
        // first child in document order.
        std::reverse(f.Children.begin(), f.Children.end());
        return f;
    };
    std::vector<TFrame> stack;
    stack.push_back(frame(element));
    for (;;) {
        TFrame &top = stack.back();
        if (top.Children.empty()) {
            // The copy has to leave the frame before pop_back destroys it; from then on top refers
            // to nothing.
            TXmlElementCopy done = std::move(top.Copy);
            stack.pop_back();
            // With children present, the line breaks and indentation between them were collected
            // as text, and writing them back would add them to the writer's own indentation. An
            // element without children keeps its text exactly, blanks included.
            if (!done.Children.empty())
                done.Text = done.Text.trimmed();
            if (stack.empty())
                return done;
            stack.back().Copy.Children.push_back(std::move(done));
            continue;
        }
        // Taken by value, since the next line removes the entry from the vector.
        const TXmlElement child = top.Children.back();
        top.Children.pop_back();
        stack.push_back(frame(child)); // top is stale from here
    }
}

void TXmlElementCopy::Write(QXmlStreamWriter &writer) const
{
    auto start = [&writer](const TXmlElementCopy &element) {
        writer.writeStartElement(element.Name);
        for (const auto &[name, value] : element.Attributes)
            writer.writeAttribute(name, value);
        // The text goes out ahead of the child elements, wherever it stood among them in the file
        // it was read from.
        if (!element.Text.isEmpty())
            writer.writeCharacters(element.Text);
    };
    // Each element with the index of its next child to write.
    std::vector<std::pair<const TXmlElementCopy *, size_t>> stack;
    start(*this);
    stack.emplace_back(this, 0);
    while (!stack.empty()) {
        // Both names refer into the top entry of the stack. When next has reached the number of
        // children the element is closed, which for an element without children happens on its
        // first turn.
        auto &[element, next] = stack.back();
        if (next == element->Children.size()) {
            writer.writeEndElement();
            stack.pop_back();
            continue;
        }
        // The index is advanced before emplace_back, which may move the stack's entries and leave
        // element and next dangling. The child belongs to the copied tree, not to the stack, so
        // its address stays valid.
        const TXmlElementCopy &child = element->Children[next++];
        start(child);
        stack.emplace_back(&child, 0);
    }
}

bool TProject::HasChildNode(const TXmlElement &node, const QString &name)
{
    return !node.IsNull() && !node.FirstChildElement(name).IsNull();
}

// Gives the default in three cases: no node, no such child, or a child with empty text. A null
// node is allowed on purpose of the callers' chains, so a missing Customer element reads as empty
// fields.
QString TProject::ReadChildText(const TXmlElement &node, const QString &name, const QString &defaultValue)
{
    if (node.IsNull())
        return defaultValue;
    const TXmlElement child = node.FirstChildElement(name);
    if (child.IsNull())
        return defaultValue;
    const QString text = child.Text();
    return text.isEmpty() ? defaultValue : text;
}

TXmlElement TProject::FindChildByAttribute(const TXmlElement &node, const QString &attribute, const QString &value)
{
    // The comparison is by exact text, so Index="01" is not found when looking for "1". Of several
    // matches the first one wins, and a null element tells that there is none.
    for (TXmlElement e = node.FirstChildElement(); !e.IsNull(); e = e.NextSiblingElement())
        if (e.HasAttribute(attribute) && e.Attribute(attribute) == value)
            return e;
    return {};
}

QString TProject::BitmapToHex(const QImage &image)
{
    return BitmapToHexText(image);
}

QImage TProject::HexToBitmap(const QString &text)
{
    // The decoder's Exception becomes an EProjectFileError, so a bad picture is reported like the
    // other errors of the file. Other exception types pass through.
    try {
        return HexTextToBitmap(text);
    } catch (const Exception &) {
        throw EProjectFileError(QStringLiteral("Project file: an icon is not a valid bitmap"));
    }
}

// Connection

void TProject::WriteConnection(QXmlStreamWriter &writer, const TConnection &connection)
{
    // The element is written even when both groups below are left out. ReadConnection takes its
    // absence as the sign of the other layout and would look under Customer.
    writer.writeStartElement(QStringLiteral("Connection"));
    // The host decides for its whole group: without it the port, user name and password are not
    // written either.
    if (!connection.DomaryHost.isEmpty()) {
        WriteText(writer, "DomaryHost", EncryptString(connection.DomaryHost, KeyDomaryHost));
        WriteText(writer, "DomaryPort", EncryptString(QString::number(connection.DomaryPort), KeyDomaryPort));
        WriteText(writer, "DomaryUsername", EncryptString(connection.DomaryUsername, KeyDomaryUsername));
        WriteText(writer, "DomaryPassword", EncryptString(connection.DomaryPassword, KeyDomaryPassword));
    }
    if (!connection.NetworkHost.isEmpty()) {
        // Any type other than 0 is written as Brindo and reads back as 1. A generic connection
        // writes an empty NetworkHostname, whatever the connection holds.
        const bool brindo = connection.NetworkType != 0;
        WriteText(writer, "NetworkHost", connection.NetworkHost);
        WriteText(writer, "NetworkPort", QString::number(connection.NetworkPort));
        WriteText(writer, "NetworkType", brindo ? QStringLiteral("Brindo") : QStringLiteral("Generic"));
        WriteText(writer, "NetworkHostname", brindo ? connection.NetworkHostname : QString());
    }
    writer.writeEndElement();
}

void TProject::ReadConnection(const TXmlElement &root, TConnection &connection)
{
    // Shared by both layouts, which differ just in the parent element. The port is deciphered
    // first and then read as a number; when it is empty the connection keeps the port it had.
    auto readDomary = [&connection](const TXmlElement &from) {
        connection.DomaryHost = DecryptString(ReadChildText(from, Str("DomaryHost")), KeyDomaryHost);
        connection.DomaryUsername = DecryptString(ReadChildText(from, Str("DomaryUsername")), KeyDomaryUsername);
        connection.DomaryPassword = DecryptString(ReadChildText(from, Str("DomaryPassword")), KeyDomaryPassword);
        const QString port = DecryptString(ReadChildText(from, Str("DomaryPort")), KeyDomaryPort);
        if (!port.isEmpty())
            connection.DomaryPort = Decimal(port, Str("DomaryPort"));
    };
    const TXmlElement element = root.FirstChildElement(Str("Connection"));
    if (element.IsNull()) {
        // The older layout kept the home-controller values with the customer.
        readDomary(root.FirstChildElement(Str("Customer")));
        return;
    }
    // Each group is read when its host element is present. Otherwise its fields keep the values
    // the connection came with, which matches the writer leaving a group out when the host is
    // empty.
    if (HasChildNode(element, Str("DomaryHost")))
        readDomary(element);
    if (HasChildNode(element, Str("NetworkHost"))) {
        connection.NetworkHost = ReadChildText(element, Str("NetworkHost"));
        const QString port = ReadChildText(element, Str("NetworkPort"));
        if (!port.isEmpty())
            connection.NetworkPort = Decimal(port, Str("NetworkPort"));
        const QString type = ReadChildText(element, Str("NetworkType"));
        // The word is compared exactly, upper and lower case included. Anything else, a missing
        // type among it, gives type 0 and leaves NetworkHostname as it was.
        if (type == QLatin1String("Brindo")) {
            connection.NetworkType = 1;
            connection.NetworkHostname = ReadChildText(element, Str("NetworkHostname"));
        } else {
            connection.NetworkType = 0;
        }
    }
}

// OLED glass panel pages

void TProject::WriteOledPages(QXmlStreamWriter &writer, const TModule &module)
{
    // A module without the interface writes nothing, not even an empty section.
    auto *pages = dynamic_cast<const IOledPagesFileData *>(&module);
    if (!pages)
        return;
    writer.writeStartElement(Str("OledPages"));
    for (int i = 0; i < pages->GetOledPageCount(); ++i) {
        const TOledPageFileData page = pages->GetOledPageFileData(i);
        writer.writeStartElement(Str("Page"));
        writer.writeAttribute(Str("HasReceivedData"), page.HasReceivedData ? Str("True") : Str("False"));
        writer.writeAttribute(Str("ForeColor"), QString::number(page.ForeColor));
        writer.writeAttribute(Str("BackColor"), QString::number(page.BackColor));
        writer.writeAttribute(Str("Bold"), FlagText(page.Bold));
        writer.writeAttribute(Str("HorizontalDivider"), FlagText(page.HorizontalDivider));
        writer.writeAttribute(Str("VerticalDivider"), FlagText(page.VerticalDivider));
        // The slot number, not the row, selects the text: TextTopLeft, the first element written,
        // comes from Texts[6]. ReadOledPages uses the same table in the other direction, so the
        // two cannot drift apart.
        for (const auto &[name, slot] : OledTextElements)
            WriteText(writer, name, page.Texts[static_cast<size_t>(slot)]);
        for (size_t icon = 0; icon < OledIconElements.size(); ++icon)
            WriteText(writer, OledIconElements[icon], BitmapToHex(page.Icons[icon]));
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

void TProject::ReadOledPages(const TXmlElement &element, TModule &module)
{
    auto *pages = dynamic_cast<IOledPagesFileData *>(&module);
    const TXmlElement list = element.FirstChildElement(Str("OledPages"));
    // An absent or empty list leaves the module's pages as they are.
    if (!pages || list.FirstChildElement().IsNull())
        return;
    ForEachListElement(list, Str("Page"), [pages](const TXmlElement &e, int index) {
        // Tested before the page is fetched, so the model is never asked for an index beyond its
        // count. Fewer pages than the model has are accepted, and the remaining ones stay
        // unchanged.
        if (index >= pages->GetOledPageCount())
            TooMany(Where(e), pages->GetOledPageCount());
        // Starting from the module's own page keeps what the file does not give, such as an icon
        // whose element is empty. Texts are different: a missing text element clears the text.
        TOledPageFileData page = pages->GetOledPageFileData(index);
        // A file without this attribute falls back on the page's Visible value as the module holds
        // it at this moment.
        page.HasReceivedData = e.HasAttribute(Str("HasReceivedData"))
                                   ? BooleanAttribute(e, Str("HasReceivedData"))
                                   : page.Visible;
        page.ForeColor = RequiredDecimalAttribute(e, Str("ForeColor"));
        page.BackColor = RequiredDecimalAttribute(e, Str("BackColor"));
        page.Bold = FlagAttribute(e, Str("Bold"));
        page.HorizontalDivider = FlagAttribute(e, Str("HorizontalDivider"));
        page.VerticalDivider = FlagAttribute(e, Str("VerticalDivider"));
        for (const auto &[name, slot] : OledTextElements)
            page.Texts[static_cast<size_t>(slot)] = ReadChildText(e, Str(name));
        for (size_t icon = 0; icon < OledIconElements.size(); ++icon) {
            const QString hex = ReadChildText(e, Str(OledIconElements[icon]));
            if (!hex.isEmpty())
                page.Icons[icon] = HexToBitmap(hex);
        }
        // The page is handed over once it is complete; an error in one of its values leaves this
        // page of the module untouched.
        pages->SetOledPageFileData(index, page);
    });
}

// Palette remarks

void TProject::WriteColorPalettes(QXmlStreamWriter &writer, const TModule &module)
{
    auto *palette = dynamic_cast<const IColorPaletteRemarks *>(&module);
    if (!palette)
        return;
    writer.writeStartElement(Str("ColorPalettes"));
    // All palettes are written, those without a remark too, each with its number.
    for (int i = 0; i < palette->GetPaletteCount(); ++i) {
        writer.writeStartElement(Str("Color"));
        writer.writeAttribute(Str("Number"), QString::number(i));
        WriteText(writer, "Remark", palette->GetPaletteRemark(i));
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

void TProject::ReadColorPalettes(const TXmlElement &element, TModule &module)
{
    auto *palette = dynamic_cast<IColorPaletteRemarks *>(&module);
    const TXmlElement list = element.FirstChildElement(Str("ColorPalettes"));
    if (!palette || list.FirstChildElement().IsNull())
        return;
    ForEachListElement(list, Str("Color"), [palette](const TXmlElement &e, int) {
        // The number decides the palette, not the position, so the elements may come in any order
        // and with gaps. If a number occurs twice, its remark is set twice, in file order.
        const qint32 number = RequiredDecimalAttribute(e, Str("Number"));
        if (number < 0 || number >= palette->GetPaletteCount())
            TooMany(Where(e, Str("Number")), palette->GetPaletteCount() - 1);
        palette->SetPaletteRemark(number, ReadChildText(e, Str("Remark")));
    });
}

// Analog calibration words

void TProject::WriteSensors(QXmlStreamWriter &writer, const TModule &module)
{
    auto *calibration = dynamic_cast<const ICalibrationFileData *>(&module);
    // Without received data the section is left out entirely, and ReadSensors then leaves the
    // module's words alone.
    if (!calibration || !calibration->HasReceivedCalibrationData())
        return;
    writer.writeStartElement(Str("Sensors"));
    for (int input = 0; input < CalibrationInputs; ++input) {
        writer.writeStartElement(Str("Sensor"));
        writer.writeAttribute(Str("Id"), QString::number(input));
        for (int index = 0; index < ICalibrationFileData::WordCount; ++index) {
            writer.writeStartElement(Str("CalibrationData"));
            writer.writeAttribute(Str("Index"), QString::number(index));
            writer.writeCharacters(QString::number(calibration->GetCalibrationWord(input, index)));
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

void TProject::ReadSensors(const TXmlElement &element, TModule &module)
{
    auto *calibration = dynamic_cast<ICalibrationFileData *>(&module);
    const TXmlElement list = element.FirstChildElement(Str("Sensors"));
    if (!calibration || list.FirstChildElement().IsNull())
        return;
    // Each child is taken as a sensor whatever its name. Its Id selects the input, so inputs may
    // be absent or out of order.
    for (TXmlElement sensor = list.FirstChildElement(); !sensor.IsNull(); sensor = sensor.NextSiblingElement()) {
        const qint32 input = RequiredDecimalAttribute(sensor, Str("Id"));
        if (input < 0 || input >= CalibrationInputs)
            TooMany(Where(sensor, Str("Id")), CalibrationInputs - 1);
        for (int index = 0; index < ICalibrationFileData::WordCount; ++index) {
            // Words are looked up by their Index attribute, so their order within the sensor is
            // free. A sensor that is present must hold the full set: one missing word stops the
            // reading with the sensor's line and the word's index.
            const TXmlElement word = FindChildByAttribute(sensor, Str("Index"), QString::number(index));
            if (word.IsNull())
                Missing(Where(sensor) + QStringLiteral(", CalibrationData %1").arg(index));
            calibration->SetCalibrationWord(input, index, Decimal(word.Text(), word));
        }
    }
}

// Touch print revision

void TProject::WriteTouchPrintRevision(QXmlStreamWriter &writer, const TModule &module)
{
    // This adds to the start tag still open in the writer, so it has to run before the first child
    // element of the module is written.
    if (auto *touch = dynamic_cast<const ICapParameters *>(&module))
        writer.writeAttribute(Str("touch_print_revision"), QString::number(touch->GetTouchPrintRevision()));
}

void TProject::ReadTouchPrintRevision(const TXmlElement &element, TModule &module)
{
    const QString name = Str("touch_print_revision");
    const qint32 value = RequiredDecimalAttribute(element, name);
    // Checked before the cast to one byte, which would otherwise turn 256 into 0 without notice.
    if (value < 0 || value > 255)
        Malformed(Where(element, name), element.Attribute(name), "a revision (0 to 255)");
    // The value has been checked even if the module cannot take it. In that case ReadModule keeps
    // the attribute's text for the next save.
    if (auto *touch = dynamic_cast<ITouchPrintRevisionFileData *>(&module))
        touch->SetTouchPrintRevision(static_cast<std::uint8_t>(value));
}

// Edge-lit OLED pages

void TProject::WriteEdgeLitOledPages(QXmlStreamWriter &writer, const TModule &module)
{
    auto *pages = dynamic_cast<const IEdgeLitOledPagesFileData *>(&module);
    if (!pages)
        return;
    // The same element name as in WriteOledPages, though with other contents. The module's
    // interface, or failing that its type, tells which of the two is meant.
    writer.writeStartElement(Str("OledPages"));
    for (int i = 0; i < pages->GetEdgeLitPageCount(); ++i) {
        const TEdgeLitPageFileData page = pages->GetEdgeLitPageFileData(i);
        writer.writeStartElement(Str("Page"));
        writer.writeAttribute(Str("Num"), QString::number(i));
        writer.writeAttribute(Str("Bold"), FlagText(page.Bold));
        writer.writeAttribute(Str("Size"), QString::number(page.FontSize));
        for (int j = 0; j < TEdgeLitPageFileData::LineCount; ++j) {
            const TEdgeLitLineFileData &line = page.Lines[static_cast<size_t>(j)];
            writer.writeStartElement(Str("Line"));
            writer.writeAttribute(Str("Num"), QString::number(j));
            for (size_t k = 0; k < EdgeLitTextElements.size(); ++k)
                WriteText(writer, EdgeLitTextElements[k], line.Texts[k]);
            for (size_t k = 0; k < EdgeLitIconElements.size(); ++k)
                WriteText(writer, EdgeLitIconElements[k], BitmapToHex(line.Icons[k]));
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

void TProject::ReadEdgeLitOledPages(const TXmlElement &element, TModule &module)
{
    auto *pages = dynamic_cast<IEdgeLitOledPagesFileData *>(&module);
    const TXmlElement list = element.FirstChildElement(Str("OledPages"));
    if (!pages || list.FirstChildElement().IsNull())
        return;
    // Pages and lines are placed by their position in the file. The Num attributes that the writer
    // adds are not consulted.
    ForEachListElement(list, Str("Page"), [pages](const TXmlElement &e, int index) {
        if (index >= pages->GetEdgeLitPageCount())
            TooMany(Where(e), pages->GetEdgeLitPageCount());
        TEdgeLitPageFileData page = pages->GetEdgeLitPageFileData(index);
        page.Bold = FlagAttribute(e, Str("Bold"));
        const qint32 size = RequiredDecimalAttribute(e, Str("Size"));
        // A size of 0 stands for the default size; other numbers are taken over as they are.
        page.FontSize = size == 0 ? TEdgeLitPageFileData::DefaultFontSize : size;
        // The lines go into the local page, so an error in any of them leaves this page of the
        // module as it was. Lines the file does not have keep their present contents.
        ForEachListElement(e, Str("Line"), [&page](const TXmlElement &l, int j) {
            if (j >= TEdgeLitPageFileData::LineCount)
                TooMany(Where(l), TEdgeLitPageFileData::LineCount);
            TEdgeLitLineFileData &line = page.Lines[static_cast<size_t>(j)];
            for (size_t k = 0; k < EdgeLitTextElements.size(); ++k)
                line.Texts[k] = ReadChildText(l, Str(EdgeLitTextElements[k]));
            for (size_t k = 0; k < EdgeLitIconElements.size(); ++k) {
                const QString hex = ReadChildText(l, Str(EdgeLitIconElements[k]));
                if (!hex.isEmpty())
                    line.Icons[k] = HexToBitmap(hex);
            }
        });
        pages->SetEdgeLitPageFileData(index, page);
    });
}

// Writing

void TProject::WriteToFile()
{
    // QSaveFile writes to a temporary file and replaces the target in commit. If WriteToDevice
    // throws, the object is destroyed without a commit and the previous project file stays in
    // place.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write the project file %1: %2")
                            .arg(QDir::toNativeSeparators(m_fileName), file.errorString()));
    WriteToDevice(file);
    // Commit also fails when an earlier write to the file failed, so this test covers the whole
    // save.
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write the project file %1: %2")
                            .arg(QDir::toNativeSeparators(m_fileName), file.errorString()));
}

void TProject::WriteToDevice(QIODevice &device)
{
    // WriteModule adds to this list, so it is emptied here to hold the modules of this save alone.
    m_unencoded.clear();
    // The document is built in memory and handed over in one piece. An exception while modules are
    // being written reaches the caller before the device has received a byte.
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    // No XML declaration is written. The bytes are UTF-8, which XML assumes when none is present.
    writer.writeStartElement(Str("Project"));

    writer.writeStartElement(Str("Settings"));
    WriteText(writer, "Name", m_name);
    WriteText(writer, "Comments", m_comments);
    WriteText(writer, "DateModified", m_dateModified);
    WriteText(writer, "Version", m_version);
    writer.writeEndElement();

    // ReadDocument goes through the same pairs with the same element names. A new contact field
    // has to be added in both places, or it is lost on the next load.
    for (const auto &[name, contact] : {std::pair{"Customer", &m_customer}, std::pair{"Installer", &m_installer}}) {
        writer.writeStartElement(Str(name));
        WriteText(writer, "Name", contact->Name);
        WriteText(writer, "Address", contact->Address);
        WriteText(writer, "City", contact->City);
        WriteText(writer, "Zip", contact->Zip);
        WriteText(writer, "Phone", contact->Phone);
        WriteText(writer, "Fax", contact->Fax);
        WriteText(writer, "Email", contact->Email);
        WriteText(writer, "Email2", contact->Email2);
        WriteText(writer, "Country", contact->Country);
        writer.writeEndElement();
    }

    WriteConnection(writer, m_connection);

    writer.writeStartElement(Str("Modules"));
    for (TModule *module : Modules())
        WriteModule(writer, *module);
    // Modules of unknown type follow the known ones, so they move to the end of the list when a
    // file that had them in between is saved again.
    for (const TXmlElementCopy &kept : m_keptModules)
        kept.Write(writer);
    writer.writeEndElement();

    writer.writeStartElement(Str("Layers"));
    for (int i = 0; i < Layers().GetCount(); ++i)
        WriteText(writer, "Layer", Layers().GetItem(i)->GetName());
    writer.writeEndElement();

    writer.writeEndElement();
    // The writer starts its first element on a new line.
    if (bytes.startsWith('\n'))
        bytes.remove(0, 1);
    bytes.append('\n');
    // A short write counts as a failure as much as the -1 of a plain error.
    if (device.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot write the project: %1").arg(device.errorString()));
}

void TProject::WriteModule(QXmlStreamWriter &writer, TModule &module)
{
    // Null when nothing was kept for this module, hence the tests of kept further down.
    const TKeptModuleData *kept = KeptData(&module);
    writer.writeStartElement(QStringLiteral("Module"));
    // The attributes come first as a group: once Caption is written, the start tag is closed and
    // no further attribute can be added to the module.
    writer.writeAttribute(QStringLiteral("build"), Hex4(module.GetBuild()));
    writer.writeAttribute(QStringLiteral("address"), module.Addresses().GetText());
    writer.writeAttribute(QStringLiteral("type"), ModuleInfos[module.GetTypeId()].GetName());
    writer.writeAttribute(QStringLiteral("serial"), Hex4(module.GetSerial()));
    writer.writeAttribute(QStringLiteral("locked"), FlagText(module.GetWriteProtected()));
    writer.writeAttribute(QStringLiteral("layer"), QString::number(module.GetLayer()));
    writer.writeAttribute(QStringLiteral("terminator"), FlagText(module.GetTerminator()));
    if (Implements<ICapParameters>(module))
        WriteTouchPrintRevision(writer, module);
    else if (kept && !kept->TouchPrintRevision.isEmpty())
        writer.writeAttribute(QStringLiteral("touch_print_revision"), kept->TouchPrintRevision);
    WriteText(writer, "Caption", module.GetCaption());
    WriteText(writer, "Remark", module.GetRemark());
    try {
        // Encodes the module's settings into its memory image. It has to come before the Memory
        // and Snapshot texts are taken, or the file would hold the image from before the latest
        // changes.
        module.SaveToMemory();
    } catch (const std::bad_alloc &) {
        // bad_alloc derives from std::exception, so without this clause running out of memory
        // would be recorded as an encoding failure of one module and the save would go on.
        throw;
    } catch (const std::exception &error) {
        // The encode gave the image its old bytes back: the module's last
        // good image goes into the file, and the rest of the project too.
        qCWarning(lcDebugOutput) << "Encoding a module for the project file failed:" << error.what();
        m_unencoded << QCoreApplication::translate("TProject", UnencodedText)
                           .arg(module.GetCaption(), AddressToStr(module.GetMainAddress()));
    }
    writer.writeTextElement(QStringLiteral("Memory"), module.Memory().GetMemoryText());
    writer.writeTextElement(QStringLiteral("Snapshot"), module.Memory().GetSnapshotText());

    using TWriter = void (*)(QXmlStreamWriter &, const TModule &);
    using TTest = bool (*)(const TModule &);
    // The position in this array is the section's TSectionKind and also the key under which
    // ReadModule stored a kept section. Both arrays and the enum must keep the same order:
    // calibration data kept under 2 is looked up under 2 here.
    const std::array<std::pair<TWriter, TTest>, 4> sections{{
        {&TProject::WriteOledPages, &Implements<IOledPagesFileData>},
        {&TProject::WriteColorPalettes, &Implements<IColorPaletteRemarks>},
        {&TProject::WriteSensors, &Implements<ICalibrationFileData>},
        {&TProject::WriteEdgeLitOledPages, &Implements<IEdgeLitOledPagesFileData>},
    }};
    for (size_t kind = 0; kind < sections.size(); ++kind) {
        // What the model holds takes precedence. The kept copy is written when the model has no
        // interface for the section, so a section does not appear twice.
        if (sections[kind].second(module))
            sections[kind].first(writer, module);
        else if (kept)
            if (const auto it = kept->Sections.find(static_cast<int>(kind)); it != kept->Sections.end())
                it->second.Write(writer);
    }
    writer.writeEndElement();
}

// Reading

void TProject::CheckDocumentShape(const QByteArray &bytes)
{
    // Most files are plainly fine, and a quick scan tells so; the others get
    // the full streaming pass and its exact reason. A document that is not
    // well-formed is still refused before anything changes: by the parse
    // that precedes any reading (ParseDocument).
    if (XmlShapeIsPlain(bytes, MaxProjectDepth))
        return;
    const TXmlShape shape = CheckXmlShape(bytes, MaxProjectDepth, true);
    switch (shape.Problem) {
    case TXmlShapeProblem::None:
        // Reached when the quick scan could not vouch for the document but the full pass finds
        // nothing wrong with it; the file is then accepted.
        return;
    case TXmlShapeProblem::DocumentType:
        throw EProjectFileError(
            QStringLiteral("The project file holds a document type declaration (line %1), which no project file has")
                .arg(shape.Line));
    case TXmlShapeProblem::TooDeep:
        throw EProjectFileError(QStringLiteral("The project file nests its elements more than %1 levels deep (line %2)")
                                    .arg(MaxProjectDepth)
                                    .arg(shape.Line));
    case TXmlShapeProblem::PrematureEnd:
    case TXmlShapeProblem::Malformed:
        // Both kinds share the message below, which carries the reader's own error text with line
        // and column.
        break;
    }
    throw EProjectFileError(QStringLiteral("The project file is not well-formed XML (line %1, column %2): %3")
                                .arg(shape.Line)
                                .arg(shape.Column)
                                .arg(shape.Error));
}

void TProject::ReadFromBytes(const QByteArray &bytes)
{
    // Must stay ahead of the parse, because entities would be expanded and deep nesting built up
    // while the tree is being read.
    CheckDocumentShape(bytes);
    // The tree is complete before ReadDocument touches a member, so a file that cannot be parsed
    // leaves the project as it was. Errors found later, in the values, can come after some members
    // have already changed.
    ReadDocument(ParseDocument(bytes));
}

TXmlTree TProject::ParseDocument(const QByteArray &bytes)
{
    TXmlTree document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.Read(bytes, &message, &line, &column))
        throw EProjectFileError(
            QStringLiteral("The project file is not well-formed XML (line %1, column %2): %3").arg(line).arg(column).arg(message));
    return document;
}

void TProject::ReadDocument(const TXmlTree &document)
{
    const TXmlElement root = document.DocumentElement();

    // A missing Settings element is no error: ReadChildText accepts the null element, and the
    // fields become empty.
    const TXmlElement settings = root.FirstChildElement(Str("Settings"));
    m_name = ReadChildText(settings, Str("Name"));
    m_comments = ReadChildText(settings, Str("Comments"));
    m_version = ReadChildText(settings, Str("Version"));
    m_dateModified = ReadChildText(settings, Str("DateModified"));

    for (const auto &[name, contact] : {std::pair{"Customer", &m_customer}, std::pair{"Installer", &m_installer}}) {
        const TXmlElement e = root.FirstChildElement(Str(name));
        contact->Name = ReadChildText(e, Str("Name"));
        contact->Address = ReadChildText(e, Str("Address"));
        contact->City = ReadChildText(e, Str("City"));
        contact->Zip = ReadChildText(e, Str("Zip"));
        contact->Phone = ReadChildText(e, Str("Phone"));
        contact->Fax = ReadChildText(e, Str("Fax"));
        contact->Email = ReadChildText(e, Str("Email"));
        contact->Email2 = ReadChildText(e, Str("Email2"));
        contact->Country = ReadChildText(e, Str("Country"));
    }

    ReadConnection(root, m_connection);

    Layers().Clear();
    Layers().BeginUpdate();
    try {
        ForEachListElement(root.FirstChildElement(Str("Layers")), Str("Layer"),
                           [this](const TXmlElement &e, int) { Layers().Add(e.Text()); });
    } catch (...) {
        // EndUpdate has to follow BeginUpdate on the failing path too, or the list would stay in
        // its updating state after the exception.
        Layers().EndUpdate();
        throw;
    }
    Layers().EndUpdate();

    ForEachListElement(root.FirstChildElement(Str("Modules")), Str("Module"),
                       [this](const TXmlElement &e, int) { ReadModule(e); });

    // Decoding only now: actions refer to channels of other modules.
    for (TModule *module : Modules()) {
        // One try for each module: a module that cannot be decoded is reset and reported, and the
        // loop goes on with the next one.
        try {
            module->LoadFromMemory();
        } catch (const std::exception &) {
            module->ResetToDefaults();
            ShowErrorMessage(ModuleErrorText(InvalidDataText, *module));
        }
    }
}

// The module is filled while a local unique_ptr owns it and joins the project in the last line. An
// exception on the way destroys it, so the list of modules never receives one that is half read.
void TProject::ReadModule(const TXmlElement &element)
{
    const QString typeName = QStringLiteral("type");
    if (!element.HasAttribute(typeName))
        Missing(Where(element, typeName));
    TModuleType type{};
    std::unique_ptr<TModule> module;
    // Two cases leave the pointer null: a type name that is not known, and a known type for which
    // the factory makes no module. Both are kept as elements.
    if (TryStrToModuleType(element.Attribute(typeName), type))
        module = TModuleFactory::CreateModule(type);
    if (!module) {
        // Kept as read, so a later save does not lose it.
        m_keptModules.push_back(TXmlElementCopy::FromElement(element));
        return;
    }

    module->SetCaption(ReadChildText(element, QStringLiteral("Caption")));
    QString remark = ReadChildText(element, QStringLiteral("Remark"));
    // XML parsers turn each CR LF in text into a single LF, so the line ends are restored here:
    // "a", LF, "b" becomes "a", CR, LF, "b".
    module->SetRemark(remark.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));

    // This tests presence alone and does so before any of the three is used. What the values hold
    // is judged below, strictly for the address and leniently for the other two.
    for (QStringView required : {u"address", u"build", u"serial"})
        if (!element.HasAttribute(required))
            Missing(Where(element, required.toString()));
    try {
        module->Addresses().SetText(element.Attribute(QStringLiteral("address")));
    } catch (const Exception &error) {
        // The address parser knows nothing of the file, so its message is wrapped with the element
        // and line it came from.
        throw EProjectFileError(QStringLiteral("Project file, %1: %2").arg(Where(element, QStringLiteral("address")), error.Message()));
    }
    // Preset with the module's own build, which TryHex leaves alone on failure. An unreadable
    // build, say "xyz", therefore keeps that value and does not stop the reading; the serial works
    // the same way.
    qint32 value = module->GetBuild();
    TryHex(element.Attribute(QStringLiteral("build")), value);
    module->SetBuild(value);
    value = module->GetSerial();
    TryHex(element.Attribute(QStringLiteral("serial")), value);
    module->SetSerial(value);
    module->SetWriteProtected(FlagAttribute(element, QStringLiteral("locked")));
    // A missing terminator or layer leaves the module's own setting, whereas a missing locked
    // attribute above explicitly sets the protection to false.
    if (element.HasAttribute(QStringLiteral("terminator")))
        module->SetTerminator(FlagAttribute(element, QStringLiteral("terminator")));
    if (element.HasAttribute(QStringLiteral("layer")))
        module->SetLayer(RequiredDecimalAttribute(element, QStringLiteral("layer")));

    try {
        module->Memory().SetMemoryText(ReadChildText(element, QStringLiteral("Memory")));
        module->Memory().SetSnapshotText(ReadChildText(element, QStringLiteral("Snapshot")));
    } catch (const std::exception &) {
        // A damaged image does not end the reading: the module goes back to its defaults, the user
        // is told, and the module still joins the project and is decoded with the others later.
        module->ResetToDefaults();
        ShowErrorMessage(ModuleErrorText(CorruptMemoryText, *module));
    }

    if (Contains(TouchPrintTypes, type)) {
        // Throws when the attribute is missing, but just for the types listed; other types are not
        // asked for it.
        ReadTouchPrintRevision(element, *module);
        // Kept as text, so that WriteModule puts back exactly what was read.
        if (!Implements<ITouchPrintRevisionFileData>(*module))
            KeepFor(module.get()).TouchPrintRevision = element.Attribute(QStringLiteral("touch_print_revision"));
    }

    using TReader = void (*)(const TXmlElement &, TModule &);
    using TTest = bool (*)(const TModule &);
    // The order follows TSectionKind, as in WriteModule; the index serves below as the kind and as
    // the key of the kept section.
    const std::array<std::tuple<TReader, TTest, const char *>, 4> sections{{
        {&TProject::ReadOledPages, &Implements<IOledPagesFileData>, "OledPages"},
        {&TProject::ReadColorPalettes, &Implements<IColorPaletteRemarks>, "ColorPalettes"},
        {&TProject::ReadSensors, &Implements<ICalibrationFileData>, "Sensors"},
        {&TProject::ReadEdgeLitOledPages, &Implements<IEdgeLitOledPagesFileData>, "OledPages"},
    }};
    for (size_t kind = 0; kind < sections.size(); ++kind) {
        const auto &[read, implements, name] = sections[kind];
        // Three cases: a model with the interface reads the section itself; a type that should
        // carry it but has no interface gets it checked and kept; for any other type the section
        // is ignored and will not be in the next saved file.
        if (implements(*module)) {
            read(element, *module);
        } else if (TypeHasSection(type, static_cast<TSectionKind>(kind))) {
            const TXmlElement section = element.FirstChildElement(Str(name));
            // A section that is absent is no error here, and nothing is kept for it.
            if (section.IsNull())
                continue;
            // Checked as a model would read it, then kept as it stands.
            TScratchFileData scratch(type);
            // Runs the same reader as for a real model, so a Page without ForeColor, for example,
            // is refused now instead of being carried along into later files.
            read(element, scratch);
            KeepFor(module.get()).Sections[static_cast<int>(kind)] = TXmlElementCopy::FromElement(section);
        }
    }

    // From here on the module list owns the module.
    Modules().Add(module.release());
}
