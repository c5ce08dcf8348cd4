/*
 * Lets the user tick modules in a tree and hands the ticked ones to a modal transfer dialog, in
 * the direction given by the mode. BuildTree encodes the modules it lists, sorts them into an
 * active and an inactive group and ticks the active ones with changed memory; Synchronize later
 * reads the ticks back from the rows. Rows hold bare module pointers, which the project link
 * clears through ModuleRemoved when a module goes. m_building marks changes made by the code, so
 * that itemChanged refreshes the group texts for the user's ticks alone. A separate notice is
 * opened from the event loop after the window is shown or activated.
 */
#include "firmware/SynchronizationForm.h"

#include "app/dialogs/ControlUtils.h"
#include "app/dialogs/DialogParts.h"
#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/ChannelTexts.h"
#include "app/project/Project.h"
#include "app/project/ProjectQueries.h"
#include "app/services/ImageLookups.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "app/shell/ModResource.h"
#include "bus/Diagnostics.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "firmware/MemoryMapDifferencesDialog.h"
#include "firmware/UndetectedModulesForm.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// A picture drawn at the right end of a cell (the help marker of a group).
constexpr int RightIconRole = Qt::UserRole + 10;

// Paints the normal cell first and then lays the picture from RightIconRole over its right end, so
// a long text may run beneath it. Cells without that role, or with a null pixmap, look as usual.
class TRightIconDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QVariant picture = index.data(RightIconRole);
        if (!picture.isValid())
            return;
        const QPixmap pixmap = picture.value<QPixmap>();
        if (pixmap.isNull())
            return;
        // Each side is limited to 16 pixels, and drawing into the rectangle scales a larger
        // picture down. In a cell whose right edge is 199, a picture 16 wide starts at 199 - 16 -
        // 2 = 181.
        const QSize size = pixmap.size().boundedTo(QSize(16, 16));
        const QRect target(option.rect.right() - size.width() - 2, option.rect.center().y() - size.height() / 2,
                           size.width(), size.height());
        painter->drawPixmap(target, pixmap);
    }
};

QPixmap HintPicture()
{
    // The marker is optional: without ModResource the pixmap is null and the delegate draws
    // nothing.
    return ModResource ? ModResource->Image(QStringLiteral("imgHint"), 0) : QPixmap();
}

QLabel *NewPicture(QStyle::StandardPixmap which, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(parent->style()->standardIcon(which).pixmap(32, 32));
    label->setFixedSize(36, 36);
    return label;
}

} // namespace

