#pragma once

// Modal runs of the program's dialogs.
//
// Every dialog shown modally runs through ExecModal, never through a bare
// QDialog::exec() (which blocks every window of the program):
//
//     TRemarkDialog dialog(owner);
//     if (IsPositiveResult(ExecModal(dialog)))
//         ...
//
// or, where the run does more than exec(), inside a TModalRun:
//
//     TModalRun run(dialog);
//     dialog.exec();
//
// The dialog is then window-modal over its owner's top-level window: it
// blocks that window and the other dialogs over it, not the whole program.
// So the floating packet monitor, a parentless window of its own, keeps
// taking clicks while a dialog of the main window runs.
// The owner is the dialog's parent; a dialog without one (the message boxes
// of the UI services, the start-up dialogs) runs over the modal dialog that
// is already running, else over the main window (SetModalMainWindow). When
// that owner is not on screen the dialog blocks the whole program, as a bare
// exec() does. Results are exec()'s own; afterwards the window that was
// active before gets the focus back, unless the user went on in another
// window meanwhile.
//
// While a window of the program that stays on top of the others is on screen
// (live control, the packet creator), the dialog stays on top as well for
// its run: it opens above that window instead of beneath it, where it would
// seem not to open while it blocks its owner.

#include <QPointer>

class QDialog;
class QWidget;

class TModalRun
{
public:
    explicit TModalRun(QWidget &dialog);
    ~TModalRun();
    TModalRun(const TModalRun &) = delete;
    TModalRun &operator=(const TModalRun &) = delete;

private:
    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_previous;
    bool m_raisedOnTop = false;
};

// Runs Dialog modally (its own exec(), overrides included) as above and
// returns its result.
int ExecModal(QDialog &dialog);

// Sets the window flags of Window. QWidget::setWindowFlags hides a shown
// window (and so ends a modal dialog's exec()); a shown window keeps being
// shown here, its frame told of the new flags in place. A change of the
// window type is left to setWindowFlags.
void ChangeWindowFlags(QWidget &window, Qt::WindowFlags flags);

// The window that parentless dialogs run over when no modal dialog is
// running: the main window sets itself here. Not owned; forgotten when it
// is freed.
void SetModalMainWindow(QWidget *window);
QWidget *ModalMainWindow();

// The top-level window Dialog would run over (null: the whole program).
QWidget *ModalOwnerOf(const QWidget &dialog);
