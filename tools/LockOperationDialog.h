#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;

// Locks or unlocks the selected channels (blind modules with their own
// commands).
class TLockOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    explicit TLockOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The value the last button chose.
    bool GetLock() const { return m_lock; }

    QPushButton *btnLock = nullptr;
    QPushButton *btnUnlock = nullptr;

private:
    bool m_lock = false;
};
