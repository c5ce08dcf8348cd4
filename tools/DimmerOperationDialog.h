#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;
class QSlider;
class QSpinBox;

// Dims the selected dimmer channels: a track bar and a number (0-100, kept
// equal), four quick buttons that move the bar and send at once, and
// "Envoyer", which sends the number.
class TDimmerOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    // The dim time every value is sent with.
    static constexpr int DimTime = 1;

    explicit TDimmerOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The value last sent or about to be sent.
    int GetValue() const { return m_value; }

    QSlider *tbTargetValue = nullptr;
    QSpinBox *txtTargetValue = nullptr;
    QPushButton *btnOn = nullptr;
    QPushButton *btnOff = nullptr;
    QPushButton *btn25 = nullptr;
    QPushButton *btn50 = nullptr;
    QPushButton *btnSend = nullptr;

private:
    // Moves the bar (and with it the number) to Value and keeps it to send.
    void Choose(int value);

    int m_value = 50;
};
