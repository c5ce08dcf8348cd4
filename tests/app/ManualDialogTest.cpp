// The manuals window: the list from a loopback web server or the program's
// folder, the local guides, the module filter, the language menu and what
// its entries may open.
#include "DialogTesting.h"
#include "ProjectTesting.h"

#include "app/services/AppServices.h"
#include "app/shell/MainForm.h"
#include "app/dialogs/ManualDialog.h"
#include "app/dialogs/ManualList.h"
#include "app/dialogs/ManualThread.h"
#include "app/services/VersionInfo.h"
#include "bus/InstallationSettings.h"
#include "support/LoopbackHttp.h"
#include "support/NetPeers.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace manual_dialog_test {
namespace {

namespace {

// The fixture covers the odd cases on purpose: spaces around the commas in a modules list, a plain
// name standing beside a name-en, entries with no name in some language, a note element that
// yields no row, and an item directly under the root. The three addresses of the XRL4 manual end
// in the same file name, xrl4.pdf, and the offline test depends on that.
const QByteArray ListXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<manuals>
  <category name="Relais" name-en="Relays" modules="XRL4, XRL1 ,XRL4B">
    <item name="XRL4 manual" name-fr="Manuel XRL4" url-en="https://example.org/en/xrl4.pdf"
          url-fr="https://example.org/fr/xrl4.pdf" url-nl="https://example.org/nl/xrl4.pdf"/>
    <category name-fr="Montage" name-en="Mounting" modules="XRL1">
      <item name-fr="Montage XRL1" name-en="Mounting XRL1" url-fr="https://example.org/fr/xrl1_mount.pdf"/>
    </category>
    <category name-fr="Câblage" modules="XDV1">
      <item name-fr="Câblage XDV1" url-en="https://example.org/en/xdv1_wiring.pdf"/>
    </category>
  </category>
  <category name-en="General guides" name-fr="Guides générales">
    <item name-fr="Installation du bus" name-en="Bus installation" url-en="https://example.org/en/bus.pdf"
          url-fr="https://example.org/fr/bus.pdf"/>
  </category>
  <category name-fr="Outils" modules="Général,XGL4">
    <item name-fr="Logiciel" url-fr="https://example.org/fr/software.pdf"/>
  </category>
  <note name-fr="ignored"/>
  <item name-fr="Catalogue" url-nl="https://example.org/nl/catalogue.pdf" url-fr="https://example.org/fr/catalogue.pdf"/>
</manuals>
)";

// The rows below Node: names, a category's rows in brackets.
QString Render(const TManualNode &node)
{
    // Node itself is not printed, so the root adds no brackets. Siblings are joined with a comma
    // and a space, and an entry without a name still takes its place: a nameless category holding
    // one nameless item prints as "[]", and a nameless last item leaves a trailing ", ".
    QStringList rows;
    for (const auto &child : node.Children)
        rows << (child->Data.IsItem ? child->Data.Name : child->Data.Name + QLatin1Char('[') + Render(*child) + QLatin1Char(']'));
    return rows.join(QStringLiteral(", "));
}

// The program's own record with its translations replaced, not extended, so that Language is the
// one entry a reader of the record can find.
TVersionRecord RecordOfLanguage(std::uint16_t language)
{
    TVersionRecord record = ProgramVersionRecord();
    record.Translations = {{language, 0x04E4}};
    return record;
}

// The program's language for as long as it lives (French: the program's own record).
class TLanguageScope
{
public:
    // ReplaceVersionInfo hands back the record that was in force, which is kept for the
    // destructor. Scopes may be nested, as the fixture's French one is with the English or Dutch
    // one of a test, but they must end in reverse order or the wrong record is put back.
    explicit TLanguageScope(std::uint16_t language = 0x000C)
        : m_previous(ReplaceVersionInfo(std::make_unique<TVersionInfo>(QStringLiteral("tarnwell"), RecordOfLanguage(language))))
    {
    }
    // The record installed by the constructor comes back as the return value and is freed here, so
    // nothing may still hold on to it once the scope ends.
    ~TLanguageScope() { ReplaceVersionInfo(std::move(m_previous)); }

private:
    // Owns the earlier record while it is out of use.
    std::unique_ptr<TVersionInfo> m_previous;
};

// A program folder with its "Manuals" and "LCD Icons" folders.
class TProgramFolder
{
public:
    // Both folders exist from the start, so a test that installs no guide checks for missing
    // files, not for missing folders. A test that wants a link named "Manuals" has to remove the
    // folder first.
    TProgramFolder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Manuals"));
        QDir(dir.path()).mkpath(QStringLiteral("LCD Icons"));
    }
    // Without an argument this is the program folder itself. Otherwise the name is joined to it
    // with forward slashes, and nothing checks that the file exists, so it also serves for paths
    // that must be missing.
    QString Path(const QString &relative = {}) const { return relative.isEmpty() ? dir.path() : dir.filePath(relative); }
    QString Write(const QString &relative, const QByteArray &bytes = "<html></html>") const
    {
        // Parent folders are made as needed, so "Manuals/sub/manual.PDF" can be written in one
        // call. An existing file is overwritten.
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QFile file(Path(relative));
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(bytes);
        // Native separators, so the result can be compared directly with the targets the dialog
        // shows. The file object is destroyed on return, which flushes and closes it before the
        // caller goes on.
        return QDir::toNativeSeparators(Path(relative));
    }
    // The action guide pair of Language ("en", "fr", "nl").
    void WriteActionGuides(const char *language) const
    {
        // AddLocalGuides takes the pair or nothing: with only the by_module file present it adds
        // no entry. The entry it adds points to the by_module file, so the descriptions file
        // matters here only by being there.
        Write(QStringLiteral("Manuals/guide_brindo_actions_by_module_%1.html").arg(QLatin1String(language)));
        Write(QStringLiteral("Manuals/guide_brindo_actions_descriptions_%1.html").arg(QLatin1String(language)));
    }
    void WriteIconsGuide() const { Write(QStringLiteral("LCD Icons/guide_xgl4e_01_lcd_icons.html")); }

    // Deletes the whole tree when the object goes, so paths taken from it are good only while the
    // TProgramFolder lives.
    QTemporaryDir dir;
};

// A refused list gives a null document, whose documentElement is null too, so callers check isNull
// before they build a tree.
QDomElement Root(const QByteArray &xml)
{
    return ParseManualList(xml).documentElement();
}

} // namespace

// The list reader, the local guides and the menu, without a window.

