/*
 * Edits the conditions of one analog alarm output: a table form lists them and a modal dialog
 * edits one at a time. The form works directly on the output's condition list and rebuilds its
 * table after each change. The dialog holds its entries in widgets: LoadCondition copies a
 * condition in, btnOKClick compares the two levels, and SaveCondition copies the result out once
 * accepted. A limit is a raw value in absolute mode and a decimal-scaled offset in a threshold
 * mode, so sensor, mode and limit must be set in that order.
 */
#include "editors/AnalogAlarmConditionForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/Formatting.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "core/Enums.h"
#include "editors/ConfigTabs.h"
#include "editors/DisplayTexts.h"
#include "models/AnalogChannels.h"
#include "models/XAI4.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int AlarmNameLength = 16;
// Largest signed 24-bit value, 2^23 - 1; it bounds the offset range that ApplyMode sets for the
// active mode.
constexpr int Int24Max = 8388607;
// Column numbers of the condition table. They must stay in step with the header labels set in the
// form's constructor, since CellText picks its text by these numbers.
constexpr int OperatorColumn = 0;
constexpr int SensorColumn = 1;
constexpr int ConditionColumn = 2;
constexpr int ActivationLevelColumn = 3;
constexpr int ActivationTimeColumn = 4;
constexpr int DeactivationLevelColumn = 5;
constexpr int DeactivationTimeColumn = 6;
// Mode box items: absolute, modes 1-4, the active mode.
constexpr int ModeItems[] = {0, 1, 2, 3, 4, TAnalogAlarmConditionDialog::ActiveModeLevel};

// Converts a raw channel value into the unit the user sees, through the channel's own
// characteristic.
double Readout(const TAnalogInChannel &input, int raw)
{
    return static_cast<double>(input.AnalogData().RawToValue(raw, 0));
}

// Modes count from 1 here, while the channel's thresholds count from 0: mode 1 reads GetMode(0).
double ThresholdReadout(const TAnalogInChannel &input, int mode)
{
    return Readout(input, input.GetMode(mode - 1));
}

// "Name (threshold)" of mode 1-4.
QString ModeText(const TAnalogInChannel &input, int mode)
{
    return (input.GetNameMode(mode - 1) + QStringLiteral(" (%1)"))
        .arg(FormatAnalogReadout(input, input.GetMode(mode - 1), 0));
}

} // namespace

// TAnalogAlarmConditionDialog

