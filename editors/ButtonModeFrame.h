#pragma once

// The modes of every button of a module as a grid: one row per button with
// its mode and the channel positions the mode uses, and edit, reset and
// reset-all. Changes go to the buttons at once (there is no load or save
// step); OnChange tells the embedding dialog, which refreshes its other parts.

#include "editors/ConfigForm.h"

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QToolBar;
class QTreeView;
class TChannel;
class TChannelWatch;

class TButtonModeFrame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TButtonModeFrame(QWidget *parent = nullptr);
    ~TButtonModeFrame() override;

    void ModuleAssigned() override;
    void UpdateActions() override;
    // Live changes of the module (a status answer) are shown at once.
    void ModuleChanged(TChangeSender) override { Repaint(); }

    // The channel columns: 4 on the glass panel with motion detector, 32 on
    // the edge-lit panel with display, 8 elsewhere.
    int ChannelColumnCount() const { return m_channelColumns; }
    const std::vector<TChannel *> &Buttons() const { return m_buttons; }
    // Rebuilds the rows from the buttons.
    void Repaint();

    void actEditExecute();
    void actResetExecute();
    void actResetAllExecute();

    std::function<void()> OnChange;

    QTreeView *VT = nullptr;
    QToolBar *tbQuick = nullptr;
    QAction *actEdit = nullptr;
    QAction *actReset = nullptr;
    QAction *actResetAll = nullptr;

private:
    TChannel *SelectedButton() const;
    void FireChange();

    std::vector<TChannel *> m_buttons;
    // Live changes of the listed channels repaint the grid.
    std::unique_ptr<TChannelWatch> m_watch;
    int m_channelColumns = 8;
};
