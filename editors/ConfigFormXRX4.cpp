/*
 * Edits an XRX4 receiver: channel names and response times, feedback, programs and the list of
 * known transmitters. Response times reach the module in SaveToModule, names also when the first
 * tab is left, while renaming or removing a transmitter takes effect at once. Rows of the
 * transmitter tree carry pointers into the receiver's list, so RefreshTransmitters must rebuild
 * them after each change of that list. Learning runs a modal window, which TransmitterLearnt
 * closes when the receiver calls back through OnTransmitterDetected.
 */
#include "editors/ConfigFormXRX4.h"

#include "app/dialogs/CaptionDelegate.h"
#include "app/dialogs/ModalRun.h"
#include "app/dialogs/TransmitterDetectionForm.h"
#include "app/project/ChannelTexts.h"
#include "app/services/ImageLookups.h"
#include "app/services/UiServices.h"
#include "app/shell/ProgramWindows.h"
#include "core/Brindo.h"
#include "editors/ConfigTabs.h"
#include "editors/ShownValues.h"
#include "editors/FormLabels.h"
#include "editors/PartGrids.h"
#include "editors/LedFeedbackFrame.h"
#include "editors/ProgramsHeadForm.h"
#include "models/XRX4.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int TransmitterImage = 11;
// The role under which a row keeps the pointer to its transmitter, apart from the text on display.
constexpr int TransmitterRole = Qt::UserRole + 1;
// The order must match the header labels given to the tree.
enum { colName, colCode };

// A column whose cells are never edited in place.
class TReadOnlyColumn : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A null editor tells the view not to edit the cell. It is needed because the editable flag
    // applies to a whole row, code column included.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
};

} // namespace

