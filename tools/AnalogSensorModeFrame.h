#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;

// Puts the selected analog inputs in one of their four sensor modes. The
// whole selection is checked before anything is sent.
class TAnalogSensorModeFrame : public TBaseOperationDialog
{
    Q_OBJECT
public:
    explicit TAnalogSensorModeFrame(QWidget *owner);

    // Raises "Channel does not have sensor mode", sending nothing, when one
    // of Channels has no sensor mode.
    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The mode the last button chose (0 for "Mode 1").
    int GetMode() const { return m_mode; }

    QPushButton *btnMode1 = nullptr;
    QPushButton *btnMode2 = nullptr;
    QPushButton *btnMode3 = nullptr;
    QPushButton *btnMode4 = nullptr;

private:
    int m_mode = 0;
};
