/*
 * Presents the project as a tree of project, module and channel rows, and names, sorts and filters
 * them. The nodes hold only a kind and a pointer; texts, icons, hints and flags are read from the
 * project's objects whenever a view asks, so Refresh() only has to announce that something
 * changed. The navigator starts with ResetToProject() and then takes modules with all their
 * channels through AddModule(); the detector has its modules at the top level and gets channels
 * one at a time. The proxy turns its rows back into objects with NodeOfIndex(). As the nodes do
 * not own these objects, a module's rows must go before anything reads them after it is freed.
 */
#include "app/shell/NavigatorModel.h"

#include "app/services/AppServices.h"
#include "app/services/ImageLookups.h"
#include "app/project/ChannelTexts.h"
#include "app/project/Formatting.h"
#include "app/project/Project.h"
#include "app/project/ProjectQueries.h"
#include "app/services/Settings.h"
#include "bus/Utils.h"
#include "core/Channel.h"
#include "core/Layers.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <array>

namespace {

// The context must be the one given to QT_TRANSLATE_NOOP at the call sites, or the lookup finds no
// translation and returns the source text.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TMainForm", text);
}

const char *const NodeMimeType = "application/x-tarnwell-navigator-node";

// Shared by every model in the program and created on first use, so it does not depend on the
// order in which static objects are initialised.
TFirmwareNotes &FirmwareNotes()
{
    static TFirmwareNotes notes;
    return notes;
}

// Both the hook and its answer are needed: as long as no hook is set, the notes count as not
// loaded.
bool FirmwareLoaded()
{
    const TFirmwareNotes &notes = FirmwareNotes();
    return notes.IsLoaded && notes.IsLoaded();
}

QStringList NewerBuildNotes(const TModule &module)
{
    const TFirmwareNotes &notes = FirmwareNotes();
    return notes.NewerBuildNotes ? notes.NewerBuildNotes(module) : QStringList();
}

// Stops at the first module with a note. With none it asks for every module, and data() runs it
// each time the project row's build cell needs its icon or hint.
bool ProjectHasFirmwareUpdates(const TBrindo &engine)
{
    if (!FirmwareLoaded())
        return false;
    for (int i = 0; i < engine.Modules().GetCount(); ++i)
        if (!NewerBuildNotes(*engine.Modules().GetItem(i)).isEmpty())
            return true;
    return false;
}

// Returns -1, 0 or 1 using only the less-than operator, so large values cannot overflow as they
// could in a subtraction. Compare(3, 7) gives -1.
template <typename T>
int Compare(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString ModelName(const TModule &module)
{
    return GetModuleInfo(module.GetTypeId()).GetName();
}

// Draws a stand-alone icon for when the image lists have none. The shape starts at 1.5 and is 13
// wide, which leaves a margin within the 16 pixels and puts the one-pixel outline on whole pixels.
QIcon PaintedIcon(const QColor &fill, const QString &mark, bool round)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(fill.darker(150));
    painter.setBrush(fill);
    if (round)
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    else
        painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont font = painter.font();
    // Two characters, as in the numbers from 10 up, fit only in the smaller size.
    font.setPixelSize(mark.size() > 1 ? 7 : 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, mark);
    return QIcon(pixmap);
}

} // namespace

// Swaps the hooks and hands back the previous ones, so a caller can put them back later.
TFirmwareNotes SetFirmwareNotes(TFirmwareNotes notes)
{
    std::swap(FirmwareNotes(), notes);
    return notes;
}

// ---------------------------------------------------------------------------
// Shared routines

NavigatorNode NodeOfIndex(const QModelIndex &index)
{
    // Reads the node through data roles instead of the internal pointer. A proxy passes the roles
    // on but keeps its own internal pointers, so this works for indexes of the model and of a
    // proxy alike. An invalid index gives an empty node.
    if (!index.isValid())
        return {};
    NavigatorNode node;
    node.Kind = static_cast<TNavigatorNodeKind>(index.data(NodeKindRole).toInt());
    node.Item = reinterpret_cast<void *>(index.data(NodeItemRole).value<quintptr>());
    return node;
}