TAnalogAlarmConditionDialog::TAnalogAlarmConditionDialog(QWidget *owner, TXAI4 &module)
    : QDialog(owner, CloseBoxOnlyFlags), m_module(module)
{
    setObjectName(QStringLiteral("AnalogAlarmConditionDialog"));
    setWindowTitle(tr("Alarm threshold settings"));
    const TDisplayTexts &texts = DisplayTexts();
    lblAlarmName = new QLabel(this);
    lblAlarmName->setObjectName(QStringLiteral("lblAlarmName"));
    QFont bold = lblAlarmName->font();
    bold.setBold(true);
    lblAlarmName->setFont(bold);
    lblLevelInfo = new QLabel(tr("Veuillez saisir un niveau d'activation supérieur au niveau de désactivation."), this);
    lblLevelInfo->setObjectName(QStringLiteral("lblLevelInfo"));

    // The factories below give each widget the dialog as parent, so Qt deletes it with the dialog,
    // and an object name by which it can be found.
    auto newBox = [this](const char *name, const QString &hint) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setToolTip(hint);
        return box;
    };
    auto newLevel = [this](const char *name) {
        auto *edit = new QDoubleSpinBox(this);
        edit->setObjectName(QLatin1String(name));
        edit->setToolTip(tr("Valeur du seuil (dans le cas d'une valeur absolue) ou décalage à ajouter à la valeur du "
                            "seuil de mode (dans le cas d'un seuil de mode)"));
        return edit;
    };
    auto newCurrent = [this](const char *name) {
        auto *button = new QPushButton(tr("Valeur actuelle"), this);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(tr("Remplissez avec la valeur actuelle"));
        return button;
    };
    cbSensor = newBox("cbSensor", tr("Choisissez le capteur pour cette condition"));
    cbComperator = newBox("cbComperator", tr("Choisissez si le seuil doit être dépassé vers le haut ou vers le bas"));
    cbActivationMode = newBox(
        "cbActivationMode",
        tr("Choisissez le type de niveau d'activation. Cela peut être une valeur absolue (par exemple 1000 lux), ou il "
           "peut se rapporter à un mode. Pour plus d'informations sur les modes, voir l'explication générale dans "
           "l'onglet Modes (sous l'onglet Capteur)"));
    lblActivationPlus = new QLabel(QStringLiteral("+"), this);
    txtActivationLevel = newLevel("txtActivationLevel");
    lblActivationUnit = new QLabel(this);
    btnUseCurrentValAct = newCurrent("btnUseCurrentValAct");
    cbActivationTime = newBox("cbActivationTime", tr("Délai d'activation"));
    lblDeactivationSentence = new QLabel(this);
    lblDeactivationSentence->setObjectName(QStringLiteral("lblDeactivationSentence"));
    cbDeactivationMode = newBox(
        "cbDeactivationMode",
        tr("Choisissez le type de niveau de déactivation. Cela peut être une valeur absolue (par exemple 1000 lux), ou "
           "il peut se rapporter à un mode. Pour plus d'informations sur les modes, voir l'explication générale dans "
           "l'onglet Modes (sous l'onglet Capteur)"));
    lblDeactivationPlus = new QLabel(QStringLiteral("+"), this);
    txtDeactivationLevel = newLevel("txtDeactivationLevel");
    lblDeactivationUnit = new QLabel(this);
    btnUseCurrentValDeAct = newCurrent("btnUseCurrentValDeAct");
    cbDeactivationTime = newBox("cbDeactivationTime", tr("Délai d'activation"));
    btnOK = new QPushButton(tr("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = NewResultButton(this, tr("&Annuler"), QDialog::Rejected);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // The layouts hand the widgets made above over to the group boxes, so each half moves as one
    // block. Plus sign, level, unit and button have cells of their own, which lets ApplyMode hide
    // them one by one.
    auto *activation = new QGroupBox(tr("Cette condition est activée"), this);
    auto *activationGrid = new QGridLayout(activation);
    activationGrid->addWidget(new QLabel(tr("Lorsque"), activation), 0, 0);
    auto *sensorRow = new QHBoxLayout;
    sensorRow->addWidget(new QLabel(tr("Canal:"), activation));
    sensorRow->addWidget(cbSensor, 1);
    activationGrid->addLayout(sensorRow, 0, 1, 1, 5);
    activationGrid->addWidget(new QLabel(tr("Est"), activation), 1, 0);
    activationGrid->addWidget(cbComperator, 1, 1, 1, 5);
    activationGrid->addWidget(new QLabel(tr("Niveau d'activation:"), activation), 2, 0);
    activationGrid->addWidget(cbActivationMode, 2, 1);
    activationGrid->addWidget(lblActivationPlus, 2, 2);
    activationGrid->addWidget(txtActivationLevel, 2, 3);
    activationGrid->addWidget(lblActivationUnit, 2, 4);
    activationGrid->addWidget(btnUseCurrentValAct, 2, 5);
    activationGrid->addWidget(new QLabel(tr("Durant au moins:"), activation), 3, 0);
    activationGrid->addWidget(cbActivationTime, 3, 1);
    auto *deactivation = new QGroupBox(tr("Cette condition est désactivée"), this);
    auto *deactivationGrid = new QGridLayout(deactivation);
    deactivationGrid->addWidget(lblDeactivationSentence, 0, 0, 1, 6);
    deactivationGrid->addWidget(new QLabel(tr("Niveau de désactivation:"), deactivation), 1, 0);
    deactivationGrid->addWidget(cbDeactivationMode, 1, 1);
    deactivationGrid->addWidget(lblDeactivationPlus, 1, 2);
    deactivationGrid->addWidget(txtDeactivationLevel, 1, 3);
    deactivationGrid->addWidget(lblDeactivationUnit, 1, 4);
    deactivationGrid->addWidget(btnUseCurrentValDeAct, 1, 5);
    deactivationGrid->addWidget(new QLabel(tr("Durant au moins:"), deactivation), 2, 0);
    deactivationGrid->addWidget(cbDeactivationTime, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblAlarmName);
    layout->addWidget(lblLevelInfo);
    layout->addWidget(activation);
    layout->addWidget(deactivation);
    layout->addLayout(NewButtonRow({btnOK, btnCancel}));

    cbComperator->addItems(texts.ComparatorNames);
    cbComperator->setCurrentIndex(0);
    cbActivationTime->addItems(texts.DurationNames);
    cbActivationTime->setCurrentIndex(0);
    cbDeactivationTime->addItems(texts.DurationNames);
    cbDeactivationTime->setCurrentIndex(0);
    // The box position of an input is its position in ConfiguredInputs(), and Sensor() turns the
    // index back into a channel on that basis. Sorting or filtering the box alone would select the
    // wrong channel.
    for (TAnalogInChannel *input : ConfiguredInputs())
        cbSensor->addItem(input->GetCaption());
    cbSensor->setCurrentIndex(cbSensor->count() > 0 ? 0 : -1);
    // No signal is connected yet, so the handlers are called by hand to give the mode boxes,
    // ranges, units and sentences their first state.
    cbSensorChange();
    cbComperatorChange();

    // Turns a member function into a slot without arguments that runs under ReportExceptions,
    // because Qt does not support exceptions that leave a slot. The handler pointer is captured by
    // value, as the slot outlives this constructor.
    auto guarded = [this](void (TAnalogAlarmConditionDialog::*handler)()) {
        return [this, handler] { ReportExceptions([this, handler] { (this->*handler)(); }); };
    };
    // activated fires on a user's choice but not on setCurrentIndex. SetSensor and the mode
    // setters therefore call cbSensorChange or ApplyMode themselves, and loading a condition does
    // not set off extra resets.
    connect(cbSensor, &QComboBox::activated, this, guarded(&TAnalogAlarmConditionDialog::cbSensorChange));
    connect(cbComperator, &QComboBox::currentIndexChanged, this,
            guarded(&TAnalogAlarmConditionDialog::cbComperatorChange));
    connect(cbActivationMode, &QComboBox::activated, this,
            guarded(&TAnalogAlarmConditionDialog::cbActivationModeChange));
    connect(cbDeactivationMode, &QComboBox::activated, this,
            guarded(&TAnalogAlarmConditionDialog::cbDeactivationModeChange));
    connect(btnUseCurrentValAct, &QPushButton::clicked, this,
            guarded(&TAnalogAlarmConditionDialog::btnUseCurrentValActClick));
    connect(btnUseCurrentValDeAct, &QPushButton::clicked, this,
            guarded(&TAnalogAlarmConditionDialog::btnUseCurrentValDeActClick));
    // OK goes through the level check and closes the dialog from there; it is not wired to
    // accept().
    connect(btnOK, &QPushButton::clicked, this, guarded(&TAnalogAlarmConditionDialog::btnOKClick));
}

// Lists the configured inputs in module order. The list is built anew on each call and its
// positions are matched with the sensor box, so the set of configured inputs must not change while
// the dialog is open.
std::vector<TAnalogInChannel *> TAnalogAlarmConditionDialog::ConfiguredInputs() const
{
    std::vector<TAnalogInChannel *> inputs;
    for (int i = 0; i < m_module.AnalogInputs().GetCount(); ++i)
        if (TAnalogInChannel *input = m_module.AnalogInputs().GetItem(i); input->GetIsConfigured())
            inputs.push_back(input);
    return inputs;
}

// Bundles the activation widgets, so that ApplyMode, ReadLimit, WriteLimit and LevelOf serve both
// halves of the dialog with one body. The order of the entries has to follow the members of
// TLevelRow.
TAnalogAlarmConditionDialog::TLevelRow TAnalogAlarmConditionDialog::ActivationRow() const
{
    return {cbActivationMode, lblActivationPlus, txtActivationLevel, lblActivationUnit, btnUseCurrentValAct};
}

TAnalogAlarmConditionDialog::TLevelRow TAnalogAlarmConditionDialog::DeactivationRow() const
{
    return {cbDeactivationMode, lblDeactivationPlus, txtDeactivationLevel, lblDeactivationUnit, btnUseCurrentValDeAct};
}

// Translates a mode box position into the stored mode code: position 3 is mode 3, position 5 the
// active mode. No choice (-1) or a position past the table counts as absolute.
int TAnalogAlarmConditionDialog::ModeOfIndex(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(ModeItems)) ? ModeItems[index] : 0;
}

