#pragma once

// The invertible inputs of a module, each wired normally open ("NO", normal
// use) or normally closed ("NF", inverted). Changes go to the inputs at
// once; an input whose response time is "Désactivé" is greyed and cannot be
// changed until the list is rebuilt after its response time changed.

#include "editors/ConfigForm.h"

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QToolBar;
class QTreeView;
class TChannel;
class TChannelWatch;

class TInvertedFrame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TInvertedFrame(QWidget *parent = nullptr);
    ~TInvertedFrame() override;

    void ModuleAssigned() override;
    void UpdateActions() override;
    // Live changes of the module (a status answer) are shown at once.
    void ModuleChanged(TChangeSender) override { Repaint(); }

    const std::vector<TChannel *> &Inputs() const { return m_inputs; }
    // One row per input; rows of switched-off inputs greyed.
    void RebuildList();
    // Whether row Index can be edited.
    bool IsRowEnabled(int index) const;

    void actNormallyOpenExecute();
    void actNormallyClosedExecute();
    void actInvertExecute();

    QTreeView *VT = nullptr;
    QToolBar *tbQuick = nullptr;
    QAction *actNormallyOpen = nullptr;
    QAction *actNormallyClosed = nullptr;
    QAction *actInvert = nullptr;
    QWidget *pnlWarning = nullptr;
    QLabel *lblWarning = nullptr;

private:
    // The editable inputs of the selected rows.
    std::vector<TChannel *> SelectedInputs() const;
    void Repaint();

    std::vector<TChannel *> m_inputs;
    // Live changes of the listed channels repaint the grid.
    std::unique_ptr<TChannelWatch> m_watch;
};