// Gives the text of one cell, or an empty string where a row has nothing for that column. Online
// matters only for column 2 of a channel, whose state is left blank while offline.
QString NavigatorText(const TProject &project, const NavigatorNode &node, int column, bool online)
{
    if (const TProject *p = node.Project()) {
        return column == 0 ? QFileInfo(p->GetFileName()).fileName() : QString();
    }
    if (const TModule *module = node.Module()) {
        switch (column) {
        case 0:
            return module->GetCaption();
        case 1:
            return module->Addresses().GetDisplayText(true);
        case 2: {
            QString text = ModelName(*module);
            // The settings may not exist yet, so the revision is added only if they do, the option
            // is on and the module has touch parameters.
            const TDebugSettings *debug = ApplicationSettings ? &ApplicationSettings->Debug() : nullptr;
            if (auto *cap = dynamic_cast<const ICapParameters *>(module); cap && debug && debug->GetShowXGLxRIndicator())
                text = QStringLiteral("%1 (rev %2)").arg(text).arg(cap->GetTouchPrintRevision());
            // The touch edition of the 2-key glass panel joins here with its model.
            return text;
        }
        case 3:
            return BuildToStr(module->GetBuild());
        case 4:
            // Blank means that the module has no dynamic address; a dynamic one whose serial
            // number is still 0 shows "Aucun" instead.
            if (!module->GetDynamicAddress())
                return {};
            return module->GetSerial() == 0 ? Tr(QT_TRANSLATE_NOOP("TMainForm", "Aucun")) : SerialToStr(module->GetSerial());
        case 5:
            return QString::number(module->GetLayer());
        default:
            return {};
        }
    }
    if (const TChannel *channel = node.Channel()) {
        switch (column) {
        case 0:
            return channel->GetCaption();
        case 1:
            return QStringLiteral("CH%1").arg(channel->GetChannelIdx());
        case 2:
            return online ? ChannelStateText(channel) : QString();
        default:
            return {};
        }
    }
    Q_UNUSED(project);
    return {};
}

QString NavigatorHint(const TBrindo &engine, const NavigatorNode &node, int column)
{
    // The project row has a hint in this one case only; otherwise it falls through to the module
    // test and returns empty.
    if (node.Project() && column == 3 && ProjectHasFirmwareUpdates(engine))
        return Tr(QT_TRANSLATE_NOOP("TMainForm", "Des mises à jour du micrologiciel sont disponibles pour un ou plusieurs "
                                                 "modules (cfr. Outils > Mises à jour des micrologiciels)"));
    const TModule *module = node.Module();
    if (!module)
        return {};
    switch (column) {
    case 0:
        return module->GetRemark();
    case 1:
        // The address checks run from the most basic to the most specific and the first that
        // applies gives the hint. A module at 0xFF is therefore never also reported as a conflict.
        if (module->GetMainAddress() == 0xFF)
            return Tr(QT_TRANSLATE_NOOP("TMainForm",
                                        "Aucune adresse attribuée au module, attribuez une adresse pour l'utiliser"));
        // The placeholder is part of the translated text, so it is replaced after the translation,
        // not before.
        if (module->Addresses().Contains(0))
            return Tr(QT_TRANSLATE_NOOP("TMainForm", "L'adresse %d n'est pas autorisée")).replace(QLatin1String("%d"), QStringLiteral("0"));
        // Modules with a dynamic address may use a learn-mode address without this hint, but they
        // still go on to the conflict check.
        if (GetModuleInfo(module->GetTypeId()).LearnModeAddresses.Contains(module->GetMainAddress()) &&
            !module->GetDynamicAddress())
            return Tr(QT_TRANSLATE_NOOP("TMainForm", "Adresse réservée au mode d'apprentissage manuel"));
        if (const TBusAddressesInfo conflicts = engine.Modules().GetConflictingAddresses(module->Addresses());
            !conflicts.empty())
            return Tr(QT_TRANSLATE_NOOP("TMainForm", "Double adresse (%s)")).replace(QLatin1String("%s"), AddressesToText(conflicts));
        return {};
    case 3: {
        if (!FirmwareLoaded())
            return {};
        const QStringList notes = NewerBuildNotes(*module);
        if (notes.isEmpty())
            return {};
        // One heading, a blank line, one line for each note, a blank line and the menu to use.
        QString hint = Tr(QT_TRANSLATE_NOOP("TMainForm", "Firmware update recommandé")) + QStringLiteral("\r\n");
        for (const QString &note : notes)
            hint += QStringLiteral("\r\n") + note;
        return hint + QStringLiteral("\r\n\r\n") +
               Tr(QT_TRANSLATE_NOOP("TMainForm", "Dans la barre de menu, sélectionnez Outils> Mises à jour du micrologiciel"));
    }
    default:
        return {};
    }
}