TConfigFormXRX4::TConfigFormXRX4(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    setObjectName(QStringLiteral("ConfigFormXRX4"));
    pctrlConfiguration = Own(new QTabWidget(Client()));
    pctrlConfiguration->setObjectName(QStringLiteral("pctrlConfiguration"));
    ClientLayout()->addWidget(pctrlConfiguration);

    // "Général"
    QWidget *general = NewTabSheet(pctrlConfiguration, tr("Général"));
    auto *grid = new QGridLayout;
    grid->addWidget(NewHeadingLabel(tr("Nom")), 0, 1);
    grid->addWidget(NewHeadingLabel(tr("Temps de réaction")), 0, 2);
    for (int i = 0; i < ChannelCount; ++i) {
        const QString number = QString::number(i + 1);
        // This text is a placeholder value until LoadFromModule puts in the channel's caption.
        txtButton[i] = new QLineEdit(tr("Bouton-poussoir %1").arg(i + 1));
        txtButton[i]->setObjectName(QStringLiteral("txtButton") + number);
        cbResponseTime[i] = new QComboBox;
        cbResponseTime[i]->setObjectName(QStringLiteral("cbResponseTime") + number);
        auto *label = new QLabel(tr("Canal %1:").arg(i + 1));
        label->setBuddy(txtButton[i]);
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(txtButton[i], i + 1, 1);
        grid->addWidget(cbResponseTime[i], i + 1, 2);
    }
    grid->setColumnStretch(1, 1);
    grid->addWidget(NewWordWrapLabel(tr("Utilisez des noms descriptifs qui incluent l'emplacement du bouton. Le nom "
                                        "est limité à 15 caractères.")),
                    ChannelCount + 1, 1);
    grid->addWidget(NewWordWrapLabel(tr("Délai avant que le bouton est considéré pressé.")), ChannelCount + 1, 2);
    auto *generalLayout = static_cast<QVBoxLayout *>(general->layout());
    generalLayout->setContentsMargins(9, 9, 9, 9);
    generalLayout->addLayout(grid);
    generalLayout->addStretch();

    // "Fonctionnement de la rétroaction"
    LedFeedback = Own(new TLedFeedbackFrame(NewTabSheet(pctrlConfiguration, tr("Fonctionnement de la rétroaction"))));

    // "Emetteurs"
    QWidget *transmitters = NewTabSheet(pctrlConfiguration, tr("Emetteurs"));
    transmitters->setObjectName(QStringLiteral("tsTransmitters"));
    VTT = new QTreeWidget;
    VTT->setObjectName(QStringLiteral("VTT"));
    VTT->setRootIsDecorated(false);
    VTT->setAllColumnsShowFocus(true);
    VTT->setSelectionMode(QAbstractItemView::SingleSelection);
    VTT->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the platform's edit key starts editing; a double click does not. The rename action
    // calls editItem, which works regardless of the triggers.
    VTT->setEditTriggers(QAbstractItemView::EditKeyPressed);
    VTT->setHeaderLabels({tr("Nom"), tr("Code")});
    VTT->setColumnWidth(colName, 200);
    // A view does not own its delegates, so both are given the tree as parent to be deleted with
    // it.
    VTT->setItemDelegateForColumn(colCode, new TReadOnlyColumn(VTT));
    // A name takes no more characters than the receiver keeps of it.
    VTT->setItemDelegateForColumn(
        colName, new TCaptionDelegate([](const QModelIndex &) { return TRFTransmitter::NameLength; }, VTT));
    VTT->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"));
    actRemoveTransmitter = new QAction(tr("Supp&rimer"), this);
    actEditTransmitter = new QAction(tr("&Renommer"), this);
    actLearningMode = new QAction(tr("&Mode d'apprentissage"), this);
    connect(actRemoveTransmitter, &QAction::triggered, this, &TConfigFormXRX4::actRemoveTransmitterExecute);
    connect(actEditTransmitter, &QAction::triggered, this, &TConfigFormXRX4::actEditTransmitterExecute);
    connect(actLearningMode, &QAction::triggered, this, &TConfigFormXRX4::actLearningModeExecute);
    btnRemoveTransmitter = NewActionPushButton(nullptr, "btnRemoveTransmitter", actRemoveTransmitter);
    btnEditTransmitter = NewActionPushButton(nullptr, "btnEditTransmitter", actEditTransmitter);
    btnLearningMode = NewActionPushButton(nullptr, "btnLearningMode", actLearningMode);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRemoveTransmitter);
    buttons->addWidget(btnEditTransmitter);
    buttons->addStretch();
    buttons->addWidget(btnLearningMode);
    auto *transmittersLayout = static_cast<QVBoxLayout *>(transmitters->layout());
    transmittersLayout->setContentsMargins(9, 9, 9, 9);
    transmittersLayout->addWidget(NewHeadingLabel(tr("Emetteurs")));
    transmittersLayout->addWidget(VTT, 1);
    transmittersLayout->addLayout(buttons);
    connect(VTT, &QTreeWidget::itemSelectionChanged, this, [this] { ScheduleUpdateActions(); });
    // VTTNewText: an edited name goes to the transmitter.
    connect(VTT, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row, int column) {
        // itemChanged also fires for the texts, icons and flags set while RefreshTransmitters
        // builds a row; m_refreshing keeps those from being taken for a rename.
        if (m_refreshing || column != colName)
            return;
        if (TRFTransmitter *transmitter = RowTransmitter(row))
            transmitter->Name = row->text(colName);
    });
    // The signal carries the new index only, so the tab being left comes from m_currentPage, which
    // may be updated only after the handler has used it.
    connect(pctrlConfiguration, &QTabWidget::currentChanged, this, [this](int index) {
        pctrlConfigurationChanging(m_currentPage);
        m_currentPage = index;
    });

    // The receiver reports learnt transmitters to this dialog while it is open.
    Receiver().OnTransmitterDetected = [this](TXRX4 *sender) { TransmitterLearnt(sender); };
    new TProgramsHeadForm(pctrlConfiguration, module);
    // Each channel fills its own list, and the position in it is the response time code.
    for (int i = 0; i < ChannelCount; ++i) {
        QStringList items;
        FillResponseTimeItems(Receiver().Receiver(i), items, true);
        cbResponseTime[i]->addItems(items);
    }
    resize(680, 480);
}

