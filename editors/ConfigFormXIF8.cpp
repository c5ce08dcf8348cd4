/*
 * Edits the infrared receiver's list of entries, each of which can be linked to a push-button
 * channel, and the LED feedback of its sensors. Each tree row stores the index of its entry or
 * sensor, and the Selected and Repaint methods use that index to reach the live object in the
 * module. Links, names, response times and feedback are written to those objects as soon as a
 * dialog is accepted, after which the rows are redrawn from them. The linked channel may belong to
 * another module, which ChannelEdited then marks as changed. The two small dialogs write their
 * result in FormClose, which their done override calls first.
 */
#include "editors/ConfigFormXIF8.h"

#include "editors/DisplayTexts.h"
#include "editors/FormLabels.h"
#include "editors/PartGrids.h"
#include "editors/ShownValues.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/Project.h"
#include "app/services/ImageLookups.h"
#include "app/services/UiServices.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "models/XIF8.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Highest response code, and the one that switches a channel off. It bounds the loop in
// OfferedResponseCodes and selects the red text in the entry list.
constexpr int ResponseDisabled = 4;
// Module types whose buttons may be switched off ("Désactivé").
constexpr TModuleType TypesWithDisabledResponse[] = {XIF8, XBT8B, XBT6, XBT2};

// Columns of VTI, in the order of its header labels and of the texts that EntryTexts returns.
enum { colId, colChannel, colResponse };
// Columns of VTF. The last three must stay adjacent and in this order, because RepaintVTF
// addresses them as colNormal + k.
enum { colSensor, colNormal, colSlow, colFast };

const QColor IdBackground(215, 227, 235);

// Tells whether the response list of this channel may contain the disabled entry, judged by the
// type of the module that owns it. A channel without an owner does not get it.
bool AllowsDisabled(const TPushButton &channel)
{
    const TModule *module = channel.GetParent();
    if (!module)
        return false;
    return std::find(std::begin(TypesWithDisabledResponse), std::end(TypesWithDisabledResponse),
                     module->GetTypeId())
           != std::end(TypesWithDisabledResponse);
}

// The codes FillResponseTimeItems offers for Channel, in list order.
std::vector<int> OfferedResponseCodes(const TPushButton &channel, bool allowDisabled)
{
    // The dialog turns a list position into a code through this vector, so it must hold the same
    // choices in the same order as FillResponseTimeItems, or the wrong time is stored.
    std::vector<int> codes;
    const bool isVirtual = channel.GetOptions().Contains(coVirtual);
    for (int code = 0; code <= ResponseDisabled; ++code) {
        // Virtual channels have no codes 1 to 3. With the disabled entry allowed the result is {0,
        // 4}, so list position 1 means code 4; an ordinary channel without that entry gets {0, 1,
        // 2, 3}.
        if (code >= 1 && code <= 3 && isVirtual)
            continue;
        if (code == ResponseDisabled && !allowDisabled)
            continue;
        codes.push_back(code);
    }
    return codes;
}

QPushButton *DialogButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// Paints the list icon in code, on a transparent 16 by 16 pixmap, so no image resource is needed.
// Index 1 gives the grey body of the fixed entries, any other index the blue one.
QIcon IrListImage(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A remote control; the fixed entries carry a lock-coloured key pad.
    painter.setPen(QColor(60, 60, 60));
    painter.setBrush(index == 1 ? QColor(150, 150, 150) : QColor(70, 110, 170));
    painter.drawRoundedRect(QRectF(4.5, 1.5, 7, 13), 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 40, 40));
    painter.drawEllipse(QRectF(6.5, 3, 3, 3));
    painter.setBrush(Qt::white);
    // Two rows of keys, at heights 8 and 11, below the red button.
    for (int y : {8, 11})
        painter.drawRect(QRectF(6, y, 4, 1.5));
    return QIcon(pixmap);
}

// ---------------------------------------------------------------------------