// Negative, zero or positive as for a sort. The order is needed only to keep modules without an
// address on top in both directions; every other comparison ignores it.
int CompareModules(const TModule &a, const TModule &b, int column, Qt::SortOrder order)
{
    const bool aUnassigned = a.GetMainAddress() == 0xFF;
    const bool bUnassigned = b.GetMainAddress() == 0xFF;
    if (aUnassigned != bUnassigned) {
        // The proxy reverses the comparison for a descending sort. An unassigned module therefore
        // counts as smaller when ascending (-1) and as larger when descending (1), and comes first
        // either way.
        const int first = order == Qt::AscendingOrder ? -1 : 1;
        return aUnassigned ? first : -first;
    }
    switch (column) {
    case 0:
        return QString::localeAwareCompare(a.GetCaption(), b.GetCaption());
    case 1:
        return Compare(a.GetMainAddress(), b.GetMainAddress());
    case 2:
        return QString::localeAwareCompare(ModelName(a), ModelName(b));
    case 3:
        return Compare(a.GetBuild(), b.GetBuild());
    case 4:
        return Compare(a.GetSerial(), b.GetSerial());
    case 5:
        return Compare(a.GetLayer(), b.GetLayer());
    default:
        return 0;
    }
}

// Every column except the name sorts by channel number, so channels keep their natural order when
// modules are sorted by type or serial number.
int CompareChannels(const TChannel &a, const TChannel &b, int column)
{
    if (column == 0)
        return QString::localeAwareCompare(a.GetCaption(), b.GetCaption());
    return Compare(a.GetChannelIdx(), b.GetChannelIdx());
}

// ---------------------------------------------------------------------------
// Images

QIcon TNavigatorImages::NodeImage(const NavigatorNode &node)
{
    // The image list comes first. The painted icons are static, made once when a lookup first
    // fails, and shared from then on.
    if (QIcon icon = GetNodeIcon(node); !icon.isNull())
        return icon;
    static const QIcon project = PaintedIcon(QColor(77, 116, 168), QStringLiteral("P"), false);
    static const QIcon module = PaintedIcon(QColor(90, 90, 90), QStringLiteral("M"), false);
    static const QIcon channel = PaintedIcon(QColor(60, 150, 80), QString(), true);
    switch (node.Kind) {
    case nkProject:
        return project;
    case nkModule:
        return module;
    default:
        return channel;
    }
}

QIcon TNavigatorImages::NavigationImage(int index)
{
    if (QIcon icon = GetListImage(imlNavigationTree, index); !icon.isNull())
        return icon;
    static const QIcon warning = PaintedIcon(QColor(220, 150, 0), QStringLiteral("!"), true);
    static const QIcon unknownBuild = PaintedIcon(QColor(200, 40, 40), QStringLiteral("?"), true);
    static const QIcon updates = PaintedIcon(QColor(40, 120, 200), QStringLiteral("↑"), true);
    // These are the numbers that data() asks for: 2 for an address warning, 9 for an unsupported
    // build, 10 for available updates. Any other number gives a null icon.
    switch (index) {
    case 2:
        return warning;
    case 9:
        return unknownBuild;
    case 10:
        return updates;
    default:
        return {};
    }
}

