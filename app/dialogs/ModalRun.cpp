#include "app/dialogs/ModalRun.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>

namespace {

QPointer<QWidget> MainWindow;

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