TIrButtonPropertyDialog::TIrButtonPropertyDialog(QWidget *owner, TIrButton &entry) : QDialog(owner), m_entry(entry)
{
    // The dialog shows the properties of the channel linked to the entry, not of the entry itself.
    // Accepting it therefore changes that channel wherever else it is used.
    setObjectName(QStringLiteral("IrButtonPropertyDialog"));
    setWindowTitle(tr("Propriétés bouton IR"));
    txtName = new QLineEdit;
    txtName->setObjectName(QStringLiteral("txtName"));
    cbResponseTime = new QComboBox;
    cbResponseTime->setObjectName(QStringLiteral("cbResponseTime"));

    auto *group = new QGroupBox(tr("Propriétés bouton IR"));
    auto *picture = new QLabel;
    // QIcon does not enlarge a pixmap, so asking for 32 by 32 still yields the 16 by 16 drawing.
    picture->setPixmap(IrListImage(0).pixmap(32, 32));
    auto *form = new QFormLayout;
    form->addRow(tr("Nom:"), txtName);
    form->addRow(tr("Temps de réaction:"), cbResponseTime);
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(picture, 0, Qt::AlignTop);
    groupLayout->addLayout(form, 1);

    const TOkCancelRow okCancel = NewOkCancelRow(this);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(okCancel.Row);

    // Without a linked channel both fields stay empty, and FormClose writes nothing.
    if (TPushButton *channel = m_entry.GetPushButton()) {
        const bool allowDisabled = AllowsDisabled(*channel);
        QStringList items;
        FillResponseTimeItems(channel, items, allowDisabled);
        cbResponseTime->addItems(items);
        // Built with the same flag as the items above, so that m_codes[i] is the code of list item
        // i.
        m_codes = OfferedResponseCodes(*channel, allowDisabled);
        const auto at = std::find(m_codes.begin(), m_codes.end(), int(channel->GetResponseTime()));
        // A stored code that is not offered, such as 2 on a virtual channel, selects nothing.
        // FormClose then leaves it untouched unless the user picks an item.
        cbResponseTime->setCurrentIndex(at == m_codes.end() ? -1 : int(at - m_codes.begin()));
        SizeNameEdit(txtName, *channel);
        txtName->setText(channel->GetCaption());
    }
}

// QDialog sends accept and reject through this method, so overriding it catches every regular way
// of closing. The values are stored before the base class ends the dialog.
void TIrButtonPropertyDialog::done(int result)
{
    FormClose(result);
    QDialog::done(result);
}

// Copies the fields to the channel, but only after OK; any other result leaves the channel as it
// was.
void TIrButtonPropertyDialog::FormClose(int result)
{
    TPushButton *channel = m_entry.GetPushButton();
    if (result != QDialog::Accepted || !channel)
        return;
    const int index = cbResponseTime->currentIndex();
    // The index is -1 when nothing is selected. In that case the response time is kept and only
    // the name below is written.
    if (index >= 0 && index < static_cast<int>(m_codes.size()))
        channel->SetResponseTime(static_cast<std::uint8_t>(m_codes[static_cast<size_t>(index)]));
    channel->SetCaption(txtName->text());
}

// ---------------------------------------------------------------------------

