/*
 * Checks TXmlTree against QDomDocument by turning a document into plain text through each reader
 * and comparing the two strings. Both describers walk the elements in document order and write the
 * same line layout, or a single error line when the document is refused. They share no state, but
 * their formats must stay identical, so a change to one needs the same change in the other. Two
 * further tests use TXmlTree alone, for extreme nesting and for null elements and absent values.
 */
#include "app/project/XmlTree.h"

#include <QDomDocument>
#include <QStringList>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace xml_tree_test {

// The project reader used to read files through QDomDocument; the element
// tree must read every document the same way: the same refusals with the
// same message and position, and the same names, attributes, lines and text.
// Each document is described once through each reader and compared.

QString Escaped(QString text)
{
    // Keeps each element on one output line and makes a carriage return distinguishable from a
    // line feed. The text is taken by value, so replacing in place leaves the caller's string
    // alone.
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

QString DescribeDom(const QByteArray &bytes)
{
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    // A refusal becomes the whole description, so position and message are compared exactly like
    // content.
    if (!document.setContent(bytes, &message, &line, &column))
        return QStringLiteral("error %1:%2 %3").arg(line).arg(column).arg(message);
    QStringList lines;
    // Pending elements wait on an explicit stack with their depth, which becomes the number of
    // leading spaces in the output.
    std::vector<std::pair<QDomElement, int>> stack{{document.documentElement(), 0}};
    while (!stack.empty()) {
        // The pair is copied, not referenced, because pop_back destroys the stack entry right
        // after.
        const auto [element, depth] = stack.back();
        stack.pop_back();
        QStringList attributes;
        const QDomNamedNodeMap map = element.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes << map.item(i).toAttr().name() + QLatin1Char('=') + Escaped(map.item(i).toAttr().value());
        // QDomNamedNodeMap promises no particular order, so the attributes are sorted on both
        // sides to compare as a set.
        attributes.sort();
        QStringList texts;
        // CDATA is tested first because QDomCDATASection is itself a kind of QDomText. It leaves
        // only a marker here; its content is compared through element.text() below.
        for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling())
            if (n.isCDATASection())
                texts << QStringLiteral("cdata");
            else if (n.isText())
                texts << Escaped(n.toText().data());
        // For <a>x<![CDATA[ y ]]>z<b>q<c>r</c></b> w </a> the root gives the pieces (x|cdata|z| w
        // ) and the text 'x y zqr w ': the pieces are its direct children, the text includes all
        // descendants.
        lines << QStringLiteral("%1%2 line %3 [%4] (%5) text '%6'")
                     .arg(QString(depth, QLatin1Char(' ')), element.tagName())
                     .arg(element.lineNumber())
                     .arg(attributes.join(QLatin1Char(',')), texts.join(QLatin1Char('|')), Escaped(element.text()));
        std::vector<QDomElement> children;
        for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            children.push_back(c);
        // Looking up the last child's name from the front tests the search by name. In the
        // document with c, d, c as children, the last child is the second c, but the line reported
        // must be that of the first.
        if (!children.empty())
            lines << QStringLiteral("first named %1: line %2")
                         .arg(children.back().tagName())
                         .arg(element.firstChildElement(children.back().tagName()).lineNumber());
        // Pushed in reverse so that the first child is popped first, which gives document order.
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            stack.emplace_back(*c, depth + 1);
    }
    return lines.join(QLatin1Char('\n'));
}

// The counterpart of DescribeDom, with the same steps in the same order; whatever differs in the
// result is a difference between the readers.
QString DescribeTree(const QByteArray &bytes)
{
    TXmlTree document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.Read(bytes, &message, &line, &column))
        return QStringLiteral("error %1:%2 %3").arg(line).arg(column).arg(message);
    QStringList lines;
    std::vector<std::pair<TXmlElement, int>> stack{{document.DocumentElement(), 0}};
    while (!stack.empty()) {
        const auto [element, depth] = stack.back();
        stack.pop_back();
        QStringList attributes;
        for (const auto &[name, value] : element.Attributes())
            attributes << name + QLatin1Char('=') + Escaped(value);
        attributes.sort();
        QStringList texts;
        std::vector<TXmlElement> children;
        // One pass delivers text pieces and child elements to separate callbacks, where the DOM
        // version needs two loops. The order within each kind is kept, but how text and elements
        // interleave is not recorded.
        element.ForEachChild([&texts](const QString &text,
                                      bool cdata) { texts << (cdata ? QStringLiteral("cdata") : Escaped(text)); },
                             [&children](const TXmlElement &child) { children.push_back(child); });
        // The format string and argument order must match DescribeDom character for character, or
        // every accepted document would fail.
        lines << QStringLiteral("%1%2 line %3 [%4] (%5) text '%6'")
                     .arg(QString(depth, QLatin1Char(' ')), element.TagName())
                     .arg(element.LineNumber())
                     .arg(attributes.join(QLatin1Char(',')), texts.join(QLatin1Char('|')), Escaped(element.Text()));
        if (!children.empty())
            lines << QStringLiteral("first named %1: line %2")
                         .arg(children.back().TagName())
                         .arg(element.FirstChildElement(children.back().TagName()).LineNumber());
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            stack.emplace_back(*c, depth + 1);
    }
    return lines.join(QLatin1Char('\n'));
}

