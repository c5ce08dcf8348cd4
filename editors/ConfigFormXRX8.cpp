/*
 * Drives the receiver's learning and erasing through one callback, OnLearnStateChange, which
 * editor and wizard hold in turn. The editor installs its handler when built; the wizard puts its
 * own in its place and returns the old one on closing, so the editor hears no reports while the
 * wizard is open. In the wizard, the number of keys decides which channel groups are offered, and
 * the group's number is what starts learning on the last page. Success is never reported as such:
 * it is read from an idle report that follows learning or an erase command.
 */
#include "editors/ConfigFormXRX8.h"

#include "app/dialogs/BusTasks.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/ImageLookups.h"
#include "app/services/UiServices.h"
#include "core/Brindo.h"
#include "core/PushButton.h"
#include "editors/ButtonModeFrame.h"
#include "editors/ConfigTabs.h"
#include "editors/PushButtonConfigForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

// Value of EraseState from the erase command until the receiver next reports idle.
constexpr std::uint8_t Erasing = 3;
// Matches the 10 seconds announced in the confirmation text; change both together.
constexpr int EraseWaitSeconds = 10;
constexpr int LearnStartWaitSeconds = 5;
enum { kindModule = 1, kindChannel = 2 };
constexpr int KindRole = Qt::UserRole + 1;

// A remote control with two or four keys.
QPixmap RemotePicture(int buttons)
{
    QPixmap pixmap(64, 96);
    // A new QPixmap holds undefined pixels, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(50, 50, 50));
    painter.setBrush(QColor(90, 100, 115));
    // The half pixels centre the one-pixel outline on whole pixels. The body spans x 12.5 to 51.5
    // and y 4.5 to 91.5, and the keys below must fit inside it.
    painter.drawRoundedRect(QRectF(12.5, 4.5, 39, 87), 9, 9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 60, 50));
    painter.drawEllipse(QRectF(29, 11, 6, 6));
    painter.setBrush(QColor(235, 235, 235));
    // Two keys to a row: 2 buttons give one row at y 26, 4 buttons add a second at y 50, which
    // ends at 68.
    const int rows = buttons / 2;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 2; ++column)
            painter.drawRoundedRect(QRectF(19 + column * 14, 26 + row * 24, 12, 18), 3, 3);
    return pixmap;
}

