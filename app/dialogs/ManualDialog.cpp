/*
 * Shows the manual list as a tree and opens a chosen manual through the desktop. Showing the
 * window starts a TManualThread, and a timer polls it until its document can be read or its
 * failure shown. The parsed XML stays in m_root, from which FillTree rebuilds the tree and its
 * buttons after loading, on a new selection and on closing. A click on a button builds the
 * language menu, and a menu entry goes through LanguageItemClick, perhaps a check of the web site,
 * and then OpenTarget. Targets pass ManualTargetUrl last, whatever path led there.
 */
#include "app/dialogs/ManualDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/services/AppServices.h"
#include "app/services/UiServices.h"
#include "app/services/VersionInfo.h"
#include "bus/Diagnostics.h"
#include "core/ModuleInfo.h"

#include <QAbstractButton>
#include <QCollator>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// How often the window asks whether the loading thread is done; the result appears at most about
// this long after the thread finishes.
constexpr int CheckForXmlIntervalMs = 100;

// The manuals may be opened from these folders of the program's only.
const char *const TargetFolders[] = {"Manuals", "LCD Icons"};
// Compared without regard to case, so "PDF" passes as well.
const char *const TargetSuffixes[] = {"html", "htm", "pdf"};

#ifdef Q_OS_WIN
// Windows file names ignore case, so the folder test in ManualTargetUrl has to as well.
constexpr Qt::CaseSensitivity PathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;
#endif

// French leaves the switch by break and shares the last return, which also gives any unexpected
// value a caption.
QString LanguageCaption(TManualLanguage language)
{
    switch (language) {
    case TManualLanguage::English:
        return TManualDialog::tr("Anglais");
    case TManualLanguage::Dutch:
        return TManualDialog::tr("Néerlandais");
    case TManualLanguage::French:
        break;
    }
    return TManualDialog::tr("Français");
}

// Searches depth first and compares addresses only, so the button is not dereferenced. Null means
// that the button belongs to no row of the current tree.
TManualNode *FindNodeByButton(TManualNode &node, const QAbstractButton *button)
{
    if (node.Data.IsItem && node.Data.ViewButton == button)
        return &node;
    for (const auto &child : node.Children)
        if (TManualNode *found = FindNodeByButton(*child, button))
            return found;
    return nullptr;
}

QLabel *CentredLabel(const QString &text, bool bold)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.3);
        label->setFont(font);
    }
    return label;
}

} // namespace

// Code 0 gives English and 1 Dutch; any other code, a missing VersionInfo or an exception while
// reading it ends in French. The dialog asks once, in its constructor, and keeps the answer.
TManualLanguage ProgramManualLanguage()
{
    if (VersionInfo) {
        try {
            switch (VersionInfo->GetProgramLanguage()) {
            case 0:
                return TManualLanguage::English;
            case 1:
                return TManualLanguage::Dutch;
            default:
                break;
            }
        } catch (const std::exception &) {
            // A record without a known language: the build's own.
        }
    }
    return TManualLanguage::French;
}

QUrl ManualTargetUrl(const QString &target, const QString &programFolder)
{
    // Web addresses are settled first; what WebLinkUrl does not accept is treated as a file path
    // from here on.
    if (const QUrl web = WebLinkUrl(target); !web.isEmpty())
        return web;
    // A relative path would depend on the current directory of the process, so it is refused.
    const QFileInfo given(target.trimmed());
    if (target.trimmed().isEmpty() || !given.isAbsolute())
        return {};
    // Links and ".." resolved; empty when the file does not exist.
    const QString path = given.canonicalFilePath();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    // The ending is taken from the resolved path, so a link called "a.pdf" that leads to "b.exe"
    // is judged as "exe" and refused.
    const QString suffix = QFileInfo(path).suffix();
    if (std::none_of(std::begin(TargetSuffixes), std::end(TargetSuffixes),
                     [&](const char *s) { return suffix.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; }))
        return {};
    for (const char *folder : TargetFolders) {
        // The folder is resolved like the target, as the two could not be compared if the program
        // folder were reached through a link. A missing folder gives an empty base, which must be
        // skipped: with the slash added it would be "/", the start of every absolute Unix path.
        const QString base = QFileInfo(QDir(programFolder).filePath(QLatin1String(folder))).canonicalFilePath();
        // The added slash keeps neighbours out: "Manuals/a.pdf" matches, "Manuals2/a.pdf" does
        // not.
        if (!base.isEmpty() && path.startsWith(base + QLatin1Char('/'), PathCase))
            return QUrl::fromLocalFile(path);
    }
    return {};
}