// Reverse of ModeOfIndex: the active mode gives position 5, and a code that is not in the table
// gives 0, the absolute entry.
int TAnalogAlarmConditionDialog::IndexOfMode(int mode)
{
    const auto *found = std::find(std::begin(ModeItems), std::end(ModeItems), mode);
    return found == std::end(ModeItems) ? 0 : static_cast<int>(found - std::begin(ModeItems));
}

// Factor between an offset as shown and as stored: with 2 decimal points it is 100, so 1.25 is
// stored as 125. Without a sensor it is 1.
double TAnalogAlarmConditionDialog::PrecisionScale() const
{
    const TAnalogInChannel *input = Sensor();
    return std::pow(10.0, input ? input->AnalogData().GetDecimalPoints() : 0);
}

void TAnalogAlarmConditionDialog::SetAlarmName(const QString &name)
{
    lblAlarmName->setText(name);
}

// Positions below the number of configured inputs name one of those. The position right after them
// is the extra entry that SetSensor adds for an unconfigured input. An empty box has index -1 and
// gives nullptr.
TAnalogInChannel *TAnalogAlarmConditionDialog::Sensor() const
{
    const std::vector<TAnalogInChannel *> inputs = ConfiguredInputs();
    const int index = cbSensor->currentIndex();
    if (index >= 0 && index < static_cast<int>(inputs.size()))
        return inputs[static_cast<size_t>(index)];
    return index == static_cast<int>(inputs.size()) ? m_unconfiguredSensor : nullptr;
}

// Selects an input and then resets both level rows for it, so modes and limits set earlier are
// lost. Null or an input of another module changes nothing.
void TAnalogAlarmConditionDialog::SetSensor(TAnalogInChannel *input)
{
    const std::vector<TAnalogInChannel *> inputs = ConfiguredInputs();
    const auto found = std::find(inputs.begin(), inputs.end(), input);
    if (found != inputs.end()) {
        cbSensor->setCurrentIndex(static_cast<int>(found - inputs.begin()));
    } else {
        // An input of this module that is not configured (any more): shown
        // and kept, never swapped silently for another one.
        bool own = false;
        for (int i = 0; i < m_module.AnalogInputs().GetCount(); ++i)
            own = own || m_module.AnalogInputs().GetItem(i) == input;
        if (!own)
            return;
        // There is at most one extra entry, right behind the configured inputs. A second
        // unconfigured input takes over that entry instead of adding another, which keeps the
        // index test in Sensor() valid.
        if (!m_unconfiguredSensor)
            cbSensor->addItem(input->GetCaption());
        else
            cbSensor->setItemText(static_cast<int>(inputs.size()), input->GetCaption());
        m_unconfiguredSensor = input;
        cbSensor->setCurrentIndex(static_cast<int>(inputs.size()));
    }
    // setCurrentIndex does not emit activated, so units, decimals, mode names and ranges are
    // brought in line with the new channel here.
    cbSensorChange();
}

// The box position itself serves as the comparator code; SetComperator puts mcLessThan at position
// 1. No choice counts as 0.
int TAnalogAlarmConditionDialog::Comperator() const
{
    return std::max(cbComperator->currentIndex(), 0);
}

void TAnalogAlarmConditionDialog::SetComperator(int value)
{
    cbComperator->setCurrentIndex(value == mcLessThan ? 1 : 0);
    // Called even when the index stays the same, in which case the box emits no signal. Running
    // twice does no harm, since the handler just rewrites texts.
    cbComperatorChange();
}

int TAnalogAlarmConditionDialog::ActivationMode() const
{
    return ModeOfIndex(cbActivationMode->currentIndex());
}