QIcon TNavigatorImages::OptionsImage(int index)
{
    if (QIcon icon = GetListImage(ilOptions, index); !icon.isNull())
        return icon;
    // The size and both limits below must stay equal to OptionsImageCount, or an indicator added
    // to the enum would have no painted icon.
    static const std::array<QIcon, 48> images = [] {
        std::array<QIcon, 48> result;
        for (int i = 0; i < 48; ++i) {
            // Related meanings share a colour; the number tells them apart.
            const int hue = (i * 47) % 360;
            // Index 8 gives hue 376 % 360 = 16. As 47 and 360 have no common factor, no two of the
            // 48 indices get the same hue.
            result[static_cast<std::size_t>(i)] = PaintedIcon(QColor::fromHsv(hue, 160, 190), QString::number(i), false);
        }
        return result;
    }();
    if (index < 0 || index >= 48)
        return {};
    return images[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------
// TNavigatorModel

struct TNavigatorModel::TNode
{
    // What the row stands for; the object itself belongs to the project.
    NavigatorNode Record;
    TNode *Parent = nullptr;
    // Children are held by pointer so that their addresses stay the same when the vector grows:
    // model indexes carry these addresses.
    std::vector<std::unique_ptr<TNode>> Children;

    // Searches the parent's list on each call, so the row is right after any removal without
    // renumbering, at a cost that grows with the number of siblings.
    int Row() const
    {
        if (!Parent)
            return 0;
        for (std::size_t i = 0; i < Parent->Children.size(); ++i)
            if (Parent->Children[i].get() == this)
                return static_cast<int>(i);
        return -1;
    }
};

TNavigatorModel::TNavigatorModel(TProject &project, TKind kind, QObject *parent)
    : QAbstractItemModel(parent), m_project(project), m_kind(kind), m_root(std::make_unique<TNode>()),
      m_addressCaption(Tr(QT_TRANSLATE_NOOP("TMainForm", "Adr")))
{
}

// Defined here because destroying the root needs the complete TNode.
TNavigatorModel::~TNavigatorModel() = default;

// An invalid index means the hidden root, as Qt uses it for the top level. Callers that must not
// act on the root have to test the index themselves, as AddChannel() does.
TNavigatorModel::TNode *TNavigatorModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TNode *>(index.internalPointer()) : m_root.get();
}

// The reverse of NodeOf(): the root and a null node give an invalid index. The row is looked up at
// the time of the call, so the index holds only until the tree next changes.
QModelIndex TNavigatorModel::IndexOf(TNode *node, int column) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->Row(), column, node);
}

void TNavigatorModel::Clear()
{
    beginResetModel();
    m_root->Children.clear();
    endResetModel();
}

// Leaves the project node alone in the tree; its modules have to be added afterwards with
// AddModule().
void TNavigatorModel::ResetToProject()
{
    beginResetModel();
    m_root->Children.clear();
    auto node = std::make_unique<TNode>();
    node->Record = NavigatorNode::ForProject(&m_project);
    node->Parent = m_root.get();
    m_root->Children.push_back(std::move(node));
    endResetModel();
}

QModelIndex TNavigatorModel::ProjectIndex() const
{
    if (m_kind != TKind::Navigator || m_root->Children.empty())
        return {};
    return IndexOf(m_root->Children.front().get());
}

// In the navigator this needs the project node from ResetToProject(); without it nothing is added
// and the index returned is invalid. It does not look for an existing row, so adding the same
// module twice gives two rows.
QModelIndex TNavigatorModel::AddModule(TModule *module)
{
    TNode *parent = m_root.get();
    if (m_kind == TKind::Navigator) {
        if (m_root->Children.empty())
            return {};
        parent = m_root->Children.front().get();
    }
    const int row = static_cast<int>(parent->Children.size());
    // The new row has to be announced before the list changes. For the detector the parent is the
    // root, whose invalid index stands for the top level.
    beginInsertRows(IndexOf(parent), row, row);
    auto node = std::make_unique<TNode>();
    node->Record = NavigatorNode::ForModule(module);
    node->Parent = parent;
    // The channels are attached before the module joins the tree, so a single row insertion covers
    // the whole branch. The detector's modules start without any.
    if (m_kind == TKind::Navigator) {
        const TChannels &channels = module->Channels();
        for (int i = 0; i < channels.GetCount(); ++i) {
            TChannel *channel = channels.GetItem(i);
            // The hub channel gets no row; its actions show as an indicator on the module.
            if (channel->GetTypeId() == chHub)
                continue;
            auto child = std::make_unique<TNode>();
            child->Record = NavigatorNode::ForChannel(channel);
            child->Parent = node.get();
            node->Children.push_back(std::move(child));
        }
    }
    // Taken before the move; the node keeps its address when its owner changes.
    TNode *added = node.get();
    parent->Children.push_back(std::move(node));
    endInsertRows();
    return IndexOf(added);
}

