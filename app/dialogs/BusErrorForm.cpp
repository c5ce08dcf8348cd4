/*
 * Lays out a critical icon, a title, a wrapped message and a close button in a window that blocks
 * no other. The button leads to btnCloseClick, which hides the form and keeps its widgets, so
 * whoever owns it can show it again.
 */
#include "app/dialogs/BusErrorForm.h"

#include "app/dialogs/DialogParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TBusErrorForm::TBusErrorForm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("Erreur de communication"));
    setWindowFlags(CloseBoxOnlyFlags | Qt::WindowStaysOnTopHint);
    // The rest of the program stays usable while the notice is up.
    setModal(false);
    auto *picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    lblTitle = NewTitleLabel(tr("Erreur de communication"));
    // The text keeps Windows line breaks; the label breaks on line feeds.
    QString message = tr("Tarnwell a détecté une possible erreur dans votre installation.\r\n\r\nVérifiez si le câblage "
                         "est correct et si tous les composants sont alimentés correctement.\r\n\r\nCette fenêtre se "
                         "fermera une fois le bus rétabli.");
    lblMessage = new QLabel(message.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    lblMessage->setWordWrap(true);
    btnClose = new QPushButton(tr("Fe&rmer"));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    auto *layout = new QGridLayout(this);
    // The icon spans the title and message rows, and stays at the top when the message wraps onto
    // more lines.
    layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(lblTitle, 0, 1);
    layout->addWidget(lblMessage, 1, 1);
    layout->addLayout(NewButtonRow({btnClose}), 2, 0, 1, 2);
    setMinimumWidth(420);
}

void TBusErrorForm::btnCloseClick()
{
    hide();
}
