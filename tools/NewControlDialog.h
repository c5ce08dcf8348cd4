#pragma once

// "Piloter": operates the channels of one module live. The left side lists
// the module's operable channels as tiles to tick; the right side shows the
// operation panels that the ticked channels support, one per kind of
// operation, in the order the channels were ticked. The window is modeless
// and stays on top; its title and label follow the module's name and
// address; it closes by itself when its module leaves the project.

#include "core/Channel.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TBaseOperationDialog;
class TBrindo;
class TControlDialogChannel;
class TModule;
struct TModuleLink;
struct TProjectLink;

class TNewControlDialog : public QWidget
{
    Q_OBJECT
public:
    TNewControlDialog(QWidget *owner, TModule &module);
    ~TNewControlDialog() override;

    // The selection becomes the given channels of this module that have a
    // tile, in the given order; with any, "Montrer seulement les canaux
    // sélectionnés" is ticked, shown and applied. Called before showing.
    void SetSelectedChannels(const std::vector<TChannel *> &channels);

    // Whether the window lists Channel (and so can operate it).
    static bool CanOperateChannel(const TChannel &channel);
    // Whether the window has anything to operate on Module.
    static bool CanOperateModule(const TModule &module);
    // The operation keys Channel contributes: those of the operation
    // interfaces it offers (a hub: that its module offers), in table order,
    // then the key of its class when it has one.
    static QStringList OperationKeys(const TChannel &channel);

    // The module operated; null once it left the project.
    TModule *Module() const { return m_module; }
    const TChannelArray &SelectedChannels() const { return m_selection; }
    // Key i belongs to panel i of the operation stack.
    const QStringList &Keys() const { return m_keys; }
    const std::vector<TBaseOperationDialog *> &Panels() const { return m_panels; }
    TBaseOperationDialog *Panel(const QString &key) const;
    const std::vector<TControlDialogChannel *> &Tiles() const { return m_tiles; }
    TControlDialogChannel *Tile(const TChannel *channel) const;

    // Fired from the destructor.
    std::function<void(TNewControlDialog *sender)> OnDestroyed;

    QLabel *lblModuleName = nullptr;
    QLabel *lblModuleType = nullptr;
    QScrollArea *frameBarChannels = nullptr;
    QLabel *pnlNumChannelsSelected = nullptr;
    QCheckBox *chkShowOnlySelectedChannels = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnDeselectAll = nullptr;
    QWidget *pnlHasChannels = nullptr;
    QScrollArea *frameBarOperations = nullptr;
    QLabel *pnlNoChannels = nullptr;

    // The height of a tile in view and the widths of the tiles with and
    // without room for a scroll bar (tile, inner panel).
    static constexpr int TileHeight = 50;
    static constexpr int TileStep = 53;
    static constexpr int NarrowTileWidth = 177, NarrowInnerWidth = 167;
    static constexpr int WideTileWidth = 194, WideInnerWidth = 184;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // Shows the module's address and name of now in the title and the label.
    void ShowModule();
    void ChannelChange(TControlDialogChannel *tile);
    void btnSelectAllClick();
    void btnDeselectAllClick();
    void ShowCount();
    void ApplyFilter();
    void SetTileWidths();
    void RebuildOperations();
    TBaseOperationDialog *CreatePanel(const QString &key);
    void Operate(TBaseOperationDialog *panel);
    // The module leaves the project: let go of every channel and of the
    // module now, close on the next turn of the event loop.
    void ModuleRemoved();

    TModule *m_module;
    TBrindo *m_engine;
    std::unique_ptr<TProjectLink> m_projectLink;
    std::unique_ptr<TModuleLink> m_moduleLink;
    TChannelArray m_selection;
    QStringList m_keys;
    std::vector<TBaseOperationDialog *> m_panels;
    std::vector<TControlDialogChannel *> m_tiles;
    QVBoxLayout *m_channelStack = nullptr;
    QVBoxLayout *m_operationStack = nullptr;
    bool m_shown = false;
    bool m_operating = false;
};

// Installs the window into the main window's hooks (app/dialogs/LiveControlHook.h).
void InstallLiveControl();
