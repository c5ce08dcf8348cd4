/*
 * Asks for one temperature through a spin box and an OK and Cancel pair. A caller sets the
 * starting value with SetTemperature, runs the dialog and reads GetTemperature after it was
 * accepted.
 */
#include "app/dialogs/TemperatureDialog.h"

#include "app/dialogs/DialogParts.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

TTemperatureDialog::TTemperatureDialog(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("Ajuster la température"));
    setWindowFlags(CloseBoxOnlyFlags);
    txtTemperature = new QDoubleSpinBox;
    txtTemperature->setObjectName(QStringLiteral("txtTemperature"));
    txtTemperature->setDecimals(1);
    // The step applies to the arrows; with one decimal the user can still type 20.3.
    txtTemperature->setSingleStep(0.5);
    txtTemperature->setRange(0.0, 60.0);
    txtTemperature->setValue(0.0);
    btnOK = NewResultButton(this, tr("&OK"), Accepted, true);
    btnCancel = NewResultButton(this, tr("&Annuler"), Rejected);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Saisir nouvelle température:")), 0, 0, 1, 2);
    layout->addWidget(txtTemperature, 1, 0);
    layout->addWidget(new QLabel(tr("°C")), 1, 1);
    layout->addLayout(NewButtonRow({btnOK, btnCancel}), 2, 0, 1, 2);
}

// With the default rounding mode 20.5 shows as 20, 21.5 as 22, and 72 ends at 60.
void TTemperatureDialog::SetTemperature(double value)
{
    if (std::isnan(value))
        return;
    // The spin box holds the value within its limits.
    txtTemperature->setValue(std::isinf(value) ? value : std::nearbyint(value));
}

// Gives the box's value as it stands, without the whole-degree rounding of SetTemperature.
double TTemperatureDialog::GetTemperature() const
{
    return txtTemperature->value();
}
