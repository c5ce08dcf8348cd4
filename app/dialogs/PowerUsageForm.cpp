/*
 * Shows one TPowerUsageSummary twice: as a table through the model and as a total in a label. The
 * form owns the summary and the model only refers to it. On a refresh the summary recounts first,
 * then ShowSummary resets the model and rewrites the label, so both are renewed together. The
 * model keeps its own row count between resets, since views must be told when rows change.
 */
#include "app/dialogs/PowerUsageForm.h"

#include "app/dialogs/DialogParts.h"
#include "bus/Diagnostics.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "core/PowerUsage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The user's number format, without thousands separators.
QLocale NumberLocale()
{
    // A default-constructed QLocale is the application's default one. In French, 1234.5 with two
    // decimals gives "1234,50", without a separator after the 1.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

// TPowerUsageModel

TPowerUsageModel::TPowerUsageModel(const TPowerUsageSummary &summary, QObject *parent)
    : QAbstractTableModel(parent), m_summary(summary)
{
    m_rows = m_summary.GetCount();
}

void TPowerUsageModel::Reset()
{
    // The row count has to change between these two calls: views drop their indexes at the reset
    // and ask for the rows again after it.
    beginResetModel();
    m_rows = m_summary.GetCount();
    endResetModel();
}

QString TPowerUsageModel::VTSGetText(const TPowerUsageSummary &summary, int row, int column)
{
    // The row is passed on unchecked, so the caller keeps it below GetCount(), as data() does.
    const TPowerUsageDetail &detail = summary.GetItem(row);
    switch (column) {
    case 0:
        return GetModuleInfo(detail.TypeId).GetName();
    case 1:
        return QStringLiteral("%1x").arg(detail.Count);
    case 2:
        // Scaled by 1000 and rounded to whole milliamperes: 0.025 gives "25mA".
        return NumberLocale().toString(detail.GetCurrent() * 1000, 'f', 0) + QStringLiteral("mA");
    default:
        return {};
    }
}

int TPowerUsageModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children; returning 0 keeps the tree view flat.
    return parent.isValid() ? 0 : m_rows;
}

int TPowerUsageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TPowerUsageModel::data(const QModelIndex &index, int role) const
{
    // Compared with the summary's current count, not m_rows: between a recount with fewer rows and
    // the Reset() after it, an old index gives an empty value.
    if (!index.isValid() || index.row() >= m_summary.GetCount())
        return {};
    if (role == Qt::DisplayRole)
        return VTSGetText(m_summary, index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TPowerUsageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole && section > 0)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return TPowerUsageForm::tr("Type");
    case 1:
        return TPowerUsageForm::tr("Compte");
    case 2:
        return TPowerUsageForm::tr("Actuel");
    default:
        return {};
    }
}

// TPowerUsageForm

TPowerUsageForm::TPowerUsageForm(const TModules &modules, QWidget *owner)
    : QDialog(owner), m_modules(modules), m_summary(std::make_unique<TPowerUsageSummary>(&modules))
{
    setWindowTitle(tr("Consommation d'électricité"));
    setWindowFlags(CloseBoxOnlyFlags);
    pctrlPowerUsage = new QTabWidget;
    pctrlPowerUsage->setObjectName(QStringLiteral("pctrlPowerUsage"));

    auto *summaryPage = new QWidget;
    auto *picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    lblTotal = NewTitleLabel(QStringLiteral("-"), 1.0);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    auto *summaryLayout = new QHBoxLayout(summaryPage);
    summaryLayout->addWidget(picture);
    summaryLayout->addWidget(lblTotal, 1);
    pctrlPowerUsage->addTab(summaryPage, tr("&Sommaire"));

    // Parented to the form, because setModel does not take ownership of the model.
    m_model = new TPowerUsageModel(*m_summary, this);
    VTS = new QTreeView;
    VTS->setObjectName(QStringLiteral("VTS"));
    VTS->setModel(m_model);
    VTS->setRootIsDecorated(false);
    VTS->setSelectionBehavior(QAbstractItemView::SelectRows);
    VTS->setAllColumnsShowFocus(true);
    // The header has sections only once the model is set, so the widths come after setModel.
    for (int column = 0; column < 3; ++column)
        VTS->header()->resizeSection(column, 120);
    pctrlPowerUsage->addTab(VTS, tr("&Détails"));
    pctrlPowerUsage->setCurrentIndex(0);

    btnClose = NewResultButton(this, tr("Fe&rmer"), Accepted, true);
    sBitBtn1 = new QPushButton(tr("&Actualiser"));
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
    connect(sBitBtn1, &QPushButton::clicked, this, [this] { ReportExceptions([this] { sBitBtn1Click(); }); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pctrlPowerUsage, 1);
    layout->addLayout(NewButtonRow({btnClose}, sBitBtn1));
    resize(420, 300);
    // Comes last, as it uses the view, the model and the total label created above.
    ShowSummary();
}

// The summary only; the modules are the project's.
TPowerUsageForm::~TPowerUsageForm() = default;

void TPowerUsageForm::ShowSummary()
{
    // Painting is held back during the reset, so the table is redrawn once.
    VTS->setUpdatesEnabled(false);
    m_model->Reset();
    VTS->setUpdatesEnabled(true);
    lblTotal->setText(tr("%1 modules = %2A max. @ 15V")
                          .arg(m_modules.GetCount())
                          .arg(NumberLocale().toString(m_summary->GetTotal(), 'f', 2)));
}

void TPowerUsageForm::sBitBtn1Click()
{
    // ShowSummary does not recount, so the refresh has to precede it.
    m_summary->Refresh();
    ShowSummary();
}

void TPowerUsageForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    btnClose->setFocus();
}