// Without word wrap, a long sentence would dictate the minimum width of the whole window.
QLabel *WrappedIn(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------

TRFLearnModeDialog::TRFLearnModeDialog(QWidget *owner, TXRX8 *module) : QWizard(owner), m_module(module)
{
    setObjectName(QStringLiteral("RFLearnModeDialog"));
    setWindowTitle(tr("RF mode d'apprentissage"));
    // CustomizeWindowHint drops the default title bar buttons; the title and the close button are
    // then asked for by name. Closing that way ends in reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::NoDefaultButton, false);
    setButtonText(QWizard::BackButton, tr("< &Précédent"));
    setButtonText(QWizard::NextButton, tr("&Suivant >"));
    setButtonText(QWizard::FinishButton, tr("&Terminer"));
    setButtonText(QWizard::CancelButton, tr("Annuler"));

    // pageNumberOfButtons
    auto *first = new QWizardPage;
    first->setObjectName(QStringLiteral("pageNumberOfButtons"));
    first->setTitle(tr("Sélectionnez le type de télécommande que vous utilisez"));
    first->setSubTitle(tr("Emetteur avec 2 ou 4 boutons"));
    btnNumberOfButtons2 = new QPushButton(tr("Emetteur avec 2 boutons"));
    btnNumberOfButtons2->setObjectName(QStringLiteral("btnNumberOfButtons2"));
    btnNumberOfButtons4 = new QPushButton(tr("Emmeteur avec 4 boutons"));
    btnNumberOfButtons4->setObjectName(QStringLiteral("btnNumberOfButtons4"));
    // A button group is exclusive by default, so once the first button is checked below, one of
    // the two stays checked. NumberOfButtons() relies on this and tests only the first.
    auto *group = new QButtonGroup(first);
    for (QPushButton *button : {btnNumberOfButtons2, btnNumberOfButtons4}) {
        button->setCheckable(true);
        button->setIconSize(QSize(48, 72));
        group->addButton(button);
        // clicked does not fire for the setChecked() below, hence the explicit ShowRemote() once
        // the pages are set.
        connect(button, &QPushButton::clicked, this, [this] { ShowRemote(); });
    }
    btnNumberOfButtons2->setIcon(QIcon(RemotePicture(2)));
    btnNumberOfButtons4->setIcon(QIcon(RemotePicture(4)));
    btnNumberOfButtons2->setChecked(true);
    auto *toggles = new QHBoxLayout;
    toggles->addStretch();
    toggles->addWidget(btnNumberOfButtons2);
    toggles->addWidget(btnNumberOfButtons4);
    toggles->addStretch();
    auto *firstLayout = new QVBoxLayout(first);
    firstLayout->addWidget(WrappedIn(tr("Sélectionnez le nombre de boutons sur votre emetteur")));
    firstLayout->addLayout(toggles);
    firstLayout->addStretch();
    // The first page shows its remotes on the buttons themselves and has no picture label;
    // ShowRemote() skips the null.
    imgRemote[0] = nullptr;

    // pageFirstChannel
    auto *second = new QWizardPage;
    second->setObjectName(QStringLiteral("pageFirstChannel"));
    second->setTitle(tr("Liez votre télécommande à Brindo"));
    second->setSubTitle(tr("Sélectionnez une séquence de canaux qui vont être commandés par la télécommande"));
    VTC = new QTreeWidget;
    VTC->setObjectName(QStringLiteral("VTC"));
    VTC->setColumnCount(2);
    VTC->setHeaderHidden(true);
    // The tree only illustrates the chosen group; the choice itself is made in the combo box.
    VTC->setSelectionMode(QAbstractItemView::NoSelection);
    VTC->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    VTC->header()->setStretchLastSection(false);
    cbChannelSelection = new QComboBox;
    cbChannelSelection->setObjectName(QStringLiteral("cbChannelSelection"));
    // Serves the user's choice. FillChannelGroups() blocks this signal while it refills the list
    // and calls the handler itself.
    connect(cbChannelSelection, &QComboBox::currentIndexChanged, this, [this] { cbChannelSelectionChange(); });
    imgRemote[1] = new QLabel;
    auto *secondRight = new QVBoxLayout;
    secondRight->addWidget(WrappedIn(tr("Sélectionnez une séquence de canaux qui vont être commandés par la télécommande")));
    secondRight->addWidget(cbChannelSelection);
    secondRight->addWidget(VTC, 1);
    // Placing the parentless labels and lists in the page's layout makes them children of the
    // page, which then deletes them.
    auto *secondLayout = new QHBoxLayout(second);
    secondLayout->addWidget(imgRemote[1], 0, Qt::AlignTop);
    secondLayout->addLayout(secondRight, 1);

    // pageLearnMode
    auto *third = new QWizardPage;
    third->setObjectName(QStringLiteral("pageLearnMode"));
    third->setTitle(tr("Appliquer les configurations"));
    third->setSubTitle(tr("Appuyez sur un bouton au choix sur votre télécommande pour confirmer les configurations"));
    imgRemote[2] = new QLabel;
    auto *heading = WrappedIn(tr("Appuyez sur un bouton pendant au moins 2 secondes, puis relâche"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *thirdRight = new QVBoxLayout;
    thirdRight->addWidget(heading);
    thirdRight->addWidget(WrappedIn(tr("Le récepteur est maintenant en mode apprentissage (le voyant d'état clignote).\r\n\r\n"
                                     "Appuyez sur n’importe quel bouton de votre émetteur pendant au moins 2 secondes, "
                                     "puis relâchez-le.")));
    thirdRight->addStretch();
    auto *thirdLayout = new QHBoxLayout(third);
    thirdLayout->addWidget(imgRemote[2], 0, Qt::AlignTop);
    thirdLayout->addLayout(thirdRight, 1);

    // The ids are the TPage values 0, 1 and 2. QWizard goes on to the next higher id, so the order
    // of the enum is the order of the pages.
    setPage(pageNumberOfButtons, first);
    setPage(pageFirstChannel, second);
    setPage(pageLearnMode, third);
    ShowRemote();
    // m_lastPage is -1 until the first page appears, so showing that page neither fills the tree
    // nor touches learning.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) { CurrentPageChanged(id); });
    resize(560, 420);

    // The wizard follows the learn state while it is open; the handler it
    // replaces is put back when it goes.
    m_replacedHandler = m_module->OnLearnStateChange;
    m_module->OnLearnStateChange = [this](TXRX8 *sender, std::uint8_t state) { LearnStateChanged(sender, state); };
    // Requested once the handler is in place, so that the answer reaches the wizard and not the
    // editor behind it.
    m_module->RequestStatus();
    // Set after the request, so that a report delivered within the call would not count as a
    // previous state.
    m_previousState = 0;
}

TRFLearnModeDialog::~TRFLearnModeDialog()
{
    // The installed handler captures this and must not outlive the wizard.
    m_module->OnLearnStateChange = m_replacedHandler;
}

int TRFLearnModeDialog::NumberOfButtons() const
{
    return btnNumberOfButtons2->isChecked() ? 2 : 4;
}

int TRFLearnModeDialog::GetGroupNumber() const
{
    // While the list is empty its index is -1 and the result is 0, which is no group.
    return cbChannelSelection->currentIndex() + 1;
}

void TRFLearnModeDialog::ShowRemote()
{
    const QPixmap picture = RemotePicture(NumberOfButtons());
    for (QLabel *label : imgRemote)
        if (label)
            label->setPixmap(picture);
}

// Lists the push buttons in index order under a single root. cbChannelSelectionChange() enables
// rows by position, so this order has to follow the channels.
void TRFLearnModeDialog::BuildChannelTree()
{
    VTC->clear();
    auto *root = new QTreeWidgetItem(VTC);
    root->setData(0, KindRole, kindModule);
    root->setText(0, m_module->GetFullCaption());
    root->setIcon(0, GetModuleImage(ikNormal, *m_module));
    // Nodes are never selected.
    root->setFlags(root->flags() & ~Qt::ItemIsSelectable);
    TPushButtons_V2 &buttons = m_module->PushButtons();
    for (int i = 0; i < buttons.GetCount(); ++i) {
        TPushButton_V2 *button = buttons.GetItem(i);
        auto *node = new QTreeWidgetItem(root);
        node->setData(0, KindRole, kindChannel);
        node->setText(0, button->GetCaption());
        node->setText(1, QStringLiteral("CH%1").arg(button->GetChannelIdx()));
        node->setIcon(0, GetChannelImage(ikNormal, *button));
        node->setFlags(node->flags() & ~Qt::ItemIsSelectable);
    }
    root->setExpanded(true);
}

// Each group starts two channels after the one before it: two keys give 1-2, 3-4, 5-6 and 7-8,
// four keys give the overlapping 1-4, 3-6 and 5-8. The list position plus one is therefore the
// group number for both kinds of remote.
void TRFLearnModeDialog::FillChannelGroups()
{
    // clear() and the first addItem() change the current index, which would run the handler on a
    // half-filled list.
    const QSignalBlocker blocker(cbChannelSelection);
    cbChannelSelection->clear();
    if (NumberOfButtons() == 2) {
        for (int first : {1, 3, 5, 7})
            cbChannelSelection->addItem(tr("Canaux boutons-poussoirs %1 et %2").arg(first).arg(first + 1));
    } else {
        for (int first : {1, 3, 5})
            cbChannelSelection->addItem(tr("Canaux boutons-poussoirs %1, %2, %3 et %4")
                                            .arg(first)
                                            .arg(first + 1)
                                            .arg(first + 2)
                                            .arg(first + 3));
    }
    cbChannelSelection->setCurrentIndex(0);
    // With the signals blocked the handler is called by hand. It works on the tree, so
    // BuildChannelTree() has to come first.
    cbChannelSelectionChange();
}

void TRFLearnModeDialog::cbChannelSelectionChange()
{
    // Turns the group into a zero-based row. Group 3 gives row 4; with four keys, rows 4 to 7 stay
    // enabled, which are channels 5 to 8.
    const int first = 2 * (GetGroupNumber() - 1);
    const int count = NumberOfButtons();
    if (QTreeWidgetItem *root = VTC->topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i)
            root->child(i)->setDisabled(i < first || i >= first + count);
    // Only a choice made in the list itself passes the focus on; a refill from elsewhere leaves it
    // alone.
    if (cbChannelSelection->hasFocus())
        VTC->setFocus();
}

void TRFLearnModeDialog::CurrentPageChanged(int id)
{
    // The signal tells only where the wizard went, so the page it came from is kept here.
    const int last = std::exchange(m_lastPage, id);
    // The number of keys can have changed only on the first page. Coming back from the learn page
    // therefore keeps the chosen group.
    if (last == pageNumberOfButtons && id == pageFirstChannel) {
        BuildChannelTree();
        FillChannelGroups();
    }
    // Entering the learn page starts learning for the chosen group, and stepping back stops it. An
    // id of -1 means that no page is current, and then no stop is sent from here.
    if (id == pageLearnMode && last != pageLearnMode)
        m_module->StartLearnMode(GetGroupNumber());
    else if (last == pageLearnMode && id != pageLearnMode && id >= 0)
        m_module->StopLearnMode();
    ApplyButtonLayout();
}

// Once the receiver has reported anything, the learn page loses Next and Finish and is left by
// Back, Cancel or a completed learning. The other pages get the full set again.
void TRFLearnModeDialog::ApplyButtonLayout()
{
    if (m_finishRemoved && currentId() == pageLearnMode)
        setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::CancelButton});
    else
        setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton,
                         QWizard::CancelButton});
}