// The callback captures this form. The receiver can outlive it, and without the reset its next
// report would call into a destroyed object. The module must therefore still exist when the form
// is deleted.
TConfigFormXRX4::~TConfigFormXRX4()
{
    Receiver().OnTransmitterDetected = nullptr;
}

// Throws std::bad_cast for a module that is not a TXRX4; callers get a reference and need no null
// test.
TXRX4 &TConfigFormXRX4::Receiver() const
{
    return dynamic_cast<TXRX4 &>(*Module());
}

// A module without a Brindo counts as offline.
bool TConfigFormXRX4::Online() const
{
    return Module()->GetBrindo() && Module()->GetBrindo()->GetOnline();
}

// Ends by writing the field texts straight back, so that captions and fields agree from the start,
// even where a field did not take the whole caption.
void TConfigFormXRX4::LoadFromModule()
{
    for (int i = 0; i < ChannelCount; ++i) {
        TRFReceiver *channel = Receiver().Receiver(i);
        SizeNameEdit(txtButton[i], *channel);
        txtButton[i]->setText(channel->GetCaption());
        cbResponseTime[i]->setCurrentIndex(channel->GetResponseTime());
    }
    RefreshTransmitters();
    SaveNames();
}

// Transmitters do not appear here, because their changes are already in the receiver's list.
void TConfigFormXRX4::SaveToModule()
{
    for (int i = 0; i < ChannelCount; ++i)
        if (cbResponseTime[i]->currentIndex() >= 0)
            Receiver().Receiver(i)->SetResponseTime(static_cast<std::uint8_t>(cbResponseTime[i]->currentIndex()));
    SaveNames();
}

void TConfigFormXRX4::SaveNames()
{
    for (int i = 0; i < ChannelCount; ++i)
        Receiver().Receiver(i)->SetCaption(txtButton[i]->text());
}

void TConfigFormXRX4::pctrlConfigurationChanging(int leaving)
{
    // The other tabs show the names as just typed.
    if (leaving == 0)
        SaveNames();
}

// Gives null for a null row or one without a stored pointer. The pointer was stored as void * made
// from a TRFTransmitter *, so it must be cast back to exactly that type, and it is usable only
// while the transmitter is in the list.
TRFTransmitter *TConfigFormXRX4::RowTransmitter(const QTreeWidgetItem *row)
{
    return row ? static_cast<TRFTransmitter *>(row->data(colName, TransmitterRole).value<void *>()) : nullptr;
}

QString TConfigFormXRX4::VTTGetText(const TRFTransmitter &transmitter, int column)
{
    switch (column) {
    case colName:
        return transmitter.Name;
    case colCode:
        // The kind appears in upper-case hexadecimal: 26 reads "(1A)" before the code. Both texts
        // go into a single arg call, so a percent sign in one is not taken for a place marker.
        return QStringLiteral("(%1) %2").arg(QString::number(transmitter.Kind, 16).toUpper(), transmitter.Code.ToHexText());
    default:
        return QString();
    }
}

