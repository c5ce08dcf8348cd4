#pragma once

// The backlight of each key of a module (on or off, written to the keys at
// once) and the module's backlight intensity (loaded and saved with the
// dialog). A module without a backlight intensity cannot be edited here.

#include "editors/ConfigForm.h"

#include <memory>
#include <vector>

class QAction;
class QSlider;
class QToolBar;
class QTreeView;
class TChannel;
class TChannelWatch;

class TBacklightFrame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TBacklightFrame(QWidget *parent = nullptr);
    ~TBacklightFrame() override;

    // Raises for a module without a backlight intensity.
    void ModuleAssigned() override;
    void LoadFromModule() override;
    void SaveToModule() override;
    void UpdateActions() override;
    // Live changes of the module (a status answer) are shown at once.
    void ModuleChanged(TChangeSender) override { Repaint(); }

    const std::vector<TChannel *> &Keys() const { return m_keys; }
    void Repaint();

    void actBacklightsOnExecute();
    void actBacklightsOffExecute();
    void actBacklightToggleExecute();

    QTreeView *VT = nullptr;
    QToolBar *tbQuick = nullptr;
    QAction *actBacklightsOn = nullptr;
    QAction *actBacklightsOff = nullptr;
    QAction *actBacklightToggle = nullptr;
    QSlider *trackbarIntensity = nullptr;

private:
    void SetAll(bool on);

    std::vector<TChannel *> m_keys;
    // What the track bar showed once loaded: a stored intensity below its
    // minimum is written back only once the user moves it.
    int m_loadedIntensity = -1;
    // Live changes of the listed channels repaint the grid.
    std::unique_ptr<TChannelWatch> m_watch;
};
