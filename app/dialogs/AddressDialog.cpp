/*
 * Shows the project's modules in a list and lets the user change the bus addresses of the selected
 * one. A selection runs through VTMChange and SelectModule to UpdateAddressPanel, which shows
 * either a message or one editor row per address slot. Typed addresses live only in those rows
 * until actChangeAddressExecute has checked them all and applies them to the module. Received bus
 * packets reach PacketReceived, which can select the module being operated. m_module and m_rows
 * tie the parts together: the rows belong to m_module and must be rebuilt when it changes.
 */
#include "app/dialogs/AddressDialog.h"

#include "app/dialogs/CaptionDelegate.h"
#include "app/dialogs/CategorySelectionFrame.h"
#include "app/dialogs/ControlUtils.h"
#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/Formatting.h"
#include "app/services/ImageLookups.h"
#include "app/project/ProjectQueries.h"
#include "app/services/UiServices.h"
#include "bus/BusCommands.h"
#include "bus/BusWrapper.h"
#include "bus/CustomBus.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The frames by which a module shows itself while it is operated: button,
// radio receiver, variable dimmer, blind, input switch, dimmer and relay
// status.
constexpr std::uint8_t StatusCommands[] = {CmdButtonStatus,      CmdRfReceiverStatus, CmdVariableDimmerStatus, CmdBlindStatus,
                                           CmdInputSwitchStatus, CmdDimmerStatus,     CmdRelayStatus};
// A type answer of this type byte carries its serial number one byte later.
constexpr std::uint8_t ShiftedSerialType = 0x0C;

// Vertical distance in pixels between the editor rows, which are placed by hand without a layout.
// The row positions and the height of the editor area are both worked out from it.
constexpr int RowSpacing = 30;
constexpr int EditWidth = 30;
constexpr int HelpContext = 380;

// Looks texts up in the translation context of TAddressDialog, for the model and the constants
// outside that class.
QString Tr(const char *text) { return QCoreApplication::translate("TAddressDialog", text); }

// Only marked for translation here; a static text is set up before a translator is installed, so
// Tr is called at each use.
const char *const NoFreeAddress = QT_TRANSLATE_NOOP("TAddressDialog", "Il n'y a plus d'adresses libres pour assigner");

// Changes a copy of the field's own palette, so its other colours stay as they are.
void SetFieldColour(QLineEdit *edit, bool invalid)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, invalid ? QColor(Qt::red) : QColor(Qt::white));
    edit->setPalette(palette);
}

} // namespace

// TWarningDialog

TWarningDialog::TWarningDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WarningDialog"));
    setWindowTitle(tr("Adresse modifiée"));
    setWindowFlags(CloseBoxOnlyFlags);
    auto *first = new QLabel(tr("Vous venez de changer l'adresse d'un module qui ne prend pas en charge l'adressage "
                                "dynamique (électronique)."));
    first->setWordWrap(true);
    auto *second = NewTitleLabel(tr("Veuillez modifier l'adresse sur le matériel avant de continuer."), 1.0);
    second->setWordWrap(true);
    // The instruction picture: the address switches of the module.
    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("imgInstruction"));
    QIcon instruction = GetListImage(imlNavigationTree, 2);
    // Falls back to the style's warning sign when the image list has no picture.
    if (instruction.isNull())
        instruction = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    picture->setPixmap(instruction.pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    btnOK = NewResultButton(this, tr("&OK"), Accepted, true);
    auto *text = new QVBoxLayout;
    text->addWidget(first);
    text->addWidget(second);
    auto *body = new QHBoxLayout;
    body->addWidget(picture);
    body->addLayout(text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(NewButtonRow({btnOK}));
    setMinimumWidth(420);
}

// TAddressModuleModel

TAddressModuleModel::TAddressModuleModel(const TBrindo &engine, QObject *parent)
    : QAbstractTableModel(parent), m_engine(engine)
{
}

// The reset tells the views that their indexes are void, so selection and current row are lost.
// The modules are taken in the given order; the caller sorts them and restores the selection, as
// FillModuleTree does.
void TAddressModuleModel::SetModules(std::vector<TModule *> modules)
{
    beginResetModel();
    m_modules = std::move(modules);
    endResetModel();
}

// Gives null for a row outside the list, so callers need only one test for "no module here".
TModule *TAddressModuleModel::ModuleAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_modules[static_cast<size_t>(row)] : nullptr;
}

// Searches by pointer and gives -1 for a module the filter has left out.
int TAddressModuleModel::RowOf(const TModule *module) const
{
    const auto found = std::find(m_modules.begin(), m_modules.end(), module);
    return found == m_modules.end() ? -1 : static_cast<int>(found - m_modules.begin());
}

// Repaints everything because two rows change: the old module loses its bold font and selected
// picture, the new one gains them.
void TAddressModuleModel::SetSelectedModule(const TModule *module)
{
    m_selected = module;
    Repaint();
}

