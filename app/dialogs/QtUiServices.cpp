#include "app/dialogs/QtUiServices.h"

#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <utility>
#include <vector>

namespace {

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
    return QMessageBox::NoIcon;
}

struct TStandardButton
{
    int Result;
    QMessageBox::StandardButton Button;
};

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
    return QMessageBox::NoButton;
}

// Runs the dialog modally over its owner, else over the main window and its
// dialogs (ModalRun.h): the window active before gets the focus back.
template <typename Run>
auto RunModal(QWidget &dialog, Run run)
{
    const TModalRun modal(dialog);
    return run();
}

// The window a message box opens over: the one it names; else the active
// window when that one stays on top of the others (a box of the main window
// would open beneath it, out of reach, and leave it blocked); else none, and
// the modal-run rules pick the main window or the modal dialog running.
QWidget *OwnerOf(const TMessageBox &box)
{
    if (box.Owner)
        return box.Owner;
    QWidget *active = QApplication::activeWindow();
    return active && active->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? active : nullptr;
}

class TQtUiServices final : public TUiServices
{
public:
    int ShowMessageBox(const TMessageBox &box) override
    {
        // The box belongs to its owner, which may go while it is open (a
        // live-control window closes with its module): the owner then takes
        // the box with it, and the box counts as closed without a button.
        QWidget *owner = OwnerOf(box);
        const QPointer<QMessageBox> dialog =
            new QMessageBox(ToQtIcon(box.Icon), box.Caption, box.Text, QMessageBox::NoButton, owner);
        // The box of a window that stays on top stays on top too (the modal
        // run sees to it): beneath it, the box could not be reached and its
        // window, blocked by it, would take no click.
        std::vector<std::pair<QAbstractButton *, int>> buttons;
        QMessageBox::StandardButtons used;
        for (const TMessageButton &button : box.Buttons) {
            const QMessageBox::StandardButton standard = ToQtButton(button.Result);
            QAbstractButton *added = nullptr;
            if (standard != QMessageBox::NoButton && !used.testFlag(standard)) {
                used |= standard;
                added = dialog->addButton(standard);
                if (!button.Label.isEmpty())
                    added->setText(button.Label);
            } else {
                added = dialog->addButton(button.Label, QMessageBox::AcceptRole);
            }
            buttons.emplace_back(added, button.Result);
        }
        if (!buttons.empty())
            dialog->setDefaultButton(qobject_cast<QPushButton *>(buttons.front().first));
        const int answer = RunModal(*dialog, [&] {
            dialog->exec();
            if (dialog)
                for (const auto &[button, result] : buttons)
                    if (dialog->clickedButton() == button)
                        return result;
            return int(mrCancel); // closed without a button
        });
        delete dialog.data(); // null when the owner took it along
        return answer;
    }

    QString InputText(const QString &caption, const QString &prompt) override
    {
        QInputDialog dialog;
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextValue(QString());
        return RunModal(dialog, [&] {
            return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
        });
    }

    QString InputPassword(const QString &caption, const QString &prompt) override
    {
        QInputDialog dialog;
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setTextValue(QString());
        return RunModal(dialog, [&] {
            return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
        });
    }

    QString ChooseFile(const TFileDialogRequest &request) override
    {
        QFileDialog dialog(nullptr, request.Title, request.Folder, ToQtNameFilters(request.Filter));
        const bool save = request.Kind == TFileDialogKind::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save || !request.FileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
        dialog.setDefaultSuffix(request.DefaultSuffix.startsWith(QLatin1Char('.')) ? request.DefaultSuffix.mid(1)
                                                                                   : request.DefaultSuffix);
        if (!request.FileName.isEmpty())
            dialog.selectFile(request.FileName);
        return RunModal(dialog, [&] {
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().constFirst();
        });
    }
};

} // namespace

TUiServices &QtUiServices()
{
    static TQtUiServices services;
    return services;
}
