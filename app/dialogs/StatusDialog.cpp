/*
 * Builds a small fixed-size, non-modal message window that stays on top and places itself in the
 * middle of the primary screen.
 */
#include "app/dialogs/StatusDialog.h"

#include "app/dialogs/ControlUtils.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TStatusDialog::TStatusDialog(QWidget *owner)
    : QDialog(owner, FixedDialogFlags | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("StatusDialog"));
    setWindowTitle(tr("Veuillez patienter..."));
    setModal(false);
    lblMessage = new QLabel(tr("Veuillez patienter pendant la requête des états des modules dans votre projet..."), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(lblMessage);
    setFixedSize(340, 90);
    // Subtracting the window's own centre gives its top left corner: in a free area of 1920 x 1040
    // at the origin, (959, 519) - (169, 44) = (790, 475). Without a screen the position is left to
    // the window system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
