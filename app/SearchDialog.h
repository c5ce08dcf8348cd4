#pragma once

// The modeless search of the navigator: each "Rechercher suivant" selects
// and reveals the next module or channel whose caption holds the keyword,
// going round the tree. The position survives changes of the tree: it is
// held as persistent indexes of the tree's own model, starts again when that
// model is rebuilt, and a node that went away starts a new round.

#include <QDialog>
#include <QPersistentModelIndex>

class QAbstractItemModel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

class TSearchDialog : public QDialog
{
    Q_OBJECT
public:
    // Tree shows the navigator's model, directly or through a proxy that hides nodes.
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
    bool IsVisible(const QModelIndex &sourceIndex) const;
    QModelIndex ToView(const QModelIndex &sourceIndex) const;

    QTreeView *m_tree;
    QSortFilterProxyModel *m_proxy = nullptr;
    QAbstractItemModel *m_model = nullptr;
    QLineEdit *m_keyword = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_wholeWords = nullptr;
    QPushButton *m_findNext = nullptr;
    QPersistentModelIndex m_start;
    QPersistentModelIndex m_current;
};
