#pragma once

// What the two thermostat panels share: the live values of one thermostat
// channel (temperature, target, mode, heater and cooler, heating or cooling)
// and the buttons that change its mode, its disposition and its target. The
// panel follows the channel through a channel link, registered when the
// panel is built (with one status request) and removed when it goes.

#include "core/Enums.h"
#include "tools/BaseOperationDialog.h"

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
struct TChannelLink;

class TThermostatOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    ~TThermostatOperationDialog() override;

    // "Antigel", "Nuit/I", "Jour/II", "Confort/III".
    static QString ModeText(TSensorMode mode);

    // The channel shown; null once the panel let go of it.
    TChannel *Channel() const { return m_channel; }
    void ReleaseLinks() override;

    QLabel *lblTemperatureValue = nullptr;
    QLabel *lblTargetValue = nullptr;
    QLabel *lblMode = nullptr;
    QLabel *imgHeater = nullptr;
    QLabel *imgCooler = nullptr;
    QLabel *imgTargetHint = nullptr;
    QPushButton *btnMode = nullptr;
    QToolButton *btnHeating = nullptr;
    QToolButton *btnCooling = nullptr;
    QPushButton *btnChangeTarget = nullptr;

protected:
    struct TValues
    {
        double Temperature = 0.0;
        double Target = 0.0;
        TSensorMode Mode = smSafe;
        TSensorDisposition Disposition = sdHeater;
        bool HeaterOn = false;
        bool CoolerOn = false;
    };

    TThermostatOperationDialog(QWidget *owner, TChannel &channel);
    // Called last by the panel's own constructor: registers the link, asks
    // the channel for its status and shows the values.
    void Attach();
    // Shows the channel's values again.
    virtual void ShowValues();

    virtual TValues Values() const = 0;
    virtual void SendMode(TSensorMode mode) = 0;
    virtual void SendDisposition(bool cooling) = 0;
    // Stores Target in the channel and sends it.
    virtual void SendTarget(double target) = 0;

private:
    void btnModeClick();
    void DispositionClick();
    void btnChangeTargetClick();

    TChannel *m_channel;
    std::unique_ptr<TChannelLink> m_link;
};