// An empty list has no last row to name, so no signal is sent for it.
void TAddressModuleModel::Repaint()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Gives only the first reason that applies, and an empty text when there is none. The unassigned
// main address comes first, as the later questions are about addresses in use.
QString TAddressModuleModel::VTMGetHint(const TBrindo &engine, const TModule &module)
{
    const TBusAddresses &addresses = module.Addresses();
    if (addresses.GetMainAddress() == TBusAddresses::Unassigned)
        return Tr(QT_TRANSLATE_NOOP("TAddressDialog",
                                    "Aucune adresse attribuée au module, attribuez une adresse pour l'utiliser"));
    // Looks at all the module's slots, not just the main address, since 0 is not allowed in any of
    // them.
    if (addresses.Contains(0))
        return Tr(QT_TRANSLATE_NOOP("TAddressDialog", "L'adresse %d n'est pas autorisée"))
            .replace(QStringLiteral("%d"), QStringLiteral("0"));
    // Concerns only modules without dynamic addressing whose main address is among those their
    // type uses for learn mode.
    if (GetModuleInfo(module.GetTypeId()).LearnModeAddresses.Contains(addresses.GetMainAddress()) &&
        !module.GetDynamicAddress())
        return Tr(QT_TRANSLATE_NOOP("TAddressDialog", "Adresse réservée au mode d'apprentissage manuel"));
    if (engine.Modules().HasAddressConflict(addresses))
        return Tr(QT_TRANSLATE_NOOP("TAddressDialog", "Double adresse (%s)"))
            .replace(QStringLiteral("%s"), AddressesToText(engine.Modules().GetConflictingAddresses(addresses)));
    return {};
}

int TAddressModuleModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_modules.size());
}

int TAddressModuleModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TAddressModuleModel::data(const QModelIndex &index, int role) const
{
    const TModule *module = index.isValid() ? ModuleAt(index.row()) : nullptr;
    if (!module)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case colName:
            return module->GetCaption();
        case colAddress:
            return module->Addresses().GetDisplayText(true);
        default:
            return GetModuleInfo(module->GetTypeId()).GetName();
        }
    case Qt::DecorationRole: {
        // Stays null for the type column and for addresses without a warning; an empty variant
        // then tells the view that there is no picture.
        QIcon icon;
        if (index.column() == colName)
            icon = GetModuleImage(module == m_selected ? ikSelected : ikNormal, *module);
        else if (index.column() == colAddress && HasAddressWarning(m_engine, *module))
            icon = GetListImage(imlNavigationTree, 2);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::ToolTipRole:
        if (index.column() == colAddress) {
            const QString hint = VTMGetHint(m_engine, *module);
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        return {};
    case Qt::FontRole:
        if (module == m_selected) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == colAddress)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == colType)
            return int(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

// Accepts a new name only. The addresses are shown in this list but changed through the editor
// rows, where they can be checked together.
bool TAddressModuleModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TModule *module = index.isValid() ? ModuleAt(index.row()) : nullptr;
    if (!module || role != Qt::EditRole || index.column() != colName)
        return false;
    module->SetCaption(value.toString());
    // Sent before Changed, while the index is still sure to point at this row. The list is not
    // sorted again at this point.
    emit dataChanged(index, index);
    // Whoever shows the name (a live-control window) follows the rename.
    module->Changed();
    return true;
}

Qt::ItemFlags TAddressModuleModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == colName)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TAddressModuleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == colAddress ? int(Qt::AlignRight | Qt::AlignVCenter)
                                     : section == colType ? int(Qt::AlignCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colName:
        return Tr(QT_TRANSLATE_NOOP("TAddressDialog", "Nom"));
    case colAddress:
        return Tr(QT_TRANSLATE_NOOP("TAddressDialog", "Adresse"));
    case colType:
        return Tr(QT_TRANSLATE_NOOP("TAddressDialog", "Type"));
    default:
        return {};
    }
}

