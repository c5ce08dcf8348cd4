#pragma once

// Every message box, input box and file dialog of the program goes through
// one injectable TUiServices. The program uses modal Qt dialogs
// (app/dialogs/QtUiServices.h);
// tests install TScriptedUiServices (tests/support/ScriptedUiServices.h),
// which answers from a queue the test fills beforehand, records each question
// and fails the test on a question nobody scripted:
//
//     TScriptedUiServices ui;          // installed until it goes out of scope
//     ui.Answer(mrYes);                // the next message box answers Yes
//     ui.AnswerText(u"Living room"_s); // the next input box returns this
//     ui.AnswerPassword(u"s3cret"_s);  // the next password box returns this
//     ui.AnswerFile(path);             // the next file dialog returns Path
//     ... drive the code ...
//     EXPECT_EQ(ui.Questions()[0].Message.Caption, "Confirm");
//     EXPECT_EQ(ui.Questions()[0].Message.Owner, &window); // opened over it
//
// Unused answers left at the end also fail the test.

#include <QString>
#include <vector>

class QUrl;
class QWidget;

// Modal results, as numbered by the message boxes.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};

// OK, Yes, All and Yes to all count as a positive answer.
bool IsPositiveResult(int result);

enum class TMessageIcon { Information, Error, Warning, Question };

struct TMessageButton
{
    int Result = mrOk;
    QString Label; // empty: the platform's text for Result
};

// One message box: what it shows and which buttons it offers, in order.
// The answer is the Result of the button pressed; closing the box without a
// button gives the Cancel button's result when it has one, else mrCancel.
// Owner is the window the box belongs to: it opens over that window and
// blocks it. A window that stays on top of the others names itself, or its
// boxes would open beneath it. Null: the active window when that one stays
// on top, else the modal dialog running, else the main window
// (app/dialogs/QtUiServices.h, app/dialogs/ModalRun.h).
struct TMessageBox
{
    TMessageIcon Icon = TMessageIcon::Information;
    QString Caption;
    QString Text;
    std::vector<TMessageButton> Buttons;
    QWidget *Owner = nullptr;
    bool HasButton(int result) const;
};

enum class TFileDialogKind { Open, Save };

// One open or save dialog. Filter as the program's texts give it: pairs of
// description and patterns separated by "|", such as
// "Fichier Projet Tarnwell (*.tnp)|*.tnp|Tous les fichiers (*.*)|*.*".
struct TFileDialogRequest
{
    TFileDialogKind Kind = TFileDialogKind::Open;
    QString Title;
    QString Filter;
    QString DefaultSuffix; // without the dot, "tnp"
    QString Folder;        // start folder; empty: the process's current one
    QString FileName;      // proposed file name
    bool FileMustExist = false;   // open dialogs
    bool ConfirmOverwrite = false; // save dialogs
};

class TUiServices
{
public:
    virtual ~TUiServices() = default;

    // Shows the box modally and returns the result of the button pressed.
    virtual int ShowMessageBox(const TMessageBox &box) = 0;
    // A one-line input box, empty at first. Returns the text entered, or an
    // empty text when cancelled (whatever was typed).
    virtual QString InputText(const QString &caption, const QString &prompt) = 0;
    // The same for a password: what is typed shows masked and is never
    // logged. Returns the text entered, or an empty text when cancelled.
    virtual QString InputPassword(const QString &caption, const QString &prompt) = 0;
    // The chosen file's full path; empty when cancelled.
    virtual QString ChooseFile(const TFileDialogRequest &request) = 0;
    // Hands a web address to the desktop's browser; false when it refused.
    // Callers go through OpenWebLink, which lets only http and https pass,
    // or through a check of their own (the manuals window's ManualTargetUrl).
    virtual bool OpenUrl(const QUrl &url);
};

// The services in use: the installed ones, else the default ones (the
// program's Qt dialogs once start-up has set them), else services that log
// and cancel every question.
TUiServices &UiServices();
// Installs Services (not owned; null restores the default ones) and returns
// the ones it replaces.
TUiServices *SetUiServices(TUiServices *services);
// Sets the default services (not owned) and returns the ones it replaces.
TUiServices *SetDefaultUiServices(TUiServices *services);

// Opens Address (an http or https address, as the settings give it) through
// the services; anything else, an empty text included, opens nothing and
// gives false.
bool OpenWebLink(const QString &address);
// Address as a URL when it is an http or https address; empty otherwise.
QUrl WebLinkUrl(const QString &address);

// Converts "description|patterns|..." to Qt's "description (patterns);;..."
// form. A description that already names its patterns in brackets is kept.
QString ToQtNameFilters(const QString &filter);

// The standard boxes. Captions: "Information", "Error", "Warning", "Confirm".
// Owner as in TMessageBox.
void ShowInfoMessage(const QString &text, QWidget *owner = nullptr);
void ShowErrorMessage(const QString &text, QWidget *owner = nullptr);
void ShowWarningMessage(const QString &text, QWidget *owner = nullptr);
// Yes and No, and Cancel when WithCancel; returns mrYes, mrNo or mrCancel.
int AskConfirmation(const QString &text, bool withCancel = false);
// A warning with Yes and No; returns mrYes or mrNo.
int AskWarningConfirmation(const QString &text);
// Returns the text entered; empty when cancelled.
QString InputTextBox(const QString &caption, const QString &prompt);
// The prompt of a memory transfer whose module did not answer: an error box
// captioned "Synchronisation échouée" with the buttons "&Retry" (mrYes),
// "Sauter" (mrNo) and "Cancel" (mrCancel), in that order.
int AskRetrySkipCancel(const QString &text);
