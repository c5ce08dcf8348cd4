#pragma once

// The editor of the gateways XGW1, XGW2 and XGW3 (builds with an image): the
// module's name and its master clock, which sends the date and time to the
// bus once a day; from build 6472 on also the time zone and the
// daylight-saving offset the gateway applies to the time it sends.

#include "editors/ConfigForm.h"
#include "editors/ShownValues.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TXGW2Base;

class TConfigFormXGW2 : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXGW2(QWidget *owner, TModule *module);

    void chkMasterClockEnabledClick();
    void chkUseDSTClick();

    QLineEdit *txtModuleName = nullptr;
    QCheckBox *chkMasterClockEnabled = nullptr;
    QLabel *lblUpdateTime = nullptr;
    QSpinBox *txtHour = nullptr;
    QLabel *lblHour = nullptr;
    QSpinBox *txtMinute = nullptr;
    QLabel *lblMinute = nullptr;
    QSpinBox *txtTimezoneHour = nullptr;
    QSpinBox *txtTimezoneMinute = nullptr;
    QCheckBox *chkUseDST = nullptr;
    QSpinBox *txtDSTOffsetHour = nullptr;
    QSpinBox *txtDSTOffsetMinute = nullptr;
    QLabel *imgTimezoneHint = nullptr;
    QLabel *imgDSTHint = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    TXGW2Base &Gateway() const;
    bool HasTimeZone() const;

    // The clock and time-zone fields as loaded.
    TShownValues m_shown;
};