// TManualTreeModel

TManualTreeModel::TManualTreeModel(QObject *parent) : QAbstractItemModel(parent), m_root(std::make_unique<TManualNode>())
{
}

TManualTreeModel::~TManualTreeModel() = default;

// Indexes carry raw pointers to nodes, so the old tree may go only between the begin and end
// calls. A null root becomes an empty node, which keeps m_root non-null for Node() and Root().
void TManualTreeModel::SetRoot(std::unique_ptr<TManualNode> root)
{
    beginResetModel();
    m_root = root ? std::move(root) : std::make_unique<TManualNode>();
    endResetModel();
}

// An invalid index stands for the invisible root, as Qt's item models have it. The pointer is good
// only until the next SetRoot.
TManualNode *TManualTreeModel::Node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TManualNode *>(index.internalPointer()) : m_root.get();
}

// The root has no index of its own, so it gives an invalid one; parent() relies on this for
// top-level rows. The const_cast is needed because createIndex takes a non-const pointer.
QModelIndex TManualTreeModel::IndexOf(const TManualNode &node, int column) const
{
    if (&node == m_root.get() || !node.Parent)
        return {};
    return createIndex(node.Row(), column, const_cast<TManualNode *>(&node));
}

QString TManualTreeModel::VTMGetText(const TTreeData &data, int column)
{
    if (column == 0)
        return data.Name;
    return data.IsItem ? TManualDialog::tr("Vue") : QString();
}

// The bounds are checked here because the row is used directly to reach into Children.
QModelIndex TManualTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const TManualNode *node = Node(parent);
    if (row < 0 || column < 0 || column >= 2 || row >= static_cast<int>(node->Children.size()))
        return {};
    return createIndex(row, column, node->Children[static_cast<size_t>(row)].get());
}

// Parents are reported in column 0, the column that rowCount() lets have children.
QModelIndex TManualTreeModel::parent(const QModelIndex &child) const
{
    const TManualNode *node = Node(child);
    if (!child.isValid() || !node->Parent)
        return {};
    return IndexOf(*node->Parent, 0);
}

int TManualTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(Node(parent)->Children.size());
}

int TManualTreeModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant TManualTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return VTMGetText(Node(index)->Data, index.column());
    // Rows of one height, with or without a button.
    if (role == Qt::SizeHintRole)
        return QSize(0, RowHeight);
    return {};
}

QVariant TManualTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? TManualDialog::tr("Sujet") : QString();
}

// TManualDialog

