#pragma once

// The editor of the LCD wall panel XLC1: eight text pages of two lines of 16
// characters, each page with its four buttons (page p holds buttons 4p to
// 4p + 3), edited one page at a time; the button backlights; the LED and
// backlight intensities with the day and night backlight levels; language,
// clock, battery and long-press options; the LED feedback, the energy
// counters the panel shows and the programs.
//
// The page on screen is stored into the model before another page is shown,
// when the "LCD" tab is left and when the form saves. Backlight switches
// reach the buttons at once; everything else when the form closes.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;
class QTimeEdit;
class QTreeView;
class TEnergyCountersFrame;
class TLedFeedbackFrame;
class TXLC1;

class TConfigFormXLC1 : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int ButtonsPerPage = 4;
    static constexpr int BacklightOnPicture = 4;
    static constexpr int BacklightOffPicture = 5;

    TConfigFormXLC1(QWidget *owner, TModule *module);

    TXLC1 &Panel() const { return *m_panel; }
    int CurrentPage() const { return m_page; }
    void UpdateActions() override;

    void ShowPage(int page);
    void StorePage(int page);
    void GoToPage(int page);
    void NextPage();
    void PreviousPage();
    void btnPreviousPageClick() { PreviousPage(); }
    void btnNextPageClick() { NextPage(); }
    void pctrlConfigurationChanging(int leaving);

    // The backlight list: the button's full caption, and the upper-case
    // word of its backlight with picture 4 (on) or 5 (off).
    QString VTBGetText(int row, int column) const;
    int VTBGetImageIndexEx(int row, int column) const;
    void actToggleBacklightExecute();
    void actBacklightsOnExecute();
    void actBacklightsOffExecute();

    QTabWidget *pctrlConfiguration = nullptr;
    QWidget *tsLcd = nullptr;
    std::array<QLabel *, ButtonsPerPage> lblButton{};
    std::array<QLineEdit *, ButtonsPerPage> txtButton{};
    std::array<QComboBox *, ButtonsPerPage> cbResponseTime{};
    QLineEdit *txtLine1 = nullptr;
    QLineEdit *txtLine2 = nullptr;
    QCheckBox *chkPageVisible = nullptr;
    QCheckBox *chkShowClock = nullptr;
    QCheckBox *chkAutoReturn = nullptr;
    QPushButton *btnPreviousPage = nullptr;
    QPushButton *btnNextPage = nullptr;
    QLabel *lblPage = nullptr;
    TLedFeedbackFrame *LedFeedback = nullptr;
    QTreeView *VTB = nullptr;
    QAction *actBacklightsOn = nullptr;
    QAction *actBacklightsOff = nullptr;
    QAction *actToggleBacklight = nullptr;
    QSpinBox *txtBacklightIntensity = nullptr;
    QTimeEdit *txtDayTime = nullptr;
    QSpinBox *txtDayValue = nullptr;
    QTimeEdit *txtNightTime = nullptr;
    QSpinBox *txtNightValue = nullptr;
    QCheckBox *chkBatteryWarning = nullptr;
    QComboBox *cbLanguage = nullptr;
    QCheckBox *chkMasterClock = nullptr;
    QComboBox *cbLongPressedDelay = nullptr;
    QSpinBox *txtLedIntensity = nullptr;
    TEnergyCountersFrame *EnergyCounters = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    void RepaintBacklights();

    TXLC1 *m_panel;
    int m_page = 0;
    int m_shownTab = 0;
    // The settings and the page on screen as loaded: what the user did not
    // change is kept as read (a 16-character name, an erased text line).
    TShownValues m_shown;
    TShownValues m_pageShown;
};