TEST(ManualList, TheModuleFilterKeepsWhatEachEntryNamesNestedCategoriesIncluded)
{
    using K = TManualFilter::TKind;
    // With All the categories stay as rows; with General or Model only items remain. For XRL1,
    // Relais names the module, so its own item is kept; Montage names it too and gives Montage
    // XRL1; Câblage lists only XDV1 and is dropped. Catalogue lies under no category and so passes
    // each filter.
    const struct
    {
        K Kind;
        const char *Text;
        TManualLanguage Language;
        // Written in Render's notation. In the English row Câblage has neither name-en nor name,
        // and neither has its item, so both are empty and print as "[]"; the row ends in ", "
        // because Catalogue has no English name either.
        const char *Expected;
    } cases[] = {
        {K::All, "Tout", TManualLanguage::French,
         "Relais[Manuel XRL4, Montage[Montage XRL1], Câblage[Câblage XDV1]], Guides générales[Installation du bus], "
         "Outils[Logiciel], Catalogue"},
        // English names, "name" when a language has none, and an empty name.
        {K::All, "Tout", TManualLanguage::English,
         "Relays[XRL4 manual, Mounting[Mounting XRL1], []], General guides[Bus installation], [], "},
        {K::All, "Tout", TManualLanguage::Dutch, "Relais[XRL4 manual, [], []], [], [], "},
        // The general guides by their English name, and the categories that name the entry.
        {K::General, "Général", TManualLanguage::French, "Installation du bus, Logiciel, Catalogue"},
        // A model: flat lists; a nested category is filtered on its own list.
        {K::Model, "XRL4", TManualLanguage::French, "Manuel XRL4, Catalogue"},
        {K::Model, "XRL1", TManualLanguage::French, "Manuel XRL4, Montage XRL1, Catalogue"},
        {K::Model, "XRL4B", TManualLanguage::French, "Manuel XRL4, Catalogue"},
        {K::Model, "XGL4", TManualLanguage::French, "Logiciel, Catalogue"},
        // Rejected with its parent, whatever the nested list says.
        {K::Model, "XDV1", TManualLanguage::French, "Catalogue"},
        // Exact, case-sensitive entries of the list.
        {K::Model, "xrl4", TManualLanguage::French, "Catalogue"},
        {K::Model, "XRL", TManualLanguage::French, "Catalogue"},
    };
    // One parsed root serves all the cases, so a build that changed the document would upset the
    // cases after it.
    const QDomElement root = Root(ListXml);
    ASSERT_FALSE(root.isNull());
    for (const auto &c : cases) {
        // BuildManualTree reports the number of rows here. It is not compared in this test; the
        // depth test below checks it.
        int count = 0;
        const auto tree = BuildManualTree(root, {c.Kind, QString::fromUtf8(c.Text)}, c.Language, count);
        EXPECT_EQ(Render(*tree), QString::fromUtf8(c.Expected)) << c.Text << " " << static_cast<int>(c.Language);
    }
}

// In order: empty input, plain text, a category that is never closed, and a byte order mark
// followed by a lone bracket. All must give a null document, which the window takes as a list it
// could not read.
TEST(ManualList, ListsThatAreNoXmlOrNestedTooDeepGiveNoDocument)
{
    for (const char *bad : {"", "not xml", "<manuals><category></manuals>", "\xEF\xBB\xBF<"})
        EXPECT_TRUE(ParseManualList(QByteArray(bad)).isNull()) << bad;
    // Any root name will do.
    EXPECT_FALSE(ParseManualList("<lijst><category name=\"a\"/></lijst>").isNull());

    // Nested as deep as a list may be, and one deeper.
    const auto nested = [](int categories) {
        // Builds the given number of categories inside one another with an item at the bottom. The
        // root and that item are levels too, so n categories make n + 2 levels: if the limit were
        // 5, three categories would just fit and four would be one too many. The item "top" comes
        // after all the closing tags, so it shows that reading goes on correctly after the deep
        // part.
        QByteArray xml = "<manuals>";
        for (int i = 0; i < categories; ++i)
            xml += "<category name=\"c\">";
        xml += "<item name=\"deep\"/>";
        for (int i = 0; i < categories; ++i)
            xml += "</category>";
        return xml + "<item name=\"top\"/></manuals>";
    };
    EXPECT_TRUE(ParseManualList(nested(MaxManualDepth - 1)).isNull());
    const QDomElement root = Root(nested(MaxManualDepth - 2));
    ASSERT_FALSE(root.isNull());
    int count = 0;
    // The categories have no modules list, so a model filter rejects the outermost one and "deep"
    // goes with it. "top" stays because it lies directly under the root.
    const auto tree = BuildManualTree(root, {TManualFilter::TKind::Model, QStringLiteral("XRL4")}, TManualLanguage::French, count);
    EXPECT_EQ(Render(*tree), QStringLiteral("top"));
    const auto whole = BuildManualTree(root, {TManualFilter::TKind::All, QStringLiteral("Tout")}, TManualLanguage::French, count);
    EXPECT_TRUE(Render(*whole).contains(QStringLiteral("[deep]")));
    // The rows are the MaxManualDepth - 2 categories plus the two items "deep" and "top". The
    // variable still held the result of the filtered build, so this also shows that a build sets
    // the count instead of adding to it.
    EXPECT_EQ(count, MaxManualDepth - 2 + 2);
}

// The depth check reads the list as the DOM parser does: a name with a
// prefix nobody declared must not end the check early, and a list the check
// cannot read to its end is refused.
TEST(ManualList, TheDepthCheckCannotBeCutShort)
{
    // The fragment goes before 20000 nested categories. A check that stopped at the fragment would
    // have seen only a shallow list and let the deep part through to the DOM parser.
    const auto deep = [](const QByteArray &before) {
        QByteArray xml = "<manuals>" + before;
        for (int i = 0; i < 20000; ++i)
            xml += "<category>";
        for (int i = 0; i < 20000; ++i)
            xml += "</category>";
        return xml + "</manuals>";
    };
    // The undeclared prefix stands on an empty element, on an attribute, and on an element with
    // text and an end tag, since a reader may stumble over each of these at a different point.
    for (const QByteArray &before : {QByteArray("<x:y/>"), QByteArray("<a x:b=\"1\"/>"),
                                    QByteArray("<x:category name=\"c\">a</x:category>")})
        EXPECT_TRUE(ParseManualList(deep(before)).isNull()) << before.constData();

    // Prefixed names in a shallow list are read as the DOM reads them.
    const QDomElement root = Root("<manuals><x:y/><category name=\"c\" x:z=\"1\"><item name=\"m\"/></category></manuals>");
    ASSERT_FALSE(root.isNull());
    // The prefix stays part of the tag name, as it does when the DOM is read without namespace
    // processing.
    EXPECT_EQ(root.firstChildElement().tagName(), QStringLiteral("x:y"));
}