// Choosing a mode also resets the level's range and value, so the activation limit must be set
// after this call.
void TAnalogAlarmConditionDialog::SetActivationMode(int mode)
{
    cbActivationMode->setCurrentIndex(IndexOfMode(mode));
    ApplyMode(ActivationRow());
}

int TAnalogAlarmConditionDialog::DeactivationMode() const
{
    return ModeOfIndex(cbDeactivationMode->currentIndex());
}

// As with activation, the reset in ApplyMode means that the deactivation limit has to follow.
void TAnalogAlarmConditionDialog::SetDeactivationMode(int mode)
{
    cbDeactivationMode->setCurrentIndex(IndexOfMode(mode));
    ApplyMode(DeactivationRow());
}

// The meaning of the number depends on the mode: a raw channel value when absolute, a scaled
// offset when relative to a mode's threshold.
int TAnalogAlarmConditionDialog::ActivationLimit() const
{
    return ReadLimit(ActivationRow());
}

// Sensor and activation mode must already be set, since both decide how the value is converted and
// which range the box accepts.
void TAnalogAlarmConditionDialog::SetActivationLimit(int value)
{
    WriteLimit(ActivationRow(), value);
}

int TAnalogAlarmConditionDialog::DeActivationLimit() const
{
    return ReadLimit(DeactivationRow());
}

void TAnalogAlarmConditionDialog::SetDeActivationLimit(int value)
{
    WriteLimit(DeactivationRow(), value);
}

// The position in the list of durations is the stored time code; no choice counts as code 0.
int TAnalogAlarmConditionDialog::ActivationTime() const
{
    return std::max(cbActivationTime->currentIndex(), 0);
}

void TAnalogAlarmConditionDialog::SetActivationTime(int code)
{
    cbActivationTime->setCurrentIndex(code);
}

int TAnalogAlarmConditionDialog::DeActivationTime() const
{
    return std::max(cbDeactivationTime->currentIndex(), 0);
}

void TAnalogAlarmConditionDialog::SetDeActivationTime(int code)
{
    cbDeactivationTime->setCurrentIndex(code);
}

// The entries must come in the order of ModeItems, because ModeOfIndex goes by position and not by
// text. The mode names and thresholds belong to the sensor, so the box is refilled whenever the
// sensor changes.
void TAnalogAlarmConditionDialog::FillModes(QComboBox *box) const
{
    box->clear();
    box->addItem(tr("Valeur absolue"));
    if (const TAnalogInChannel *input = Sensor())
        for (int mode = 1; mode <= TAnalogInChannel::ModeCount; ++mode)
            box->addItem(ModeText(*input, mode));
    box->addItem(tr("Seuil du mode actif"));
}

// Puts both level rows back to absolute mode for the chosen sensor. What was entered before is
// dropped, as modes, unit and range belong to the former channel.
void TAnalogAlarmConditionDialog::cbSensorChange()
{
    const TAnalogInChannel *input = Sensor();
    const int precision = input ? input->AnalogData().GetDecimalPoints() : 0;
    for (const TLevelRow &row : {ActivationRow(), DeactivationRow()}) {
        row.Unit->setText(input ? input->GetUnitCharacter() : QString());
        // Decimals come before the range that ApplyMode sets, because the spin box rounds its
        // limits and value to the decimals in force. A precision of 1 gives steps of 0.1.
        row.Level->setDecimals(precision);
        row.Level->setSingleStep(std::pow(10.0, -precision));
        FillModes(row.Mode);
        // FillModes has emptied the box, so a position is chosen explicitly before ApplyMode reads
        // it.
        row.Mode->setCurrentIndex(0);
        ApplyMode(row);
    }
    UpdateActions();
}

// Fits visibility, range and start value of a level row to its mode. The value typed so far is
// lost, because it changes its meaning between an absolute level and an offset.
void TAnalogAlarmConditionDialog::ApplyMode(const TLevelRow &row)
{
    const TAnalogInChannel *input = Sensor();
    const int mode = ModeOfIndex(row.Mode->currentIndex());
    double minimum = 0;
    double maximum = 0;
    // With fewer than two points in the characteristic, the range stays 0 to 0.
    if (input && input->AnalogData().XYPoints().GetCount() >= 2) {
        const double a = static_cast<double>(input->AnalogData().GetLowestReadout());
        const double b = static_cast<double>(input->AnalogData().GetHighestReadout());
        // Ordered by size, because a spin box given a maximum below its minimum accepts just the
        // minimum.
        minimum = std::min(a, b);
        maximum = std::max(a, b);
    }
    // Absolute level: the box holds a readout within the sensor's range and starts at the lowest
    // one. This is the one mode that offers the current value, which is a readout and not an
    // offset.
    if (mode == 0) {
        row.Level->setVisible(true);
        row.Unit->setVisible(true);
        row.Current->setVisible(true);
        row.Plus->setVisible(false);
        row.Level->setRange(minimum, maximum);
        row.Level->setValue(minimum);
    } else if (mode == ActiveModeLevel) {
        row.Level->setVisible(false);
        row.Plus->setVisible(false);
        row.Unit->setVisible(false);
        row.Current->setVisible(false);
        // The level is hidden, but WriteLimit still puts a loaded offset into it, so the range
        // spans all 24-bit offsets. With one decimal point that is -838860.7 to 838860.7.
        const double limit = Int24Max / PrecisionScale();
        row.Level->setRange(-limit, limit);
        row.Level->setValue(0);
    } else {
        row.Level->setVisible(true);
        row.Plus->setVisible(true);
        row.Unit->setVisible(true);
        row.Current->setVisible(false);
        const double threshold = input ? ThresholdReadout(*input, mode) : 0.0;
        // The range is shifted by the threshold, so that threshold plus offset stays within the
        // sensor's readouts: for readouts of 0 to 1000 and a threshold of 300, offsets run from
        // -300 to 700.
        row.Level->setRange(minimum - threshold, maximum - threshold);
        row.Level->setValue(0);
    }
}

