/*
 * Lets the user pick a defective module on the left and a fitting one on the right, then replaces
 * or copies through TModuleReplacement. Choices run one way: filling the left tree sets
 * m_defectiveModule, which fills the right tree, which then decides what is visible and enabled. A
 * copy runs at once, but a replacement has stages: the right module is given the left one's
 * addresses, the dialog waits for that change to be reported, and a timer then starts the real
 * work. The pending pair carries the two modules across that wait, and has to be dropped when
 * either of them leaves the project.
 */
#include "firmware/ReplacementDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/project/Project.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "core/Brindo.h"
#include "core/BusAddresses.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "firmware/ModuleListTree.h"
#include "firmware/ModuleReplacement.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Looks at the rows as they stand, so a module hidden by a filter counts as not listed.
bool IsListed(const TModuleListTree *tree, const TModule *module)
{
    return tree->FindRow(module) != nullptr;
}

} // namespace

// Builds the widgets first, then connects the signals and registers the project link, and fills
// the trees last. The slots that rebuild lists or act on modules run inside ReportExceptions, so
// that an exception does not escape into Qt's signal delivery.
TReplacementDialog::TReplacementDialog(TProject &project, QWidget *owner)
    : QDialog(owner), m_project(project), m_replacement(std::make_unique<TModuleReplacement>(project)),
      m_projectLink(std::make_unique<TProjectLink>()), m_addressLink(std::make_unique<TModuleLink>())
{
    setObjectName(QStringLiteral("ReplacementDialog"));
    setWindowFlags(CloseBoxOnlyFlags);

    actRefresh = new QAction(tr("&Actualiser"), this);
    actRefresh->setObjectName(QStringLiteral("actRefresh"));
    actReplaceModule = new QAction(tr("&OK"), this);
    actReplaceModule->setObjectName(QStringLiteral("actReplaceModule"));
    actCopyModule = new QAction(tr("&OK"), this);
    actCopyModule->setObjectName(QStringLiteral("actCopyModule"));
    connect(actRefresh, &QAction::triggered, this, [this] { ReportExceptions([this] { actRefreshExecute(); }); });
    connect(actReplaceModule, &QAction::triggered, this,
            [this] { ReportExceptions([this] { actReplaceModuleExecute(); }); });
    connect(actCopyModule, &QAction::triggered, this, [this] { ReportExceptions([this] { actCopyModuleExecute(); }); });

    // Single shot: one accepted address change leads to one replacement, ReplaceDelay milliseconds
    // later.
    tmrReplace = new QTimer(this);
    tmrReplace->setObjectName(QStringLiteral("tmrReplace"));
    tmrReplace->setSingleShot(true);
    tmrReplace->setInterval(ReplaceDelay);
    connect(tmrReplace, &QTimer::timeout, this, &TReplacementDialog::tmrReplaceTimer);

    lblDefectiveTitle = NewTitleLabel(QString(), 1.1);
    lblDefectiveTitle->setObjectName(QStringLiteral("lblDefectiveTitle"));
    treeDefective = new TModuleListTree(false);
    treeDefective->setObjectName(QStringLiteral("treeDefective"));
    chkShowOnlyUndetected = new QCheckBox(tr("Afficher seulement modules non-détectés"));
    chkShowOnlyUndetected->setObjectName(QStringLiteral("chkShowOnlyUndetected"));
    chkShowOnlyUndetected->setChecked(true);

    lblReplacementTitle = NewTitleLabel(QString(), 1.1);
    lblReplacementTitle->setObjectName(QStringLiteral("lblReplacementTitle"));
    treeReplacement = new TModuleListTree(false);
    treeReplacement->setObjectName(QStringLiteral("treeReplacement"));
    chkReplacementModulesAddressFF = new QCheckBox(tr("Montrer seulement les modules avec adresse FF/255."));
    chkReplacementModulesAddressFF->setObjectName(QStringLiteral("chkReplacementModulesAddressFF"));
    chkReplacementModulesAddressFF->setChecked(true);
    lblSelectModule = new QLabel(tr("Veuillez sélectionnez à gauche un module défectueux à remplacer"));
    lblSelectModule->setObjectName(QStringLiteral("lblSelectModule"));
    lblSelectModule->setWordWrap(true);
    lblSelectModule->setAlignment(Qt::AlignCenter);
    lblNoToModules = new QLabel;
    lblNoToModules->setObjectName(QStringLiteral("lblNoToModules"));
    lblNoToModules->setWordWrap(true);
    lblNoToModules->setAlignment(Qt::AlignCenter);

    lblReplaceExplanation = new QLabel(
        tr("Sélectionnez d'abord à gauche le module défectueux que vous désirez remplacer, puis à droite le module de "
           "remplacement, puis \r\ncliquez sur \"OK\". Si vous ne trouvez pas le module que vous cherchez, essayez de "
           "décocher les cases en bas.\r\n\r\nLe module de remplacement recevra l'adresse du module "
           "défectueux.\r\nEnsuite il y a l'option d'écrire tous les configurations et actions du module défectueux "
           "vers le module de remplacement.\r\nLe module défectueux sera effacé du projet."));
    lblReplaceExplanation->setObjectName(QStringLiteral("lblReplaceExplanation"));
    lblReplaceExplanation->setWordWrap(true);
    lblCopyExplanation = new QLabel(
        tr("Sélectionnez d'abord à gauche le module que vous désirez copier puis à droite le module cible, puis "
           "\r\ncliquez sur \"OK\".\r\nAssurez-vous que le module que vous souhaitez copier a une adresse "
           "attribuée.\r\n\r\nEnsuite il y a l'option d'écrire tous les configurations et actions du premier module "
           "vers le deuxième module."));
    lblCopyExplanation->setObjectName(QStringLiteral("lblCopyExplanation"));
    lblCopyExplanation->setWordWrap(true);

    btnClose = NewResultButton(this, tr("Fe&rmer"), Rejected);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnReplace = new QPushButton;
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    btnReplace->setDefault(true);
    // The mode is read at the click, so one button serves both actions without being reconnected.
    // Triggering a disabled action does nothing, which backs up the button's own enabled state.
    connect(btnReplace, &QPushButton::clicked, this, [this] {
        (m_replacementType == rtReplace ? actReplaceModule : actCopyModule)->trigger();
    });
    btnRefresh = new QPushButton(actRefresh->text());
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    connect(btnRefresh, &QPushButton::clicked, actRefresh, &QAction::trigger);

    auto *left = new QVBoxLayout;
    left->addWidget(lblDefectiveTitle);
    left->addWidget(treeDefective, 1);
    left->addWidget(chkShowOnlyUndetected);
    auto *rightArea = new QWidget;
    auto *rightStack = new QGridLayout(rightArea);
    rightStack->setContentsMargins(0, 0, 0, 0);
    // The tree and both labels share one grid cell; UpdateVisibility shows one of the three at a
    // time.
    rightStack->addWidget(treeReplacement, 0, 0);
    rightStack->addWidget(lblSelectModule, 0, 0);
    rightStack->addWidget(lblNoToModules, 0, 0);
    auto *right = new QVBoxLayout;
    right->addWidget(lblReplacementTitle);
    right->addWidget(rightArea, 1);
    right->addWidget(chkReplacementModulesAddressFF);
    auto *trees = new QHBoxLayout;
    trees->addLayout(left, 1);
    trees->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblReplaceExplanation);
    layout->addWidget(lblCopyExplanation);
    layout->addLayout(trees, 1);
    layout->addLayout(NewButtonRow({btnReplace, btnClose}, btnRefresh));
    resize(820, 520);

    connect(chkShowOnlyUndetected, &QCheckBox::toggled, this, [this] { ReportExceptions([this] { FillDefectiveTree(); }); });
    connect(chkReplacementModulesAddressFF, &QCheckBox::toggled, this,
            [this] { ReportExceptions([this] { FillReplacementTree(); }); });
    connect(treeDefective, &QTreeWidget::itemSelectionChanged, this,
            [this] { ReportExceptions([this] { DefectiveSelectionChanged(); }); });
    connect(treeReplacement, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });

    m_projectLink->OnModuleDetected = [this](TBrindo *, TModule *module, bool) { ModuleDetected(module); };
    m_projectLink->OnModuleRemoved = [this](TBrindo *, TModule *module) { ModuleRemoved(module); };
    // The project keeps a plain pointer to this link, so the destructor has to take it off again.
    m_project.AddProjectLink(m_projectLink.get());
    // This link is attached to no module yet. It sits on the chosen replacement just while a new
    // address is awaited.
    m_addressLink->OnAddressesChanged = [this](TModule *module) {
        ReportExceptions([this, module] { ReplacementAddressesChanged(module); });
    };

    // Comes last because it fills both trees and sets the texts, which needs the widgets above to
    // exist.
    SetReplacementType(rtReplace);
}

