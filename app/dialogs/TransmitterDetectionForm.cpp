/*
 * Shows a drawn remote control beside a prompt to press one of its buttons. RemotePicture paints
 * the image in code, so no image resource is needed, and the constructor puts it into a label. The
 * form handles no input or events of its own.
 */
#include "app/dialogs/TransmitterDetectionForm.h"

#include "app/dialogs/DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

// A hand-held remote control with four keys.
QPixmap RemotePicture()
{
    QPixmap pixmap(48, 64);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(50, 50, 50));
    painter.setBrush(QColor(90, 100, 115));
    // The half-pixel offsets put the one-pixel outline on pixel centres, which keeps its straight
    // edges sharp under antialiasing.
    painter.drawRoundedRect(QRectF(10.5, 2.5, 27, 59), 6, 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 60, 50));
    painter.drawEllipse(QRectF(21, 7, 6, 6));
    painter.setBrush(QColor(235, 235, 235));
    // Places the keys at x 15 and 25 and at y 22 and 36.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            painter.drawRoundedRect(QRectF(15 + column * 10, 22 + row * 14, 8, 10), 2, 2);
    return pixmap;
}

} // namespace

TTransmitterDetectionForm::TTransmitterDetectionForm(QWidget *owner) : QDialog(owner, CloseBoxOnlyFlags)
{
    setObjectName(QStringLiteral("TransmitterDetectionForm"));
    setWindowTitle(tr("Détection d'un émetteur"));
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgRemote"));
    picture->setPixmap(RemotePicture());
    lblInfo = new QLabel(tr("Appuyer sur un bouton de la commande à distance pour en permettre la détection."), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setFixedWidth(260);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addWidget(lblInfo, 1);
    // Keeps the window at the size its content asks for, so the user cannot resize it; the fixed
    // label width decides where the text wraps.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