bool TRFLearnModeDialog::validateCurrentPage()
{
    // "&Suivant >": give a receiver still busy with learning time to start over.
    if (currentId() != pageLearnMode && m_module->GetLearnState() != rlIdle)
        ShowDelayWaiting(LearnStartWaitSeconds, tr("Veuillez patienter pendant le démarrage du mode d’apprentissage."));
    // The wait does not decide the outcome: the page is judged by the base class, whatever state
    // the receiver is in by then.
    return QWizard::validateCurrentPage();
}

// Cancel, Escape and the close button all arrive here, so this is where an abandoned learning is
// stopped.
void TRFLearnModeDialog::reject()
{
    if (m_module->GetLearnState() != rlIdle) {
        m_module->StopLearnMode();
        // Idle after rlLearning counts as success in LearnStateChanged(). The state is forgotten
        // so that the idle report following this stop does not announce a new transmitter.
        m_previousState = 0;
    }
    QWizard::reject();
}

// Judges a report together with the one before it. rlLearning then rlIdle means a transmitter was
// added; rlLeft then rlIdle starts learning again if its page is still shown; repeated idle
// reports do nothing.
void TRFLearnModeDialog::LearnStateChanged(TXRX8 *sender, std::uint8_t state)
{
    (void)sender;
    m_finishRemoved = true;
    ApplyButtonLayout();
    if (state == rlIdle) {
        if (m_previousState == rlLearning) {
            // Stored before the message, so that another idle report arriving while it is open is
            // not taken for a second success.
            m_previousState = state;
            ShowInfoMessage(tr("Emetteur ajouté avec succès."));
            QDialog::done(QDialog::Accepted);
            return;
        }
        if (m_previousState == rlLeft && currentId() == pageLearnMode)
            m_module->StartLearnMode(GetGroupNumber());
    }
    m_previousState = state;
}

