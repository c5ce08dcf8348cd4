#pragma once

// The editors of the OLED glass panels (XGL4D, XGL4H, XGL4E, XGL4E_2):
// TConfigFormOLED for the first layout (builds up to 4944), TConfigFormOLED_V2
// above. The panel shows eight display pages of four keys; page p holds the
// push buttons 4p .. 4p+3. The editor shows one page at a time (names,
// response times, backlights, the page's picture), the panel's display
// settings, and hosts the thermostat, touch, remote sensor, energy counter
// and program parts.
//
// The page controls always show the current page: every way out of it (a
// page change, load, save, leaving the tab) stores the page first.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include <array>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TButtonModeFrame;
class TCap1188CalibFrame;
class TCap1188SensFrame;
class TEnergyCountersFrame;
class TLedFeedbackFrame;
class TOledGlassPanel;
class TOledGlassPanel_V2;
class TOledPage;
class TRemoteAnalogSensorFrame;
class TRemoteSensorFrame;
class TTempSensorPresetFrame;
class TTemperatureAdvancedFrame;
class TTemperatureAlarmV1Frame;
class TTemperatureAlarmV2Frame;
class TTemperatureLocalControlFrame;

class TConfigFormOLED : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int KeysPerPage = 4;

    // Which list of the sensor and counter parts reported a change.
    enum class TPageList { EnergyCounters, RemoteSensors, RemoteAnalogSensors };
    // The change kinds those parts report (1 and 2: Index is the list
    // position before the move).
    enum { lcHidden = 0, lcMovedUp = 1, lcMovedDown = 2, lcShownOrRenamed = 3 };

    TConfigFormOLED(QWidget *owner, TModule *module);

    TOledGlassPanel &Panel() const { return *m_panel; }
    int CurrentPage() const { return m_page; }
    TOledPage &Page() const;

    // The page model into the page controls, and back.
    virtual void ShowPage();
    virtual void StorePage();

    void actPreviousPageExecute();
    void actNextPageExecute();
    void actEnableAllBacklightsExecute();
    void actDisableAllBacklightsExecute();
    void BrowseBitmapClick();
    void EditBitmapClick();
    void SaveBitmapClick();
    virtual void OnResponseTimeChange(int key);
    void UpdateActions() override;

    // The page picture as shown.
    void RefreshPicture();

    QTabWidget *pctrlConfiguration = nullptr;
    QTabWidget *pctrlTouchPanel = nullptr;
    QTabWidget *pctrlTemperature = nullptr;
    QWidget *tsTouchPanel = nullptr;
    QWidget *tsGeneral = nullptr;
    QWidget *tsStartPage = nullptr;
    QWidget *tsLighting = nullptr;
    QWidget *tsPreferences = nullptr;
    QWidget *tsNavigation = nullptr;
    QWidget *tsButtonModes = nullptr;
    QWidget *tsTemperature = nullptr;
    QWidget *tsSensors = nullptr;
    QWidget *tsCalibration = nullptr;
    QWidget *tsEnergyCounters = nullptr;
    QWidget *tsAnalogSensors = nullptr;

    // Page controls.
    QLabel *lblPage = nullptr;
    QLabel *lblPageLighting = nullptr;
    std::array<QLabel *, KeysPerPage> lblButton{};
    std::array<QLineEdit *, KeysPerPage> txtButton{};
    std::array<QComboBox *, KeysPerPage> cbResponseTime{};
    std::array<QLabel *, KeysPerPage> imgDualMulti{};
    std::array<QCheckBox *, KeysPerPage> chkLedBacklight{};
    QCheckBox *chkShowPage = nullptr;
    QCheckBox *chkShowMemo = nullptr;
    QLabel *imgMemoHint = nullptr;
    QLabel *lblAssignAddress = nullptr;
    QAction *actPreviousPage = nullptr;
    QAction *actNextPage = nullptr;
    QAction *actEnableAllBacklights = nullptr;
    QAction *actDisableAllBacklights = nullptr;
    QPushButton *btnPreviousPage = nullptr;
    QPushButton *btnNextPage = nullptr;
    QLabel *imgPage = nullptr;
    QPushButton *btnSaveBitmap = nullptr;
    QPushButton *btnEditBitmap = nullptr;
    QPushButton *btnBrowseBitmap = nullptr;
    QComboBox *cbLongPressedDelay = nullptr;

    // Panel settings.
    QRadioButton *radioStartLastPage = nullptr;
    QRadioButton *radioStartFirstPage = nullptr;
    QRadioButton *radioStartEnergy = nullptr;
    QRadioButton *radioStartTemperature = nullptr;
    QLabel *imgStartPageHint = nullptr;
    QSlider *tbBacklightIntensity = nullptr;
    QSlider *tbOledIntensity = nullptr;
    QCheckBox *chkKeyBeep = nullptr;
    QCheckBox *chkShowClockPage = nullptr;
    QCheckBox *chkUseInfrared = nullptr;
    QCheckBox *chkActionOnWake = nullptr;
    QCheckBox *chkGroupScroll = nullptr;
    QComboBox *cbLanguage = nullptr;
    QRadioButton *radioDimScreen = nullptr;
    QRadioButton *radioScreenOff = nullptr;
    QLabel *lblScreensaverTime = nullptr;
    QSpinBox *txtScreensaverTime = nullptr;
    QLabel *lblScreensaverSeconds = nullptr;
    QLabel *lblScreensaverPage = nullptr;
    QComboBox *cbScreensaverPage = nullptr;

    // Parts.
    TButtonModeFrame *ButtonModes = nullptr;
    TLedFeedbackFrame *LedFeedback = nullptr;
    TCap1188SensFrame *Sensitivity = nullptr;
    TTempSensorPresetFrame *TemperaturePresets = nullptr;
    TTemperatureAlarmV1Frame *TemperatureAlarmV1 = nullptr;
    TTemperatureAlarmV2Frame *TemperatureAlarmV2 = nullptr;
    TTemperatureAdvancedFrame *TemperatureAdvanced = nullptr;
    TTemperatureLocalControlFrame *TemperatureLocalControl = nullptr;
    TCap1188CalibFrame *Calibration = nullptr;
    TRemoteSensorFrame *RemoteSensors = nullptr;
    TEnergyCountersFrame *EnergyCounters = nullptr;
    // Second form only.
    TRemoteAnalogSensorFrame *RemoteAnalogSensors = nullptr;