TEST(ManualList, LocalGuidesGoIntoTheFirstCategoryOrANewGeneralOne)
{
    // The elements with their attributes in alphabetical order.
    std::function<QString(const QDomElement &)> canonical = [&](const QDomElement &element) {
        // QDom gives no fixed order for attributes, so they are sorted before they are joined;
        // otherwise equal documents could differ as text. The function calls itself for the child
        // elements, hence std::function and the capture by reference. Text between elements is
        // left out.
        QStringList attributes;
        const QDomNamedNodeMap map = element.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes << QStringLiteral(" %1=\"%2\"").arg(map.item(i).nodeName(), map.item(i).nodeValue());
        attributes.sort();
        QString children;
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            children += canonical(child);
        const QString open = QLatin1Char('<') + element.tagName() + attributes.join(QString());
        return children.isEmpty() ? open + QStringLiteral("/>")
                                  : open + QLatin1Char('>') + children + QStringLiteral("</") + element.tagName() + QLatin1Char('>');
    };
    // A null document gets a text of its own, so it cannot be mistaken for one with an empty root.
    const auto render = [&](const QDomDocument &document) {
        return document.isNull() ? QStringLiteral("null") : canonical(document.documentElement());
    };
    {
        // Nothing installed: the document is left alone, null included.
        TProgramFolder program;
        program.Write(QStringLiteral("Manuals/guide_brindo_actions_by_module_fr.html")); // its pair is missing
        QDomDocument none;
        AddLocalGuides(none, program.Path());
        EXPECT_TRUE(none.isNull());
        QDomDocument list = ParseManualList(ListXml);
        // Kept as text because copies of a QDomDocument share one tree: a copy would change along
        // with the list, and the comparison would prove nothing.
        const QString before = render(list);
        AddLocalGuides(list, program.Path());
        EXPECT_EQ(render(list), before);
    }
    TProgramFolder program;
    // There is no English pair, so the action entry below must have no url-en at all, not an empty
    // one. The icons guide is a single file and is given for all three languages.
    program.WriteIconsGuide();
    program.WriteActionGuides("fr");
    program.WriteActionGuides("nl");
    const QString icons = QDir::toNativeSeparators(program.Path(QStringLiteral("LCD Icons/guide_xgl4e_01_lcd_icons.html")));
    const QString fr = QDir::toNativeSeparators(program.Path(QStringLiteral("Manuals/guide_brindo_actions_by_module_fr.html")));
    const QString nl = QDir::toNativeSeparators(program.Path(QStringLiteral("Manuals/guide_brindo_actions_by_module_nl.html")));
    // The three paths are filled in by one call with three arguments, which replaces the markers
    // in a single pass. Chained calls would look at the inserted paths again, and a percent sign
    // with a digit in one of them would be taken for a marker.
    const QString items =
        QStringLiteral("<item name-en=\"Overview LCD Icons\" name-fr=\"Apreçu du pictrograms LCD\" name-nl=\"Overzicht LCD "
                       "iconen\" url-en=\"%1\" url-fr=\"%1\" url-nl=\"%1\"/><item name-en=\"Action descriptions\" "
                       "name-fr=\"Descriptions des actions\" name-nl=\"Beschrijvingen van de acties\" url-fr=\"%2\" "
                       "url-nl=\"%3\"/>")
            .arg(icons, fr, nl);
    const QString general = QStringLiteral(
        "<category name-en=\"General guides\" name-fr=\"Guides générales\" name-nl=\"Algemene gidsen\">");
    const struct
    {
        // A null pointer means no list at all: AddLocalGuides then gets a default document and has
        // to create the manuals root itself. With two categories the guides are added after the
        // items the first one already has, and the second stays as it was.
        const char *List;
        QString Expected;
    } cases[] = {
        {nullptr, QStringLiteral("<manuals>") + general + items + QStringLiteral("</category></manuals>")},
        {"<manuals><category name=\"a\"><item name=\"x\"/></category><category name=\"b\"/></manuals>",
         QStringLiteral("<manuals><category name=\"a\"><item name=\"x\"/>") + items +
             QStringLiteral("</category><category name=\"b\"/></manuals>")},
        // A list without a category gets the general one.
        {"<manuals><item name=\"x\"/></manuals>",
         QStringLiteral("<manuals><item name=\"x\"/>") + general + items + QStringLiteral("</category></manuals>")},
    };
    for (const auto &c : cases) {
        QDomDocument document = c.List ? ParseManualList(c.List) : QDomDocument();
        AddLocalGuides(document, program.Path());
        EXPECT_EQ(render(document).toStdString(), c.Expected.toStdString()) << (c.List ? c.List : "no list");
    }
}

TEST(ManualList, TheLanguageMenuFollowsTheProgramLanguageAndLeavesOutMissingAddresses)
{
    // The initialiser goes by position: name, item flag, then the English, French and Dutch
    // addresses, and the button. That is not the order in which the menu lists the languages, so
    // take care when changing a value.
    TTreeData all{QStringLiteral("m"), true, QStringLiteral("https://e.org/en"), QStringLiteral("https://e.org/fr"),
                  QStringLiteral("https://e.org/nl"), nullptr};
    TTreeData noDutch = all;
    noDutch.UrlNl.clear();
    const TTreeData none{QStringLiteral("m"), true, {}, {}, {}, nullptr};
    using L = TManualLanguage;
    const struct
    {
        // A reference, so the three TTreeData objects above must outlive the table.
        const TTreeData &Item;
        L Language;
        // The program's language comes first, then the others in the fixed order English, Dutch,
        // French. A language without an address is skipped and the rest keep their order: for a
        // Dutch program without a Dutch address that leaves English, French. With no address at
        // all the menu is empty.
        std::vector<L> Expected;
    } cases[] = {
        {all, L::English, {L::English, L::Dutch, L::French}},
        {all, L::Dutch, {L::Dutch, L::English, L::French}},
        {all, L::French, {L::French, L::English, L::Dutch}},
        {noDutch, L::English, {L::English, L::French}},
        {noDutch, L::Dutch, {L::English, L::French}},
        {none, L::French, {}},
    };
    for (const auto &c : cases) {
        std::vector<L> got;
        // Only the order of the languages is compared here; captions and targets are checked
        // through the real menu in the window tests.
        for (const TLanguageEntry &entry : LanguageEntries(c.Item, true, c.Language, QString()))
            got.push_back(entry.Language);
        EXPECT_EQ(got, c.Expected) << static_cast<int>(c.Language);
    }
}

TEST(ManualList, OfflineTargetsResolveInTheManualsFolderWhenTheFileIsThere)
{
    TProgramFolder program;
    const QString local = program.Write(QStringLiteral("Manuals/xrl4_fr.pdf"));
    // Makes "name" a folder inside Manuals, so the address ending in /name finds something there
    // that is not a file and must stay unchanged.
    program.Write(QStringLiteral("Manuals/name/index.html"));
    const struct
    {
        // Offline, only the part after the last separator is looked up in the Manuals folder. The
        // awkward ends are an empty name, from an address ending in a slash, and "..", which would
        // lead to the folder above; both must come back unchanged.
        const char *Address;
        bool Online;
        QString Expected;
    } cases[] = {
        {"https://example.org/fr/xrl4_fr.pdf", false, local},
        {"https://example.org/fr/xrl4_fr.pdf", true, QStringLiteral("https://example.org/fr/xrl4_fr.pdf")},
        {"C:\\Program Files\\Tarnwell\\Manuals\\xrl4_fr.pdf", false, local},
        {"manuals:xrl4_fr.pdf", false, local},
        // Not there, or not a file: the address stays.
        {"https://example.org/fr/missing.pdf", false, QStringLiteral("https://example.org/fr/missing.pdf")},
        {"https://example.org/name", false, QStringLiteral("https://example.org/name")},
        {"https://example.org/fr/", false, QStringLiteral("https://example.org/fr/")},
        {"https://example.org/..", false, QStringLiteral("https://example.org/..")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ManualTarget(QString::fromLatin1(c.Address), c.Online, program.Path()), c.Expected) << c.Address;
    // A slash, a backslash and a colon all count as separators and the last one decides, so
    // "a\b/c:d.pdf" gives "d.pdf". A name without a separator is returned whole.
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("a\\b/c:d.pdf")), QStringLiteral("d.pdf"));
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("plain.pdf")), QStringLiteral("plain.pdf"));
}