// Sorts the modules in place and keeps selection and current row on the same modules, although
// their row numbers change.
void TAddressModuleModel::sort(int column, Qt::SortOrder order)
{
    auto text = [column](const TModule *m) {
        return column == colName ? m->GetCaption() : GetModuleInfo(m->GetTypeId()).GetName();
    };
    auto less = [&](const TModule *a, const TModule *b) {
        // Addresses compare as numbers, not as shown text, so decimal 9 comes before 10 and the
        // unassigned 255 goes to the end in ascending order.
        if (column == colAddress)
            return a->GetMainAddress() < b->GetMainAddress();
        return QString::localeAwareCompare(text(a), text(b)) < 0;
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The old order is needed after the sort, to find which module an old row number stood for.
    const std::vector<TModule *> before = m_modules;
    // Descending order swaps the two operands instead of reversing the result, so equal modules
    // keep their relative order both ways.
    if (order == Qt::AscendingOrder)
        std::stable_sort(m_modules.begin(), m_modules.end(), less);
    else
        std::stable_sort(m_modules.begin(), m_modules.end(), [&](const TModule *a, const TModule *b) { return less(b, a); });
    // Views hold their selection as persistent indexes. Each one is translated from old row to
    // module to new row: if the module of row 3 is now in row 0, index (3, 0) becomes (0, 0).
    // Without this the highlight would stay on the row and land on another module.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex &old : persistent)
        moved << index(RowOf(before[static_cast<size_t>(old.row())]), old.column());
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// TAddressDialog

TAddressDialog::TAddressDialog(TBrindo &engine, QWidget *owner) : QDialog(owner), m_engine(engine)
{
    setObjectName(QStringLiteral("AddressDialog"));
    setWindowTitle(tr("Gestion des adresses"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setProperty("HelpContext", HelpContext);

    m_model = new TAddressModuleModel(engine, this);
    VTM = new QTreeView;
    VTM->setObjectName(QStringLiteral("VTM"));
    VTM->setModel(m_model);
    VTM->setRootIsDecorated(false);
    VTM->setSelectionBehavior(QAbstractItemView::SelectRows);
    VTM->setSelectionMode(QAbstractItemView::SingleSelection);
    VTM->setAllColumnsShowFocus(true);
    // Typing over a name starts with a click on the selected row. The view's own edit key is not
    // enabled, so eventFilter handles F2.
    VTM->setEditTriggers(QAbstractItemView::SelectedClicked);
    // The limit is asked for the row being edited, as it differs per module; -1 stands for no
    // limit.
    const auto captionLimit = [this](const QModelIndex &index) {
        const TModule *module = m_model->ModuleAt(index.row());
        return module ? module->GetCaptionLimit() : -1;
    };
    VTM->setItemDelegateForColumn(TAddressModuleModel::colName, new TCaptionDelegate(captionLimit, VTM));
    VTM->setSortingEnabled(true);
    VTM->sortByColumn(TAddressModuleModel::colAddress, Qt::AscendingOrder);
    VTM->header()->setStretchLastSection(false);
    VTM->header()->setSectionResizeMode(TAddressModuleModel::colName, QHeaderView::Stretch);
    VTM->header()->setSectionResizeMode(TAddressModuleModel::colAddress, QHeaderView::ResizeToContents);
    VTM->header()->setSectionResizeMode(TAddressModuleModel::colType, QHeaderView::ResizeToContents);
    VTM->setMinimumWidth(380);
    VTM->installEventFilter(this);
    // Must follow setModel, which gives the view a new selection model. The handlers here run
    // inside ReportExceptions, because an exception must not escape into Qt's event loop.
    connect(VTM->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ReportExceptions([this] { VTMChange(); }); });

    // The editor area: the message or the rows of the selected module, and
    // the write button.
    auto *panel = new QWidget;
    auto *panelLayout = new QVBoxLayout(panel);
    lblErrorMessage = new QLabel;
    lblErrorMessage->setObjectName(QStringLiteral("lblErrorMessage"));
    lblErrorMessage->setAlignment(Qt::AlignCenter);
    lblErrorMessage->setWordWrap(true);
    lblErrorMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    lblErrorMessage->hide();
    m_editorArea = new QWidget;
    m_editorArea->setObjectName(QStringLiteral("pnlEditors"));
    actChangeAddress = new QAction(tr("&Ecrire modifications"), this);
    actChangeAddress->setObjectName(QStringLiteral("actChangeAddress"));
    connect(actChangeAddress, &QAction::triggered, this, [this] { ReportExceptions([this] { actChangeAddressExecute(); }); });
    btnChange = new QPushButton(actChangeAddress->text());
    btnChange->setObjectName(QStringLiteral("btnChange"));
    // The button only triggers the action, so both share one handler.
    connect(btnChange, &QPushButton::clicked, actChangeAddress, &QAction::trigger);
    // A QPushButton does not follow its action by itself; this copies the enabled state over.
    connect(actChangeAddress, &QAction::changed, btnChange, [this] { btnChange->setEnabled(actChangeAddress->isEnabled()); });
    btnChange->hide();
    panelLayout->addWidget(lblErrorMessage, 1);
    panelLayout->addWidget(m_editorArea);
    panelLayout->addLayout(NewButtonRow({btnChange}));
    panelLayout->addStretch(1);
    scrollAddresses = new QScrollArea;
    scrollAddresses->setObjectName(QStringLiteral("scrollAddresses"));
    scrollAddresses->setWidgetResizable(true);
    scrollAddresses->setWidget(panel);
    scrollAddresses->setMinimumWidth(260);

    frmCategories = new TCategorySelectionFrame;
    frmCategories->setObjectName(QStringLiteral("frmCategories"));
    frmCategories->lblFilter->setText(tr("Afficher seulement:"));
    // The boxes one under the other in the dialog's right column.
    if (auto *boxes = qobject_cast<QBoxLayout *>(frmCategories->layout()))
        boxes->setDirection(QBoxLayout::TopToBottom);
    // The line ends are replaced after tr, so the translation is still found under the text with
    // "\r\n".
    chkAutodetect = new QCheckBox(tr("Sélectionnez automatiquement\r\nmodules trouvés").replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    chkAutodetect->setObjectName(QStringLiteral("chkAutodetect"));
    // clicked comes from the user only. When PacketReceived unticks the box, chkAutodetectClick
    // does not run and the new selection stays.
    connect(chkAutodetect, &QCheckBox::clicked, this, [this] { ReportExceptions([this] { chkAutodetectClick(); }); });
    btnAutoAssignAll = new QPushButton(tr("Assi&gner automatiquement"));
    btnAutoAssignAll->setObjectName(QStringLiteral("btnAutoAssignAll"));
    connect(btnAutoAssignAll, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnAutoAssignAllClick(); }); });
    btnClose = new QPushButton(tr("Fe&rmer"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Keeps Enter in an address field from pressing this button and closing the dialog.
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnCloseClick(); }); });

    auto *right = new QVBoxLayout;
    right->addWidget(frmCategories);
    right->addWidget(chkAutodetect);
    right->addStretch(1);
    right->addWidget(btnAutoAssignAll);
    right->addWidget(btnClose);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(VTM, 1);
    layout->addWidget(scrollAddresses);
    layout->addLayout(right);
    resize(940, 460);

    // Every received frame, for the whole life of the dialog.
    m_busLink = std::make_unique<TBusLink>();
    m_busLink->OnPacketReceived = [this](TCustomBus *sender, const TPacket &packet) {
        ReportExceptions([&] { PacketReceived(sender, packet); });
    };
    m_busWrapper = &m_engine.BusWrapper();
    // The wrapper gets a plain pointer to a link this dialog owns, so the destructor must take it
    // off again before the link is freed.
    m_busWrapper->AddLink(m_busLink.get());

    // OnChange is not set yet, so setting the filter does not fill the list; FillModuleTree below
    // does it once everything is in place.
    frmCategories->SetFilter(TModuleCategories{mcRelays, mcDimmers, mcBlinds, mcInputs, mcHeating, mcSensors,
                                               mcConfiguration});
    frmCategories->OnChange = [this](TCategorySelectionFrame *) { ReportExceptions([this] { CategoriesChanged(); }); };
    FillModuleTree();
}