TSynchronizationForm::TSynchronizationForm(TProject &project, TApplicationSettings &settings, QWidget *owner)
    : QDialog(owner), m_project(project), m_settings(settings), m_projectLink(std::make_unique<TProjectLink>())
{
    setObjectName(QStringLiteral("SynchronizationForm"));
    setWindowTitle(tr("Synchroniser le projet"));
    setWindowFlags(CloseBoxOnlyFlags);

    actRead = new QAction(tr("&Lire"), this);
    actRead->setObjectName(QStringLiteral("actRead"));
    actWrite = new QAction(tr("&Ecrire"), this);
    actWrite->setObjectName(QStringLiteral("actWrite"));
    // Exceptions must not pass through Qt's signal dispatch, so the handlers run inside
    // ReportExceptions.
    connect(actRead, &QAction::triggered, this, [this] { ReportExceptions([this] { actReadExecute(); }); });
    connect(actWrite, &QAction::triggered, this, [this] { ReportExceptions([this] { actWriteExecute(); }); });

    // The two commands, each in its group with its picture.
    auto *groupRead = new QGroupBox(tr("Lire"));
    groupRead->setObjectName(QStringLiteral("grpRead"));
    imgRead = NewPicture(QStyle::SP_ArrowDown, this);
    imgRead->setObjectName(QStringLiteral("imgRead"));
    btnRead = new QPushButton(actRead->text());
    btnRead->setObjectName(QStringLiteral("btnRead"));
    // The button goes through the action, so a click and a trigger of the action share one
    // handler.
    connect(btnRead, &QPushButton::clicked, actRead, &QAction::trigger);
    auto *readRow = new QHBoxLayout(groupRead);
    readRow->addWidget(imgRead);
    readRow->addWidget(btnRead);
    readRow->addStretch(1);

    auto *groupWrite = new QGroupBox(tr("Ecrire"));
    groupWrite->setObjectName(QStringLiteral("grpWrite"));
    imgWrite = NewPicture(QStyle::SP_ArrowUp, this);
    imgWrite->setObjectName(QStringLiteral("imgWrite"));
    btnWrite = new QPushButton(actWrite->text());
    btnWrite->setObjectName(QStringLiteral("btnWrite"));
    connect(btnWrite, &QPushButton::clicked, actWrite, &QAction::trigger);
    chkWriteChanges = new QCheckBox(tr("Ecriture rapide (modifications)"));
    chkWriteChanges->setObjectName(QStringLiteral("chkWriteChanges"));
    // Starts from the stored preference, which done writes back.
    chkWriteChanges->setChecked(m_settings.GetOnlyWriteChanges());
    auto *writeColumn = new QVBoxLayout;
    writeColumn->addWidget(btnWrite);
    writeColumn->addWidget(chkWriteChanges);
    auto *writeRow = new QHBoxLayout(groupWrite);
    writeRow->addWidget(imgWrite);
    writeRow->addLayout(writeColumn);
    writeRow->addStretch(1);

    btnClose = NewResultButton(this, tr("Fe&rmer"), Rejected);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    lblTitle = NewTitleLabel(tr("Modules disponibles"), 1.1);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));

    treeModules = new QTreeWidget;
    treeModules->setObjectName(QStringLiteral("treeModules"));
    treeModules->setColumnCount(3);
    treeModules->setHeaderLabels({tr("Module"), tr("Type"), tr("Build")});
    treeModules->header()->setStretchLastSection(false);
    treeModules->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Modules are chosen by their tick boxes alone, so selection and focus are turned off.
    treeModules->setSelectionMode(QAbstractItemView::NoSelection);
    treeModules->setFocusPolicy(Qt::NoFocus);
    treeModules->setItemDelegateForColumn(0, new TRightIconDelegate(treeModules));

    // The warning on undetected modules.
    pnlWarning = new QWidget;
    pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
    auto *warningIcon = NewPicture(QStyle::SP_MessageBoxWarning, this);
    lblWarning = new QLabel(tr("Il y a des modules non-détectés dans le projet. Avez-vous scanné?"));
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    btnMoreInfo = new QPushButton(tr("&Plus d'infos"));
    btnMoreInfo->setObjectName(QStringLiteral("btnMoreInfo"));
    connect(btnMoreInfo, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnMoreInfoClick(); }); });
    auto *warningRow = new QHBoxLayout(pnlWarning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->addWidget(warningIcon);
    warningRow->addWidget(lblWarning, 1);
    warningRow->addWidget(btnMoreInfo);
    pnlWarning->setVisible(m_project.GetHasUndetectedModules());

    auto *commands = new QVBoxLayout;
    commands->addWidget(groupRead);
    commands->addWidget(groupWrite);
    commands->addStretch(1);
    commands->addWidget(btnClose);
    auto *modules = new QVBoxLayout;
    modules->addWidget(lblTitle);
    modules->addWidget(treeModules, 1);
    modules->addWidget(pnlWarning);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(commands);
    layout->addLayout(modules, 1);
    resize(760, 480);

    // itemChanged also reports texts, icons and flags set by code; m_building keeps those from
    // refreshing the group texts.
    connect(treeModules, &QTreeWidget::itemChanged, this, [this] {
        if (!m_building)
            UpdateGroupTexts();
    });
    // A module that leaves the project while the window is open keeps its
    // row, without its module: nothing is transferred for it.
    m_projectLink->OnModuleRemoved = [this](TBrindo *, TModule *module) { ModuleRemoved(module); };
    // Registered with its callback already set and before BuildTree runs, so no row exists whose
    // module could leave unnoticed.
    m_project.AddProjectLink(m_projectLink.get());

    BuildTree();
}

TSynchronizationForm::~TSynchronizationForm()
{
    // The project was given a bare pointer to the link, so it must be taken out before
    // m_projectLink destroys the link.
    m_project.RemoveProjectLink(m_projectLink.get());
}

TModule *TSynchronizationForm::ModuleOf(const QTreeWidgetItem *item)
{
    // The pointer travels as an integer in the row's data. A group row has no ModuleRole and a
    // removed module leaves 0; both come back as null.
    return item ? reinterpret_cast<TModule *>(item->data(0, ModuleRole).value<quintptr>()) : nullptr;
}

int TSynchronizationForm::KindOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, KindRole).toInt() : -1;
}

