/*
 * Lets the user pick an action with its parameters and then tick the initiators and subjects it
 * applies to. The wizard copies the choice into m_map and m_p when the action page is left, and
 * fills the subject tree with the channels that accept that action. Each choice box keeps its
 * ticks in a two-level item model, hides rows by filter and reports changes through OnCheckChange,
 * which makes the wizard ask again whether it can finish. LoadMacro, when used, must come before
 * ShowModal, which picks the start page and the action list from what was loaded.
 */
#include "tools/MultipleActionsDialog.h"

#include "app/dialogs/CategorySelectionFrame.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/ChannelTexts.h"
#include "app/project/NavigatorNode.h"
#include "app/project/Project.h"
#include "app/project/ProjectQueries.h"
#include "app/services/ImageLookups.h"
#include "app/services/UiServices.h"
#include "app/shell/ArrowPainting.h"
#include "bus/Diagnostics.h"
#include "catalogue/ActionMacro.h"
#include "catalogue/BrindoActions.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "tools/ActionDialogsHelper.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// KindRole tells whether ObjectRole holds a module or a channel and so which cast is valid.
// ObjectRole is a bare pointer stored as a number: the tree does not own the object, which must
// outlive its row. SortRole holds the numeric key of the address column.
enum TChoiceRole : int {
    KindRole = Qt::UserRole + 1,
    ObjectRole,
    SortRole,
};

// The boxes the wizard shows: every category but the configuration one.
const TModuleCategories ShownCategories{mcRelays, mcDimmers, mcBlinds, mcInputs, mcHeating, mcSensors};

const QColor Maroon(128, 0, 0);
constexpr int ArrowInset = 25;
constexpr int ArrowHeadSize = 6;
constexpr double MinActionShare = 0.10;
constexpr double MaxActionShare = 0.75;

// A wizard page whose completeness the wizard decides.
class TRulePage : public QWizardPage
{
public:
    // Called each time the wizard asks, with no stored result, so completeChanged must be emitted
    // when the answer may differ. A page without a function counts as complete.
    std::function<bool()> Complete;
    bool isComplete() const override { return Complete ? Complete() : true; }
};

bool IsModuleChannel(const TChannel &channel)
{
    return channel.GetTypeId() == chHub;
}

} // namespace

// TChannelChoiceBox

