/*
 * Checks the boxes, input prompts and file choices the program puts to its user, then its data
 * folders, its help links and the online version thread. The first group constructs a
 * TScriptedUiServices, queues answers in the order the questions will come, calls the ordinary
 * functions and reads back what was asked. The QtUiServices group calls SetUiServices(nullptr) so
 * that real Qt dialogs open. There each test arms a callback before the blocking call, the
 * callback works the dialog from inside its modal loop, and the former services are put back at
 * the end.
 */
#include "app/services/AppServices.h"
#include "app/dialogs/ModalRun.h"
#include "app/dialogs/QtUiServices.h"
#include "app/services/UiServices.h"
#include "app/shell/Startup.h"

#include "bus/Diagnostics.h"
#include "support/ExceptionText.h"
#include "support/ScriptedUiServices.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace ui_services_test {
namespace {

namespace {

using TKind = TScriptedUiServices::TKind;

// Keeps the results in button order, so comparing the vector checks the order of the buttons as
// well as which ones are there.
std::vector<int> Results(const TMessageBox &box)
{
    std::vector<int> results;
    for (const TMessageButton &b : box.Buttons)
        results.push_back(b.Result);
    return results;
}

} // namespace

TEST(UiServices, StandardBoxesCaptionsButtonsAndResults)
{
    TScriptedUiServices ui;
    // Answers are used up in the order they are queued: three acknowledgements for the one-button
    // boxes, then one result for each of the three questions. Moving a call below means moving its
    // answer here.
    ui.Acknowledge().Acknowledge().Acknowledge().Answer(mrNo).Answer(mrCancel).Answer(mrYes);
    ShowInfoMessage(QStringLiteral("i"));
    ShowErrorMessage(QStringLiteral("e"));
    ShowWarningMessage(QStringLiteral("w"));
    EXPECT_EQ(AskConfirmation(QStringLiteral("c")), mrNo);
    // The plain numbers pin the values behind the names: the scripted mrCancel has to arrive as 2,
    // and the scripted mrYes on the next line as 6.
    EXPECT_EQ(AskConfirmation(QStringLiteral("c3"), true), 2);
    EXPECT_EQ(AskWarningConfirmation(QStringLiteral("wc")), 6);

    // Row i describes the i-th box shown, so the rows follow the order of the calls above. The
    // fifth row has a third button because that confirmation was asked with true as its second
    // argument.
    const struct
    {
        TMessageIcon Icon;
        const char *Caption;
        std::vector<int> Buttons;
    } expected[] = {
        {TMessageIcon::Information, "Information", {mrOk}},
        {TMessageIcon::Error, "Error", {mrOk}},
        {TMessageIcon::Warning, "Warning", {mrOk}},
        {TMessageIcon::Question, "Confirm", {mrYes, mrNo}},
        {TMessageIcon::Question, "Confirm", {mrYes, mrNo, mrCancel}},
        {TMessageIcon::Warning, "Warning", {mrYes, mrNo}},
    };
    // This has to be an ASSERT, because the loop indexes Questions() by the size of the table and
    // would read past its end if fewer boxes had been shown.
    ASSERT_EQ(ui.Questions().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TMessageBox &box = ui.Questions()[i].Message;
        EXPECT_EQ(box.Icon, expected[i].Icon) << i;
        EXPECT_EQ(box.Caption, QString::fromLatin1(expected[i].Caption)) << i;
        EXPECT_EQ(Results(box), expected[i].Buttons) << i;
    }
    EXPECT_EQ(ui.MessageTexts(), (QStringList{"i", "e", "w", "c", "c3", "wc"}));
}

TEST(UiServices, PositiveResults)
{
    // Walks the whole range of results, so a new value between mrNone and mrClose counts as not
    // positive unless it is added here. For example 6, the value of mrYes, is positive, while 2,
    // the value of mrCancel, is not.
    for (int result = mrNone; result <= mrClose; ++result)
        EXPECT_EQ(IsPositiveResult(result), result == 1 || result == 6 || result == 8 || result == 10) << result;
}

TEST(UiServices, InputBoxAndRetrySkipCancelPrompt)
{
    TScriptedUiServices ui;
    // The text given with the last answer ties it to its question: the message asked below has to
    // contain "module 12".
    ui.AnswerText(QStringLiteral("Salon")).CancelInput().Answer(mrNo, QStringLiteral("module 12"));
    EXPECT_EQ(InputTextBox(QStringLiteral("Nom"), QStringLiteral("Nouveau nom:")), QStringLiteral("Salon"));
    // A cancelled input gives an empty string. QString compares null and empty as equal, so a
    // caller cannot tell a cancelled box from an empty text by this comparison.
    EXPECT_EQ(InputTextBox(QStringLiteral("Nom"), QStringLiteral("Nouveau nom:")), QString());
    EXPECT_EQ(AskRetrySkipCancel(QStringLiteral("Synchronisation échouée pour module 12.")), mrNo);

    ASSERT_EQ(ui.Questions().size(), 3u);
    EXPECT_EQ(ui.Questions()[0].Kind, TKind::Input);
    EXPECT_EQ(ui.Questions()[0].Caption, QStringLiteral("Nom"));
    EXPECT_EQ(ui.Questions()[0].Prompt, QStringLiteral("Nouveau nom:"));
    // Only the third question is a message box; the first two are inputs, which fill Caption and
    // Prompt of the question itself instead of Message.
    const TMessageBox &prompt = ui.Questions()[2].Message;
    EXPECT_EQ(prompt.Caption, QStringLiteral("Synchronisation échouée"));
    EXPECT_EQ(prompt.Icon, TMessageIcon::Error);
    ASSERT_EQ(prompt.Buttons.size(), 3u);
    EXPECT_EQ(prompt.Buttons[0].Label, QStringLiteral("&Retry"));
    EXPECT_EQ(prompt.Buttons[1].Label, QStringLiteral("Sauter"));
    EXPECT_EQ(prompt.Buttons[2].Label, QStringLiteral("Cancel"));
    // Callers see the three choices as ordinary results: retry is mrYes, skip is mrNo and cancel
    // is mrCancel. Changing the order or the results here changes what every caller of the prompt
    // has to test for.
    EXPECT_EQ(Results(prompt), (std::vector<int>{mrYes, mrNo, mrCancel}));
}

// The scripted services catch a test that did not foresee a question.
TEST(UiServices, ScriptedServicesFailOnWhatWasNotScripted)
{
    // The macro passes only if the block yields exactly one non-fatal failure containing the text.
    // The unforeseen question still returns mrCancel, so the inner EXPECT_EQ holds and adds no
    // second failure.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedUiServices ui;
            EXPECT_EQ(AskConfirmation(QStringLiteral("Sauver?")), mrCancel);
        },
        "Unexpected message box");
    // Without the cancel button the box offers just mrYes and mrNo, so the scripted mrCancel is an
    // answer no user could give.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedUiServices ui;
            ui.Answer(mrCancel);
            AskConfirmation(QStringLiteral("Sauver?"), false);
        },
        "is not a button of");
    // The kind of the answer has to fit the question: a text meant for an input box is next in the
    // script when a message box comes. Since one failure is the limit, the unused text must not be
    // reported again when ui is destroyed.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedUiServices ui;
            ui.AnswerText(QStringLiteral("x"));
            ShowInfoMessage(QStringLiteral("hello"));
        },
        "while the script holds the next answer: input box answer");
    // Here kind and button fit, but the message "lost" does not contain the expected "saved".
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedUiServices ui;
            ui.Acknowledge(QStringLiteral("saved"));
            ShowInfoMessage(QStringLiteral("lost"));
        },
        "Expected a message containing \"saved\"");
    // Leftover answers are reported when the script object is destroyed, which is why ui has to
    // live and die inside the block the macro watches.
    EXPECT_NONFATAL_FAILURE({ TScriptedUiServices ui; ui.AnswerFile(QStringLiteral("/a.tnp")); },
                            "never asked for");
}