// Looks among the direct children of both groups. Pass a real module: a row cleared by
// ModuleRemoved holds null and would match a null argument.
QTreeWidgetItem *TSynchronizationForm::FindModuleRow(const TModule *module) const
{
    for (QTreeWidgetItem *group : {m_activeGroup, m_inactiveGroup})
        for (int i = 0; i < group->childCount(); ++i)
            if (ModuleOf(group->child(i)) == module)
                return group->child(i);
    return nullptr;
}

void TSynchronizationForm::BuildTree()
{
    // Stays set until both groups are complete. Without it the first change to the active group
    // would run UpdateGroupTexts before m_inactiveGroup points to its new item.
    m_building = true;
    treeModules->clear();
    m_activeGroup = new QTreeWidgetItem(treeModules);
    m_activeGroup->setData(0, KindRole, nkActiveGroup);
    // ItemIsAutoTristate makes the group's box follow its rows and passes a click on it down to
    // them; the inactive group has no box.
    m_activeGroup->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    m_inactiveGroup = new QTreeWidgetItem(treeModules);
    m_inactiveGroup->setData(0, KindRole, nkInactiveGroup);
    m_inactiveGroup->setFlags(Qt::ItemIsEnabled);
    m_inactiveGroup->setData(0, RightIconRole, HintPicture());
    // The line breaks are converted after tr, which finds a translation by its exact source text.
    m_inactiveGroup->setToolTip(
        0, tr("Les modules inactifs ne peuvent pas être synchronisés car ils n’ont pas été détectés au cours d’un "
              "scan,\r\nsont des modules virtuels ou nécessitent une mise à jour du micrologiciel (voir Outils> Mises "
              "à jour du micrologiciel).")
               .replace(QLatin1String("\r\n"), QLatin1String("\n")));

    // Every module with a memory image, encoded first so that its ticks
    // show what a write would send; rows by main address.
    std::vector<TModule *> listed;
    for (TModule *module : m_project.Modules())
        if (module->Memory().GetSize() > 0)
            listed.push_back(module);
    // Stable, so modules that share a main address keep the project's order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const TModule *a, const TModule *b) { return a->GetMainAddress() < b->GetMainAddress(); });
    for (TModule *module : listed) {
        module->SaveToMemory();
        // A build the program cannot place (newer than it knows, or 0000)
        // has a memory map it does not know: the module is set aside.
        const bool supported = IsModuleBuildKnown(*module);
        // The four conditions must hold together; if one fails, the module goes under the inactive
        // group, where it gets no tick box and cannot reach Synchronize.
        const bool active = supported && module->GetDetected() && !module->GetWriteProtected()
                            && !module->GetIsInBootloader();
        auto *row = new QTreeWidgetItem(active ? m_activeGroup : m_inactiveGroup);
        row->setData(0, KindRole, active ? nkActiveModule : nkInactiveModule);
        row->setData(0, ModuleRole, QVariant::fromValue(reinterpret_cast<quintptr>(module)));
        row->setText(0, module->GetFullCaption());
        row->setText(1, GetModuleInfo(module->GetTypeId()).GetName());
        row->setText(2, BuildToStr(module->GetBuild()));
        const QIcon icon = GetModuleImage(ikNormal, *module);
        if (!icon.isNull())
            row->setIcon(0, icon);
        if (active) {
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // A module whose encoding left no changes starts unticked, but the user can still tick
            // it, for instance to read it.
            row->setCheckState(0, module->Memory().GetChangedCount() > 0 ? Qt::Checked : Qt::Unchecked);
        } else {
            row->setFlags(Qt::ItemIsEnabled);
        }
        // The build check alone decides this state: an undetected or write-protected module of a
        // known build gets 0 as well.
        module->SetSyncState(supported ? 0 : 3);
    }

    treeModules->expandAll();
    if (m_activeGroup->childCount() > 0) {
        // Setting Checked or Unchecked on an auto-tristate group is passed down to its rows, so
        // the value must agree with them: 3 ticked of 3 gives Checked and 0 of 3 gives Unchecked,
        // while 1 of 3 gives PartiallyChecked, which leaves the rows alone.
        const int ticked = CountCheckedChildren(treeModules->indexFromItem(m_activeGroup));
        const int count = m_activeGroup->childCount();
        m_activeGroup->setCheckState(0, ticked == count ? Qt::Checked : ticked > 0 ? Qt::PartiallyChecked : Qt::Unchecked);
    } else {
        // An empty group loses its box: the flag goes and the state is cleared, so Synchronize,
        // which passes over items without a check state, does not take it for ticked.
        m_activeGroup->setFlags(Qt::ItemIsEnabled);
        m_activeGroup->setData(0, Qt::CheckStateRole, QVariant());
    }
    m_building = false;
    UpdateGroupTexts();
}

