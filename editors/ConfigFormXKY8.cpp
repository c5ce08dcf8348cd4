/*
 * Builds the keypad's configuration tabs and turns the generator's inputs into the text of a key
 * sequence. KeypadProgrammingCode is a pure function of a TKeypadCodeRequest, so the rules of the
 * sequences live there and the form only fills requests and shows the answer. Each text field of
 * the generator recomputes its own result as it changes, while the user-code panel funnels its two
 * combo boxes, its ID and its code through RebuildUserCode. LoadFromModule works on the
 * push-button tab only, hiding the response-time widgets of the fixed channels.
 */
#include "editors/ConfigFormXKY8.h"

#include "bus/InstallationSettings.h"
#include "editors/ConfigTabs.h"
#include "editors/FormLabels.h"
#include "editors/InvertedFrame.h"
#include "editors/PushButtonConfigForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Upper limit, in digits, of the new master code and the user code, enforced by the input fields.
// The lower limit of four digits is checked in KeypadProgrammingCode instead.
constexpr int CodeLength = 8;
// The channels whose response time the keypad fixes: the two user groups
// and the tamper alarm.
constexpr int FixedResponseChannels = 3;

// The digit each media writes into a user-code sequence (none for "delete all").
constexpr char MediaDigits[] = {'1', '2', '3', '4', '5'};

// Stands in the sequence at the point where a card is presented rather than keys typed. The spaces
// set it apart from the digits around it.
const QString UseCard = QStringLiteral(" - USE CARD - ");

// Only digits can be typed (Backspace still works).
void DigitsOnly(QLineEdit *edit)
{
    // The pattern also accepts an empty text, so a field can be cleared. The edit is the
    // validator's parent and deletes it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

// Read-only blocks typing but still lets the user select and copy the result, and setText keeps
// working. The edit has no parent until a form layout takes it.
QLineEdit *ResultEdit(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    QFont font = edit->font();
    font.setBold(true);
    edit->setFont(font);
    return edit;
}

} // namespace

// Three kinds return straight from the first switch; only kcUserCodeGroup goes on to the code
// below it. An empty string means "not complete yet" and leaves the result field blank.
QString KeypadProgrammingCode(const TKeypadCodeRequest &request)
{
    switch (request.Kind) {
    case kcEnterProgramming:
        return request.MasterCode + QStringLiteral("**");
    case kcExitProgramming:
        return QStringLiteral("**");
    case kcChangeMasterCode:
        if (request.NewMasterCode.size() < 4)
            return QString();
        // The new master code 4321 gives "014321#".
        return QStringLiteral("01") + request.NewMasterCode + QLatin1Char('#');
    case kcUserCodeGroup:
        break;
    }
    // Only these two media carry a user code typed by the user. For the others UserCode is
    // ignored, so a leftover text does not block the result. Three digits still give an empty
    // result; four are the first accepted length.
    const bool needsUserCode = request.Media == kmUserCodesOnly || request.Media == kmCardAndOwnCode;
    if (needsUserCode && request.UserCode.size() <= 3)
        return QString();
    const QString prefix = request.Group == 2 ? QStringLiteral("20") : QStringLiteral("10");
    // The ID is padded with zeros to three digits, so 7 becomes "007". The padding does not
    // shorten a longer number; the spin box keeps the ID at 999 or below.
    const QString id = QStringLiteral("%1").arg(request.Id, 3, 10, QLatin1Char('0'));
    QString code;
    // MediaDigits is indexed by the enum value, so its order must follow TKeypadMedia. Group 2,
    // kmUserCodesOnly, ID 7 and code 1234 give "20" + "2" + "007" + "1234" + "#", that is
    // "2020071234#". Deleting ID 12 of group 1 gives "105012#".
    switch (request.Media) {
    case kmCardsOnly:
    case kmCardAndSharedCode:
        code = prefix + QLatin1Char(MediaDigits[request.Media]) + id + UseCard;
        break;
    case kmUserCodesOnly:
        code = prefix + QLatin1Char(MediaDigits[request.Media]) + id + request.UserCode;
        break;
    case kmCardAndOwnCode:
        code = prefix + QLatin1Char(MediaDigits[request.Media]) + id + UseCard + request.UserCode;
        break;
    case kmDelete:
        code = prefix + QLatin1Char(MediaDigits[request.Media]) + id;
        break;
    case kmDeleteAll:
        // kmDeleteAll must not index MediaDigits, which has no element for it. The ID is ignored:
        // group 1 gives "100999#", group 2 "200999#".
        code = prefix + QStringLiteral("0999");
        break;
    }
    return code + QLatin1Char('#');
}