// Both links are owned by this dialog and freed after this body, so they are taken off the module
// and the project here; otherwise those would call into freed objects.
TReplacementDialog::~TReplacementDialog()
{
    StopWaiting();
    m_project.RemoveProjectLink(m_projectLink.get());
}

// Switches texts and filters between replacing and copying, then refills both trees. The mode is
// stored first because FillReplacementTree, reached through FillDefectiveTree, chooses its rule by
// it.
void TReplacementDialog::SetReplacementType(TReplacementType value)
{
    m_replacementType = value;
    const bool replace = value == rtReplace;
    setWindowTitle(replace ? tr("Remplacer un module défectueux") : tr("Copier un module"));
    lblDefectiveTitle->setText(replace ? tr("Module défectueux") : tr("Module à copier (source)"));
    lblReplacementTitle->setText(replace ? tr("Module de remplacement")
                                         : tr("Module vers laquelle il faut copier (cible)"));
    lblNoToModules->setText(replace ? tr("Aucun module de remplacement approprié n'a été trouvé (essayez de décocher "
                                         "la case ci-dessous)")
                                    : tr("Il n’ya pas de modules cibles appropriés pour faire une copie (essayez de "
                                         "décocher les cases ci-dessous)"));
    btnReplace->setText(replace ? tr("Remplacer") : tr("Copier"));
    lblReplaceExplanation->setVisible(replace);
    lblCopyExplanation->setVisible(!replace);
    if (!replace) {
        // A copy source is normally a working module, so the filter is lifted. Blocked, because
        // the toggle would fill the trees once here and the call below would do it again.
        const QSignalBlocker blocker(chkShowOnlyUndetected);
        chkShowOnlyUndetected->setChecked(false);
    }
    chkShowOnlyUndetected->setVisible(replace);
    FillDefectiveTree();
}

