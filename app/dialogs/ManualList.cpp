/*
 * Turns the XML manual list into the tree the manuals window shows, and works out which address or
 * file each language opens. ParseManualList yields the document, and AddLocalGuides can add the
 * guides installed with the program to it. BuildManualTree then copies what the filter lets
 * through into TManualNode objects, with AddXmlNode calling itself for nested categories.
 * LanguageEntries is used later, for one manual at a time, and picks local copies through
 * ManualTarget when offline. Nothing is kept between calls; the state is in the document and tree
 * of the caller.
 */
#include "app/dialogs/ManualList.h"

#include "app/services/XmlShape.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <array>

namespace {

const QString ItemTag = QStringLiteral("item");
const QString CategoryTag = QStringLiteral("category");
const QString GeneralGuidesName = QStringLiteral("General guides");

// The guides installed with the program.
const QString IconsGuide = QStringLiteral("guide_xgl4e_01_lcd_icons.html");

// One language's pair of action guides and the attribute its address goes into.
struct TActionGuide
{
    const char *UrlAttribute;
    const char *ByModule;     // the file the item opens
    const char *Descriptions; // must be there too
};

// AddLocalGuides keeps its addresses in an array of the same size and order, so index i means the
// same language in both.
constexpr std::array<TActionGuide, 3> ActionGuides = {{
    {"url-en", "guide_brindo_actions_by_module_en.html", "guide_brindo_actions_descriptions_en.html"},
    {"url-fr", "guide_brindo_actions_by_module_fr.html", "guide_brindo_actions_descriptions_fr.html"},
    {"url-nl", "guide_brindo_actions_by_module_nl.html", "guide_brindo_actions_descriptions_nl.html"},
}};

// The order of the language menu, by program language.
constexpr std::array<std::array<TManualLanguage, 3>, 3> MenuOrders = {{
    {TManualLanguage::English, TManualLanguage::Dutch, TManualLanguage::French},
    {TManualLanguage::Dutch, TManualLanguage::English, TManualLanguage::French},
    {TManualLanguage::French, TManualLanguage::English, TManualLanguage::Dutch},
}};

// A missing attribute reads as an empty string, so callers treat missing and empty alike.
QString Attribute(const QDomElement &element, const char *name)
{
    return element.attribute(QLatin1String(name));
}

// Absolute, because ManualTargetUrl refuses relative paths.
QString FullPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The element belongs to the document but is not yet in its tree; the caller must append it.
QDomElement NewElement(QDomDocument &document, const QString &tag,
                       std::initializer_list<std::pair<const char *, QString>> attributes)
{
    QDomElement element = document.createElement(tag);
    for (const auto &[name, value] : attributes)
        element.setAttribute(QLatin1String(name), value);
    return element;
}

// The category the local guides go into: the list's first, else a new one.
QDomElement GuidesCategory(QDomDocument &document)
{
    QDomElement root = document.documentElement();
    // A document without a root gets one, so the local guides can be listed even when no list was
    // read.
    if (root.isNull()) {
        root = document.createElement(QStringLiteral("manuals"));
        document.appendChild(root);
    }
    QDomElement category = root.firstChildElement(CategoryTag);
    if (category.isNull()) {
        // The English name must be GeneralGuidesName, because AcceptsCategory recognises the
        // general guides by it.
        category = NewElement(document, CategoryTag,
                              {{"name-en", GeneralGuidesName},
                               {"name-fr", QString::fromUtf8("Guides générales")},
                               {"name-nl", QStringLiteral("Algemene gidsen")}});
        root.appendChild(category);
    }
    return category;
}

// Whether no element of Bytes lies deeper than MaxManualDepth. It reads the
// bytes as the DOM parser will, without namespace processing, so a prefix
// nobody declared does not stop it early; any other error it meets refuses
// the list, as the DOM parser would. A list that merely ends too soon is
// left to the DOM parser, which refuses it as well.
bool WithinDepth(const QByteArray &bytes)
{
    const TXmlShapeProblem problem = CheckXmlShape(bytes, MaxManualDepth, false).Problem;
    return problem == TXmlShapeProblem::None || problem == TXmlShapeProblem::PrematureEnd;
}

} // namespace