QModelIndex TNavigatorModel::AddChannel(const QModelIndex &moduleIndex, TChannel *channel)
{
    TNode *parent = NodeOf(moduleIndex);
    // An invalid index would otherwise put the channel at the top level, because NodeOf() turns it
    // into the root.
    if (!moduleIndex.isValid() || !parent)
        return {};
    const int row = static_cast<int>(parent->Children.size());
    // Only cells in column 0 have children, so the announcement must name that cell even if the
    // caller passed another one of the row.
    beginInsertRows(moduleIndex.siblingAtColumn(0), row, row);
    auto node = std::make_unique<TNode>();
    node->Record = NavigatorNode::ForChannel(channel);
    node->Parent = parent;
    TNode *added = node.get();
    parent->Children.push_back(std::move(node));
    endInsertRows();
    return IndexOf(added);
}

// Goes depth first, testing a node before its children, and returns the first match as an index in
// column 0. The hidden root is not tested; without a match the null result becomes an invalid
// index.
QModelIndex TNavigatorModel::Find(const std::function<bool(const NavigatorNode &)> &match) const
{
    std::function<TNode *(TNode *)> walk = [&](TNode *node) -> TNode * {
        for (const auto &child : node->Children) {
            if (match(child->Record))
                return child.get();
            if (TNode *found = walk(child.get()))
                return found;
        }
        return nullptr;
    };
    return IndexOf(walk(m_root.get()));
}

// Compares addresses only and does not look into the module.
QModelIndex TNavigatorModel::FindModule(const TModule *module) const
{
    return Find([module](const NavigatorNode &node) { return node.Kind == nkModule && node.Item == module; });
}

QModelIndex TNavigatorModel::FindChannel(const TChannel *channel) const
{
    return Find([channel](const NavigatorNode &node) { return node.Kind == nkChannel && node.Item == channel; });
}

// Takes out every row of the module, its channels with it. The search starts again after each
// removal, because an index from before the removal is no longer valid.
void TNavigatorModel::RemoveModule(const TModule *module)
{
    for (QModelIndex index = FindModule(module); index.isValid(); index = FindModule(module)) {
        TNode *node = NodeOf(index);
        TNode *parent = node->Parent;
        const int row = node->Row();
        beginRemoveRows(IndexOf(parent), row, row);
        // The erase destroys the node and its branch, so the row and the parent were read before
        // it.
        parent->Children.erase(parent->Children.begin() + row);
        endRemoveRows();
    }
}

// One dataChanged signal can only cover rows with the same parent, so each node with children
// sends its own. The proxy sorts and filters again in response, because its dynamic mode is on.
void TNavigatorModel::Refresh()
{
    std::function<void(TNode *)> walk = [&](TNode *node) {
        if (node->Children.empty())
            return;
        const QModelIndex parent = IndexOf(node);
        emit dataChanged(index(0, 0, parent),
                         index(static_cast<int>(node->Children.size()) - 1, columnCount() - 1, parent));
        for (const auto &child : node->Children)
            walk(child.get());
    };
    walk(m_root.get());
}

void TNavigatorModel::SetAddressCaption(const QString &caption)
{
    m_addressCaption = caption;
    // Only section 1 shows this caption.
    emit headerDataChanged(Qt::Horizontal, 1, 1);
}

// Anything outside the tree or the columns of this kind gives an invalid index. The node's address
// goes into the index, which is how NodeOf() gets back to it.
QModelIndex TNavigatorModel::index(int row, int column, const QModelIndex &parent) const
{
    TNode *node = NodeOf(parent);
    if (!node || row < 0 || row >= static_cast<int>(node->Children.size()) || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, node->Children[static_cast<std::size_t>(row)].get());
}

