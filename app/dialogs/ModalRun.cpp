#include "app/dialogs/ModalRun.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>

#include <algorithm>

namespace {

QPointer<QWidget> MainWindow;

bool StaysOnTop(const QWidget &window)
{
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Whether a window of the program other than Dialog is on screen and stays
// on top of the others (live control, the packet creator).
bool OnTopWindowShown(const QWidget &dialog)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [&dialog](const QWidget *window) {
        return window != &dialog && window->isVisible() && StaysOnTop(*window);
    });
}

// Sets or clears the stay-on-top flag of Window without hiding it and
// without making its platform window anew: a window that has one is told of
// the new flags in place.
void SetStaysOnTop(QWidget &window, bool onTop)
{
    Qt::WindowFlags flags = window.windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (QWindow *handle = window.windowHandle()) {
        window.overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window.setWindowFlags(flags);
    }
}

} // namespace

void SetModalMainWindow(QWidget *window)
{
    MainWindow = window;
}

QWidget *ModalMainWindow()
{
    return MainWindow;
}

QWidget *ModalOwnerOf(const QWidget &dialog)
{
    QWidget *owner = nullptr;
    if (QWidget *parent = dialog.parentWidget())
        owner = parent->window();
    else if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != &dialog)
        owner = modal->window();
    else
        owner = MainWindow;
    // Window modality needs the owner's platform window: a window that was
    // never shown has none, and blocks nothing anyway.
    return owner && owner->isVisible() && owner->windowHandle() ? owner : nullptr;
}

TModalRun::TModalRun(QWidget &dialog) : m_dialog(&dialog), m_previous(QApplication::activeWindow())
{
    // A window of the program that stays on top (live control) would cover
    // the dialog, which would seem not to open while it blocks its owner: the
    // dialog stays on top too while it runs, and so opens above it.
    if (!StaysOnTop(dialog) && OnTopWindowShown(dialog)) {
        SetStaysOnTop(dialog, true);
        m_raisedOnTop = true;
    }
    QWidget *owner = ModalOwnerOf(dialog);
    if (!owner) {
        dialog.setWindowModality(Qt::ApplicationModal);
        return;
    }
    dialog.setWindowModality(Qt::WindowModal);
    // Qt makes a dialog's parent window its transient parent, which window
    // modality blocks; a parentless dialog gets its owner here, without
    // becoming the owner's child (the owner never frees it).
    if (!dialog.parentWidget()) {
        dialog.winId();
        if (QWindow *window = dialog.windowHandle())
            window->setTransientParent(owner->windowHandle());
    }
}

TModalRun::~TModalRun()
{
    // A dialog run again (or shown modeless) decides anew.
    if (m_raisedOnTop && m_dialog)
        SetStaysOnTop(*m_dialog, false);
    if (!m_previous || m_previous == m_dialog || !m_previous->isVisible())
        return;
    // The user may have gone on in a window the dialog did not block (the
    // floating monitor): leave the focus there.
    QWidget *active = QApplication::activeWindow();
    if (!active || active == m_dialog || active == m_previous)
        m_previous->activateWindow();
}

void ChangeWindowFlags(QWidget &window, Qt::WindowFlags flags)
{
    if (!window.isVisible() || (window.windowFlags() & Qt::WindowType_Mask) != (flags & Qt::WindowType_Mask)) {
        window.setWindowFlags(flags);
        return;
    }
    window.overrideWindowFlags(flags);
    if (QWindow *handle = window.windowHandle())
        handle->setFlags(flags);
}

int ExecModal(QDialog &dialog)
{
    const TModalRun run(dialog);
    return dialog.exec();
}
