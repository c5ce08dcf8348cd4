#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;

// Switches the selected relays and open collectors on or off.
class TRelaySimulationOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    explicit TRelaySimulationOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The value the last button chose.
    bool GetOn() const { return m_on; }

    QPushButton *btnOn = nullptr;
    QPushButton *btnOff = nullptr;

private:
    bool m_on = false;
};
