#pragma once

// "Ajuster la température": asks for a target temperature, 0 to 60 °C in
// half degrees.

#include <QDialog>

class QDoubleSpinBox;
class QPushButton;

class TTemperatureDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TTemperatureDialog(QWidget *owner = nullptr);

    // Shows Value rounded to a whole degree (halves to the even neighbour),
    // held within 0-60. A value that is no number changes nothing.
    void SetTemperature(double value);
    double GetTemperature() const;

    QDoubleSpinBox *txtTemperature = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
