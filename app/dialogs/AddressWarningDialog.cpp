/*
 * Builds the whole notice in its constructor: a title, one wrapped paragraph, a table of equal
 * decimal and hexadecimal values, and an OK button. Nothing is computed from the project, so the
 * dialog holds no state beyond its widgets and can be shown again as it is. The widgets and the
 * table start without a parent and are taken over by the dialog when they are added to its
 * layouts.
 */
#include "app/dialogs/AddressWarningDialog.h"

#include "app/dialogs/DialogParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAddressWarningDialog::TAddressWarningDialog(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("Pour info"));
    setWindowFlags(CloseBoxOnlyFlags | Qt::WindowStaysOnTopHint);
    auto *heading = NewTitleLabel(tr("Saviez-vous que..."));
    // Quotes, spaces and blank lines are joined on outside the translated pieces, so a translation
    // has to supply only the words.
    auto *paragraph = new QLabel(
        tr("Les adresses Brindo peuvent être représentées de deux manières: décimale ou hexadécimale. Lorsque vous "
           "basculez entre la représentation décimale et hexadécimale, l'adresse ne change pas, elle est simplement "
           "affichée différemment.") +
        QStringLiteral("\n\n") +
        tr("Dans le tableau ci-dessous, vous trouverez quelques exemples d'adresses décimales et hexadécimales qui ont "
           "la même valeur.") +
        QLatin1Char(' ') +
        tr("Vous pouvez choisir entre la représentation décimale ou hexadécimale en utilisant le bouton, ou l'entrée ") +
        QLatin1Char('"') + tr("Notation d'adresse") + QLatin1Char('"') + tr(" dans le menu ") + QLatin1Char('"') +
        tr("Affichage") + QStringLiteral("\"."));
    paragraph->setWordWrap(true);

    auto *table = new QGridLayout;
    auto *decimalHeading = NewTitleLabel(tr("Adresse décimale"), 1.0);
    auto *hexHeading = NewTitleLabel(tr("Adresse hexadécimale"), 1.0);
    table->addWidget(decimalHeading, 0, 0, Qt::AlignCenter);
    table->addWidget(hexHeading, 0, 2, Qt::AlignCenter);
    // Each pair is one value written twice: 64 is 6 * 16 + 4 = 100, and FF is 15 * 16 + 15 = 255.
    const char *const examples[][2] = {{"0", "00"}, {"10", "0A"}, {"100", "64"}, {"255", "FF"}};
    // Row 0 holds the two headings, so the examples fill rows 1 to 4.
    int line = 1;
    for (const auto &example : examples) {
        table->addWidget(new QLabel(QLatin1String(example[0])), line, 0, Qt::AlignCenter);
        table->addWidget(new QLabel(tr("correspond à")), line, 1, Qt::AlignCenter);
        table->addWidget(new QLabel(QLatin1String(example[1])), line, 2, Qt::AlignCenter);
        ++line;
    }

    btnOK = NewResultButton(this, tr("&OK"), Accepted, true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(paragraph);
    layout->addLayout(table);
    layout->addLayout(NewButtonRow({btnOK}));
    setMinimumWidth(460);
}
