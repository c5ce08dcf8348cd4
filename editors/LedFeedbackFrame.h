#pragma once

// The feedback LEDs of a module's keys: per key an indicator of its own
// linked output ("Témoin", with a blinking or steady light for each of three
// blink speeds) or a monitor of channels chosen through actions
// ("Surveillance"), and the module's LED intensity. Key settings go to the
// keys at once; the intensity is loaded and saved with the dialog.

#include "editors/ConfigForm.h"

#include <QDialog>
#include <QPixmap>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class QToolBar;
class QTreeView;
class TChannel;
class TChannelWatch;

class TLedFeedbackDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TLedFeedbackDialog(QWidget *owner = nullptr);

    // Monitoring: optFeedback is not chosen.
    bool GetMonitoring() const;
    void SetMonitoring(bool value);
    // Bit 0 slow, bit 1 fast, bit 2 very fast.
    std::uint8_t GetBlinkMask() const;
    void SetBlinkMask(std::uint8_t value);
    // The blink boxes follow optFeedback.
    void UpdateActions();

    QRadioButton *optFeedback = nullptr;
    QRadioButton *optMonitoring = nullptr;
    QCheckBox *chkSlowBlinking = nullptr;
    QCheckBox *chkFastBlinking = nullptr;
    QCheckBox *chkVeryFastBlinking = nullptr;
    QLabel *lblMonitoring = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

class TLedFeedbackFrame : public TConfigPart
{
    Q_OBJECT

public:
    // The header columns of the three blink speeds.
    static constexpr int SlowColumn = 2;
    static constexpr int FastColumn = 3;
    static constexpr int VeryFastColumn = 4;
    // The last build without the intensity setting.
    static constexpr int LastBuildWithoutIntensity = 4611;

    explicit TLedFeedbackFrame(QWidget *parent = nullptr);
    ~TLedFeedbackFrame() override;

    void ModuleAssigned() override;
    void LoadFromModule() override;
    void SaveToModule() override;
    void UpdateActions() override;
    // Live changes of the module (a status answer) are shown at once.
    void ModuleChanged(TChangeSender) override { Repaint(); }

    const std::vector<TChannel *> &Keys() const { return m_keys; }
    void Repaint();

    void actEditExecute();
    void actApplyToAllExecute();
    void actResetExecute();
    void actResetAllExecute();

    // The blink preview: the counter (0..11) and the header picture (0 or 1)
    // of a speed column for it.
    int BlinkCounter() const { return m_blinkCounter; }
    void BlinkTick();
    static int HeaderPicture(int column, int counter);
    int HeaderPictureShown(int column) const;
    // The preview's pace (100 ms).
    void SetBlinkInterval(int milliseconds);

    QTreeView *VT = nullptr;
    QToolBar *tbQuick = nullptr;
    QAction *actEdit = nullptr;
    QAction *actApplyToAll = nullptr;
    QAction *actResetAll = nullptr;
    QAction *actReset = nullptr;
    QTimer *tmrBlinkPreview = nullptr;
    QSlider *trackbarIntensity = nullptr;
    QWidget *pnlIntensity = nullptr;
    QLabel *imgLedFeedback = nullptr;

private:
    TChannel *SelectedKey() const;
    void ShowHeaderPictures();

    std::vector<TChannel *> m_keys;
    // What the intensity bar showed once loaded: a stored intensity outside
    // its range is written back only once the user moves it.
    int m_loadedIntensity = -1;
    // Live changes of the listed channels repaint the grid.
    std::unique_ptr<TChannelWatch> m_watch;
    QPixmap m_leds[2];
    int m_blinkCounter = 0;
    int m_shownPicture[VeryFastColumn + 1] = {};
};
