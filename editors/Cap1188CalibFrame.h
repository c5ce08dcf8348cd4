#pragma once

// The raw tuning bytes of a panel's capacitive touch controller, for
// developers: the seven key thresholds and the three packed setting bytes,
// each field on its own control, each setting byte shown in hexadecimal and
// in binary. "Apply" stores the controls, re-encodes the module and writes
// the change at once (online; offline it only stores). Closing the form
// does not store the controls.

#include "editors/ConfigForm.h"

#include <array>
#include <initializer_list>
#include <cstdint>

class ICapParameters;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TCapParameters;

class TCap1188CalibFrame : public TConfigPart
{
    Q_OBJECT

public:
    static constexpr int ThresholdCount = 7;
    static constexpr int ParameterCount = 3;
    static constexpr int FieldCount = 12;

    // One packed field of a setting byte: Byte 0-2 (Parameter1..3), its
    // lowest bit and width; a one-bit field without labels is a check box.
    struct TBitField
    {
        int Byte;
        int Shift;
        int Width;
        const char *Name;
        const char *Caption;
        std::initializer_list<const char *> Labels;
    };
    static const std::array<TBitField, FieldCount> &BitFields();

    explicit TCap1188CalibFrame(QWidget *parent = nullptr);

    // Raises "Module does not support ICapParameters" without the interface.
    void ModuleAssigned() override;
    void LoadFromModule() override;
    // The controls into the module's parameter set: thresholds, then each
    // setting byte rebuilt from zero; the labels follow.
    void StoreControls();
    void thresholdChange(int index);
    void btnApplyClick();

    std::array<QSpinBox *, ThresholdCount> txtThreshold{};
    // Per bit field, in BitFields order: a combo box or a check box.
    std::array<QWidget *, FieldCount> FieldControls{};
    std::array<QLabel *, ParameterCount> lblHex{};
    std::array<QLabel *, ParameterCount> lblBinary{};
    QPushButton *btnApply = nullptr;

private:
    void ShowByteLabels(const TCapParameters &parameters);

    ICapParameters *m_parameters = nullptr;
};
