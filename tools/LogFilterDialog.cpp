/*
 * Builds a help window from fixed tables of text. Section turns one table into a titled box, and
 * the constructor stacks the boxes in two columns above a close button. The captions and
 * explanations are marked with QT_TRANSLATE_NOOP where they are written and translated by Tr when
 * the box is made, so a change of language does not reach a window that already exists. Nothing
 * here parses or checks a filter: the tables have to be kept in step with the filter language by
 * hand.
 */
#include "tools/LogFilterDialog.h"

#include "app/dialogs/DialogParts.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

namespace {

// The context has to be the same string as in the QT_TRANSLATE_NOOP marks, or the lookup finds no
// entry. A text without a translation comes back as it was passed, in French.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TLogFilterDialog", text);
}

using TRows = std::vector<std::pair<const char *, const char *>>;

// A titled box of two columns: what to type, what it means. Texts of the
// left column are the language itself and are not translated.
QGroupBox *Section(const char *title, const TRows &rows, bool stacked = false)
{
    // The box is made without a parent. It gets one when the column that holds it joins the layout
    // of the dialog, and from then on the dialog deletes it.
    auto *box = new QGroupBox(Tr(title));
    auto *grid = new QGridLayout(box);
    int row = 0;
    for (const auto &[left, right] : rows) {
        auto *what = new QLabel(QString::fromUtf8(left));
        // Lets the reader select an expression with the mouse and copy it into the filter box.
        what->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont font = what->font();
        font.setBold(true);
        what->setFont(font);
        auto *meaning = new QLabel(Tr(right));
        // Beside its expression an explanation wraps to the width of its column; in the stacked
        // form it stays on one line across both columns.
        meaning->setWordWrap(!stacked);
        if (stacked) {
            // Examples: the filter, its explanation under it.
            meaning->setContentsMargins(16, 0, 0, 6);
            // Each entry takes two grid rows here: the first example uses rows 0 and 1, the second
            // rows 2 and 3. Both labels span the two columns, so a long expression does not widen
            // column 0.
            grid->addWidget(what, row++, 0, 1, 2);
            grid->addWidget(meaning, row++, 0, 1, 2);
            continue;
        }
        grid->addWidget(what, row, 0, Qt::AlignTop);
        grid->addWidget(meaning, row, 1, Qt::AlignTop);
        ++row;
    }
    // Column 1 takes the spare width, which keeps the expressions of the plain form close to their
    // explanations.
    grid->setColumnStretch(1, 1);
    return box;
}

} // namespace

