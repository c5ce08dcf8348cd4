#include "app/dialogs/SoftwareUpdateForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/WebLinkLabel.h"
#include "bus/InstallationSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TSoftwareUpdateForm::TSoftwareUpdateForm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("Version obsolète de Tarnwell"));
    setWindowFlags(CloseBoxOnlyFlags);
    auto *picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    auto *title = NewTitleLabel(tr("Votre version de Tarnwell est obsolète"));
    auto *message = new QLabel(tr("Certains modules dans votre projet ne sont pas soutenus par votre version actuelle "
                                  "de Tarnwell. Vous ne pourrez pas synchroniser ces modules."));
    message->setWordWrap(true);
    const QString address = InstallationSettings().ProductPageUrl;
    lblDownload = NewWebLinkLabel(tr("Télécharger la dernière version"), address);
    lblDownload->setObjectName(QStringLiteral("lblDownload"));
    lblDownload->setVisible(!address.trimmed().isEmpty());
    btnOK = NewResultButton(this, tr("&OK"), Accepted);

    auto *layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(title, 0, 1);
    layout->addWidget(message, 1, 1);
    layout->addWidget(lblDownload, 2, 1);
    layout->addLayout(NewButtonRow({btnOK}), 3, 0, 1, 2);
    setMinimumWidth(420);
}