TManualDialog::TManualDialog(QWidget *owner, TManualSources sources)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_sources(std::move(sources)),
      m_language(ProgramManualLanguage())
{
    setObjectName(QStringLiteral("ManualDialog"));
    setWindowTitle(QString());
    setFixedSize(828, 608);

    // The three panels share one layout, and hiding all but one gives that one the whole space.
    // FormShow and tmrCheckForXMLTimer do the switching.
    pnlLoadingManuals = new QWidget(this);
    pnlLoadingManuals->setObjectName(QStringLiteral("pnlLoadingManuals"));
    auto *loading = new QVBoxLayout(pnlLoadingManuals);
    loading->addWidget(CentredLabel(tr("En train de charger les manuels"), true));

    pnlNoManuals = new QWidget(this);
    pnlNoManuals->setObjectName(QStringLiteral("pnlNoManuals"));
    auto *failed = new QVBoxLayout(pnlNoManuals);
    failed->addStretch();
    failed->addWidget(CentredLabel(tr("Les manuels n'ont pas pu être chargés"), true));
    failed->addWidget(CentredLabel(
        tr("Veuillez vérifier si vous êtes connecté à l'internet ou réinstallez Tarnwell avec les manuels hors ligne"),
        false));
    lblNoManualsReason = CentredLabel(QString(), false);
    lblNoManualsReason->setObjectName(QStringLiteral("lblNoManualsReason"));
    lblNoManualsReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblNoManualsReason->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);"));
    failed->addSpacing(12);
    failed->addWidget(lblNoManualsReason);
    failed->addStretch();

    pnlHasManuals = new QWidget(this);
    pnlHasManuals->setObjectName(QStringLiteral("pnlHasManuals"));
    cbModule = new QComboBox(pnlHasManuals);
    cbModule->setObjectName(QStringLiteral("cbModule"));
    cbModule->setMaxVisibleItems(20);
    auto *selection = new QLabel(tr("Sélection:"), pnlHasManuals);
    selection->setBuddy(cbModule);
    auto *info = new QLabel(
        tr("Cliquer sur le bouton 'Vue' afin d'ouvrir le manuel dans votre navigateur par défaut."), pnlHasManuals);
    m_model = new TManualTreeModel(this);
    VTM = new QTreeView(pnlHasManuals);
    VTM->setObjectName(QStringLiteral("VTM"));
    VTM->setModel(m_model);
    VTM->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VTM->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view measure a single row for all, which holds because the model gives each row the
    // same size hint.
    VTM->setUniformRowHeights(true);
    VTM->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VTM->header()->setStretchLastSection(false);
    VTM->header()->setSectionsMovable(false);
    VTM->header()->setSectionResizeMode(QHeaderView::Fixed);
    // The starting widths are 717 + 100 = 817; VTMAfterPaint takes 17 off the first column when a
    // scroll bar is needed.
    VTM->header()->resizeSection(0, SubjectWidthNoScroll);
    VTM->header()->resizeSection(1, ButtonColumnWidth);
    auto *top = new QHBoxLayout;
    top->addWidget(selection);
    top->addWidget(cbModule, 1);
    auto *has = new QVBoxLayout(pnlHasManuals);
    has->setContentsMargins(0, 0, 0, 0);
    has->addLayout(top);
    has->addWidget(info);
    has->addWidget(VTM, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pnlLoadingManuals, 1);
    layout->addWidget(pnlNoManuals, 1);
    layout->addWidget(pnlHasManuals, 1);
    btnClose = NewResultButton(this, tr("Fermer"), Rejected, true);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    layout->addLayout(NewButtonRow({btnClose}));
    pnlNoManuals->hide();
    pnlHasManuals->hide();

    popupMenu = new QMenu(this);
    popupMenu->setObjectName(QStringLiteral("popupMenu"));
    popupMenu->setToolTipsVisible(true);

    tmrCheckForXML = new QTimer(this);
    tmrCheckForXML->setObjectName(QStringLiteral("tmrCheckForXML"));
    tmrCheckForXML->setInterval(CheckForXmlIntervalMs);
    // Qt does not support exceptions leaving a slot, so the handlers run inside ReportExceptions.
    connect(tmrCheckForXML, &QTimer::timeout, this, [this] { ReportExceptions([this] { tmrCheckForXMLTimer(); }); });

    // The model names after the two fixed entries, in alphabetical order.
    QStringList models;
    for (int type = 0; type < ModuleTypeCount; ++type)
        if (IsModuleTypeSupported(type) && !GetModuleInfo(type).GetName().isEmpty())
            models << GetModuleInfo(type).GetName();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::stable_sort(models.begin(), models.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    // Module types may share a name; one entry is enough, since the filter compares names and not
    // types.
    models.removeDuplicates();
    // CurrentFilter goes by position: index 0 is the whole list, 1 the general guides, and from 2
    // on the model names. An entry put in here would shift them.
    cbModule->addItem(tr("Tout"));
    cbModule->addItem(tr("Général"));
    cbModule->addItems(models);
    cbModule->setCurrentIndex(0);
    // Connected after the box is filled, so filling it does not call cbModuleChange.
    connect(cbModule, &QComboBox::currentIndexChanged, this, [this] { ReportExceptions([this] { cbModuleChange(); }); });
    // The range changes when rows are added, opened or closed, which is when the need for a scroll
    // bar can change.
    connect(VTM->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { VTMAfterPaint(); });
}

