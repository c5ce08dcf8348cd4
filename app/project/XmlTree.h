#pragma once

#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

class QByteArray;

// A read-only element tree of one XML document, built by one streaming pass
// and read the way the project reader reads a document: child elements by
// name, attributes, text and the line of each element. It holds no more than
// that (no comments, processing instructions or namespaces), so building and
// dropping it costs little next to the parse itself.
//
// It reads as the DOM reader does by default: without namespace processing
// (a prefix is part of the name), with the predefined entities and character
// references resolved, and without text that is whitespace only (CDATA
// sections are always kept). Nodes are held in document order in one array,
// so nothing walks the tree by recursion however deep the file nests.
class TXmlTree;

// One element of a TXmlTree, or none (IsNull). A plain handle: it stays
// valid while its tree lives.
class TXmlElement
{
public:
    TXmlElement() = default;

    bool IsNull() const { return m_tree == nullptr; }
    QString TagName() const;
    // The line where the element's start tag ends (0 for none).
    qint64 LineNumber() const;
    bool HasAttribute(QStringView name) const;
    // The attribute's value; empty when there is none.
    QString Attribute(QStringView name) const;
    // Name and value of each attribute, in the order of the start tag.
    const std::vector<std::pair<QString, QString>> &Attributes() const;
    // The first child element, or the first with the given name.
    TXmlElement FirstChildElement() const;
    TXmlElement FirstChildElement(QStringView name) const;
    // The next element of the same parent.
    TXmlElement NextSiblingElement() const;
    // All text and CDATA of the element and its descendants, in order.
    QString Text() const;
    // Calls EachText(const QString &text, bool cdata) for each text and
    // CDATA node directly inside the element and EachElement(TXmlElement)
    // for each child element, in document order.
    template <typename FText, typename FElement>
    void ForEachChild(FText eachText, FElement eachElement) const;

private:
    friend class TXmlTree;
    TXmlElement(const TXmlTree *tree, int index) : m_tree(tree), m_index(index) {}
    TXmlElement Next(int index) const;

    const TXmlTree *m_tree = nullptr;
    int m_index = 0;
};

class TXmlTree
{
public:
    // Reads Bytes. False, with the reader's message and position, when the
    // document is not well-formed; the tree is then empty.
    bool Read(const QByteArray &bytes, QString *message = nullptr, int *line = nullptr, int *column = nullptr);
    // The root element; null for an empty tree.
    TXmlElement DocumentElement() const;

private:
    friend class TXmlElement;
    struct TNode
    {
        bool IsText = false;
        bool IsCData = false; // a text node from a CDATA section
        int Parent = -1;
        int NextSibling = -1; // the next node (element or text) of the same parent
        int FirstChild = -1;
        int End = 0; // one past the element's last descendant
        qint64 Line = 0;
        QString Name; // the text for a text node
        std::vector<std::pair<QString, QString>> Attributes;
    };
    std::vector<TNode> m_nodes;
};

template <typename FText, typename FElement>
void TXmlElement::ForEachChild(FText eachText, FElement eachElement) const
{
    if (!m_tree)
        return;
    for (int i = m_tree->m_nodes[static_cast<size_t>(m_index)].FirstChild; i >= 0;
         i = m_tree->m_nodes[static_cast<size_t>(i)].NextSibling) {
        const TXmlTree::TNode &node = m_tree->m_nodes[static_cast<size_t>(i)];
        if (node.IsText)
            eachText(node.Name, node.IsCData);
        else
            eachElement(TXmlElement(m_tree, i));
    }
}