// Converts a level row into the number that a condition stores. An absolute level goes through the
// sensor's characteristic; an offset is multiplied by PrecisionScale, so 2.5 with one decimal
// point gives 25. The active mode, or an absolute level without a sensor, gives 0.
int TAnalogAlarmConditionDialog::ReadLimit(const TLevelRow &row) const
{
    const TAnalogInChannel *input = Sensor();
    const int mode = ModeOfIndex(row.Mode->currentIndex());
    long long limit = 0;
    if (mode == 0 && input)
        limit = input->AnalogData().ValueToRaw(static_cast<long double>(row.Level->value()));
    else if (mode >= 1 && mode <= TAnalogInChannel::ModeCount)
        limit = std::llround(std::nearbyint(row.Level->value() * PrecisionScale()));
    // Limited to the range of int first, so that the cast cannot overflow, and then to 24 bits.
    return ClampInt24(static_cast<int>(std::clamp<long long>(limit, -0x7FFFFFFFLL, 0x7FFFFFFFLL)));
}

// Reverse of ReadLimit, for a row whose sensor and mode are set: with one decimal point, an offset
// of 25 is shown as 2.5. The spin box rounds to its decimals and clamps to its range, so reading
// back may give another number; SaveCondition allows for that.
void TAnalogAlarmConditionDialog::WriteLimit(const TLevelRow &row, int limit)
{
    const TAnalogInChannel *input = Sensor();
    const int mode = ModeOfIndex(row.Mode->currentIndex());
    if (mode == 0)
        row.Level->setValue(input ? Readout(*input, limit) : 0.0);
    else
        row.Level->setValue(limit / PrecisionScale());
}

// Gives the level as a readout, so that an absolute level and an offset can be compared: a
// threshold of 300 with an offset of -20 is 280. The active mode has no known threshold, and
// btnOKClick leaves it out before calling.
double TAnalogAlarmConditionDialog::LevelOf(const TLevelRow &row) const
{
    const TAnalogInChannel *input = Sensor();
    if (!input)
        return 0;
    const int mode = ModeOfIndex(row.Mode->currentIndex());
    if (mode >= 1 && mode <= TAnalogInChannel::ModeCount)
        return ThresholdReadout(*input, mode) + row.Level->value();
    // Goes through the raw value and back, so the comparison uses the level as it would be stored
    // and not as typed.
    return Readout(*input, ReadLimit(row));
}

// Keeps the hint and the deactivation sentence in step with the comparator. Switching it reverses
// which of the two levels has to be the higher one, the rule that btnOKClick enforces.
void TAnalogAlarmConditionDialog::cbComperatorChange()
{
    lblLevelInfo->setText(Comperator() == mcLessThan
                              ? tr("Le niveau de désactivation doit être supérieur au niveau d'activation")
                              : tr("Le niveau d'activation doit être supérieur au niveau de désactivation"));
    UpdateActions();
}

void TAnalogAlarmConditionDialog::cbActivationModeChange()
{
    ApplyMode(ActivationRow());
}

void TAnalogAlarmConditionDialog::cbDeactivationModeChange()
{
    ApplyMode(DeactivationRow());
}

// Fills in the channel's present raw value as a readout. No mode check is needed, as ApplyMode
// shows the button in absolute mode alone; the box clamps a reading outside its range.
void TAnalogAlarmConditionDialog::btnUseCurrentValActClick()
{
    if (const TAnalogInChannel *input = Sensor())
        txtActivationLevel->setValue(Readout(*input, input->GetCurrentValue()));
}

void TAnalogAlarmConditionDialog::btnUseCurrentValDeActClick()
{
    if (const TAnalogInChannel *input = Sensor())
        txtDeactivationLevel->setValue(Readout(*input, input->GetCurrentValue()));
}

void TAnalogAlarmConditionDialog::UpdateActions()
{
    const TDisplayTexts &texts = DisplayTexts();
    // A condition ends on the opposite comparison: with mcLessThan chosen, the sentence takes name
    // 0, otherwise name 1.
    const QString opposite = TableText(texts.ComparatorNames, Comperator() == mcLessThan ? 0 : 1);
    // Both texts go into one arg call, which replaces the markers in a single pass, so a "%2"
    // within a sensor's caption stays as it is.
    lblDeactivationSentence->setText(tr("Quand \"%1\" est %2").arg(cbSensor->currentText(), opposite));
}