TEST(ManualList, OnlyWebAddressesAndGuideFilesInsideTheProgramFoldersMayOpen)
{
    TProgramFolder program;
    TProgramFolder elsewhere;
    const QString guide = program.Write(QStringLiteral("Manuals/guide.html"));
    // The capital extension and the subfolder must both be accepted.
    const QString nested = program.Write(QStringLiteral("Manuals/sub/manual.PDF"));
    const QString icons = program.Write(QStringLiteral("LCD Icons/icons.htm"));
    // From here on come files that exist but must be refused: a script, a name without an
    // extension, a guide beside the two folders, and a folder whose name ends like a guide.
    // Because they exist, a refusal cannot be put down to a missing file.
    program.Write(QStringLiteral("Manuals/run.sh"), "#!/bin/sh\n");
    program.Write(QStringLiteral("Manuals/noext"));
    program.Write(QStringLiteral("Tarnwell Manuals.html")); // beside the folders, not inside
    QDir(program.Path()).mkpath(QStringLiteral("Manuals/folder.html"));
    const QString outside = elsewhere.Write(QStringLiteral("outside.html"));
    // The two links point in opposite directions. The one inside Manuals leads out and must be
    // refused; the one outside leads to a guide inside and must open under the guide's real path.
    // So the place a path really leads to decides, not the place where it is written.
    ASSERT_TRUE(QFile::link(outside, program.Path(QStringLiteral("Manuals/link.html"))));
    ASSERT_TRUE(QFile::link(guide, elsewhere.Path(QStringLiteral("inward.html"))));
    // A "Manuals" folder that is a link to somewhere else still counts as the folder.
    TProgramFolder linked;
    // The folder made by TProgramFolder has to go first, because a link cannot be created under a
    // name already in use.
    QDir(linked.Path(QStringLiteral("Manuals"))).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.Path(), linked.Path(QStringLiteral("Manuals"))));

    const QString opened = QStringLiteral("opens");
    const struct
    {
        QString Target;
        QString Folder;
        // An empty QUrl turns into an empty string, so a refusal and an accepted address can be
        // compared in the same way.
        QString Expected; // the URL, or empty when refused
    } cases[] = {
        {QStringLiteral("https://example.org/fr/a.pdf"), program.Path(), QStringLiteral("https://example.org/fr/a.pdf")},
        {QStringLiteral(" http://example.org/a.exe "), program.Path(), QStringLiteral("http://example.org/a.exe")},
        {guide, program.Path(), QUrl::fromLocalFile(guide).toString()},
        {nested, program.Path(), QUrl::fromLocalFile(nested).toString()},
        {icons, program.Path(), QUrl::fromLocalFile(icons).toString()},
        {program.Path(QStringLiteral("Manuals/sub/../guide.html")), program.Path(), QUrl::fromLocalFile(guide).toString()},
        {elsewhere.Path(QStringLiteral("inward.html")), program.Path(), QUrl::fromLocalFile(guide).toString()},
        {linked.Path(QStringLiteral("Manuals/outside.html")), linked.Path(), QUrl::fromLocalFile(outside).toString()},
        // Refused.
        {QString(), program.Path(), {}},
        {QStringLiteral("file://") + guide, program.Path(), {}},
        {QStringLiteral("javascript:alert(1)"), program.Path(), {}},
        {QStringLiteral("ftp://example.org/a.pdf"), program.Path(), {}},
        {QStringLiteral("Manuals/guide.html"), program.Path(), {}},
        {program.Path(QStringLiteral("Manuals/run.sh")), program.Path(), {}},
        {program.Path(QStringLiteral("Manuals/noext")), program.Path(), {}},
        {program.Path(QStringLiteral("Manuals/missing.html")), program.Path(), {}},
        {program.Path(QStringLiteral("Manuals/folder.html")), program.Path(), {}},
        {program.Path(QStringLiteral("Tarnwell Manuals.html")), program.Path(), {}},
        {program.Path(QStringLiteral("Manuals/../Tarnwell Manuals.html")), program.Path(), {}},
        {program.Path(QStringLiteral("Manuals/link.html")), program.Path(), {}},
        {outside, program.Path(), {}},
        {QStringLiteral("/bin/sh"), program.Path(), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ManualTargetUrl(c.Target, c.Folder).toString().toStdString(), c.Expected.toStdString());
}

// The window.

class ManualDialogTest : public ::testing::Test
{
protected:
    // Each test starts with the full list on the server. A test that needs another answer sets the
    // route again for the same path before it shows the window.
    ManualDialogTest() { server.Route("/manuals.xml", {200, ListXml, {}, false}); }

    // The time-outs are short enough for a failing load to end well within the waits of the tests.
    // A test about time-outs changes its own copy.
    TManualSources Sources(const QString &listUrl) const
    {
        TManualSources sources;
        sources.ListUrl = listUrl;
        sources.ProgramFolder = program.Path();
        sources.TransferTimeoutMs = 5000;
        sources.ReachTimeoutMs = 2000;
        return sources;
    }
    // The timer runs as long as the list is being loaded and stops on success and failure alike,
    // so callers still have to ask Loaded or Thread()->Online(). On a window that is already
    // loaded the timer does not start and this returns at once. The 15 seconds leave room for the
    // transfer time-out of 5. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    static void ShowLoaded(TManualDialog &dialog)
    {
        dialog.show();
        ASSERT_TRUE(sim::SpinUntil([&] { return !dialog.tmrCheckForXML->isActive(); }, 15000));
        QCoreApplication::processEvents();
    }
    static QStringList ModuleEntries(const TManualDialog &dialog)
    {
        QStringList entries;
        for (int i = 0; i < dialog.cbModule->count(); ++i)
            entries << dialog.cbModule->itemText(i);
        return entries;
    }
    // The first manual named Name in the tree, and its button.
    static QPushButton *ViewButton(TManualDialog &dialog, const QString &name)
    {
        // Searches depth first in the order of the rows, so of two manuals with the same name the
        // upper one is found. Categories are passed over even if their name matches.
        std::function<TManualNode *(TManualNode &)> find = [&](TManualNode &node) -> TManualNode * {
            if (node.Data.IsItem && node.Data.Name == name)
                return &node;
            for (const auto &child : node.Children)
                if (TManualNode *found = find(*child))
                    return found;
            return nullptr;
        };
        TManualNode *node = find(dialog.Model()->Root());
        EXPECT_NE(node, nullptr) << name.toStdString();
        if (!node)
            return nullptr;
        // The button sits in column 1 of the manual's row. The tree view and the node each keep a
        // pointer to it, and the two must agree. The search covers the current tree, so a manual
        // removed by the module filter is reported as a failure and gives null.
        auto *button = qobject_cast<QPushButton *>(dialog.VTM->indexWidget(dialog.Model()->IndexOf(*node, 1)));
        EXPECT_EQ(button, node->Data.ViewButton);
        return button;
    }
    // The entries of the menu of Name's button: "caption=hint".
    static QStringList Menu(TManualDialog &dialog, const QString &name)
    {
        QStringList entries;
        QPushButton *button = ViewButton(dialog, name);
        if (!button)
            return entries;
        // The click fills popupMenu and returns without waiting for a choice, which is why the
        // entries can be read straight away. The tool tip holds the target that the entry would
        // open. The menu is hidden again so that the next click starts from a closed one.
        button->click();
        for (QAction *action : dialog.popupMenu->actions())
            entries << action->text() + QLatin1Char('=') + action->toolTip();
        dialog.popupMenu->hide();
        return entries;
    }
    // Picks an entry the way a user would, by its caption. Offline the result is there on return;
    // online the web site is asked first, so the caller has to wait for the opened address or for
    // the error box.
    static void Choose(TManualDialog &dialog, const QString &name, const QString &caption)
    {
        ASSERT_NE(ViewButton(dialog, name), nullptr);
        ViewButton(dialog, name)->click();
        for (QAction *action : dialog.popupMenu->actions())
            if (action->text() == caption) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no entry " << caption.toStdString();
    }