TConfigFormXKY8::TConfigFormXKY8(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    setObjectName(QStringLiteral("ConfigFormXKY8"));
    pageControl = Own(new QTabWidget(Client()));
    pageControl->setObjectName(QStringLiteral("pageControl"));
    ClientLayout()->addWidget(pageControl);
    PushButtons = Own(new TPushButtonConfigForm(NewTabSheet(pageControl, tr("Général"))));
    Inverted = Own(new TInvertedFrame(NewTabSheet(pageControl, tr("NO/NF"))));
    QWidget *generator = NewTabSheet(pageControl, tr("Générateur de codes de programmation"));
    generator->layout()->addWidget(BuildGenerator());

    // These captions replace the ones PushButtons gave its first three rows. The labels are looked
    // up by object name, lblButton1 to lblButton3, so PushButtons must already exist; a name that
    // is not found is skipped.
    const QString labels[FixedResponseChannels] = {tr("Groupe d'util. %1").arg(1), tr("Groupe d'util. %1").arg(2),
                                                   tr("Alarme sabotage")};
    for (int row = 0; row < FixedResponseChannels; ++row)
        if (auto *label = PushButtons->findChild<QLabel *>(QStringLiteral("lblButton%1").arg(row + 1)))
            label->setText(labels[row] + QLatin1Char(':'));
    // The NO/NF tab keeps a list of its own, which has to be rebuilt when the push-button tab
    // reports a change.
    PushButtons->OnChange = [this] { Inverted->RebuildList(); };
    ProgramSteps = AddProgramStepsTab(pageControl, module);
    resize(760, 520);
}