// The parent index is always in column 0. A top-level node has the root as its parent, and this
// comes out as invalid.
QModelIndex TNavigatorModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return IndexOf(NodeOf(child)->Parent);
}

int TNavigatorModel::rowCount(const QModelIndex &parent) const
{
    // Only the first column carries children, as tree views expect; without this test the branch
    // would hang from every cell of the row.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    TNode *node = NodeOf(parent);
    return node ? static_cast<int>(node->Children.size()) : 0;
}

int TNavigatorModel::columnCount(const QModelIndex &) const
{
    return m_kind == TKind::Navigator ? 6 : 3;
}

QVariant TNavigatorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const NavigatorNode &node = NodeOf(index)->Record;
    const int column = index.column();
    switch (role) {
    case NodeKindRole:
        return static_cast<int>(node.Kind);
    case NodeItemRole:
        // The pointer travels as a quintptr; NodeOfIndex() reads it back with the same type, so
        // both must change together.
        return QVariant::fromValue(reinterpret_cast<quintptr>(node.Item));
    case Qt::DisplayRole:
    case Qt::EditRole:
        return NavigatorText(m_project, node, column, m_project.GetOnline());
    case Qt::DecorationRole:
        if (column == 0)
            return TNavigatorImages::NodeImage(node);
        // Column 1 warns about the address; column 3 shows updates on the project row and an
        // unsupported build on a module's row.
        if (column == 1 && node.Module() && HasAddressWarning(m_project, *node.Module()))
            return TNavigatorImages::NavigationImage(2);
        if (column == 3 && node.Project() && ProjectHasFirmwareUpdates(m_project))
            return TNavigatorImages::NavigationImage(10);
        if (column == 3 && node.Module() && !IsModuleBuildSupported(*node.Module()))
            return TNavigatorImages::NavigationImage(9);
        return {};
    case Qt::ToolTipRole: {
        if (m_kind != TKind::Navigator)
            return {};
        const QString hint = NavigatorHint(m_project, node, column);
        // No hint is returned as an empty variant and not as an empty string, so callers can tell
        // that there is none.
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case Qt::ForegroundRole:
        if (node.Kind == nkChannel && column == 2)
            return QColor(128, 128, 128);
        return {};
    case Qt::FontRole:
        if (node.Kind == nkChannel && column == 2 && node.Channel()->IsActive()) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (m_kind == TKind::Navigator) {
            static constexpr Qt::Alignment Alignments[6] = {Qt::AlignLeft,   Qt::AlignRight, Qt::AlignHCenter,
                                                             Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft};
            // index() refuses columns past 5, which keeps this lookup within the table.
            return QVariant::fromValue(Alignments[column] | Qt::AlignVCenter);
        }
        return {};
    case Qt::SizeHintRole:
        // Fixes only the row height; the negative width leaves the width open.
        return QSize(-1, 18);
    default:
        return {};
    }
}

QVariant TNavigatorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (m_kind == TKind::Detector) {
        static const char *const Captions[3] = {QT_TRANSLATE_NOOP("TMainForm", "Nom"),
                                                QT_TRANSLATE_NOOP("TMainForm", "Canal"),
                                                QT_TRANSLATE_NOOP("TMainForm", "Adr.")};
        // The detector's header answers for the captions alone; other roles fall back to the
        // view's defaults.
        if (role == Qt::DisplayRole && section >= 0 && section < 3)
            return Tr(Captions[section]);
        return {};
    }
    static const char *const Captions[6] = {
        QT_TRANSLATE_NOOP("TMainForm", "Nom"),   QT_TRANSLATE_NOOP("TMainForm", "Adr"),
        QT_TRANSLATE_NOOP("TMainForm", "Type"),  QT_TRANSLATE_NOOP("TMainForm", "Build"),
        QT_TRANSLATE_NOOP("TMainForm", "Numéro de série"), QT_TRANSLATE_NOOP("TMainForm", "G")};
    if (section < 0 || section >= 6)
        return {};
    // Section 1 takes the caption set with SetAddressCaption() instead of the one in the table.
    if (role == Qt::DisplayRole)
        return section == 1 ? m_addressCaption : Tr(Captions[section]);
    if (role == Qt::ToolTipRole && section == 5)
        return Tr(QT_TRANSLATE_NOOP("TMainForm", "Groupe"));
    if (role == Qt::TextAlignmentRole) {
        static constexpr Qt::Alignment Alignments[6] = {Qt::AlignLeft,    Qt::AlignRight,   Qt::AlignHCenter,
                                                         Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft};
        return QVariant::fromValue(Alignments[section] | Qt::AlignVCenter);
    }
    return {};
}

