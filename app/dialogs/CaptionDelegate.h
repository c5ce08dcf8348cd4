#pragma once

// Renaming a module or a channel in place, in any view that lists them: the
// editor takes no more characters than the caption holds, as the editors'
// name fields do. The caption's setter would cut a longer name without a
// word; with the limit, what is typed is what is stored.

#include <QStyledItemDelegate>

#include <functional>

struct NavigatorNode;

class TCaptionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The most characters the caption a cell edits holds, or -1 where nothing
    // cuts it (or the cell edits no caption).
    using TCaptionLimit = std::function<int(const QModelIndex &index)>;

    explicit TCaptionDelegate(TCaptionLimit limit, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

private:
    TCaptionLimit m_limit;
};

// The limit of a module's or a channel's caption; -1 for the project node.
int CaptionLimit(const NavigatorNode &node);