// Rebuilds the tree from the receiver's list, which loses the selection; hence the scheduled
// update of the actions at the end. Each new row is owned by the tree, and clear() deletes the
// previous ones.
void TConfigFormXRX4::RefreshTransmitters()
{
    m_refreshing = true;
    VTT->clear();
    const TRFTransmitters &list = Receiver().Transmitters();
    const QIcon image = GetListImage(imlChannelType, TransmitterImage);
    for (int i = 0; i < list.GetCount(); ++i) {
        TRFTransmitter *transmitter = list.GetItem(i);
        auto *row = new QTreeWidgetItem(VTT);
        row->setData(colName, TransmitterRole, QVariant::fromValue(static_cast<void *>(transmitter)));
        row->setText(colName, VTTGetText(*transmitter, colName));
        row->setText(colCode, VTTGetText(*transmitter, colCode));
        row->setIcon(colName, image);
        // VTTEditing: only the name column; the code column has no editor.
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    m_refreshing = false;
    ScheduleUpdateActions();
}

void TConfigFormXRX4::UpdateActions()
{
    TConfigForm::UpdateActions();
    const bool selected = !VTT->selectedItems().isEmpty();
    actRemoveTransmitter->setEnabled(selected);
    actEditTransmitter->setEnabled(selected);
    // Learning needs a live connection and a free place in the list.
    actLearningMode->setEnabled(Online() && !Receiver().Transmitters().IsFull());
}

void TConfigFormXRX4::actRemoveTransmitterExecute()
{
    const QList<QTreeWidgetItem *> rows = VTT->selectedItems();
    if (rows.isEmpty())
        return;
    TRFTransmitter *transmitter = RowTransmitter(rows.front());
    // The null test comes first, so no question is asked for a row without a transmitter.
    if (!transmitter || AskConfirmation(tr("Supprimer le transmetteur sélectionné de la liste?")) != mrYes)
        return;
    // From here the pointer must not be used again, and the old row still holds it until the
    // refresh on the next line.
    Receiver().Transmitters().Remove(transmitter);
    RefreshTransmitters();
}

// Only opens the cell editor. The new name is stored by the itemChanged handler once the user
// finishes the edit.
void TConfigFormXRX4::actEditTransmitterExecute()
{
    QTreeWidgetItem *row = VTT->currentItem();
    if (!row)
        return;
    VTT->editItem(row, colName);
}

// The receiver is put in learning mode first, then the window blocks in ExecModal until the user
// closes it or TransmitterLearnt does. The form stays reachable through its callback meanwhile, as
// the modal loop keeps delivering events.
void TConfigFormXRX4::actLearningModeExecute()
{
    SendRfLearnMode(Receiver());
    // The program's shared window; a dialog outside the program shows its own.
    std::unique_ptr<TTransmitterDetectionForm> own;
    // Null if there is no shared window or it is not a dialog. In that case the form creates its
    // own, which the unique_ptr deletes when the method returns.
    QDialog *window = bool(TransmitterDetectionForm) ? qobject_cast<QDialog *>(TransmitterDetectionForm.Get()) : nullptr;
    if (!window) {
        own = std::make_unique<TTransmitterDetectionForm>(this);
        window = own.get();
    }
    // Shown over this dialog (the shared window belongs to the main window
    // otherwise, and goes back to it afterwards).
    QPointer<QWidget> previousOwner = window->parentWidget();
    // setParent without flags would reset them and embed the dialog as a plain child widget, so
    // they are saved and passed along both ways. The previous owner is held in a QPointer, which
    // turns null should it be destroyed while the window is open.
    const Qt::WindowFlags flags = window->windowFlags();
    if (previousOwner != this)
        window->setParent(this, flags);
    // Set before the modal loop, so a report during it finds the window to close, and cleared
    // right after, because a window of our own is about to be deleted.
    DetectionWindow = window;
    ExecModal(*window);
    DetectionWindow = nullptr;
    // Only a borrowed window goes back to its owner; left here, the shared one would be destroyed
    // together with this form.
    if (!own && previousOwner != this)
        window->setParent(previousOwner, flags);
}

// Called by the receiver for each learnt transmitter, also when no detection window is open; the
// list is then refreshed and nothing is closed. Otherwise done() ends the ExecModal call in
// actLearningModeExecute.
void TConfigFormXRX4::TransmitterLearnt(TXRX4 *sender)
{
    (void)sender;
    RefreshTransmitters();
    if (DetectionWindow)
        DetectionWindow->done(QDialog::Accepted);
}
