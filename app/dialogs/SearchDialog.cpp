/*
 * Walks the nodes of a tree view in display order and stops at the next one whose caption fits the
 * keyword. Two positions are shared by the methods: m_start marks where a round began, m_current
 * is the node to test next. ResetSearch sets both to the same node; FindNext tests m_current with
 * Matches and moves it on with NextNode until it meets m_start again. A changed keyword or a model
 * reset calls ResetSearch, so a new round then begins at the selected node.
 */
#include "app/dialogs/SearchDialog.h"

#include "app/shell/NavigatorModel.h"
#include "core/Channel.h"
#include "core/Module.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TSearchDialog::TSearchDialog(QWidget *owner, QTreeView *tree) : QDialog(owner), m_tree(tree)
{
    setObjectName(QStringLiteral("SearchDialog"));
    setWindowTitle(tr("Rechercher"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    setModal(false);

    // The tree's own order: sorted, without the nodes its filter hides.
    m_model = tree->model();

    auto *layout = new QVBoxLayout(this);
    auto *keywordRow = new QHBoxLayout;
    auto *label = new QLabel(tr("Mot clé:"), this);
    m_keyword = new QLineEdit(this);
    m_keyword->setObjectName(QStringLiteral("txtKeyword"));
    label->setBuddy(m_keyword);
    keywordRow->addWidget(label);
    keywordRow->addWidget(m_keyword, 1);
    layout->addLayout(keywordRow);
    auto *options = new QGroupBox(tr("Options de recherche"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    m_matchCase = new QCheckBox(tr("Sensible à la casse"), options);
    m_matchCase->setObjectName(QStringLiteral("chkMatchCase"));
    m_wholeWords = new QCheckBox(tr("Mots entiers"), options);
    m_wholeWords->setObjectName(QStringLiteral("chkWholeWords"));
    optionsLayout->addWidget(m_matchCase);
    optionsLayout->addWidget(m_wholeWords);
    layout->addWidget(options);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_findNext = new QPushButton(tr("Rechercher &suivant"), this);
    m_findNext->setObjectName(QStringLiteral("btnFindNext"));
    m_findNext->setDefault(true);
    m_findNext->setAutoDefault(true);
    auto *close = new QPushButton(tr("Fe&rmer"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // An auto-default button becomes the default while it has the focus; switched off here, so
    // Enter stays with the search button.
    close->setAutoDefault(false);
    buttons->addWidget(m_findNext);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_keyword->setFocus();

    connect(m_findNext, &QPushButton::clicked, this, [this] { FindNext(); });
    // Hiding keeps the dialog alive, so keyword, options and position are still there when it is
    // shown again.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_keyword, &QLineEdit::textChanged, this, [this] { ResetSearch(); });
    // A rebuilt tree holds other nodes: the round starts again.
    if (m_model)
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { ResetSearch(); });
    ResetSearch();
}

// Leaves m_current equal to m_start, which FindNext takes as the beginning of a round. With an
// empty model both stay invalid, and FindNext then returns false.
void TSearchDialog::ResetSearch()
{
    m_start = QPersistentModelIndex();
    if (m_tree->selectionModel()) {
        const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
        if (!rows.isEmpty())
            m_start = rows.front();
    }
    if (!m_start.isValid() && m_model)
        m_start = m_model->index(0, 0);
    m_current = m_start;
}

bool TSearchDialog::Matches(const QString &caption, const QString &keyword) const
{
    // QString::contains finds an empty text in any string, so without this test an empty keyword
    // would match each caption.
    if (caption.isEmpty() || keyword.isEmpty())
        return false;
    bool result;
    if (m_matchCase->isChecked())
        result = caption.contains(keyword, Qt::CaseSensitive);
    else {
        // Both sides are upper-cased by the default locale and then compared exactly: "Salon" and
        // "salon" both become "SALON".
        const QLocale locale;
        result = locale.toUpper(caption).contains(locale.toUpper(keyword), Qt::CaseSensitive);
    }
    // Contained and of equal length means the caption is the keyword itself: "Salon" fits "Salon"
    // but not "Salon 2" (5 against 7 characters).
    if (m_wholeWords->isChecked())
        result = result && caption.size() == keyword.size();
    return result;
}

// Steps in depth-first order: first child, else next sibling, else the next sibling of the nearest
// ancestor that has one. For A with children A1 and A2, followed by B, the order is A, A1, A2, B
// and then A again.
QModelIndex TSearchDialog::NextNode(const QModelIndex &index) const
{
    if (m_model->rowCount(index) > 0)
        return m_model->index(0, 0, index);
    for (QModelIndex node = index; node.isValid(); node = node.parent()) {
        const QModelIndex sibling = node.siblingAtRow(node.row() + 1);
        if (sibling.isValid())
            return sibling;
    }
    // Past the last node the walk wraps to the first, so it is bound to come back to m_start.
    return m_model->index(0, 0);
}

bool TSearchDialog::FindNext()
{
    if (!m_model)
        return false;
    // A node that went away (or a tree filled since) starts a new round.
    if (!m_start.isValid() || !m_current.isValid())
        ResetSearch();
    if (!m_current.isValid())
        return false;
    const QString keyword = m_keyword->text();
    // The test stands at the end because m_current equals m_start when a round begins; a loop
    // testing first would not run at all.
    do {
        const QModelIndex node = m_current;
        bool found = false;
        const NavigatorNode record = NodeOfIndex(node);
        QString caption;
        if (const TModule *module = record.Module())
            caption = module->GetCaption();
        else if (const TChannel *channel = record.Channel())
            caption = channel->GetCaption();
        found = Matches(caption, keyword);
        // Moves on before the hit is handled, so the next call begins behind this node and does
        // not find it again.
        m_current = NextNode(node);
        if (found) {
            const QModelIndex view = node;
            m_tree->selectionModel()->clearSelection();
            m_tree->selectionModel()->setCurrentIndex(view, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            for (QModelIndex parent = view.parent(); parent.isValid(); parent = parent.parent())
                m_tree->expand(parent);
            m_tree->scrollTo(view, QAbstractItemView::EnsureVisible);
            return true;
        }
    } while (m_current != m_start);
    return false;
}
