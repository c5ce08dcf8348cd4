/*
 * Builds the notice explaining that a decimal and a hexadecimal address are two spellings of one
 * value, with a small table of equal pairs. The constructor does all the work: it makes the texts,
 * the table and the button, then stacks them in one vertical layout. Showing the dialog is left to
 * its user, and the OK button ends it through accept.
 */
#include "app/AddressWarningDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAddressWarningDialog::TAddressWarningDialog(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("Pour info"));
    // CustomizeWindowHint switches off the default title bar hints, so the title and the close
    // button must each be asked for again.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    auto *heading = new QLabel(tr("Saviez-vous que..."));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    // The heading scales with the user's font: 10 points become 13.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);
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
    QFont bold = font();
    bold.setBold(true);
    auto *decimalHeading = new QLabel(tr("Adresse décimale"));
    auto *hexHeading = new QLabel(tr("Adresse hexadécimale"));
    decimalHeading->setFont(bold);
    hexHeading->setFont(bold);
    table->addWidget(decimalHeading, 0, 0, Qt::AlignCenter);
    table->addWidget(hexHeading, 0, 2, Qt::AlignCenter);
    // Each row is written out by hand, not computed, so both texts must be kept equal in value:
    // "64" is 6 * 16 + 4 = 100.
    const char *const examples[][2] = {{"0", "00"}, {"10", "0A"}, {"100", "64"}, {"255", "FF"}};
    // Row 0 holds the headings, so the examples fill rows 1 to 4.
    int line = 1;
    for (const auto &example : examples) {
        table->addWidget(new QLabel(QLatin1String(example[0])), line, 0, Qt::AlignCenter);
        table->addWidget(new QLabel(tr("correspond à")), line, 1, Qt::AlignCenter);
        table->addWidget(new QLabel(QLatin1String(example[1])), line, 2, Qt::AlignCenter);
        ++line;
    }

    btnOK = new QPushButton(tr("&OK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);

    // The labels and the button were made without a parent; adding them to the layouts of this
    // dialog makes them its children, deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(paragraph);
    layout->addLayout(table);
    layout->addLayout(buttons);
    setMinimumWidth(460);
}