void TReplacementDialog::FillDefectiveTree()
{
    // Stays off until UpdateActions, at the end of the chain, finds a pair; if filling throws on
    // the way, the button remains disabled.
    btnReplace->setEnabled(false);
    const bool onlyUndetected = chkShowOnlyUndetected->isChecked();
    std::vector<TModule *> modules;
    for (TModule *module : m_project.Modules()) {
        // With the box checked, a module is listed when it has an address but did not answer
        // detection. An undetected module without an address is left out, since it has none to
        // hand over; unchecking the box lists every module.
        const bool undetectedWithAddress =
            !module->GetDetected() && module->GetMainAddress() != TBusAddresses::Unassigned;
        if (undetectedWithAddress || !onlyUndetected)
            modules.push_back(module);
    }
    {
        // Refilling may change the selection several times; the handler is kept quiet and called
        // once below, when the rows are complete.
        const QSignalBlocker blocker(treeDefective);
        treeDefective->SetModules(modules);
    }
    DefectiveSelectionChanged();
}

void TReplacementDialog::DefectiveSelectionChanged()
{
    const std::vector<TModule *> selected = treeDefective->SelectedModules();
    // None or several selected rows count as no choice, which leaves the right tree empty.
    m_defectiveModule = selected.size() == 1 ? selected.front() : nullptr;
    FillReplacementTree();
}

