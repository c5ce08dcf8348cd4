/*
 * Shows a module's palette as a list and edits its entries. The model and the swatch delegate hold
 * no palette data: they reach the current module through the frame at each call, so the list is
 * empty until SetEdgeLit gives one. In-place edits go from EditCell through the view's editor to
 * the model's setData; the colour dialog's result goes through the entry's setters. Both ways end
 * in ColorChanged, which tells the owner, while opening a file changes the palette objects and
 * only refreshes the list.
 */
#include "editors/ColorPaletteFrame.h"

#include "app/dialogs/CaptionDelegate.h"
#include "app/dialogs/ModalRun.h"
#include "core/ColorPalette.h"
#include "editors/ColorPaletteFile.h"
#include "editors/LedColorDialog.h"
#include "editors/PartGrids.h"
#include "models/ColorPalettes.h"
#include "models/EdgeLit.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

// Rows 0..count - 2 are palette entries 0..count - 2.
class TColorPaletteModel : public QAbstractTableModel
{
public:
    explicit TColorPaletteModel(TColorPaletteFrame *frame) : QAbstractTableModel(frame), m_frame(frame) {}

    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    // Null without a module; the callers test for that before they use an entry.
    TColorPalettes *Palettes() const { return m_frame->EdgeLit() ? &m_frame->EdgeLit()->ColorPalettes() : nullptr; }

    int rowCount(const QModelIndex &parent) const override
    {
        const TColorPalettes *palettes = Palettes();
        // The last entry is left out, so 32 entries give 31 rows. An empty palette would otherwise
        // give -1.
        if (parent.isValid() || !palettes || palettes->GetCount() < 2)
            return 0;
        return palettes->GetCount() - 1;
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : TColorPaletteFrame::ColumnCount;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case TColorPaletteFrame::colColor: return TColorPaletteFrame::tr("Couleur");
        case TColorPaletteFrame::colBrightness: return TColorPaletteFrame::tr("Luminosité");
        case TColorPaletteFrame::colName: return TColorPaletteFrame::tr("Nom");
        case TColorPaletteFrame::colRemark: return TColorPaletteFrame::tr("Commentaire");
        default: return QString();
        }
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const TColorPalettes *palettes = Palettes();
        if (!palettes || !index.isValid())
            return {};
        // Row and entry index are the same number; only the text in the first column is shifted by
        // one, so row 0 reads "1".
        const TColorPalette &entry = palettes->GetItem(index.row());
        if (role == Qt::TextAlignmentRole && index.column() == TColorPaletteFrame::colIndex)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (index.column()) {
        case TColorPaletteFrame::colIndex: return QString::number(index.row() + 1);
        case TColorPaletteFrame::colBrightness:
            // The stored 0-127 is shown as a rounded percentage: 64 / 127.0 * 100 is 50.39 and
            // shows "50%". The 127.0 avoids an integer division, which would give 0 for values
            // below 127.
            return QStringLiteral("%1%").arg(static_cast<int>(std::nearbyint(entry.Brightness / 127.0 * 100)));
        case TColorPaletteFrame::colName: return entry.Name;
        case TColorPaletteFrame::colRemark: return entry.Remark;
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Row 0 ("Off") is fixed.
        if (index.row() == 0)
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == TColorPaletteFrame::colName || index.column() == TColorPaletteFrame::colRemark)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        TColorPalettes *palettes = Palettes();
        // Row 0 is refused here as well, because a direct call does not pass through flags().
        if (!palettes || role != Qt::EditRole || index.row() == 0)
            return false;
        TColorPalette &entry = palettes->GetItem(index.row());
        if (index.column() == TColorPaletteFrame::colName)
            entry.SetName(value.toString().left(TColorPalettes::NameSize));
        else if (index.column() == TColorPaletteFrame::colRemark)
            entry.SetRemark(value.toString());
        else
            return false;
        // The whole row is announced before the owner is told, so the views already know of the
        // new text when OnColorChanged runs.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), TColorPaletteFrame::ColumnCount - 1));
        m_frame->ColorChanged();
        return true;
    }

private:
    TColorPaletteFrame *m_frame;
};