TAddressDialog::~TAddressDialog()
{
    // The list's selection changes while Qt frees the children: nothing of
    // this dialog may run then.
    disconnect(VTM->selectionModel(), nullptr, this, nullptr);
    // The rows are deleted here while m_editorArea still exists; left to Qt, they would go later
    // with their parent.
    ClearEditors();
    // Must happen before m_busLink is destroyed with the members, or a packet could reach a freed
    // link.
    if (m_busWrapper)
        m_busWrapper->RemoveLink(m_busLink.get());
}

// Each show rebuilds the panel from the module's present state, which also discards addresses
// typed but not written.
void TAddressDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ReportExceptions([this] { UpdateAddressPanel(); });
}

// One shared category is enough: with relays and dimmers in the filter, a module of dimmers and
// blinds is listed.
bool TAddressDialog::TypeMatchesFilter(const TModule &module) const
{
    return !(GetModuleInfo(module.GetTypeId()).Categories & frmCategories->GetFilter()).IsEmpty();
}

void TAddressDialog::CategoriesChanged()
{
    FillModuleTree();
}

// Rebuilds the list for the present filter. A module the filter hides remains m_module and keeps
// its editors; only its row is gone.
void TAddressDialog::FillModuleTree()
{
    // Keeps VTMChange quiet while the selection is cleared and restored. Otherwise it would see an
    // empty selection, drop m_module and rebuild the editors, losing typed addresses.
    m_filling = true;
    std::vector<TModule *> listed;
    for (TModule *module : m_engine.Modules())
        if (TypeMatchesFilter(*module))
            listed.push_back(module);
    VTM->clearSelection();
    m_model->SetModules(std::move(listed));
    // The filter gives the modules in engine order, so the order shown by the header has to be
    // applied again.
    ResortList();
    if (m_module && m_model->RowOf(m_module) >= 0)
        SelectListNode(m_module);
    m_filling = false;
}

void TAddressDialog::ResortList()
{
    m_model->sort(VTM->header()->sortIndicatorSection(), VTM->header()->sortIndicatorOrder());
}

// Does nothing for a module that is not listed.
void TAddressDialog::SelectListNode(TModule *module)
{
    const int row = m_model->RowOf(module);
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Moves the current row together with the selection, so F2 acts on the same module. The change
    // of selection runs VTMChange, which opens the module in the panel.
    VTM->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    VTM->scrollTo(index);
}

void TAddressDialog::VTMChange()
{
    if (m_filling)
        return;
    const QModelIndexList rows = VTM->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        if (TModule *module = m_model->ModuleAt(rows.first().row()))
            SelectModule(module);
    } else if (m_module) {
        // Reached when the selection has been emptied; the panel then asks for a module.
        SelectModule(nullptr);
    }
}

