/*
 * Lists the inputs of a module that can be inverted and sets or flips the contact type of the
 * selected ones. ModuleAssigned collects the inputs and has them watched; Repaint then fills the
 * grid from their current state, and runs again after each command and each reported change. Grid
 * row n stands for m_inputs[n], and the commands find their inputs through that match. The enabled
 * state of a row's first cell decides whether its input may be edited.
 */
#include "editors/InvertedFrame.h"

#include "app/services/ImageLookups.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "editors/DisplayTexts.h"
#include "editors/PartGrids.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The response time value that IsSwitchedOff takes as switched off.
constexpr int DisabledResponse = 4;

// An input without IResponseTime makes the cast null and counts as switched on, so it stays
// editable.
bool IsSwitchedOff(TChannel *input)
{
    auto *response = dynamic_cast<IResponseTime *>(input);
    return response && response->GetResponseTime() == DisabledResponse;
}

// The part's two contact pictures: an open and a closed contact.
QIcon ContactPicture(bool closed)
{
    QPixmap picture(16, 16);
    // A new pixmap has undefined contents, so it is cleared before drawing.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    // Two leads at height 11 leave a gap from x 5 to 11. The closed contact bridges it level; the
    // open one rises to y 5, since y grows downwards.
    painter.drawLine(1, 11, 5, 11);
    painter.drawLine(11, 11, 15, 11);
    if (closed)
        painter.drawLine(5, 11, 11, 11);
    else
        painter.drawLine(5, 11, 11, 5);
    return QIcon(picture);
}

} // namespace

