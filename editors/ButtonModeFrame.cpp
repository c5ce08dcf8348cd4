/*
 * Shows how each button of a module works, with one grid column per channel position, and lets the
 * user edit or reset it. ModuleAssigned picks the buttons and the number of channel columns and
 * lays out the headers; Repaint then fills the rows from the live channels. Rows follow the order
 * of m_buttons, which is how SelectedButton gets from a grid row back to its channel. After an
 * edit or a reset the grid is redrawn first and OnChange is called afterwards.
 */
#include "editors/ButtonModeFrame.h"

#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "core/ModuleInterfaces.h"
#include "editors/DisplayTexts.h"
#include "editors/MultiFunctionDialog.h"
#include "editors/PartGrids.h"
#include "models/XEG4D.h"
#include "models/XGL4M.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// ModeColour fills the mode cell, MarkedColour the channel positions a button uses and PlainColour
// the remaining ones.
const QColor ModeColour(0x52, 0x81, 0xA7);
const QColor MarkedColour(0x92, 0xA3, 0xB0);
const QColor PlainColour(0xE6, 0xEE, 0xF5);
// Columns 0 and 1 hold the button and its mode, so channel k stands in column k + 1.
constexpr int FirstChannelColumn = 2;
constexpr int ChannelColumnWidth = 45;

// The values are compared with the number GetButtonMode returns, and that same number picks the
// text from ButtonModeNames, so the order must not change.
enum TMode { bmSingle, bmDual, bmMulti };

} // namespace

TButtonModeFrame::TButtonModeFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("ButtonModeFrame"));
    m_watch = std::make_unique<TChannelWatch>([this] { Repaint(); });
    auto *layout = new QVBoxLayout(this);
    tbQuick = new QToolBar(this);
    tbQuick->setObjectName(QStringLiteral("tbQuick"));
    tbQuick->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actEdit = NewQuickAction(tbQuick, "actEdit", tr("&Modifier"), 1);
    actReset = NewQuickAction(tbQuick, "actReset", tr("Réinitia&liser"), 2);
    actResetAll = NewQuickAction(tbQuick, "actResetAll", tr("Tout réiniti&aliser"), 3);
    layout->addWidget(tbQuick);
    VT = NewPartGrid(this, {tr("Bouton"), tr("Fonctionnement")}, false);
    connect(VT->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    layout->addWidget(VT);
    connect(actEdit, &QAction::triggered, this, [this] { RunShowingErrors([this] { actEditExecute(); }); });
    connect(actReset, &QAction::triggered, this, [this] { RunShowingErrors([this] { actResetExecute(); }); });
    connect(actResetAll, &QAction::triggered, this, [this] { RunShowingErrors([this] { actResetAllExecute(); }); });
    connect(VT, &QTreeView::doubleClicked, this, [this] {
        // Going through the action gives a double click the same path as the toolbar button, and
        // it does nothing unless exactly one row is selected.
        if (actEdit->isEnabled())
            actEdit->trigger();
    });
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

TButtonModeFrame::~TButtonModeFrame() = default;

void TButtonModeFrame::ModuleAssigned()
{
    m_buttons.clear();
    for (int i = 0; i < Module()->Channels().GetCount(); ++i) {
        TChannel *channel = Module()->Channels().GetItem(i);
        auto *mode = dynamic_cast<IButtonMode *>(channel);
        // A button needs a mode capability other than 0 to be listed; having the interface is not
        // enough.
        if (mode && !channel->GetOptions().Contains(coVirtual) && mode->GetButtonModeCapability() != 0)
            m_buttons.push_back(channel);
    }
    m_watch->Watch(m_buttons);
    if (dynamic_cast<TXGL4M *>(Module()))
        m_channelColumns = 4;
    else if (dynamic_cast<TXEG4D *>(Module()))
        m_channelColumns = 32;
    else
        m_channelColumns = 8;

    QStringList captions{tr("Bouton"), tr("Fonctionnement")};
    for (int k = 1; k <= m_channelColumns; ++k)
        captions << QStringLiteral("CH%1").arg(k);
    QStandardItemModel *model = GridModel(VT);
    // Unlike removeRows, clear also drops columns and headers, so the count, labels and widths all
    // have to be set again. With 8 channels the model gets 10 columns, CH1 in column 2 and CH8 in
    // column 9.
    model->clear();
    model->setColumnCount(static_cast<int>(captions.size()));
    model->setHorizontalHeaderLabels(captions);
    for (int column = FirstChannelColumn; column < model->columnCount(); ++column) {
        model->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignCenter);
        VT->header()->resizeSection(column, ChannelColumnWidth);
    }
    VT->header()->resizeSection(0, 160);
    VT->header()->resizeSection(1, 110);
    Repaint();
}