// Shows a condition. The order matters: the sensor resets both modes and levels, and each mode
// resets its own level, so every limit comes after its mode and the modes come after the sensor.
void TAnalogAlarmConditionDialog::LoadCondition(const TAnalogAlarmCondition &condition)
{
    SetSensor(condition.Sensor);
    SetComperator(condition.Comperator);
    SetActivationMode(condition.ActivationMode);
    SetActivationLimit(condition.ActivationLimit);
    SetActivationTime(condition.ActivationTime);
    SetDeactivationMode(condition.DeactivationMode);
    SetDeActivationLimit(condition.DeActivationLimit);
    SetDeActivationTime(condition.DeActivationTime);
    // The stored limits are kept as they are, because the spin boxes may show them rounded or
    // clamped.
    m_loadedActivationLimit = condition.ActivationLimit;
    m_loadedDeActivationLimit = condition.DeActivationLimit;
    // Taken after all setters have run, so that Moved compares with what the user first saw and
    // not with a state halfway through loading.
    m_shown.Clear();
    for (const QComboBox *box : {cbSensor, cbActivationMode, cbDeactivationMode})
        m_shown.Remember(box);
    for (const QDoubleSpinBox *box : {txtActivationLevel, txtDeactivationLevel})
        m_shown.Remember(box);
}

// Writes the dialog's entries into a condition. Operator is not among them: it belongs to the
// whole list, and the form sets it.
void TAnalogAlarmConditionDialog::SaveCondition(TAnalogAlarmCondition &condition) const
{
    // Without a chosen sensor, the condition keeps the one it has.
    if (TAnalogInChannel *sensor = Sensor())
        condition.Sensor = sensor;
    condition.Comperator = static_cast<std::uint8_t>(Comperator());
    condition.ActivationMode = static_cast<std::uint8_t>(ActivationMode());
    // A limit that the user left alone is written back exactly as loaded. With readouts of 0 to
    // 1000, a threshold of 300 and no decimals, a stored offset of 800 is shown as 700, yet 800 is
    // saved. A change of sensor, mode or level calls for a new conversion, since the old number
    // would then mean something else.
    const bool sensorLeft = !m_shown.Moved(cbSensor);
    condition.ActivationLimit = sensorLeft && !m_shown.Moved(cbActivationMode) && !m_shown.Moved(txtActivationLevel)
                                    ? m_loadedActivationLimit
                                    : ActivationLimit();
    condition.ActivationTime = static_cast<std::uint8_t>(ActivationTime());
    condition.DeactivationMode = static_cast<std::uint8_t>(DeactivationMode());
    // Same rule for the deactivation limit, judged by its own mode and level: editing one half of
    // the dialog leaves the other half's stored limit untouched.
    condition.DeActivationLimit =
        sensorLeft && !m_shown.Moved(cbDeactivationMode) && !m_shown.Moved(txtDeactivationLevel)
            ? m_loadedDeActivationLimit
            : DeActivationLimit();
    condition.DeActivationTime = static_cast<std::uint8_t>(DeActivationTime());
}

// Accepts the dialog if the levels leave no overlap between switching on and off. Under
// mcLessThan, activation at 10 and deactivation at 15 pass, and the reverse is refused; equal
// levels pass under both comparators. A refusal returns before done(), so the dialog stays open
// with its entries.
void TAnalogAlarmConditionDialog::btnOKClick()
{
    // A level at the active mode's threshold is not known here: no comparison.
    if (ActivationMode() != ActiveModeLevel && DeactivationMode() != ActiveModeLevel) {
        const double activation = LevelOf(ActivationRow());
        const double deactivation = LevelOf(DeactivationRow());
        if (Comperator() == mcGreaterOrEqual && activation < deactivation) {
            ShowErrorMessage(tr("Le niveau d'activation doit être supérieur au niveau de désactivation"));
            return;
        }
        if (Comperator() == mcLessThan && activation > deactivation) {
            ShowErrorMessage(tr("Le niveau de désactivation doit être supérieur au niveau d'activation"));
            return;
        }
    }
    done(QDialog::Accepted);
}

// TAnalogAlarmConditionForm

