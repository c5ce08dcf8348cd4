/*
 * Turns an XML document into one flat array of nodes and answers element queries from it. Read
 * appends each element or kept text in document order and ties it to its parent, first child and
 * next sibling by array index, with -1 for no link. A TXmlElement is only a tree pointer plus such
 * an index, so its methods look the node up again on each call. Reading again refills the same
 * array, so handles taken earlier then point at whatever node now has their index.
 */
#include "app/project/XmlTree.h"

#include <QByteArray>
#include <QXmlStreamReader>

// The three output pointers may each be null and are written only on failure; after a success they
// keep what the caller put there.
bool TXmlTree::Read(const QByteArray &bytes, QString *message, int *line, int *column)
{
    m_nodes.clear();
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    int open = -1;     // the element being read
    int previous = -1; // the last node closed or added inside it
    // Links the node, then stores it. For <a><b/><c/></a>, a is node 0, b becomes a's FirstChild
    // 1, and c becomes b's NextSibling 2. Links are indexes because push_back can move the nodes,
    // which would break pointers.
    auto add = [this, &open, &previous](TNode &&node) {
        const int index = static_cast<int>(m_nodes.size());
        node.Parent = open;
        if (previous >= 0)
            m_nodes[static_cast<size_t>(previous)].NextSibling = index;
        else if (open >= 0)
            m_nodes[static_cast<size_t>(open)].FirstChild = index;
        m_nodes.push_back(std::move(node));
        return index;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            TNode node;
            node.Name = reader.qualifiedName().toString();
            node.Line = reader.lineNumber();
            const QXmlStreamAttributes attributes = reader.attributes();
            node.Attributes.reserve(static_cast<size_t>(attributes.size()));
            for (const QXmlStreamAttribute &a : attributes)
                node.Attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            open = add(std::move(node));
            // Nothing is inside the new element yet, so its first node must go into FirstChild
            // instead of being chained to a node of the outer level.
            previous = -1;
            break;
        }
        case QXmlStreamReader::EndElement: {
            TNode &node = m_nodes[static_cast<size_t>(open)];
            // Everything appended since the start tag is a descendant, so the present size closes
            // the range. In <a><b/><c/></a>, b ends at 2, while c and a both end at 3.
            node.End = static_cast<int>(m_nodes.size());
            previous = open;
            open = node.Parent;
            break;
        }
        case QXmlStreamReader::Characters:
            // Text that is only spacing (Unicode's, after references are
            // resolved) is layout, not content; a CDATA section is content.
            if (open >= 0 && (reader.isCDATA() || !reader.text().trimmed().isEmpty())) {
                TNode node;
                node.IsText = true;
                node.IsCData = reader.isCDATA();
                node.Name = reader.text().toString();
                // Text becomes the previous sibling but never the open element, so its FirstChild
                // stays -1 and its End stays 0.
                previous = add(std::move(node));
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        if (message)
            *message = reader.errorString();
        if (line)
            *line = static_cast<int>(reader.lineNumber());
        if (column)
            *column = static_cast<int>(reader.columnNumber());
        // An error can come late in the document, so the nodes read up to then are dropped and no
        // partial tree can be used.
        m_nodes.clear();
        return false;
    }
    return true;
}

TXmlElement TXmlTree::DocumentElement() const
{
    return m_nodes.empty() ? TXmlElement() : TXmlElement(this, 0);
}

QString TXmlElement::TagName() const
{
    return m_tree ? m_tree->m_nodes[static_cast<size_t>(m_index)].Name : QString();
}

qint64 TXmlElement::LineNumber() const
{
    return m_tree ? m_tree->m_nodes[static_cast<size_t>(m_index)].Line : 0;
}

bool TXmlElement::HasAttribute(QStringView name) const
{
    if (!m_tree)
        return false;
    for (const auto &[n, v] : m_tree->m_nodes[static_cast<size_t>(m_index)].Attributes)
        if (n == name)
            return true;
    return false;
}

// A missing attribute and one with an empty value both read as empty; HasAttribute tells them
// apart.
QString TXmlElement::Attribute(QStringView name) const
{
    if (!m_tree)
        return {};
    for (const auto &[n, v] : m_tree->m_nodes[static_cast<size_t>(m_index)].Attributes)
        if (n == name)
            return v;
    return {};
}

const std::vector<std::pair<QString, QString>> &TXmlElement::Attributes() const
{
    // Static, so that a null handle also has something lasting to return a reference to.
    static const std::vector<std::pair<QString, QString>> none;
    return m_tree ? m_tree->m_nodes[static_cast<size_t>(m_index)].Attributes : none;
}

// The first element among Index and its next siblings.
TXmlElement TXmlElement::Next(int index) const
{
    // A negative index ends the loop before m_tree is used; with any other index the handle must
    // not be null, which the callers check.
    for (; index >= 0; index = m_tree->m_nodes[static_cast<size_t>(index)].NextSibling)
        if (!m_tree->m_nodes[static_cast<size_t>(index)].IsText)
            return TXmlElement(m_tree, index);
    return {};
}

TXmlElement TXmlElement::FirstChildElement() const
{
    return m_tree ? Next(m_tree->m_nodes[static_cast<size_t>(m_index)].FirstChild) : TXmlElement();
}

TXmlElement TXmlElement::FirstChildElement(QStringView name) const
{
    // On a null handle the first call already gives a null element, so m_tree is not touched.
    // Names must match exactly, prefix included.
    for (TXmlElement e = FirstChildElement(); !e.IsNull(); e = e.NextSiblingElement())
        if (m_tree->m_nodes[static_cast<size_t>(e.m_index)].Name == name)
            return e;
    return {};
}

TXmlElement TXmlElement::NextSiblingElement() const
{
    return m_tree ? Next(m_tree->m_nodes[static_cast<size_t>(m_index)].NextSibling) : TXmlElement();
}

QString TXmlElement::Text() const
{
    if (!m_tree)
        return {};
    const auto &nodes = m_tree->m_nodes;
    const auto &element = nodes[static_cast<size_t>(m_index)];
    // The descendants follow the element in the array.
    const int first = m_index + 1;
    // For <a>x</a> as root, first is 1 and End is 2. An empty element has End equal to first, so
    // the test stops before reading a node that may not exist, and the loop below adds nothing.
    if (element.End == first + 1 && nodes[static_cast<size_t>(first)].IsText)
        return nodes[static_cast<size_t>(first)].Name; // the usual case: one text, shared
    QString text;
    for (int i = first; i < element.End; ++i)
        if (nodes[static_cast<size_t>(i)].IsText)
            text += nodes[static_cast<size_t>(i)].Name;
    return text;
}
