#pragma once

// The editor of the edge-lit panel with OLED display. The panel shows up to
// eight pages of four touch buttons each; two pages share one bus address
// (pages 2k and 2k + 1 use address slot k). Besides the pages (picture,
// names, response times, visibility, memo) it edits the display
// preferences, the screensaver with its page and the start-up page, the
// edge lighting (palette, ambient colours, page-wise feedback colours,
// feedback behaviour, the colour timer and which lights stay on during the
// screensaver), the touch sensitivity, the thermostat parts and the
// programs.
//
// "Ouvrir l'éditeur bitmap" edits the shown page's picture in the edge-lit
// page editor; the page takes the edited picture only on OK.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TButtonModeFrame;
class TCap1188AdvSensFrame;
class TColorPaletteFrame;
class TEnergyCountersFrame;
class TEdgeLitScreensaverStartupPageHelper;
class THintImageFrame;
class TLedAmbientColorFrame;
class TLedFeedbackColorFrame;
class TLedFeedbackFrame;
class TRemoteAnalogSensorFrame;
class TRemoteSensorFrame;
class TTempSensorPresetFrame;
class TTemperatureAdvancedFrame;
class TTemperatureAlarmV2Frame;
class TTemperatureLocalControlFrame;
class TXEG4D;

class TConfigFormXEG4D : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int PageCount = 8;
    static constexpr int PictureSize = 128;

    TConfigFormXEG4D(QWidget *owner, TModule *module);
    ~TConfigFormXEG4D() override;

    TXEG4D &Panel() const { return *m_panel; }
    int PageIdx() const { return m_pageIdx; }
    // Stores the shown page, then shows page Value (clamped to 0..7).
    void SetPageIdx(int value);
    void ShowPage();
    void StorePage();

    // A remote-sensor, energy-counter or remote-analog-sensor list changed
    // (FirstPage: the page code of that list's first item): Kind 1 moved the
    // item at Index up, 2 down; other kinds hid, showed or renamed one. Both
    // page selections follow a moved item's page.
    void PageListChanged(int firstPage, int kind, int index);
    // The codes of the two page combos as selected.
    int SelectedScreensaverPage() const;
    int SelectedStartupPage() const;

    void btnOpenEditorClick();
    void btnOpenFileClick();
    void btnSaveBitmapClick();
    void chkScreensaverOnlyClick();

    QTabWidget *pageControl = nullptr;
    QTabWidget *pcTouch = nullptr;
    QTabWidget *pcLeds = nullptr;
    QTabWidget *pcTemperature = nullptr;
    // "Général"
    QLabel *imgLcd = nullptr;
    QPushButton *btnSaveBitmap = nullptr;
    QPushButton *btnOpenEditor = nullptr;
    QPushButton *btnOpenFile = nullptr;
    std::array<QLineEdit *, 4> txtButtons{};
    std::array<QLabel *, 4> lblNames{};
    std::array<QComboBox *, 4> cbResponseTimes{};
    std::array<QLabel *, 4> imgModes{};
    std::array<QLabel *, 4> lblButtons{};
    QCheckBox *chkShowPage = nullptr;
    QCheckBox *chkShowMemo = nullptr;
    THintImageFrame *hintMemo = nullptr;
    QComboBox *cbLongPressedDelay = nullptr;
    QPushButton *btnPrevious = nullptr;
    QPushButton *btnNext = nullptr;
    QLabel *lblPage = nullptr;
    QLabel *lblUnassigned = nullptr;
    // "Préférences"
    QCheckBox *chkKeyBeep = nullptr;
    QComboBox *cbLanguage = nullptr;
    QCheckBox *chkShowClock = nullptr;
    QCheckBox *chkMenuAccess = nullptr;
    QRadioButton *radioNavigateAll = nullptr;
    QRadioButton *radioNavigateGroup = nullptr;
    THintImageFrame *hintGroupNavigation = nullptr;
    QSlider *trOledIntensity = nullptr;
    // "Economiseur d'écran"
    QSpinBox *spinScreensaverDelay = nullptr;
    QRadioButton *radioDim = nullptr;
    QComboBox *cbScrollingEffect = nullptr;
    QRadioButton *radioScreenOff = nullptr;
    QComboBox *cbScreensaverPage = nullptr;
    QCheckBox *chkOperate = nullptr;
    QComboBox *cbStartupPage = nullptr;
    // LEDs
    QSpinBox *spinLedColorHours = nullptr;
    QSpinBox *spinLedColorMinutes = nullptr;
    QSpinBox *spinLedColorSeconds = nullptr;
    QRadioButton *radioScreensaverAllLights = nullptr;
    QRadioButton *radioScreensaverNoLights = nullptr;
    QCheckBox *chkScreensaverOnly = nullptr;
    std::array<QCheckBox *, 3> chkScreensaverPriorities{};

    TButtonModeFrame *ButtonModes = nullptr;
    TCap1188AdvSensFrame *Sensitivity = nullptr;
    TColorPaletteFrame *Palette = nullptr;
    TLedAmbientColorFrame *AmbientColors = nullptr;
    TLedFeedbackColorFrame *FeedbackColors = nullptr;
    TLedFeedbackFrame *LedFeedback = nullptr;
    TTempSensorPresetFrame *TemperaturePresets = nullptr;
    TTemperatureAlarmV2Frame *TemperatureAlarms = nullptr;
    TTemperatureAdvancedFrame *TemperatureAdvanced = nullptr;
    TTemperatureLocalControlFrame *TemperatureLocalControl = nullptr;
    QWidget *tsSensors = nullptr;
    QWidget *tsEnergyCounters = nullptr;
    QWidget *tsAnalogSensors = nullptr;
    TRemoteSensorFrame *RemoteSensors = nullptr;
    TEnergyCountersFrame *EnergyCounters = nullptr;
    TRemoteAnalogSensorFrame *RemoteAnalogSensors = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    void FillPageCombos(int screensaverCode, int startupCode);
    bool PriorityColorsSupported() const;
    void SetPriorityBoxesEnabled(bool enabled);

    TXEG4D *m_panel;
    int m_pageIdx = 0;
    // The panel-wide controls as loaded: a stored value a control cannot show
    // stays as read until the user moves that control.
    TShownValues m_shown;
    bool m_loadedScreenOff = false;
    // The pages selected when loaded (the lists are rebuilt as sensors come
    // and go, so the code counts, not the list position). A stored code the
    // lists do not offer stays until the user picks another page.
    int m_loadedScreensaverPage = -1;
    int m_loadedStartupPage = -1;
    // The response time of each button of the page as last shown or stored.
    std::array<int, 4> m_syncedResponseTimes{-1, -1, -1, -1};
    std::unique_ptr<TEdgeLitScreensaverStartupPageHelper> m_pageList;
};
