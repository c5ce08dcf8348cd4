/*
 * Lets the standard item editor be created, then caps its length with a number obtained from the
 * callback given at construction. CaptionLimit supplies that number for tree nodes by asking the
 * module or channel itself.
 */
#include "app/dialogs/CaptionDelegate.h"

#include "app/project/NavigatorNode.h"
#include "core/Channel.h"
#include "core/Module.h"

#include <QLineEdit>

TCaptionDelegate::TCaptionDelegate(TCaptionLimit limit, QObject *parent)
    : QStyledItemDelegate(parent), m_limit(std::move(limit))
{
}

QWidget *TCaptionDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Editors that are not line edits, an empty callback and a negative limit all leave the editor
    // as Qt made it. A limit of 0 does apply and lets nothing be typed.
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && m_limit)
        if (const int limit = m_limit(index); limit >= 0)
            line->setMaxLength(limit);
    return editor;
}

int CaptionLimit(const NavigatorNode &node)
{
    if (const TModule *module = node.Module())
        return module->GetCaptionLimit();
    if (const TChannel *channel = node.Channel())
        return channel->GetCaptionLimit();
    return -1;
}