TManualDialog::~TManualDialog()
{
    // Answers of the web site still awaited go unheard.
    if (m_network)
        for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
            reply->disconnect(this);
}

void TManualDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// The reset runs before the base class hides the window, and through ReportExceptions, so the
// window still closes if the reset fails.
void TManualDialog::done(int result)
{
    ReportExceptions([this] { FormClose(); });
    QDialog::done(result);
}

// An active timer means that a thread is still at work, so reopening the window during loading
// just goes on waiting. After a failure neither condition holds, and showing the window again
// makes a fresh attempt.
void TManualDialog::FormShow()
{
    if (m_loaded || tmrCheckForXML->isActive())
        return;
    pnlLoadingManuals->show();
    pnlNoManuals->hide();
    pnlHasManuals->hide();
    m_thread.reset(); // a finished thread of an earlier failure
    m_thread = std::make_unique<TManualThread>(m_sources);
    tmrCheckForXML->start();
}

// The document and the failure reason are read only after Done(), when the thread has finished
// with them. The timer stops first, so the result is handled once; m_loaded stays false on failure
// to allow another attempt.
void TManualDialog::tmrCheckForXMLTimer()
{
    if (!m_thread || !m_thread->Done())
        return;
    tmrCheckForXML->stop();
    if (!m_thread->Document().isNull()) {
        m_loaded = true;
        m_root = m_thread->Document().documentElement();
        FillTree();
        pnlHasManuals->show();
    } else {
        lblNoManualsReason->setText(m_thread->FailureReason());
        pnlNoManuals->show();
    }
    pnlLoadingManuals->hide();
}

// Closing during loading changes nothing here: the timer keeps running and fills the tree even
// while the window is hidden.
void TManualDialog::FormClose()
{
    if (!m_loaded)
        return;
    {
        // Without the blocker, going from another entry back to index 0 would fill the tree
        // through cbModuleChange and then again below.
        const QSignalBlocker silent(cbModule);
        cbModule->setCurrentIndex(0);
    }
    FillTree();
}

void TManualDialog::cbModuleChange()
{
    FillTree();
}

TManualFilter TManualDialog::CurrentFilter() const
{
    switch (cbModule->currentIndex()) {
    case 0:
        return {TManualFilter::TKind::All, cbModule->currentText()};
    case 1:
        return {TManualFilter::TKind::General, cbModule->currentText()};
    default:
        return {TManualFilter::TKind::Model, cbModule->currentText()};
    }
}

// The order matters: the buttons need indexes of the new tree, and the column width depends on the
// rows now in place. The menu is hidden first because its entries belong to a manual of the old
// tree. With no XML loaded the tree is simply empty.
void TManualDialog::FillTree()
{
    popupMenu->hide();
    m_model->SetRoot(m_root.isNull() ? nullptr : BuildManualTree(m_root, CurrentFilter(), m_language, m_nodeCount));
    AddViewButtons(m_model->Root());
    VTMAfterPaint();
}

// Walks the whole tree, so buttons exist for manuals inside closed categories too. Must run after
// SetRoot, since IndexOf describes the tree the model holds at that moment.
void TManualDialog::AddViewButtons(TManualNode &node)
{
    if (node.Data.IsItem) {
        // Made without a parent; setIndexWidget below hands it to the view.
        auto *button = new QPushButton(TManualTreeModel::VTMGetText(node.Data, 1));
        button->setObjectName(QStringLiteral("ViewButton"));
        button->setMaximumSize(ButtonColumnWidth - 10, TManualTreeModel::RowHeight);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this,
                [this, button] { ReportExceptions([this, button] { ViewButtonClick(button); }); });
        // The view owns it, shows it exactly while its row is visible and
        // frees it with the row.
        VTM->setIndexWidget(m_model->IndexOf(node, 1), button);
        // Kept so that ViewButtonClick can get from the button back to its manual.
        node.Data.ViewButton = button;
    }
    for (const auto &child : node.Children)
        AddViewButtons(*child);
}