// Offers the modules that suit m_defectiveModule under the current mode; without a chosen module
// the list is emptied.
void TReplacementDialog::FillReplacementTree()
{
    if (m_replacementType == rtCopy) {
        // The box's toggle is connected to this very method, so without the blocker unchecking it
        // would run the fill a second time from within.
        const QSignalBlocker blocker(chkReplacementModulesAddressFF);
        chkReplacementModulesAddressFF->setChecked(false);
    }
    std::vector<TModule *> modules;
    if (TModule *d = m_defectiveModule) {
        const bool onlyFF = chkReplacementModulesAddressFF->isChecked();
        for (TModule *r : m_project.Modules()) {
            // Besides the module itself, an entry with the same serial number is skipped: it
            // stands for the same device.
            if (r == d || r->GetSerial() == d->GetSerial())
                continue;
            // A copy needs the same type and a target that has an address. A replacement needs a
            // permitted type pair and a defective module with a dynamic address, without which
            // nothing is offered. With the FF box checked, a candidate at 0x12 is dropped and one
            // at FF kept; unchecked, both are listed.
            if (m_replacementType == rtCopy) {
                if (r->GetTypeId() == d->GetTypeId() && r->GetMainAddress() != TBusAddresses::Unassigned)
                    modules.push_back(r);
            } else if (CanReplaceModule(d->GetTypeId(), r->GetTypeId()) && d->GetDynamicAddress()
                       && (r->GetMainAddress() == TBusAddresses::Unassigned || !onlyFF)) {
                modules.push_back(r);
            }
        }
    }
    {
        const QSignalBlocker blocker(treeReplacement);
        treeReplacement->SetModules(modules);
    }
    // A fresh list may again take one automatic selection from ModuleDetected.
    m_detectionSelected = false;
    UpdateVisibility();
    UpdateActions();
}

void TReplacementDialog::UpdateVisibility()
{
    // The cell's three states: nothing chosen gives the prompt, chosen with rows gives the tree,
    // chosen without rows gives the notice.
    const bool chosen = m_defectiveModule != nullptr;
    const bool rows = treeReplacement->topLevelItemCount() > 0;
    lblSelectModule->setVisible(!chosen);
    chkReplacementModulesAddressFF->setVisible(!chosen && m_replacementType == rtReplace);
    treeReplacement->setVisible(chosen && rows);
    lblNoToModules->setVisible(chosen && !rows);
}

void TReplacementDialog::UpdateActions()
{
    // Reads the trees themselves instead of m_defectiveModule, so it has to be called by hand
    // after a change made with signals blocked.
    const bool pair = treeDefective->SelectedModules().size() == 1 && treeReplacement->SelectedModules().size() == 1;
    actReplaceModule->setEnabled(pair);
    actCopyModule->setEnabled(pair);
    btnReplace->setEnabled(pair);
}

void TReplacementDialog::actRefreshExecute()
{
    FillDefectiveTree();
}

// Confirms, then starts the address takeover and returns; the replacement itself happens later in
// tmrReplaceTimer.
void TReplacementDialog::actReplaceModuleExecute()
{
    const std::vector<TModule *> left = treeDefective->SelectedModules();
    const std::vector<TModule *> right = treeReplacement->SelectedModules();
    if (left.size() != 1 || right.size() != 1)
        return;
    TModule *d = left.front();
    TModule *r = right.front();
    const QString question = tr("Êtes-vous sûr de vouloir continuer?");
    // Differing builds get a stronger warning but do not prevent the replacement.
    const int answer =
        d->GetBuild() == r->GetBuild()
            ? AskConfirmation(question)
            : AskWarningConfirmation(
                  tr("Attention: le module de remplacement et le module défectueux ont des microprogrammes différents. "
                     "Le remplacement peut avoir l’altération ou la suppression de certaines configurations ou "
                     "fonctions comme effet. Veuillez réviser la configuration du module après le remplacement.")
                  + QStringLiteral("\r\n\r\n") + question);
    if (answer != mrYes)
        return;
    // Ends an earlier wait before the new pair is stored, so that the address link is never left
    // on a previous replacement module.
    StopWaiting();
    m_pendingDefective = d;
    m_pendingReplacement = r;
    // Attached before the addresses are applied, so that a change reported during that call is not
    // missed.
    r->AddLink(m_addressLink.get());
    // With equal main addresses there is no change to wait for, so the handler is called directly
    // and starts the timer.
    if (r->GetMainAddress() == d->GetMainAddress())
        ReplacementAddressesChanged(r);
    else
        r->ApplyAddresses(d->Addresses());
}

