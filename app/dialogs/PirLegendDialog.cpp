/*
 * Builds a small help box from a title, one paragraph and an OK button. All the work is done in
 * the constructor; the dialog has no further behaviour of its own.
 */
#include "app/dialogs/PirLegendDialog.h"

#include "app/dialogs/DialogParts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TPirLegendDialog::TPirLegendDialog(QWidget *owner) : QDialog(owner, CloseBoxOnlyFlags)
{
    setObjectName(QStringLiteral("PirLegendDialog"));
    setWindowTitle(tr("Glossaire PIR"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NewTitleLabel(tr("Priorité commande manuelle")));
    auto *text = new QLabel(
        tr("Le capteur est lié à une sortie de lumière x (canal de relais). Quand cette sortie de lumière est ALLUMÉ "
           "par un initiateur quelconque (p.ex. bouton poussoir), le capteur ne déclenchera plus cette sortie de "
           "lumière x pendant que la lumière reste allumée.\r\n\r\nAinsi pous pouvez allumer manuellement une "
           "lumière pendant autant de temps que vous le désirez. Le capteur de mouvement cessera temporairement "
           "d'intervenir (et n'éteindra donc pas la lumière après la durée configurée)."),
        this);
    text->setObjectName(QStringLiteral("lblText"));
    text->setWordWrap(true);
    // With word wrap on, the label's height depends on its width, so the width is pinned to 420
    // pixels.
    text->setFixedWidth(420);
    layout->addWidget(text);
    btnOK = NewResultButton(this, tr("&OK"), QDialog::Accepted, true);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    layout->addLayout(NewButtonRow({btnOK}));
    // The window takes the size the layout asks for and cannot be resized, so it follows the
    // text's height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