void TManualDialog::VTMAfterPaint()
{
    // A maximum of 0 means that all rows fit and no scroll bar takes up room.
    const int width = VTM->verticalScrollBar()->maximum() > 0 ? SubjectWidth : SubjectWidthNoScroll;
    if (VTM->header()->sectionSize(0) != width)
        VTM->header()->resizeSection(0, width);
}

// Offline, the entries may point to local files in place of the web addresses. The menu is shared
// by all buttons, so clear() first drops the entries of the manual opened before.
void TManualDialog::ViewButtonClick(QAbstractButton *button)
{
    const TManualNode *item = FindNodeByButton(m_model->Root(), button);
    if (!item)
        return;
    const bool online = m_thread && m_thread->Online();
    popupMenu->clear();
    for (const TLanguageEntry &entry : LanguageEntries(item->Data, online, m_language, m_sources.ProgramFolder))
        AddLanguageItem(LanguageCaption(entry.Language), entry.Target);
    popupMenu->popup(QCursor::pos());
}

void TManualDialog::AddLanguageItem(const QString &caption, const QString &target)
{
    QAction *item = popupMenu->addAction(caption);
    item->setToolTip(target);
    item->setStatusTip(target);
    // LanguageItemClick reads the target back from here; the tool tip and status tip are for
    // display.
    item->setData(target);
    connect(item, &QAction::triggered, this, [this, item] { ReportExceptions([this, item] { LanguageItemClick(item); }); });
}

void TManualDialog::LanguageItemClick(QAction *item)
{
    // Copied out of the action at once: the answer of the web site comes later, when clear() may
    // already have deleted the action.
    const QString target = item->data().toString();
    if (!m_thread || !m_thread->Online()) {
        OpenTarget(target, false);
        return;
    }
    IsSiteReachable([this, target](bool reachable) { OpenTarget(target, reachable); });
}

// Then may run before this returns, as it does with false when ListUrl is no web address, or later
// from the event loop.
void TManualDialog::IsSiteReachable(std::function<void(bool)> then)
{
    const QUrl list = WebLinkUrl(m_sources.ListUrl);
    if (list.isEmpty()) {
        then(false);
        return;
    }
    // Asks for the root of the list's server, with the same scheme, host and port, so the check
    // does not depend on the list itself.
    QUrl site;
    site.setScheme(list.scheme());
    site.setAuthority(list.authority());
    site.setPath(QStringLiteral("/"));
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(site);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_sources.ReachTimeoutMs);
    QNetworkReply *reply = m_network->head(request);
    connect(reply, &QNetworkReply::finished, this, [reply, then = std::move(then)] {
        // The reply is still sending its signal here, so it must not be deleted directly.
        reply->deleteLater();
        // Any answer of the server counts, an error status included.
        const bool reachable = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        ReportExceptions([&] { then(reachable); });
    });
}

// The error box covers each way to fail: a refused target, a web address while the site is out of
// reach, and a desktop that reports it could not open the address.
void TManualDialog::OpenTarget(const QString &target, bool reachable)
{
    const QUrl url = ManualTargetUrl(target, m_sources.ProgramFolder);
    // Without the web site only a file on disk opens.
    const bool allowed = !url.isEmpty() && (reachable || url.isLocalFile());
    if (allowed && UiServices().OpenUrl(url))
        return;
    ShowErrorMessage(tr("Impossible de charger le manuel en question, il n'y a pas de connexion internet et le "
                        "fichier n'existe pas sur disque"));
}

// The QPointer turns null when the owner deletes the window, so a later call makes a new one;
// until then the owner passed in is ignored. Raising and activating brings a window that is
// already open to the front.
void ShowManualDialog(QWidget *owner)
{
    static QPointer<TManualDialog> instance;
    if (!instance)
        instance = new TManualDialog(owner);
    instance->show();
    instance->raise();
    instance->activateWindow();
}