TChannelChoiceBox::TChannelChoiceBox(TProject &project, TActionType role, const QString &treeName, QWidget *parent)
    : QWidget(parent), m_project(project), m_role(role), m_model(new QStandardItemModel(0, 3, this))
{
    m_model->setHorizontalHeaderLabels({tr("Nom"), tr("Adr"), tr("Type")});
    m_model->setHeaderData(1, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    // Sorting by number puts channel 2 before channel 10; by the text shown, CH10 would come
    // before CH2.
    m_model->setSortRole(SortRole);

    btnCollapse = new QPushButton(tr("Réduire tout"), this);
    btnExpand = new QPushButton(tr("Développer tout"), this);
    chkOnlySelected = new QCheckBox(tr("Afficher seulement les sélectionnés"), this);
    Tree = new QTreeView(this);
    Tree->setObjectName(treeName);
    Tree->setModel(m_model);
    Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setColumnWidth(0, 255);
    Tree->setColumnWidth(1, 100);
    Tree->setColumnWidth(2, 120);
    Tree->setIconSize(QSize(16, 16));
    Counter = new QLabel(this);
    Categories = new TCategorySelectionFrame(this);
    // The configuration category has no box here; the others start ticked.
    Categories->chkConfiguration->hide();
    Categories->SetFilter(ShownCategories);
    auto *filterLabel = new QLabel(tr("Nom ou type:"), this);
    txtFilter = new QLineEdit(this);
    filterLabel->setBuddy(txtFilter);
    btnSelectAll = new QPushButton(tr("Sélectionnez tous les visibles"), this);
    btnDeselectAll = new QPushButton(tr("Désélectionnez tous les visibles"), this);
    // Push buttons in a dialog are auto-default, so Enter in the filter field could otherwise
    // press one of these.
    for (QPushButton *button : {btnCollapse, btnExpand, btnSelectAll, btnDeselectAll})
        button->setAutoDefault(false);
    const QString prefix = role == atInitiator ? QStringLiteral("Initiator") : QStringLiteral("Subject");
    Counter->setObjectName(QStringLiteral("pnl%1Count").arg(prefix));
    chkOnlySelected->setObjectName(QStringLiteral("chk%1OnlySelected").arg(prefix));
    txtFilter->setObjectName(QStringLiteral("txt%1Filter").arg(prefix));

    auto *top = new QHBoxLayout;
    top->addWidget(btnCollapse);
    top->addWidget(btnExpand);
    top->addStretch(1);
    top->addWidget(chkOnlySelected);
    auto *filter = new QHBoxLayout;
    filter->addWidget(filterLabel);
    filter->addWidget(txtFilter, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSelectAll);
    buttons->addWidget(btnDeselectAll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(Tree, 1);
    layout->addWidget(Counter);
    layout->addWidget(Categories);
    layout->addLayout(filter);
    layout->addLayout(buttons);

    // The model emits itemChanged for changes made by code as well, such as setEnabled or
    // setCheckState; m_updating tells ItemChanged to ignore those.
    connect(m_model, &QStandardItemModel::itemChanged, this,
            [this](QStandardItem *item) { ReportExceptions([&] { ItemChanged(item); }); });
    connect(btnCollapse, &QPushButton::clicked, Tree, &QTreeView::collapseAll);
    connect(btnExpand, &QPushButton::clicked, Tree, &QTreeView::expandAll);
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { SetVisibleChecked(true); });
    connect(btnDeselectAll, &QPushButton::clicked, this, [this] { SetVisibleChecked(false); });
    connect(chkOnlySelected, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
    connect(txtFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    Categories->OnChange = [this](TCategorySelectionFrame *) { ApplyFilter(); };
    // No listener is set yet, so this call just writes the starting text.
    UpdateCounter();
}

// Used for filling the rows and again by the filter, so a search matches the name and type as they
// are displayed.
QString TChannelChoiceBox::NodeText(const TModule &module, int column)
{
    switch (column) {
    case 0:
        return module.GetCaption();
    case 1:
        return module.Addresses().GetText();
    case 2:
        return GetModuleInfo(module.GetTypeId()).GetName();
    default:
        return {};
    }
}

QString TChannelChoiceBox::NodeText(const TChannel &channel, int column)
{
    switch (column) {
    case 0:
        return channel.GetCaption();
    case 1:
        // A chHub channel gets no number in the tree, though it still has a sort key.
        return IsModuleChannel(channel) ? QString() : QStringLiteral("CH%1").arg(channel.GetChannelIdx());
    default:
        return {};
    }
}

// Gives null for a null item and for a channel row, so callers can pass any row without testing
// its kind first.
TModule *TChannelChoiceBox::ModuleOf(const QStandardItem *item) const
{
    return item && item->data(KindRole).toInt() == nkModule ? reinterpret_cast<TModule *>(item->data(ObjectRole).value<quintptr>())
                                                            : nullptr;
}

TChannel *TChannelChoiceBox::ChannelOf(const QStandardItem *item) const
{
    return item && item->data(KindRole).toInt() == nkChannel
               ? reinterpret_cast<TChannel *>(item->data(ObjectRole).value<quintptr>())
               : nullptr;
}

// Rebuilds the tree with nothing ticked, so earlier ticks are lost and Tick must come after it. A
// null allowed means no restriction. Channels are left out when they are not allowed, have address
// 0xFF or lack the action type of this box.
void TChannelChoiceBox::Fill(const TChannelArray *allowed)
{
    m_updating = true;
    m_model->setRowCount(0);
    for (TModule *module : m_project.Modules()) {
        // The channel rows are collected first, so that a module with none left gets no row. The
        // other functions can therefore count on at least one channel below each module.
        QList<QList<QStandardItem *>> rows;
        for (TChannel *channel : module->Channels()) {
            if ((allowed && !allowed->Contains(channel)) || channel->GetAddress() == 0xFF || !channel->HasActionType(m_role))
                continue;
            auto *name = new QStandardItem(NodeText(*channel, 0));
            name->setData(nkChannel, KindRole);
            name->setData(QVariant::fromValue(reinterpret_cast<quintptr>(channel)), ObjectRole);
            name->setCheckable(true);
            name->setCheckState(Qt::Unchecked);
            name->setIcon(GetNodeImage(ikNormal, NavigatorNode::ForChannel(channel)));
            auto *number = new QStandardItem(NodeText(*channel, 1));
            number->setData(channel->GetChannelIdx(), SortRole);
            number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            rows.append({name, number, new QStandardItem()});
        }
        if (rows.isEmpty())
            continue;
        auto *name = new QStandardItem(NodeText(*module, 0));
        name->setData(nkModule, KindRole);
        name->setData(QVariant::fromValue(reinterpret_cast<quintptr>(module)), ObjectRole);
        name->setCheckable(true);
        name->setAutoTristate(true);
        name->setCheckState(Qt::Unchecked);
        name->setIcon(GetNodeImage(ikNormal, NavigatorNode::ForModule(module)));
        auto *address = new QStandardItem(NodeText(*module, 1));
        address->setData(module->GetMainAddress(), SortRole);
        address->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_model->appendRow({name, address, new QStandardItem(NodeText(*module, 2))});
        for (const QList<QStandardItem *> &row : rows)
            name->appendRow(row);
    }
    // The sort goes down into the children: modules are ordered by main address and the channels
    // within each by index.
    m_model->sort(1);
    m_updating = false;
    // Filtering waits until the rows have their final order. The counter follows and also tells
    // the listener that the ticks are gone.
    ApplyFilter();
    UpdateCounter();
}

// Adds ticks to those present and clears none; channels without a row here are ignored. The filter
// is not run, so LoadMacro switches on chkOnlySelected afterwards, which runs it.
void TChannelChoiceBox::Tick(const TChannelArray &channels)
{
    m_updating = true;
    for (int m = 0; m < m_model->rowCount(); ++m) {
        QStandardItem *module = m_model->item(m);
        for (int c = 0; c < module->rowCount(); ++c)
            if (channels.Contains(ChannelOf(module->child(c))))
                module->child(c)->setCheckState(Qt::Checked);
        UpdateModuleState(module);
    }
    m_updating = false;
    UpdateCounter();
}

// Reads the ticks from the model and not from the view, so ticked channels hidden by the filter
// are included. The result follows the order of the tree.
TChannelArray TChannelChoiceBox::CheckedChannels() const
{
    TChannelArray channels;
    for (int m = 0; m < m_model->rowCount(); ++m) {
        const QStandardItem *module = m_model->item(m);
        for (int c = 0; c < module->rowCount(); ++c)
            if (module->child(c)->checkState() == Qt::Checked)
                channels.Add(ChannelOf(module->child(c)));
    }
    return channels;
}

int TChannelChoiceBox::CheckedCount() const
{
    return CheckedChannels().GetCount();
}

// Derives the module's box from its channels: of 4 channels, 0 ticked gives unchecked, 3 partially
// checked and 4 checked. Callers set m_updating first; otherwise the change would come back
// through ItemChanged, where a mixed box counts as on and would tick the whole module.
void TChannelChoiceBox::UpdateModuleState(QStandardItem *module)
{
    int checked = 0;
    for (int c = 0; c < module->rowCount(); ++c)
        checked += module->child(c)->checkState() == Qt::Checked;
    module->setCheckState(checked == 0 ? Qt::Unchecked : checked == module->rowCount() ? Qt::Checked : Qt::PartiallyChecked);
}

void TChannelChoiceBox::ItemChanged(QStandardItem *item)
{
    // The check boxes are in column 0. Changes made by this class itself are skipped, as they
    // would start another round of updates.
    if (m_updating || item->column() != 0)
        return;
    m_updating = true;
    if (item->data(KindRole).toInt() == nkModule) {
        // A module box ticks or unticks all its channels; the mixed state is
        // the channels' to give.
        const bool on = item->checkState() != Qt::Unchecked;
        // This covers the channels the filter hides as well, unlike SetVisibleChecked.
        for (int c = 0; c < item->rowCount(); ++c)
            item->child(c)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        UpdateModuleState(item);
    } else if (item->parent()) {
        UpdateModuleState(item->parent());
    }
    m_updating = false;
    // With only the ticked rows on view, a tick just removed must hide its row. m_updating is
    // already cleared here, and ApplyFilter sets it again for its own changes.
    if (chkOnlySelected->isChecked())
        ApplyFilter();
    UpdateCounter();
}

// Changes the rows the filter lets through and leaves the ticks of hidden ones alone. A collapsed
// module still counts as visible. If 2 of 4 channels are hidden and unticked, selecting all ticks
// the other 2 and the module box becomes mixed.
void TChannelChoiceBox::SetVisibleChecked(bool checked)
{
    m_updating = true;
    for (int m = 0; m < m_model->rowCount(); ++m) {
        // The module row is tested first because a channel below a hidden module may not be marked
        // hidden itself.
        if (Tree->isRowHidden(m, {}))
            continue;
        QStandardItem *module = m_model->item(m);
        for (int c = 0; c < module->rowCount(); ++c)
            if (!Tree->isRowHidden(c, module->index()))
                module->child(c)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        UpdateModuleState(module);
    }
    m_updating = false;
    UpdateCounter();
}

// A module stays when its category is ticked, it has a ticked channel if only selected ones are
// wanted, and the text matches it or one of its channels. Ticks are not touched, so a filter never
// changes the selection.
void TChannelChoiceBox::ApplyFilter()
{
    const bool onlySelected = chkOnlySelected->isChecked();
    // The configuration box is hidden from the user, so its bit is masked out whatever the frame
    // reports.
    const TModuleCategories shown = TModuleCategories::FromBits(Categories->GetFilter().Bits() & ShownCategories.Bits());
    const QString text = txtFilter->text();
    // setEnabled below raises itemChanged, so updates are muted. The former value is put back at
    // the end instead of false, which keeps a surrounding update muted too.
    const bool wasUpdating = m_updating;
    m_updating = true;
    for (int m = 0; m < m_model->rowCount(); ++m) {
        QStandardItem *moduleItem = m_model->item(m);
        const TModule *module = ModuleOf(moduleItem);
        std::vector<bool> channelVisible(static_cast<size_t>(moduleItem->rowCount()));
        for (int c = 0; c < moduleItem->rowCount(); ++c)
            channelVisible[static_cast<size_t>(c)] = !onlySelected || moduleItem->child(c)->checkState() == Qt::Checked;
        bool visible = module && (GetModuleInfo(module->GetTypeId()).Categories.Bits() & shown.Bits()) != 0;
        if (onlySelected && moduleItem->checkState() == Qt::Unchecked)
            visible = false;
        // A match on the module's name or type keeps its channels as they are. Otherwise each
        // channel has to match by its own caption: with channels Kitchen and Hall under a module
        // named Relay, "kit" leaves Kitchen and hides Hall, while "rel" keeps both. The comparison
        // ignores case.
        if (visible && !text.isEmpty() && !NodeText(*module, 0).contains(text, Qt::CaseInsensitive)
            && !NodeText(*module, 2).contains(text, Qt::CaseInsensitive)) {
            visible = false;
            for (int c = 0; c < moduleItem->rowCount(); ++c) {
                const QStandardItem *channel = moduleItem->child(c);
                // The text narrows the choice further, so an unticked channel does not come back
                // while only ticked ones are wanted.
                const bool match = ChannelOf(channel)->GetCaption().contains(text, Qt::CaseInsensitive)
                                   && (!onlySelected || channel->checkState() == Qt::Checked);
                channelVisible[static_cast<size_t>(c)] = match;
                visible = visible || match;
            }
        }
        Tree->setRowHidden(m, {}, !visible);
        moduleItem->setEnabled(visible);
        for (int c = 0; c < moduleItem->rowCount(); ++c) {
            const bool shownChannel = channelVisible[static_cast<size_t>(c)];
            Tree->setRowHidden(c, moduleItem->index(), !shownChannel);
            moduleItem->child(c)->setEnabled(shownChannel);
        }
    }
    m_updating = wasUpdating;
}

void TChannelChoiceBox::UpdateCounter()
{
    const int count = CheckedCount();
    QPalette palette = Counter->palette();
    // Starts from the box's own palette for a count above zero, because the label's colour may
    // still be maroon from the last call.
    palette.setColor(QPalette::WindowText, count == 0 ? Maroon : this->palette().color(QPalette::WindowText));
    Counter->setPalette(palette);
    if (count == 0)
        Counter->setText(tr("aucun canal sélectionné"));
    else if (count == 1)
        Counter->setText(tr("1 canal sélectionné"));
    else
        Counter->setText(tr("%1 canaux sélectionnés").arg(count));
    // Called on each update, even when the count is the same. The wizard relies on it to enable or
    // disable the finish button.
    if (OnCheckChange)
        OnCheckChange();
}

// TActionArrowPanel

void TActionArrowPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TLabeledArrowRenderer arrow;
    arrow.Head.SetWidth(ArrowHeadSize);
    arrow.Head.SetLength(ArrowHeadSize);
    arrow.Tail.SetSize(ArrowHeadSize);
    const int y = height() / 2;
    // The line runs at half height, 25 pixels in from both sides: at the minimum width of 200 it
    // goes from 25 to 175.
    arrow.Draw(painter, QPoint(ArrowInset, y), QPoint(width() - ArrowInset, y), Qt::red, Text);
}

void TActionArrowPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnClick)
        OnClick();
}

