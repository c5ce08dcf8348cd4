/*
 * Shows a module's memory image byte by byte beside its snapshot, lets the image be edited and
 * exports the listed rows as text. The model reads the shared memory object on demand and keeps
 * only the byte format and, for the changes-only view, a list of addresses; rows must therefore be
 * turned into addresses before memory is touched. An edit goes from the table into the image, then
 * through a callback to the dialog, which hands the image to the module before the rows are
 * repainted. The module is optional: without one the bytes can still be viewed and edited, but the
 * online actions stay disabled. Operations that may alter many bytes end by applying the filters
 * again, which rebuilds the list.
 */
#include "tools/MemoryDebugDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleMemory.h"
#include "core/Modules.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// The context given here must equal the one in the QT_TRANSLATE_NOOP marks, or the marked texts
// would not be found in the translations. The model and the address dialog use the same context.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TMemoryDebugDialog", text);
}

const char *const ColumnCaptions[] = {
    QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Adr."),  QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Écrire"),
    QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Ascii"), QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Lire"),
    QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Cache"),
};
// Must agree with the number of captions above and with the cases in CellText, because headers,
// painting and export all loop or check against it.
constexpr int ColumnCount = 5;
// The one editable column. TMemoryView::edit sends edits started in other columns here.
constexpr int WriteColumn = 1;

// A changed byte's row.
const QColor ChangedColour(251, 223, 0);

// Printable ASCII without the space: 65 gives "A", while 32 and 200 give an empty cell.
QString CharText(std::uint8_t value)
{
    return value >= 33 && value <= 126 ? QString(QChar(value)) : QString();
}

// The row images: 0 plain, 1 changed, 2 write-protected.
const QIcon &RowImage(int index)
{
    // Built on the first call instead of at program start, because a QPixmap needs the running GUI
    // application. Later calls share the same three icons.
    static const std::array<QIcon, 3> images = [] {
        std::array<QIcon, 3> made;
        const QColor colours[] = {QColor(170, 170, 170), QColor(230, 150, 0), QColor(190, 40, 40)};
        for (int i = 0; i < 3; ++i) {
            QPixmap pixmap(12, 12);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(colours[i]);
            painter.setPen(colours[i].darker());
            // The write-protected mark differs in shape as well as colour, so it can be told from
            // the two round ones without relying on colour.
            if (i == 2)
                painter.drawRect(2, 2, 8, 8);
            else
                painter.drawEllipse(2, 2, 8, 8);
            made[static_cast<size_t>(i)] = QIcon(pixmap);
        }
        return made;
    }();
    return images[static_cast<size_t>(index)];
}

// A field of the export: quoted when it holds ";" or a double quote.
QString CsvField(const QString &text)
{
    // A cell can hold a separator itself, since the character columns show byte 59 as ";" and byte
    // 34 as a double quote. Inner quotes are doubled before the outer pair is added, so a lone
    // quote becomes four quotes in a row.
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

// ---------------------------------------------------------------------------
// The model

TMemoryViewModel::TMemoryViewModel(TModuleMemory &memory, QObject *parent) : QAbstractTableModel(parent), m_memory(memory)
{
}

int TMemoryViewModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets none. The view would otherwise be told
    // that cells have rows beneath them.
    if (parent.isValid())
        return 0;
    return m_onlyChanges ? static_cast<int>(m_rows.size()) : m_memory.GetSize();
}

int TMemoryViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

int TMemoryViewModel::AddressOf(int row) const
{
    // With all bytes listed, row and address are the same number. With only the changes listed,
    // row 1 of the addresses 3, 16, 40 is address 16. The row must be below rowCount, as nothing
    // is checked here.
    return m_onlyChanges ? m_rows[static_cast<size_t>(row)] : row;
}

int TMemoryViewModel::RowOf(int address) const
{
    if (address < 0 || address >= m_memory.GetSize())
        return -1;
    if (!m_onlyChanges)
        return address;
    // The binary search needs ascending addresses, which SetOnlyChanges ensures by collecting them
    // in order. For 3, 16, 40 the address 16 gives row 1; 17 lands on 40, which is not equal, so
    // the result is -1.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), address);
    return it != m_rows.end() && *it == address ? static_cast<int>(it - m_rows.begin()) : -1;
}