void TReplacementDialog::ReplacementAddressesChanged(TModule *module)
{
    // Reports that do not bring the awaited address are ignored. If the defective module is at
    // 0x12, a report while the replacement is still at FF returns here, and the one that shows
    // 0x12 goes on.
    if (module != m_pendingReplacement || !m_pendingDefective
        || module->GetMainAddress() != m_pendingDefective->GetMainAddress())
        return;
    // Taken off first, so that further address reports cannot restart the delay.
    module->RemoveLink(m_addressLink.get());
    tmrReplace->start();
}

void TReplacementDialog::tmrReplaceTimer()
{
    tmrReplace->stop();
    // The pair is emptied before the work starts: Replace makes one of the modules leave the
    // project, and ModuleRemoved must not take that for an interrupted wait. An empty pair means
    // the wait was given up, and nothing is done.
    TModule *d = std::exchange(m_pendingDefective, nullptr);
    TModule *r = std::exchange(m_pendingReplacement, nullptr);
    if (!d || !r)
        return;
    // A timer's handler: nothing may leave it, and a failed replacement is
    // told like any other error.
    try {
        m_replacement->Replace(*d, *r);
        ShowInfoMessage(tr("Complété avec succès"));
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    FillDefectiveTree();
    // Emptied without signals, so visibility and buttons are brought up to date by the two calls
    // below.
    const QSignalBlocker blocker(treeReplacement);
    treeReplacement->clear();
    UpdateVisibility();
    UpdateActions();
}

void TReplacementDialog::actCopyModuleExecute()
{
    const std::vector<TModule *> left = treeDefective->SelectedModules();
    const std::vector<TModule *> right = treeReplacement->SelectedModules();
    if (left.size() != 1 || right.size() != 1)
        return;
    // Copy puts its own question to the user, which is why none is asked here, unlike for a
    // replacement.
    const bool copied = m_replacement->Copy(*left.front(), *right.front());
    FillDefectiveTree();
    // Success is told only for a copy that took place.
    if (copied)
        ShowInfoMessage(tr("Complété avec succès"));
}

// Selects the first listed module that reports itself, so that pressing a button on the device can
// find it in the list. Later detections leave that selection alone until the right tree is
// refilled.
void TReplacementDialog::ModuleDetected(TModule *module)
{
    if (m_detectionSelected)
        return;
    QTreeWidgetItem *row = treeReplacement->FindRow(module);
    if (!row)
        return;
    m_detectionSelected = true;
    // The selection signal reaches UpdateActions, which enables the button if a left module is
    // chosen too.
    treeReplacement->setCurrentItem(row);
    row->setSelected(true);
    treeReplacement->scrollToItem(row);
}

void TReplacementDialog::ModuleRemoved(TModule *module)
{
    // Without this the timer could start a replacement with a module that is gone.
    if (module == m_pendingDefective || module == m_pendingReplacement) {
        StopWaiting();
        tmrReplace->stop();
    }
    // Noted before the rows are deleted below, since afterwards neither tree would find the
    // module.
    const bool listed = IsListed(treeDefective, module) || IsListed(treeReplacement, module);
    if (module == m_defectiveModule)
        m_defectiveModule = nullptr;
    if (listed) {
        // Rebuilt once the module has gone.
        QTimer::singleShot(0, this, [this] { ReportExceptions([this] { FillDefectiveTree(); }); });
        // Deleted at once instead of waiting for the rebuild, so that no selection can return the
        // departing module meanwhile. The right row is looked up only after the left one is
        // deleted, because losing a selected left row can refill the right tree.
        if (QTreeWidgetItem *row = treeDefective->FindRow(module))
            delete row;
        if (QTreeWidgetItem *row = treeReplacement->FindRow(module))
            delete row;
    }
}

// Gives up the pending pair and is harmless when there is none. The timer is not stopped here; a
// tick that finds the pair empty returns without acting.
void TReplacementDialog::StopWaiting()
{
    // The project is asked first, because a module that has left it may already be freed and must
    // not be called.
    if (m_pendingReplacement && m_project.Modules().Contains(m_pendingReplacement))
        m_pendingReplacement->RemoveLink(m_addressLink.get());
    m_pendingDefective = nullptr;
    m_pendingReplacement = nullptr;
}
