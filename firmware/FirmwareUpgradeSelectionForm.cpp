/*
 * Upgrades the firmware of several modules in turn, in a two-page wizard. The first page sorts the
 * project's upgradable modules into groups by what stands in the way of an upgrade;
 * EnterProgressPage turns rows of that tree into m_queue, and StartRow flashes one queue row at a
 * time through a hidden TFirmwareUpgradeForm. The window's end events come back as queued calls to
 * RowExit or RowAbort, which start the row again or go on through NextRow until EndRun closes the
 * run. m_current, m_ended and the row's State are shared by these handlers: they are checked
 * first, so that an event arriving after its row or the run has ended changes nothing. A lost bus
 * link or the user's stop takes the same way out, through StopCurrentRow and EndRun.
 */
#include "firmware/FirmwareUpgradeSelectionForm.h"

#include "app/dialogs/ControlUtils.h"
#include "app/project/Formatting.h"
#include "app/project/Project.h"
#include "app/project/ProjectQueries.h"
#include "app/services/AppServices.h"
#include "app/services/ImageLookups.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "app/services/VersionInfo.h"
#include "bus/BusWrapper.h"
#include "bus/CustomBus.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "firmware/FirmwareCatalogueInstall.h"
#include "firmware/FirmwareHistory.h"
#include "firmware/FirmwareLoader.h"
#include "firmware/FirmwareUpgradeForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// QWizard's header gives the subtitle two lines whatever its length: the
// pages' instructions would be cut mid-sentence. This keeps the subtitle's
// label as tall as its text needs at its width, after every page change
// and resize of the wizard.
class TWholeSubTitles : public QObject
{
public:
    // The wizard is the parent and so deletes this object; the constructor of the form can create
    // it with a bare new and keep no pointer.
    explicit TWholeSubTitles(QWizard &wizard) : QObject(&wizard), m_wizard(wizard)
    {
        wizard.installEventFilter(this);
        connect(&wizard, &QWizard::currentIdChanged, this, [this] { Schedule(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A resize changes the width the text wraps at, and the first real width is known once the
        // wizard is shown. Returning false lets the wizard handle the event itself as well.
        if (watched == &m_wizard && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            Schedule();
        return false;
    }

private:
    // After Qt has laid the header out for the page.
    void Schedule() { QMetaObject::invokeMethod(this, [this] { Fit(); }, Qt::QueuedConnection); }

    // Qt gives no access to the header's labels, so the subtitle is recognised by its text among
    // the wizard's labels. Labels inside the page are passed over, as one of them could carry the
    // same words.
    void Fit()
    {
        const QWizardPage *page = m_wizard.currentPage();
        if (!page || page->subTitle().isEmpty())
            return;
        for (QLabel *label : m_wizard.findChildren<QLabel *>()) {
            if (page->isAncestorOf(label) || label->text() != page->subTitle() || !label->wordWrap())
                continue;
            // heightForWidth gives a negative value when the height does not depend on the width.
            // The comparison with the present minimum also ends the loop that growing the header
            // could start: a resize schedules Fit again, which then finds nothing left to change.
            const int needed = label->heightForWidth(label->width());
            if (needed <= 0 || needed == label->minimumHeight())
                continue;
            label->setMinimumHeight(needed);
            // The header keeps the height it was given for two lines.
            if (QWidget *header = label->parentWidget(); header && header->layout()) {
                // The layout must be recomputed before its minimum size is read, or the old height
                // of the label would be taken over into the header.
                header->layout()->activate();
                header->setMinimumHeight(header->layout()->minimumSize().height());
                header->updateGeometry();
            }
        }
    }

    QWizard &m_wizard;
};

// Columns of both trees.
enum { colModule = 0, colType = 1, colBuild = 2, colAvailable = 3 };
// The last two columns of the queue also carry widgets: colState the progress bar while a row is
// written, colProgress the button that removes a waiting row. The texts RefreshRow sets appear in
// the same cells.
enum { colQueueModule = 0, colQueueType = 1, colState = 2, colProgress = 3 };

// The estimate adds this much per row still queued, and once for the end.
constexpr int SecondsPerQueuedRow = 28;
constexpr int SecondsAtTheEnd = 14;

// Builds are compared and shown as 16-bit values, padded to four digits: 0x1908 gives "1908" and
// 0x2A gives "002A". Higher bits are cut off.
QString Hex4(int value)
{
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

// Marked for translation in the context of TFirmwareUpgradeForm, so it has to be looked up under
// that context, as ConfirmStart does; tr() of the wizard would search its own context.
const char *const ConfirmationText = QT_TRANSLATE_NOOP(
    "TFirmwareUpgradeForm",
    "En raison de différences entre versions du micrologiciel, une mise à jour du micrologiciel peut entraîner la "
    "modification ou la suppression de certains paramètres et fonctions. \r\nVeuillez vérifier la configuration du "
    "module après la mise à jour.\r\n\r\nVeuillez seulement mettre à jour en cas de problèmes. Souhaitez-vous "
    "continuer?");

// Fills the %s, %d and %f of a resource format, in order, with Args.
QString FillFormat(const QString &format, const QStringList &args)
{
    // The format is read once from left to right and inserted arguments are not scanned again, so
    // a module caption that contains "%s" is printed as it is. QString::arg calls in a chain would
    // not give that.
    QString out;
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        // A placeholder is replaced while arguments last; after that it stays in the text as
        // written. The letter does not matter, since the arguments are already strings: "%d" and
        // "%s" are filled alike. A percent sign before another character is copied.
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()
            && QStringLiteral("sdf").contains(format[i + 1]) && next < args.size()) {
            out += args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace

// The modules page: complete while a row is ticked; Next asks first.
class TUpgradeModulesPage : public QWizardPage
{
public:
    explicit TUpgradeModulesPage(TFirmwareUpgradeSelectionForm &form) : m_form(form) {}
    // QWizard enables Next from this answer and asks again when completeChanged is emitted, which
    // is why the tree's itemChanged handler has to call Changed().
    bool isComplete() const override { return m_form.TickedRows() > 0; }
    // Called by the wizard when Next is pressed; false keeps the user on this page and nothing is
    // queued.
    bool validatePage() override { return m_form.ConfirmStart(); }
    void Changed() { emit completeChanged(); }

private:
    TFirmwareUpgradeSelectionForm &m_form;
};

// The progress page: the run starts on entry; Finish once it has ended.
class TUpgradeProgressPage : public QWizardPage
{
public:
    explicit TUpgradeProgressPage(TFirmwareUpgradeSelectionForm &form) : m_form(form) { setFinalPage(true); }
    // The wizard calls this when the page is entered going forward. EnterProgressPage builds the
    // queue and lets the event loop start the first row.
    void initializePage() override { m_form.EnterProgressPage(); }
    // Finish stays disabled until EndRun has set m_ended and then called Changed().
    bool isComplete() const override { return m_form.Ended(); }
    void Changed() { emit completeChanged(); }

private:
    TFirmwareUpgradeSelectionForm &m_form;
};

// Builds both pages, then fills the module tree. No bus link is registered and no module touched
// here: that waits for StartNext. The loader can still be null after falling back to the installed
// one, so its uses below test for that.
TFirmwareUpgradeSelectionForm::TFirmwareUpgradeSelectionForm(TProject &project, QWidget *owner,
                                                             const TFirmwareLoader *loader)
    : QWizard(owner), m_project(project), m_loader(loader ? loader : InstalledFirmwareLoader())
{
    setWindowTitle(tr("Mises à jour du micrologiciel"));
    setWizardStyle(QWizard::ModernStyle);
    // Once the progress page is reached there is no way back: the queue is built from the ticks a
    // single time.
    setOption(QWizard::NoBackButtonOnLastPage, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setButtonText(QWizard::CustomButton1, tr("Aller à la &première page"));
    setButtonText(QWizard::CustomButton2, tr("Aller à la &dernière page"));
    setButtonText(QWizard::BackButton, tr("< &Précédent"));
    setButtonText(QWizard::NextButton, tr("&Suivant >"));
    setButtonText(QWizard::FinishButton, tr("&Terminer"));
    setButtonText(QWizard::CancelButton, tr("Annuler"));
    setButtonText(QWizard::HelpButton, tr("&Aide"));

    // Kept with its concrete type next to the ModulesPage member because the itemChanged handler
    // at the end of the constructor needs its Changed().
    auto *modulesPage = new TUpgradeModulesPage(*this);
    ModulesPage = modulesPage;
    ModulesPage->setTitle(tr("Sélectionnez les modules"));
    ModulesPage->setSubTitle(tr(
        "Pour les modules listés ci-dessous, un nouveau micrologiciel est disponible. Veuillez sélectionner les "
        "modules que vous souhaitez mettre à jour et appuyez sur \"Suivant\". Tarnwell mettra à jour les modules "
        "sélectionnés un par un. Pendant les mises à jour des micrologiciel, vous ne pourrez pas utiliser Tarnwell "
        "pour d'autres tâches."));
    auto *modulesLayout = new QVBoxLayout(ModulesPage);
    lblBetaWarning = new QLabel(
        tr("La mise à niveau des firmwares les rendra inutilisables dans les anciennes versions (non bêta) de Tarnwell"),
        ModulesPage);
    lblBetaWarning->setObjectName(QStringLiteral("lblBetaWarning"));
    lblBetaWarning->setVisible(TApplicationSettings::IsBeta());
    modulesLayout->addWidget(lblBetaWarning);
    // Without images the list stays empty: the page says why.
    lblNoImages = new QLabel(ModulesPage);
    lblNoImages->setObjectName(QStringLiteral("lblNoImages"));
    lblNoImages->setWordWrap(true);
    lblNoImages->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Two cases share the message: no loader at all, and a loader whose catalogue holds no image.
    const bool noImages = !m_loader || !m_loader->HasImages();
    lblNoImages->setText(noImages ? NoFirmwareImagesText(m_loader) : QString());
    lblNoImages->setVisible(noImages);
    modulesLayout->addWidget(lblNoImages);
    VTM = new QTreeWidget(ModulesPage);
    VTM->setObjectName(QStringLiteral("VTM"));
    VTM->setColumnCount(4);
    VTM->setHeaderLabels({tr("Module"), tr("Type"), tr("Build"), QString()});
    VTM->setFocusPolicy(Qt::NoFocus);
    VTM->setSelectionMode(QAbstractItemView::NoSelection);
    VTM->header()->setSectionResizeMode(colModule, QHeaderView::Stretch);
    VTM->header()->setStretchLastSection(false);
    modulesLayout->addWidget(VTM);
    // What to do about a module that did not answer: said under the list,
    // not only in a row's tooltip.
    lblNotDetected = new QLabel(tr("Un module non détecté qui est resté dans son chargeur de démarrage ne se signale "
                                   "qu'après un redémarrage: coupez puis rétablissez son alimentation pour qu'il se "
                                   "signale, puis ouvrez de nouveau cette fenêtre."),
                                ModulesPage);
    lblNotDetected->setObjectName(QStringLiteral("lblNotDetected"));
    lblNotDetected->setWordWrap(true);
    // Hidden until BuildModuleTree has found at least one module for the group of undetected ones.
    lblNotDetected->setVisible(false);
    modulesLayout->addWidget(lblNotDetected);
    addPage(ModulesPage);

    auto *progressPage = new TUpgradeProgressPage(*this);
    ProgressPage = progressPage;
    ProgressPage->setTitle(tr("Mises à jour du micrologiciel"));
    ProgressPage->setSubTitle(tr(
        "Une fois qu'une mise à jour du microprogramme a démarré sur un module, elle ne peut pas être annulée. Les "
        "mises à jour du micrologiciel prennent généralement de 2 à 5 minutes par module pour la plupart des modules "
        "et de 15 minutes par module pour les modules de commande en verre, mais en fonction du trafic sur le bus, "
        "elles peuvent prendre (beaucoup) plus longtemps."));
    auto *progressLayout = new QVBoxLayout(ProgressPage);
    VTP = new QTreeWidget(ProgressPage);
    VTP->setObjectName(QStringLiteral("VTP"));
    VTP->setColumnCount(4);
    VTP->setHeaderLabels({tr("Module"), tr("Type"), tr("Etat"), QString()});
    VTP->setFocusPolicy(Qt::NoFocus);
    VTP->setSelectionMode(QAbstractItemView::NoSelection);
    VTP->setRootIsDecorated(false);
    VTP->header()->setSectionResizeMode(colQueueModule, QHeaderView::Stretch);
    VTP->header()->setStretchLastSection(false);
    VTP->header()->resizeSection(colState, 260);
    VTP->header()->resizeSection(colProgress, 180);
    progressLayout->addWidget(VTP, 2);
    memLog = new QPlainTextEdit(ProgressPage);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    progressLayout->addWidget(memLog, 1);
    lblEstimation = new QLabel(ProgressPage);
    lblEstimation->setObjectName(QStringLiteral("lblEstimation"));
    progressLayout->addWidget(lblEstimation);
    pnlFailure = new QFrame(ProgressPage);
    pnlFailure->setObjectName(QStringLiteral("pnlFailure"));
    pnlFailure->setFrameShape(QFrame::StyledPanel);
    auto *failure = new QHBoxLayout(pnlFailure);
    lblFailure = new QLabel(pnlFailure);
    lblFailure->setObjectName(QStringLiteral("lblFailure"));
    lblFailure->setWordWrap(true);
    failure->addWidget(lblFailure, 1);
    btnMoreInfo = new QPushButton(tr("&Plus d'infos"), pnlFailure);
    btnMoreInfo->setObjectName(QStringLiteral("btnMoreInfo"));
    connect(btnMoreInfo, &QPushButton::clicked, this, [] {
        ShowWarningMessage(tr("Si une mise à jour expire (time-out), redémarrez le module en débranchant puis "
                              "rebranchant l’alimentation. Ensuite vous pouvez essayer de la mettre à jour de "
                              "nouveau.\r\n\r\nSi le problème persiste, contactez votre installateur."));
    });
    failure->addWidget(btnMoreInfo);
    pnlFailure->setVisible(false);
    progressLayout->addWidget(pnlFailure);
    addPage(ProgressPage);

    actStart = new QAction(tr("Démarrer"), this);
    actStart->setObjectName(QStringLiteral("actStart"));
    // StartNext is reached through this action, which EnterProgressPage triggers once the queue
    // stands.
    connect(actStart, &QAction::triggered, this, [this] { StartNext(); });
    m_animationTimer = new QTimer(this);
    m_animationTimer->setInterval(1000);
    connect(m_animationTimer, &QTimer::timeout, this, [this] { Animate(); });
    // Progress comes with every word written; the panel's text changes with
    // nearly every one of them, and redrawing it each time held the writes
    // back behind the window's painting. It shows the latest text a few
    // times a second instead.
    m_estimationTimer = new QTimer(this);
    // Works as a throttle together with RowProgress: a text that comes while the timer is idle is
    // shown at once and starts it; later ones just replace m_estimation, and the time-out shows
    // the last of them.
    m_estimationTimer->setSingleShot(true);
    m_estimationTimer->setInterval(EstimationInterval);
    connect(m_estimationTimer, &QTimer::timeout, this, [this] { ShowEstimation(); });
    // The link is owned here but registered with the project's bus wrapper at the start of the
    // run, so opening the wizard does not yet listen to the bus.
    m_busLink = std::make_unique<TBusLink>();
    // The three events share one handler because none of them proves the link is gone: CheckLink
    // asks the project. The queued call keeps the run from being torn down inside the bus's own
    // notification.
    const auto watch = [this](TCustomBus *) {
        QMetaObject::invokeMethod(this, [this] { CheckLink(); }, Qt::QueuedConnection);
    };
    m_busLink->OnDisconnected = watch;
    m_busLink->OnStatusChanged = watch;
    m_busLink->OnError = [watch](TCustomBus *bus, std::uint8_t) { watch(bus); };

    // The tree is filled before itemChanged is connected, so building it does not run the handler
    // for each item. The captions and the state of actStart are therefore set by hand afterwards.
    BuildModuleTree();
    connect(VTM, &QTreeWidget::itemChanged, this, [this, modulesPage](QTreeWidgetItem *, int) {
        // UpdateGroupTexts changes item texts, which emits itemChanged again; without this test
        // the handler would call itself endlessly.
        if (m_updatingTexts)
            return;
        UpdateGroupTexts();
        actStart->setEnabled(TickedRows() > 0);
        modulesPage->Changed();
    });
    UpdateGroupTexts();
    actStart->setEnabled(TickedRows() > 0);
    resize(900, 620);
    new TWholeSubTitles(*this);
}

TFirmwareUpgradeSelectionForm::~TFirmwareUpgradeSelectionForm()
{
    // No more animation ticks may reach the queue while the members go. The link is then taken out
    // of the wrapper before m_busLink is freed, or the wrapper would be left with a dangling
    // pointer; m_linkWatched tells whether it was ever added.
    m_animationTimer->stop();
    if (m_linkWatched)
        m_project.BusWrapper().RemoveLink(m_busLink.get());
    // The hidden windows let go of their modules before the tree goes.
    m_windows.clear();
}

// QTimer applies the new interval to a running animation too, so this can be called before or
// during a run.
void TFirmwareUpgradeSelectionForm::SetAnimationInterval(int milliseconds)
{
    m_animationTimer->setInterval(milliseconds);
}

// ---------------------------------------------------------------------------
// Texts

QString TFirmwareUpgradeSelectionForm::GroupCaption(int group)
{
    // Indexed by group number, so the order has to follow the gr constants. The strings are only
    // marked here and translated at each call; a number outside 0 to 5 gives an empty string.
    static const char *const captions[] = {
        QT_TR_NOOP("Optionnelles"), QT_TR_NOOP("Conseillées"),    QT_TR_NOOP("Requis"),
        QT_TR_NOOP("Non synchronisé"), QT_TR_NOOP("Non détecté"), QT_TR_NOOP("Non applicable"),
    };
    return group >= 0 && group < 6 ? tr(captions[group]) : QString();
}

QString TFirmwareUpgradeSelectionForm::GroupHint(int group)
{
    // Same order as the captions. BuildModuleTree puts these on the group nodes as tooltips.
    static const char *const hints[] = {
        QT_TR_NOOP("Les mises à jour optionnelles corrigent des bugs mineurs et / ou ajoutent des fonctionnalités. "
                   "N'effectuez des mises à jour optionnelles que si vous rencontrez des problèmes."),
        QT_TR_NOOP("Les mises à jour recommandées corrigent les bugs majeurs qui affectent la plupart des "
                   "utilisateurs et / ou des fonctions importantes du module. Tous les utilisateurs sont invités à "
                   "effectuer les mises à jour recommandées."),
        QT_TR_NOOP("Les mises à jour requises concernent les modules qui ne peuvent pas fonctionner sans mise à "
                   "jour immédiate du micrologiciel (par exemple, bloqué en chargeur de démarrage).\r\nLes "
                   "paramètres qui n'ont pas été enregistrés dans le projet seront perdus après la mise à jour."),
        QT_TR_NOOP("Les modules non synchronisés ne peuvent pas être mis à jour par le micrologiciel car ils "
                   "doivent d'abord être synchronisés."),
        QT_TR_NOOP("Les modules non détectés ne peuvent pas être mis à jour par le micrologiciel car ils n'ont pas "
                   "été détectés au cours d'un scan,\r\nou sont des modules virtuels."),
        QT_TR_NOOP("Les mises à jour de microprogramme non applicables ne peuvent pas être exécutées dans les "
                   "circonstances actuelles, la raison est spécifiée dans le texte indicateur sur le module même."),
    };
    return group >= 0 && group < 6 ? tr(hints[group]) : QString();
}

QString TFirmwareUpgradeSelectionForm::StateText(int state)
{
    // rsDone has no entry: for a finished row RefreshRow shows the result's text instead.
    static const char *const texts[] = {QT_TR_NOOP("En file d'attente"), QT_TR_NOOP("Préparation de la mise à jour"),
                                        QT_TR_NOOP("Mise à jour en cours")};
    return state >= 0 && state < 3 ? tr(texts[state]) : QString();
}

QString TFirmwareUpgradeSelectionForm::ResultText(int result)
{
    // The position in the table is the rr constant stored in TQueueRow::Result. The texts serve
    // twice, as the final state in the list and as the reason in the log line of a failed upgrade.
    static const char *const texts[] = {
        QT_TR_NOOP("Complété avec succès"),
        QT_TR_NOOP("Expirée"),
        QT_TR_NOOP("Type de mise à jour incorrrect"),
        QT_TR_NOOP("Vérification échouée"),
        QT_TR_NOOP("Arrêtée"),
        QT_TR_NOOP("Connexion perdue"),
        QT_TR_NOOP("Reste dans son chargeur de démarrage"),
        QT_TR_NOOP("Non effectuée"),
        QT_TR_NOOP("Configuration non écrite"),
        QT_TR_NOOP("Préparation échouée"),
    };
    return result >= 0 && result < 10 ? tr(texts[result]) : QString();
}

// ---------------------------------------------------------------------------
// The module tree

void TFirmwareUpgradeSelectionForm::BuildModuleTree()
{
    // m_groups is indexed by group number while the nodes are created in display order, the most
    // urgent first; the two orders differ on purpose of layout, so a group is looked up through
    // GroupNode and not by its position in the tree.
    m_groups.assign(6, nullptr);
    for (int group : {grRequired, grAdvised, grOptional, grNotSynchronised, grNotDetected, grNotApplicable}) {
        auto *node = new QTreeWidgetItem(VTM);
        node->setData(0, KindRole, 0);
        node->setData(0, GroupRole, group);
        node->setText(colModule, GroupCaption(group));
        node->setToolTip(colModule, GroupHint(group));
        node->setIcon(colAvailable, GetListImage(imgHint, 0));
        node->setFirstColumnSpanned(true);
        // The tests "group <= grRequired" rely on the three upgradable groups having the lowest
        // numbers. With ItemIsAutoTristate a tick on the group is passed on to its rows, and the
        // group shows a partial tick when its rows differ.
        if (group <= grRequired) {
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            node->setCheckState(colModule, Qt::Unchecked);
        } else {
            node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
        }
        m_groups[static_cast<size_t>(group)] = node;
    }
    // The settings object may be absent, in which case modules that already have the available
    // build are left out.
    const bool allowSame = ApplicationSettings && ApplicationSettings->Debug().GetAllowSameFirmwareUpdate();
    // Testing the loader in the loop condition leaves the tree without rows when there is none.
    for (int i = 0; m_loader && i < m_project.Modules().GetCount(); ++i) {
        TModule *module = m_project.Modules().GetItem(i);
        if (!IsModuleBuildSupported(*module) || !m_loader->IsUpgradable(*module))
            continue;
        const int available = m_loader->GetAvailableBuild(*module);
        if (available <= 0)
            continue;
        // The number of newer builds the history has notes for; it decides below both whether the
        // module is listed and whether the update counts as advised.
        const int noted = m_loader->GetNewerNotedBuilds(*module)->GetCount();
        // One reason is enough to list a module: it sits in its bootloader, newer builds are
        // noted, its build is older, or the debug setting allows the same build. With 0x1908
        // installed and 0x1908 available, nothing noted and the setting off, it is skipped; at
        // 0x1907 it is listed as optional or advised once it is detected and in sync.
        if (!module->GetIsInBootloader() && noted <= 0 && module->GetBuild() >= available && !allowSame)
            continue;
        int group;
        QString notice;
        // Reachability is tested first because it overrides the rest: a gateway stuck in its
        // bootloader still cannot be upgraded over a connection that does not reach it, and the
        // row then carries the reason as its notice.
        if (!IsGatewayReachable(*module)) {
            group = grNotApplicable;
            notice = GatewayNoticeText();
        } else if (module->GetIsInBootloader()) {
            // It made itself known in boot state: it runs no program, so it
            // need not answer the scan's type request to be upgraded.
            group = grRequired;
        } else if (module->GetDetected()) {
            // Pending changes win over the history: such a module goes to the group that cannot be
            // ticked. Otherwise an update without noted builds is optional, and one with at least
            // one noted build is advised.
            group = module->GetHasChanges() ? grNotSynchronised : noted == 0 ? grOptional : grAdvised;
        } else {
            group = grNotDetected;
            // A virtual module has nothing on the bus to power off and on.
            if (!module->GetIsVirtual())
                notice = tr("Ce module n'a pas répondu au scan. S'il est resté dans son chargeur de démarrage, "
                            "coupez puis rétablissez son alimentation pour qu'il se signale, puis ouvrez de nouveau "
                            "cette fenêtre.");
        }
        auto *row = new QTreeWidgetItem(m_groups[static_cast<size_t>(group)]);
        row->setData(0, KindRole, 1);
        // A plain pointer, not owned by the row: EnterProgressPage casts it back to TModule, so
        // the module has to stay alive as long as the wizard uses the tree or the queue.
        row->setData(0, ModuleRole, QVariant::fromValue(static_cast<void *>(module)));
        row->setData(0, NoticeRole, notice);
        row->setData(0, BuildRole, available);
        row->setText(colModule, module->GetFullCaption());
        row->setText(colType, GetModuleInfo(module->GetTypeId()).GetDisplayName());
        row->setText(colBuild, Hex4(module->GetBuild()));
        row->setText(colAvailable, Hex4(available));
        row->setIcon(colModule, GetModuleImage(ikNormal, *module));
        if (!notice.isEmpty()) {
            row->setToolTip(colModule, notice);
            row->setIcon(colAvailable, GetListImage(imgHint, 0));
        }
        if (group <= grRequired) {
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            // Optional updates are left for the user to choose; advised and required ones start
            // ticked, so Next can be available as soon as the wizard opens.
            row->setCheckState(colModule, group == grOptional ? Qt::Unchecked : Qt::Checked);
        } else {
            row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    // Groups without rows are deleted, which also takes them out of the tree, and their entry
    // becomes null. The reference into m_groups is what makes that assignment stick; later code
    // has to expect null for a group.
    for (int group = 0; group < 6; ++group) {
        QTreeWidgetItem *&node = m_groups[static_cast<size_t>(group)];
        if (node->childCount() == 0) {
            delete node;
            node = nullptr;
        } else if (group == grAdvised || group == grRequired) {
            node->setCheckState(colModule, Qt::Checked);
        }
    }
    lblNotDetected->setVisible(m_groups[grNotDetected] != nullptr);
    VTM->expandAll();
    VTM->resizeColumnToContents(colType);
    VTM->resizeColumnToContents(colBuild);
}

// Null stands for both a number out of range and a group that was removed as empty, so callers
// need a single test.
QTreeWidgetItem *TFirmwareUpgradeSelectionForm::GroupNode(int group) const
{
    return group >= 0 && group < static_cast<int>(m_groups.size()) ? m_groups[static_cast<size_t>(group)] : nullptr;
}

// Walks the groups from grOptional to grRequired, which have to be consecutive numbers. Each
// comparison adds 1 or 0; rows of the other groups have no check box and are not looked at.
int TFirmwareUpgradeSelectionForm::TickedRows() const
{
    int ticked = 0;
    for (int group = grOptional; group <= grRequired; ++group)
        if (QTreeWidgetItem *node = GroupNode(group))
            for (int i = 0; i < node->childCount(); ++i)
                ticked += node->child(i)->checkState(colModule) == Qt::Checked;
    return ticked;
}

void TFirmwareUpgradeSelectionForm::UpdateGroupTexts()
{
    // Set for the time of the setText calls, which would otherwise come back through itemChanged.
    m_updatingTexts = true;
    for (int group = grOptional; group <= grRequired; ++group) {
        QTreeWidgetItem *node = GroupNode(group);
        if (!node)
            continue;
        // CountCheckedChildren works on the model, so the node is turned into an index through its
        // present top-level position. A group of three rows with two ticked reads "Conseillées (3)
        // (Selectioné: 2)".
        const QModelIndex index = VTM->model()->index(VTM->indexOfTopLevelItem(node), 0);
        node->setText(colModule, FillFormat(QStringLiteral("%s (%d) (%s: %d)"),
                                            {GroupCaption(group), QString::number(node->childCount()),
                                             tr("Selectioné"), QString::number(CountCheckedChildren(index))}));
    }
    m_updatingTexts = false;
}

bool TFirmwareUpgradeSelectionForm::ConfirmStart()
{
    // Anything but a clear yes counts as a refusal, and the modules page stays open.
    return AskWarningConfirmation(QCoreApplication::translate("TFirmwareUpgradeForm", ConfirmationText)) == mrYes;
}

// ---------------------------------------------------------------------------
// The run

qint64 TFirmwareUpgradeSelectionForm::FlashBytes(const TModule &module) const
{
    // Adds up the write ranges of the images in the module's flash list. The sum is the row's
    // weight in the overall percentage and in the remaining time; it does not steer the flash
    // itself.
    qint64 bytes = 0;
    if (!m_loader)
        return 0;
    const std::unique_ptr<TFirmwaresFlashList> list = m_loader->GetFlashList(module);
    for (int i = 0; i < list->GetCount(); ++i) {
        const TMemoryRanges &ranges = list->GetItem(i)->WriteRanges();
        for (int r = 0; r < ranges.GetCount(); ++r)
            bytes += ranges.GetItem(r).Last - ranges.GetItem(r).First;
    }
    return bytes;
}

void TFirmwareUpgradeSelectionForm::EnterProgressPage()
{
    // Entering the page a second time must neither queue the rows twice nor start another run.
    if (m_started)
        return;
    m_started = true;
    // The queue takes over the display order of the tree, so required modules are upgraded before
    // advised ones and those before optional ones.
    for (int t = 0; t < VTM->topLevelItemCount(); ++t) {
        QTreeWidgetItem *node = VTM->topLevelItem(t);
        const int group = node->data(0, GroupRole).toInt();
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem *source = node->child(i);
            if (group != grRequired && source->checkState(colModule) != Qt::Checked)
                continue;
            TQueueRow row;
            row.Module = static_cast<TModule *>(source->data(0, ModuleRole).value<void *>());
            row.Number = static_cast<int>(m_queue.size());
            // Worked out once on queueing and kept in the row, so that the estimates, recomputed
            // with each progress event, need not ask the loader again.
            row.Bytes = FlashBytes(*row.Module);
            row.Item = new QTreeWidgetItem(VTP);
            row.Item->setText(colQueueModule, row.Module->GetFullCaption());
            row.Item->setText(colQueueType, GetModuleInfo(row.Module->GetTypeId()).GetDisplayName());
            row.Item->setIcon(colQueueModule, GetModuleImage(ikNormal, *row.Module));
            row.RemoveButton = new QPushButton(tr("Supprimer"));
            row.RemoveButton->setProperty("row", row.Number);
            QPushButton *button = row.RemoveButton;
            // The button itself is captured and not the row's index, because an index shifts as
            // soon as an earlier row is removed.
            connect(button, &QPushButton::clicked, this, [this, button] { RemoveRow(button); });
            VTP->setItemWidget(row.Item, colProgress, row.RemoveButton);
            m_queue.push_back(row);
            RefreshRow(m_queue.back());
        }
    }
    // m_total has to be there before the first progress event asks for a percentage.
    ComputeTotal();
    // After the page has been shown.
    QMetaObject::invokeMethod(actStart, &QAction::trigger, Qt::QueuedConnection);
}

// Must be called after each change to the contents of m_queue: RemoveRow and the cancel in
// reject() do so, or the percentage would still count bytes that will not be written.
void TFirmwareUpgradeSelectionForm::ComputeTotal()
{
    m_total = 0;
    for (const TQueueRow &row : m_queue)
        m_total += row.Bytes;
}

void TFirmwareUpgradeSelectionForm::StartNext()
{
    // The link is added once for the whole run; the flag also tells the destructor that it has to
    // be removed.
    if (!m_linkWatched) {
        m_project.BusWrapper().AddLink(m_busLink.get());
        m_linkWatched = true;
    }
    // The first row is started only when none has been, so another trigger during the run has no
    // effect. With an empty queue, for instance after the waiting rows were removed, the run ends
    // at once and Finish becomes available.
    if (m_current < 0 && !m_queue.empty())
        StartRow(0);
    else if (m_queue.empty())
        EndRun();
}

// Starts one attempt for a row, the first as well as a repetition by RowAbort with the same index.
// Everything that belongs to a single attempt is reset here; Attempts is the exception, as it
// counts across repetitions and sets the limit.
void TFirmwareUpgradeSelectionForm::StartRow(int index)
{
    m_current = index;
    TQueueRow &row = m_queue[static_cast<size_t>(index)];
    row.State = rsPreparing;
    // A new attempt has no result yet; an earlier one's failure is not it.
    row.Result = rrNotRun;
    // From here on the row can no longer be taken out of the queue by the user.
    DropRemoveButton(row);
    ShowBar(row, false);
    row.Rate = 0;
    row.Position = row.Maximum = 0;
    // The count of whole writes belongs to one attempt: a new attempt may again write the image up
    // to TWritePasses::Max times.
    row.Passes.Reset();
    m_dots = 0;
    m_animationTimer->start();
    ++row.Attempts;
    RefreshRow(row);
    // Without a link nothing can start: that is what the log says.
    if (!m_project.GetOnline()) {
        // The row is already current and preparing, so LinkLost can mark it as failed through
        // StopCurrentRow before it ends the run.
        LinkLost();
        return;
    }
    // A fresh window per attempt. The earlier ones stay in m_windows until the destructor clears
    // it, and the last entry is the attempt in progress; StopCurrentRow and the OnEnter handler
    // depend on that.
    auto window = std::make_unique<TFirmwareUpgradeForm>(this, m_loader);
    TFirmwareUpgradeForm *raw = window.get();
    m_windows.push_back(std::move(window));
    // The window's events come back through the event loop, so that a new
    // attempt never starts inside the old window's handler.
    raw->OnTotalProgress = [this](TFirmwareUpgradeForm *, int rate, int, int current, int max) {
        RowProgress(rate, current, max);
    };
    raw->OnAbort = [this](TFirmwareUpgradeForm *sender, TAbortReason reason) {
        // The text is copied now and travels with the queued call, which then needs nothing from
        // the window that sent it.
        const QString text = sender->ErrorText();
        QMetaObject::invokeMethod(this, [this, reason, text] { RowAbort(reason, text); }, Qt::QueuedConnection);
    };
    raw->OnExit = [this](TFirmwareUpgradeForm *sender) {
        // As with an abort, the outcome is read while the sender is at hand, and the queued call
        // works on copies.
        const bool written = sender->ConfigurationWritten();
        const QString text = sender->ErrorText();
        const QStringList leftOut = sender->LeftOutActions();
        QMetaObject::invokeMethod(
            this,
            [this, written, text, leftOut] {
                // What the new layout had no place for, in the row's log.
                if (m_current >= 0 && !m_ended)
                    for (const QString &line : leftOut)
                        AddLog(tr("Non réécrite : %1").arg(line), &m_queue[static_cast<size_t>(m_current)]);
                RowExit(written, text);
            },
            Qt::QueuedConnection);
    };
    // Each whole write of an image starts here; a module that falls back
    // into its bootloader after the exit command has its image written again.
    TBootloader &bootloader = raw->Bootloader();
    // The handler already in place is kept and called first: replacing it would cut off whoever
    // set it.
    TBootloaderNotifyEvent previous = bootloader.OnEnter;
    bootloader.OnEnter = [this, previous, raw](TBootloader *sender) {
        if (previous)
            previous(sender);
        // Read inside the event, because by the time the queued call runs the bootloader may have
        // moved on to another image. The window pointer is merely compared with the newest one, so
        // a write reported by an earlier attempt is dropped.
        const void *image = sender->GetTargetFirmware();
        QMetaObject::invokeMethod(
            this,
            [this, image, raw] {
                // Only for the attempt still running.
                if (!m_windows.empty() && m_windows.back().get() == raw)
                    WritePassStarted(image);
            },
            Qt::QueuedConnection);
    };
    // The module is handed over after the handlers are in place, so that no event of the run can
    // slip by unheard.
    raw->SetModule(row.Module);
    AddLog(tr("Démarrage de la mise à jour"), &row);
    // Options 1 + 2 + 4 = 7: the window starts by itself, shows no boxes and is not displayed, so
    // Execute does not hold up the wizard in a modal window and the result arrives through the
    // events.
    raw->Execute(TFirmwareUpgradeForm::foStartAtOnce | TFirmwareUpgradeForm::foSilent | TFirmwareUpgradeForm::foHidden);
    // A module the window would not start (nothing to write, nothing
    // upgradable) would leave the row preparing for ever.
    if (!raw->Running() && !raw->Bootloader().GetInProgress() && raw->ErrorText().isEmpty())
        QMetaObject::invokeMethod(this, [this] { RowAbort(arTypeMismatch, QString()); }, Qt::QueuedConnection);
}

void TFirmwareUpgradeSelectionForm::WritePassStarted(const void *image)
{
    // The call was queued, so the run may have ended or the row been closed in the meantime.
    if (m_current < 0 || m_ended)
        return;
    TQueueRow &row = m_queue[static_cast<size_t>(m_current)];
    if (row.State == rsDone)
        return;
    // With a maximum of 2, the first write of an image passes silently, the second is logged as
    // pass 2, and a third one exceeds the limit and stops the row. Another image starts again at
    // 1.
    const int pass = row.Passes.Started(image);
    if (pass == 1)
        return;
    if (!row.Passes.Exceeded()) {
        AddLog(FillFormat(tr("Le module est revenu dans son chargeur de démarrage après l'écriture: nouvelle "
                             "écriture (passe %d)"),
                          {QString::number(pass)}),
               &row);
        return;
    }
    // StopCurrentRow stores the result and silences the window first; NextRow can then start the
    // following module without the old one reporting into it.
    StopCurrentRow(rrStaysInBootloader, TWritePasses::StoppedText());
    ShowFailure(false);
    NextRow();
}

void TFirmwareUpgradeSelectionForm::RowProgress(int rate, int current, int max)
{
    if (m_current < 0 || m_ended)
        return;
    // The dots belong to the preparation; with the first progress the percentage takes over.
    m_animationTimer->stop();
    TQueueRow &row = m_queue[static_cast<size_t>(m_current)];
    // A write that starts again does not take the bar back: it stays where
    // the attempt got to until the new write passes it.
    row.Maximum = std::max(max, 1);
    // If the attempt had reached 600 of 1000 and a second write reports 50, the position stays 600
    // until the new write gets past it. The maximum is at least 1, because QProgressBar shows a
    // range of 0 to 0 as a busy indicator and the percentage divides by it.
    row.Position = std::max(row.Position, std::clamp(current, 0, row.Maximum));
    ShowBar(row, true);
    row.State = rsUpgrading;
    row.Rate = rate;
    RefreshRow(row);
    m_estimation = EstimationText(row.Position, max, rate);
    // When the timer is already running, the stored text waits for its time-out.
    if (!m_estimationTimer->isActive()) {
        ShowEstimation();
        m_estimationTimer->start();
    }
}

void TFirmwareUpgradeSelectionForm::ShowEstimation()
{
    // The timer may fire after the row has ended or the next one is preparing; the test keeps an
    // outdated estimate from reappearing in the label.
    if (!m_ended && m_current >= 0 && m_queue[static_cast<size_t>(m_current)].State == rsUpgrading)
        lblEstimation->setText(m_estimation);
}

// Estimates the whole queue, not just the current row: what is left of this row plus the rows
// still waiting. Finished rows count as done simply by being in m_total but not in the remainder,
// even when they failed.
QString TFirmwareUpgradeSelectionForm::EstimationText(int current, int max, int rate) const
{
    qint64 queuedBytes = 0;
    int queuedRows = 0;
    for (const TQueueRow &row : m_queue)
        if (row.State == rsQueued) {
            queuedBytes += row.Bytes;
            ++queuedRows;
        }
    // Widened before the subtraction so that the sum is done in 64 bits.
    const qint64 remaining = qint64{max} - current + queuedBytes;
    // Example: three rows of 100000 bytes, the first finished, the second at 40000 of 100000, the
    // third waiting. The remainder is 60000 + 100000 = 160000, so 140000 of 300000 are done, which
    // shows as 46.67 percent. A total of zero gives 0 instead of a division by zero.
    const double done = m_total > 0 ? static_cast<double>(m_total - remaining) / static_cast<double>(m_total) * 100.0 : 0.0;
    QString left = QStringLiteral("-");
    // No rate yet, no time: the dash stays. In the example above, 1000 bytes per second give 160 +
    // 28 * 1 + 14 = 202 seconds.
    if (rate > 0)
        left = FormatDuration(static_cast<int>(std::nearbyint(static_cast<double>(remaining) / rate))
                              + SecondsPerQueuedRow * queuedRows + SecondsAtTheEnd);
    // FillFormat knows no escape for a percent sign, so the sign itself is passed as the argument
    // of the "%s" behind the number.
    return FillFormat(tr("%f%s achevé / %s restant / %d octets/s"),
                      {QLocale().toString(done, 'f', 2), QStringLiteral("%"), left, QString::number(rate)});
}

void TFirmwareUpgradeSelectionForm::RowExit(bool configurationWritten, const QString &errorText)
{
    if (m_current < 0 || m_ended)
        return;
    TQueueRow &row = m_queue[static_cast<size_t>(m_current)];
    // The row may have been closed while this call was waiting in the event loop; its stored
    // result must not be overwritten.
    if (row.State == rsDone)
        return;
    if (!configurationWritten) {
        // The firmware is in place; a new flash would not help.
        AddLog(errorText.isEmpty() ? TFirmwareUpgradeForm::WriteBackFailedText() : errorText, &row);
        // Counts as failed in the final tally although the new firmware runs, so that the user is
        // made aware of the configuration.
        row.Result = rrConfigurationNotWritten;
        ShowFailure(false);
        NextRow();
        return;
    }
    AddLog(tr("Mise à jour terminée"), &row);
    row.Result = rrSuccess;
    // Takes away the notice a failed earlier attempt may have left. If another row of the run has
    // failed, EndRun shows the panel again.
    pnlFailure->setVisible(false);
    NextRow();
}

// Decides what a failed attempt leads to: the end of the run, another attempt or the next row. The
// result and the log line are set before that decision, so each attempt leaves its trace even when
// the row is then started again.
void TFirmwareUpgradeSelectionForm::RowAbort(TAbortReason reason, const QString &errorText)
{
    if (m_current < 0 || m_ended)
        return;
    TQueueRow &row = m_queue[static_cast<size_t>(m_current)];
    if (row.State == rsDone)
        return;
    // A run that ended because the link went is no time-out of the module.
    if (!m_project.GetOnline()) {
        // LinkLost closes the row with its own result and ends the run, since the rows still
        // waiting could not be reached either.
        LinkLost();
        return;
    }
    switch (reason) {
    case arTimeout:
        row.Result = rrExpired;
        break;
    case arVerificationFailed:
        row.Result = rrVerificationFailed;
        break;
    case arTypeMismatch:
        row.Result = rrWrongType;
        break;
    case arPreparationFailed:
        row.Result = rrPreparationFailed;
        break;
    }
    m_animationTimer->stop();
    m_estimationTimer->stop();
    // Closed for the moment even when a retry follows: StartRow puts the state back to
    // rsPreparing.
    row.State = rsDone;
    ShowBar(row, false);
    RefreshRow(row);
    lblEstimation->clear();
    // The reason for a failed preparation varies and is worded by the window; the general result
    // text alone would not name it.
    if (reason == arPreparationFailed && !errorText.isEmpty())
        AddLog(errorText, &row);
    AddLog(FillFormat(tr("Mise à jour échouée (%s)"), {ResultText(row.Result)}), &row);
    // A time-out or a failed verification may go better next time. A type mismatch or a failed
    // preparation moves on to the next row, and after a cancel nothing is repeated.
    const bool retry = (reason == arTimeout || reason == arVerificationFailed) && !m_cancelled;
    // Attempts was raised at the start of the attempt, so it already includes the one that has
    // just failed.
    if (retry && row.Attempts >= MaxAttempts) {
        AddLog(FillFormat(tr("Mise à jour abandonnée après %d tentatives"), {QString::number(row.Attempts)}), &row);
        ShowFailure(false);
        NextRow();
        return;
    }
    if (retry)
        ShowFailure(true);
    // After a cancel this was the last row, whatever the reason of the abort.
    if (m_cancelled)
        EndRun();
    else if (retry)
        StartRow(m_current);
    else
        NextRow();
}

// Closes the current row from outside, without waiting for its window to report. A row that is
// already done keeps its result, so callers need not check. What happens to the run afterwards is
// left to them: NextRow or EndRun has to follow.
void TFirmwareUpgradeSelectionForm::StopCurrentRow(int result, const QString &text)
{
    if (m_current < 0)
        return;
    TQueueRow &row = m_queue[static_cast<size_t>(m_current)];
    if (row.State == rsDone)
        return;
    if (!m_windows.empty()) {
        TFirmwareUpgradeForm &window = *m_windows.back();
        // The handlers are removed before Stop, so that nothing the window still does can report
        // into a row that is being closed here.
        window.OnTotalProgress = nullptr;
        window.OnAbort = nullptr;
        window.OnExit = nullptr;
        window.Stop();
    }
    m_animationTimer->stop();
    m_estimationTimer->stop();
    lblEstimation->clear();
    // Both are set before RefreshRow, which shows the result's text only for a row that is done.
    row.Result = result;
    row.State = rsDone;
    ShowBar(row, false);
    RefreshRow(row);
    AddLog(text, &row);
}

// Ends the upgrade in progress as well, unlike the first cancel in reject(), which merely empties
// the queue behind it. Rows that had not started are marked as not run by EndRun.
void TFirmwareUpgradeSelectionForm::StopRun()
{
    m_stopped = true;
    m_cancelled = true;
    StopCurrentRow(rrStopped, tr("Mise à jour arrêtée par l'utilisateur. Si le module était en cours d'écriture, il "
                                 "reste dans son chargeur de démarrage et pourra être mis à jour de nouveau."));
    EndRun();
}

void TFirmwareUpgradeSelectionForm::CheckLink()
{
    // The bus events that lead here also occur while the connection holds, and several may come
    // for one loss; the run is ended only if the project is really offline and the run still open.
    if (m_started && !m_ended && !m_project.GetOnline())
        LinkLost();
}

void TFirmwareUpgradeSelectionForm::LinkLost()
{
    if (m_ended)
        return;
    // Set before EndRun, which picks the closing log line by it.
    m_linkLost = true;
    StopCurrentRow(rrLinkLost, tr("La connexion au bus a été perdue: mise à jour interrompue. Si le module était en "
                                  "cours d'écriture, il reste dans son chargeur de démarrage; reconnectez-vous et "
                                  "relancez les mises à jour."));
    ShowFailure(false);
    EndRun();
}

// One panel serves both cases, so a retry that finally fails has to replace the promise of further
// attempts by the closing text.
void TFirmwareUpgradeSelectionForm::ShowFailure(bool retrying)
{
    lblFailure->setText(retrying ? tr("Une mise à jour du micrologiciel a échoué.\r\nTarnwell continuera à réessayer "
                                      "jusqu'à ce que la mise à jour réussisse ou soit annulée")
                                 : tr("Une mise à jour du micrologiciel a échoué.\r\nLe journal ci-dessus indique ce "
                                      "qui s'est passé; un module resté dans son chargeur de démarrage peut être mis "
                                      "à jour de nouveau."));
    pnlFailure->setVisible(true);
}

QString TFirmwareUpgradeSelectionForm::FailureText() const
{
    return lblFailure->text();
}

// Leaves the current row and starts the following one, or ends the run. The row's Result has to be
// set beforehand: here the state alone becomes rsDone, and a row without a result would count as
// not run.
void TFirmwareUpgradeSelectionForm::NextRow()
{
    if (m_current >= 0) {
        TQueueRow &row = m_queue[static_cast<size_t>(m_current)];
        ShowBar(row, false);
        row.State = rsDone;
        RefreshRow(row);
    }
    const int next = m_current + 1;
    // The cancelled flag is tested as well as the end of the queue, so a cancelled run stops after
    // the row that was in progress.
    if (m_cancelled || next >= static_cast<int>(m_queue.size())) {
        EndRun();
        return;
    }
    StartRow(next);
}

void TFirmwareUpgradeSelectionForm::EndRun()
{
    // Several paths can lead here for the same end, such as a lost link followed by a late stop;
    // the first one counts and the summary is logged once.
    if (m_ended)
        return;
    // Set before anything else, because the handlers and isComplete() of the progress page look at
    // it.
    m_ended = true;
    m_animationTimer->stop();
    m_estimationTimer->stop();
    lblEstimation->clear();
    int succeeded = 0, failed = 0, notRun = 0;
    for (TQueueRow &row : m_queue) {
        // A row whose turn never came, or whose attempt never ended, is not
        // done; only a result of its own counts it as succeeded.
        if (row.State != rsDone) {
            DropRemoveButton(row);
            ShowBar(row, false);
            row.State = rsDone;
            row.Result = rrNotRun;
            RefreshRow(row);
        }
        // What is neither a success nor left undone is a failure, which includes stopped rows and
        // those whose configuration was not written. One success, one time-out and one row never
        // started give 1, 1 and 1.
        if (row.Result == rrSuccess)
            ++succeeded;
        else if (row.Result == rrNotRun)
            ++notRun;
        else
            ++failed;
    }
    if (failed > 0)
        ShowFailure(false);
    // In the order of the "%d" in both formats below.
    const QStringList counts{QString::number(succeeded), QString::number(failed), QString::number(notRun)};
    if (m_linkLost)
        AddLog(FillFormat(tr("Mises à jour arrêtées: la connexion au bus a été perdue (%d réussie(s), %d échouée(s), "
                             "%d non effectuée(s))"),
                          counts));
    else if (failed > 0 || notRun > 0)
        AddLog(FillFormat(tr("Mises à jour terminées: %d réussie(s), %d échouée(s), %d non effectuée(s)"), counts));
    else
        AddLog(tr("Toutes les mises à jour ont été terminées"));
    // Cancel disappears with the other buttons: from now on Finish is the way out.
    setButtonLayout({QWizard::Stretch, QWizard::FinishButton});
    // Makes the wizard ask isComplete() again, which is true now that m_ended is set; without it
    // Finish would remain disabled.
    static_cast<TUpgradeProgressPage *>(ProgressPage)->Changed();
}

void TFirmwareUpgradeSelectionForm::RemoveRow(QPushButton *button)
{
    const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                 [button](const TQueueRow &row) { return row.RemoveButton == button; });
    // The row may have started or been removed since the click; then its button no longer matches,
    // or its state is no longer queued, and nothing is taken out.
    if (it == m_queue.end() || it->State != rsQueued)
        return;
    const int index = static_cast<int>(it - m_queue.begin());
    delete it->Item;
    m_queue.erase(it);
    // Keeps m_current on the same row when one before it goes: with m_current 3 and row 1 removed,
    // the current row is found at 2.
    if (m_current > index)
        --m_current;
    ComputeTotal();
}

bool TFirmwareUpgradeSelectionForm::Running() const
{
    // A run counts from the moment the queue is built, even before the first row starts; closing
    // the wizard then already needs an answer.
    return currentPage() == ProgressPage && m_started && !m_ended;
}

void TFirmwareUpgradeSelectionForm::AskStop()
{
    // Should the run end by itself while the question is open, StopRun does no harm to the
    // results: StopCurrentRow skips a finished row and EndRun returns at once.
    if (AskWarningConfirmation(tr("Arrêter maintenant la mise à jour en cours?\r\n\r\nElle s'arrête après la trame en "
                                  "cours; un module en cours d'écriture reste dans son chargeur de démarrage et pourra "
                                  "être mis à jour de nouveau."))
        == mrYes)
        StopRun();
}

void TFirmwareUpgradeSelectionForm::closeEvent(QCloseEvent *event)
{
    if (!Running()) {
        QWizard::closeEvent(event);
        return;
    }
    // The window stays open even if the user agrees to stop, so that the log and the results can
    // be read; a further close then goes through.
    event->ignore();
    AskStop();
}

// Cancel works in two steps during a run: the first drops the waiting rows and lets the current
// module finish, the second offers to stop that one too.
void TFirmwareUpgradeSelectionForm::reject()
{
    if (!Running()) {
        QWizard::reject();
        return;
    }
    if (m_cancelled) {
        // The queue is empty already: what is left is the running upgrade.
        AskStop();
        return;
    }
    if (AskWarningConfirmation(tr("Êtes-vous sûr de vouloir annuler la mise à jour du (des) micrologiciel (s)?\r\n\r\n"
                                  "Choisir \"Oui\" supprimera toutes les mises à jour en attente de la liste.\r\n"
                                  "Attention: Une mise à jour en cours ne sera PAS annulée!"))
        != mrYes)
        return;
    // m_current is read after the answer, so a row that started while the question was open is
    // kept. With five rows and the second one running, m_current is 1 and the last three go.
    while (static_cast<int>(m_queue.size()) > m_current + 1) {
        delete m_queue.back().Item;
        m_queue.pop_back();
    }
    ComputeTotal();
    // From now on RowAbort repeats nothing and NextRow ends the run.
    m_cancelled = true;
    AddLog(tr("Toutes les mises à jour en file d'attente ont été annulées"));
}

void TFirmwareUpgradeSelectionForm::Animate()
{
    // Runs through 0, 1, 2 and 3 dots and begins again; RefreshRow appends them while the row is
    // preparing.
    m_dots = (m_dots + 1) % 4;
    if (m_current >= 0)
        RefreshRow(m_queue[static_cast<size_t>(m_current)]);
}

void TFirmwareUpgradeSelectionForm::RefreshRow(const TQueueRow &row)
{
    QString state;
    switch (row.State) {
    case rsPreparing:
        // StateText gives the fixed words and m_dots the moving part, which is why Animate has to
        // refresh the row at each tick.
        state = StateText(rsPreparing) + QString(m_dots, QLatin1Char('.'));
        break;
    case rsDone:
        state = ResultText(row.Result);
        break;
    default:
        state = StateText(row.State);
        break;
    }
    row.Item->setText(colState, state);
    row.Item->setToolTip(colState, state);
    QString progress;
    if (row.State == rsUpgrading) {
        const int max = row.Maximum;
        // At 600 of 1000 and a rate of 20 the cell shows 60% and the duration of (1000 - 600) / 20
        // = 20 seconds, for this row alone. Without a rate the percentage stands by itself.
        const double percent = max > 0 ? static_cast<double>(row.Position) / max * 100.0 : 0.0;
        progress = QString::number(static_cast<long long>(std::nearbyint(percent))) + QStringLiteral("%");
        if (row.Rate > 0)
            progress += QStringLiteral(" / ")
                        + FormatDuration(static_cast<int>(std::nearbyint(static_cast<double>(max - row.Position) / row.Rate)));
    }
    // Also set when empty, which wipes the last percentage once the row has left rsUpgrading.
    row.Item->setText(colProgress, progress);
}

void TFirmwareUpgradeSelectionForm::DropRemoveButton(TQueueRow &row)
{
    if (!row.RemoveButton)
        return;
    // The view would show a hidden item widget again: it goes.
    VTP->removeItemWidget(row.Item, colProgress);
    // The view disposes of the button, so the pointer must not be used again; null also makes a
    // second call harmless and keeps RemoveRow from finding the row.
    row.RemoveButton = nullptr;
}

// Can be called at any time with either value: the bar is created at the first progress of an
// attempt, updated by later calls, and taken away when the row ends or starts again.
void TFirmwareUpgradeSelectionForm::ShowBar(TQueueRow &row, bool visible)
{
    if (visible && !row.Bar) {
        row.Bar = new QProgressBar;
        row.Bar->setTextVisible(false);
        VTP->setItemWidget(row.Item, colState, row.Bar);
    } else if (!visible && row.Bar) {
        // The view frees it later; it must not cover the result meanwhile.
        row.Bar->hide();
        // removeItemWidget hands the bar to the view for deletion, so the pointer is cleared right
        // after and the next attempt gets a new one.
        VTP->removeItemWidget(row.Item, colState);
        row.Bar = nullptr;
    }
    if (row.Bar) {
        row.Bar->setRange(0, row.Maximum);
        row.Bar->setValue(row.Position);
    }
}

// Lines about a row name the module and the attempt, as in "[14:05:09] [caption] [#2] text";
// without a row the line concerns the whole run. Captions and texts are passed as arguments and
// not built into the format, so a percent sign in them does no harm.
void TFirmwareUpgradeSelectionForm::AddLog(const QString &text, const TQueueRow *row)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    if (row)
        memLog->appendPlainText(FillFormat(QStringLiteral("[%s] [%s] [#%d] %s"),
                                           {time, row->Module->GetFullCaption(), QString::number(row->Attempts), text}));
    else
        memLog->appendPlainText(FillFormat(QStringLiteral("[%s] %s"), {time, text}));
}