// TMultipleActionsDialog

TMultipleActionsDialog::TMultipleActionsDialog(TProject &project, QWidget *owner) : QWizard(owner), m_project(project)
{
    setObjectName(QStringLiteral("TMultipleActionsDialog"));
    setWindowTitle(tr("Assistant pour macros"));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::NoDefaultButton, false);
    setButtonText(QWizard::BackButton, tr("< &Précédent"));
    setButtonText(QWizard::NextButton, tr("&Suivant >"));
    setButtonText(QWizard::FinishButton, tr("&Terminer"));
    setButtonText(QWizard::CancelButton, tr("Annuler"));
    resize(1100, 760);
    BuildActionPage();
    BuildChannelPage();
}

TMultipleActionsDialog::~TMultipleActionsDialog() = default;

void TMultipleActionsDialog::BuildActionPage()
{
    auto *page = new TRulePage;
    // Set before m_helper exists, which is why CanGoNext tests it for null.
    page->Complete = [this] { return CanGoNext(); };
    pgAction = page;
    pgAction->setObjectName(QStringLiteral("ActionPage"));
    pgAction->setTitle(tr("Sélectionnez une action"));
    pgAction->setSubTitle(
        tr("Veuillez sélectionner l'action qui doit être exécutée, et, si nécessaire, de configurer les paramètres"));
    splActions = new QSplitter(Qt::Vertical, pgAction);
    VSTA = new QTreeView(splActions);
    VSTA->setObjectName(QStringLiteral("VSTA"));
    VTP = new QTreeView(splActions);
    VTP->setObjectName(QStringLiteral("VTP"));
    splActions->setChildrenCollapsible(false);
    // The page's own limits (SplitterMoved) rule, not the trees' sizes.
    VSTA->setMinimumHeight(20);
    VTP->setMinimumHeight(20);
    splActions->setStretchFactor(0, 3);
    splActions->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(pgAction);
    layout->addWidget(splActions);

    // The helper works on these two trees and supplies their models, so the headers and column
    // widths are set after it.
    m_helper = new TActionDialogsHelper(VSTA, VTP, this);
    m_helper->ActionModel()->setHorizontalHeaderLabels({tr("Nom"), tr("Numéro")});
    m_helper->GridModel()->setHorizontalHeaderLabels({tr("Paramètre"), tr("Valeur")});
    VSTA->setColumnWidth(0, 910);
    VTP->setColumnWidth(0, 150);
    VTP->setColumnWidth(1, 200);
    // Next follows the selected action: a change makes the wizard ask CanGoNext again.
    connect(m_helper, &TActionDialogsHelper::ActionChanged, pgAction, &QWizardPage::completeChanged);
    connect(splActions, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
    setPage(ActionPage, pgAction);
}

void TMultipleActionsDialog::BuildChannelPage()
{
    auto *page = new TRulePage;
    page->Complete = [this] { return CanFinish(); };
    pgChannels = page;
    pgChannels->setObjectName(QStringLiteral("ChannelPage"));
    pgChannels->setTitle(tr("Sélectionnez initiateur(s) et objet(s)"));
    // Marks the page as one where the wizard may finish, in line with nextId, which gives no page
    // after it.
    pgChannels->setFinalPage(true);

    const auto header = [this](const QString &text, const char *name) {
        auto *label = new QLabel(text, pgChannels);
        label->setObjectName(QLatin1String(name));
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::StyledPanel);
        label->setMinimumHeight(40);
        return label;
    };
    lblInitiators = header(tr("Initiateurs"), "pnlInitiators");
    lblSubjects = header(tr("Objets"), "pnlSubjects");
    pnlArrow = new TActionArrowPanel(pgChannels);
    pnlArrow->setObjectName(QStringLiteral("pnlArrow"));
    pnlArrow->setMinimumSize(200, 40);
    // A click on the arrow returns to the action page, but not in macro mode, where the arrow also
    // keeps the plain cursor.
    pnlArrow->OnClick = [this] {
        if (!m_macroMode && currentId() == ChannelPage)
            back();
    };
    Initiators = new TChannelChoiceBox(m_project, atInitiator, QStringLiteral("VSTI"), pgChannels);
    Subjects = new TChannelChoiceBox(m_project, atSubject, QStringLiteral("VSTS"), pgChannels);
    // Set once the boxes are built; from then on a changed tick on either side leads to CanFinish.
    Initiators->OnCheckChange = [this] { ChecksChanged(); };
    Subjects->OnCheckChange = [this] { ChecksChanged(); };

    auto *headers = new QHBoxLayout;
    headers->addWidget(lblInitiators, 1);
    headers->addWidget(pnlArrow, 1);
    headers->addWidget(lblSubjects, 1);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(Initiators, 1);
    boxes->addWidget(Subjects, 1);
    auto *layout = new QVBoxLayout(pgChannels);
    layout->addLayout(headers);
    layout->addLayout(boxes, 1);
    setPage(ChannelPage, pgChannels);
}