void TAddressDialog::chkAutodetectClick()
{
    if (chkAutodetect->isChecked()) {
        // Starts from no selection, so the module found next stands out. This runs VTMChange,
        // which closes the present module's editors.
        VTM->clearSelection();
        // Clearing the selection leaves the current row; without this F2 would still edit the old
        // module's name.
        VTM->selectionModel()->clearCurrentIndex();
    }
}

void TAddressDialog::SelectModule(TModule *module)
{
    // Leaves the editors alone when the same module is chosen again, so typed addresses survive.
    if (module == m_module)
        return;
    m_module = module;
    m_model->SetSelectedModule(module);
    UpdateAddressPanel();
}

// Deletes the widgets at once, so it must not run from a signal of one of them: the sender would
// be gone before its signal returns. Deleting a child also takes it out of its parent, so
// m_editorArea keeps no dead pointers.
void TAddressDialog::ClearEditors()
{
    for (const TSlotRow &row : m_rows) {
        delete row.Label;
        delete row.CheckBox;
        delete row.Edit;
        delete row.Auto;
    }
    m_rows.clear();
}

// The message takes the place of the editor rows. The write button is hidden by UpdateAddressPanel
// before it comes here.
void TAddressDialog::ShowPanelMessage(const QString &text)
{
    lblErrorMessage->setText(text);
    lblErrorMessage->show();
    m_editorArea->hide();
}

// Starts anew each time: old rows go first, then the first obstacle found is shown as a message,
// and rows are built only when there is none. Text typed earlier is lost.
void TAddressDialog::UpdateAddressPanel()
{
    ClearEditors();
    btnChange->hide();
    if (!m_module) {
        ShowPanelMessage(tr("Veuillez sélectionner un module ou utiliser le bouton Assigner automatiquement pour "
                            "continuer"));
        return;
    }
    // With no free address left the rows are not offered at all, not even for a module that has an
    // address.
    if (m_engine.CountFreeAddresses() == 0) {
        ShowPanelMessage(Tr(NoFreeAddress));
        return;
    }
    // A serial number of 0 blocks the editors only for modules with dynamic addressing; the others
    // are changed by hand.
    if (m_module->GetDynamicAddress() && m_module->GetSerial() == 0) {
        ShowPanelMessage(tr("Le numéro de série de se module n'est pas cvalable (0000). Il se peut que le système "
                            "n'effectue pas certains changements d'adresse."));
        return;
    }
    if (!m_module->GetDetected()) {
        ShowPanelMessage(tr("Le module n'est pas détecté, (re)scannez votre installation, les changements d'adresse "
                            "peuvent ne pas prendre effet"));
        return;
    }
    lblErrorMessage->hide();
    m_editorArea->hide(); // the new rows show with it
    BuildEditors();
    m_editorArea->show();
    btnChange->show();
    // Fresh rows show the stored addresses, so there is nothing to write yet. The button is set as
    // well because the action signals only when its state really changes.
    actChangeAddress->setEnabled(false);
    btnChange->setEnabled(false);
    if (OnChange)
        OnChange(this);
}

// Makes one row per slot: name, check box, field and automatic button. The position in m_rows is
// the slot number, on which the IndexOf methods rely.
void TAddressDialog::BuildEditors()
{
    const TBusAddresses &addresses = m_module->Addresses();
    const int count = addresses.GetCount();
    for (int i = 0; i < count; ++i) {
        const std::uint8_t stored = addresses.GetAddress(i);
        // Row 0 starts at pixel 8, row 1 at 38 and row 2 at 68.
        const int top = 8 + i * RowSpacing;
        TSlotRow row;
        row.Label = new QLabel(addresses.GetName(i), m_editorArea);
        row.Label->setGeometry(8, top + 3, 110, 20);
        // The main address has no check box, so code that uses the boxes starts at slot 1.
        if (i > 0) {
            row.CheckBox = new QCheckBox(m_editorArea);
            row.CheckBox->setGeometry(120, top + 2, 20, 20);
            row.CheckBox->setChecked(stored != TBusAddresses::Unassigned);
            QCheckBox *box = row.CheckBox;
            connect(box, &QCheckBox::clicked, this, [this, box] { ReportExceptions([&] { chkEnableAddressClick(box); }); });
        }
        // The text is set before textChanged is connected, so filling the field does not count as
        // typing.
        row.Edit = new QLineEdit(AddressToStr(stored), m_editorArea);
        row.Edit->setGeometry(144, top, EditWidth, 24);
        // The main address can be typed even when unassigned; another slot must first be ticked.
        row.Edit->setEnabled(i == 0 || stored != TBusAddresses::Unassigned);
        row.Edit->setMaxLength(UseDecimalAddresses ? 3 : 2);
        row.Edit->setToolTip(UseDecimalAddresses ? QStringLiteral("1-255") : QStringLiteral("01-FF"));
        row.Edit->installEventFilter(this);
        SetFieldColour(row.Edit, false);
        QLineEdit *edit = row.Edit;
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { ReportExceptions([&] { txtAddrOnChange(edit); }); });
        row.Auto = new QPushButton(tr("Auto"), m_editorArea);
        row.Auto->setGeometry(180, top, 56, 24);
        row.Auto->setAutoDefault(false);
        // Offered where there is something to solve: a main address not yet assigned, or an
        // address used more than once. A count of 1 is this slot's own use. For the other
        // unassigned slots the check box fetches an address.
        row.Auto->setVisible((i == 0 && stored == TBusAddresses::Unassigned) ||
                             (stored != TBusAddresses::Unassigned && m_engine.CountAddressUses(stored) > 1));
        QPushButton *button = row.Auto;
        connect(button, &QPushButton::clicked, this, [this, button] { ReportExceptions([&] { btnAutoClicked(button); }); });
        m_rows.push_back(row);
    }
    // Without a layout the area has no size of its own, so the scroll area needs this: four slots
    // give 8 + 4 * 30 = 128 pixels.
    m_editorArea->setMinimumSize(244, 8 + count * RowSpacing);
}