QString TMemoryViewModel::ByteText(std::uint8_t value) const
{
    // Fixed widths keep leading zeros: 10 becomes "00001010" in binary and "0A" in hexadecimal,
    // but plain "10" in decimal. Hexadecimal leaves the switch and uses the return below it.
    switch (m_format) {
    case TByteFormat::Binary:
        return QStringLiteral("%1").arg(value, 8, 2, QLatin1Char('0'));
    case TByteFormat::Decimal:
        return QString::number(value);
    case TByteFormat::Hexadecimal:
        break;
    }
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

bool TMemoryViewModel::ParseByte(const QString &text, std::uint8_t &value) const
{
    // The inverse of ByteText for the current format, except that surrounding blanks and missing
    // leading zeros are accepted: "a" in hexadecimal gives 10. On failure the caller's value is
    // left untouched.
    const QString trimmed = text.trimmed();
    int base = 16;
    int maxDigits = 2;
    if (m_format == TByteFormat::Binary) {
        base = 2;
        maxDigits = 8;
    } else if (m_format == TByteFormat::Decimal) {
        base = 10;
        maxDigits = 3;
    }
    // The length limit refuses overlong texts even when leading zeros would keep the number small:
    // "00A" is no hexadecimal byte here.
    if (trimmed.isEmpty() || trimmed.size() > maxDigits)
        return false;
    // Digits only: no sign, no prefix.
    for (QChar c : trimmed)
        if (!c.isDigit() && !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
            return false;
    bool ok = false;
    // The check above lets hexadecimal letters through in every format, so the conversion has to
    // refuse "1F" in decimal or "2" in binary. Only decimal can exceed a byte within its digit
    // limit, as "300" does.
    const int number = trimmed.toInt(&ok, base);
    if (!ok || number > 255)
        return false;
    value = static_cast<std::uint8_t>(number);
    return true;
}

QString TMemoryViewModel::CellText(int row, int column) const
{
    // Columns 1 and 2 show the current image, 3 and 4 the snapshot it is compared with, each pair
    // as number and character. Address 26 is written "001A". The export uses this method too, so a
    // change here also changes the file.
    const int address = AddressOf(row);
    switch (column) {
    case 0:
        return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
    case 1:
        return ByteText(m_memory.GetByteRaw(address));
    case 2:
        return CharText(m_memory.GetByteRaw(address));
    case 3:
        return ByteText(m_memory.GetSnapshot()[static_cast<size_t>(address)]);
    case 4:
        return CharText(m_memory.GetSnapshot()[static_cast<size_t>(address)]);
    default:
        return {};
    }
}

QVariant TMemoryViewModel::data(const QModelIndex &index, int role) const
{
    // The row check comes before AddressOf, which would index past the end of the address list for
    // a stale row.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int address = AddressOf(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // The editor opens with the same text as the cell shows, so ParseByte can read it back in the
    // same format.
    case Qt::EditRole:
        return CellText(index.row(), index.column());
    case Qt::DecorationRole:
        if (index.column() != 0)
            return {};
        // Write protection wins over a change in the icon. A byte that is both still shows its
        // change through the row's background.
        if (m_memory.IsWriteProtected(address))
            return RowImage(2);
        return RowImage(m_memory.IsChanged(address) ? 1 : 0);
    case Qt::BackgroundRole:
        if (m_memory.IsChanged(address))
            return QBrush(ChangedColour);
        return {};
    case Qt::ForegroundRole:
        // The text colour is fixed along with the yellow background, since a theme with light text
        // would be hard to read on it.
        if (m_memory.IsChanged(address))
            return QBrush(Qt::black);
        return {};
    default:
        return {};
    }
}

QVariant TMemoryViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return Tr(ColumnCaptions[section]);
}

Qt::ItemFlags TMemoryViewModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == WriteColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TMemoryViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The editor's text arrives here. Returning false tells the view that nothing was stored, and
    // neither the memory nor the callback is touched.
    if (role != Qt::EditRole || index.column() != WriteColumn || index.row() >= rowCount())
        return false;
    // A text that is no byte in the format shown changes nothing.
    std::uint8_t byte = 0;
    if (!ParseByte(value.toString(), byte))
        return false;
    // The order matters: the byte must be in the image before the callback lets the module take
    // it, and the repaint comes last so that it shows whatever the module gave back. All rows are
    // repainted because the module may alter more than the edited byte. The address list is not
    // rebuilt, so in the changes-only view a byte set back to its snapshot value keeps its row
    // until the filter is applied again.
    const int address = AddressOf(index.row());
    m_memory.SetByte(address, byte);
    if (OnByteEdited)
        OnByteEdited(address);
    Refresh();
    return true;
}

void TMemoryViewModel::SetFormat(TByteFormat format)
{
    // Only the texts depend on the format, so a repaint is enough and the selection survives.
    m_format = format;
    Refresh();
}