void TMultipleActionsDialog::SplitterMoved()
{
    // The action tree keeps between a tenth and three quarters of the page.
    const QList<int> sizes = splActions->sizes();
    // On a page 600 high, a tree of 300 gives 0.5 and is accepted, while 45 gives 0.075 and 480
    // gives 0.8, both refused. A page without height counts as 0.5, which avoids a division by
    // zero.
    const double share = pgAction->height() > 0 ? double(sizes.value(0)) / pgAction->height() : 0.5;
    if (share <= MinActionShare || share >= MaxActionShare) {
        // Goes back to the last accepted sizes; until a move has been accepted there are none.
        // setSizes does not emit splitterMoved, so this does not call itself again.
        if (!m_splitterSizes.isEmpty())
            splActions->setSizes(m_splitterSizes);
        return;
    }
    m_splitterSizes = sizes;
}

bool TMultipleActionsDialog::CanGoNext() const
{
    return m_helper && m_helper->GetSelectedActionMap() != nullptr;
}

bool TMultipleActionsDialog::CanFinish() const
{
    // Both sides need at least one tick, and ticks hidden by a filter count. The null tests cover
    // the time before the boxes are built, as the page gets its rule first.
    return Initiators && Subjects && Initiators->CheckedCount() > 0 && Subjects->CheckedCount() > 0;
}

