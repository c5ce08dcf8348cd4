/*
 * Edits the raw touch parameters of a module: seven thresholds and three setting bytes split into
 * bit fields. The BitFields table drives it all, since the constructor builds one control per
 * entry, LoadFromModule unpacks the bytes into them and StoreControls packs them again.
 * FieldControls has the same order as the table, so both are walked with one index. ModuleAssigned
 * must succeed first, because loading and storing use m_parameters without a check.
 */
#include "editors/Cap1188CalibFrame.h"

#include "app/project/Formatting.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "core/CapParameters.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "editors/Cap1188SensFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int MaxThreshold = 127;
// The setting bytes follow the seven thresholds.
constexpr int FirstParameterByte = TCap1188CalibFrame::ThresholdCount;

// The lowest width bits set: a width of 3 gives 8 - 1 = 7, binary 111.
std::uint8_t FieldMask(int width)
{
    return static_cast<std::uint8_t>((1 << width) - 1);
}

} // namespace

// Each entry gives the setting byte, the lowest bit, the width, the object name, the caption and
// the labels. Gain with 0, 6, 2 is thus the top two bits of Parameter1. No labels means a check
// box. Otherwise the label's position is the value stored, so a field needs two to the power of
// its width labels, in ascending order of value.
const std::array<TCap1188CalibFrame::TBitField, TCap1188CalibFrame::FieldCount> &TCap1188CalibFrame::BitFields()
{
    // Parameter2 bit 0 is no field: it is always written 0.
    static const std::array<TBitField, FieldCount> fields = {{
        {0, 6, 2, "cbGain", "Gain", {"1", "2", "4", "8"}},
        {0, 3, 3, "cbDeltaSense", "Delta sensitivity", {"128x", "64x", "32x", "16x", "8x", "4x", "2x", "1x"}},
        {0, 2, 1, "chkDisDigNoise", "DIS_DIG_NOISE", {}},
        {0, 1, 1, "chkDisAnaNoise", "DIS_ANA_NOISE", {}},
        {0, 0, 1, "chkMaxDurEn", "MAX_DUR_EN", {}},
        {1, 7, 1, "chkDisRfNoise", "DIS_RF_NOISE", {}},
        {1, 3, 4, "cbMaxDur", "MAX_DUR",
         {"560ms", "840ms", "1120ms", "1400ms", "1680ms", "2240ms", "2800ms", "3360ms", "3920ms", "4480ms", "5600ms",
          "6720ms", "7840ms", "8906ms", "10080ms", "11200ms"}},
        {1, 1, 2, "cbCsBnTh", "CS_BN_TH", {"25%", "37.5%", "50%", "62.5%"}},
        {2, 7, 1, "chkMultBlk", "MULT_BLK", {}},
        {2, 4, 3, "cbAverage", "Average", {"1", "2", "4", "8", "16", "32", "64", "128"}},
        {2, 2, 2, "cbSampleTime", "Sample time", {"320µs", "640µs", "1.28ms", "2.56ms"}},
        {2, 0, 2, "cbCycleTime", "Cycle time", {"35ms", "70ms", "105ms", "140ms"}},
    }};
    return fields;
}

TCap1188CalibFrame::TCap1188CalibFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("Cap1188CalibFrame"));
    auto *layout = new QHBoxLayout(this);

    auto *thresholds = new QGroupBox(tr("Thresholds"), this);
    auto *thresholdsForm = new QFormLayout(thresholds);
    for (int i = 0; i < ThresholdCount; ++i) {
        auto *edit = new QSpinBox(thresholds);
        edit->setObjectName(QStringLiteral("txtThreshold%1").arg(i + 1));
        // Wider than the valid range so that a wrong value is told, not eaten.
        edit->setRange(-999, 999);
        txtThreshold[static_cast<size_t>(i)] = edit;
        thresholdsForm->addRow(tr("Button %1").arg(i + 1), edit);
        connect(edit, &QSpinBox::valueChanged, this, [this, i] { ReportExceptions([this, i] { thresholdChange(i); }); });
    }
    layout->addWidget(thresholds);

    auto *settings = new QVBoxLayout;
    // All three groups must exist before the fields are placed, since each field looks up its form
    // by byte number.
    std::array<QFormLayout *, ParameterCount> forms{};
    for (int b = 0; b < ParameterCount; ++b) {
        auto *group = new QGroupBox(QStringLiteral("Parameter%1").arg(b + 1), this);
        auto *form = new QFormLayout(group);
        lblHex[static_cast<size_t>(b)] = new QLabel(group);
        lblHex[static_cast<size_t>(b)]->setObjectName(QStringLiteral("lblHex%1").arg(b + 1));
        lblBinary[static_cast<size_t>(b)] = new QLabel(group);
        lblBinary[static_cast<size_t>(b)]->setObjectName(QStringLiteral("lblBinary%1").arg(b + 1));
        auto *bytes = new QHBoxLayout;
        bytes->addWidget(lblHex[static_cast<size_t>(b)]);
        bytes->addWidget(lblBinary[static_cast<size_t>(b)]);
        bytes->addStretch(1);
        form->addRow(bytes);
        forms[static_cast<size_t>(b)] = form;
        settings->addWidget(group);
    }
    size_t index = 0;
    for (const TBitField &field : BitFields()) {
        QFormLayout *form = forms[static_cast<size_t>(field.Byte)];
        QWidget *control = nullptr;
        if (field.Labels.size() == 0) {
            auto *box = new QCheckBox(QLatin1String(field.Caption), form->parentWidget());
            form->addRow(box);
            control = box;
        } else {
            auto *box = new QComboBox(form->parentWidget());
            for (const char *label : field.Labels)
                box->addItem(QString::fromUtf8(label));
            form->addRow(QLatin1String(field.Caption), box);
            control = box;
        }
        // The object name comes from the table for both kinds of control, and the next step
        // records the control at its entry's position.
        control->setObjectName(QLatin1String(field.Name));
        FieldControls[index++] = control;
    }
    btnApply = new QPushButton(tr("Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    settings->addWidget(btnApply, 0, Qt::AlignRight);
    settings->addStretch(1);
    layout->addLayout(settings, 1);
    connect(btnApply, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnApplyClick(); }); });
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