// ---------------------------------------------------------------------------

TConfigFormXRX8::TConfigFormXRX8(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    setObjectName(QStringLiteral("ConfigFormXRX8"));
    pageControl = Own(new QTabWidget(Client()));
    pageControl->setObjectName(QStringLiteral("pageControl"));
    ClientLayout()->addWidget(pageControl);
    PushButtons = Own(new TPushButtonConfigForm(NewTabSheet(pageControl, tr("Général"))));
    ButtonModes = Own(new TButtonModeFrame(NewTabSheet(pageControl, tr("Fonctionnement des boutons"))));

    QWidget *transmitters = NewTabSheet(pageControl, tr("Emetteurs"));
    transmitters->setObjectName(QStringLiteral("tsTransmitters"));
    pnlOffline = new QWidget(transmitters);
    pnlOffline->setObjectName(QStringLiteral("pnlOffline"));
    auto *warning = new QLabel(pnlOffline);
    warning->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto *offlineLayout = new QHBoxLayout(pnlOffline);
    offlineLayout->addWidget(warning, 0, Qt::AlignTop);
    offlineLayout->addWidget(
        WrappedIn(tr("Veuillez vous connecter au bus et scanner le module pour ajouter ou effacer les émetteurs"), pnlOffline),
        1);
    pnlConnected = new QWidget(transmitters);
    pnlConnected->setObjectName(QStringLiteral("pnlConnected"));
    btnForgetTransmitters = new QPushButton(tr("Effacer tout"), pnlConnected);
    btnForgetTransmitters->setObjectName(QStringLiteral("btnForgetTransmitters"));
    btnConfigureRF = new QPushButton(tr("Ajouter"), pnlConnected);
    btnConfigureRF->setObjectName(QStringLiteral("btnConfigureRF"));
    auto *connectedLayout = new QVBoxLayout(pnlConnected);
    connectedLayout->addWidget(WrappedIn(tr("Pour ajouter un nouvel émetteur, appuyez sur le bouton \"Ajouter\".\r\n"
                                          "Pour effacer tous les émetteurs, appuyez sur le bouton «Effacer tout»."),
                                       pnlConnected));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnForgetTransmitters);
    buttons->addWidget(btnConfigureRF);
    buttons->addStretch();
    connectedLayout->addLayout(buttons);
    // NewTabSheet() must have given the sheet a QVBoxLayout; the cast does not check it.
    auto *sheetLayout = static_cast<QVBoxLayout *>(transmitters->layout());
    sheetLayout->setContentsMargins(9, 9, 9, 9);
    sheetLayout->addWidget(pnlOffline);
    sheetLayout->addWidget(pnlConnected);
    sheetLayout->addStretch();
    connect(btnForgetTransmitters, &QPushButton::clicked, this, &TConfigFormXRX8::btnForgetTransmittersClick);
    connect(btnConfigureRF, &QPushButton::clicked, this, &TConfigFormXRX8::btnConfigureRFClick);

    ProgramSteps = AddProgramStepsTab(pageControl, module);
    // Keeps the response times on the first tab in step with a change made on the modes tab.
    ButtonModes->OnChange = [this] { PushButtons->LoadResponseTimes(); };
    // The module holds one handler, so this replaces any earlier one. It captures this, which is
    // why the destructor clears it.
    Receiver().OnLearnStateChange = [this](TXRX8 *sender, std::uint8_t state) { LearnStateChanged(sender, state); };
    // Needs a Brindo object that is online and a module that was detected. If one of these is
    // lacking, the hint takes the place of the two buttons.
    const bool connected = module->GetBrindo() && module->GetBrindo()->GetOnline() && module->GetDetected();
    pnlOffline->setVisible(!connected);
    pnlConnected->setVisible(connected);
    resize(720, 520);
}