TAnalogAlarmConditionForm::TAnalogAlarmConditionForm(QWidget *owner, TAnalogAlarmOutput *alarmOutput, TXAI4 *module)
    : QWidget(owner), m_output(alarmOutput), m_module(module)
{
    // The other methods use both pointers without testing them, so a form without output or module
    // must not come into being. The form does not own them; they have to outlive it.
    if (!m_output || !m_module)
        throw Exception(QStringLiteral("An alarm condition list needs its output and module"));
    setObjectName(QStringLiteral("AnalogAlarmConditionForm"));
    // Adding and editing both open their dialog through this function object, so replacing it
    // changes how the two are run.
    RunDialog = [](TAnalogAlarmConditionDialog &dialog) { return ExecModal(dialog); };
    auto newTool = [this](const char *name, const QString &text, const QString &hint) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setToolTip(hint);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return button;
    };
    btnAdd = newTool("btnAdd", tr("&Ajouter"), tr("Ajoutez une nouvelle condition à cette alarme"));
    btnEdit = newTool("btnEdit", tr("&Modifier"), tr("Modifer la condition sélectionnée"));
    btnDelete = newTool("btnDelete", tr("&Supprimer"), tr("Effacez les conditions sélectionnées"));
    btnClear = newTool("btnClear", tr("Tout &effacer"), tr("Effacez toutes les conditions de cette alarme"));
    txtAlarmName = new QLineEdit(this);
    txtAlarmName->setObjectName(QStringLiteral("txtAlarmName"));
    txtAlarmName->setMaxLength(AlarmNameLength);
    txtAlarmName->setToolTip(tr("Nom de l'alarme (16 char. max.)"));
    // Key releases in the name box reach eventFilter, which passes the name on while it is being
    // typed.
    txtAlarmName->installEventFilter(this);
    VTA = new QTreeWidget(this);
    VTA->setObjectName(QStringLiteral("VTA"));
    VTA->setRootIsDecorated(false);
    // Same order as the column constants; the operator column has an empty heading.
    VTA->setHeaderLabels({QString(), tr("Capteur"), tr("Condition"), tr("Niveau d'activation"),
                          tr("Délai d'activation"), tr("Niveau de désactivation"), tr("Délai de désactivation")});
    cbOperator = new QComboBox(this);
    cbOperator->setObjectName(QStringLiteral("cbOperator"));
    cbOperator->setToolTip(tr("Choisissez si les différentes conditions de cette alarme doivent être traitées dans une "
                              "fonction OU logique, ou une fonction ET logique"));
    // The operator box sits on its own panel so that FillConditionRows can hide it together with
    // its label while there are fewer than two conditions.
    pnlFooter = new QWidget(this);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    auto *footer = new QHBoxLayout(pnlFooter);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(new QLabel(tr("Opérateur:"), pnlFooter));
    footer->addWidget(cbOperator);
    footer->addStretch(1);
    auto *toolbar = new QHBoxLayout;
    for (QToolButton *button : {btnAdd, btnEdit, btnDelete, btnClear})
        toolbar->addWidget(button);
    toolbar->addSpacing(16);
    toolbar->addWidget(new QLabel(tr("Nom de l'alerte:"), this));
    toolbar->addWidget(txtAlarmName);
    toolbar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(VTA, 1);
    layout->addWidget(pnlFooter);

    // Create.
    VTA->headerItem()->setToolTip(ActivationTimeColumn,
                                  tr("Temps durant lequel le niveau d’activation doit être excédé avant que le canal ne "
                                     "soit pressé"));
    VTA->headerItem()->setToolTip(DeactivationTimeColumn,
                                  tr("Temps durant lequel le niveau de désactivation doit être excédé avant que le "
                                     "canal ne soit relâché"));
    txtAlarmName->setText(m_output->GetCaption());
    // While m_loading is above 0, a change of the operator box comes from the program and must not
    // be written to the conditions.
    ++m_loading;
    const TAnalogAlarmConditions &conditions = m_output->AlarmConditions();
    // The operator is read from the second condition, the first one that is joined to a
    // predecessor. With fewer than two conditions there is none to read, and the box starts on its
    // first entry.
    FillOperators(conditions.GetCount() > 1 ? &conditions.GetItem(1)->Operator : nullptr);
    --m_loading;
    actRefreshAlarmConditionsExecute();

    auto guarded = [this](void (TAnalogAlarmConditionForm::*handler)()) {
        return [this, handler] { ReportExceptions([this, handler] { (this->*handler)(); }); };
    };
    connect(btnAdd, &QToolButton::clicked, this, guarded(&TAnalogAlarmConditionForm::actAddAlarmConditionExecute));
    connect(btnEdit, &QToolButton::clicked, this, guarded(&TAnalogAlarmConditionForm::actEditAlarmConditionExecute));
    connect(btnDelete, &QToolButton::clicked, this,
            guarded(&TAnalogAlarmConditionForm::actDeleteAlarmConditionExecute));
    connect(btnClear, &QToolButton::clicked, this, guarded(&TAnalogAlarmConditionForm::actClearAlarmConditionExecute));
    // Double-clicking a row selects it first, so the edit handler finds it through SelectedRow().
    connect(VTA, &QTreeWidget::itemDoubleClicked, this,
            guarded(&TAnalogAlarmConditionForm::actEditAlarmConditionExecute));
    // Edit and delete depend on the selection, so the buttons are updated on each change of it and
    // not just after a refill.
    connect(VTA, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(cbOperator, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loading == 0)
            ReportExceptions([this] { cbOperatorChange(); });
    });
}

// Handles the key release in addition to the line edit's own processing: the event is handed on to
// the base class and not swallowed.
bool TAnalogAlarmConditionForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtAlarmName && event->type() == QEvent::KeyRelease)
        ReportExceptions([this] { txtAlarmNameKeyUp(); });
    return QWidget::eventFilter(watched, event);
}

// Text of a level cell. An absolute limit is shown as a readout; for a mode it is the mode's name
// with its threshold, followed by the offset unless that is 0. Without a sensor the cell stays
// empty, as the conversions need a channel.
QString TAnalogAlarmConditionForm::LevelText(const TAnalogAlarmCondition &condition, int mode, int limit) const
{
    const TAnalogInChannel *input = condition.Sensor;
    if (!input)
        return QString();
    QString text;
    if (mode == 0)
        return FormatAnalogReadout(*input, limit, 0);
    if (mode >= 1 && mode <= TAnalogInChannel::ModeCount)
        text = ModeText(*input, mode);
    else if (mode == TAnalogAlarmConditionDialog::ActiveModeLevel)
        text = tr("Seuil du mode actif");
    if (limit != 0)
        text += QStringLiteral(" offset ") + FormatAnalogScaledValue(*input, limit);
    return text;
}