// No expected output is written down: a document passes when both descriptions are equal, whether
// they hold elements or an error. The DOM reader is the reference.
TEST(XmlTree, ReadsAsTheDomReaderDid)
{
    const char *const documents[] = {
        // Spacing-only text, also from references and other Unicode spaces,
        // is dropped; CDATA is kept, spacing or not.
        "<a> <b/> </a>",
        "<a>  &#32; </a>",
        "<a>&#xA0;<b/>&#32;\n</a>",
        "<a>\xc2\xa0</a>",
        "<a>\xe2\x80\x83x\xe2\x80\x83</a>",
        "<a>&#x85;</a>",
        "<a>\t\r\n</a>",
        "<a><![CDATA[  ]]></a>",
        "<a> <![CDATA[x]]> </a>",
        // Text of descendants, in order; references resolved.
        "<a>x<![CDATA[ y ]]>z<b>q<c>r</c></b> w </a>",
        "<a>&amp;&quot;&apos;&gt;&lt;&#x41;&#66;</a>",
        "<a x=\"&#9;&#10;1 &amp; 2\" y='\n'/>",
        // Names keep their prefixes; comments and instructions are no text.
        "<x:a xmlns:y='1' x:b='2'><y:c/><c/></x:a>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9</a>",
        "<!-- c --><a><!-- d -->t<?pi x?>u</a><!-- e -->",
        "\n\n<a\n b='x\ny'\n>\n<c\n/>\n<d>1</d><c>2</c>\n</a>\n",
        "\xef\xbb\xbf<Project><Settings><Name>N</Name></Settings></Project>",
        // Refused documents: the same message and position.
        "",
        " ",
        "<a>",
        "<a></b>",
        "<a><b></a>",
        "<a/><b/>",
        "<a/>junk",
        "<a>&foo;</a>",
        "<a>&#0;</a>",
        "<a>\xff</a>",
        "<a b='1' b='2'/>",
        "<a>]]></a>",
        "<:a/>",
        "<?xml version='2.0'?><a/>",
    };
    for (const char *document : documents) {
        // The length is taken up to the terminating zero, so a document in this table cannot
        // contain a zero byte. The bytes are passed on undecoded, which lets the encoding cases
        // reach the readers intact.
        const QByteArray bytes(document);
        EXPECT_EQ(DescribeTree(bytes), DescribeDom(bytes)) << document;
    }
}

// However deep a document nests, reading, walking down and collecting text
// use no recursion (the project reader refuses such files, but only after
// reading them).
TEST(XmlTree, DeepNestingNeedsNoCallStack)
{
    constexpr int Depth = 200000;
    QByteArray bytes;
    for (int i = 0; i < Depth; ++i)
        bytes += "<e>";
    // The only text sits in the innermost element, so Text() on the root has to get through all
    // 200000 levels to find it.
    bytes += "x";
    for (int i = 0; i < Depth; ++i)
        bytes += "</e>";
    TXmlTree document;
    ASSERT_TRUE(document.Read(bytes));
    EXPECT_EQ(document.DocumentElement().Text(), QStringLiteral("x"));
    int depth = 0;
    // The root is counted too, since the counter rises before each step down; the loop ends at the
    // innermost element, whose first child is null.
    for (TXmlElement e = document.DocumentElement(); !e.IsNull(); e = e.FirstChildElement(u"e"))
        ++depth;
    EXPECT_EQ(depth, Depth);
}

TEST(XmlTree, NullElementsAndMissingValues)
{
    TXmlTree empty;
    EXPECT_TRUE(empty.DocumentElement().IsNull());
    // A refused document must leave the tree without a root, not with the part read before the
    // error.
    EXPECT_FALSE(empty.Read("<a>"));
    EXPECT_TRUE(empty.DocumentElement().IsNull());

    TXmlTree document;
    // Attribute k is present but empty while z is absent; HasAttribute tells them apart, and the
    // absent one reads as a null string.
    ASSERT_TRUE(document.Read("<r k=''><a/><b>1</b><a>2</a></r>"));
    const TXmlElement root = document.DocumentElement();
    EXPECT_TRUE(root.HasAttribute(u"k"));
    EXPECT_FALSE(root.HasAttribute(u"z"));
    EXPECT_TRUE(root.Attribute(u"z").isNull());
    // The step to the next sibling does not filter by name: from the first a it reaches b with
    // text 1, and from b the second a with text 2.
    EXPECT_EQ(root.FirstChildElement(u"a").NextSiblingElement().Text(), QStringLiteral("1"));
    EXPECT_EQ(root.FirstChildElement(u"b").NextSiblingElement().Text(), QStringLiteral("2"));
    EXPECT_TRUE(root.FirstChildElement(u"c").IsNull());
    // A default-constructed element is null, and navigating or reading it yields null or empty
    // results, so lookups can be chained without a check after each step.
    const TXmlElement none;
    EXPECT_TRUE(none.FirstChildElement().IsNull());
    EXPECT_TRUE(none.NextSiblingElement().IsNull());
    EXPECT_TRUE(none.Text().isEmpty());
    EXPECT_TRUE(none.Attributes().empty());
}

} // namespace xml_tree_test