TInvertedFrame::TInvertedFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("InvertedFrame"));
    // Repaint needs the grid, the warning panel and the actions, which do not exist yet. Channels
    // are handed to the watch only in ModuleAssigned, after construction.
    m_watch = std::make_unique<TChannelWatch>([this] { Repaint(); });
    auto *layout = new QVBoxLayout(this);
    tbQuick = new QToolBar(this);
    tbQuick->setObjectName(QStringLiteral("tbQuick"));
    tbQuick->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actNormallyOpen = tbQuick->addAction(ContactPicture(false), tr("&NO"));
    actNormallyOpen->setObjectName(QStringLiteral("actNormallyOpen"));
    actNormallyClosed = tbQuick->addAction(ContactPicture(true), tr("N&F"));
    actNormallyClosed->setObjectName(QStringLiteral("actNormallyClosed"));
    actInvert = tbQuick->addAction(GetListImage(imgQuickbar, 1), tr("&Inverser"));
    actInvert->setObjectName(QStringLiteral("actInvert"));
    layout->addWidget(tbQuick);
    VT = NewPartGrid(this, {tr("Canal"), tr("NO/NF")}, true);
    // Tied to the selection model the grid has now; another model set on VT would bring a new one
    // and lose this connection. Repaint refills the same model and so keeps it.
    connect(VT->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    VT->header()->resizeSection(0, 200);
    layout->addWidget(VT, 1);

    pnlWarning = new QWidget(this);
    pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
    // The selector names the panel, so the colour does not spread to the label inside; it must
    // match the object name set above.
    pnlWarning->setStyleSheet(QStringLiteral("QWidget#pnlWarning { background: #FFF4CE; }"));
    pnlWarning->setAttribute(Qt::WA_StyledBackground);
    auto *warning = new QVBoxLayout(pnlWarning);
    lblWarning = new QLabel(pnlWarning);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    warning->addWidget(lblWarning);
    pnlWarning->hide();
    layout->addWidget(pnlWarning);

    auto *legend = new QGridLayout;
    const struct
    {
        int Picture;
        QString Word, Meaning;
    } entries[] = {{0, tr("Normalement ouvert (défaut)"), tr("Usage normal")}, {1, tr("Normalement fermé"), tr("Inversé")}};
    int row = 0;
    for (const auto &entry : entries) {
        auto *picture = new QLabel(this);
        picture->setPixmap(GetListImage(ilNormallyOpenClosed, entry.Picture).pixmap(QSize(24, 24)));
        legend->addWidget(picture, row, 0);
        auto *word = new QLabel(entry.Word, this);
        QFont font = word->font();
        font.setBold(true);
        word->setFont(font);
        legend->addWidget(word, row, 1);
        legend->addWidget(new QLabel(entry.Meaning, this), row, 2);
        ++row;
    }
    // Column 3 is empty and takes the spare width, which keeps the three legend columns together
    // on the left.
    legend->setColumnStretch(3, 1);
    layout->addLayout(legend);

    connect(actNormallyOpen, &QAction::triggered, this, [this] { actNormallyOpenExecute(); });
    connect(actNormallyClosed, &QAction::triggered, this, [this] { actNormallyClosedExecute(); });
    connect(actInvert, &QAction::triggered, this, [this] { actInvertExecute(); });
    // The frame places itself in its parent's layout, so code that creates it on a sheet need not
    // add it. Without a layout it is only a child widget.
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

// Defined here because the header only declares TChannelWatch, and unique_ptr needs the full type
// to delete it.
TInvertedFrame::~TInvertedFrame() = default;

// Keeps channels that implement IInvertible and also report themselves invertible. The list is
// emptied first, so assigning a module again does not double the rows. It holds plain pointers and
// does not own the channels.
void TInvertedFrame::ModuleAssigned()
{
    m_inputs.clear();
    for (int i = 0; i < Module()->Channels().GetCount(); ++i) {
        TChannel *channel = Module()->Channels().GetItem(i);
        auto *input = dynamic_cast<IInvertible *>(channel);
        if (input && input->GetInvertible())
            m_inputs.push_back(channel);
    }
    m_watch->Watch(m_inputs);
    lblWarning->setText(tr("Le temps de réaction d'un ou de plusieurs canaux est réglé sur 'Désactivé' (cf. onglet "
                           "'Général') et ne peut donc pas être modifié"));
    RebuildList();
}

// Empties the grid first, so Repaint finds no selection to restore and the commands end up
// disabled. Repaint alone keeps the selection.
void TInvertedFrame::RebuildList()
{
    GridModel(VT)->removeRows(0, GridModel(VT)->rowCount());
    Repaint();
}

void TInvertedFrame::Repaint()
{
    // Saved as row numbers before the rows go; they still fit afterwards because the order of
    // m_inputs does not change between repaints.
    const std::vector<int> selected = SelectedGridRows(VT);
    QStandardItemModel *model = GridModel(VT);
    model->removeRows(0, model->rowCount());
    bool anyDisabled = false;
    for (TChannel *input : m_inputs) {
        // The reference cast would throw for a channel without IInvertible, but ModuleAssigned
        // lets none into the list.
        const bool inverted = dynamic_cast<IInvertible &>(*input).GetInverted();
        QList<QStandardItem *> cells;
        cells << NewChannelCell(*input);
        QStandardItem *contact = NewGridCell(TableText(DisplayTexts().ContactTypeNames, inverted ? 1 : 0));
        contact->setIcon(ContactPicture(inverted));
        cells << contact;
        // The row still shows its contact type, but disabled cells make IsRowEnabled false and
        // keep the commands away from it.
        if (IsSwitchedOff(input)) {
            anyDisabled = true;
            for (QStandardItem *cell : cells)
                cell->setEnabled(false);
        }
        model->appendRow(cells);
    }
    SelectGridRows(VT, selected);
    pnlWarning->setVisible(anyDisabled);
    // Called directly because a row can become enabled or disabled while the selected row numbers
    // stay the same.
    UpdateActions();
}

// Reads the grid, not the input, so the answer dates from the last Repaint. An index outside the
// grid has no item and gives false.
bool TInvertedFrame::IsRowEnabled(int index) const
{
    const QStandardItem *cell = GridModel(VT)->item(index, 0);
    return cell && cell->isEnabled();
}

// Looks at editable inputs, so a selection of greyed rows alone leaves all three commands
// disabled.
void TInvertedFrame::UpdateActions()
{
    const bool any = !SelectedInputs().empty();
    actNormallyOpen->setEnabled(any);
    actNormallyClosed->setEnabled(any);
    actInvert->setEnabled(any);
}

// Turns selected rows into inputs and drops greyed ones: with rows 0 and 2 selected and row 2
// greyed, only m_inputs[0] is returned.
std::vector<TChannel *> TInvertedFrame::SelectedInputs() const
{
    std::vector<TChannel *> inputs;
    for (int row : SelectedGridRows(VT))
        if (row < static_cast<int>(m_inputs.size()) && IsRowEnabled(row))
            inputs.push_back(m_inputs[static_cast<size_t>(row)]);
    return inputs;
}

void TInvertedFrame::actNormallyOpenExecute()
{
    // The loop runs over a separate list, so a repaint set off by SetInverted may empty the grid
    // without disturbing it.
    for (TChannel *input : SelectedInputs())
        dynamic_cast<IInvertible &>(*input).SetInverted(false);
    Repaint();
}

void TInvertedFrame::actNormallyClosedExecute()
{
    for (TChannel *input : SelectedInputs())
        dynamic_cast<IInvertible &>(*input).SetInverted(true);
    Repaint();
}

void TInvertedFrame::actInvertExecute()
{
    // Each input flips from its own state, so a mixed selection of one NO and one NF input swaps
    // the two.
    for (TChannel *input : SelectedInputs()) {
        auto &invertible = dynamic_cast<IInvertible &>(*input);
        invertible.SetInverted(!invertible.GetInverted());
    }
    Repaint();
}