TIrSensorDialog::TIrSensorDialog(QWidget *owner, TIrSensor &sensor) : QDialog(owner), m_sensor(sensor)
{
    // The dialog edits the sensor's set of feedback kinds through one check box per kind; the
    // sensor keeps its old set until OK.
    setObjectName(QStringLiteral("IrSensorDialog"));
    setWindowTitle(tr("Propriétés capteur IR"));
    auto box = [](const QString &text, const char *name) {
        auto *b = new QCheckBox(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    chkNormal = box(tr("Activer feedback"), "chkNormal");
    chkSlow = box(tr("Clignotement lent"), "chkSlow");
    chkFast = box(tr("Clignotement rapide"), "chkFast");
    auto *group = new QGroupBox(tr("Témoin LED"));
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(chkNormal);
    groupLayout->addWidget(chkSlow);
    groupLayout->addWidget(chkFast);

    const TOkCancelRow okCancel = NewOkCancelRow(this);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(okCancel.Row);

    // The marks are set before the signal is connected, so UpdateActions has to be called once by
    // hand to give the two blink boxes their initial state.
    chkNormal->setChecked(m_sensor.Feedback.Contains(pftNormal));
    chkSlow->setChecked(m_sensor.Feedback.Contains(pftSlow));
    chkFast->setChecked(m_sensor.Feedback.Contains(pftFast));
    connect(chkNormal, &QCheckBox::toggled, this, &TIrSensorDialog::UpdateActions);
    UpdateActions();
}

// The blink boxes can be changed only while the feedback itself is on. Their check marks survive
// being disabled, so switching the feedback off and on again brings back the earlier choice.
void TIrSensorDialog::UpdateActions()
{
    chkSlow->setEnabled(chkNormal->isChecked());
    chkFast->setEnabled(chkNormal->isChecked());
}

// Stores the choice before the base class ends the dialog, as in the button dialog above.
void TIrSensorDialog::done(int result)
{
    FormClose(result);
    QDialog::done(result);
}

// Rebuilds the set from the three boxes, starting empty, so a kind that was unticked disappears
// from the sensor.
void TIrSensorDialog::FormClose(int result)
{
    if (result != QDialog::Accepted)
        return;
    // Disabled boxes count with their check marks.
    TFeedbackTypes feedback;
    if (chkNormal->isChecked())
        feedback.Include(pftNormal);
    if (chkSlow->isChecked())
        feedback.Include(pftSlow);
    if (chkFast->isChecked())
        feedback.Include(pftFast);
    m_sensor.Feedback = feedback;
}

// ---------------------------------------------------------------------------

TConfigFormXIF8::TConfigFormXIF8(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    // Builds both tabs first, then adds one row per entry and sensor, and paints last, because the
    // repaint methods only walk over existing rows.
    setObjectName(QStringLiteral("ConfigFormXIF8"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    pcMain = Own(new QTabWidget(Client()));
    pcMain->setObjectName(QStringLiteral("pcMain"));
    ClientLayout()->addWidget(pcMain);

    // "&Commande à distance"
    auto *remote = new QWidget;
    remote->setObjectName(QStringLiteral("tabRemote"));
    VTI = new QTreeWidget;
    VTI->setObjectName(QStringLiteral("VTI"));
    VTI->setRootIsDecorated(false);
    VTI->setUniformRowHeights(true);
    VTI->setSelectionMode(QAbstractItemView::SingleSelection);
    VTI->setHeaderLabels({tr("ID"), tr("Canal associé"), tr("Temps de réaction")});
    VTI->setColumnWidth(colId, 55);
    VTI->setColumnWidth(colChannel, 180);
    VTI->setColumnWidth(colResponse, 90);
    // The channel column takes the spare width. Qt would otherwise also stretch the last section,
    // so that is turned off below to keep the response column at its set width.
    VTI->header()->setSectionResizeMode(colChannel, QHeaderView::Stretch);
    VTI->header()->setStretchLastSection(false);

    chkHideModuleNames = new QCheckBox(tr("Masquer noms de module"));
    chkHideModuleNames->setObjectName(QStringLiteral("chkHideModuleNames"));
    // Starts ticked, so the first painting uses the short form with the module address. Neither of
    // the two view boxes changes the module.
    chkHideModuleNames->setChecked(true);
    chkHideUnassignedChannels = new QCheckBox(tr("Masquer canaux non attribués"));
    chkHideUnassignedChannels->setObjectName(QStringLiteral("chkHideUnassignedChannels"));
    connect(chkHideModuleNames, &QCheckBox::clicked, this, &TConfigFormXIF8::chkHideModuleNamesClick);
    connect(chkHideUnassignedChannels, &QCheckBox::clicked, this, &TConfigFormXIF8::chkHideUnassignedChannelsClick);

    // The actions hold the enabled state that UpdateActions sets. The form is their parent and
    // deletes them.
    actEditPreset = new QAction(tr("&Associer"), this);
    actEditPreset->setObjectName(QStringLiteral("actEditPreset"));
    actClearPresets = new QAction(tr("&Dissocier"), this);
    actClearPresets->setObjectName(QStringLiteral("actClearPresets"));
    actEditProperties = new QAction(tr("&Propriétés"), this);
    actEditProperties->setObjectName(QStringLiteral("actEditProperties"));
    connect(actEditPreset, &QAction::triggered, this, &TConfigFormXIF8::actEditPresetExecute);
    connect(actClearPresets, &QAction::triggered, this, &TConfigFormXIF8::actClearPresetsExecute);
    connect(actEditProperties, &QAction::triggered, this, &TConfigFormXIF8::actEditPropertiesExecute);
    btnEditPreset = NewActionPushButton(nullptr, "btnEditPreset", actEditPreset);
    btnClearPresets = NewActionPushButton(nullptr, "btnClearPresets", actClearPresets);
    btnEditProperties = NewActionPushButton(nullptr, "btnEditProperties", actEditProperties);

    auto *intro = new QVBoxLayout;
    intro->addWidget(NewHeadingLabel(tr("Associer un canal")));
    intro->addWidget(NewWordWrapLabel(tr("Le XIF8 totalise 40 entrées. Chaque entrée peut simuler des pressions de "
                                         "bouton sur un canal.")
                                      + QStringLiteral("\n\n")
                                      + tr("Les 8 premières entrées sont fixes, les autres peuvent être associées selon "
                                           "votre choix.")));
    intro->addSpacing(8);
    intro->addWidget(NewHeadingLabel(tr("Temps de réaction")));
    intro->addWidget(NewWordWrapLabel(tr("Le temps de réaction d'un canal associé détermine le délai après lequel ce "
                                         "canal est activé via la commande à distance.")));
    intro->addStretch();
    intro->addWidget(chkHideModuleNames);
    intro->addWidget(chkHideUnassignedChannels);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnEditPreset);
    buttons->addWidget(btnClearPresets);
    buttons->addWidget(btnEditProperties);
    buttons->addStretch();
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(tr("Liste des entrées:")));
    listColumn->addWidget(VTI, 1);
    listColumn->addLayout(buttons);
    auto *remoteLayout = new QHBoxLayout(remote);
    remoteLayout->addLayout(intro, 2);
    remoteLayout->addLayout(listColumn, 3);
    pcMain->addTab(remote, tr("&Commande à distance"));

    // "Témoin"
    auto *feedback = new QWidget;
    feedback->setObjectName(QStringLiteral("tabFeedback"));
    VTF = new QTreeWidget;
    VTF->setObjectName(QStringLiteral("VTF"));
    VTF->setRootIsDecorated(false);
    VTF->setSelectionMode(QAbstractItemView::SingleSelection);
    VTF->setHeaderLabels({tr("Canal"), tr("Activer feedback"), tr("Clignotement lent"), tr("Clignotement rapide")});
    VTF->setColumnWidth(colSensor, 219);
    for (int column : {colNormal, colSlow, colFast})
        VTF->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    btnEditFeedback = DialogButton(tr("&Modifier"), "btnEditFeedback");
    connect(btnEditFeedback, &QPushButton::clicked, this, &TConfigFormXIF8::btnEditFeedbackClick);
    auto *feedbackLayout = new QVBoxLayout(feedback);
    feedbackLayout->addWidget(NewHeadingLabel(tr("Contrôler le feedback LED pour chaque capteur IR")));
    feedbackLayout->addWidget(NewHeadingLabel(tr("Témoin")));
    feedbackLayout->addWidget(
        NewWordWrapLabel(tr("Contrôler le comportement des LEDs sur le panneau frontal du module XIF8.")));
    feedbackLayout->addWidget(VTF, 1);
    auto *feedbackButtons = new QHBoxLayout;
    feedbackButtons->addWidget(btnEditFeedback);
    feedbackButtons->addStretch();
    feedbackLayout->addLayout(feedbackButtons);
    pcMain->addTab(feedback, tr("Témoin"));

    // A double click calls the method directly and not through the action, so it works on rows
    // whose action is disabled. actEditPresetExecute has to check the entry again for that reason.
    connect(VTI, &QTreeWidget::itemDoubleClicked, this, [this] { actEditPresetExecute(); });
    // A new selection can enable or disable the three entry actions, hence the scheduled update.
    connect(VTI, &QTreeWidget::itemSelectionChanged, this, [this] {
        RepaintVTI();
        ScheduleUpdateActions();
    });
    connect(VTF, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditFeedbackClick(); });

    TXIF8 &receiver = Receiver();
    for (int i = 0; i < receiver.IrButtons().GetCount(); ++i) {
        auto *row = new QTreeWidgetItem(VTI);
        // The index stored here is the only tie between a row and its entry. Rows are appended in
        // entry order, so row i shows entry i, which RepaintVTI uses to choose the icon.
        row->setData(colId, Qt::UserRole, i);
    }
    for (int i = 0; i < receiver.IrSensors().GetCount(); ++i) {
        auto *row = new QTreeWidgetItem(VTF);
        // Same scheme for the sensors: SelectedSensor and RepaintVTF read this index back.
        row->setData(colSensor, Qt::UserRole, i);
    }
    RepaintVTI();
    RepaintVTF();
    resize(860, 560);
}

// Throws std::bad_cast if the form was opened for a module of another class.
TXIF8 &TConfigFormXIF8::Receiver() const
{
    return dynamic_cast<TXIF8 &>(*Module());
}

// Returns null without a selection, so callers have to test the result. Only one row can be
// selected, which makes the first one sufficient.
TIrButton *TConfigFormXIF8::SelectedEntry() const
{
    const QList<QTreeWidgetItem *> rows = VTI->selectedItems();
    if (rows.isEmpty())
        return nullptr;
    return Receiver().IrButtons().GetButton(rows.front()->data(colId, Qt::UserRole).toInt());
}

// Counterpart of SelectedEntry for the feedback tab, with the same null result when no row is
// selected.
TIrSensor *TConfigFormXIF8::SelectedSensor() const
{
    const QList<QTreeWidgetItem *> rows = VTF->selectedItems();
    if (rows.isEmpty())
        return nullptr;
    return Receiver().Sensor(rows.front()->data(colSensor, Qt::UserRole).toInt());
}

// Returns the three column texts of an entry. Its zero-based index is shown from 1 with two
// digits, so index 4 becomes 05.
QStringList TConfigFormXIF8::EntryTexts(const TIrButton &entry) const
{
    QStringList texts{QStringLiteral("%1").arg(entry.GetIndex() + 1, 2, 10, QLatin1Char('0'))};
    const TPushButton *channel = entry.GetPushButton();
    // An unlinked entry still returns three texts, so that repainting also replaces the channel
    // and response time left over from a removed link.
    if (!channel) {
        texts << tr("<Cliquer pour sélectionner>") << QStringLiteral("-");
        return texts;
    }
    const TModule *module = channel->GetParent();
    // With module names hidden, the channel is preceded by the module's main address as two
    // upper-case hex digits: address 10 gives 0A. A channel without a module shows 00 here and an
    // empty module name in the other form.
    if (chkHideModuleNames->isChecked())
        texts << QStringLiteral("%1. %2").arg(
            QStringLiteral("%1").arg(module ? module->GetMainAddress() : 0, 2, 16, QLatin1Char('0')).toUpper(),
            channel->GetFullCaption());
    else
        texts << QStringLiteral("%1, %2").arg(module ? module->GetFullCaption() : QString(), channel->GetFullCaption());
    texts << ResponseTimeName(channel->GetResponseTime());
    return texts;
}

// Redraws all rows from the module instead of a single one, since several entries may show the
// same channel and the view boxes affect every row.
void TConfigFormXIF8::RepaintVTI()
{
    TIrButtons &entries = Receiver().IrButtons();
    const bool hideUnassigned = chkHideUnassignedChannels->isChecked();
    for (int i = 0; i < VTI->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = VTI->topLevelItem(i);
        // The row's index came from this same collection when the form was built, so the entry is
        // dereferenced without a null test.
        const TIrButton &entry = *entries.GetButton(row->data(colId, Qt::UserRole).toInt());
        const TPushButton *channel = entry.GetPushButton();
        const QStringList texts = EntryTexts(entry);
        for (int column = 0; column < texts.size(); ++column)
            row->setText(column, texts[column]);
        row->setBackground(colId, IdBackground);
        // The first eight entries are the fixed ones and get the grey icon, the others the blue
        // one.
        row->setIcon(colId, IrListImage(i < 8 ? 1 : 0));
        row->setIcon(colChannel, channel ? GetChannelImage(ikNormal, *channel) : QIcon());
        const QBrush normal = VTI->palette().text();
        // Sets the normal colour explicitly, because a row that was grey before its entry was
        // linked would otherwise stay grey.
        row->setForeground(colChannel, channel ? normal : QBrush(QColor(192, 192, 192)));
        // The missing link is tested first, since the response time can only be read from an
        // existing channel. Red marks a linked channel that is switched off and will not react.
        if (!channel)
            row->setForeground(colResponse, QColor(192, 192, 192));
        else if (channel->GetResponseTime() == ResponseDisabled)
            row->setForeground(colResponse, Qt::red);
        else
            row->setForeground(colResponse, normal);
        // Hides or shows on every pass, so a row reappears once its entry is linked or the box is
        // unticked.
        row->setHidden(hideUnassigned && !channel);
    }
}

// Rewrites the sensor rows from the module's current feedback sets; called once on building and
// again after each accepted sensor dialog.
void TConfigFormXIF8::RepaintVTF()
{
    for (int i = 0; i < VTF->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = VTF->topLevelItem(i);
        const TIrSensor &sensor = *Receiver().Sensor(row->data(colSensor, Qt::UserRole).toInt());
        row->setText(colSensor, sensor.GetFullCaption());
        row->setIcon(colSensor, IrListImage(0));
        // Must match the column order: kind k goes to column colNormal + k, so k = 1 fills the
        // slow-blink column.
        const TFeedbackType kinds[] = {pftNormal, pftSlow, pftFast};
        for (int k = 0; k < 3; ++k) {
            row->setText(colNormal + k, ChooseText(sensor.Feedback.Contains(kinds[k]), tr("Oui"), tr("Non")));
            row->setTextAlignment(colNormal + k, Qt::AlignCenter);
        }
        QFont bold = VTF->font();
        bold.setBold(true);
        row->setFont(colNormal, bold);
    }
}

// Derives what the buttons may do from the current selection. With nothing selected, all four are
// disabled.
void TConfigFormXIF8::UpdateActions()
{
    TConfigForm::UpdateActions();
    const TIrButton *entry = SelectedEntry();
    const bool linked = entry && entry->GetPushButton();
    // An entry can be assigned when it is not flagged as fixed and lies beyond the first eight, so
    // index 7 is refused and index 8 is the first candidate. The properties of a linked fixed
    // entry can still be edited.
    const bool assignable = entry && !entry->GetFixed() && entry->GetIndex() >= 8;
    actEditProperties->setEnabled(linked);
    actEditPreset->setEnabled(assignable);
    actClearPresets->setEnabled(assignable && linked);
    // This button has no action behind it, so its state is set on the widget itself.
    btnEditFeedback->setEnabled(SelectedSensor() != nullptr);
}

// To be called after changing a linked channel. The change then lies in the module that owns the
// channel, which this form is not editing, so that module has to be marked separately. The form's
// own module is left out, as is a channel without an owner.
void TConfigFormXIF8::ChannelEdited(const TPushButton &channel)
{
    TModule *owner = channel.GetParent();
    if (owner && owner != Module())
        MarkModuleChanged(owner);
}

void TConfigFormXIF8::actEditPresetExecute()
{
    TIrButton *entry = SelectedEntry();
    if (!entry)
        return;
    // A linked entry opens its properties instead of the picker. To link another channel, the user
    // first removes the present link with the second button.
    if (entry->GetPushButton()) {
        actEditPropertiesExecute();
        return;
    }
    // Repeats the test of UpdateActions, since a double click arrives here even when the action is
    // disabled. The picker also needs an open project to list channels from.
    if (entry->GetFixed() || entry->GetIndex() < 8 || !Project())
        return;
    // An entry links a push-button channel only: the relays and other
    // initiators of a module that also has inputs are not offered.
    TChannelArray linkable;
    // Gathers the candidates from all modules of the project: a channel must be a push button and
    // also able to act as initiator.
    for (TModule *module : Project()->Modules())
        for (TChannel *channel : module->Channels())
            if (dynamic_cast<TPushButton *>(channel) && channel->HasActionType(atInitiator))
                linkable.Add(channel);
    std::unique_ptr<TChannelSelectionDialog> picker =
        TChannelSelectionDialog::CreateForActionType(*Project(), atInitiator, this);
    // The picker receives a pointer to the local list. The list is declared before the picker and
    // so is destroyed after it.
    picker->SetAllowedChannels(&linkable);
    picker->SetSelectedChannel(entry->GetPushButton());
    if (ExecModal(*picker) != QDialog::Accepted)
        return;
    // Also covers an accepted dialog without a choice: the cast of a null pointer is null, and the
    // entry stays unlinked.
    auto *channel = dynamic_cast<TPushButton *>(picker->GetSelectedChannel());
    if (!channel)
        return;
    // The link is made before the question below, so declining to activate the channel still keeps
    // the link.
    entry->SetPushButton(channel);
    // The question appears only for a switched-off channel. A yes sets code 0, which is offered
    // for every kind of channel, and reports the change to the channel's module.
    if (channel->GetResponseTime() == ResponseDisabled
        && AskWarningConfirmation(tr("Ce canal est désactivé et ne fonctionnera pas. Voulez-vous l'activer?")) == mrYes) {
        channel->SetResponseTime(0);
        ChannelEdited(*channel);
    }
    RepaintVTI();
    ScheduleUpdateActions();
}

// Removes the link of the selected entry after a confirmation. The channel keeps its name and
// response time.
void TConfigFormXIF8::actClearPresetsExecute()
{
    TIrButton *entry = SelectedEntry();
    if (!entry || !entry->GetPushButton())
        return;
    // The caption is read while the link still exists, and the entry number is formatted as in the
    // list.
    const QString question = tr("Dissocier '%1' pour entrée %2?")
                                 .arg(entry->GetPushButton()->GetFullCaption())
                                 .arg(entry->GetIndex() + 1, 2, 10, QLatin1Char('0'));
    if (AskConfirmation(question) != mrYes)
        return;
    entry->SetPushButton(nullptr);
    RepaintVTI();
    ScheduleUpdateActions();
}

// Reached from the properties button and, for linked entries, from the associate action and the
// double click. An unlinked entry has no channel to edit and is ignored.
void TConfigFormXIF8::actEditPropertiesExecute()
{
    TIrButton *entry = SelectedEntry();
    if (!entry || !entry->GetPushButton())
        return;
    TIrButtonPropertyDialog dialog(this, *entry);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // The dialog changes the channel but not the link, so the entry still points to the edited
    // channel here. The full repaint then updates other entries that share this channel.
    ChannelEdited(*entry->GetPushButton());
    RepaintVTI();
}

// Called by the button and by a double click, so it checks for a selection itself. The dialog
// writes into the sensor, and only an accepted one needs new texts in the list.
void TConfigFormXIF8::btnEditFeedbackClick()
{
    TIrSensor *sensor = SelectedSensor();
    if (!sensor)
        return;
    TIrSensorDialog dialog(this, *sensor);
    if (ExecModal(dialog) == QDialog::Accepted)
        RepaintVTF();
}

// Only switches between the two text forms in EntryTexts, so redrawing the rows is enough.
void TConfigFormXIF8::chkHideModuleNamesClick()
{
    RepaintVTI();
}

// The rows stay in the tree and are merely hidden, which keeps row numbers and entry indexes
// equal.
void TConfigFormXIF8::chkHideUnassignedChannelsClick()
{
    RepaintVTI();
}
