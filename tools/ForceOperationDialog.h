#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;

// Forces the selected relays off or on, or ends the forcing.
class TForceOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    enum class TForcing { OffStart, OffEnd, OnStart, OnEnd };

    explicit TForceOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The value the last button chose.
    TForcing GetForcing() const { return m_forcing; }

    QPushButton *btnForcedOff = nullptr;
    QPushButton *btnCancelForcedOff = nullptr;
    QPushButton *btnForcedOn = nullptr;
    QPushButton *btnCancelForcedOn = nullptr;

private:
    TForcing m_forcing = TForcing::OffStart;
};
