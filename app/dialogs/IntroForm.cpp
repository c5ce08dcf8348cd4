/*
 * Builds a fixed-size notice with a heading, a text and one button that closes it.
 */
#include "app/dialogs/IntroForm.h"

#include "app/dialogs/ControlUtils.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TIntroForm::TIntroForm(QWidget *owner)
    : QDialog(owner, FixedDialogFlags)
{
    setObjectName(QStringLiteral("IntroForm"));
    setWindowTitle(tr("Départ"));
    lblHeader = new QLabel(tr("Tarnwell a un nouveau look"), this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    QFont bold = lblHeader->font();
    bold.setBold(true);
    // Scaled from the label's own font, so the heading stays in proportion to the user's font
    // size: 10 points become 13.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    lblHeader->setFont(bold);
    lblHeader->setAlignment(Qt::AlignCenter);
    lblInfo = new QLabel(tr("Vous remarquerez un logo redessiné, une nouvelle palette de couleurs et \r\nune mise à jour "
                            "générale du look, mais tout fonctionne de la même manière \r\net se trouve à sa place "
                            "habituelle."),
                         this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAlignment(Qt::AlignCenter);
    btnOk = new QPushButton(tr("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    // close() ends the dialog as its close box does, through reject(), so exec() returns Rejected
    // here too.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(12);
    layout->addWidget(lblHeader);
    layout->addWidget(lblInfo);
    layout->addWidget(btnOk, 0, Qt::AlignHCenter);
    // Holds the window at the layout's size hint, so it fits the translated texts and cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