    // Declared first, so French is in force before the other members are built and is given up
    // after they are gone. Dialogs are locals of the tests and end earlier still.
    TLanguageScope language;
    TProgramFolder program;
    nettest::THttpServer server;
    // Takes the place of the browser and the message boxes: Acknowledge queues the answer to a box
    // containing the given text, PendingAnswers tells how many have not been used, and OpenedUrls
    // lists what would have been opened. A box therefore has to be announced before the step that
    // brings it up.
    TScriptedUiServices ui;
};

TEST_F(ManualDialogTest, TheDownloadedListFillsTheWindowAndReopeningAsksNothingMore)
{
    TManualDialog dialog(nullptr, Sources(server.Url(QStringLiteral("/manuals.xml"))));
    EXPECT_EQ(dialog.size(), QSize(828, 608));
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    const QStringList entries = ModuleEntries(dialog);
    // The two fixed entries and at least one model, so that the parts taken from the list below
    // exist.
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries.mid(0, 2), (QStringList{"Tout", "Général"}));
    QStringList models = entries.mid(2);
    QStringList sorted = models;
    // Sorts a copy without regard to case and compares it with the original, so the test needs no
    // fixed list of models and holds when some are added.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(models, sorted);
    EXPECT_TRUE(models.contains(QStringLiteral("XRL4")) && models.contains(QStringLiteral("XGL4")));
    EXPECT_FALSE(models.contains(QStringLiteral("XSH1B"))) << "the factory refuses it";
    EXPECT_EQ(dialog.cbModule->currentText(), QStringLiteral("Tout"));
    EXPECT_EQ(server.Requests().size(), 0u) << "nothing is loaded before the window shows";

    dialog.show();
    // One of the three panels shows at a time: loading, then either the manuals or the failure.
    // The checks before and after the wait follow that change.
    EXPECT_FALSE(dialog.pnlLoadingManuals->isHidden());
    EXPECT_TRUE(dialog.pnlHasManuals->isHidden() && dialog.pnlNoManuals->isHidden());
    ASSERT_TRUE(sim::SpinUntil([&] { return !dialog.tmrCheckForXML->isActive(); }, 15000));
    EXPECT_TRUE(dialog.Loaded());
    EXPECT_TRUE(dialog.Thread()->Online());
    EXPECT_TRUE(dialog.pnlLoadingManuals->isHidden() && dialog.pnlNoManuals->isHidden());
    EXPECT_FALSE(dialog.pnlHasManuals->isHidden());
    EXPECT_EQ(Render(dialog.Model()->Root()),
              QString::fromUtf8("Relais[Manuel XRL4, Montage[Montage XRL1], Câblage[Câblage XDV1]], Guides générales[Installation "
                                "du bus], Outils[Logiciel], Catalogue"));
    EXPECT_EQ(dialog.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Sujet"));
    // Row 3 is Catalogue, a manual, and has the button's text in column 1. Row 0 is a category and
    // has none.
    EXPECT_EQ(dialog.Model()->index(3, 1).data().toString(), QStringLiteral("Vue"));
    EXPECT_EQ(dialog.Model()->index(0, 1).data().toString(), QString());

    // The selection filters; closing goes back to "Tout".
    dialog.cbModule->setCurrentText(QStringLiteral("XRL1"));
    EXPECT_EQ(Render(dialog.Model()->Root()), QStringLiteral("Manuel XRL4, Montage XRL1, Catalogue"));
    dialog.cbModule->setCurrentText(QString::fromUtf8("Général"));
    EXPECT_EQ(Render(dialog.Model()->Root()), QStringLiteral("Installation du bus, Logiciel, Catalogue"));
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.cbModule->currentText(), QStringLiteral("Tout"));
    EXPECT_TRUE(Render(dialog.Model()->Root()).startsWith(QStringLiteral("Relais[")));

    // The second showing must use the tree already loaded: the timer stays off and the server
    // still has its single request.
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.tmrCheckForXML->isActive());
    EXPECT_FALSE(dialog.pnlHasManuals->isHidden());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Method, QByteArray("GET"));
    EXPECT_EQ(server.Requests()[0].Path, QByteArray("/manuals.xml"));
}

TEST_F(ManualDialogTest, ARedirectIsFollowed)
{
    server.Redirect("/old/manuals.xml", "/manuals.xml");
    TManualDialog dialog(nullptr, Sources(server.Url(QStringLiteral("/old/manuals.xml"))));
    ShowLoaded(dialog);
    EXPECT_TRUE(dialog.Thread()->Online());
    EXPECT_TRUE(Render(dialog.Model()->Root()).startsWith(QStringLiteral("Relais[")));
    // The old address and then the new one, each asked once.
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].Path, QByteArray("/manuals.xml"));
}

TEST_F(ManualDialogTest, WithoutTheServerTheLocalListLoadsAndTargetsResolveInTheManualsFolder)
{
    // The same list as on the server, so the tree looks the same either way and only Online tells
    // where it came from.
    program.Write(QStringLiteral("Manuals/manuals.xml"), ListXml);
    const QString localFr = program.Write(QStringLiteral("Manuals/xrl4.pdf"));
    const QString localUrl = QUrl::fromLocalFile(QDir::fromNativeSeparators(localFr)).toString();
    const struct
    {
        const char *Why;
        QString ListUrl;
    } cases[] = {
        {"no such list", server.Url(QStringLiteral("/missing.xml"))},
        {"no address set", QString()},
        {"not a web address", QStringLiteral("file://") + program.Path(QStringLiteral("Manuals/manuals.xml"))},
        {"server down", server.Url(QStringLiteral("/manuals.xml"))},
    };
    // The scripted services belong to the fixture and remember the addresses of all the cases, so
    // the expected list grows by one in each round.
    QStringList opened;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Why);
        if (QLatin1String(c.Why) == QLatin1String("server down"))
            server.Stop();
        TManualDialog dialog(nullptr, Sources(c.ListUrl));
        ShowLoaded(dialog);
        ASSERT_TRUE(dialog.Loaded());
        EXPECT_FALSE(dialog.Thread()->Online());
        EXPECT_TRUE(Render(dialog.Model()->Root()).startsWith(QStringLiteral("Relais[")));
        // Every address names the same file, so all three find it.
        EXPECT_EQ(Menu(dialog, QStringLiteral("Manuel XRL4")),
                  (QStringList{QStringLiteral("Français=") + localFr, QStringLiteral("Anglais=") + localFr,
                               QStringLiteral("Néerlandais=") + localFr}));
        // No file named catalogue.pdf is installed, so the web addresses stay in the menu even
        // offline. English is missing because the manual has no such address.
        EXPECT_EQ(Menu(dialog, QStringLiteral("Catalogue")),
                  (QStringList{"Français=https://example.org/fr/catalogue.pdf",
                               "Néerlandais=https://example.org/nl/catalogue.pdf"}));
        // Offline: the file opens, the web address gives the error box.
        Choose(dialog, QStringLiteral("Manuel XRL4"), QStringLiteral("Anglais"));
        // Queued before the choice, because offline the error box comes up while the entry is
        // being triggered.
        ui.Acknowledge(QStringLiteral("il n'y a pas de connexion internet"));
        Choose(dialog, QStringLiteral("Catalogue"), QStringLiteral("Français"));
        opened << localUrl;
        EXPECT_EQ(ui.OpenedUrls(), opened);
    }
    EXPECT_EQ(server.Count("HEAD"), 0) << "offline, the web site is not asked";
    EXPECT_EQ(server.Count("GET"), 1) << "the missing list";
}