protected:
    // Second: the second form's layout.
    TConfigFormOLED(QWidget *owner, TModule *module, bool second);

    bool CanClose() override;
    void LoadFromModule() override;
    void SaveToModule() override;

    bool IsSecondForm() const { return m_second; }
    // The keys of the current page (push buttons 4p .. 4p+3).
    TChannel *Key(int index) const;
    // A remote temperature sensor is listed or the own sensor page is shown.
    bool HasTemperaturePage() const;
    // The checked start page: 0 last visited .. 3 temperature; -1 none.
    int CheckedStartPage() const;
    void SetStartPage(int value);
    // A start page the panel cannot show: the energy counters with none
    // assigned, the temperature with no temperature page.
    enum class TStartPageProblem { None, NoEnergyCounter, NoTemperaturePage };
    TStartPageProblem StartPageProblem() const;

    // What the two forms do differently.
    virtual void LoadPictureFile(const QString &fileName);
    virtual void TabLeft(QTabWidget *pages, int previous);

    // The panel-wide controls as loaded: a stored value a control cannot
    // show stays as read until the user moves that control.
    TShownValues m_shown;

private:
    void BuildTouchPanel();
    void BuildTemperature();
    void TabChanged(QTabWidget *pages, int index);

    TOledGlassPanel *m_panel;
    bool m_second;
    int m_page = 0;
    // Whether the panel had temperature pages when loaded: the module's flag
    // follows the sensor lists only once they changed.
    bool m_loadedTemperaturePage = false;
    // The response time of each key of the page as last shown or stored.
    std::array<int, KeysPerPage> m_syncedResponseTimes{-1, -1, -1, -1};
    TStartPageProblem m_loadedStartPageProblem = TStartPageProblem::None;
    // The current tab of each page control, to know which one was left.
    std::vector<std::pair<QTabWidget *, int>> m_currentTabs;
};

class TConfigFormOLED_V2 : public TConfigFormOLED
{
    Q_OBJECT

public:
    TConfigFormOLED_V2(QWidget *owner, TModule *module);

    TOledGlassPanel_V2 &PanelV2() const { return *m_panelV2; }

    void ShowPage() override;
    void StorePage() override;
    void OnResponseTimeChange(int key) override;
    void UpdateActions() override;
    void chkDimScreenClick();

    // The screensaver pages offered: their codes in list order.
    const std::vector<int> &ScreensaverCodes() const { return m_screensaverCodes; }
    int SelectedScreensaverCode() const;
    // Selects the first item with Code, else item 0.
    void SelectScreensaverCode(int code);
    void RebuildScreensaverPages();
    // A sensor or counter part changed its list: the choice is kept (or
    // follows its entry when that moved), else the start page is chosen.
    void OnListChanged(TPageList list, int kind, int index);

    // The picture numbers of the mode pictures (image list ilOptions).
    static constexpr int ClaimedPicture = 47;
    static constexpr int DualModePicture = 43;
    static constexpr int MultiModePicture = 44;
    // The picture shown beside key Index (-1: none).
    int ModePicture(int index) const { return m_modePictures.at(static_cast<size_t>(index)); }

protected:
    void LoadFromModule() override;
    void SaveToModule() override;
    void LoadPictureFile(const QString &fileName) override;
    void TabLeft(QTabWidget *pages, int previous) override;

private:
    TOledGlassPanel_V2 *m_panelV2;
    std::vector<int> m_screensaverCodes;
    std::array<int, KeysPerPage> m_modePictures{-1, -1, -1, -1};
    bool m_loadedAnalogPages = false;
    // The screensaver page selected when loaded (the lists are rebuilt as
    // sensors come and go, so the code counts, not the list position).
    int m_loadedScreensaverCode = -1;
};
