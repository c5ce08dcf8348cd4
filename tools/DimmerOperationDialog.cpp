/*
 * Builds the dialog that sends one dim value to a set of channels. A slider and a number box hold
 * the candidate value and mirror each other through their change signals, but neither touches
 * m_value. Only the handlers given to the buttons write m_value, and Execute reads it from there.
 * A new button must therefore store its value in its handler, or Execute sends the previous one.
 */
#include "tools/DimmerOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace {

// The context string must equal the one in each QT_TRANSLATE_NOOP below: the macro only marks the
// literal for extraction, and the lookup happens here. With a different context the French source
// text is shown untranslated.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TDimmerOperationDialog", text);
}

constexpr int Lowest = 0;
constexpr int Highest = 100;
// Equal to the initial m_value in the header, so the controls and GetValue agree when the dialog
// opens.
constexpr int Start = 50;

} // namespace

TDimmerOperationDialog::TDimmerOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TDimmerOperationDialog", "Régler valeur de variation")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TDimmerOperationDialog", "Régler la valeur des canaux de variateur sélectionnés")));

    QHBoxLayout *valueRow = AddRow();
    tbTargetValue = new QSlider(Qt::Horizontal, pnlOperation);
    tbTargetValue->setRange(Lowest, Highest);
    tbTargetValue->setValue(Start);
    tbTargetValue->setTickPosition(QSlider::TicksBelow);
    tbTargetValue->setTickInterval(10);
    valueRow->addWidget(tbTargetValue, 1);
    txtTargetValue = new QSpinBox(pnlOperation);
    txtTargetValue->setRange(Lowest, Highest);
    txtTargetValue->setValue(Start);
    valueRow->addWidget(txtTargetValue);
    btnSend = AddOperationButton(valueRow, Tr(QT_TRANSLATE_NOOP("TDimmerOperationDialog", "Envoyer")), TTrigger::Click,
                                 [this] { m_value = txtTargetValue->value(); });
    // The two connections form a loop that ends by itself, because setValue emits nothing when the
    // value is unchanged. Dragging the bar to 30 sets the number to 30, which sets the bar to 30
    // again, and no further signal follows.
    connect(tbTargetValue, &QSlider::valueChanged, txtTargetValue, &QSpinBox::setValue);
    connect(txtTargetValue, &QSpinBox::valueChanged, this, [this](int value) {
        // The bar would clamp a number outside its own range and write the clamped value back into
        // the box.
        if (value >= Lowest && value <= Highest)
            tbTargetValue->setValue(value);
    });

    QHBoxLayout *quickRow = AddRow();
    btnOn = AddOperationButton(quickRow, Tr(QT_TRANSLATE_NOOP("TDimmerOperationDialog", "&Allumé (100%)")),
                               TTrigger::Click, [this] { Choose(100); });
    btnOff = AddOperationButton(quickRow, Tr(QT_TRANSLATE_NOOP("TDimmerOperationDialog", "&Éteint (0%)")),
                                TTrigger::Click, [this] { Choose(0); });
    btn25 = AddOperationButton(quickRow, Tr(QT_TRANSLATE_NOOP("TDimmerOperationDialog", "25%")), TTrigger::Click,
                               [this] { Choose(25); });
    btn50 = AddOperationButton(quickRow, Tr(QT_TRANSLATE_NOOP("TDimmerOperationDialog", "50%")), TTrigger::Click,
                               [this] { Choose(50); });
}

void TDimmerOperationDialog::Choose(int value)
{
    // Updates the number box too, through valueChanged. That chain leaves m_value alone, hence the
    // separate assignment.
    tbTargetValue->setValue(value);
    m_value = value;
}

void TDimmerOperationDialog::Execute(const TChannelArray &channels)
{
    SendDimValue(channels, m_value, DimTime);
}

bool TDimmerOperationDialog::Supports(const TChannel &channel) const
{
    // The pointer form of the cast yields null for a channel that doesn't implement IDimable,
    // where a reference cast would throw.
    return dynamic_cast<const IDimable *>(&channel) != nullptr;
}
