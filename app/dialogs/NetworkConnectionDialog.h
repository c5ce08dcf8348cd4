#pragma once

#include <QDialog>
#include <QPointer>
#include <exception>
#include <memory>

class QLabel;
class QTimer;
class TBusWrapper;
class TCustomBus;
struct TBusLink;

// Hands a new transport to the bus wrapper when it is shown and waits until
// the transport reports that it is connected, ready or in error; closes
// (mrOk) a short while after the first of these. It has no button: the
// transports report a failed connection through their error event within
// their connect time-outs.
class TMakingNetworkConnectionDialog : public QDialog
{
    Q_OBJECT

public:
    // The delay between the first event and the close, in milliseconds.
    static constexpr int DefaultCloseInterval = 100;

    TMakingNetworkConnectionDialog(QWidget *owner, TBusWrapper &busWrapper);
    ~TMakingNetworkConnectionDialog() override;

    // The transport to hand over; the wrapper owns it once it took it.
    void SetBus(std::unique_ptr<TCustomBus> bus);
    TCustomBus *GetBus() const { return m_bus.get(); }

    int GetCloseInterval() const;
    void SetCloseInterval(int milliseconds);

    // What the hand-over raised ("A bus is already open"); the dialog then
    // closes at once and the caller raises it again after the modal call.
    std::exception_ptr GetShowError() const { return m_showError; }
    // What the transport reported when it failed instead of connecting
    // (the error's text, the port or host and the reason); empty otherwise.
    QString GetErrorReport() const { return m_errorReport; }

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    // No way out but the transport's events.
    void reject() override {}

private:
    void BusEvent();
    void CloseTimerTick();

    QPointer<TBusWrapper> m_busWrapper;
    std::unique_ptr<TCustomBus> m_bus;
    std::unique_ptr<TBusLink> m_busLink;
    std::unique_ptr<QTimer> m_closeTimer;
    std::exception_ptr m_showError;
    QString m_errorReport;
    bool m_closed = false; // the close timer ticked: later events change nothing

    QLabel *lblPleaseWait;
    QLabel *lblEstablishingConnection;
};
