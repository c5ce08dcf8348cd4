/*
 * Shows a waiting box while a transport connects. Showing the dialog hands the transport to the
 * bus wrapper, and the link registered in the constructor turns the transport's events into a
 * single start of the close timer, whose tick ends the dialog. If the hand-over throws, the
 * exception is kept and the dialog is cancelled instead. SetBus has to come before the dialog is
 * shown.
 */
#include "app/dialogs/NetworkConnectionDialog.h"

#include "app/dialogs/TaskDialog.h"
#include "bus/BusWrapper.h"
#include "bus/Exception.h"

#include <QLabel>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TMakingNetworkConnectionDialog::TMakingNetworkConnectionDialog(QWidget *owner, TBusWrapper &busWrapper)
    : QDialog(owner), m_busWrapper(&busWrapper), m_busLink(std::make_unique<TBusLink>()),
      m_closeTimer(std::make_unique<QTimer>())
{
    m_busLink->OnConnected = [this](TCustomBus *) { BusEvent(); };
    m_busLink->OnReady = [this](TCustomBus *) { BusEvent(); };
    m_busLink->OnError = [this](TCustomBus *sender, std::uint8_t code) {
        // Only the first event counts: an error after the connection came
        // up is no longer this attempt's.
        if (!m_showError && !m_closed && !m_closeTimer->isActive() && m_errorReport.isEmpty())
            m_errorReport = BusErrorReport(sender, code);
        BusEvent();
    };
    // The wrapper is given a raw pointer to the link, so the destructor has to take it off again
    // before the link is freed.
    busWrapper.AddLink(m_busLink.get());
    m_closeTimer->setInterval(DefaultCloseInterval);
    m_closeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_closeTimer.get(), &QTimer::timeout, this, [this] { CloseTimerTick(); });

    setWindowTitle(tr("En train d'établir la connexion..."));
    // Customised window hints with just the title leave the title bar without a close button, in
    // keeping with the empty reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lblPleaseWait = new QLabel(tr("Veuillez patienter..."));
    lblPleaseWait->setObjectName(QStringLiteral("lblPleaseWait"));
    QFont bold = lblPleaseWait->font();
    bold.setBold(true);
    lblPleaseWait->setFont(bold);
    lblEstablishingConnection = new QLabel(tr("En train d'établir la connexion..."));
    lblEstablishingConnection->setObjectName(QStringLiteral("lblEstablishingConnection"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPleaseWait);
    layout->addWidget(lblEstablishingConnection);
    setMinimumWidth(320);
}

TMakingNetworkConnectionDialog::~TMakingNetworkConnectionDialog()
{
    // The timer goes first so that no tick can reach a half-destroyed dialog. The link is then
    // unregistered before it is freed; the wrapper is tested because it may have been destroyed
    // earlier, which clears the QPointer.
    m_closeTimer.reset();
    if (m_busWrapper)
        m_busWrapper->RemoveLink(m_busLink.get());
    m_busLink.reset();
}

void TMakingNetworkConnectionDialog::SetBus(std::unique_ptr<TCustomBus> bus)
{
    m_bus = std::move(bus);
}

int TMakingNetworkConnectionDialog::GetCloseInterval() const
{
    return m_closeTimer->interval();
}

void TMakingNetworkConnectionDialog::SetCloseInterval(int milliseconds)
{
    m_closeTimer->setInterval(milliseconds);
}

void TMakingNetworkConnectionDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not start a second hand-over.
    if (!event->spontaneous())
        FormShow();
}

void TMakingNetworkConnectionDialog::FormShow()
{
    m_showError = nullptr;
    m_errorReport.clear();
    m_closed = false;
    try {
        if (!m_busWrapper)
            throw Exception(QStringLiteral("The bus wrapper is gone"));
        if (!m_bus)
            throw Exception(QStringLiteral("No transport to connect"));
        // The bus is moved out, so showing the dialog again needs a new SetBus; otherwise the test
        // above throws.
        m_busWrapper->SetBus(std::move(m_bus));
    } catch (...) {
        // Not across the event loop: the dialog closes at once (its modal
        // loop is not running yet) and the caller raises it.
        m_showError = std::current_exception();
        // An event during the hand-over may already have started the timer; its tick would close
        // with mrOk in place of mrCancel.
        m_closeTimer->stop();
        QMetaObject::invokeMethod(this, [this] { done(mrCancel); }, Qt::QueuedConnection);
    }
}

void TMakingNetworkConnectionDialog::BusEvent()
{
    // Later events do not restart a running timer, so the delay counts from the first one: with
    // 100 ms, events at 0 and 60 close the dialog at about 100, not 160.
    if (!m_showError && !m_closed && !m_closeTimer->isActive())
        m_closeTimer->start();
}

void TMakingNetworkConnectionDialog::CloseTimerTick()
{
    m_closeTimer->stop();
    // Set before done(), so that an event arriving while the dialog closes, or after it, cannot
    // start the timer again.
    m_closed = true;
    done(mrOk);
}
