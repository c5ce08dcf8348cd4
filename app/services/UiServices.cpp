/*
 * Turns short requests, such as a warning or a yes-or-no question, into calls on whichever
 * services object is current. The box functions fill a TMessageBox through Ask, while text input
 * and web links go straight to the services. UiServices looks the object up anew for each request,
 * so a replacement takes effect with the next question. The two pointers it consults are shared by
 * the whole program, and each setter hands back the previous value so that a caller can restore
 * it.
 */
#include "app/services/UiServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

TUiServices *Installed = nullptr;
TUiServices *Default = nullptr;

// Without the program's dialogs (a tool or test that links only the project
// library) nobody can answer: every question is logged and cancelled.
class THeadlessUiServices final : public TUiServices
{
public:
    int ShowMessageBox(const TMessageBox &box) override
    {
        qWarning("Unanswered message box: %s: %s", qUtf8Printable(box.Caption), qUtf8Printable(box.Text));
        // Cancel wins when offered, otherwise the last button answers: a box with Yes and No gives
        // mrNo, a box with OK alone gives mrOk. A box without buttons gives mrOk too.
        return box.HasButton(mrCancel) ? mrCancel : box.Buttons.empty() ? mrOk : box.Buttons.back().Result;
    }
    QString InputText(const QString &caption, const QString &) override
    {
        qWarning("Unanswered input box: %s", qUtf8Printable(caption));
        return {};
    }
    QString InputPassword(const QString &caption, const QString &) override
    {
        qWarning("Unanswered password box: %s", qUtf8Printable(caption));
        return {};
    }
    QString ChooseFile(const TFileDialogRequest &request) override
    {
        qWarning("Unanswered file dialog: %s", qUtf8Printable(request.Title));
        return {};
    }
};

int Ask(TMessageIcon icon, const QString &caption, const QString &text, std::vector<TMessageButton> buttons,
        QWidget *owner = nullptr)
{
    return UiServices().ShowMessageBox(TMessageBox{icon, caption, text, std::move(buttons), owner});
}

QString Caption(const char *text)
{
    // Looks the text up at run time. Qt's extraction tool cannot follow a variable, so the callers
    // mark their literals with QT_TRANSLATE_NOOP under this same context; a text without a
    // translation comes back unchanged.
    return QCoreApplication::translate("UiServices", text);
}

} // namespace

bool IsPositiveResult(int result)
{
    // mrNoToAll (9) lies between mrAll (8) and mrYesToAll (10), so a range test would not do.
    return result == mrOk || result == mrYes || result == mrAll || result == mrYesToAll;
}

bool TMessageBox::HasButton(int result) const
{
    return std::any_of(Buttons.begin(), Buttons.end(), [result](const TMessageButton &b) { return b.Result == result; });
}

bool TUiServices::OpenUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QUrl WebLinkUrl(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // A bare name without a scheme parses as a relative path and has no host, so it is turned away
    // here.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url;
}

bool OpenWebLink(const QString &address)
{
    const QUrl url = WebLinkUrl(address);
    return !url.isEmpty() && UiServices().OpenUrl(url);
}

TUiServices &UiServices()
{
    if (Installed)
        return *Installed;
    if (Default)
        return *Default;
    static THeadlessUiServices headless;
    return headless;
}

TUiServices *SetDefaultUiServices(TUiServices *services)
{
    return std::exchange(Default, services);
}

TUiServices *SetUiServices(TUiServices *services)
{
    return std::exchange(Installed, services);
}

QString ToQtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts two at a time: "Text|*.txt;*.log" becomes "Text (*.txt *.log)", since Qt
    // separates patterns with spaces. A last description without patterns is kept alone.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        if (patterns.isEmpty() || description.contains(QLatin1Char('(')))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description, QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

void ShowInfoMessage(const QString &text, QWidget *owner)
{
    Ask(TMessageIcon::Information, Caption(QT_TRANSLATE_NOOP("UiServices", "Information")), text, {{mrOk, {}}}, owner);
}

void ShowErrorMessage(const QString &text, QWidget *owner)
{
    Ask(TMessageIcon::Error, Caption(QT_TRANSLATE_NOOP("UiServices", "Error")), text, {{mrOk, {}}}, owner);
}

void ShowWarningMessage(const QString &text, QWidget *owner)
{
    Ask(TMessageIcon::Warning, Caption(QT_TRANSLATE_NOOP("UiServices", "Warning")), text, {{mrOk, {}}}, owner);
}

int AskConfirmation(const QString &text, bool withCancel)
{
    std::vector<TMessageButton> buttons{{mrYes, {}}, {mrNo, {}}};
    if (withCancel)
        buttons.push_back({mrCancel, {}});
    return Ask(TMessageIcon::Question, Caption(QT_TRANSLATE_NOOP("UiServices", "Confirm")), text, std::move(buttons));
}

int AskWarningConfirmation(const QString &text)
{
    // With no Cancel offered, the headless services answer with the last button, so No has to stay
    // behind Yes.
    return Ask(TMessageIcon::Warning, Caption(QT_TRANSLATE_NOOP("UiServices", "Warning")), text,
               {{mrYes, {}}, {mrNo, {}}});
}

QString InputTextBox(const QString &caption, const QString &prompt)
{
    return UiServices().InputText(caption, prompt);
}

int AskRetrySkipCancel(const QString &text)
{
    // The buttons carry their own labels because the platform's texts for mrYes and mrNo would not
    // fit these choices. Retry counts as positive in IsPositiveResult.
    return Ask(TMessageIcon::Error, Caption(QT_TRANSLATE_NOOP("UiServices", "Synchronisation échouée")), text,
               {{mrYes, Caption(QT_TRANSLATE_NOOP("UiServices", "&Retry"))},
                {mrNo, Caption(QT_TRANSLATE_NOOP("UiServices", "Sauter"))},
                {mrCancel, Caption(QT_TRANSLATE_NOOP("UiServices", "Cancel"))}});
}
