/*
 * Sends message boxes, text prompts, file choices and web links through one replaceable service
 * object. The free functions at the end compose a request and pass it to UiServices, which picks
 * the installed implementation or else the Qt one. Answers come back as mr... codes, so callers do
 * not depend on Qt's button values. The Qt dialogs all run through one helper that makes them
 * application-modal and restores the active window.
 */
#include "app/UiServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

// Null selects the Qt implementation. The pointer does not own its object, so whoever installs a
// service must keep it alive until it is replaced.
TUiServices *Installed = nullptr;

QMessageBox::Icon ToQtIcon(TMessageIcon icon)
{
    switch (icon) {
    case TMessageIcon::Information:
        return QMessageBox::Information;
    case TMessageIcon::Error:
        return QMessageBox::Critical;
    case TMessageIcon::Warning:
        return QMessageBox::Warning;
    case TMessageIcon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the listed enumerators.
    return QMessageBox::NoIcon;
}

struct TStandardButton
{
    int Result;
    QMessageBox::StandardButton Button;
};

// mrAll and mrYesToAll share one Qt button, so this table cannot be read backwards to find the
// code for a clicked button.
constexpr TStandardButton StandardButtons[] = {
    {mrOk, QMessageBox::Ok},        {mrCancel, QMessageBox::Cancel},     {mrAbort, QMessageBox::Abort},
    {mrRetry, QMessageBox::Retry},  {mrIgnore, QMessageBox::Ignore},     {mrYes, QMessageBox::Yes},
    {mrNo, QMessageBox::No},        {mrAll, QMessageBox::YesToAll},      {mrNoToAll, QMessageBox::NoToAll},
    {mrYesToAll, QMessageBox::YesToAll}, {mrClose, QMessageBox::Close},
};

QMessageBox::StandardButton ToQtButton(int result)
{
    for (const TStandardButton &b : StandardButtons)
        if (b.Result == result)
            return b.Button;
    // NoButton tells ShowMessageBox to make a custom button for the code.
    return QMessageBox::NoButton;
}

// Shows a modal dialog over the whole program and gives the focus back to
// the window that had it.
template <typename Run>
auto RunApplicationModal(QWidget &dialog, Run run)
{
    // The guarded pointer turns null if that window is deleted while the dialog runs, which the
    // check below relies on.
    QPointer<QWidget> previous = QApplication::activeWindow();
    dialog.setWindowModality(Qt::ApplicationModal);
    auto result = run();
    if (previous)
        previous->activateWindow();
    return result;
}

class TQtUiServices final : public TUiServices
{
public:
    int ShowMessageBox(const TMessageBox &box) override
    {
        QMessageBox dialog(ToQtIcon(box.Icon), box.Caption, box.Text);
        // Remembers the code behind each button. Qt's own result would not do, as custom buttons
        // have no standard value and two codes can share one.
        std::vector<std::pair<QAbstractButton *, int>> buttons;
        QMessageBox::StandardButtons used;
        for (const TMessageButton &button : box.Buttons) {
            const QMessageBox::StandardButton standard = ToQtButton(button.Result);
            QAbstractButton *added = nullptr;
            // Each standard button is used once per box. With mrAll and then mrYesToAll, the first
            // takes YesToAll and the second becomes a custom button, so it needs a label of its
            // own.
            if (standard != QMessageBox::NoButton && !used.testFlag(standard)) {
                used |= standard;
                added = dialog.addButton(standard);
                // An empty label keeps Qt's own text for the standard button.
                if (!button.Label.isEmpty())
                    added->setText(button.Label);
            } else {
                added = dialog.addButton(button.Label, QMessageBox::AcceptRole);
            }
            buttons.emplace_back(added, button.Result);
        }
        // The first button in the request is the default one, so the order of the list matters to
        // callers.
        if (!buttons.empty())
            dialog.setDefaultButton(qobject_cast<QPushButton *>(buttons.front().first));
        return RunApplicationModal(dialog, [&] {
            dialog.exec();
            for (const auto &[button, result] : buttons)
                if (dialog.clickedButton() == button)
                    return result;
            // The cast gives both returns of the lambda the same type, which its deduced result
            // requires.
            return int(mrCancel); // closed without a button
        });
    }

    // Cancelling and accepting an empty field both give an empty string; callers cannot tell them
    // apart.
    QString InputText(const QString &caption, const QString &prompt) override
    {
        QInputDialog dialog;
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextValue(QString());
        return RunApplicationModal(dialog, [&] {
            return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
        });
    }

    // Returns the first selected path, or an empty string when the dialog was cancelled.
    QString ChooseFile(const TFileDialogRequest &request) override
    {
        QFileDialog dialog(nullptr, request.Title, request.Folder, ToQtNameFilters(request.Filter));
        const bool save = request.Kind == TFileDialogKind::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving must accept a name that does not exist yet, so FileMustExist counts only when
        // opening.
        dialog.setFileMode(save || !request.FileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The Qt option is phrased as a negative, hence the inversion.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
        // Callers may give the suffix with or without its dot: ".tnp" and "tnp" both become "tnp".
        dialog.setDefaultSuffix(request.DefaultSuffix.startsWith(QLatin1Char('.')) ? request.DefaultSuffix.mid(1)
                                                                                   : request.DefaultSuffix);
        if (!request.FileName.isEmpty())
            dialog.selectFile(request.FileName);
        return RunApplicationModal(dialog, [&] {
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().constFirst();
        });
    }
};

int Ask(TMessageIcon icon, const QString &caption, const QString &text, std::vector<TMessageButton> buttons)
{
    // The service is looked up at each call, so a replacement takes effect with the next message.
    return UiServices().ShowMessageBox(TMessageBox{icon, caption, text, std::move(buttons)});
}

// The text arrives as a variable, which the translation tools cannot collect, so callers mark each
// literal with QT_TRANSLATE_NOOP under this same context.
QString Caption(const char *text)
{
    return QCoreApplication::translate("UiServices", text);
}

} // namespace

// Codes outside these four count as negative, among them mrNoToAll, mrClose and mrIgnore.
bool IsPositiveResult(int result)
{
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

// Returns an empty URL for anything but a well-formed http or https address with a host. A host
// name typed without a scheme parses as a path, has no host and is refused; so is a local file.
QUrl WebLinkUrl(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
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
    // A refused address stops at the first test and never reaches the service.
    return !url.isEmpty() && UiServices().OpenUrl(url);
}

TUiServices &QtUiServices()
{
    // Built on first use and shared by later calls.
    static TQtUiServices services;
    return services;
}

TUiServices &UiServices()
{
    return Installed ? *Installed : QtUiServices();
}

// Returns the service installed before, so a caller can put it back afterwards; passing null
// returns to the Qt one.
TUiServices *SetUiServices(TUiServices *services)
{
    return std::exchange(Installed, services);
}

// Turns "description|patterns" pairs into Qt's form. "Projets|*.tnp;*.bak|Tous (*.*)|*.*" becomes
// "Projets (*.tnp *.bak);;Tous (*.*)": the second description already has a parenthesis and is
// kept as it stands.
QString ToQtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // A last description without a partner gets empty patterns and is passed on alone.
        const QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        if (patterns.isEmpty() || description.contains(QLatin1Char('(')))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description, QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

void ShowInfoMessage(const QString &text)
{
    Ask(TMessageIcon::Information, Caption(QT_TRANSLATE_NOOP("UiServices", "Information")), text, {{mrOk, {}}});
}

void ShowErrorMessage(const QString &text)
{
    Ask(TMessageIcon::Error, Caption(QT_TRANSLATE_NOOP("UiServices", "Error")), text, {{mrOk, {}}});
}

void ShowWarningMessage(const QString &text)
{
    Ask(TMessageIcon::Warning, Caption(QT_TRANSLATE_NOOP("UiServices", "Warning")), text, {{mrOk, {}}});
}

int AskConfirmation(const QString &text, bool withCancel)
{
    // Yes comes first and is therefore the default button.
    std::vector<TMessageButton> buttons{{mrYes, {}}, {mrNo, {}}};
    if (withCancel)
        buttons.push_back({mrCancel, {}});
    return Ask(TMessageIcon::Question, Caption(QT_TRANSLATE_NOOP("UiServices", "Confirm")), text, std::move(buttons));
}

int AskWarningConfirmation(const QString &text)
{
    return Ask(TMessageIcon::Warning, Caption(QT_TRANSLATE_NOOP("UiServices", "Warning")), text,
               {{mrYes, {}}, {mrNo, {}}});
}

QString InputTextBox(const QString &caption, const QString &prompt)
{
    return UiServices().InputText(caption, prompt);
}

// The codes carry other meanings here: mrYes is retry, mrNo is skip and mrCancel stops.
// IsPositiveResult is thus true only for retry.
int AskRetrySkipCancel(const QString &text)
{
    return Ask(TMessageIcon::Error, Caption(QT_TRANSLATE_NOOP("UiServices", "Synchronisation échouée")), text,
               {{mrYes, Caption(QT_TRANSLATE_NOOP("UiServices", "&Retry"))},
                {mrNo, Caption(QT_TRANSLATE_NOOP("UiServices", "Sauter"))},
                {mrCancel, Caption(QT_TRANSLATE_NOOP("UiServices", "Cancel"))}});
}