std::uint8_t TAddressDialog::StoredAddress(int index) const
{
    return m_module->Addresses().GetAddress(index);
}

int TAddressDialog::IndexOfCheckBox(const QObject *control) const
{
    // The null test matters because slot 0 has no check box: a null control would otherwise match
    // it. A control of no row is a programming error and throws.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (control && m_rows[i].CheckBox == control)
            return static_cast<int>(i);
    throw Exception(QStringLiteral("Could not get index for CheckBox!"));
}

int TAddressDialog::IndexOfEdit(const QObject *control) const
{
    // Works like IndexOfCheckBox, for the address fields.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (control && m_rows[i].Edit == control)
            return static_cast<int>(i);
    throw Exception(QStringLiteral("Could not get index for Edit!"));
}

int TAddressDialog::IndexOfButton(const QObject *control) const
{
    // Works like IndexOfCheckBox, for the automatic buttons.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (control && m_rows[i].Auto == control)
            return static_cast<int>(i);
    throw Exception(QStringLiteral("Could not get index for Button!"));
}

// Digits are accepted in both notations, A to F in either case only when addresses are
// hexadecimal.
bool TAddressDialog::AcceptsAddressKey(QChar key)
{
    if (key == QChar(u'\b'))
        return true;
    if (key >= u'0' && key <= u'9')
        return true;
    return !UseDecimalAddresses && ((key >= u'A' && key <= u'F') || (key >= u'a' && key <= u'f'));
}

