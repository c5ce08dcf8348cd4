/*
 * Builds a warning that lists the given module names and offers a download link. Everything is
 * settled in the constructor: the names are joined into one label and the link address is read
 * from the installation settings at that moment, so a later change to either needs a new form.
 */
#include "app/dialogs/SoftwareUpdateForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/WebLinkLabel.h"
#include "bus/InstallationSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TSoftwareUpdateForm::TSoftwareUpdateForm(QWidget *owner, const QStringList &modules) : QDialog(owner)
{
    setWindowTitle(tr("Version obsolète de Tarnwell"));
    setWindowFlags(CloseBoxOnlyFlags);
    auto *picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    auto *title = NewTitleLabel(tr("Votre version de Tarnwell est obsolète"));
    auto *message = new QLabel(tr("Certains modules dans votre projet ne sont pas soutenus par votre version actuelle "
                                  "de Tarnwell. Vous ne pourrez pas synchroniser ces modules."));
    message->setWordWrap(true);
    lblModules = new QLabel(modules.join(QLatin1Char('\n')));
    lblModules->setObjectName(QStringLiteral("lblModules"));
    // Plain text keeps a name holding characters such as "<" from being read as markup.
    lblModules->setTextFormat(Qt::PlainText);
    lblModules->setVisible(!modules.isEmpty());
    const QString address = InstallationSettings().ProductPageUrl;
    lblDownload = NewWebLinkLabel(tr("Télécharger la dernière version"), address);
    lblDownload->setObjectName(QStringLiteral("lblDownload"));
    // An address of blanks counts as none.
    lblDownload->setVisible(!address.trimmed().isEmpty());
    btnOK = NewResultButton(this, tr("&OK"), Accepted);

    auto *layout = new QGridLayout(this);
    // The picture spans rows 0 to 3 beside the texts, and the button row sits below in row 4
    // across both columns.
    layout->addWidget(picture, 0, 0, 4, 1, Qt::AlignTop);
    layout->addWidget(title, 0, 1);
    layout->addWidget(message, 1, 1);
    layout->addWidget(lblModules, 2, 1);
    layout->addWidget(lblDownload, 3, 1);
    layout->addLayout(NewButtonRow({btnOK}), 4, 0, 1, 2);
    setMinimumWidth(420);
}
