/*
 * Drives a four-page wizard in which the choice on the first page decides what the later pages
 * offer. FillDefectiveList fills VTD at the end of construction and again when its check box is
 * toggled; entering the second page runs initializePage, which reads the chosen module through
 * DefectiveModule and has FillReplacementList pick candidates from the same project. The chosen
 * pair is not stored: both accessors read the current selection of their tree when asked. Next
 * follows the Complete condition of a page, and nextId skips the switches page unless
 * HasHardwareSetAction finds such an action on the defective module.
 */
#include "firmware/ReplacementWizardDialog.h"

#include "app/project/Project.h"
#include "app/services/ImageLookups.h"
#include "bus/Diagnostics.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/BusAddresses.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "firmware/ModuleListTree.h"
#include "firmware/SwitchPositions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWizardPage>
#include <algorithm>
#include <functional>

namespace {

// The action map "Exécuter action réglée sur le matériel".
constexpr int HardwareSetActionMap = 105;

// One row of the table, read in one direction: Replacements may stand in for Defective, which says
// nothing about the reverse.
struct TAcceptedTypes
{
    TModuleType Defective;
    std::vector<TModuleType> Replacements;
};

// Defective type -> the other types that can take its place.
const std::vector<TAcceptedTypes> &CompatibilityTable()
{
    // Rows are neither mirrored nor chained, so a pairing that holds both ways needs an entry in
    // both rows. XDV1C accepts XDV1D and XDV1E, XDV1D accepts XDV1E, and XDV1E has no row, so it
    // accepts its own type alone. A type must have one row at most, because the lookup stops at
    // the first match.
    static const std::vector<TAcceptedTypes> table{
        {XRL1, {XRL4B, XRL4C, XRL1C}}, {XSH1, {XSH2B, XSH1C}}, {XRL4, {XRL4B, XRL4C, XRL1C}},
        {XSH2, {XSH2B}},               {XRL4B, {XRL4C}},       {XRL4C, {XRL4B}},
        {XDV1C, {XDV1D, XDV1E}},       {XDV1D, {XDV1E}},       {XRL1B, {XRL1C}},
        {XSH1C, {XSH2B}},              {XRL1D, {XRL1C}},
    };
    return table;
}

// A page whose Next follows a condition of the wizard.
class TConditionPage : public QWizardPage
{
public:
    // Left unset, it makes the page complete, which is how the switches page and the overview let
    // the user go on.
    std::function<bool()> Complete;
    bool isComplete() const override { return Complete ? Complete() : true; }
    // While a page is shown, QWizard asks isComplete again when completeChanged is emitted, so
    // whatever alters the result of Complete must lead to a call of this.
    void Recheck() { emit completeChanged(); }
};

TConditionPage *NewPage(const QString &name, const QString &title, const QString &subTitle)
{
    // Created without a parent; setPage later makes the wizard its owner, so a page made here must
    // reach setPage.
    auto *page = new TConditionPage;
    page->setObjectName(name);
    page->setTitle(title);
    page->setSubTitle(subTitle);
    return page;
}

} // namespace

std::vector<TModuleType> AcceptedReplacementTypes(TModuleType defective)
{
    for (const TAcceptedTypes &row : CompatibilityTable())
        if (row.Defective == defective)
            return row.Replacements;
    return {};
}

bool IsAcceptedReplacement(TModuleType defective, TModuleType replacement)
{
    const std::vector<TModuleType> accepted = AcceptedReplacementTypes(defective);
    // The type itself is tested apart from the table, whose rows leave it out. XRL4 for XRL4
    // passes by equality, XRL4C for XRL4 passes by the list, and XRL4 for XRL4C fails both.
    return defective == replacement || std::find(accepted.begin(), accepted.end(), replacement) != accepted.end();
}

bool HasHardwareSetAction(const TModule &module)
{
    // Without a loaded catalogue, or without the map in it, the answer is no and the wizard goes
    // straight to the overview.
    const TBrindoActionMap *map = ActionsLoader ? ActionsLoader->GetActionMap(HardwareSetActionMap) : nullptr;
    if (!map)
        return false;
    for (int i = 0; i < module.Channels().GetCount(); ++i) {
        const TChannel &channel = *module.Channels().GetItem(i);
        // The try sits inside the loop, so a channel whose lookup throws is skipped and the
        // channels after it are still examined.
        try {
            if (ChannelUsesActionMap(channel, map))
                return true;
        } catch (const std::exception &e) {
            // An action code the catalogue does not know for the channel
            // tells nothing of the switches.
            qCDebug(lcDebugOutput).noquote() << QString::fromUtf8(e.what());
        }
    }
    return false;
}

