/*
 * Builds a fixed explanatory dialog, all of it in the constructor: wrapped text with a small
 * marker icon to its right and a close button beneath. Nothing changes after construction.
 */
#include "firmware/UndetectedModulesForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/services/ImageLookups.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TUndetectedModulesForm::TUndetectedModulesForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("UndetectedModulesForm"));
    setWindowTitle(tr("Modules non détectés"));
    setWindowFlags(CloseBoxOnlyFlags);
    // The first line breaks off in mid-sentence and the marker icon completes it, so a translation
    // has to keep that line break.
    lblText = new QLabel(
        tr("Votre project contient des modules qui n'ont pas été scannés. Ceux-ci sont marqués d'un\r\n\r\nVeuillez "
           "(re)scanner votre installation.\r\n\r\nLes modules marqués peuvent être incorrectement câblés, ou ils "
           "peuvent avoir été enlevés ou remplacés.\r\nSi les modules marqués ne font plus partie de votre "
           "installation, veuillez les supprimer du projet.\r\nSi elles font encore partie de votre installation, "
           "vérifiez d'éventuelles erreurs du matériel (câblage, terminateurs, ...)."));
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    // The marker stands beside the first line, which ends where it belongs.
    imgMarker = new QLabel;
    imgMarker->setObjectName(QStringLiteral("imgMarker"));
    const QIcon marker = GetListImage(ilModuleMarks, 0);
    // Without an icon the label stays empty, but its fixed size still holds the place beside the
    // text.
    if (!marker.isNull())
        imgMarker->setPixmap(marker.pixmap(16, 16));
    imgMarker->setFixedSize(16, 16);
    btnClose = NewResultButton(this, tr("Fe&rmer"), Rejected, true);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *text = new QHBoxLayout;
    text->addWidget(lblText, 1);
    text->addWidget(imgMarker, 0, Qt::AlignTop);
    // Both labels were made without a parent; this layout, installed on the dialog, gives them
    // one, so the dialog deletes them.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(text);
    layout->addSpacing(8);
    layout->addLayout(NewButtonRow({btnClose}));
    resize(620, 240);
}