// Text of one table cell, read from the output on each call. Row must be a valid index of the
// condition list; FillConditionRows keeps to that, as it gets the same count.
QString TAnalogAlarmConditionForm::CellText(int row, int column) const
{
    const TAnalogAlarmConditions &conditions = m_output->AlarmConditions();
    const TAnalogAlarmCondition &condition = *conditions.GetItem(row);
    const TDisplayTexts &texts = DisplayTexts();
    switch (column) {
    // The operator joins a condition to the one before it, so the first row shows none.
    case OperatorColumn:
        return row > 0 && conditions.GetCount() > 1 ? TableText(texts.ConditionJoinNames, condition.Operator)
                                                    : QString();
    case SensorColumn:
        return condition.Sensor ? condition.Sensor->GetCaption() : QString();
    case ConditionColumn:
        return TableText(texts.ComparatorCaptions, condition.Comperator);
    case ActivationLevelColumn:
        return LevelText(condition, condition.ActivationMode, condition.ActivationLimit);
    case ActivationTimeColumn:
        return TableText(texts.DurationNames, condition.ActivationTime);
    case DeactivationLevelColumn:
        return LevelText(condition, condition.DeactivationMode, condition.DeActivationLimit);
    case DeactivationTimeColumn:
        return TableText(texts.DurationNames, condition.DeActivationTime);
    default:
        return QString();
    }
}

// Rebuilds the table from the output, which holds the valid state. Each action that changes the
// conditions has to end here, because rows are matched to conditions by index alone. The button
// update follows the refill, as it needs the new count and selection.
void TAnalogAlarmConditionForm::actRefreshAlarmConditionsExecute()
{
    FillConditionRows(m_output->AlarmConditions().GetCount(),
                      [this](int row, int column) { return CellText(row, column); });
    UpdateActions();
}

void TAnalogAlarmConditionForm::UpdateActions()
{
    UpdateListButtons(m_output->AlarmConditions().GetCount());
}

void TAnalogAlarmConditionForm::actAddAlarmConditionExecute()
{
    // The limit counts the conditions of the whole module and not just of this output, so adding
    // can be refused even while this list is empty.
    if (m_module->GetAlarmConditionsCount() >= m_module->GetAlarmConditionsLimit()) {
        ShowErrorMessage(tr("Nombre maximal de conditions d'alerte dépassé"));
        return;
    }
    // The dialog offers configured inputs alone, so without one there would be no sensor to
    // choose.
    bool anyConfigured = false;
    for (int i = 0; i < m_module->AnalogInputs().GetCount(); ++i)
        anyConfigured = anyConfigured || m_module->AnalogInputs().GetItem(i)->GetIsConfigured();
    if (!anyConfigured) {
        ShowErrorMessage(tr("Aucun capteur a été configuré!"));
        return;
    }
    TAnalogAlarmConditionDialog dialog(this, *m_module);
    dialog.SetAlarmName(m_output->GetCaption());
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // The condition is created after the dialog has been accepted; cancelling leaves the module as
    // it was.
    TAnalogAlarmCondition *condition = m_module->AddAlarmCondition(*m_output);
    dialog.SaveCondition(*condition);
    // SaveCondition does not set the operator. The new condition takes the one in the box, so that
    // it agrees with the rest of the list.
    condition->Operator = ChosenOperator();
    actRefreshAlarmConditionsExecute();
}

// Edits the selected condition, or does nothing without a selection. The changes reach the
// condition after acceptance, and its operator stays as it is.
void TAnalogAlarmConditionForm::actEditAlarmConditionExecute()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Table rows and conditions share their order, so the row number is the condition's index.
    TAnalogAlarmCondition *condition = m_output->AlarmConditions().GetItem(row);
    TAnalogAlarmConditionDialog dialog(this, *m_module);
    dialog.SetAlarmName(m_output->GetCaption());
    dialog.LoadCondition(*condition);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    dialog.SaveCondition(*condition);
    actRefreshAlarmConditionsExecute();
}

void TAnalogAlarmConditionForm::actDeleteAlarmConditionExecute()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_output->AlarmConditions().Remove(m_output->AlarmConditions().GetItem(row));
    // Without this the refill would select the row that moved up: after deleting row 1 of 3, the
    // former row 2 would be marked, and a second click would delete it too.
    VTA->clearSelection();
    actRefreshAlarmConditionsExecute();
}

// Empties the list of this output once the user has confirmed; other outputs of the module are not
// touched.
void TAnalogAlarmConditionForm::actClearAlarmConditionExecute()
{
    if (!ConfirmClearAll())
        return;
    m_output->AlarmConditions().Clear();
    actRefreshAlarmConditionsExecute();
}

// One operator holds for the whole list, so it is written to every condition, including the first,
// whose operator is not shown. That is why the constructor can take it from the second condition
// alone.
void TAnalogAlarmConditionForm::cbOperatorChange()
{
    const std::uint8_t value = ChosenOperator();
    TAnalogAlarmConditions &conditions = m_output->AlarmConditions();
    for (int i = 0; i < conditions.GetCount(); ++i)
        conditions.GetItem(i)->Operator = value;
    // The operator column shows the stored values, so the table is refilled; the selected row
    // survives this.
    actRefreshAlarmConditionsExecute();
}

// Stores the name in the output and shows it on the tab at once, so both follow the typing key by
// key.
void TAnalogAlarmConditionForm::txtAlarmNameKeyUp()
{
    m_output->SetCaption(txtAlarmName->text());
    RetitleOwnTab(this, txtAlarmName->text());
}

// Opens a tab titled with the output's caption and returns its sheet. The form gets the sheet as
// its parent, so Qt deletes it together with the sheet; module and output remain the caller's. The
// output must not be null, as its caption is read before the form can check it.
QWidget *AddAnalogAlarmTab(QTabWidget *pageControl, TXAI4 *module, TAnalogAlarmOutput *alarmOutput)
{
    return AddEditorTab(pageControl, alarmOutput->GetCaption(), QString(), [module, alarmOutput](QWidget *sheet) {
               return new TAnalogAlarmConditionForm(sheet, alarmOutput, module);
           }).Sheet;
}