namespace {

// Column 1: the entry's colour, inset by 2, in a black frame; black as a
// pattern of black and white pixels.
class TSwatchDelegate : public QStyledItemDelegate
{
public:
    TSwatchDelegate(TColorPaletteModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class paints first, so the selection background lies under the swatch; columns
        // other than the colour need nothing more.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != TColorPaletteFrame::colColor || !m_model->Palettes())
            return;
        const TColorPalette &entry = m_model->Palettes()->GetItem(index.row());
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        // The painter goes on to other cells, which must not inherit the pen and brush set here.
        painter->save();
        if (entry.GetColor() != 0) {
            painter->fillRect(r, QColor(entry.Red, entry.Green, entry.Blue));
        } else {
            // The flag flips at each pixel and once more after each column. With a height of 16
            // that makes 17 flips, so neighbouring columns start with opposite colours and form a
            // chequerboard.
            bool white = false;
            for (int x = r.left(); x <= r.right(); ++x) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    painter->setPen(white ? Qt::white : Qt::black);
                    painter->drawPoint(x, y);
                    white = !white;
                }
                white = !white;
            }
        }
        painter->setPen(Qt::black);
        painter->setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, so the size is reduced by one to keep the frame on the swatch's edge.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->restore();
    }

private:
    TColorPaletteModel *m_model;
};

} // namespace

TColorPaletteFrame::TColorPaletteFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("ColorPaletteFrame"));
    auto *layout = new QVBoxLayout(this);
    tbQuick = new QToolBar(this);
    tbQuick->setObjectName(QStringLiteral("tbQuick"));
    tbQuick->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actEditColor = NewQuickAction(tbQuick, "actEditColor", tr("Modifier couleur"), 1);
    actEditName = NewQuickAction(tbQuick, "actEditName", tr("Modifier nom"), 1);
    actEditRemark = NewQuickAction(tbQuick, "actEditRemark", tr("Modifier remarque"), 1);
    actOpen = NewQuickAction(tbQuick, "actOpen", tr("Ouvrir palette"), 4);
    actSave = NewQuickAction(tbQuick, "actSave", tr("Sauvegarder palette"), 5);
    layout->addWidget(tbQuick);

    m_model = new TColorPaletteModel(this);
    vstColors = new QTreeView(this);
    vstColors->setObjectName(QStringLiteral("vstColors"));
    vstColors->setRootIsDecorated(false);
    vstColors->setUniformRowHeights(true);
    vstColors->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstColors->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Clicking or typing opens no editor; EditCell calls edit() itself after checking the row.
    vstColors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The header gets its sections, and the view its selection model, from this call, so the
    // column sizes and the selectionChanged connection must stay below it. Another setModel call
    // would replace the selection model and lose that connection.
    vstColors->setModel(m_model);
    vstColors->setItemDelegate(new TSwatchDelegate(m_model, vstColors));
    // A name takes no more characters than the module keeps of it.
    vstColors->setItemDelegateForColumn(
        colName, new TCaptionDelegate([](const QModelIndex &) { return TColorPalettes::NameSize; }, vstColors));
    QHeaderView *header = vstColors->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(colIndex, QHeaderView::Fixed);
    header->setSectionResizeMode(colColor, QHeaderView::Fixed);
    header->setSectionResizeMode(colBrightness, QHeaderView::Fixed);
    header->setSectionResizeMode(colName, QHeaderView::Stretch);
    header->setSectionResizeMode(colRemark, QHeaderView::Interactive);
    header->resizeSection(colIndex, 35);
    header->resizeSection(colColor, 100);
    header->resizeSection(colBrightness, 80);
    header->resizeSection(colRemark, 213);
    layout->addWidget(vstColors);

    connect(vstColors->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    connect(actEditColor, &QAction::triggered, this, [this] { RunShowingErrors([this] { actEditColorExecute(); }); });
    connect(actEditName, &QAction::triggered, this, [this] { RunShowingErrors([this] { actEditNameExecute(); }); });
    connect(actEditRemark, &QAction::triggered, this,
            [this] { RunShowingErrors([this] { actEditRemarkExecute(); }); });
    connect(actOpen, &QAction::triggered, this, [this] { RunShowingErrors([this] { actOpenExecute(); }); });
    connect(actSave, &QAction::triggered, this, [this] { RunShowingErrors([this] { actSaveExecute(); }); });
    // Calls the handlers directly, so the enabled state of the actions is not consulted and the
    // handlers check the row again. The clicked column only chooses the handler; the row comes
    // from SelectedRow(). The number column does nothing.
    connect(vstColors, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid() || index.row() == 0)
            return;
        RunShowingErrors([this, index] {
            if (index.column() == colColor || index.column() == colBrightness)
                actEditColorExecute();
            else if (index.column() == colName)
                actEditNameExecute();
            else if (index.column() == colRemark)
                actEditRemarkExecute();
        });
    });
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
    UpdateActions();
}