void TMemoryViewModel::SetOnlyChanges(bool only)
{
    // The row count and the meaning of each row change together, so the list is rebuilt inside a
    // model reset; views drop their selection and indices. A call with the same value is useful
    // too, because it collects the changed addresses afresh. Bytes that change later are not added
    // until the next call.
    beginResetModel();
    m_onlyChanges = only;
    m_rows.clear();
    if (only)
        for (int a = 0; a < m_memory.GetSize(); ++a)
            if (m_memory.IsChanged(a))
                m_rows.push_back(a);
    endResetModel();
}

void TMemoryViewModel::Refresh()
{
    // Without rows there is no last index to name, as when the changes-only view finds no
    // difference.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

bool TMemoryView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A double click or key press in any column edits the byte of that row, so the user need not
    // aim at the write column. The sibling index keeps the row, and with it the address.
    if (index.isValid() && index.column() != WriteColumn)
        return QTableView::edit(index.siblingAtColumn(WriteColumn), trigger, event);
    return QTableView::edit(index, trigger, event);
}

// ---------------------------------------------------------------------------
// The dialog

std::unique_ptr<TMemoryDebugDialog> TMemoryDebugDialog::Create(QWidget *owner, TModule &module)
{
    // The image shows what the module's properties give.
    module.SaveToMemory();
    // The constructor already fills the table, so the image has to be saved before this line. The
    // dialog keeps a plain pointer to the module, which must outlive it.
    std::unique_ptr<TMemoryDebugDialog> dialog(new TMemoryDebugDialog(owner, module.Memory(), &module));
    dialog->setWindowTitle(QStringLiteral("Memory Viewer - %1").arg(module.GetFullCaption()));
    return dialog;
}

std::unique_ptr<TMemoryDebugDialog> TMemoryDebugDialog::CreateForMemory(QWidget *owner, TModuleMemory &memory)
{
    // Without a module there is nothing to take edits over, so they stay in the given memory and
    // the generic title remains.
    return std::unique_ptr<TMemoryDebugDialog>(new TMemoryDebugDialog(owner, memory, nullptr));
}

