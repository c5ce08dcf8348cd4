/*
 * Builds the about window and the read-only table model behind its list. The model's constructor
 * walks the module types, drops the unsupported ones, turns build numbers into text and sorts the
 * rows; from then on the view only reads them through data and headerData. The dialog fills its
 * labels from the version information and hides parts that have nothing to show. Both the model
 * and the dialog ask FirmwareCatalogue whether a library exists, and the two tests must agree so
 * that empty build cells come with their explanation.
 */
#include "app/dialogs/AboutBox.h"

#include "app/dialogs/DialogParts.h"
#include "app/BuildBranding.h"
#include "app/services/FirmwareCatalogueSeam.h"
#include "app/services/ImageLookups.h"
#include "app/services/VersionInfo.h"
#include "app/dialogs/WebLinkLabel.h"
#include "bus/InstallationSettings.h"
#include "bus/Utils.h"
#include "core/ModuleInfo.h"

#include <QCollator>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Marks a build that is not known, as opposed to an empty cell, which means there is no firmware
// library at all.
const QString NoBuild = QStringLiteral("-");

// A negative build means none is known and gives "-"; 0 and up are formatted, so 0 counts as a
// real build.
QString BuildText(int build)
{
    return build < 0 ? NoBuild : BuildToStr(build);
}

} // namespace

// TFirmwareTableModel

TFirmwareTableModel::TFirmwareTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Without a firmware library there is nothing to tell per type: the
    // build cells stay empty rather than claim "-" everywhere.
    const bool library = FirmwareCatalogue() != nullptr;
    for (int type = 0; type < ModuleTypeCount; ++type) {
        if (!IsModuleTypeSupported(type))
            continue;
        // The type ordinal is kept beside the texts, so the picture can still be looked up after
        // the sort has moved the row.
        if (library)
            m_rows.push_back({type, {GetModuleInfo(type).GetName(), BuildText(LatestReleasedBuild(type)),
                                     BuildText(LatestImageBuild(type))}});
        else
            m_rows.push_back({type, {GetModuleInfo(type).GetName(), QString(), QString()}});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable, so equal names keep the order of their type ordinals. No view is
    // attached yet, so no model signals are needed.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&collator](const TRow &a, const TRow &b) { return collator.compare(a.Texts[0], b.Texts[0]) < 0; });
}

int TFirmwareTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent must give 0, or the tree view would look for rows below each row.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TFirmwareTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TFirmwareTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The row is not range-checked: this relies on indexes made by this model, whose rows do not
    // change after the constructor.
    const TRow &row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.Texts[index.column()];
    case Qt::DecorationRole:
        if (index.column() == 0) {
            const QIcon icon = GetModuleTypeImage(row.TypeId);
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() > 0)
            return QVariant::fromValue(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

QVariant TFirmwareTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole && section > 0)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return TAboutBox::tr("Module");
    case 1:
        return TAboutBox::tr("Soutenu jusqu'à");
    case 2:
        return TAboutBox::tr("Mise à jour possible vers");
    default:
        return {};
    }
}

// TAboutBox

TAboutBox::TAboutBox(const TVersionInfo *versionInfo, QWidget *owner) : QDialog(owner)
{
    // Without version information both texts stay empty, and the window title then ends after "A
    // propos de ".
    const QString product = versionInfo ? versionInfo->GetProductName() : QString();
    const QString version = versionInfo ? versionInfo->GetFileVersion() : QString();
setWindowFlags(CloseBoxOnlyFlags);

    imgBanner = new QLabel;
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    const QString banner = QStringLiteral(":/branding/banner");
    imgBanner->setVisible(QFile::exists(banner));
    if (QFile::exists(banner))
        imgBanner->setPixmap(QPixmap(banner));
    lblClientVersion = NewTitleLabel(tr("Chargement en cours..."), 1.0);
    lblClientVersion->setObjectName(QStringLiteral("lblClientVersion"));
    lblRights = new QLabel(QString::fromUtf8(TARNWELL_RIGHTS_NOTICE));
    lblRights->setObjectName(QStringLiteral("lblRights"));
    lblRights->setWordWrap(true);
    lblRights->setVisible(!lblRights->text().isEmpty());
    const QString site = InstallationSettings().WebSiteUrl;
    lblWebSite = NewWebLinkLabel(site, site);
    lblWebSite->setObjectName(QStringLiteral("lblWebSite"));
    lblWebSite->setVisible(!site.trimmed().isEmpty());

    m_model = new TFirmwareTableModel(this);
    VTT = new QTreeView;
    VTT->setObjectName(QStringLiteral("VTT"));
    VTT->setModel(m_model);
    VTT->setRootIsDecorated(false);
    VTT->setSelectionBehavior(QAbstractItemView::SelectRows);
    VTT->setAllColumnsShowFocus(true);
    VTT->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The model arrives sorted and has no sort of its own, so header clicks must not ask for one.
    VTT->setSortingEnabled(false);
    // Moving a column changes only its place on screen; the model is still asked by logical
    // column.
    VTT->header()->setSectionsMovable(true);
    VTT->header()->setSectionResizeMode(QHeaderView::Interactive);
    VTT->header()->resizeSection(0, 148);
    VTT->header()->resizeSection(1, 130);

    lblNoFirmwareLibrary = new QLabel(tr("Aucune bibliothèque de micrologiciels n'est installée: les versions "
                                         "soutenues et les mises à jour possibles ne sont pas connues."));
    lblNoFirmwareLibrary->setObjectName(QStringLiteral("lblNoFirmwareLibrary"));
    lblNoFirmwareLibrary->setWordWrap(true);
    lblNoFirmwareLibrary->setVisible(!FirmwareCatalogue());

    btnOk = NewResultButton(this, tr("&OK"), Accepted, true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(imgBanner);
    layout->addWidget(lblClientVersion);
    layout->addWidget(lblRights);
    layout->addWidget(VTT, 1);
    layout->addWidget(lblNoFirmwareLibrary);
    layout->addLayout(NewButtonRow({btnOk}, lblWebSite));
    resize(480, 520);

    setWindowTitle(tr("A propos de %1").arg(product));
    // Replaces the loading text. Both values go in with one arg call, so a "%2" inside the product
    // name is not taken for a placeholder.
    lblClientVersion->setText(QStringLiteral("%1 %2").arg(product, version));
}
