/*
 * Explains the icons of the navigation tree from one table of rows. TreeLegendRows holds the
 * table, with texts still untranslated; the dialog turns it into a scrolling grid, and
 * OptionsImageHint looks up the text for a single icon in it. A change to a row therefore shows in
 * both places. Translation happens when a text is used, under the context name "TTreeLegendForm".
 */
#include "app/dialogs/TreeLegendForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/WebLinkLabel.h"
#include "bus/InstallationSettings.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Marks a text for translation but leaves the literal as it is. The context must stay the same as
// in the translate calls below, or the lookup finds nothing and the French source text is shown.
#define LEGEND(text) QT_TRANSLATE_NOOP("TTreeLegendForm", text)

constexpr int IconSize = 16;

// Shorthand for an icon of the ilOptions list, the one that OptionsImageHint searches; icons of
// other lists are written out in the table.
TLegendIcon Opt(int index) { return {ilOptions, index}; }
std::vector<TLegendIcon> Opts(std::initializer_list<int> indexes)
{
    std::vector<TLegendIcon> icons;
    for (int index : indexes)
        icons.push_back(Opt(index));
    return icons;
}

} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// and the pointers to its rows stay valid. The order of the rows is the order on screen, and a
// heading applies to the rows after it.
const std::vector<TLegendRow> &TreeLegendRows()
{
    static const std::vector<TLegendRow> rows = {
        {TLegendRow::Heading, LEGEND("Module"), {}},
        {TLegendRow::Row, LEGEND("Installation pas encore scannée / module non trouvée."), {{ilModuleMarks, 0}}},
        {TLegendRow::Row, LEGEND("Module virtuel"), {{ilModuleMarks, 1}}},
        {TLegendRow::Row,
         LEGEND("Ce module est actuellement inactif (mode chargeur de démarrage - nécessite la mise à jour du micrologiciel)."),
         {{ilModuleMarks, 3}}},
        {TLegendRow::Row, LEGEND("Conflit d'adresses: duplicata ou non assignées"), {{imlNavigationTree, 2}}},
        {TLegendRow::Row, LEGEND("Ce module comporte des actions de module"), Opts({25})},
        {TLegendRow::Row,
         LEGEND("Ce module comporte des étapes de programme concernant les alertes d'horloge 1/2 (et ceux-ci sont activés)"),
         Opts({26, 27, 28})},
        {TLegendRow::Row,
         LEGEND("Ce module comporte des étapes de programme concernant les alertes d'horloge 1/2 (et ceux-ci sont désactivés)"),
         Opts({1, 2, 14})},
        {TLegendRow::Row, LEGEND("Aucun programme, programme 1, 2 ou 3 sélectionné"), Opts({9, 10, 11, 12})},
        {TLegendRow::Row,
         LEGEND("Ce module comporte des étapes de programme concernant le lever/coucher du soleil (et ceux-ci sont activés)"),
         Opts({3, 4, 13})},
        {TLegendRow::Row,
         LEGEND("Ce module comporte des étapes de programme concernant le lever/coucher du soleil (et ceux-ci sont désactivés)"),
         Opts({29, 30, 31})},
        {TLegendRow::Row, LEGEND("Symbole de terminaison ajouté par l'utilisateur"), Opts({41})},
        {TLegendRow::Row, LEGEND("La terminaison de ce module est fermée (détecté par Tarnwell)"), Opts({16})},
        {TLegendRow::DownloadRow, LEGEND("Ce module nécessite une"), {{imlNavigationTree, 9}},
         LEGEND("version plus récente de Tarnwell")},
        {TLegendRow::Row,
         LEGEND("Une mise à jour du micrologiciel est disponible pour ce module (contient des corrections de bugs, mise à "
                "jour recommandée)"),
         {{imlNavigationTree, 10}}},
        {TLegendRow::Row, LEGEND("Ce module est actuellement en mode test"), Opts({19})},
        {TLegendRow::Row, LEGEND("L'éclairage latéral sur ce module est inhibé (et donc éteint)"), Opts({42})},
        {TLegendRow::Heading, LEGEND("Canal"), {}},
        {TLegendRow::Row, LEGEND("Ce canal est initiateur d'une action"), Opts({6})},
        {TLegendRow::Row, LEGEND("Ce canal est un objet d'actions"), Opts({23})},
        {TLegendRow::Row, LEGEND("Ce canal est initiateur et objet d'actions"), Opts({24})},
        {TLegendRow::Row, LEGEND("Ce canal est verrouillé"), Opts({8})},
        {TLegendRow::Row, LEGEND("Toutes les étapes de programme sont désactivées pour ce canal"), Opts({7})},
        {TLegendRow::Row, LEGEND("Ce canal comporte des étapes de programme"), Opts({0})},
        {TLegendRow::Row, LEGEND("Ce canal comporte des étapes de programme de température"), Opts({5})},
        {TLegendRow::Row, LEGEND("Mode 1/2/3/4 est actif pour ce module"), Opts({20, 21, 22, 32})},
        {TLegendRow::Row, LEGEND("Capteur de température est en mode chauffage - comfort/jour/nuit/antigel"),
         Opts({33, 34, 35, 36})},
        {TLegendRow::Row, LEGEND("Capteur de température est en mode airco - 1/2/3/standby"), Opts({37, 38, 39, 40})},
        {TLegendRow::Row, LEGEND("Contact normalement fermé"), Opts({17})},
        {TLegendRow::Row, LEGEND("Temps de réaction de 1s, 2s, 3s ou canal désactivé"), {{ilChannelMarks, 0}}},
        {TLegendRow::Row, LEGEND("Mode bouton simple (XGL4M)"), Opts({18})},
        {TLegendRow::Row, LEGEND("Le mode double est activé sur ce canal"), Opts({43})},
        {TLegendRow::Row, LEGEND("Le mode multibouton est activé sur ce canal"), Opts({44})},
        {TLegendRow::Row, LEGEND("Ce canal fait partie d'une opération à double- ou multibouton."), Opts({47})},
        {TLegendRow::Row, LEGEND("Le canal est configuré comme compteur d'impulsions"), Opts({45})},
        {TLegendRow::Row, LEGEND("Le canal est configuré sur surveillance d'état"), Opts({46})},
    };
    return rows;
}