TConfigFormXRX8::~TConfigFormXRX8()
{
    // The module can outlive its editor, and a later report would otherwise call into a destroyed
    // form.
    Receiver().OnLearnStateChange = nullptr;
}

// The form works for an XRX8 alone: with another module the reference cast throws std::bad_cast.
TXRX8 &TConfigFormXRX8::Receiver() const
{
    return dynamic_cast<TXRX8 &>(*Module());
}

void TConfigFormXRX8::UpdateActions()
{
    TConfigForm::UpdateActions();
    // Adding and erasing both start from an idle receiver. LearnStateChanged() schedules this test
    // again after each report.
    const bool idle = Receiver().GetLearnState() == rlIdle;
    btnForgetTransmitters->setEnabled(idle);
    btnConfigureRF->setEnabled(idle);
}

void TConfigFormXRX8::btnForgetTransmittersClick()
{
    if (AskConfirmation(tr("Effacer tous les émetteurs? Cela prendra environ 10 secondes.")) != mrYes)
        return;
    Receiver().EraseAllTransmitters();
    // Set before the wait, so that an idle report coming during it is recognised. The end of the
    // wait proves nothing; the report alone announces success.
    EraseState = Erasing;
    ShowDelayWaiting(EraseWaitSeconds, tr("Effacer tous les émetteurs, veuillez patienter."));
}

void TConfigFormXRX8::LearnStateChanged(TXRX8 *sender, std::uint8_t state)
{
    (void)sender;
    ScheduleUpdateActions();
    if (EraseState == Erasing && state == rlIdle) {
        // Cleared before the message, so that a second idle report does not announce the erasing
        // again.
        EraseState = 0;
        ShowInfoMessage(tr("Tous les émetteurs effacés avec succès."));
    }
}

void TConfigFormXRX8::btnConfigureRFClick()
{
    // The wizard lives on the stack: its destructor hands the reports back to this form as soon as
    // the function returns.
    TRFLearnModeDialog wizard(this, &Receiver());
    ExecModal(wizard);
}