TReplacementWizardDialog::TReplacementWizardDialog(TProject &project, QWidget *owner)
    : QWizard(owner), m_project(project)
{
    setObjectName(QStringLiteral("ReplacementWizardDialog"));
    setWindowTitle(tr("Remplacer un module défectueux"));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setButtonText(QWizard::BackButton, tr("< &Précédent"));
    setButtonText(QWizard::NextButton, tr("&Suivant >"));
    setButtonText(QWizard::FinishButton, tr("&Terminer"));
    setButtonText(QWizard::CancelButton, tr("Annuler"));
    setButtonText(QWizard::HelpButton, tr("&Aide"));
    // The first- and last-page buttons are not in the button row.
    setButtonText(QWizard::CustomButton1, tr("Aller à la &première page"));
    setButtonText(QWizard::CustomButton2, tr("Aller à la &dernière page"));

    // 1. The defective module.
    auto *defective = NewPage(QStringLiteral("pageChooseDefectiveModule"), tr("Sélectionnez un module défectueux"),
                              tr("Sélectionnez le module défectueux que vous désirez remplacer, puis appuyez sur "
                                 "'Suivant'. Si vous ne trouvez pas le module que vous cherchez, essayez de décocher "
                                 "les cases en bas."));
    VTD = new TModuleListTree(true);
    VTD->setObjectName(QStringLiteral("VTD"));
    chkShowAll = new QCheckBox(tr("Afficher seulement modules non-détectés"));
    chkShowAll->setObjectName(QStringLiteral("chkShowAll"));
    // Ticked before the signal is connected, so this does not fill the list; the end of the
    // constructor does.
    chkShowAll->setChecked(true);
    auto *defectiveLayout = new QVBoxLayout(defective);
    defectiveLayout->addWidget(VTD, 1);
    defectiveLayout->addWidget(chkShowAll);
    // Read from the tree at call time: Next stays disabled while no row or several rows are
    // selected.
    defective->Complete = [this] { return VTD->SelectedModules().size() == 1; };
    connect(VTD, &QTreeWidget::itemSelectionChanged, defective, [defective] { defective->Recheck(); });
    connect(chkShowAll, &QCheckBox::toggled, this, [this] { FillDefectiveList(); });
    setPage(pageChooseDefectiveModule, defective);

    // 2. The replacement module.
    auto *replacement = NewPage(
        QStringLiteral("pageChooseReplacementModule"), tr("Sélectionnez un module de remplacement"),
        tr("Sélectionnez le module de remplacement, puis cliquez sur \"Suivant\". Si vous ne trouvez pas le module que "
           "vous cherchez, essayez de décocher les cases en bas. Le module de remplacement recevra l'adresse du module "
           "défectueux. Ensuite il y a l'option d'écrire tous les configurations et actions du module défectueux vers "
           "le module de remplacement. Le module défectueux sera effacé du projet."));
    chkReplacementModulesAddressFF = new QCheckBox(tr("Montrer seulement les modules avec adresse FF/255."));
    chkReplacementModulesAddressFF->setObjectName(QStringLiteral("chkReplacementModulesAddressFF"));
    VTR = new TModuleListTree(true);
    VTR->setObjectName(QStringLiteral("VTR"));
    auto *panel = new QGroupBox(tr("Module défectueux"));
    panel->setObjectName(QStringLiteral("pnlDefectiveModule"));
    imgDefectiveType = new QLabel;
    imgDefectiveType->setObjectName(QStringLiteral("imgDefectiveType"));
    imgDefectiveType->setFixedSize(16, 16);
    lblDefectiveCaption = new QLabel;
    lblDefectiveCaption->setObjectName(QStringLiteral("lblDefectiveCaption"));
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->addWidget(imgDefectiveType);
    panelRow->addWidget(lblDefectiveCaption, 1);
    auto *replacementLayout = new QVBoxLayout(replacement);
    replacementLayout->addWidget(panel);
    replacementLayout->addWidget(VTR, 1);
    replacementLayout->addWidget(chkReplacementModulesAddressFF);
    replacement->Complete = [this] { return VTR->SelectedModules().size() == 1; };
    connect(VTR, &QTreeWidget::itemSelectionChanged, replacement, [replacement] { replacement->Recheck(); });
    connect(chkReplacementModulesAddressFF, &QCheckBox::toggled, this, [this] { FillReplacementList(); });
    setPage(pageChooseReplacementModule, replacement);

    // 3. The switches of an action set on the hardware.
    auto *hardware = NewPage(QStringLiteral("pageExecuteActionOnHardware"),
                             tr("Remplacer action réglée sur le matériel"), tr("Remplacer action réglée sur le matériel"));
    lblHardwareText = new QLabel(tr("Le module défectueux contient une action 'Exécuter action réglée sur le "
                                    "matériel'.\r\n\r\nRemplacez cette action ci-bas."));
    lblHardwareText->setObjectName(QStringLiteral("lblHardwareText"));
    lblHardwareText->setWordWrap(true);
    cbTime = NewSwitchPositionBox(QStringLiteral("cbTime"));
    cbMode = NewSwitchPositionBox(QStringLiteral("cbMode"));
    auto *switches = new QFormLayout;
    switches->addRow(tr("TEMPS:"), cbTime);
    switches->addRow(tr("MODE:"), cbMode);
    auto *hardwareLayout = new QVBoxLayout(hardware);
    hardwareLayout->addWidget(lblHardwareText);
    hardwareLayout->addSpacing(12);
    hardwareLayout->addWidget(new QLabel(tr("Position des interrupteurs sur le module:")));
    hardwareLayout->addLayout(switches);
    hardwareLayout->addStretch(1);
    setPage(pageExecuteActionOnHardware, hardware);

    // 4. The overview.
    auto *overview = NewPage(QStringLiteral("pageOverview"), tr("Vue d'ensemble"), tr("Vue d'ensemble"));
    new QVBoxLayout(overview);
    setPage(pageOverview, overview);

    setStartId(pageChooseDefectiveModule);
    resize(720, 520);
    // Comes last because it reads chkShowAll and fills VTD, which must both exist. The replacement
    // list needs a defective module and is filled on entry to its own page.
    FillDefectiveList();
}