TEST_F(ManualDialogTest, NeitherListLeavesTheLocalGuidesOrTheFailurePanel)
{
    server.Stop();
    {
        TManualDialog dialog(nullptr, Sources(server.Url(QStringLiteral("/manuals.xml"))));
        ShowLoaded(dialog);
        EXPECT_FALSE(dialog.Loaded());
        EXPECT_FALSE(dialog.pnlNoManuals->isHidden());
        EXPECT_TRUE(dialog.pnlHasManuals->isHidden() && dialog.pnlLoadingManuals->isHidden());
        SaveScreenshot(dialog, "manuals-failed");
        // A failure is not final: the next showing tries again.
        dialog.close();
        // Installed between the two showings of the same window. The first one failed, so the
        // second loads again and finds the guides; they alone are enough for Loaded to be true,
        // without any list.
        program.WriteActionGuides("fr");
        ShowLoaded(dialog);
        EXPECT_TRUE(dialog.Loaded());
        EXPECT_EQ(Render(dialog.Model()->Root()), QString::fromUtf8("Guides générales[Descriptions des actions]"));
    }
    program.WriteIconsGuide();
    TManualDialog dialog(nullptr, Sources(QString()));
    ShowLoaded(dialog);
    EXPECT_EQ(Render(dialog.Model()->Root()),
              QString::fromUtf8("Guides générales[Apreçu du pictrograms LCD, Descriptions des actions]"));
    dialog.cbModule->setCurrentText(QString::fromUtf8("Général"));
    EXPECT_EQ(Render(dialog.Model()->Root()), QString::fromUtf8("Apreçu du pictrograms LCD, Descriptions des actions"));
    dialog.cbModule->setCurrentText(QStringLiteral("XRL4"));
    // The guides lie in the general category, which names no modules, so a model filter leaves
    // nothing.
    EXPECT_EQ(Render(dialog.Model()->Root()), QString());
    // Back to the general entries, because the buttons belong to the rows now in the tree and
    // under XRL4 there are none.
    dialog.cbModule->setCurrentText(QString::fromUtf8("Général"));
    // Only the French pair is installed: only "Français".
    EXPECT_EQ(Menu(dialog, QStringLiteral("Descriptions des actions")),
              QStringList{QStringLiteral("Français=") +
                          QDir::toNativeSeparators(program.Path(QStringLiteral("Manuals/guide_brindo_actions_by_module_fr.html")))});
    // The icons guide is one file for all languages, so the Dutch entry exists although no Dutch
    // guide was installed, and it opens the same file.
    Choose(dialog, QStringLiteral("Apreçu du pictrograms LCD"), QStringLiteral("Néerlandais"));
    EXPECT_EQ(ui.OpenedUrls(),
              QStringList{QUrl::fromLocalFile(program.Path(QStringLiteral("LCD Icons/guide_xgl4e_01_lcd_icons.html"))).toString()});
}