TEST(UiServices, ScriptedFileDialogsRecordTheRequest)
{
    TScriptedUiServices ui;
    ui.AnswerFile(QStringLiteral("/p/a.tnp")).CancelFile();
    TFileDialogRequest request;
    request.Title = QStringLiteral("Ouvrir un projet existant");
    request.Filter = QStringLiteral("Fichier Projet Tarnwell (*.tnp)|*.tnp|Tous les fichiers (*.*)|*.*");
    request.DefaultSuffix = QStringLiteral("tnp");
    request.FileMustExist = true;
    // The calls go straight to the installed services, as no free function is involved. The first
    // takes the scripted path, the second the cancellation, which comes back as an empty string.
    EXPECT_EQ(UiServices().ChooseFile(request), QStringLiteral("/p/a.tnp"));
    EXPECT_EQ(UiServices().ChooseFile(request), QString());
    ASSERT_EQ(ui.Questions().size(), 2u);
    EXPECT_EQ(ui.Questions()[0].Kind, TKind::File);
    EXPECT_EQ(ui.Questions()[0].File.Title, request.Title);
    EXPECT_TRUE(ui.Questions()[0].File.FileMustExist);
}

TEST(UiServices, FiltersInQtForm)
{
    // The input alternates description and pattern, separated by bars; Qt wants one entry per
    // pair, joined by ";;". A description that already ends in its pattern in parentheses is kept
    // as it is, so the pattern is not shown twice.
    EXPECT_EQ(ToQtNameFilters(QStringLiteral("Fichier Projet Tarnwell (*.tnp)|*.tnp|Tous les fichiers (*.*)|*.*")),
              QStringLiteral("Fichier Projet Tarnwell (*.tnp);;Tous les fichiers (*.*)"));
    EXPECT_EQ(ToQtNameFilters(QStringLiteral("WAV files|*.wav")), QStringLiteral("WAV files (*.wav)"));
    // The parentheses already hold the same pattern list, so the entry stays untouched, semicolon
    // included.
    EXPECT_EQ(ToQtNameFilters(QStringLiteral("Fichier Projet Tarnwell 6/7 (*.tp;*.ini)|*.tp;*.ini")),
              QStringLiteral("Fichier Projet Tarnwell 6/7 (*.tp;*.ini)"));
    // When the pattern has to be added, its semicolons become the spaces Qt puts between patterns:
    // "*.bmp;*.dib" turns into "(*.bmp *.dib)".
    EXPECT_EQ(ToQtNameFilters(QStringLiteral("Fichier bitmap|*.bmp;*.dib")), QStringLiteral("Fichier bitmap (*.bmp *.dib)"));
}

