#include "app/dialogs/RemarkDialog.h"

#include "app/dialogs/DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRemarkDialog::TRemarkDialog(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("Ajouter un commentaire"));
    setWindowFlags(CloseBoxOnlyFlags);
    moRemark = new QPlainTextEdit;
    moRemark->setObjectName(QStringLiteral("moRemark"));
    auto *label = new QLabel(tr("Commentaire"));
    label->setBuddy(moRemark);
    btnOK = NewResultButton(this, tr("&OK"), Accepted, true);
    btnCancel = NewResultButton(this, tr("&Annuler"), Rejected);
    btnClear = new QPushButton(tr("Tout &effacer"));
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(moRemark, 1);
    layout->addLayout(NewButtonRow({btnOK, btnCancel}, btnClear));
    resize(400, 260);
}

void TRemarkDialog::SetRemark(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    moRemark->setPlainText(plain);
    moRemark->selectAll();
}

// The editor breaks lines with a bare line feed: each becomes CR LF. Pairs
// of bare line feeds, which the remark never keeps, are then dropped; after
// the conversion none can be left.
QString TRemarkDialog::GetRemark() const
{
    QString text = moRemark->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    for (qsizetype at = text.indexOf(QStringLiteral("\n\n")); at >= 0; at = text.indexOf(QStringLiteral("\n\n"), at))
        text.remove(at, 2);
    return text;
}

void TRemarkDialog::btnClearClick()
{
    moRemark->clear();
}