TReplacementWizardDialog::~TReplacementWizardDialog() = default;

TModule *TReplacementWizardDialog::DefectiveModule() const
{
    const std::vector<TModule *> selected = VTD->SelectedModules();
    // No row or several rows give null, so callers must test the result.
    return selected.size() == 1 ? selected.front() : nullptr;
}

TModule *TReplacementWizardDialog::ReplacementModule() const
{
    const std::vector<TModule *> selected = VTR->SelectedModules();
    return selected.size() == 1 ? selected.front() : nullptr;
}

void TReplacementWizardDialog::FillDefectiveList()
{
    const bool onlyUndetected = chkShowAll->isChecked();
    std::vector<TModule *> modules;
    for (TModule *module : m_project.Modules()) {
        // With the box ticked, an undetected module needs an assigned address to be listed, while
        // a virtual one is listed in any case. A detected module that is not virtual appears once
        // the box is cleared, which lets the whole project through.
        const bool undetectedWithAddress =
            !module->GetDetected() && module->GetMainAddress() != TBusAddresses::Unassigned;
        if (module->GetIsVirtual() || undetectedWithAddress || !onlyUndetected)
            modules.push_back(module);
    }
    VTD->SetModules(modules);
}

void TReplacementWizardDialog::FillReplacementList()
{
    std::vector<TModule *> modules;
    if (const TModule *d = DefectiveModule()) {
        for (TModule *r : m_project.Modules()) {
            // The serial is compared as well as the pointer, so a second project entry with the
            // defective module's serial is not offered as its replacement.
            if (r == d || r->GetSerial() == d->GetSerial() || !IsAcceptedReplacement(d->GetTypeId(), r->GetTypeId()))
                continue;
            // A module without a dynamic address qualifies only if it already sits at the
            // defective module's address. With the defective module at 12, such a module at 12 is
            // kept and one at 13 is dropped; a dynamic one passes at either.
            if (!r->GetDynamicAddress() && r->GetMainAddress() != d->GetMainAddress())
                continue;
            modules.push_back(r);
        }
    }
    VTR->SetModules(modules);
}

void TReplacementWizardDialog::initializePage(int id)
{
    // Done on entry, since the defective module is known only now. Going back, choosing another
    // module and pressing Next runs this again, so caption, picture and list follow the new
    // choice.
    if (id == pageChooseReplacementModule) {
        const TModule *d = DefectiveModule();
        lblDefectiveCaption->setText(d ? d->GetFullCaption() : QString());
        const QIcon icon = d ? GetModuleTypeImage(d->GetTypeId()) : QIcon();
        imgDefectiveType->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
        FillReplacementList();
    }
    QWizard::initializePage(id);
}

int TReplacementWizardDialog::nextId() const
{
    switch (currentId()) {
    case pageChooseDefectiveModule:
        return pageChooseReplacementModule;
    case pageChooseReplacementModule: {
        const TModule *d = DefectiveModule();
        // Scans the channels anew at each query, and QWizard may query nextId repeatedly, so the
        // test must stay free of side effects.
        return d && HasHardwareSetAction(*d) ? pageExecuteActionOnHardware : pageOverview;
    }
    case pageExecuteActionOnHardware:
        return pageOverview;
    default:
        // QWizard takes -1 as the end of the path, so the overview is the final page and offers
        // Finish.
        return -1;
    }
}