// In the navigator everything but the project node can be dragged and dropped on. Only column 0
// can be edited, and a channel also needs the option coCanEditName.
Qt::ItemFlags TNavigatorModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const NavigatorNode &node = NodeOf(index)->Record;
    if (m_kind == TKind::Navigator) {
        if (node.Kind != nkProject)
            flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        if (index.column() == 0 &&
            (node.Kind == nkModule || (node.Kind == nkChannel && node.Channel()->GetOptions().Contains(coCanEditName))))
            flags |= Qt::ItemIsEditable;
    } else if (index.column() == 0) {
        // Only the name column renames: the others show the channel number
        // and the address, which are no captions.
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

// The model keeps no text itself: OnRename passes the name on, and the views then read the caption
// afresh from the object.
bool TNavigatorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Asks flags() again, so a name that the view would not let the user edit cannot be set from
    // code either.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const NavigatorNode node = NodeOf(index)->Record;
    if (OnRename)
        OnRename(node, value.toString());
    // The whole row is announced, not just the edited cell.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}

QStringList TNavigatorModel::mimeTypes() const
{
    return {QLatin1String(NodeMimeType)};
}

QMimeData *TNavigatorModel::mimeData(const QModelIndexList &indexes) const
{
    // The drop reads the navigator's selection, not the data dragged.
    auto *data = new QMimeData;
    // Carries only the number of dragged indexes; the type is what marks the drag as one of the
    // navigator's.
    data->setData(QLatin1String(NodeMimeType), QByteArray::number(indexes.size()));
    return data;
}

Qt::DropActions TNavigatorModel::supportedDropActions() const
{
    // Both actions are offered so that a drop can arrive as a copy or as a plain move; the drop
    // handling tells them apart by the action it is given.
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions TNavigatorModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

// ---------------------------------------------------------------------------
// TNavigatorProxy

TNavigatorProxy::TNavigatorProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Keeps order and filter up to date as rows are added or change.
    setDynamicSortFilter(true);
    // With recursive filtering, a module on a hidden layer would come back as soon as one of its
    // channels was accepted. Off, hiding a module hides its channels too.
    setRecursiveFilteringEnabled(false);
}

// Channels are judged by the disabled option only and modules by their layer; the project row is
// always visible.
bool TNavigatorProxy::IsNodeVisible(const NavigatorNode &node) const
{
    if (const TChannel *channel = node.Channel())
        return !(m_hideDisabledChannels && channel->GetDisabled());
    if (const TModule *module = node.Module()) {
        auto *model = qobject_cast<TNavigatorModel *>(sourceModel());
        if (!model)
            return true;
        const TLayers &layers = model->Project().Layers();
        const int layer = module->GetLayer();
        // A layer number outside the project's list does not hide the module: with four layers, a
        // module on layer 5 stays visible.
        return layer < 0 || layer >= layers.GetCount() || layers.GetItem(layer)->GetVisible();
    }
    return true;
}

bool TNavigatorProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return IsNodeVisible(NodeOfIndex(sourceModel()->index(sourceRow, 0, sourceParent)));
}

bool TNavigatorProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const NavigatorNode a = NodeOfIndex(left);
    const NavigatorNode b = NodeOfIndex(right);
    // False in both directions means equal, so rows of different kinds are left in the order they
    // have.
    if (a.Kind != b.Kind)
        return false;
    if (a.Module())
        return CompareModules(*a.Module(), *b.Module(), sortColumn(), sortOrder()) < 0;
    if (a.Channel())
        return CompareChannels(*a.Channel(), *b.Channel(), sortColumn()) < 0;
    return false;
}
