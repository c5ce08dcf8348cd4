/*
 * Leads the user through four pages that copy an old dimmer's actions to a newer dimmer of the
 * same project. Leaving the first two pages stores the chosen modules; entering the third runs the
 * conversion, which changes the modules in the project right then, before the wizard is finished.
 * Finishing can write the new dimmer's memory and records whether the old one is to go, but does
 * not remove it here. A project link clears the stored pointers when their module leaves the
 * project, so later steps have to expect null.
 */
#include "firmware/DimmerReplacementWizard.h"

#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/ChannelTexts.h"
#include "app/project/Project.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "firmware/DimmerConversion.h"
#include "firmware/SwitchPositions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

// The page starts without a parent; setPage hands it to the wizard, which then owns it.
QWizardPage *NewPage(const QString &name, const QString &title, const QString &subTitle)
{
    auto *page = new QWizardPage;
    page->setObjectName(name);
    page->setTitle(title);
    page->setSubTitle(subTitle);
    return page;
}

// Each item carries its module's address as an integer, which SelectedModule turns back into a
// pointer. Index -1 for an empty list makes SelectedModule return null, which keeps the user on
// the page.
void FillModules(QComboBox *box, const std::vector<TModule *> &modules)
{
    box->clear();
    for (TModule *module : modules)
        box->addItem(module->GetFullCaption(), QVariant::fromValue(reinterpret_cast<quintptr>(module)));
    box->setCurrentIndex(modules.empty() ? -1 : 0);
}

} // namespace

TDimmerReplacementWizard::TDimmerReplacementWizard(TProject &project, QWidget *owner)
    : QWizard(owner), m_project(project), m_projectLink(std::make_unique<TProjectLink>())
{
    setObjectName(QStringLiteral("DimmerReplacementWizard"));
    setWindowTitle(tr("AssistantRemplacementVariateur"));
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

    // accept calls whatever is stored here and skips the write when it is empty.
    WriteMemory = [this](TModule &module) {
        TMemoryTransferDialog transfer(this);
        transfer.Modules().Add(&module);
        transfer.SetMode(tmWrite);
        transfer.SetOnlyWriteChanges(false);
        ExecModal(transfer);
    };

    // Both lists are taken once, in project order: a module added while the wizard is open is not
    // offered. A module has one type, so it cannot be chosen as old and new dimmer at once.
    for (TModule *module : m_project.Modules()) {
        if (module->GetTypeId() == XDV1 || module->GetTypeId() == XDV1C)
            m_oldDimmers.push_back(module);
        if (module->GetTypeId() == XDV1D || module->GetTypeId() == XDV1E)
            m_newDimmers.push_back(module);
    }
    const QString title = tr("Assistant de remplacement du module XDV1C -> XDV1D");
    const QString subTitle = tr("Cet assistant contient les étapes à effectuer pour remplacer un module sans perdre de données.");

    // 1. The old dimmer and its switches.
    QWizardPage *defective = NewPage(QStringLiteral("WizDefectiveModule"), title, subTitle);
    cbDefectiveModule = new QComboBox;
    cbDefectiveModule->setObjectName(QStringLiteral("cbDefectiveModule"));
    FillModules(cbDefectiveModule, m_oldDimmers);
    // Convert passes the index of these two boxes as the switch position, so item n has to stand
    // for position n.
    cbMode = NewSwitchPositionBox(QStringLiteral("cbMode"));
    cbTime = NewSwitchPositionBox(QStringLiteral("cbTime"));
    auto *switches = new QFormLayout;
    switches->addRow(tr("MODE:"), cbMode);
    switches->addRow(tr("TEMPS:"), cbTime);
    auto *defectiveLayout = new QVBoxLayout(defective);
    defectiveLayout->addWidget(new QLabel(tr("Sélectionnez le module XDV1C à remplacer:")));
    defectiveLayout->addWidget(cbDefectiveModule);
    defectiveLayout->addSpacing(12);
    defectiveLayout->addWidget(new QLabel(tr("Position des interrupteurs sur le module:")));
    defectiveLayout->addLayout(switches);
    defectiveLayout->addStretch(1);
    setPage(WizDefectiveModule, defective);

    // 2. The new dimmer.
    QWizardPage *replacement = NewPage(QStringLiteral("WizReplacementModule"), title, subTitle);
    cbReplacementModule = new QComboBox;
    cbReplacementModule->setObjectName(QStringLiteral("cbReplacementModule"));
    FillModules(cbReplacementModule, m_newDimmers);
    auto *replacementLayout = new QVBoxLayout(replacement);
    replacementLayout->addWidget(new QLabel(tr("Sélectionnez le module de remplacement XDV1D(-R):")));
    replacementLayout->addWidget(cbReplacementModule);
    replacementLayout->addStretch(1);
    setPage(WizReplacementModule, replacement);

    // 3. The log of the conversion.
    QWizardPage *complete = NewPage(QStringLiteral("WizComplete"), tr("Conversion terminée"),
                                    tr("Consulter les détaisl dans le journal de conversion"));
    memoLog = new QPlainTextEdit;
    memoLog->setObjectName(QStringLiteral("memoLog"));
    memoLog->setReadOnly(true);
    auto *completeLayout = new QVBoxLayout(complete);
    completeLayout->addWidget(new QLabel(tr("Journal de conversion:")));
    completeLayout->addWidget(memoLog, 1);
    setPage(WizComplete, complete);

    // 4. What follows.
    QWizardPage *synchronize = NewPage(QStringLiteral("WizSynchronize"), tr("Synchroniser les modifications"),
                                       tr("Synchroniser les données et mettre à jour le projet"));
    chkSynchronize = new QCheckBox(tr("Ecrire les modifications dans le module (recommandé)"));
    chkSynchronize->setObjectName(QStringLiteral("chkSynchronize"));
    chkSynchronize->setChecked(true);
    chkRemoveModule = new QCheckBox(tr("Supprimer le module défectueux du projet (recommandé)"));
    chkRemoveModule->setObjectName(QStringLiteral("chkRemoveModule"));
    chkRemoveModule->setChecked(true);
    auto *synchronizeLayout = new QVBoxLayout(synchronize);
    synchronizeLayout->addWidget(new QLabel(tr("Sélectionnez les actions supplémentaires:")));
    synchronizeLayout->addWidget(chkSynchronize);
    synchronizeLayout->addWidget(chkRemoveModule);
    synchronizeLayout->addStretch(1);
    setPage(WizSynchronize, synchronize);

    // Without a nextId of their own the pages follow each other by ascending id, so the order of
    // the ids is the order of the steps.
    setStartId(WizDefectiveModule);
    resize(640, 480);

    m_projectLink->OnModuleRemoved = [this](TBrindo *, TModule *module) { ModuleRemoved(module); };
    m_project.AddProjectLink(m_projectLink.get());
}