TEST(UiServices, ExceptionsCaughtAtHandlersShowAnErrorBox)
{
    TScriptedUiServices ui;
    ui.Acknowledge(QStringLiteral("port closed"));
    // The reporter is shared by the whole process. Setting an empty one hands back the current
    // one, which is kept so that it can be restored after RouteExceptionsToMessageBoxes has
    // installed its own.
    const TExceptionReporter previous = SetExceptionReporter({});
    RouteExceptionsToMessageBoxes();
    // The exception must not leave this call: it is caught, handed to the reporter and shown as a
    // box, whose text the script checks against "port closed".
    ReportExceptions([] { throw Exception(QStringLiteral("port closed")); });
    SetExceptionReporter(previous);
    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].Message.Caption, QStringLiteral("Error"));
    EXPECT_EQ(ui.Questions()[0].Message.Icon, TMessageIcon::Error);
}

// --- The program's own dialogs, driven as a person would -------------------

namespace {

// Runs Action on the modal dialog once it shows.
template <typename Dialog, typename F>
void WhenModalShows(F action)
{
    // A zero timer does not fire here but in the next event loop to run, which is the one the
    // dialog starts. So this has to be called before the blocking call, and the action may use the
    // caller's locals by reference because the caller is still waiting then.
    QTimer::singleShot(0, [action] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog";
            // Some other modal widget would keep its loop running and hang the test, so it is
            // closed after the failure has been noted.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        action(*dialog);
    });
}

