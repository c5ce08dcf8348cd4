#pragma once

// The worker that reads the manuals list for the manuals window: it
// downloads the list from the installation's address (https, redirects only
// to addresses as safe, certificate errors never ignored, a stalled transfer
// given up after a time-out), falls back to "Manuals/manuals.xml" in the
// program's folder, and adds the guides installed with the program.
//
// It touches nothing of the window. The window reads Online and Document
// only once it has seen Done on its own thread; Done is written last, with
// release semantics, and read with acquire semantics.

#include "app/dialogs/ManualList.h"

#include <QDomDocument>
#include <QStringList>
#include <QThread>
#include <atomic>

// The installation's ManualsUrl and the program's own folder.
TManualSources DefaultManualSources();

class TManualThread final : public QThread
{
    Q_OBJECT
public:
    // Largest list accepted from the network, in bytes.
    static constexpr qint64 MaxListSize = 8 * 1024 * 1024;

    // Starts at once.
    explicit TManualThread(TManualSources sources, QObject *parent = nullptr);
    // Stops a download still running and waits for the thread.
    ~TManualThread() override;

    // The list came from the network (valid once Done).
    bool Online() const { return m_online; }
    // The list with the local guides; null when there is none (valid once Done).
    const QDomDocument &Document() const { return m_document; }
    bool Done() const { return m_done.load(std::memory_order_acquire); }
    // Why neither list could be read, one line per source tried, for the
    // window's failure panel; empty when a list was read (valid once Done).
    QString FailureReason() const { return m_reasons.join(QLatin1Char('\n')); }

protected:
    void run() override { Execute(); }

private:
    void Execute();
    // The list's bytes: downloaded, else the local copy's (empty when neither).
    QByteArray LoadList();
    bool Download(QByteArray &bytes);

    const TManualSources m_sources;
    bool m_online = false;
    QDomDocument m_document;
    QStringList m_reasons;
    std::atomic_bool m_done{false};
};