void TMultipleActionsDialog::ChecksChanged()
{
    if (pgChannels)
        emit pgChannels->completeChanged();
}

int TMultipleActionsDialog::nextId() const
{
    // The order is fixed: the action page leads to the channels, and -1 ends the wizard there.
    return currentId() == ActionPage ? ChannelPage : -1;
}

// Leaving the action page is the moment its choice is taken over. m_map and m_p are set together,
// so the values belong to the action. When a macro starts on the channel page, this part does not
// run and the macro's values stay.
bool TMultipleActionsDialog::validateCurrentPage()
{
    if (currentId() == ActionPage) {
        m_map = m_helper->GetSelectedActionMap();
        if (!m_map)
            return false;
        m_p = {m_helper->GetP1(), m_helper->GetP2(), m_helper->GetP3()};
    }
    return QWizard::validateCurrentPage();
}

void TMultipleActionsDialog::initializePage(int id)
{
    if (id == ChannelPage) {
        const QString name = m_map ? m_map->Name : QString();
        pgChannels->setSubTitle(tr("Sélectionnez les initiateurs qui déclenchent l'action '%1' et les sujets qui effectuent "
                                   "l'action '%2'")
                                    .arg(name, name));
        UpdateArrow();
        // In macro mode the action the tree was filled for is remembered, so ticks survive while
        // that action stays. Outside it nothing is remembered, and each step forward refills the
        // subjects and clears their ticks.
        if (m_map != m_subjectTreeMap) {
            const TChannelArray accepting = GetChannelsForAction(m_project, m_map);
            Subjects->Fill(&accepting);
            if (m_macroMode)
                m_subjectTreeMap = m_map;
        }
    }
    QWizard::initializePage(id);
}

