#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;

// Inhibits the selected relays, or cancels the inhibition.
class TInhibitOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    explicit TInhibitOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The value the last button chose.
    bool GetInhibit() const { return m_inhibit; }

    QPushButton *btnInhibit = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    bool m_inhibit = false;
};
