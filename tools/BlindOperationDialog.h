#pragma once

#include "tools/BaseOperationDialog.h"
#include "core/Enums.h"

class QPushButton;

// Moves the selected blinds up or down, or halts them.
class TBlindOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    explicit TBlindOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The value the last button chose.
    TBlindStatus GetDirection() const { return m_direction; }

    QPushButton *btnUp = nullptr;
    QPushButton *btnHalt = nullptr;
    QPushButton *btnDown = nullptr;

private:
    TBlindStatus m_direction = blHalt;
};
