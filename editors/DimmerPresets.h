#pragma once

// The multi-level presets of a variable-dimmer channel: the levels (0-100 %)
// that the multi-level dimmer action steps through, a series that ends at the
// first 255. TMultiStepDimmerFrame edits the list of one channel; it asks for
// one level with TPercentageDialog and builds a whole series with the preset
// assistant TDimmerPresetsDialog, whose arithmetic is GeneratePresets.

#include "editors/ConfigForm.h"

#include <QDialog>

#include <array>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TVariableDimmer;

// The assistant's series. Kind 0 rises from Min to Max, kind 1 falls, kind 2
// rises and falls again (toggle). Steps is the number of levels (held to
// 1..13); the step between levels is Floor((Max - Min) / d), d = Steps - 1 for
// kinds 0 and 1 and (Steps - 1) div 2 for kind 2, and 0 when d is 0. Every
// level is kept within 0..100; entries past Steps are 255.
using TPresetSeries = std::array<int, 13>;
TPresetSeries GeneratePresets(int kind, int steps, int max, int min);

// The five level pictures (0 %, 25 %, 50 %, 75 %, 100 %): picture Level div 25.
QIcon PresetLevelIcon(int level);

class TPercentageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TPercentageDialog(QWidget *owner = nullptr);

    int Value() const;
    void SetValue(int value);

    QSpinBox *txtPercentage = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void btnOKClick();
};

class TDimmerPresetsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TDimmerPresetsDialog(QWidget *owner = nullptr);

    // Entry I (0..12) of the series last generated.
    int Presets(int index) const { return m_presets.at(static_cast<size_t>(index)); }
    // Kind of the chosen radio button: 0 rising, 1 dropping, 2 toggle.
    int Kind() const;
    // Generates from the controls, fills the list and shows the kind's preview.
    void DoChange();

    QSpinBox *txtMax = nullptr;
    QSpinBox *txtMin = nullptr;
    QSpinBox *txtNumSteps = nullptr;
    QRadioButton *chkRising = nullptr;
    QRadioButton *chkDropping = nullptr;
    QRadioButton *chkToggle = nullptr;
    QLabel *imgPreview = nullptr;
    QTreeWidget *lstPresets = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TPresetSeries m_presets{};
};

class TMultiStepDimmerFrame : public TConfigPart
{
    Q_OBJECT

public:
    explicit TMultiStepDimmerFrame(QWidget *parent = nullptr);

    TVariableDimmer *ActiveChannel = nullptr;

    void LoadFromModule() override;
    void SaveToModule() override;
    void UpdateActions() override;
    // Rebuilds the list from the channel.
    void ListPresets();

    // The level rows before the fixed "0%" row.
    int LevelRowCount() const;
    // The levels the list shows, the fixed row included.
    std::vector<int> ListedLevels() const;

    void btnAddClick();
    void btnReplaceClick();
    void btnRemoveClick();
    void btnClearClick();
    void btnResetClick();
    void btnGenerateClick();
    void lstPresetsDblClick();

    QTreeWidget *lstPresets = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnReset = nullptr;
    QPushButton *btnGenerate = nullptr;

private:
    void AddLevelRow(int level);
    void AddFixedRow();
    static void ShowLevel(QTreeWidgetItem &row, int level);
    int SelectedLevel() const;

    // The levels as listed once loaded: a list left as it was keeps the
    // stored presets as they are (those after an empty one included).
    std::vector<int> m_loadedLevels;
};
