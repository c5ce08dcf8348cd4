#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;

// Switches the program steps of the selected channels on or off.
class TProgramStepsActiveOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    explicit TProgramStepsActiveOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The value the last button chose.
    bool GetEnable() const { return m_enable; }

    QPushButton *btnEnable = nullptr;
    QPushButton *btnDisable = nullptr;

private:
    bool m_enable = false;
};
