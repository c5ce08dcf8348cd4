#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;
class QSpinBox;

// Moves the selected second-generation blinds to a visible position in
// percent; each blind gets the position converted by its own travel time
// and delays, in a frame of its own.
class TBlindPositionOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    explicit TBlindPositionOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The position last sent or about to be sent, in percent.
    int GetPosition() const { return m_position; }

    QSpinBox *txtPosition = nullptr;
    QPushButton *btnSend = nullptr;

private:
    int m_position = 50;
};