// The failure panel says why each list could not be read, and the window
// closes from its own button.
TEST_F(ManualDialogTest, TheFailurePanelGivesTheReasonAndTheCloseButtonClosesTheWindow)
{
    server.Stop();
    const QString url = server.Url(QStringLiteral("/manuals.xml"));
    const QString localList = QDir::toNativeSeparators(program.Path(QStringLiteral("Manuals/manuals.xml")));
    struct
    {
        QString ListUrl;
        QByteArray LocalList; // empty: none
        // Both failures have to be reported together: with a server that is down and no local
        // file, the text must contain the address as well as the path of the local list.
        QStringList Reasons;  // parts of the reason shown
    } const cases[] = {
        {url, {}, {url, localList}},
        {QString(), {}, {QString::fromUtf8("Aucune adresse de téléchargement"), localList}},
        {QString(), "no xml at all", {QString::fromUtf8("n'est pas lisible")}},
    };
    for (const auto &c : cases) {
        // The cases share one program folder, so the list written by an earlier case has to go
        // first.
        QFile::remove(program.Path(QStringLiteral("Manuals/manuals.xml")));
        if (!c.LocalList.isEmpty())
            program.Write(QStringLiteral("Manuals/manuals.xml"), c.LocalList);
        TManualDialog dialog(nullptr, Sources(c.ListUrl));
        ShowLoaded(dialog);
        ASSERT_FALSE(dialog.Loaded());
        ASSERT_TRUE(dialog.pnlNoManuals->isVisible());
        EXPECT_TRUE(dialog.lblNoManualsReason->isVisible());
        for (const QString &part : c.Reasons)
            EXPECT_TRUE(dialog.lblNoManualsReason->text().contains(part))
                << dialog.lblNoManualsReason->text().toStdString() << " lacks " << part.toStdString();
        ASSERT_TRUE(dialog.btnClose->isVisible());
        EXPECT_EQ(dialog.btnClose->text(), QStringLiteral("Fermer"));
        // A real mouse click, so the button's connection is tested and not just the close
        // function.
        QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(ManualDialogTest, OnlineAManualOpensWhenTheWebSiteAnswersElseTheErrorBox)
{
    {
        // Lies inside the fixture's French scope and ends with this block, before the Dutch one
        // begins. The names and the order of the menu follow the program's language, but the
        // captions stay French: Anglais, Néerlandais, Français.
        TLanguageScope english(0x0409);
        TManualDialog dialog(nullptr, Sources(server.Url(QStringLiteral("/manuals.xml"))));
        ShowLoaded(dialog);
        EXPECT_TRUE(Render(dialog.Model()->Root()).startsWith(QStringLiteral("Relays[XRL4 manual, Mounting[Mounting XRL1]")));
        EXPECT_EQ(Menu(dialog, QStringLiteral("XRL4 manual")),
                  (QStringList{"Anglais=https://example.org/en/xrl4.pdf", "Néerlandais=https://example.org/nl/xrl4.pdf",
                               "Français=https://example.org/fr/xrl4.pdf"}));
    }
    TLanguageScope dutch(0x0013);
    TManualDialog dialog(nullptr, Sources(server.Url(QStringLiteral("/manuals.xml"))));
    ShowLoaded(dialog);
    EXPECT_EQ(Menu(dialog, QStringLiteral("XRL4 manual")),
              (QStringList{"Néerlandais=https://example.org/nl/xrl4.pdf", "Anglais=https://example.org/en/xrl4.pdf",
                           "Français=https://example.org/fr/xrl4.pdf"}));
    // The site answers (even with 404): the address goes to the browser.
    Choose(dialog, QStringLiteral("XRL4 manual"), QStringLiteral("Anglais"));
    // The address is opened only after the web site has answered, and that answer arrives through
    // the event loop.
    ASSERT_TRUE(sim::SpinUntil([&] { return !ui.OpenedUrls().isEmpty(); }, 5000));
    EXPECT_EQ(ui.OpenedUrls(), QStringList{"https://example.org/en/xrl4.pdf"});
    ASSERT_EQ(server.Count("HEAD"), 1);
    // The question goes to the root of the server that supplied the list, not to example.org where
    // the manual lies. The test can therefore decide the answer without using the real network.
    EXPECT_EQ(server.Requests().back().Path, QByteArray("/"));

    // The site is gone: the error box, nothing opened.
    server.Stop();
    ui.Acknowledge(QStringLiteral("Impossible de charger le manuel en question"));
    Choose(dialog, QStringLiteral("XRL4 manual"), QStringLiteral("Français"));
    // The queued answer is used up when the error box appears, so zero pending answers means that
    // the box was shown.
    ASSERT_TRUE(sim::SpinUntil([&] { return ui.PendingAnswers() == 0; }, 5000));
    EXPECT_EQ(ui.OpenedUrls().size(), 1);
}

TEST_F(ManualDialogTest, TheReachabilityTestGivesUpOnASilentSite)
{
    // The sources are changed in a lambda called on the spot, because the dialog takes them in its
    // constructor.
    TManualDialog dialog(nullptr, [&] {
        TManualSources sources = Sources(server.Url(QStringLiteral("/manuals.xml")));
        sources.ReachTimeoutMs = 300;
        return sources;
    }());
    ShowLoaded(dialog);
    // Set only after the list has loaded, so the load itself is normal and just the reachability
    // question is left hanging. It has to give up after 300 ms, well inside the 5 seconds waited
    // below.
    server.Route("/", {200, {}, {}, true});
    ui.Acknowledge(QStringLiteral("Impossible de charger le manuel en question"));
    Choose(dialog, QStringLiteral("Manuel XRL4"), QStringLiteral("Français"));
    ASSERT_TRUE(sim::SpinUntil([&] { return ui.PendingAnswers() == 0; }, 5000));
    EXPECT_TRUE(ui.OpenedUrls().isEmpty());
}

TEST_F(ManualDialogTest, ARefusedTargetNeverReachesTheUrlOpener)
{
    // Inside the program folder but outside Manuals and LCD Icons, so it looks close to a
    // permitted place. The script in the next line is the reverse: the right folder with the wrong
    // kind of file.
    const QString outside = program.Write(QStringLiteral("secret.html"));
    const QString script = program.Write(QStringLiteral("Manuals/setup.bat"));
    QByteArray list = "<manuals><category name=\"c\">";
    const QStringList targets = {QStringLiteral("file://") + outside,
                                 outside,
                                 program.Path(QStringLiteral("Manuals/../secret.html")),
                                 script,
                                 QStringLiteral("javascript:alert(1)"),
                                 QStringLiteral("/bin/sh"),
                                 QStringLiteral("secret.html")};
    // The manuals are named t0, t1 and so on, so the loop below can find each one by its index.
    // The targets are escaped because a quote or an ampersand in one would break the attribute and
    // with it the whole list.
    for (int i = 0; i < targets.size(); ++i)
        list += "<item name=\"t" + QByteArray::number(i) + "\" url-fr=\"" + targets[i].toHtmlEscaped().toUtf8() + "\"/>";
    list += "</category></manuals>";
    server.Route("/manuals.xml", {200, list, {}, false});
    TManualDialog dialog(nullptr, Sources(server.Url(QStringLiteral("/manuals.xml"))));
    ShowLoaded(dialog);
    ASSERT_TRUE(dialog.Thread()->Online());
    dialog.VTM->expandAll();
    for (int i = 0; i < targets.size(); ++i) {
        // A refused target gives the same message as a site that cannot be reached, so the text
        // alone does not tell the two apart. The HEAD count after the loop does: one answered
        // question for each target means that the target itself was refused.
        ui.Acknowledge(QStringLiteral("Impossible de charger le manuel en question"));
        Choose(dialog, QStringLiteral("t%1").arg(i), QStringLiteral("Français"));
        ASSERT_TRUE(sim::SpinUntil([&] { return ui.PendingAnswers() == 0; }, 5000)) << targets[i].toStdString();
    }
    EXPECT_EQ(server.Count("HEAD"), targets.size()) << "the site answered every time";
    EXPECT_TRUE(ui.OpenedUrls().isEmpty()) << ui.OpenedUrls().join(QLatin1Char(' ')).toStdString();
}

TEST_F(ManualDialogTest, CertificateErrorsAndStalledDownloadsFallBackToTheLocalList)
{
    // A category that is not in the served list, so the tree shows at once which of the two lists
    // was used.
    program.Write(QStringLiteral("Manuals/manuals.xml"), "<manuals><category name=\"Local\"/></manuals>");
    const nettest::TCertificates &certificates = nettest::Certificates();
    ASSERT_TRUE(certificates.error.isEmpty()) << certificates.error.toStdString();
    // A self-signed certificate is not trusted, and nothing says to ignore it.
    nettest::THttpServer tls(nettest::MakeTlsServer(certificates.selfSignedA));
    tls.Route("/manuals.xml", {200, ListXml, {}, false});
    // A server that takes the request and never answers.
    server.Route("/manuals.xml", {200, {}, {}, true});
    // An https list may not send the program to plain http.
    nettest::THttpServer downgrade(nettest::MakeTlsServer(certificates.signedByAuthority));
    downgrade.Redirect("/manuals.xml", server.Url(QStringLiteral("/other.xml")).toUtf8());
    server.Route("/other.xml", {200, ListXml, {}, false});
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(certificates.authority);
    // The default configuration holds for the whole process, so it is kept here and put back after
    // the loop; later tests would otherwise trust the test authority too.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(trusting);

    for (const QString &url : {tls.Url(QStringLiteral("/manuals.xml")), server.Url(QStringLiteral("/manuals.xml")),
                               downgrade.Url(QStringLiteral("/manuals.xml"))}) {
        TManualSources sources = Sources(url);
        // Ends the stalled download after half a second. The other two addresses fail by
        // themselves.
        sources.TransferTimeoutMs = 500;
        TManualDialog dialog(nullptr, sources);
        ShowLoaded(dialog);
        EXPECT_FALSE(dialog.Thread()->Online()) << url.toStdString();
        EXPECT_EQ(Render(dialog.Model()->Root()), QStringLiteral("Local[]")) << url.toStdString();
    }
    QSslConfiguration::setDefaultConfiguration(previous);
    // The one GET is the stalled request. A followed redirect would have added a second, for
    // /other.xml.
    EXPECT_EQ(server.Count("GET"), 1) << "the downgrade was not followed";
}

TEST_F(ManualDialogTest, AWindowFreedWhileTheListDownloadsStopsTheDownload)
{
    server.Route("/manuals.xml", {200, {}, {}, true});
    // Declared outside the block because the time to measure is that of the dialog's destructor,
    // which runs at the closing brace.
    QElapsedTimer clock;
    {
        TManualSources sources = Sources(server.Url(QStringLiteral("/manuals.xml")));
        // Ten minutes, so the time-out cannot be what ends the download within the one minute
        // allowed below.
        sources.TransferTimeoutMs = 600000;
        TManualDialog dialog(nullptr, sources);
        dialog.show();
        // Waits until the request has arrived, so the window is freed in the middle of a download
        // and not before it began.
        ASSERT_TRUE(sim::SpinUntil([&] { return server.Count("GET") == 1; }, 10000));
        clock.start();
    }
    // Far sooner than the transfer time-out: the thread was told to stop.
    EXPECT_LT(clock.elapsed(), 60000);
}

TEST_F(ManualDialogTest, ViewButtonsShowWithTheirRowsAndTheSubjectColumnMakesRoomForTheScrollBar)
{
    TManualDialog dialog(nullptr, Sources(server.Url(QStringLiteral("/manuals.xml"))));
    ShowLoaded(dialog);
    const QModelIndex relays = dialog.Model()->index(0, 0);
    QPushButton *top = ViewButton(dialog, QStringLiteral("Catalogue"));
    QPushButton *inner = ViewButton(dialog, QStringLiteral("Manuel XRL4"));
    QPushButton *nested = ViewButton(dialog, QStringLiteral("Montage XRL1"));
    ASSERT_TRUE(top && inner && nested);
    EXPECT_EQ(top->size(), QSize(TManualDialog::ButtonColumnWidth - 10, TManualTreeModel::RowHeight));
    EXPECT_TRUE(top->isVisible());
    EXPECT_FALSE(inner->isVisible()) << "categories start collapsed";
    dialog.VTM->expand(relays);
    // The buttons are shown, hidden and moved when the tree lays itself out again, so pending
    // events have to run before their state is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(inner->isVisible());
    // Montage, the category around it, is still collapsed although Relais is now open.
    EXPECT_FALSE(nested->isVisible());
    // Both values are measured in the tree's viewport, so the button must begin exactly at the top
    // of its row.
    EXPECT_EQ(inner->geometry().top(), dialog.VTM->visualRect(dialog.Model()->index(0, 1, relays)).top());
    dialog.VTM->collapse(relays);
    QCoreApplication::processEvents();
    EXPECT_FALSE(inner->isVisible());
    // Collapsed, the four top rows fit without a scroll bar, so the subject column has its wider
    // size.
    EXPECT_EQ(dialog.VTM->header()->sectionSize(0), TManualDialog::SubjectWidthNoScroll);
    EXPECT_EQ(dialog.VTM->header()->sectionSize(1), TManualDialog::ButtonColumnWidth);

    // A filled tree scrolls: the subject column is narrower.
    dialog.VTM->expandAll();
    QByteArray list = "<manuals>";
    // Sixty manuals directly under the root, visible without expanding anything, are more than the
    // window can show at once.
    for (int i = 0; i < 60; ++i)
        list += "<item name=\"Manual " + QByteArray::number(i) + "\" url-fr=\"https://example.org/" + QByteArray::number(i) + ".pdf\"/>";
    list += "</manuals>";
    server.Route("/long.xml", {200, list, {}, false});
    TManualDialog full(nullptr, Sources(server.Url(QStringLiteral("/long.xml"))));
    ShowLoaded(full);
    EXPECT_GT(full.VTM->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(full.VTM->header()->sectionSize(0), TManualDialog::SubjectWidth);

    // A new fill frees the old buttons.
    QPointer<QPushButton> old = top;
    dialog.cbModule->setCurrentText(QStringLiteral("XRL4"));
    // Objects given to deleteLater are destroyed when their deferred delete event is delivered.
    // Asking for that event by name does it here, without returning to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

class ManualsCommandTest : public ProjectTest
{
protected:
    // Started in the constructor, so the temporary settings are in force before the test body
    // builds the main window.
    ManualsCommandTest() { store.Start(); }
    TTemporarySettings store;
    nettest::THttpServer server;
};

TEST_F(ManualsCommandTest, TheMainWindowShowsOneManualsWindowWithoutBlocking)
{
    server.Route("/manuals.xml", {200, ListXml, {}, false});
    // The installation settings are shared by the whole program, so the old values are kept and
    // put back once the window is gone. The address has to be set before the command runs, because
    // the dialog takes its sources from the settings.
    const TInstallationSettings saved = InstallationSettings();
    TInstallationSettings values = saved;
    values.ManualsUrl = server.Url(QStringLiteral("/manuals.xml"));
    SetInstallationSettings(values);
    {
        TMainForm form;
        form.UpdateActions();
        QAction *manuals = form.Action(QStringLiteral("actManuals"));
        ASSERT_NE(manuals, nullptr);
        ASSERT_TRUE(manuals->isEnabled());
        // Triggered twice in a row: the first call must return while the window is open, and the
        // second must show the same window again. One child window and a single GET at the end
        // confirm it.
        manuals->trigger();
        manuals->trigger();
        const auto windows = form.findChildren<TManualDialog *>();
        ASSERT_EQ(windows.size(), 1);
        EXPECT_TRUE(windows[0]->isVisible());
        EXPECT_FALSE(windows[0]->isModal());
        EXPECT_EQ(windows[0]->Sources().ListUrl, values.ManualsUrl);
        // The main window passes the folder of the running program, so here the guides are looked
        // for beside the test program.
        EXPECT_EQ(windows[0]->Sources().ProgramFolder, QCoreApplication::applicationDirPath());
        ASSERT_TRUE(sim::SpinUntil([&] { return !windows[0]->tmrCheckForXML->isActive(); }, 15000));
        EXPECT_TRUE(windows[0]->Thread()->Online());
    }
    SetInstallationSettings(saved);
    EXPECT_EQ(server.Count("GET"), 1);
}

TEST_F(ManualDialogTest, Screenshot)
{
    TManualDialog dialog(nullptr, Sources(server.Url(QStringLiteral("/manuals.xml"))));
    dialog.show();
    // Taken before the wait for the list, so the picture shows the loading panel. The second show
    // inside ShowLoaded has no effect on a window that is already visible.
    SaveScreenshot(dialog, "manuals-loading");
    ShowLoaded(dialog);
    dialog.VTM->expand(dialog.Model()->index(0, 0));
    dialog.VTM->expand(dialog.Model()->index(1, 0));
    QCoreApplication::processEvents();
    SaveScreenshot(dialog, "manuals");
    // The button is clicked directly and not through Menu, which would hide the popup before the
    // picture is taken. The popup is a window of its own, so it is saved separately from the
    // dialog.
    ViewButton(dialog, QStringLiteral("Manuel XRL4"))->click();
    QCoreApplication::processEvents();
    SaveScreenshot(*dialog.popupMenu, "manuals-menu");
    dialog.popupMenu->hide();
}

} // namespace
} // namespace manual_dialog_test
