#pragma once

#include "core/Enums.h"
#include "tools/BaseOperationDialog.h"

class QPushButton;
class QTimer;

// Simulates a press on the selected inputs: the mouse going down on the
// button presses them, holding it for the long-press time (tmrPressed,
// 1000 ms) long-presses them, letting go releases them. Each change operates.
class TPressOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    static constexpr int LongPressInterval = 1000;

    explicit TPressOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    TPushButtonStatus GetState() const { return m_state; }

    QPushButton *btnSimulate = nullptr;
    // Runs only while the button is held; tests may shorten its interval.
    QTimer *tmrPressed = nullptr;

private:
    void ChangeState(TPushButtonStatus state);

    TPushButtonStatus m_state = bsReleased;
};
