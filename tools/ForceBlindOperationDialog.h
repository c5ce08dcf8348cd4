#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;

// Forces the selected second-generation blinds up or down, or ends the
// forcing.
class TForceBlindOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    enum class TForcing { UpStart, UpEnd, DownStart, DownEnd };

    explicit TForceBlindOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The value the last button chose.
    TForcing GetForcing() const { return m_forcing; }

    QPushButton *btnForcedUp = nullptr;
    QPushButton *btnCancelForcedUp = nullptr;
    QPushButton *btnForcedDown = nullptr;
    QPushButton *btnCancelForcedDown = nullptr;

private:
    TForcing m_forcing = TForcing::UpStart;
};