void TSynchronizationForm::UpdateGroupTexts()
{
    // Setting the texts emits itemChanged, which would lead back here. The value found is restored
    // instead of false, so a call made with the guard set leaves it set.
    const bool building = std::exchange(m_building, true);
    const int ticked = CountCheckedChildren(treeModules->indexFromItem(m_activeGroup));
    m_activeGroup->setText(0, FillPlaceholders(tr("Actif (%d) (Sélectioné: %d)"),
                                               {QString::number(m_activeGroup->childCount()), QString::number(ticked)}));
    m_inactiveGroup->setText(0, tr("Inactif") + FillPlaceholders(QStringLiteral(" (%d)"),
                                                                  {QString::number(m_inactiveGroup->childCount())}));
    m_building = building;
}

void TSynchronizationForm::ModuleRemoved(TModule *module)
{
    // Clearing the pointer is what keeps Synchronize from using a module that has left, even if
    // its row is still ticked; disabling the row shows this to the user. A module without a row is
    // ignored.
    if (QTreeWidgetItem *row = FindModuleRow(module)) {
        const bool building = std::exchange(m_building, true);
        row->setData(0, ModuleRole, QVariant::fromValue(quintptr(0)));
        row->setDisabled(true);
        m_building = building;
    }
}

void TSynchronizationForm::Synchronize(TTransferMode mode)
{
    bool anyTicked = false;
    // Groups and rows are both examined. A partly ticked group implies a ticked row, so it may
    // count.
    for (QTreeWidgetItemIterator it(treeModules); *it; ++it)
        if ((*it)->data(0, Qt::CheckStateRole).isValid() && (*it)->checkState(0) != Qt::Unchecked)
            anyTicked = true;
    if (!anyTicked) {
        ShowErrorMessage(tr("Veuillez sélectionner un ou plusieurs modules à synchroniser."));
        return;
    }
    bool shown = false;
    {
        // The block ends the dialog's life before the window repaints and closes.
        TMemoryTransferDialog transfer(this);
        for (int i = 0; i < m_activeGroup->childCount(); ++i) {
            QTreeWidgetItem *row = m_activeGroup->child(i);
            TModule *module = ModuleOf(row);
            // A ticked row can have lost its module, so the list may end up empty although the
            // first check passed; that case gets the second message and leaves the window open.
            if (row->checkState(0) != Qt::Checked || !module)
                continue;
            transfer.Modules().Add(module);
            module->SetSyncState(0);
        }
        transfer.SetOnlyWriteChanges(chkWriteChanges->isChecked());
        transfer.SetMode(mode);
        if (transfer.Modules().GetCount() == 0) {
            ShowErrorMessage(tr("Aucun module sélectionné"));
        } else {
            shown = true;
            ExecModal(transfer);
        }
    }
    treeModules->viewport()->update();
    // Once the transfer dialog has been shown the window closes, whatever that dialog's outcome.
    // After an error message it stays open, so the ticks can be changed.
    if (shown)
        accept();
}

void TSynchronizationForm::btnMoreInfoClick()
{
    TUndetectedModulesForm form(this);
    ExecModal(form);
}

void TSynchronizationForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Offscreen and on some window managers the window is shown without
    // being activated: the notice follows the showing as well.
    QTimer::singleShot(0, this, [this] { ReportExceptions([this] { FormActivate(); }); });
}

void TSynchronizationForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Deferred as in showEvent, so the modal notice opens from the event loop and not inside the
    // event being handled. Both paths may fire for one opening; m_noticeDone lets one through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, [this] { ReportExceptions([this] { FormActivate(); }); });
}

// Runs from a queued call, so the window may have been closed in the meantime; the visibility test
// drops such a call.
void TSynchronizationForm::FormActivate()
{
    // Once per opening: the notice's own closing activates the window again.
    if (m_noticeDone || !isVisible() || m_settings.GetHasShownMemoryMapDifferencesPopup())
        return;
    // Set before ExecModal, whose nested event loop can deliver another queued call while the
    // notice is still open.
    m_noticeDone = true;
    TMemoryMapDifferencesDialog notice(m_settings, this);
    ExecModal(notice);
}

// accept, reject and the close box end here, so the quick-write preference is saved even when
// nothing was transferred.
void TSynchronizationForm::done(int result)
{
    m_settings.SetOnlyWriteChanges(chkWriteChanges->isChecked());
    QDialog::done(result);
}
