/*
 * Shows a small question-mark button that opens the hints guide in the browser at the passage for
 * one form element. The passage's anchor is handed over as the widget's tooltip and moved to
 * m_hintMessage at the first show event, when the click help takes its place. A click then builds
 * the address with GuideUrl, preferring a local page to the online one. SetHintMessage turns the
 * marker into a plain tooltip whose click does nothing.
 */
#include "editors/HintImageFrame.h"

#include "app/dialogs/ManualDialog.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/InstallationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace {

// The property by which the main window finds the markers of every window.
constexpr char HintMarkerProperty[] = "hintMarker";
constexpr char OnlineGuideFolder[] = "/downloads/brindo/00_general/";

// English is also the result for a language value outside the listed ones, because the final
// return lies after the switch.
QString GuideFileName(TManualLanguage language)
{
    switch (language) {
    case TManualLanguage::Dutch:
        return QStringLiteral("guide_brindo_hints_nl.html");
    case TManualLanguage::French:
        return QStringLiteral("guide_brindo_hints_fr.html");
    case TManualLanguage::English:
        break;
    }
    return QStringLiteral("guide_brindo_hints_en.html");
}

} // namespace

THintImageFrame::THintImageFrame(QWidget *owner, const QString &anchor) : QWidget(owner)
{
    setProperty(HintMarkerProperty, true);
    imgHint = new QToolButton(this);
    imgHint->setObjectName(QStringLiteral("imgHint"));
    imgHint->setAutoRaise(true);
    imgHint->setFocusPolicy(Qt::NoFocus);
    imgHint->setCursor(Qt::WhatsThisCursor);
    imgHint->setIconSize(QSize(16, 16));
    imgHint->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(imgHint);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // ReportExceptions wraps the handler because an exception must not escape from a slot into
    // Qt's event loop.
    connect(imgHint, &QToolButton::clicked, this, [this] { ReportExceptions([this] { imgHintClick(); }); });
    // The anchor waits in the tooltip until the marker first shows.
    if (!anchor.isEmpty())
        setToolTip(anchor);
    // A marker hidden here has not yet had its show event, so its anchor remains in the tooltip
    // until the markers are shown.
    if (ApplicationSettings && !ApplicationSettings->GetShowHintMarkers())
        hide();
}

// Setting m_swapped keeps the first show event from replacing this text with the click help,
// whether or not the marker has been shown yet.
void THintImageFrame::SetHintMessage(const QString &value)
{
    m_clickHelp = false;
    setToolTip(value);
    m_hintMessage = value;
    m_swapped = true;
}

QString THintImageFrame::ClickHelpText()
{
    return tr("Cliquez pour afficher l'aide pour cet élément (ouvre un nouvel onglet dans votre navigateur)")
           + QStringLiteral("\n\n") + tr("Afficher/masquer ces icônes d'aide en appuyant sur CTRL + F12");
}

bool THintImageFrame::event(QEvent *event)
{
    // Done once: on a second pass the tooltip would already be the click help, and that text would
    // overwrite the anchor.
    if (event->type() == QEvent::Show && !m_swapped) {
        m_hintMessage = toolTip();
        setToolTip(ClickHelpText());
        m_swapped = true;
    }
    return QWidget::event(event);
}

QUrl THintImageFrame::GuideUrl(const QString &programFolder, TManualLanguage language, const QString &onlineServer,
                               const QString &anchor)
{
    const QString file = GuideFileName(language);
    const QString local = QDir(QDir(programFolder).filePath(QStringLiteral("Manuals"))).filePath(file);
    QUrl url;
    // The installed page wins when it exists in the Manuals folder in the wanted language; there
    // is no fallback to another language.
    if (QFileInfo(local).isFile()) {
        url = QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath());
    } else {
        QString server = onlineServer.trimmed();
        // The folder constant begins with a slash, so trailing ones are removed to avoid doubling
        // it. A server of slashes alone becomes empty and gives an empty address, as no server
        // does.
        while (server.endsWith(QLatin1Char('/')))
            server.chop(1);
        if (server.isEmpty())
            return {};
        url = QUrl(server + QLatin1String(OnlineGuideFolder) + file);
        if (!url.isValid())
            return {};
    }
    // Set as a fragment after the address is complete, so the anchor applies to local and online
    // pages alike and is not mistaken for part of a file name.
    url.setFragment(anchor);
    return url;
}

void THintImageFrame::imgHintClick()
{
    if (!m_clickHelp)
        return;
    // An empty m_programFolder stands for the folder of the running program.
    const QString folder = m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
    const QUrl url = GuideUrl(folder, ProgramManualLanguage(), InstallationSettings().OnlineGuideUrl, m_hintMessage);
    // Without a local page or a usable server there is nothing to open, and the click passes
    // without a message.
    if (url.isEmpty())
        return;
    // A local page goes to the browser as it is; anything else only when it
    // is an http or https address.
    if (url.isLocalFile())
        UiServices().OpenUrl(url);
    else
        OpenWebLink(url.toString());
}
