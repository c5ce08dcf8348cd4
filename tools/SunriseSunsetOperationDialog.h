#pragma once

#include "tools/BaseOperationDialog.h"

class QGroupBox;
class QRadioButton;
class TModule;
class TSolarCalendar;

// Switches the module's sunrise and sunset events on or off and sends both
// switches. The solar calendar comes from the module's programs, else from
// the second-generation blind modules' own.
class TSunriseSunsetOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    // Raises "Module does not support Sunrise / sunset" for a module with
    // neither.
    TSunriseSunsetOperationDialog(QWidget *owner, TModule &module);

    void ReleaseLinks() override;

    // 0 sunrise, 1 sunset.
    QGroupBox *gbEvent[2] = {nullptr, nullptr};
    QRadioButton *rbEnabled[2] = {nullptr, nullptr};
    QRadioButton *rbDisabled[2] = {nullptr, nullptr};

private:
    void Choose(int index, bool enabled);
    bool &Flag(int index);
    void ShowFlags();

    TModule *m_module;
    TSolarCalendar *m_calendar;
};
