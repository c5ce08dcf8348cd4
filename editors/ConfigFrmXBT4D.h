#pragma once

// The editor of the push-button panel with display XBT4D: the four LCD
// lines, the button names and response times, the twenty timer steps that
// press buttons at set times (TTimerStepDialog edits one), the backlight and
// contrast levels with the two backlight switch times, and the master-clock
// role. Changing tabs saves the dialog into the module and loads it back, so
// that every tab shows the current names.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

#include <QDialog>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class TTimerStep;
class TXBT4D;

class TTimerStepDialog : public QDialog
{
    Q_OBJECT

public:
    // Module: the panel whose buttons the step presses.
    TTimerStepDialog(QWidget *owner, TXBT4D &module);

    void LoadStep(const TTimerStep &step);
    void SaveStep(TTimerStep &step) const;

    QComboBox *cbSchedule = nullptr;
    QTimeEdit *txtTime = nullptr;
    QListWidget *lstButtons = nullptr;

private:
    TXBT4D &m_module;
};

class TConfigFormXBT4D : public TConfigForm
{
    Q_OBJECT

public:
    static constexpr int ButtonCount = 8;

    TConfigFormXBT4D(QWidget *owner, TModule *module);

    TXBT4D &Panel() const { return *m_panel; }
    void UpdateActions() override;

    // A blank after every sixth character (not after a first one or a blank).
    static QString WrapHeader(const QString &caption);

    void actEditTimerExecute();
    void actResetTimerExecute();
    void actResetTimersExecute();
    void trackContrastChange();

    QTabWidget *pcMain = nullptr;
    std::array<QLineEdit *, 4> txtLcdLine{};
    std::array<QLineEdit *, ButtonCount> txtPushbutton{};
    std::array<QComboBox *, ButtonCount> cbResponseTime{};
    QTreeWidget *VTT = nullptr;
    QAction *actEditTimer = nullptr;
    QAction *actResetTimer = nullptr;
    QAction *actResetTimers = nullptr;
    std::array<QCheckBox *, ButtonCount> chkTimer{};
    QCheckBox *chkLcdBacklightTimersEnabled = nullptr;
    QComboBox *cbLcdBacklightTimer1 = nullptr;
    QComboBox *cbLcdBacklightTimer2 = nullptr;
    QSpinBox *txtLcdBacklightTimer1 = nullptr;
    QSpinBox *txtLcdBacklightTimer2 = nullptr;
    QComboBox *cbLcdBacklight = nullptr;
    QSlider *trackContrast = nullptr;
    QLabel *lblContrastValue = nullptr;
    QComboBox *cbBacklight = nullptr;
    QCheckBox *chkMasterClock = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    void BuildTimerList();
    void RepaintTimerList();
    void UpdateButtonHeaders();
    int SelectedTimer() const;

    TXBT4D *m_panel;
    // The LCD lines as loaded: a line is written back only once edited.
    TShownValues m_shown;
};