// Widgets are created without a parent here and get one when a layout or the stack takes them. The
// returned page has no parent either; the constructor adds it to its tab's layout.
QWidget *TConfigFormXKY8::BuildGenerator()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(NewWordWrapLabel(
        tr("Vous pouvez programmer le clavier en saisissant de différentes combinaisons. Sélectionnez le type de "
           "programmation dans la liste déroulante ci-dessous.\r\n\r\nA la fin de la programmation, vous devez "
           "toujours quitter le mode de programmation pour éviter toute perte de données.")));
    cbCode = new QComboBox;
    cbCode->setObjectName(QStringLiteral("cbCode"));
    // The item index selects the page of the stack, so this order must match the order in which
    // the panels are added below.
    cbCode->addItems({tr("Entrer le mode programmation"), tr("Sortir du mode programmation"),
                      tr("Changer le code du master"), tr("Codes d'utilisateurs et cartes pour sortir 1/2")});
    layout->addWidget(cbCode);
    auto *panels = new QStackedWidget;
    layout->addWidget(panels, 1);

    pnlEnterProgrammingMode = new QWidget;
    pnlEnterProgrammingMode->setObjectName(QStringLiteral("pnlEnterProgrammingMode"));
    lblEnterInfo = NewWordWrapLabel(
        tr("Pour commencer la programmation, vous devez d'abord entrer en mode de programmation.\r\nEntrez votre code "
           "maître ci-dessous pour générer le code.\r\n\r\nSi vous programmez le clavier pour la première fois, la "
           "valeur par défaut est «%1».")
            .arg(InstallationSettings().KeypadMasterCode));
    lblEnterInfo->setObjectName(QStringLiteral("lblEnterInfo"));
    txtMasterCode = new QLineEdit;
    txtMasterCode->setObjectName(QStringLiteral("txtMasterCode"));
    DigitsOnly(txtMasterCode);
    txtCodeEnter = ResultEdit("txtCodeEnter");
    auto *enter = new QFormLayout(pnlEnterProgrammingMode);
    enter->addRow(lblEnterInfo);
    enter->addRow(tr("Code maître"), txtMasterCode);
    enter->addRow(txtCodeEnter);

    pnlExitProgrammingMode = new QWidget;
    pnlExitProgrammingMode->setObjectName(QStringLiteral("pnlExitProgrammingMode"));
    txtCodeExit = ResultEdit("txtCodeExit");
    // This sequence depends on no input, so it is set once and needs no connection. It repeats the
    // kcExitProgramming text of KeypadProgrammingCode; change both together.
    txtCodeExit->setText(QStringLiteral("**"));
    auto *exit = new QFormLayout(pnlExitProgrammingMode);
    exit->addRow(NewWordWrapLabel(tr("La sortie du mode de programmation est toujours nécessaire après la "
                                     "programmation pour éviter la perte de données.")));
    exit->addRow(txtCodeExit);

    pnlChangeMasterCode = new QWidget;
    pnlChangeMasterCode->setObjectName(QStringLiteral("pnlChangeMasterCode"));
    txtWantedMasterCode = new QLineEdit;
    txtWantedMasterCode->setObjectName(QStringLiteral("txtWantedMasterCode"));
    txtWantedMasterCode->setMaxLength(CodeLength);
    DigitsOnly(txtWantedMasterCode);
    txtCodeNewMasterCode = ResultEdit("txtCodeNewMasterCode");
    auto *change = new QFormLayout(pnlChangeMasterCode);
    change->addRow(tr("Nouveau code maître:"), txtWantedMasterCode);
    change->addRow(NewWordWrapLabel(tr("Il est conseillé de changer le code maître dès que possible. Ce code est "
                                       "nécessaire pour entrer en mode de programmation.\r\nLe code doit comporter "
                                       "entre 4 et 8 chiffres.")));
    change->addRow(txtCodeNewMasterCode);

    pnlUserCodeGroup = new QWidget;
    pnlUserCodeGroup->setObjectName(QStringLiteral("pnlUserCodeGroup"));
    cbUserCodeMedia = new QComboBox;
    cbUserCodeMedia->setObjectName(QStringLiteral("cbUserCodeMedia"));
    // RebuildUserCode casts the item index to TKeypadMedia, so the items must keep the order of
    // that enum.
    cbUserCodeMedia->addItems({tr("Seulement cartes (125 kHz proximité EM carte)"),
                               tr("Seulement codes d'utilisateurs (4 à 8 nombres)"),
                               tr("Carte + code d'utilisateur sécundaire"), tr("Carte + code d'utilisateur commune"),
                               tr("Supprimer cartes/codes"), tr("Supprimer tout")});
    cbUserCodeGroup = new QComboBox;
    cbUserCodeGroup->setObjectName(QStringLiteral("cbUserCodeGroup"));
    cbUserCodeGroup->addItems({tr("Groupe 1 (1000 codes d'utilisateurs)"), tr("Groupe 2")});
    txtUserCodeGroupID = new QSpinBox;
    txtUserCodeGroupID->setObjectName(QStringLiteral("txtUserCodeGroupID"));
    // Matches the range cbUserCodeGroupChange sets for group 1, since that handler does not run
    // for the initial selection.
    txtUserCodeGroupID->setRange(0, 999);
    lblUserCodeGroupID = new QLabel(tr("ID d'utilisateur"));
    txtUserCodeUserCode = new QLineEdit;
    txtUserCodeUserCode->setObjectName(QStringLiteral("txtUserCodeUserCode"));
    txtUserCodeUserCode->setMaxLength(CodeLength);
    DigitsOnly(txtUserCodeUserCode);
    lblUserCodeUserCode = new QLabel(tr("Code d'utilisateur"));
    txtCodeUserCode = ResultEdit("txtCodeUserCode");
    auto *users = new QFormLayout(pnlUserCodeGroup);
    users->addRow(NewWordWrapLabel(tr("Ajouter ou supprimer utilisateurs sur sortie 1/2")));
    users->addRow(tr("Media:"), cbUserCodeMedia);
    users->addRow(tr("Groupe:"), cbUserCodeGroup);
    users->addRow(lblUserCodeGroupID, txtUserCodeGroupID);
    users->addRow(lblUserCodeUserCode, txtUserCodeUserCode);
    users->addRow(txtCodeUserCode);

    for (QWidget *panel : {pnlEnterProgrammingMode, pnlExitProgrammingMode, pnlChangeMasterCode, pnlUserCodeGroup})
        panels->addWidget(panel);

    // Connected after the items were added, so filling the combo box triggers nothing. The stack
    // is a local variable, hence captured by value as a pointer.
    connect(cbCode, &QComboBox::currentIndexChanged, this, [this, panels](int index) {
        panels->setCurrentIndex(index);
        cbCodeChange();
    });
    connect(txtMasterCode, &QLineEdit::textChanged, this, [this] {
        TKeypadCodeRequest request;
        request.Kind = kcEnterProgramming;
        request.MasterCode = txtMasterCode->text();
        txtCodeEnter->setText(KeypadProgrammingCode(request));
    });
    connect(txtWantedMasterCode, &QLineEdit::textChanged, this, [this] {
        TKeypadCodeRequest request;
        request.Kind = kcChangeMasterCode;
        request.NewMasterCode = txtWantedMasterCode->text();
        txtCodeNewMasterCode->setText(KeypadProgrammingCode(request));
    });
    connect(cbUserCodeGroup, &QComboBox::currentIndexChanged, this, [this] { cbUserCodeGroupChange(); });
    connect(cbUserCodeMedia, &QComboBox::currentIndexChanged, this, [this] { cbUserCodeMediaChange(); });
    connect(txtUserCodeGroupID, &QSpinBox::valueChanged, this, [this] { RebuildUserCode(); });
    connect(txtUserCodeUserCode, &QLineEdit::textChanged, this, [this] { RebuildUserCode(); });
    // Brings the panel into line with the initial selection, for which no signal arrived: the
    // user-code row is hidden and the first result appears, "101000 - USE CARD - #".
    cbUserCodeMediaChange();
    return page;
}

