/*
 * Builds the notice in code and stores the user's choice when it is confirmed. The setting is
 * written in btnOkClick alone, so closing the window in another way leaves it as it was.
 */
#include "firmware/MemoryMapDifferencesDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/services/Settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TMemoryMapDifferencesDialog::TMemoryMapDifferencesDialog(TApplicationSettings &settings, QWidget *owner)
    : QDialog(owner), m_settings(settings)
{
    // The object names let the widgets be found by name with findChild.
    setObjectName(QStringLiteral("MemoryMapDifferencesDialog"));
    setWindowTitle(tr("En train de synchroniser les modifications"));
    setWindowFlags(CloseBoxOnlyFlags);
    lblText = new QLabel(
        tr("En raison de changements d’arrière-plan dans Tarnwell, il est possible que certains modules soient "
           "synchronisés.\r\nmême si aucune modification n’a été apportée à leur configuration.\r\n\r\nCe "
           "comportement est normal et ces modules peuvent être synchronisés en toute sécurité."));
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    chkDontShowAgain = new QCheckBox(tr("Ne plus afficher cet avertissement"));
    chkDontShowAgain->setObjectName(QStringLiteral("chkDontShowAgain"));
    btnOk = new QPushButton(tr("Ok"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &TMemoryMapDifferencesDialog::btnOkClick);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addSpacing(8);
    // The label, box and button were created without a parent; the dialog owns them once their
    // layouts hang in its own.
    layout->addLayout(NewButtonRow({btnOk}, chkDontShowAgain));
    resize(520, 190);
}

void TMemoryMapDifferencesDialog::btnOkClick()
{
    // The state is stored either way: Ok with the box unticked writes false, even over an earlier
    // true.
    m_settings.SetHasShownMemoryMapDifferencesPopup(chkDontShowAgain->isChecked());
    accept();
}
