#pragma once

// The item models of the navigator tree and of the detector tree. Both hold
// NavigatorNode records (the project root, modules, channels) that refer to
// the project's objects without owning them. The navigator shows the project
// node with its modules and their channels (but the hub) in six columns,
// behind TNavigatorProxy, which sorts and filters; the detector lists the
// modules and channels found by operating them, in the order they came, in
// three columns. Texts, images, hints and colours come from one set of
// routines shared by both.

#include "app/project/NavigatorNode.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TBrindo;
class TChannel;
class TModule;
class TProject;

// Roles every index of both models answers, also through a proxy.
enum TNavigatorRole : int {
    NodeKindRole = Qt::UserRole + 1, // TNavigatorNodeKind
    NodeItemRole,                    // the item as quintptr
};

// The record behind an index of either model or of a proxy over one; a
// project record without item for an invalid index.
NavigatorNode NodeOfIndex(const QModelIndex &index);

// The text of a node in a column of the shared text table; Online shows the
// channels' state texts.
QString NavigatorText(const TProject &project, const NavigatorNode &node, int column, bool online);
// The navigator's tool-tip hint of a cell; empty for none.
QString NavigatorHint(const TBrindo &engine, const NavigatorNode &node, int column);

// Sort order of two module (channel) nodes by a column, negative, zero or
// positive. A module whose main address is 0xFF comes first in either order:
// the result carries the order so that sorting descending cancels it out.
int CompareModules(const TModule &a, const TModule &b, int column, Qt::SortOrder order);
int CompareChannels(const TChannel &a, const TChannel &b, int column);

// What the navigator learns of the firmware catalogue: whether it is loaded,
// and the release notes of the builds newer than a module's that have notes,
// oldest first. Installed by the firmware catalogue; until then the catalogue
// counts as not loaded.
struct TFirmwareNotes
{
    std::function<bool()> IsLoaded;
    std::function<QStringList(const TModule &module)> NewerBuildNotes;
};
// Installs Notes and returns those it replaces.
TFirmwareNotes SetFirmwareNotes(TFirmwareNotes notes);

// The pictures of the trees: the node images (with their overlay), the
// navigation images (2 address warning, 9 build not known, 10 firmware
// updates) and the options images of the indicators, from the picture hooks
// of ImageLookups.h. Where no hook gives a picture, simple painted pictures
// stand in.
class TNavigatorImages
{
public:
    static QIcon NodeImage(const NavigatorNode &node);
    static QIcon NavigationImage(int index);
    static QIcon OptionsImage(int index);
    // Width of an options image, for the spacing of the indicators.
    static constexpr int OptionsImageWidth = 16;
};

class TNavigatorModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum class TKind { Navigator, Detector };

    TNavigatorModel(TProject &project, TKind kind, QObject *parent = nullptr);
    ~TNavigatorModel() override;

    TKind Kind() const { return m_kind; }
    TProject &Project() const { return m_project; }

    // Navigator: empties the tree, then holds the project node alone.
    void ResetToProject();
    void Clear();
    // Navigator: a module node under the project node with the module's
    // channels but the hub. Detector: a top-level module node.
    QModelIndex AddModule(TModule *module);
    // Detector: a channel node under the module's node.
    QModelIndex AddChannel(const QModelIndex &moduleIndex, TChannel *channel);
    // Every module node of Module goes, with its channels.
    void RemoveModule(const TModule *module);
    // The first node of the item in tree order; invalid when none.
    QModelIndex FindModule(const TModule *module) const;
    QModelIndex FindChannel(const TChannel *channel) const;
    QModelIndex ProjectIndex() const;
    // Every cell changed (repaint).
    void Refresh();
    // Column 1's caption of the navigator ("Adr", or the notation's).
    void SetAddressCaption(const QString &caption);

    // Stores an edited text (column 0, or any editable column).
    std::function<void(const NavigatorNode &node, const QString &text)> OnRename;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

private:
    struct TNode;
    TNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(TNode *node, int column = 0) const;
    QModelIndex Find(const std::function<bool(const NavigatorNode &)> &match) const;

    TProject &m_project;
    TKind m_kind;
    std::unique_ptr<TNode> m_root; // invisible
    QString m_addressCaption;
};

// Sorting and the node filter of the navigator.
class TNavigatorProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TNavigatorProxy(QObject *parent = nullptr);

    // Hide disabled channels (those whose address is 0xFF).
    void SetHideDisabledChannels(bool value) { m_hideDisabledChannels = value; }
    bool GetHideDisabledChannels() const { return m_hideDisabledChannels; }
    // Whether the filter shows the node.
    bool IsNodeVisible(const NavigatorNode &node) const;
    // Applies the filter again to every node.
    void Refilter() { invalidateFilter(); }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool m_hideDisabledChannels = true;
};
