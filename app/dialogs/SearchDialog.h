#pragma once

// The modeless search of the navigator: each "Rechercher suivant" selects
// and reveals the next module or channel whose caption holds the keyword,
// going round the tree in the order shown (nodes the navigator's filter hides
// are not shown, so never found). The position survives changes of the tree:
// it is held as persistent indexes of the tree's model, starts again when
// that model is rebuilt, and a node that went away starts a new round.

#include <QDialog>
#include <QPersistentModelIndex>

class QAbstractItemModel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeView;

class TSearchDialog : public QDialog
{
    Q_OBJECT
public:
    // Tree shows NavigatorNode records (its model answers NodeOfIndex).
    TSearchDialog(QWidget *owner, QTreeView *tree);

    // The start node is the first selected node, else the first node.
    void ResetSearch();
    bool Matches(const QString &caption, const QString &keyword) const;
    // One search step; false when a whole round found nothing.
    bool FindNext();

    QLineEdit *Keyword() const { return m_keyword; }
    QCheckBox *MatchCase() const { return m_matchCase; }
    QCheckBox *WholeWords() const { return m_wholeWords; }
    QPushButton *FindNextButton() const { return m_findNext; }
    QPersistentModelIndex CurrentNode() const { return m_current; }

private:
    QModelIndex NextNode(const QModelIndex &index) const;

    QTreeView *m_tree;
    QAbstractItemModel *m_model = nullptr;
    QLineEdit *m_keyword = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_wholeWords = nullptr;
    QPushButton *m_findNext = nullptr;
    QPersistentModelIndex m_start;
    QPersistentModelIndex m_current;
};
