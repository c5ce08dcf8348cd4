#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;

// Sets the mode of the selected second-generation blinds.
class TBlindModeOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    explicit TBlindModeOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The value the last button chose.
    int GetMode() const { return m_mode; }

    QPushButton *btnDisabled = nullptr;
    QPushButton *btnMode1 = nullptr;
    QPushButton *btnMode2 = nullptr;
    QPushButton *btnMode3 = nullptr;

private:
    int m_mode = 0;
};