// Finds the row that shows this ilOptions icon and returns its translated text. Comparing the list
// as well as the index matters, since numbers repeat between lists: 0 also occurs in ilModuleMarks
// and ilChannelMarks, but here it gives the row on program steps of a channel. Headings and the
// download row are passed over. An index that no row shows, such as 15, gives an empty string.
QString OptionsImageHint(int index)
{
    for (const TLegendRow &row : TreeLegendRows())
        if (row.Kind == TLegendRow::Row)
            for (const TLegendIcon &icon : row.Icons)
                if (icon.List == ilOptions && icon.Index == index)
                    return QCoreApplication::translate("TTreeLegendForm", row.Text);
    return {};
}

TTreeLegendForm::TTreeLegendForm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("Légende pour l'arbre de navigation"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *title = NewTitleLabel(tr("Icônes pour l'arbre de navigation"));
    auto *description = new QLabel(
        tr("La liste ci-dessous contient les icônes de l'arbre de navigation. Chaque icône représente un paramètre "
           "utilisé fréquemment pour vous permettre à plus facilement répérer votre configuration actuelle."));
    description->setWordWrap(true);

    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    // Spare width goes to the text column, so the icon column stays narrow.
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(6);
    // The next free grid row. It must grow once per legend row: a heading does it at once, the
    // other kinds when their text cell is added.
    int line = 0;
    for (const TLegendRow &row : TreeLegendRows()) {
        const QString text = QCoreApplication::translate("TTreeLegendForm", row.Text);
        if (row.Kind == TLegendRow::Heading) {
            auto *heading = new QLabel(text);
            QFont font = heading->font();
            font.setBold(true);
            font.setUnderline(true);
            heading->setFont(font);
            // A heading has no icons and takes both columns.
            grid->addWidget(heading, line++, 0, 1, 2);
            continue;
        }
        auto *icons = new QWidget;
        auto *iconLayout = new QHBoxLayout(icons);
        iconLayout->setContentsMargins(0, 0, 0, 0);
        iconLayout->setSpacing(4);
        // The stretch in front pushes the icons to the right, next to their text.
        iconLayout->addStretch();
        for (const TLegendIcon &icon : row.Icons) {
            auto *picture = new QLabel;
            // The fixed size keeps the place of an icon even if its picture is empty.
            picture->setFixedSize(IconSize, IconSize);
            picture->setPixmap(GetListImage(icon.List, icon.Index).pixmap(IconSize, IconSize));
            iconLayout->addWidget(picture);
        }
        // Gives 4 * (16 + 4) + 4 = 84 pixels, the same for all rows so that the texts line up.
        // Four icons with their gaps need 4 * 16 + 3 * 4 = 76; a row of five would need 96 and no
        // longer fit, so this factor has to grow with the longest row.
        icons->setFixedWidth(4 * (IconSize + 4) + 4);
        // Uses the row number without raising it, because the text still goes into the same row.
        // Top alignment keeps the icons beside the first line of a wrapped text.
        grid->addWidget(icons, line, 0, Qt::AlignTop);
        // This kind is one sentence in two parts, plain text and then a link, so both go into a
        // nested row that fills the text cell. The stretch at its end keeps the link close to the
        // text.
        if (row.Kind == TLegendRow::DownloadRow) {
            auto *texts = new QWidget;
            auto *textLayout = new QHBoxLayout(texts);
            textLayout->setContentsMargins(0, 0, 0, 0);
            textLayout->setSpacing(4);
            textLayout->addWidget(new QLabel(text));
            QLabel *link = NewWebLinkLabel(QCoreApplication::translate("TTreeLegendForm", row.LinkText),
                                           InstallationSettings().DownloadPageUrl);
            link->setObjectName(QStringLiteral("lblDownloadLink"));
            textLayout->addWidget(link);
            textLayout->addStretch();
            grid->addWidget(texts, line++, 1);
        } else {
            auto *label = new QLabel(text);
            label->setWordWrap(true);
            grid->addWidget(label, line++, 1);
        }
    }
    // Taller than the dialog's first height of 640, so the list scrolls instead of squeezing its
    // rows.
    content->setMinimumSize(600, 880);

    ScrollBox = new QScrollArea;
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // The content gets its layout before this call, as QScrollArea requires; the scroll area then
    // owns it.
    ScrollBox->setWidget(content);
    // Lets the content widen with the window, so long texts wrap later, but not shrink below its
    // minimum size.
    ScrollBox->setWidgetResizable(true);

    btnClose = NewResultButton(this, tr("Fermer"), Accepted, true);

    // Adding the parentless widgets to this layout makes them children of the dialog, which then
    // deletes them.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(description);
    layout->addWidget(ScrollBox, 1);
    layout->addLayout(NewButtonRow({btnClose}));
    resize(680, 640);
    // Start at the top left corner of the list.
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
}
