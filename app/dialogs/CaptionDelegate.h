#pragma once

// Renaming a module, a channel or any other record with a name of fixed
// length in place, in any view that lists them: the editor takes no more
// characters than the name holds, as the editors' name fields do. The
// setter or the encoder would cut a longer name without a word; with the
// limit, what is typed is what is stored.

#include <QStyledItemDelegate>

#include <functional>

struct NavigatorNode;

class TCaptionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The most characters the name a cell edits holds, or -1 where nothing
    // cuts it (or the cell edits no name).
    using TCaptionLimit = std::function<int(const QModelIndex &index)>;

    explicit TCaptionDelegate(TCaptionLimit limit, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

private:
    TCaptionLimit m_limit;
};

// The limit of a module's or a channel's caption; -1 for the project node.
int CaptionLimit(const NavigatorNode &node);