// The project was given a raw pointer to the link, whose callback captures this wizard. Members
// are destroyed after this body, so the link still exists while it is taken out.
TDimmerReplacementWizard::~TDimmerReplacementWizard()
{
    m_project.RemoveProjectLink(m_projectLink.get());
}

// Items stay in the box when their module is removed, so the address is looked up in the project
// before it is handed out; a stale item gives null.
TModule *TDimmerReplacementWizard::SelectedModule(const QComboBox *box) const
{
    if (box->currentIndex() < 0)
        return nullptr;
    auto *module = reinterpret_cast<TModule *>(box->currentData().value<quintptr>());
    return m_project.Modules().Contains(module) ? module : nullptr;
}

// QWizard asks this before it leaves a page forward, and false keeps the page. The choices have to
// be stored here because initializePage of the following page needs them.
bool TDimmerReplacementWizard::validateCurrentPage()
{
    switch (currentId()) {
    case WizDefectiveModule: {
        TModule *old = SelectedModule(cbDefectiveModule);
        if (!old)
            return false;
        m_oldDimmer = old;
        return true;
    }
    case WizReplacementModule: {
        TModule *replacement = SelectedModule(cbReplacementModule);
        if (!replacement)
            return false;
        // Back from the log and forward again: the conversion stands.
        if (m_converted)
            return true;
        const TMessageBox question{TMessageIcon::Information, tr("Information"), tr("Start conversion?"),
                                   {{mrOk, {}}, {mrCancel, {}}}};
        if (UiServices().ShowMessageBox(question) != mrOk)
            return false;
        // Stored only after the confirmation: on Cancel the page stays and nothing is converted.
        m_newDimmer = replacement;
        return true;
    }
    default:
        return QWizard::validateCurrentPage();
    }
}

// QWizard calls this again when the user goes back and then forward, hence the test for a
// conversion already made.
void TDimmerReplacementWizard::initializePage(int id)
{
    if (id == WizComplete && !m_converted)
        Convert();
    QWizard::initializePage(id);
}

void TDimmerReplacementWizard::Convert()
{
    // Leaves m_converted unset, so going back and choosing again can still convert.
    if (!m_oldDimmer || !m_newDimmer)
        return;
    // Set before the run: one that throws halfway may already have added actions, and a second run
    // would add them twice.
    m_converted = true;
    // The choice is made: the conversion runs once, whatever Back does.
    cbDefectiveModule->setEnabled(false);
    cbMode->setEnabled(false);
    cbTime->setEnabled(false);
    cbReplacementModule->setEnabled(false);
    // TIME comes before MODE. With TIME 4 and MODE 7, an action of code 3 that the old dimmer
    // executes becomes code 15 with 30 as its first and second parameters; with TIME 0 it becomes
    // code 0 without a delay.
    TDimmerConversion conversion(*m_oldDimmer, *m_newDimmer, cbTime->currentIndex(), cbMode->currentIndex());
    // Inside the wizard's page change: a failure is told, with the log so far.
    try {
        conversion.Run();
        memoLog->setPlainText(conversion.Log().join(QLatin1Char('\n')));
        if (!conversion.LeftOut().empty())
            ShowWarningMessage(ActionsNotAddedText(conversion.LeftOut()), this);
    } catch (const std::exception &e) {
        // The conversion object lives outside the try block, so the lines logged before the
        // failure can still be read.
        memoLog->setPlainText(conversion.Log().join(QLatin1Char('\n')));
        memoLog->appendPlainText(QString::fromUtf8(e.what()));
        ReportException(e);
    }
}

void TDimmerReplacementWizard::accept()
{
    // m_newDimmer is null when no conversion was confirmed or the module has since left the
    // project; then nothing is written.
    if (chkSynchronize->isChecked() && m_newDimmer && WriteMemory)
        WriteMemory(*m_newDimmer);
    // Set before QWizard::accept, which closes the wizard and signals its end, so the choice can
    // be read from then on.
    m_removeOldDimmer = chkRemoveModule->isChecked();
    QWizard::accept();
}

// Only compares addresses. The boxes keep their items, which SelectedModule then rejects.
void TDimmerReplacementWizard::ModuleRemoved(TModule *module)
{
    if (module == m_oldDimmer)
        m_oldDimmer = nullptr;
    if (module == m_newDimmer)
        m_newDimmer = nullptr;
}