QString ManualsFolder(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Manuals"));
}

QString IconsFolder(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("LCD Icons"));
}

// Falls back to the plain "name" attribute when the language has no text of its own; the result is
// empty if both are missing.
QString GetLocalizedName(const QDomElement &element, TManualLanguage language)
{
    const char *attribute = language == TManualLanguage::English ? "name-en"
                            : language == TManualLanguage::Dutch ? "name-nl"
                                                                 : "name-fr";
    const QString name = Attribute(element, attribute);
    return name.isEmpty() ? Attribute(element, "name") : name;
}

// Cuts after the last slash, backslash or colon, so web addresses and Windows paths both work:
// "docs/en/a.pdf" gives "a.pdf". An address that ends in a separator gives an empty name, which
// ManualTarget checks for.
QString ExtractUrlFileName(const QString &address)
{
    for (qsizetype i = address.size() - 1; i >= 0; --i) {
        const QChar c = address.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('/'))
            return address.mid(i + 1);
    }
    return address;
}

// The depth is checked before the DOM is built, so a list nested too deeply does not reach
// setContent. Any failure gives a null document, never a partly read one.
QDomDocument ParseManualList(const QByteArray &bytes)
{
    QDomDocument document;
    if (bytes.isEmpty() || !WithinDepth(bytes) || !document.setContent(bytes) || document.documentElement().isNull())
        return {};
    return document;
}

void AddLocalGuides(QDomDocument &document, const QString &programFolder)
{
    const QDir guides(ManualsFolder(programFolder));
    const QString iconsGuide = QDir(IconsFolder(programFolder)).filePath(IconsGuide);
    const bool hasIcons = QFileInfo::exists(iconsGuide);
    // An empty entry marks a language whose pair of files is not complete.
    std::array<QString, ActionGuides.size()> actionUrls;
    bool hasActions = false;
    for (size_t i = 0; i < ActionGuides.size(); ++i) {
        const QString byModule = guides.filePath(QLatin1String(ActionGuides[i].ByModule));
        if (QFileInfo::exists(byModule) && QFileInfo::exists(guides.filePath(QLatin1String(ActionGuides[i].Descriptions)))) {
            actionUrls[i] = FullPath(byModule);
            hasActions = true;
        }
    }
    // Returns before GuidesCategory is called, which could otherwise add an empty category.
    if (!hasIcons && !hasActions)
        return;

    QDomElement category = GuidesCategory(document);
    if (hasIcons) {
        // There is one icons guide for all languages, so the three addresses are the same.
        const QString path = FullPath(iconsGuide);
        category.appendChild(NewElement(document, ItemTag,
                                        {{"name-en", QStringLiteral("Overview LCD Icons")},
                                         {"name-fr", QString::fromUtf8("Apreçu du pictrograms LCD")},
                                         {"name-nl", QStringLiteral("Overzicht LCD iconen")},
                                         {"url-en", path},
                                         {"url-fr", path},
                                         {"url-nl", path}}));
    }
    if (hasActions) {
        QDomElement item = NewElement(document, ItemTag,
                                      {{"name-en", QStringLiteral("Action descriptions")},
                                       {"name-fr", QStringLiteral("Descriptions des actions")},
                                       {"name-nl", QStringLiteral("Beschrijvingen van de acties")}});
        // Only languages found on disk get an attribute. With just the French pair present the
        // item has "url-fr" alone, and LanguageEntries then offers French only.
        for (size_t i = 0; i < ActionGuides.size(); ++i)
            if (!actionUrls[i].isEmpty())
                item.setAttribute(QLatin1String(ActionGuides[i].UrlAttribute), actionUrls[i]);
        category.appendChild(item);
    }
}

// Found by searching the parent's children, so it stays right as children are added, at a cost
// that grows with their number. A node without a parent counts as row 0.
int TManualNode::Row() const
{
    if (!Parent)
        return 0;
    for (size_t i = 0; i < Parent->Children.size(); ++i)
        if (Parent->Children[i].get() == this)
            return static_cast<int>(i);
    return 0;
}

