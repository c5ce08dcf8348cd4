/*
 * Builds a modeless window that reports a bus communication error and stays above the others. The
 * constructor lays out icon, title, message and button, and the button leads to btnCloseClick,
 * which hides the window without ending its life.
 */
#include "app/BusErrorForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TBusErrorForm::TBusErrorForm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("Erreur de communication"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    // The rest of the program stays usable while the error is on screen.
    setModal(false);
    auto *picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    lblTitle = new QLabel(tr("Erreur de communication"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lblTitle->setFont(titleFont);
    // The text keeps Windows line breaks; the label breaks on line feeds.
    QString message = tr("Tarnwell a détecté une possible erreur dans votre installation.\r\n\r\nVérifiez si le câblage "
                         "est correct et si tous les composants sont alimentés correctement.\r\n\r\nCette fenêtre se "
                         "fermera une fois le bus rétabli.");
    // The line breaks are converted after the translation, because the lookup key is the source
    // text with its "\r\n" pairs.
    lblMessage = new QLabel(message.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    lblMessage->setWordWrap(true);
    btnClose = new QPushButton(tr("Fe&rmer"));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    auto *layout = new QGridLayout(this);
    // The icon spans the title and message rows, so a long message does not push the title down.
    layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(lblTitle, 0, 1);
    layout->addWidget(lblMessage, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons, 2, 0, 1, 2);
    setMinimumWidth(420);
}

// The object survives, so pointers to it stay valid and it can be shown again.
void TBusErrorForm::btnCloseClick()
{
    hide();
}