// Returning true keeps a key from the widget, false hands it on. It serves the list for F2 and the
// address fields for filtering what is typed.
bool TAddressDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == VTM && key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            const QModelIndex current = VTM->currentIndex();
            // Editing always goes to the name cell, whichever column is current, because the
            // others cannot be edited.
            if (current.isValid())
                VTM->edit(current.siblingAtColumn(TAddressModuleModel::colName));
            return true;
        }
        // The fields are recognised by their parent, so newly built rows need no registration
        // beyond installEventFilter.
        if (qobject_cast<QLineEdit *>(watched) && watched->parent() == m_editorArea) {
            // Keys that move through the dialog are not typing.
            switch (key->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Delete:
                return false;
            case Qt::Key_Backspace:
                return false;
            default:
                break;
            }
            // A press without text, such as a function key, is dropped here too. Text set by the
            // program does not come as key presses and is not filtered.
            const QString text = key->text();
            if (text.size() != 1 || !AcceptsAddressKey(text.front()))
                return true; // swallowed
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs for each change of a field's text and keeps three things in step with it: the colour, the
// automatic button and the write button.
void TAddressDialog::txtAddrOnChange(QLineEdit *edit)
{
    const int i = IndexOfEdit(edit);
    const QString text = edit->text();
    int value = 0;
    const bool valid = TryStrToAddress(text, value);
    // Red marks 0, numbers above 255 and unreadable text, so decimal 300 turns red. 255 is allowed
    // as "unassigned", and an empty field stays white because typing may just have begun.
    SetFieldColour(edit, !text.isEmpty() && (!valid || value == 0 || value > 255));
    value = StrToAddress(text);
    const bool differs = value != StoredAddress(i);
    // Shown when there is a stored value to go back to or a shared address to replace. 255 is left
    // out of the count, since several slots may be unassigned.
    m_rows[static_cast<size_t>(i)].Auto->setVisible(differs || (value != 255 && m_engine.CountAddressUses(value) > 1));
    UpdateChangeButton();
}

// Compares numbers, not texts, so another way of writing the same address is no change. Putting
// the old value back disables the button again.
void TAddressDialog::UpdateChangeButton()
{
    bool changed = false;
    for (int i = 0; i < SlotCount() && !changed; ++i)
        changed = StrToAddress(SlotEdit(i)->text()) != StoredAddress(i);
    actChangeAddress->setEnabled(changed);
    btnChange->setEnabled(changed);
}

// Finds a free address that no other field holds either, since those entries are not yet known to
// the engine. If the engine offers 5 and then 6 while another field already shows 5, the answer is
// 6. 255 means there is none left.
int TAddressDialog::NextFreeAddressForSlot(int index) const
{
    int candidate = 0;
    for (;;) {
        // The last candidate is passed back as the starting point, so the loop ends only if the
        // engine answers with a higher address each time.
        candidate = m_engine.NextFreeAddress(candidate);
        if (candidate >= 255)
            return 255;
        bool held = false;
        // The slot's own field is skipped, because its contents are about to be replaced.
        for (int j = 0; j < SlotCount() && !held; ++j)
            held = j != index && StrToAddress(SlotEdit(j)->text()) == candidate;
        if (!held)
            return candidate;
    }
}

// Callers that ask for the silent way set the row's controls themselves and must call
// UpdateChangeButton afterwards; the other way goes through txtAddrOnChange.
void TAddressDialog::SetFieldAddress(int index, int address, bool silently)
{
    QLineEdit *edit = SlotEdit(index);
    if (silently)
        SetTextSilently(edit, AddressToStr(address));
    else
        edit->setText(AddressToStr(address));
}

void TAddressDialog::chkEnableAddressClick(QCheckBox *checkBox)
{
    const int i = IndexOfCheckBox(checkBox);
    TSlotRow &row = m_rows[static_cast<size_t>(i)];
    // Unticking gives up the address: the field shows 255 and can no longer be typed in. The
    // module itself keeps its address until the changes are written.
    if (!checkBox->isChecked()) {
        row.Edit->setEnabled(false);
        row.Auto->hide();
        SetFieldAddress(i, 255, true);
    } else if (StoredAddress(i) == TBusAddresses::Unassigned) {
        // The slot had no address, so ticking the box proposes a free one. If there is none, the
        // box goes back to unticked, as a ticked slot must have an address.
        const int address = NextFreeAddressForSlot(i);
        if (address == 255) {
            ShowErrorMessage(Tr(NoFreeAddress));
            SetCheckedSilently(checkBox, false);
            row.Edit->setEnabled(false);
        } else {
            SetFieldAddress(i, address, true);
            row.Edit->setEnabled(true);
        }
    } else {
        // The slot was unticked and ticked again without writing, so its stored address returns.
        SetFieldAddress(i, StoredAddress(i), true);
        row.Edit->setEnabled(true);
    }
    UpdateChangeButton();
}

// Goes back to the stored address when this slot is its only user; when it is unassigned or
// shared, a free address is taken instead. A stored address counted twice is thus replaced, one
// counted once is restored.
void TAddressDialog::btnAutoClicked(QPushButton *button)
{
    const int i = IndexOfButton(button);
    const std::uint8_t stored = StoredAddress(i);
    if (stored != TBusAddresses::Unassigned && m_engine.CountAddressUses(stored) == 1) {
        SetFieldAddress(i, stored, false);
        // Must follow the change of the field: txtAddrOnChange may just have shown the button
        // again.
        button->hide();
    } else {
        const int address = NextFreeAddressForSlot(i);
        // When nothing is free the field gets 255, unassigned, and the message below says why.
        SetFieldAddress(i, address, false);
        button->hide();
        if (address == 255)
            ShowErrorMessage(Tr(NoFreeAddress));
    }
    UpdateChangeButton();
}

void TAddressDialog::ReportSlotError(int index, const QString &text)
{
    ShowErrorMessage(text);
    SlotEdit(index)->setFocus();
}

// Checks the fields completely before touching the module, so a refusal leaves its addresses as
// they were. The order is completeness and range, doubles within the module, then clashes with
// other modules.
void TAddressDialog::actChangeAddressExecute()
{
    if (!m_module || m_rows.empty())
        return;
    const int count = SlotCount();
    TBusAddresses wanted;
    wanted.SetCount(count);
    // Without a main address the module can have no others, so the remaining slots are set to
    // unassigned first, with their controls in the matching state.
    if (StrToAddress(SlotEdit(0)->text()) == 255)
        for (int i = 1; i < count; ++i) {
            // Changing the field runs txtAddrOnChange, which can show the automatic button; that
            // is why the button is hidden last.
            SetFieldAddress(i, 255, false);
            SetCheckedSilently(SlotCheckBox(i), false);
            SlotEdit(i)->setEnabled(false);
            SlotAutoButton(i)->hide();
        }
    for (int i = 0; i < count; ++i) {
        const QString text = SlotEdit(i)->text();
        if (text.isEmpty())
            return ReportSlotError(i, tr("Veuillez saisir une adresse"));
        // 255 passes as "unassigned". What gets through lies between 1 and 255, so the cast to a
        // byte loses nothing.
        const int value = StrToAddress(text);
        if (value == 0 || value > 255)
            return ReportSlotError(i, tr("Seulement les adresses 01-FF (hex) ou 1-255 (dec) sont permis"));
        wanted.StoreAddress(i, static_cast<std::uint8_t>(value));
    }
    // Compares each pair once and points at the later slot. Unassigned slots may share 255.
    for (int j = 0; j < count; ++j)
        for (int k = j + 1; k < count; ++k)
            if (wanted.GetAddress(j) != TBusAddresses::Unassigned && wanted.GetAddress(j) == wanted.GetAddress(k))
                return ReportSlotError(k, tr("Ce module à des adresses en double"));
    for (const TModule *other : m_engine.Modules()) {
        // The module's own present addresses are no clash; it may keep them or swap them between
        // its slots.
        if (other == m_module)
            continue;
        // Compares against all slots of the other module, since a page or sensor address occupies
        // the bus just like a main address.
        for (int s = 0; s < other->Addresses().GetCount(); ++s)
            for (int i = 0; i < count; ++i)
                if (wanted.GetAddress(i) != TBusAddresses::Unassigned &&
                    wanted.GetAddress(i) == other->Addresses().GetAddress(s))
                    return ReportSlotError(i, tr("Cette adresse a déjà été attribuée à un autre module. Choisissez "
                                                 "une autre addresse svp"));
    }
    // The slot names stay the module's own.
    for (int i = 0; i < count; ++i)
        wanted.SetName(i, m_module->Addresses().GetName(i));
    // Up to here the module has not been changed.
    m_module->ApplyAddresses(wanted);
    actChangeAddress->setEnabled(false);
    btnChange->setEnabled(false);
    for (const TSlotRow &row : m_rows)
        row.Auto->hide();
    // The whole list is repainted, because giving up an address can also end the warning of the
    // other module that shared it.
    m_model->Repaint();
    // Shown after the project has been changed: a module without dynamic addressing must be set by
    // hand to match.
    if (!m_module->GetDynamicAddress()) {
        TWarningDialog notice(this);
        ExecModal(notice);
    }
}

void TAddressDialog::btnAutoAssignAllClick()
{
    if (AskConfirmation(tr("Êtes-vous sur de vouloir assigner automatiquement des adresses à tous les modules?")) !=
        mrYes)
        return;
    // Even when this fails some modules may have new addresses, so the panel is rebuilt in either
    // case.
    if (!m_engine.AssignAddresses())
        ShowErrorMessage(tr("Le nombre maximal d'adresses a été atteint (253 en total). Certains modules n'ont pas "
                            "reçu une adresse valable."));
    UpdateAddressPanel();
}

void TAddressDialog::btnCloseClick()
{
    // The action tables name other modules by address: encode them again.
    for (TModule *module : m_engine.Modules())
        if (module->HasActions())
            module->SaveToMemory();
    done(mrCancel);
}

// Called for each received packet. While the autodetect box is ticked it looks for the module that
// sent it, by one of two ways: a type answer carries enough to identify the module, a status frame
// gives only its address.
void TAddressDialog::PacketReceived(TCustomBus *, const TPacket &packet)
{
    if (chkAutodetect->isChecked() && packet.HasCommand()) {
        const std::uint8_t command = packet.GetCommand();
        const std::uint8_t address = packet.GetAddress();
        const int size = packet.GetDataSize();
        TModule *found = nullptr;
        if (command == CmdModuleType) {
            // Command, type, then the serial number (one byte later for one type).
            if (size >= 4 && (packet.GetData(1) != ShiftedSerialType || size >= 5)) {
                // The type byte is one higher than the type ordinal used in the program, so byte 5
                // means type 4.
                const int type = packet.GetData(1) - 1;
                const int first = packet.GetData(1) == ShiftedSerialType ? 3 : 2;
                // High byte first: 0x12 and 0x34 give 18 * 256 + 52 = 4660. For the shifted type
                // the two bytes are at 3 and 4 instead of 2 and 3, which is why it needs five
                // bytes of data.
                const int serial = packet.GetData(first) * 256 + packet.GetData(first + 1);
                TModule *module = m_engine.Modules().FindByAddressAndSerial(address, serial);
                // Address and serial number must match a module of the project, and so must the
                // type. A module the filter hides is ignored, as it has no row to select.
                if (module && module->GetTypeId() == type && TypeMatchesFilter(*module))
                    found = module;
            }
        } else if (std::find(std::begin(StatusCommands), std::end(StatusCommands), command) != std::end(StatusCommands)) {
            // With a shared address the frame could come from either module, so none is chosen.
            if (!m_engine.Modules().IsDuplicateAddress(address)) {
                TModule *module = m_engine.Modules().FindByAddress(address);
                if (module && TypeMatchesFilter(*module))
                    found = module;
            }
        }
        if (found) {
            SelectListNode(found);
            // One find ends the search; otherwise the selection would jump with each module that
            // reports while its addresses are being edited.
            chkAutodetect->setChecked(false);
        }
    }
    // Done for each packet, whatever the box says, because names and addresses shown in the list
    // may have changed with it. Sorting keeps the selection on its module.
    ResortList();
    m_model->Repaint();
}