TLogFilterDialog::TLogFilterDialog(QWidget *parent) : QDialog(parent, CloseBoxOnlyFlags)
{
    setObjectName(QStringLiteral("LogFilterDialog"));
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("TLogFilterDialog", "Aide pour le filtre d'affichage du logging")));
    // The window stays open next to the monitor, so a filter can be typed while its help is being
    // read.
    setModal(false);

    auto *left = new QVBoxLayout;
    left->addWidget(Section(QT_TRANSLATE_NOOP("TLogFilterDialog", "Algèbre booléenne"),
                            {{"&", QT_TRANSLATE_NOOP("TLogFilterDialog", "ET")},
                             {"|", QT_TRANSLATE_NOOP("TLogFilterDialog", "OU")},
                             {"!", QT_TRANSLATE_NOOP("TLogFilterDialog", "NON")}}));
    left->addWidget(Section(
        QT_TRANSLATE_NOOP("TLogFilterDialog", "Expressions disponibles"),
        {{"module.type", QT_TRANSLATE_NOOP("TLogFilterDialog", "module type (p.ex. XWS1)")},
         {"packet.addr", QT_TRANSLATE_NOOP("TLogFilterDialog", "$00 to $FF (valeur décimale ou hexadecimale)")},
         {"packet.command", QT_TRANSLATE_NOOP("TLogFilterDialog", "$00 to $FF (valeur décimale ou hexadecimale)")},
         {"packet.direction", QT_TRANSLATE_NOOP("TLogFilterDialog", "in ou out")},
         {"packet.timestamp", QT_TRANSLATE_NOOP("TLogFilterDialog", "[time format, time string]")},
         {"packet.byte", QT_TRANSLATE_NOOP("TLogFilterDialog",
                                           "[position de l'octet (en commençant de 0), octet à comparer, (optionnel) de fin = true]")}}));
    left->addWidget(Section(QT_TRANSLATE_NOOP("TLogFilterDialog", "Opérateurs"),
                            {{"==", QT_TRANSLATE_NOOP("TLogFilterDialog", "égal")},
                             {"<>", QT_TRANSLATE_NOOP("TLogFilterDialog", "non-égal")},
                             {">", QT_TRANSLATE_NOOP("TLogFilterDialog", "supérieur à")},
                             {"<", QT_TRANSLATE_NOOP("TLogFilterDialog", "inférieur à")},
                             {">=", QT_TRANSLATE_NOOP("TLogFilterDialog", "supérieur ou égal à")},
                             {"<=", QT_TRANSLATE_NOOP("TLogFilterDialog", "inférieur ou égal à")}}));
    // The stretch takes the height left over and keeps the boxes at the top when the other column
    // is taller.
    left->addStretch();

    auto *right = new QVBoxLayout;
    right->addWidget(Section(QT_TRANSLATE_NOOP("TLogFilterDialog", "Valeurs"),
                             {{"01", QT_TRANSLATE_NOOP("TLogFilterDialog", "valeur décimale")},
                              {"$B4", QT_TRANSLATE_NOOP("TLogFilterDialog", "valeur hexadécimale")},
                              {"[01,$B4,$37]", QT_TRANSLATE_NOOP("TLogFilterDialog", "plage")}}));
    right->addWidget(Section(QT_TRANSLATE_NOOP("TLogFilterDialog", "Format du temps"),
                             {{"y", QT_TRANSLATE_NOOP("TLogFilterDialog", "année (4digits)")},
                              {"m", QT_TRANSLATE_NOOP("TLogFilterDialog", "mois (avec zéro de début)")},
                              {"d", QT_TRANSLATE_NOOP("TLogFilterDialog", "jour (avec zéro de début)")},
                              {"h", QT_TRANSLATE_NOOP("TLogFilterDialog", "heures (24-heure notation)")},
                              {"i", QT_TRANSLATE_NOOP("TLogFilterDialog", "minutes (avec zéro de début)")},
                              {"s", QT_TRANSLATE_NOOP("TLogFilterDialog", "secondes (avec zéro de début)")},
                              {"l", QT_TRANSLATE_NOOP("TLogFilterDialog", "millisecondes (avec zéro de début)")}}));
    // The last argument selects the stacked form, because the longest of these filters would leave
    // little room for an explanation beside it.
    right->addWidget(Section(
        QT_TRANSLATE_NOOP("TLogFilterDialog", "Exemples"),
        {{"module.type == XGL4E", QT_TRANSLATE_NOOP("TLogFilterDialog", "affiche chaque paquet de chaque XGL4E scanné et connecté")},
         {"packet.direction == in", QT_TRANSLATE_NOOP("TLogFilterDialog", "affiche seulement les paquets reçus")},
         {"packet.command == $00", QT_TRANSLATE_NOOP("TLogFilterDialog", "affiche seulement les paquets avec commande $00")},
         {"packet.addr <> [$01, $04]",
          QT_TRANSLATE_NOOP("TLogFilterDialog", "afficher seulement les paquets dont l'adresse n'est pas $01 ou $04")},
         {"packet.timestamp == [ymd, 20170403]",
          QT_TRANSLATE_NOOP("TLogFilterDialog", "afficher seulement les paquets du 3ième avril 2017")},
         {"packet.byte == [6, $02]",
          QT_TRANSLATE_NOOP("TLogFilterDialog", "afficher seulement les paquets dont le 7ième octet est égal à $02, p.ex. xx xx xx xx xx xx 02 xx xx xx xx xx xx")},
         {"packet.byte == [0, $04, true]",
          QT_TRANSLATE_NOOP("TLogFilterDialog", "afficher seulement les paquets dont le premier octet (en commençant par la fin) est égal à $04, p.ex. xx xx xx xx xx xx xx xx 04")},
         {"(packet.addr == $01 & packet.command == $00) | module.type == XWS1",
          QT_TRANSLATE_NOOP("TLogFilterDialog", "afficher seulement les paquets dont (addr est $01 et commande est $00) ou type est XWS1")}},
        true));
    right->addStretch();

    QPushButton *close = NewResultButton(this, Tr(QT_TRANSLATE_NOOP("TLogFilterDialog", "Fe&rmer")), QDialog::Rejected, true);
    auto *columns = new QHBoxLayout;
    // The stretch factors share the width 2 to 3, so out of 1000 pixels the right column, which
    // holds the long examples, gets about 600, as far as the minimum sizes allow.
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(NewButtonRow({close}));
}