TColorPaletteFrame::~TColorPaletteFrame() = default;

void TColorPaletteFrame::SetEdgeLit(TEdgeLit *module)
{
    // Stored first, because the reset makes the view read the module through the model. The reset
    // clears the selection without a selectionChanged signal, so the actions are updated
    // explicitly.
    m_module = module;
    m_model->Reset();
    UpdateActions();
}

int TColorPaletteFrame::SelectedRow() const
{
    const QModelIndexList rows = vstColors->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    // selectedRows() promises no order, so the lowest row is searched for: rows 7, 3 and 5 give 3.
    int first = rows.first().row();
    for (const QModelIndex &index : rows)
        first = std::min(first, index.row());
    return first;
}

void TColorPaletteFrame::UpdateActions()
{
    // An edit needs one clear target, hence exactly one selected row; opening and saving concern
    // the whole palette and need only a module.
    const bool one = m_module && vstColors->selectionModel()->selectedRows().size() == 1;
    actEditColor->setEnabled(one);
    actEditName->setEnabled(one);
    actEditRemark->setEnabled(one);
    actOpen->setEnabled(m_module != nullptr);
    actSave->setEnabled(m_module != nullptr);
}

void TColorPaletteFrame::actEditColorExecute()
{
    const int row = SelectedRow();
    // The row test covers both no selection (-1) and the fixed row 0.
    if (!m_module || row <= 0)
        return;
    TLedColorDialog dialog(this, row, m_module);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // Reached only on acceptance, so a cancelled dialog leaves the entry as it was. The entry
    // itself is looked up after the modal run, not held across it.
    const std::unique_ptr<TColorPalette> result = dialog.ColorPalette();
    TColorPalette &entry = m_module->ColorPalettes().GetItem(row);
    entry.SetRed(result->Red);
    entry.SetGreen(result->Green);
    entry.SetBlue(result->Blue);
    entry.SetBrightness(result->Brightness);
    entry.SetName(result->Name);
    entry.SetRemark(result->Remark);
    ColorChanged();
    Repaint();
}

void TColorPaletteFrame::EditCell(int column)
{
    const int row = SelectedRow();
    // No module test is needed: without a module there are no rows, and SelectedRow() gives -1.
    if (row <= 0)
        return;
    const QModelIndex index = m_model->index(row, column);
    vstColors->setCurrentIndex(index);
    // Returns once the editor is open; the new text arrives later in the model's setData.
    vstColors->edit(index);
}

void TColorPaletteFrame::actEditNameExecute()
{
    EditCell(colName);
}

void TColorPaletteFrame::actEditRemarkExecute()
{
    EditCell(colRemark);
}

void TColorPaletteFrame::actOpenExecute()
{
    if (!m_module)
        return;
    // A refused file raises before the palette changes, so the list is still right although
    // Repaint is then skipped. After a cancel the refresh shows the same values.
    TColorPaletteFile::LoadWithDialog(m_module->ColorPalettes());
    Repaint();
}

void TColorPaletteFrame::actSaveExecute()
{
    if (m_module)
        TColorPaletteFile::SaveWithDialog(m_module->ColorPalettes());
}

void TColorPaletteFrame::Repaint()
{
    // An empty list has no last row to name in the signal.
    if (m_model->rowCount({}) > 0)
        emit m_model->dataChanged(m_model->index(0, 0), m_model->index(m_model->rowCount({}) - 1, ColumnCount - 1));
    vstColors->viewport()->update();
}

void TColorPaletteFrame::ColorChanged()
{
    // Calling an empty std::function would throw, so an owner that wants no notice can leave it
    // unset.
    if (OnColorChanged)
        OnColorChanged();
}