void TConfigFormXKY8::cbCodeChange()
{
    // Each panel keeps its own result; nothing to recompute.
}

void TConfigFormXKY8::cbUserCodeGroupChange()
{
    // Group 2 takes IDs 1 to 100, group 1 takes 0 to 999. Changing the range can already move the
    // value and so trigger a rebuild through valueChanged.
    if (cbUserCodeGroup->currentIndex() == 1)
        txtUserCodeGroupID->setRange(1, 100);
    else
        txtUserCodeGroupID->setRange(0, 999);
    txtUserCodeGroupID->setValue(txtUserCodeGroupID->minimum());
    // Needed even after setValue, which emits nothing when the value stays the same. Going from
    // group 1 with ID 1 to group 2 leaves the ID at 1, yet the prefix changes from "10" to "20".
    RebuildUserCode();
}

void TConfigFormXKY8::cbUserCodeMediaChange()
{
    const int media = cbUserCodeMedia->currentIndex();
    const bool userCode = media == kmUserCodesOnly || media == kmCardAndOwnCode;
    // Label and field are hidden separately, because hiding the field alone would leave its label
    // in the form layout. A hidden field keeps its text, which reappears when a medium that uses
    // it is chosen again.
    lblUserCodeUserCode->setVisible(userCode);
    txtUserCodeUserCode->setVisible(userCode);
    lblUserCodeGroupID->setVisible(media != kmDeleteAll);
    txtUserCodeGroupID->setVisible(media != kmDeleteAll);
    RebuildUserCode();
}

void TConfigFormXKY8::RebuildUserCode()
{
    txtCodeUserCode->clear();
    TKeypadCodeRequest request;
    request.Kind = kcUserCodeGroup;
    // The group index counts from 0, the request from 1.
    request.Group = cbUserCodeGroup->currentIndex() + 1;
    // Bounding the index keeps the cast inside the enum; without a selection the index is -1 and
    // becomes kmCardsOnly.
    request.Media = static_cast<TKeypadMedia>(qBound(0, cbUserCodeMedia->currentIndex(), int(kmDeleteAll)));
    request.Id = txtUserCodeGroupID->value();
    request.UserCode = txtUserCodeUserCode->text();
    txtCodeUserCode->setText(KeypadProgrammingCode(request));
}

void TConfigFormXKY8::LoadFromModule()
{
    // The keypad fixes the response time of its first three channels.
    for (int row = 0; row < FixedResponseChannels; ++row) {
        // Rows count from 0 here, while the label names in the constructor count from 1. A row
        // without a combo box or image is passed over.
        if (QWidget *combo = PushButtons->GetResponseTimeCombo(row))
            combo->setVisible(false);
        if (QWidget *image = PushButtons->GetResponseTimeImage(row))
            image->setVisible(false);
    }
}
