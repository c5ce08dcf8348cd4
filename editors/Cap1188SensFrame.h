#pragma once

// The sensitivity of a panel's capacitive touch controller: three steps
// (minimum, medium, maximum), each one of the panel's presets, written to
// the module at once with "Appliquer" while the project is on the bus.
// After the write the module restarts so that it takes the new settings.

#include "editors/ConfigForm.h"

#include <functional>

class ICapParameters;
class QLabel;
class QPushButton;
class QSlider;

// Writes what changed in Module's image (the memory-transfer dialog, only
// changes) and, once that write finished for the module, restarts it with
// the restart dialog. A cancelled or failed write restarts nothing.
void RunTouchWriteSequence(QWidget *owner, TModule &module);

// The three positions of the sensitivity track bar and the matching preset.
enum TTouchSensitivity { tsMinimum = 0, tsMedium = 1, tsMaximum = 2 };

// The track bar, its labels and the apply button, shared by both parts.
class TTouchSensitivityPart : public TConfigPart
{
    Q_OBJECT

public:
    explicit TTouchSensitivityPart(QWidget *parent = nullptr);

    // Controls only while the module's project is on the bus.
    void UpdateActions() override;
    virtual void btnApplyClick() = 0;

    QLabel *lblTitle = nullptr;
    QLabel *lblExplanation = nullptr;
    QLabel *lblMinimum = nullptr;
    QLabel *lblMedium = nullptr;
    QLabel *lblMaximum = nullptr;
    QSlider *trackbarPresets = nullptr;
    QPushButton *btnApply = nullptr;
    QLabel *lblOffline = nullptr;

protected:
    // The module whose project decides online; the framework's one unless set.
    virtual TModule *TouchModule() const { return Module(); }
};

class TCap1188SensFrame : public TTouchSensitivityPart
{
    Q_OBJECT

public:
    explicit TCap1188SensFrame(QWidget *parent = nullptr);

    // Raises "Module does not support CapParameters" without ICapParameters.
    void ModuleAssigned() override;
    // Minimum preset: 0, maximum preset: 2, anything else leaves the bar.
    void LoadFromModule() override;
    void btnApplyClick() override;

private:
    ICapParameters *m_parameters = nullptr;
};