// Needs m_map and m_p already set, as the name and the description are built from them. Without an
// action both texts are empty.
void TMultipleActionsDialog::UpdateArrow()
{
    pnlArrow->Text = m_map ? m_map->Name : QString();
    pnlArrow->setToolTip(m_map ? FormatActionDescription(*m_map, m_p[0], m_p[1], m_p[2], nullptr).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                               : QString());
    pnlArrow->setCursor(m_macroMode ? Qt::ArrowCursor : Qt::PointingHandCursor);
    pnlArrow->update();
}

void TMultipleActionsDialog::LoadMacro(const TBrindoActionMacro &macro)
{
    // Set first, since ShowModal, the arrow and initializePage behave differently for a macro.
    m_macroMode = true;
    if (!macro.Name.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(": ") + macro.Name);
    if (macro.Map) {
        m_map = macro.Map;
        // Marks the subject tree as belonging to this action, so that initializePage does not
        // refill it and lose the ticks set below.
        m_subjectTreeMap = macro.Map;
        // The macro's values go with its action.
        m_p = {macro.GetParameter(0), macro.GetParameter(1), macro.GetParameter(2)};
    }
    Initiators->Fill(macro.RestrictInitiators ? &macro.InitiatorChoices : nullptr);
    // The order matters: Fill clears the ticks, Tick sets them, and switching on the check box
    // then filters the tree down to them. With no initiators given the switch stays off, as the
    // tree would otherwise be empty.
    if (macro.Initiators.GetCount() > 0) {
        Initiators->Tick(macro.Initiators);
        Initiators->chkOnlySelected->setChecked(true);
        Initiators->Tree->expandAll();
    }
    Subjects->Fill(macro.RestrictSubjects ? &macro.SubjectChoices : nullptr);
    if (macro.Subjects.GetCount() > 0) {
        Subjects->Tick(macro.Subjects);
        Subjects->chkOnlySelected->setChecked(true);
        // Kept for ShowModal, which passes it on when the macro names no action and the action
        // list has to be filled.
        m_firstSubject = macro.Subjects.GetItem(0);
    }
}

// Three starts are possible: without a macro the project's actions and all initiators are loaded;
// a macro with an action begins at the channels; a macro without one begins at the action page
// with a list filled for its first subject.
int TMultipleActionsDialog::ShowModal()
{
    if (!m_macroMode) {
        m_helper->FillProjectActions(m_project);
        Initiators->Fill(nullptr);
    } else if (m_map) {
        // The action is given: straight to the channels, with no way back.
        setOption(QWizard::NoBackButtonOnStartPage, false);
        setStartId(ChannelPage);
    } else {
        m_helper->FillActions(m_firstSubject, true);
    }
    Initiators->ApplyFilter();
    // Anything but acceptance, closing the window included, is returned as mrCancel.
    return ExecModal(*this) == QDialog::Accepted ? mrOk : mrCancel;
}

// Gives the present ticks, even after a cancel, so callers should look at the result of ShowModal
// first. The channels still belong to the project.
TChannelArray TMultipleActionsDialog::GetSelectedInitiators() const
{
    return Initiators->CheckedChannels();
}

TChannelArray TMultipleActionsDialog::GetSelectedSubjects() const
{
    return Subjects->CheckedChannels();
}