TMemoryDebugDialog::TMemoryDebugDialog(QWidget *owner, TModuleMemory &memory, TModule *module)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      m_memory(memory), m_module(module)
{
    setObjectName(QStringLiteral("MemoryDebugDlg"));
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Visualiseur de mémoire")));

    auto *menus = new QMenuBar(this);
    QMenu *file = menus->addMenu(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "&Fichier")));
    actClose = file->addAction(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Fe&rmer")));
    actClose->setObjectName(QStringLiteral("actClose"));
    QMenu *edit = menus->addMenu(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "&Modifier")));
    actSearch = edit->addAction(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "&Chercher")));
    actSearch->setObjectName(QStringLiteral("actSearch"));
    actSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    edit->addSeparator();
    actGoToAddress = edit->addAction(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "&Aller à l'adresse...")));
    actGoToAddress->setObjectName(QStringLiteral("actGoToAddress"));
    actGoToAddress->setShortcut(QKeySequence(Qt::ALT | Qt::Key_G));
    QMenu *tools = menus->addMenu(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "&Outils")));
    actFactoryDefaults = tools->addAction(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "&Réinitialiser par défaut")));
    actFactoryDefaults->setObjectName(QStringLiteral("actFactoryDefaults"));
    actExportCSV = tools->addAction(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "&Exporter vers CSV")));
    actExportCSV->setObjectName(QStringLiteral("actExportCSV"));
    actFullWrite = tools->addAction(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Écriture complète")));
    actFullWrite->setObjectName(QStringLiteral("actFullWrite"));
    // The dialog itself holds the actions as well as the menus, so the shortcuts are tied to its
    // window and not just to the menu bar.
    for (QAction *action : {actClose, actSearch, actGoToAddress, actFactoryDefaults, actExportCSV, actFullWrite})
        addAction(action);

    cbView = new QComboBox(this);
    cbView->setObjectName(QStringLiteral("cbView"));
    cbView->addItems({Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Tout montrer")),
                      Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Montrer seulement les modifications"))});
    cbFormatting = new QComboBox(this);
    cbFormatting->setObjectName(QStringLiteral("cbFormatting"));
    // The order of these entries is the order of the TByteFormat values, because actApplyFilters
    // casts the index straight to the enum.
    cbFormatting->addItems({Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Hexadécimal")),
                            Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Binaire")),
                            Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Décimal"))});
    pnlWarning = new QLabel(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Il paraît que le module n'a pas encore été lu.")),
                            this);
    pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
    pnlWarning->setAutoFillBackground(true);
    pnlWarning->setStyleSheet(QStringLiteral("QLabel { background: #fbdf00; color: black; padding: 6px; }"));
    pnlWarning->hide();

    m_model = new TMemoryViewModel(memory, this);
    // Connects an edit in the table to the module; the model itself knows only the memory.
    m_model->OnByteEdited = [this](int address) { ByteEdited(address); };
    vstMemory = new TMemoryView(this);
    vstMemory->setObjectName(QStringLiteral("vstMemory"));
    vstMemory->setModel(m_model);
    vstMemory->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstMemory->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Typing on a selected row starts an edit at once, and TMemoryView::edit moves it to the write
    // column.
    vstMemory->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    vstMemory->verticalHeader()->hide();
    vstMemory->verticalHeader()->setDefaultSectionSize(20);
    vstMemory->horizontalHeader()->setStretchLastSection(true);
    vstMemory->setColumnWidth(0, 90);
    vstMemory->setColumnWidth(1, 90);
    vstMemory->setColumnWidth(2, 60);
    vstMemory->setColumnWidth(3, 90);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Vue:")), this));
    top->addWidget(cbView);
    top->addSpacing(12);
    top->addWidget(new QLabel(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Format:")), this));
    top->addWidget(cbFormatting);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addLayout(top);
    layout->addWidget(pnlWarning);
    layout->addWidget(vstMemory, 1);
    resize(520, 600);

    // Wraps a member function into a slot that runs inside ReportExceptions, since an exception
    // such as the one for a failed export must not escape into Qt's event handling. The returned
    // closure copies the handler, so it stays valid after this local is gone.
    auto guarded = [this](void (TMemoryDebugDialog::*handler)()) {
        return [this, handler] { ReportExceptions([this, handler] { (this->*handler)(); }); };
    };
    connect(actClose, &QAction::triggered, this, &QDialog::close);
    connect(actGoToAddress, &QAction::triggered, this, guarded(&TMemoryDebugDialog::actGoToAddressExecute));
    connect(actFactoryDefaults, &QAction::triggered, this, guarded(&TMemoryDebugDialog::actFactoryDefaultsExecute));
    connect(actFullWrite, &QAction::triggered, this, guarded(&TMemoryDebugDialog::actFullWriteExecute));
    connect(actExportCSV, &QAction::triggered, this, guarded(&TMemoryDebugDialog::actExportCSVExecute));
    // The new index is ignored, as actApplyFilters reads both boxes itself.
    connect(cbView, &QComboBox::currentIndexChanged, this, [this] { actApplyFilters(); });
    connect(cbFormatting, &QComboBox::currentIndexChanged, this, [this] { actApplyFilters(); });

    // Runs last because it uses the boxes, the warning and the model. The boxes got their first
    // entries before the signals were connected, so nothing has applied the filters yet.
    Fill();
    UpdateActions();
}

TMemoryDebugDialog::~TMemoryDebugDialog() = default;

void TMemoryDebugDialog::Fill()
{
    const TRawMemory &snapshot = m_memory.GetSnapshot();
    // A snapshot of nothing but zeros is taken as a sign that the module was not read. One nonzero
    // byte hides the warning; an empty snapshot shows it.
    pnlWarning->setVisible(std::all_of(snapshot.begin(), snapshot.end(), [](std::uint8_t b) { return b == 0; }));
    actApplyFilters();
}

void TMemoryDebugDialog::UpdateActions()
{
    // Each link is tested before the next is followed, so a dialog without a module, or a module
    // without a Brindo, counts as offline.
    const bool online = m_module && m_module->GetBrindo() && m_module->GetBrindo()->GetOnline();
    actFactoryDefaults->setEnabled(online);
    actFullWrite->setEnabled(online);
}

void TMemoryDebugDialog::actApplyFilters()
{
    // The rows are settled before the format, so the repaint in SetFormat covers the new list. A
    // box without a selection has index -1, which is raised to 0, the first format.
    m_model->SetOnlyChanges(cbView->currentIndex() == 1);
    m_model->SetFormat(static_cast<TByteFormat>(std::max(0, cbFormatting->currentIndex())));
}

void TMemoryDebugDialog::ByteEdited(int)
{
    // The model takes the byte and gives back what it can hold; the rest of
    // the image stays as it is, and later saves still merge with it.
    if (m_module)
        m_module->TakeEditedImage();
}

void TMemoryDebugDialog::GoToAddress(int address)
{
    // The old selection goes even when the address has no row, which happens outside the memory or
    // for an unchanged byte in the changes-only view. Nothing is then selected and the list does
    // not scroll.
    vstMemory->clearSelection();
    const int row = m_model->RowOf(address);
    if (row >= 0) {
        const QModelIndex index = m_model->index(row, 0);
        vstMemory->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the keyboard position without touching the selection just made.
        vstMemory->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        vstMemory->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    vstMemory->setFocus();
}

void TMemoryDebugDialog::actGoToAddressExecute()
{
    TGoToAddressDialog dialog(this);
    if (ExecModal(dialog) == QDialog::Accepted)
        GoToAddress(dialog.GetAddress());
}

void TMemoryDebugDialog::actFactoryDefaultsExecute()
{
    if (!m_module)
        return;
    // The defaults are set in the module's properties first and then saved into the image, which
    // is what the table shows. The opposite order would leave the old bytes on display.
    m_module->ResetToDefaults();
    m_module->SaveToMemory();
    actApplyFilters();
}

void TMemoryDebugDialog::actFullWriteExecute()
{
    if (!m_module)
        return;
    TMemoryTransferDialog dialog(this);
    dialog.Modules().Add(m_module);
    dialog.SetMode(tmWrite);
    dialog.SetOnlyWriteChanges(true);
    ExecModal(dialog);
    // Applied whether the transfer was completed or cancelled, since which bytes count as changed
    // may differ afterwards.
    actApplyFilters();
}

QString TMemoryDebugDialog::ExportText() const
{
    // Writes what the table currently lists: the changes-only filter, the byte format and hidden
    // columns all carry over. With hexadecimal bytes 41 and 40 at address 26, the line is
    // 001A;41;A;40;@. The last line ends with a line break too.
    QStringList lines;
    QStringList header;
    for (int c = 0; c < ColumnCount; ++c)
        if (!vstMemory->isColumnHidden(c))
            header << CsvField(Tr(ColumnCaptions[c]));
    lines << header.join(QLatin1Char(';'));
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStringList fields;
        for (int c = 0; c < ColumnCount; ++c)
            if (!vstMemory->isColumnHidden(c))
                fields << CsvField(m_model->CellText(row, c));
        lines << fields.join(QLatin1Char(';'));
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TMemoryDebugDialog::actExportCSVExecute()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = QStringLiteral("Save memory debug");
    request.Filter = QStringLiteral("Memory debug (*.csv)|*.csv");
    request.DefaultSuffix = QStringLiteral("csv");
    request.FileName = QStringLiteral("memorydebug_") + QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
    request.ConfirmOverwrite = true;
    const QString fileName = UiServices().ChooseFile(request);
    // No file name means that no file was chosen, so nothing is written.
    if (fileName.isEmpty())
        return;
    QSaveFile out(fileName);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing file as it was. The tests stop at the first failure, and the
    // exception reaches the user through the guarded slot.
    if (!out.open(QIODevice::WriteOnly) || out.write(ToWindows1252(ExportText())) < 0 || !out.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(fileName, out.errorString()));
}

// ---------------------------------------------------------------------------

TGoToAddressDialog::TGoToAddressDialog(QWidget *owner) : QDialog(owner, CloseBoxOnlyFlags)
{
    setObjectName(QStringLiteral("GoToAddressDlg"));
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Aller à l'adresse")));
    txtAddress = new QLineEdit(QStringLiteral("0"), this);
    txtAddress->setObjectName(QStringLiteral("txtAddress"));
    auto *form = new QFormLayout;
    form->addRow(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Adresse:")), txtAddress);
    const TOkCancelRow buttons = NewOkCancelRow(this, QDialog::Accepted, QDialog::Rejected);
    btnOK = buttons.Ok;
    btnCancel = buttons.Cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.Row);
}

int TGoToAddressDialog::GetAddress() const
{
    // Meant to be called after the dialog was accepted, when done has already checked that the
    // text converts.
    return StrToAddress(txtAddress->text());
}

void TGoToAddressDialog::done(int result)
{
    int address = 0;
    // OK and Cancel both pass through here. Only OK checks the text; returning without the base
    // call keeps the dialog open so the entry can be corrected, while Cancel closes it whatever
    // was typed.
    if (result == QDialog::Accepted && !TryStrToAddress(txtAddress->text(), address)) {
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMemoryDebugDialog", "Adresse non valable")));
        return;
    }
    QDialog::done(result);
}

void ShowMemoryDebugWindow(QWidget *owner, TModule &module)
{
    // The pointer destroys the dialog when the modal run ends, even though it has an owner; a
    // deleted QObject leaves its parent's child list, so it is not deleted twice.
    const std::unique_ptr<TMemoryDebugDialog> dialog = TMemoryDebugDialog::Create(owner, module);
    ExecModal(*dialog);
}
