/*
 * Asks for confirmation of a factory reset and collects two options, writing to the module and
 * restarting it; the reset itself is left to the caller. Both options start checked, and each time
 * the dialog is shown FormShow() clears and disables them if the engine is offline. The caller
 * reads the options from the check boxes after the dialog has ended, while it still exists. The
 * engine is held by reference and must outlive the dialog.
 */
#include "app/dialogs/FactoryDefaultDialog.h"

#include "app/dialogs/DialogParts.h"
#include "core/Brindo.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFactoryDefaultDialog::TFactoryDefaultDialog(const TBrindo &engine, QWidget *owner) : QDialog(owner), m_engine(engine)
{
    setWindowTitle(tr("Défauts d'usine"));
    setWindowFlags(CloseBoxOnlyFlags);
    // A scale of 1.0 makes the question bold without enlarging it.
    auto *question = NewTitleLabel(tr("Voulez-vous réinitialiser le(s) module(s) sélectionné(s) vers les défauts d'usine?"), 1.0);
    auto *warning = new QLabel(tr("Cette opération ne peut pas être annulée."));
    warning->setStyleSheet(QStringLiteral("color: #800000"));
    const QStringList description{
        tr("Ceci réinitialisera toutes les configurations du module (incl. effacer les étapes "),
        tr("de programme) et effacera toutes les actions qui ont comme sujet des canaux de ce module."),
        QString(),
        tr("Les noms des canaux seront réinitialisés, le nom du module actuel sera gardé "),
        tr("(l'adresse ne sera pas changée)."),
    };
    auto *details = new QLabel(description.join(QLatin1Char('\n')));
    chkSync = new QCheckBox(tr("Synchroniser (écrire vers le module) immédiatement? (recommandé)"));
    chkSync->setObjectName(QStringLiteral("chkSync"));
    chkSync->setChecked(true);
    chkRestartModule = new QCheckBox(tr("Redémarrer le module (recommandé)"));
    chkRestartModule->setObjectName(QStringLiteral("chkRestartModule"));
    chkRestartModule->setChecked(true);
    btnOK = NewResultButton(this, tr("&OK"), Accepted);
    btnCancel = NewResultButton(this, tr("&Annuler"), Rejected);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(warning);
    layout->addWidget(details);
    layout->addWidget(chkSync);
    layout->addWidget(chkRestartModule);
    layout->addLayout(NewButtonRow({btnOK, btnCancel}));
}

bool TFactoryDefaultDialog::Synchronize() const
{
    // Offline this gives false, because FormShow() has unchecked the box; the same holds for
    // Restart().
    return chkSync->isChecked();
}

bool TFactoryDefaultDialog::Restart() const
{
    return chkRestartModule->isChecked();
}

void TFactoryDefaultDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Offline nothing can be written or restarted.
void TFactoryDefaultDialog::FormShow()
{
    // The state is read only as the dialog is shown. Going offline while it is open does not
    // change the boxes, and boxes once turned off are not turned on again by a later show.
    if (m_engine.GetOnline())
        return;
    for (QCheckBox *box : {chkSync, chkRestartModule}) {
        box->setChecked(false);
        box->setEnabled(false);
    }
}