// Compares the raw button text, so the label must include the ampersand of its shortcut, as in
// "&Retry". Gives null if no button matches, which callers have to handle.
QAbstractButton *ButtonLabelled(QMessageBox &box, const QString &text)
{
    for (QAbstractButton *b : box.buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(QtUiServices, MessageBoxAnswersTheButtonPressed)
{
    // With null in place of the scripted services the questions open real Qt dialogs. The old
    // pointer is kept for the end of the test.
    const TUiServices *previous = SetUiServices(nullptr);
    const struct
    {
        const char *Press;
        int Expected;
    } cases[] = {{"&Retry", mrYes}, {"Sauter", mrNo}, {"Cancel", mrCancel}};
    for (const auto &c : cases) {
        bool modal = false;
        QStringList labels;
        // The label is converted once and held by value, while modal and labels are written
        // through references and read after the box has closed.
        WhenModalShows<QMessageBox>([&, press = QString::fromUtf8(c.Press)](QMessageBox &box) {
            modal = box.windowModality() == Qt::ApplicationModal;
            for (QAbstractButton *b : box.buttons())
                labels << b->text();
            if (QAbstractButton *button = ButtonLabelled(box, press)) {
                button->click();
            } else {
                ADD_FAILURE() << "no button " << press.toStdString();
                // Ends the modal loop even though the button is missing, so the test fails instead
                // of waiting for ever.
                box.reject();
            }
        });
        EXPECT_EQ(AskRetrySkipCancel(QStringLiteral("Le module n'a pas répondu à temps.")), c.Expected) << c.Press;
        EXPECT_TRUE(modal);
        EXPECT_EQ(labels.size(), 3);
    }
    // Rejecting stands for closing the box without pressing a button, and that has to count as
    // mrCancel.
    WhenModalShows<QMessageBox>([](QMessageBox &box) { box.reject(); });
    EXPECT_EQ(AskConfirmation(QStringLiteral("?"), true), mrCancel);
    // SetUiServices returns the old services as pointer to const but takes a non-const pointer,
    // hence the cast to put them back.
    SetUiServices(const_cast<TUiServices *>(previous));
}

// A box opens over the window that owns it: the one it names, else the
// active window when that one stays on top of the others (a box of the main
// window would open beneath it). Over its owner it is the owner's child,
// blocks it, and stays on top when the owner does. Otherwise it keeps to
// the main window's road (no parent).
TEST(QtUiServices, AMessageBoxOpensOverTheWindowThatOwnsIt)
{
    const TUiServices *previous = SetUiServices(nullptr);
    QWidget main;
    // A QPointer, because it turns null by itself if the former main window is destroyed before it
    // is put back.
    const QPointer<QWidget> previousMain = ModalMainWindow();
    SetModalMainWindow(&main);
    main.show();
    const struct
    {
        const char *What;
        bool OnTop;
        bool Named;
        bool Owned;
    } cases[] = {
        {"named, on top", true, true, true},
        {"named, plain", false, true, true},
        {"active, on top", true, false, true},
        {"active, plain", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets a window of its own, destroyed at the end of the pass, so no active or
        // topmost window is left over to influence the next case.
        QDialog window(&main, Qt::Dialog | (c.OnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
        window.show();
        window.activateWindow();
        // The window system grants activation some time after the request. The two cases that do
        // not name an owner depend on which window is active, so the box may not be opened before
        // that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The main window is a parent no case expects, neither the dialog nor null. If the
        // callback never ran, this starting value would therefore fail the comparison below.
        QWidget *parent = &main;
        Qt::WindowModality modality = Qt::NonModal;
        bool boxOnTop = false;
        WhenModalShows<QMessageBox>([&](QMessageBox &box) {
            parent = box.parentWidget();
            modality = box.windowModality();
            boxOnTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box.accept();
        });
        ShowErrorMessage(QStringLiteral("Seulement les valeurs 00-FF (hex) ou 0-255 (dec) sont permises"),
                         c.Named ? &window : nullptr);
        // In the last case the dialog is active but neither named nor kept on top, so the box must
        // have no parent at all.
        EXPECT_EQ(parent, c.Owned ? &window : nullptr);
        if (c.Owned) {
            EXPECT_EQ(modality, Qt::WindowModal);
        }
        EXPECT_EQ(boxOnTop, c.Owned && c.OnTop);
    }
    SetModalMainWindow(previousMain);
    SetUiServices(const_cast<TUiServices *>(previous));
}

// A window can go while its box is open (a live-control window closes with
// its module): the box goes with it and counts as closed without a button.
TEST(QtUiServices, ABoxWhoseOwnerGoesIsClosedWithoutAButton)
{
    const TUiServices *previous = SetUiServices(nullptr);
    // Created with new and without a parent, because the callback deletes it while the box is
    // still open.
    auto *owner = new QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner));
    QPointer<QMessageBox> shown;
    WhenModalShows<QMessageBox>([&](QMessageBox &box) {
        // The QPointer has to be set before the delete: deleting the owner also deletes the box as
        // its child, after which the reference must not be used any more.
        shown = &box;
        delete owner;
    });
    const TMessageBox question{TMessageIcon::Question, QStringLiteral("Confirm"), QStringLiteral("?"),
                               {{mrYes, {}}, {mrNo, {}}}, owner};
    // The question offers just yes and no, yet the answer is mrCancel, so callers must be ready
    // for that value even from a box without a cancel button.
    EXPECT_EQ(QtUiServices().ShowMessageBox(question), mrCancel);
    EXPECT_TRUE(shown.isNull());
    SetUiServices(const_cast<TUiServices *>(previous));
}

// Grabs the prompt as shown; with TARNWELL_SCREENSHOT_DIR set the picture is
// kept there for a person to look at (run under xvfb-run with
// QT_QPA_PLATFORM=xcb).
TEST(QtUiServices, RetryPromptRenders)
{
    const TUiServices *previous = SetUiServices(nullptr);
    QImage picture;
    WhenModalShows<QMessageBox>([&](QMessageBox &box) {
        // Gives the box its final size before the picture is taken, as the layout may not have
        // settled this early.
        box.adjustSize();
        picture = box.grab().toImage();
        const QString folder = qEnvironmentVariable("TARNWELL_SCREENSHOT_DIR");
        // The folder must exist already, since QImage::save does not create it. The result of
        // saving is not checked, so the test depends only on the grabbed picture.
        if (!folder.isEmpty())
            picture.save(folder + QStringLiteral("/retry-skip-cancel.png"));
        box.reject();
    });
    AskRetrySkipCancel(QStringLiteral("Synchronisation échouée pour module Salon.\r\n\r\nAdresse: 0a\r\nType: "
                                      "XRL4\r\n\r\nLe module n'a pas répondu à temps."));
    // The picture stays null unless the callback ran, so this also shows that the prompt really
    // opened.
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    SetUiServices(const_cast<TUiServices *>(previous));
}

// With Qt's French translation installed, as the program does at start-up
// on a French system, the standard buttons of the boxes speak French; the
// captions the program sets itself keep the program's own texts. The picture
// goes to TARNWELL_SCREENSHOT_DIR when that is set.
TEST(QtUiServices, StandardButtonsFollowTheQtTranslationOfTheLocale)
{
    const TUiServices *previous = SetUiServices(nullptr);
    // Runs ask with a callback armed, presses the button labelled press and returns what the box
    // showed. The label must be in the language in force, ampersand included; a null picture means
    // that nothing is saved.
    const auto shownBox = [](const std::function<int()> &ask, const char *press, const char *picture) {
        struct TShown
        {
            QStringList Labels;
            QString Title;
            int Result = -1;
        } shown;
        WhenModalShows<QMessageBox>([&shown, press, picture](QMessageBox &box) {
            for (QAbstractButton *b : box.buttons())
                shown.Labels << b->text();
            shown.Title = box.windowTitle();
            const QString folder = qEnvironmentVariable("TARNWELL_SCREENSHOT_DIR");
            if (picture && !folder.isEmpty()) {
                box.adjustSize();
                box.grab().save(folder + QLatin1Char('/') + QLatin1String(picture));
            }
            // A label that is not there leads to a rejected box. The caller then sees mrCancel
            // instead of the expected result, and the test does not hang.
            if (QAbstractButton *button = ButtonLabelled(box, QString::fromUtf8(press)))
                button->click();
            else
                box.reject();
        });
        shown.Result = ask();
        // Qt arranges message box buttons by the conventions of the platform, so the labels are
        // sorted to compare the same everywhere. The ampersand sorts before letters, which puts
        // "&Non" and "&Oui" ahead of "Annuler".
        shown.Labels.sort();
        return shown;
    };
    const auto confirm = [] {
        return AskConfirmation(QStringLiteral("Voulez-vous enregistrer les modifications au projet avant de le fermer?"), true);
    };
    {
        // The translation lasts as long as this pointer: destroying a QTranslator takes it out of
        // the application, so the closing brace of the block brings the English texts back.
        const std::unique_ptr<QTranslator> french = InstallQtTranslations(QLocale(QLocale::French, QLocale::France));
        ASSERT_NE(french, nullptr) << "Qt's own translations are not installed (qt6-translations-l10n)";
        const auto shown = shownBox(confirm, "&Non", "french-standard-box.png");
        EXPECT_EQ(shown.Result, mrNo);
        EXPECT_EQ(shown.Labels, (QStringList{QStringLiteral("&Non"), QStringLiteral("&Oui"), QStringLiteral("Annuler")}));
        EXPECT_EQ(shown.Title, QStringLiteral("Confirm"));
        // ShowErrorMessage has no result of its own, so the lambda returns mrOk to fit the
        // signature shownBox expects; only the labels and the title are compared.
        const auto error = shownBox([] { ShowErrorMessage(QStringLiteral("Impossible d'ouvrir le projet")); return mrOk; },
                                    "OK", nullptr);
        EXPECT_EQ(error.Labels, QStringList{QStringLiteral("OK")});
        EXPECT_EQ(error.Title, QStringLiteral("Error"));
    }
    // Without the translator Qt's buttons are back to its own English.
    const auto english = shownBox(confirm, "&No", nullptr);
    EXPECT_EQ(english.Result, mrNo);
    EXPECT_EQ(english.Labels, (QStringList{QStringLiteral("&No"), QStringLiteral("&Yes"), QStringLiteral("Cancel")}));
    // A language Qt has no translation for leaves Qt's texts alone.
    EXPECT_EQ(InstallQtTranslations(QLocale(QLocale::Icelandic, QLocale::Iceland)), nullptr);
    SetUiServices(const_cast<TUiServices *>(previous));
}

// The text box and the password box: empty at first, the password masked,
// and what was typed comes back only when confirmed.
TEST(QtUiServices, InputBoxesReturnTheTextOnlyWhenConfirmed)
{
    const TUiServices *previous = SetUiServices(nullptr);
    const struct
    {
        const char *Name;
        QLineEdit::EchoMode Echo;
        QString Prompt;
        QString Typed;
        std::function<QString()> Ask;
    } boxes[] = {
        {"text", QLineEdit::Normal, QStringLiteral("Nom:"), QStringLiteral("Cuisine"),
         [] { return InputTextBox(QStringLiteral("Nom"), QStringLiteral("Nom:")); }},
        {"password", QLineEdit::Password, QStringLiteral("Mot de passe:"), QStringLiteral("s3cret"),
         [] { return UiServices().InputPassword(QStringLiteral("Connexion rapide"), QStringLiteral("Mot de passe:")); }},
    };
    for (const auto &box : boxes) {
        // Each box is asked twice, once confirmed and once cancelled, and has to come up empty the
        // second time too.
        for (const bool confirm : {true, false}) {
            WhenModalShows<QInputDialog>([&box, confirm](QInputDialog &dialog) {
                auto *edit = dialog.findChild<QLineEdit *>();
                if (!edit) {
                    ADD_FAILURE() << "no line edit in the " << box.Name << " box";
                    dialog.reject();
                    return;
                }
                EXPECT_EQ(edit->echoMode(), box.Echo) << box.Name;
                EXPECT_TRUE(edit->text().isEmpty()) << box.Name;
                EXPECT_EQ(dialog.labelText(), box.Prompt) << box.Name;
                // The text is entered in both passes, so the cancelled one proves that typed text
                // is dropped and not merely that none was there.
                edit->setText(box.Typed);
                confirm ? dialog.accept() : dialog.reject();
            });
            EXPECT_EQ(box.Ask(), confirm ? box.Typed : QString()) << box.Name;
        }
    }
    SetUiServices(const_cast<TUiServices *>(previous));
}

// --- Folders and help pages --------------------------------------------------

TEST(AppServices, DataFoldersAreMadeBelowTheUsersDataFolder)
{
    // Must come before the removal below: outside the test mode of QStandardPaths the path would
    // be the user's real data folder, and its contents would be deleted.
    ASSERT_TRUE(QStandardPaths::isTestModeEnabled());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir(data + QStringLiteral("/Tarnwell")).removeRecursively();

    // The folders were just removed, so asking for them has to create them. The returned paths end
    // in a slash, ready for a file name to be appended.
    const QString backups = BackupsFolder();
    const QString logs = PacketLogsFolder();
    EXPECT_EQ(backups, data + QStringLiteral("/Tarnwell/Backups/"));
    EXPECT_EQ(logs, data + QStringLiteral("/Tarnwell/Packet logs/"));
    EXPECT_TRUE(QFileInfo(backups).isDir());
    EXPECT_TRUE(QFileInfo(logs).isDir());

    const QString documents = GetSpecialFolderPath(QStandardPaths::DocumentsLocation, true);
    EXPECT_FALSE(documents.isEmpty());
    EXPECT_TRUE(QFileInfo(documents).isDir());
}

TEST(AppServices, AnUnknownDataFolderRaisesInsteadOfPointingAtTheRoot)
{
    // ExceptionText gives "<no exception>" when nothing is thrown, so any exception passes here.
    // An empty base would otherwise yield a path starting at the root, and a relative one would
    // depend on the working directory.
    for (const QString &base : {QString(), QStringLiteral("relative/share")})
        EXPECT_NE(ExceptionText([&] { ProgramDataFolder(base, QStringLiteral("Backups")); }),
                  QStringLiteral("<no exception>"))
            << base.toStdString();
    // The refusal has to come before any folder is made, so nothing may appear below the working
    // directory.
    EXPECT_FALSE(QDir(QStringLiteral("relative")).exists());
}

namespace {

// QDesktopServices calls the slot by its name through the meta-object, so the class needs Q_OBJECT
// and the .moc include at the end of the file.
class THelpHandler : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl &url) { Opened << url; }
};

} // namespace

TEST(AppServices, HelpPagesOpenAtTheirAnchor)
{
    THelpHandler handler;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "Open");
    // The file name contains a space and the anchor brings its own "#". The path has to survive
    // whole, and the fragment must come out as "act_0101" without the sign.
    OpenLocalHelpPage(QStringLiteral("/opt/tarnwell/Manuals/actions fr.html"), QStringLiteral("#act_0101"));
    OpenLocalHelpPage(QStringLiteral("/opt/tarnwell/Manuals/index.html"), QString());
    // Handlers are registered for the whole process, so this one is removed before other code
    // opens file URLs.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    ASSERT_EQ(handler.Opened.size(), 2);
    EXPECT_EQ(handler.Opened[0].toLocalFile(), QStringLiteral("/opt/tarnwell/Manuals/actions fr.html"));
    EXPECT_EQ(handler.Opened[0].fragment(), QStringLiteral("act_0101"));
    // No anchor means no fragment at all, not an empty one, which would leave a bare "#" at the
    // end of the URL.
    EXPECT_FALSE(handler.Opened[1].hasFragment());
}

TEST(AppServices, OnlineVersionThreadOnlyRaisesItsDoneFlag)
{
    QObject receiver;
    bool done = false;
    // Starts as true, the opposite of what is expected, so the final check cannot pass unless the
    // callback has written to it.
    bool newVersion = true;
    bool ended = false;
    TOnlineVersionThread::Start(&receiver, [&](const TOnlineVersionThread &thread) {
        done = thread.Done();
        newVersion = thread.NewVersionAvailable();
        ended = true;
    });
    QDeadlineTimer deadline(10000);
    // Events are processed by hand so that the callback can reach this thread, for ten seconds at
    // most. The short sleep keeps the wait from taking a whole processor core.
    while (!ended && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(done);
    EXPECT_FALSE(newVersion);
}

} // namespace
} // namespace ui_services_test

#include "UiServicesTest.moc"