// The reference stays valid when Children grows, because the vector moves the owning pointers and
// not the nodes. Model indexes and Parent depend on these fixed addresses too.
TManualNode &TManualNode::Add(TTreeData data)
{
    auto node = std::make_unique<TManualNode>();
    node->Data = std::move(data);
    node->Parent = this;
    Children.push_back(std::move(node));
    return *Children.back();
}

// Module names must match exactly, case included, apart from blanks around them: "A1, B2" accepts
// "B2" but not "b2" or "B". A category with no "modules" attribute is refused for a model.
bool AcceptsCategory(const TManualFilter &filter, const QDomElement &category)
{
    if (filter.Kind == TManualFilter::TKind::All)
        return true;
    if (filter.Kind == TManualFilter::TKind::General && Attribute(category, "name-en") == GeneralGuidesName)
        return true;
    const QStringList modules = Attribute(category, "modules").split(QLatin1Char(','));
    for (const QString &module : modules)
        if (module.trimmed() == filter.Text)
            return true;
    return false;
}

void AddXmlNode(const QDomElement &element, TManualNode &parent, const TManualFilter &filter, TManualLanguage language,
                int &nodeCount, int depth)
{
    // Counts each element visited, including those refused or ignored below, so the total can
    // exceed the number of rows.
    ++nodeCount;
    const QString tag = element.tagName();
    if (tag == ItemTag) {
        // Items are not filtered themselves; the categories around them decide, so an item
        // directly under the root passes every filter. The values go by position, with the
        // addresses in the order English, French, Dutch.
        parent.Add({GetLocalizedName(element, language), true, Attribute(element, "url-en"),
                    Attribute(element, "url-fr"), Attribute(element, "url-nl"), nullptr});
        return;
    }
    // A refused category takes everything inside it along, even a nested category that would match
    // by itself.
    if (tag != CategoryTag || depth >= MaxManualDepth || !AcceptsCategory(filter, element))
        return;
    // Only the whole list shows the categories; a filtered one is a flat
    // list of manuals.
    TManualNode &below = filter.Kind == TManualFilter::TKind::All
                             ? parent.Add({GetLocalizedName(element, language), false, {}, {}, {}, nullptr})
                             : parent;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        AddXmlNode(child, below, filter, language, nodeCount, depth + 1);
}

std::unique_ptr<TManualNode> BuildManualTree(const QDomElement &root, const TManualFilter &filter,
                                             TManualLanguage language, int &nodeCount)
{
    // The returned node is the invisible root; the list's own root element is neither counted nor
    // checked for its tag.
    auto tree = std::make_unique<TManualNode>();
    nodeCount = 0;
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        AddXmlNode(child, *tree, filter, language, nodeCount);
    return tree;
}

// Offline, an address ending in "a.pdf" becomes the "a.pdf" in the Manuals folder if that file
// exists. Otherwise the address comes back unchanged: a web address is then refused by the
// dialog's OpenTarget, while the full path of the icons guide, which lies in another folder, still
// works.
QString ManualTarget(const QString &address, bool online, const QString &programFolder)
{
    if (online || address.isEmpty())
        return address;
    const QString name = ExtractUrlFileName(address);
    if (name.isEmpty())
        return address;
    const QString local = QDir(ManualsFolder(programFolder)).filePath(name);
    return QFileInfo(local).isFile() ? QDir::toNativeSeparators(local) : address;
}

std::vector<TLanguageEntry> LanguageEntries(const TTreeData &item, bool online, TManualLanguage language,
                                            const QString &programFolder)
{
    std::vector<TLanguageEntry> entries;
    // The language's numeric value picks the row, so TManualLanguage must number English, Dutch
    // and French 0, 1 and 2, as the rows of MenuOrders are laid out.
    for (const TManualLanguage entry : MenuOrders[static_cast<size_t>(language)]) {
        const QString &address = entry == TManualLanguage::English ? item.UrlEn
                                 : entry == TManualLanguage::Dutch ? item.UrlNl
                                                                   : item.UrlFr;
        // Languages without an address are left out, so the result has between zero and three
        // entries.
        if (!address.isEmpty())
            entries.push_back({entry, ManualTarget(address, online, programFolder)});
    }
    return entries;
}