void TCap1188CalibFrame::ModuleAssigned()
{
    // The pointer belongs to the module just assigned, so another module needs another call before
    // loading or storing.
    m_parameters = dynamic_cast<ICapParameters *>(Module());
    if (!m_parameters)
        throw Exception(QStringLiteral("Module does not support ICapParameters"));
}

void TCap1188CalibFrame::ShowByteLabels(const TCapParameters &parameters)
{
    for (size_t b = 0; b < ParameterCount; ++b) {
        const std::uint8_t value = parameters.Bytes[FirstParameterByte + b];
        // Two digits with a leading zero, so 10 reads 0x0A. The prefix is added after the
        // conversion to upper case and keeps its small x.
        lblHex[b]->setText(QStringLiteral("0x") + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper());
        lblBinary[b]->setText(ByteToBinaryText(value));
    }
}

void TCap1188CalibFrame::LoadFromModule()
{
    const TCapParameters &parameters = m_parameters->GetCapParameters();
    for (size_t i = 0; i < ThresholdCount; ++i) {
        // A stored byte can be as high as 255, and without the blocker setting one above 127 would
        // raise the message of thresholdChange during loading.
        const QSignalBlocker quiet(txtThreshold[i]);
        txtThreshold[i]->setValue(parameters.Bytes[i]);
    }
    size_t index = 0;
    for (const TBitField &field : BitFields()) {
        QWidget *control = FieldControls[index++];
        // The shift binds tighter than the mask. For a Parameter1 of 0xA4, Gain is 0xA4 >> 6 = 2,
        // shown as 4, and Delta sensitivity is (0xA4 >> 3) & 7 = 4, shown as 8x.
        const int value = parameters.Bytes[static_cast<size_t>(FirstParameterByte + field.Byte)] >> field.Shift &
                          FieldMask(field.Width);
        if (auto *box = qobject_cast<QCheckBox *>(control))
            box->setChecked(value != 0);
        else
            static_cast<QComboBox *>(control)->setCurrentIndex(value);
    }
    ShowByteLabels(parameters);
}

void TCap1188CalibFrame::StoreControls()
{
    // This is a reference to the module's own parameters, so the assignments below change the
    // module directly.
    TCapParameters &parameters = m_parameters->GetCapParameters();
    // Values outside the range are pulled to its ends: 150 is stored as 127 and -5 as 0.
    for (size_t i = 0; i < ThresholdCount; ++i)
        parameters.Bytes[i] = static_cast<std::uint8_t>(std::clamp(txtThreshold[i]->value(), 0, MaxThreshold));
    // Starting from zero matters because the fields are only ORed in; a bit that no field covers
    // ends up 0.
    std::array<std::uint8_t, ParameterCount> bytes{};
    size_t index = 0;
    for (const TBitField &field : BitFields()) {
        QWidget *control = FieldControls[index++];
        int value = 0;
        if (auto *box = qobject_cast<QCheckBox *>(control))
            value = box->isChecked() ? 1 : 0;
        else
            value = std::max(0, static_cast<QComboBox *>(control)->currentIndex());
        // MAX_DUR at index 10 gives 10 << 3 = 0x50 and CS_BN_TH at index 2 gives 2 << 1 = 0x04, so
        // Parameter2 becomes 0x54 when DIS_RF_NOISE is off. The mask keeps a value from spilling
        // into the neighbouring field.
        bytes[static_cast<size_t>(field.Byte)] |= static_cast<std::uint8_t>((value & FieldMask(field.Width))
                                                                            << field.Shift);
    }
    for (size_t b = 0; b < ParameterCount; ++b)
        parameters.Bytes[FirstParameterByte + b] = bytes[b];
    // The labels follow the stored bytes, so they change on Apply and not while a control is being
    // changed.
    ShowByteLabels(parameters);
}

void TCap1188CalibFrame::thresholdChange(int index)
{
    // Only reports a value outside 0 to 127 and leaves it in the box; StoreControls does the
    // limiting.
    const int value = txtThreshold[static_cast<size_t>(index)]->value();
    if (value < 0 || value > MaxThreshold)
        ShowErrorMessage(QStringLiteral("Stouterik!"));
}

void TCap1188CalibFrame::btnApplyClick()
{
    // The controls must reach the parameters before the module saves them, and the write sequence
    // comes last.
    StoreControls();
    Module()->SaveToMemory();
    // Offline nothing would answer the write or the restart.
    TBrindo *engine = Module()->GetBrindo();
    // The engine may be null, which is treated like being offline: the values are saved but not
    // sent.
    if (engine && engine->GetOnline())
        RunTouchWriteSequence(window(), *Module());
}
