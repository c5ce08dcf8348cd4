/*
 * Builds the manuals list on a worker thread and publishes it through one flag. Execute asks
 * LoadList for the bytes; LoadList tries Download first and reads the local file when that fails,
 * and the result is parsed and extended with the installed guides. The steps share m_online,
 * cleared once the download has failed, and m_reasons, which collects one line per failed source.
 * m_done is stored last, so a reader that has seen it set finds the other members finished.
 */
#include "app/dialogs/ManualThread.h"

#include "app/services/UiServices.h"
#include "bus/InstallationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

// How often a running download looks whether the window wants it stopped.
constexpr int InterruptionPollMs = 50;

} // namespace

TManualSources DefaultManualSources()
{
    TManualSources sources;
    sources.ListUrl = InstallationSettings().ManualsUrl;
    sources.ProgramFolder = QCoreApplication::applicationDirPath();
    return sources;
}

TManualThread::TManualThread(TManualSources sources, QObject *parent) : QThread(parent), m_sources(std::move(sources))
{
    // Starting here is sound because the members are initialised before the constructor body runs,
    // so Execute finds m_sources and the flags complete.
    start();
}

TManualThread::~TManualThread()
{
    // The wait keeps the members alive until Execute has returned. Download is what looks at the
    // interruption request; reading and parsing a local file run to their end.
    requestInterruption();
    wait();
}

void TManualThread::Execute()
{
    m_online = true;
    const QByteArray bytes = LoadList();
    if (!bytes.isEmpty()) {
        m_document = ParseManualList(bytes);
        if (m_document.isNull())
            m_reasons << tr("La liste des manuels n'est pas lisible.");
    }
    // A readable local copy wipes the reason left by the failed download. This has to come before
    // AddLocalGuides, which can create a document when no list was read and would so hide the
    // failure.
    if (!m_document.isNull())
        m_reasons.clear();
    AddLocalGuides(m_document, m_sources.ProgramFolder);
    m_done.store(true, std::memory_order_release);
}

QByteArray TManualThread::LoadList()
{
    QByteArray bytes;
    if (Download(bytes))
        return bytes;
    m_online = false;
    const QString path = QDir(ManualsFolder(m_sources.ProgramFolder)).filePath(QStringLiteral("manuals.xml"));
    QFile local(path);
    if (!local.exists()) {
        m_reasons << tr("Pas de liste hors ligne (%1).").arg(QDir::toNativeSeparators(path));
        return {};
    }
    if (!local.open(QIODevice::ReadOnly)) {
        m_reasons << tr("La liste hors ligne %1 ne peut pas être lue: %2").arg(QDir::toNativeSeparators(path), local.errorString());
        return {};
    }
    // Checked before readAll, so an oversized file is never loaded. A file of exactly 8388608
    // bytes still passes.
    if (local.size() > MaxListSize) {
        m_reasons << tr("La liste hors ligne %1 est trop grande.").arg(QDir::toNativeSeparators(path));
        return {};
    }
    return local.readAll();
}

bool TManualThread::Download(QByteArray &bytes)
{
    const QUrl url = WebLinkUrl(m_sources.ListUrl);
    if (url.isEmpty()) {
        m_reasons << tr("Aucune adresse de téléchargement des manuels n'est configurée.");
        return false;
    }
    // Leaves no reason behind; LoadList still goes on to the local file.
    if (isInterruptionRequested())
        return false;

    // Created here because a network manager must be used on the thread it lives in. It is
    // declared before the reply, so the reply is destroyed first.
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(m_sources.TransferTimeoutMs);
    // No handler for sslErrors: a certificate that does not verify fails the download.
    std::unique_ptr<QNetworkReply> reply(network.get(request));

    QEventLoop loop;
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The total is -1 when the server gives no length, so the bytes received are checked as well.
    // The abort finishes the reply, which ends the loop.
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > MaxListSize || total > MaxListSize) {
            tooLarge = true;
            reply->abort();
        }
    });
    // requestInterruption does not wake an event loop, so a timer looks for it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (isInterruptionRequested())
            reply->abort();
    });
    poll.start(InterruptionPollMs);
    // A reply already finished may have sent its signal before the loop runs, and nothing would
    // then end the wait.
    if (!reply->isFinished())
        loop.exec();
    poll.stop();

    // Tested before the reply's error, since the abort also sets one and would be reported as a
    // cancelled transfer.
    if (tooLarge) {
        m_reasons << tr("Téléchargement de %1: la liste est trop grande.").arg(url.toDisplayString());
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        m_reasons << tr("Téléchargement de %1: %2").arg(url.toDisplayString(), reply->errorString());
        return false;
    }
    bytes = reply->readAll();
    return true;
}