void TButtonModeFrame::Repaint()
{
    // The selection is kept as row numbers, since the items themselves are destroyed by the
    // rebuild.
    const std::vector<int> selected = SelectedGridRows(VT);
    QStandardItemModel *model = GridModel(VT);
    model->removeRows(0, model->rowCount());
    // A pointer cast, because a module may lack this interface. The second channel of a dual
    // button is then shaded but has no text.
    const auto *longPress = dynamic_cast<IDualModeLongPressedTime *>(Module());
    for (size_t row = 0; row < m_buttons.size(); ++row) {
        TChannel *button = m_buttons[row];
        auto &mode = dynamic_cast<IButtonMode &>(*button);
        const int m = mode.GetButtonMode();
        const int first = mode.GetFirstChannelId();
        const int second = mode.GetSecondChannelId();
        QList<QStandardItem *> cells;
        cells << NewChannelCell(*button);
        // A multi button that resets itself gets its own text; otherwise the name comes from the
        // table by mode number.
        const QString modeText = m == bmMulti && mode.GetAutoReset() ? QStringLiteral("MULTI (RST)")
                                                                     : TableText(DisplayTexts().ButtonModeNames, m);
        cells << NewGridCell(modeText, ModeColour, true);
        for (int k = 1; k <= m_channelColumns; ++k) {
            QString text;
            bool marked = false;
            switch (m) {
            case bmSingle:
                if (k == button->GetChannelIdx())
                    text = QString::number(button->GetChannelIdx());
                marked = k == static_cast<int>(row) + 1;
                break;
            case bmDual:
                // With first 2 and second 5, CH2 shows S, CH5 shows the long-press time, and both
                // are shaded. If the two were equal, S would win because it is tested first.
                if (k == first)
                    text = QStringLiteral("S");
                else if (k == second && longPress)
                    text = TableText(DisplayTexts().ButtonModeDelayNames, longPress->GetDualModeLongPressedTime());
                marked = k == first || k == second;
                break;
            case bmMulti:
                // Both ends belong to the range: first 3 and second 6 give 3>, 4>, 5> and 6>. A
                // first above the second marks nothing.
                marked = k >= first && k <= second;
                if (marked)
                    text = QStringLiteral("%1>").arg(k);
                break;
            default: break;
            }
            QStandardItem *cell = NewGridCell(text, marked ? MarkedColour : PlainColour, true);
            cell->setTextAlignment(Qt::AlignCenter);
            cells << cell;
        }
        model->appendRow(cells);
    }
    SelectGridRows(VT, selected);
    // Brings the actions in line with the selection just restored.
    UpdateActions();
}

void TButtonModeFrame::UpdateActions()
{
    // Editing and resetting work on one button, so none or several selected rows disable both.
    // Resetting all does not depend on the selection.
    const bool one = SelectedGridRows(VT).size() == 1;
    actEdit->setEnabled(one);
    actReset->setEnabled(one);
}

// Returns null unless exactly one row is selected and it lies within m_buttons, so callers must
// check the result.
TChannel *TButtonModeFrame::SelectedButton() const
{
    const std::vector<int> rows = SelectedGridRows(VT);
    if (rows.size() != 1 || rows.front() >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<size_t>(rows.front())];
}

void TButtonModeFrame::FireChange()
{
    // Calling an empty std::function throws, and the embedding dialog may have set none.
    if (OnChange)
        OnChange();
}

void TButtonModeFrame::actEditExecute()
{
    TChannel *button = SelectedButton();
    if (!button)
        return;
    TMultiFunctionDialog dialog(this, button);
    // A cancelled dialog causes neither a redraw nor a notification.
    if (IsPositiveResult(ExecModal(dialog))) {
        Repaint();
        FireChange();
    }
}

void TButtonModeFrame::actResetExecute()
{
    TChannel *button = SelectedButton();
    if (!button)
        return;
    if (IsPositiveResult(AskConfirmation(tr("Réinitialiser ce mode de bouton aux paramètres d'usine?")))) {
        dynamic_cast<IButtonMode &>(*button).ResetChannelIds();
        Repaint();
    }
    FireChange();
}

void TButtonModeFrame::actResetAllExecute()
{
    // One question covers all the buttons, and declining it leaves every one of them untouched.
    if (!IsPositiveResult(AskConfirmation(tr("Réinitialiser tous les modes de boutons aux paramètres d'usine?"))))
        return;
    for (TChannel *button : m_buttons)
        dynamic_cast<IButtonMode &>(*button).ResetChannelIds();
    // The grid is redrawn once after the whole loop, before the listener refreshes its own parts.
    Repaint();
    FireChange();
}
