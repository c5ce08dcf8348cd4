#pragma once

#include "tools/BaseOperationDialog.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class TAlarm;
class TModule;

// Switches the module's two alarm clocks on or off and sends the alarm
// that changed. The alarms come from the module's programs, else from the
// alarm clocks of the second-generation blind modules.
class TClockAlarmOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    // Raises "Module does not support Clock Alarms" for a module with
    // neither.
    TClockAlarmOperationDialog(QWidget *owner, TModule &module);

    void ReleaseLinks() override;

    // Per alarm (0: alarm clock 1, 1: alarm clock 2).
    QGroupBox *gbAlarm[2] = {nullptr, nullptr};
    QRadioButton *rbEnabled[2] = {nullptr, nullptr};
    QRadioButton *rbDisabled[2] = {nullptr, nullptr};
    QLabel *lblGroup[2] = {nullptr, nullptr};

private:
    void Choose(int index, bool enabled);
    void ShowAlarm(int index);

    TModule *m_module;
    TAlarm *m_alarms[2];
};
