/*
 * Builds a dialog that links an initiator channel to a subject channel through one catalogue
 * action and up to three parameters. The two channels live in this class, while the chosen action
 * and its parameters live in the helper behind the two tree views and are read back through the
 * getters. A channel arrives through a picker, detection, a swap or LoadAction and passes through
 * SetSubject or SetInitiator, which check its role and refresh the buttons; a new subject also
 * refills the action tree. OK validates and closes, leaving the caller to store the result,
 * whereas NextClick validates, adds the action itself and clears the subject for another. In an
 * edit, LoadAction must run before ShowEditModal, since validation uses both the loaded action and
 * the edit flag.
 */
#include "tools/ActionDialog.h"

#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/dialogs/DetectionDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/Project.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "models/Blind.h"
#include "tools/ActionDialogsHelper.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <array>

namespace {

// The catalogue action that a blind in slat mode cannot execute.
constexpr int GoToPositionAction = 115;

// Expects a non-null channel. A channel without a parent still gets a text, with nothing before
// the comma.
QString ChannelText(const TChannel *channel)
{
    const TModule *module = channel->GetParent();
    // Both values go into one arg call, so a caption that itself contains "%2" is not substituted
    // a second time.
    return QStringLiteral("%1, %2").arg(module ? module->GetFullCaption() : QString(), channel->GetFullCaption());
}

} // namespace

TActionDialog::TActionDialog(TProject &project, QWidget *owner) : QDialog(owner), m_project(project)
{
    // The widgets must exist first: the helper takes both views, and the setters below write to
    // the labels and read the check box.
    Build();
    m_helper = new TActionDialogsHelper(VTA2, VTP, this);
    m_helper->ActionModel()->setHorizontalHeaderLabels({tr("Nom"), tr("ID")});
    m_helper->ActionModel()->setHeaderData(1, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    m_helper->GridModel()->setHorizontalHeaderLabels({tr("Paramètre"), tr("Valeur")});
    // The widths follow the header labels because a view can only size columns that its model
    // already has.
    VTA2->setColumnWidth(0, 400);
    VTA2->setColumnWidth(1, 40);
    VTP->setColumnWidth(0, 150);
    VTP->setColumnWidth(1, 265);
    // Choosing another row in the tree changes whether OK and "&Suivant" are available, so each
    // change of action runs the same refresh as a change of channel.
    connect(m_helper, &TActionDialogsHelper::ActionChanged, this, [this] { UpdateActions(); });

    // Choose and Detect look these two up at each click, so a replacement assigned after
    // construction takes effect at once.
    SelectChannel = [this](TActionType role, TChannel *&channel) { return DefaultSelectChannel(role, channel); };
    DetectChannel = [this](TActionType role, TChannel *&channel) { return DefaultDetectChannel(role, channel); };

    // Null passes both guards of the setters even though the members are already null; this is
    // what puts the prompts into the labels.
    SetSubject(nullptr);
    SetInitiator(nullptr);
    // Detection needs the project to be online. The state is read once here, so the buttons do not
    // follow a later change.
    btnDetectSubject->setEnabled(m_project.GetOnline());
    btnDetectInitiator->setEnabled(m_project.GetOnline());
    {
        // Build has already connected toggled to a refill of the tree. Blocking the signal leaves
        // the filling to the explicit call below, which runs whether or not the stored setting
        // differs from the box.
        const QSignalBlocker blocker(chkShowCategories);
        chkShowCategories->setChecked(ApplicationSettings ? ApplicationSettings->GetShowCategories() : true);
    }
    m_helper->FillActions(m_subject, chkShowCategories->isChecked());
    UpdateActions();
}

TActionDialog::~TActionDialog() = default;

void TActionDialog::Build()
{
    setObjectName(QStringLiteral("TActionDialog"));
    setWindowTitle(tr("Propriétés de l'action"));
    resize(580, 760);

    auto *channels = new QGridLayout;
    auto clickable = [this](const char *name) {
        auto *label = new QLabel(tr("<Cliquer pour sélectionner>"), this);
        label->setObjectName(QLatin1String(name));
        label->setCursor(Qt::PointingHandCursor);
        label->setFrameShape(QFrame::StyledPanel);
        label->setMinimumWidth(260);
        // A QLabel has no clicked signal; eventFilter turns a left release on it into a call of
        // Choose.
        label->installEventFilter(this);
        return label;
    };
    auto checkImage = [this](const char *name) {
        auto *image = new QLabel(this);
        image->setObjectName(QLatin1String(name));
        image->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
        image->setFixedSize(18, 18);
        return image;
    };
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so Enter would press whichever has the
        // focus. With that off for these buttons, Enter stays with btnOK, which is made without
        // this lambda.
        b->setAutoDefault(false);
        return b;
    };
    txtSubject = clickable("txtSubject");
    txtInitiator = clickable("txtInitiator");
    imgSubjectCheck = checkImage("imgSubjectCheck");
    imgInitiatorCheck = checkImage("imgInitiatorCheck");
    btnDetectSubject = button(tr("&Détecter.."), "btnDetectSubject");
    btnDetectInitiator = button(tr("&Détecter.."), "btnDetectInitiator");
    btnSelectSubject = button(tr("Sé&lectionner.."), "btnSelectSubject");
    btnSelectInitiator = button(tr("Sé&lectionner.."), "btnSelectInitiator");

    actSwap = new QAction(tr("É&changer"), this);
    actSwap->setObjectName(QStringLiteral("actSwap"));
    actSwap->setToolTip(tr("Échanger objet/initiateur"));
    actSelectSubject = new QAction(tr("&Objet"), this);
    actSelectSubject->setObjectName(QStringLiteral("actSelectSubject"));
    actSelectSubject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actSelectInitiator = new QAction(tr("&Initiateur"), this);
    actSelectInitiator->setObjectName(QStringLiteral("actSelectInitiator"));
    actSelectInitiator->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    for (QAction *action : {actSwap, actSelectSubject, actSelectInitiator}) {
        // The actions sit in no menu or toolbar. Their shortcuts work only because the actions are
        // added to the dialog itself.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    btnSwap = button(actSwap->text(), "btnSwap");
    btnSwap->setToolTip(actSwap->toolTip());
    btnSwap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The button only triggers the action, so the swap has a single handler, connected to actSwap
    // below.
    connect(btnSwap, &QPushButton::clicked, actSwap, &QAction::trigger);

    channels->addWidget(new QLabel(tr("Objet:"), this), 0, 0);
    channels->addWidget(txtSubject, 0, 1);
    channels->addWidget(imgSubjectCheck, 0, 2);
    channels->addWidget(btnDetectSubject, 0, 3);
    channels->addWidget(btnSelectSubject, 0, 4);
    channels->addWidget(new QLabel(tr("Initiateur:"), this), 1, 0);
    channels->addWidget(txtInitiator, 1, 1);
    channels->addWidget(imgInitiatorCheck, 1, 2);
    channels->addWidget(btnDetectInitiator, 1, 3);
    channels->addWidget(btnSelectInitiator, 1, 4);
    channels->addWidget(btnSwap, 0, 5, 2, 1);
    channels->setColumnStretch(1, 1);

    auto *actionBox = new QGroupBox(tr("Action"), this);
    VTA2 = new QTreeView(actionBox);
    VTA2->setObjectName(QStringLiteral("VTA2"));
    VTA2->setAlternatingRowColors(false);
    // Without this the header would stretch the ID column over the free space and override the
    // narrow width the constructor gives it.
    VTA2->header()->setStretchLastSection(false);
    chkShowCategories = new QCheckBox(tr("Afficher catégories"), actionBox);
    chkShowCategories->setObjectName(QStringLiteral("chkShowCategories"));
    // Set before toggled is connected: the connected slot uses m_helper, which is still null while
    // Build runs.
    chkShowCategories->setChecked(true);
    auto *actionLayout = new QVBoxLayout(actionBox);
    actionLayout->addWidget(VTA2);
    actionLayout->addWidget(chkShowCategories);

    auto *parameterBox = new QGroupBox(tr("Paramètres"), this);
    VTP = new QTreeView(parameterBox);
    VTP->setObjectName(QStringLiteral("VTP"));
    VTP->setMinimumHeight(200);
    auto *parameterLayout = new QVBoxLayout(parameterBox);
    parameterLayout->addWidget(VTP);

    btnOK = new QPushButton(tr("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnNext = button(tr("&Suivant"), "btnNext");
    btnClose = button(tr("Fe&rmer"), "btnClose");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {btnOK, btnNext, btnClose})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(channels);
    layout->addWidget(actionBox, 3);
    layout->addWidget(parameterBox, 2);
    layout->addLayout(buttons);

    // Choose and Detect wrap themselves in ReportExceptions. The slots further down are wrapped at
    // the connection, because an exception must not travel through Qt's signal delivery and event
    // loop.
    connect(btnSelectSubject, &QPushButton::clicked, this, [this] { Choose(atSubject); });
    connect(btnSelectInitiator, &QPushButton::clicked, this, [this] { Choose(atInitiator); });
    connect(actSelectSubject, &QAction::triggered, this, [this] { Choose(atSubject); });
    connect(actSelectInitiator, &QAction::triggered, this, [this] { Choose(atInitiator); });
    connect(btnDetectSubject, &QPushButton::clicked, this, [this] { Detect(atSubject); });
    connect(btnDetectInitiator, &QPushButton::clicked, this, [this] { Detect(atInitiator); });
    connect(actSwap, &QAction::triggered, this, [this] { ReportExceptions([this] { Swap(); }); });
    connect(chkShowCategories, &QCheckBox::toggled, this,
            [this](bool on) { ReportExceptions([&] { m_helper->FillActions(m_subject, on); }); });
    connect(VTA2, &QTreeView::doubleClicked, this, [this] { ReportExceptions([this] { OKClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ReportExceptions([this] { OKClick(); }); });
    connect(btnNext, &QPushButton::clicked, this, [this] { ReportExceptions([this] { NextClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &TActionDialog::reject);
}

// The channels

void TActionDialog::SetSubject(TChannel *channel)
{
    // Choosing the same channel again changes nothing, so the tree is not refilled. Null is let
    // through on purpose, as a request to clear the label and the tree.
    if (channel && channel == m_subject)
        return;
    // A channel that cannot play the role is ignored without a message and the previous subject
    // stays. A caller that must know the outcome has to ask GetSubject.
    if (channel && !channel->HasActionType(atSubject))
        return;
    m_subject = channel;
    txtSubject->setText(channel ? ChannelText(channel) : tr("Cliquez pour sélectionner un objet"));
    if (m_helper)
        m_helper->FillActions(m_subject, chkShowCategories->isChecked());
    UpdateActions();
}

void TActionDialog::SetInitiator(TChannel *channel)
{
    if (channel && channel == m_initiator)
        return;
    // As for the subject, an unsuitable channel leaves the previous initiator in place. The action
    // tree depends on the subject alone, so nothing is refilled below.
    if (channel && !channel->HasActionType(atInitiator))
        return;
    m_initiator = channel;
    txtInitiator->setText(channel ? ChannelText(channel) : tr("Cliquez pour sélectionner un initiateur"));
    UpdateActions();
}

bool TActionDialog::DefaultSelectChannel(TActionType role, TChannel *&channel)
{
    const std::unique_ptr<TChannelSelectionDialog> picker = TChannelSelectionDialog::CreateForActionType(m_project, role, this);
    // The picker opens on the current channel. On cancel the caller's channel is left as it was.
    picker->SetSelectedChannel(channel);
    if (!IsPositiveResult(ExecModal(*picker)))
        return false;
    channel = picker->GetSelectedChannel();
    return true;
}

bool TActionDialog::DefaultDetectChannel(TActionType role, TChannel *&channel)
{
    // This dialog steps aside while the user operates the channel.
    hide();
    bool detected = false;
    {
        // The parent is this dialog's own parent, since this dialog is hidden meanwhile. The inner
        // scope destroys the detection dialog before this one shows again.
        TDetectionDialog detection(m_project, parentWidget());
        detection.SetActionType(role);
        detection.SetChannel(channel);
        if (IsPositiveResult(ExecModal(detection))) {
            channel = detection.GetChannel();
            detected = true;
        }
    }
    show();
    return detected;
}

void TActionDialog::Choose(TActionType role)
{
    ReportExceptions([&] {
        // The picker writes to this local copy, never to the member, so the new channel still has
        // to pass the setter's role check.
        TChannel *channel = role == atSubject ? m_subject : m_initiator;
        // An empty std::function throws when called, hence the test before the call.
        if (SelectChannel && SelectChannel(role, channel))
            role == atSubject ? SetSubject(channel) : SetInitiator(channel);
    });
}

void TActionDialog::Detect(TActionType role)
{
    ReportExceptions([&] {
        TChannel *channel = role == atSubject ? m_subject : m_initiator;
        if (DetectChannel && DetectChannel(role, channel))
            role == atSubject ? SetSubject(channel) : SetInitiator(channel);
    });
}

void TActionDialog::Swap()
{
    // An empty end never blocks a swap: with only a subject chosen, it moves to the initiator side
    // if it can initiate, and the subject becomes empty. Both directions are checked before
    // anything changes, so a refusal leaves both channels as they were.
    const bool initiatorCanBeSubject = !m_initiator || m_initiator->HasActionType(atSubject);
    const bool subjectCanInitiate = !m_subject || m_subject->HasActionType(atInitiator);
    if (!initiatorCanBeSubject || !subjectCanInitiate) {
        ShowErrorMessage(tr("Initiateur et objet ne peuvent pas être échangé"));
        return;
    }
    TChannel *oldSubject = m_subject;
    TChannel *oldInitiator = m_initiator;
    // Both ends change at once: neither setter may refuse the other's channel.
    m_subject = nullptr;
    m_initiator = nullptr;
    // The subject is set last, so the tree is filled for the new subject once the initiator is
    // already in place.
    SetInitiator(oldSubject);
    SetSubject(oldInitiator);
}

// The action

int TActionDialog::GetActionCode() const
{
    // The helper knows the action by its catalogue-wide number, while the code belongs to the
    // subject's module. The same chosen row can therefore give another code, or -1, when the
    // subject changes.
    const TBrindoActionMap *map = m_helper->GetSelectedActionMap();
    const TModule *module = m_subject ? m_subject->GetParent() : nullptr;
    if (!map || !module)
        return -1;
    // The leading colons reach the free function; the member of the same name would hide it here.
    return ::GetActionCode(*module, map->GetFullNumber());
}

int TActionDialog::GetParameter1() const
{
    return m_helper->GetP1();
}

int TActionDialog::GetParameter2() const
{
    return m_helper->GetP2();
}

int TActionDialog::GetParameter3() const
{
    return m_helper->GetP3();
}

void TActionDialog::SetParameter1(int value)
{
    m_helper->SetP1(value);
}

void TActionDialog::SetParameter2(int value)
{
    m_helper->SetP2(value);
}

void TActionDialog::SetParameter3(int value)
{
    m_helper->SetP3(value);
}

void TActionDialog::SelectActionByCode(int code)
{
    // -1 is what GetActionCode returns for no action, so a saved code can be passed back here
    // without a test. The lookup needs the subject, which must be set first.
    if (code == -1 || !m_subject)
        return;
    const TBrindoActionMap *map = nullptr;
    try {
        map = GetActionForChannel(*m_subject, code).Map;
    } catch (const Exception &) {
        // A code the catalogue does not know for the subject: nothing is
        // chosen, and the user picks another action.
        return;
    }
    m_helper->SelectActionMap(map);
    // The last action is remembered per channel type, and only after the lookup succeeded, so an
    // unknown code is never stored.
    if (ApplicationSettings)
        ApplicationSettings->SetLastActionNumber(m_subject->GetTypeId(), code);
}

void TActionDialog::LoadAction(const TChannelAction *action)
{
    if (!action)
        return;
    // The pointer is kept, not owned: the action must outlive the dialog's use of it, because
    // Validate and HasRoom read it later.
    m_editedAction = action;
    // The order matters. The code can only be looked up for a subject already set, and the
    // parameters belong to the action chosen just before them.
    SetSubject(action->GetSubject());
    SetInitiator(action->GetInitiator());
    SelectActionByCode(action->GetActionCode());
    SetParameter1(action->GetParam(0));
    SetParameter2(action->GetParam(1));
    SetParameter3(action->GetParam(2));
}

void TActionDialog::SetCaption(const QString &caption)
{
    setWindowTitle(caption);
}

int TActionDialog::ShowModal()
{
    // With both ends given beforehand the dialog is for a single link, so adding in series is not
    // offered. This is tested only on opening; channels chosen later do not hide the button. An
    // edit passes through here too.
    if (m_subject && m_initiator)
        btnNext->hide();
    return ExecModal(*this);
}

int TActionDialog::ShowEditModal()
{
    // LoadAction alone does not switch to edit mode. Without this flag Validate would count the
    // loaded action as a competitor and find it to be its own duplicate.
    m_editMode = true;
    setWindowTitle(tr("Modifier action"));
    btnClose->setText(tr("&Annuler"));
    // Once the dialog shows, the action is chosen again so that the tree
    // opens on it.
    QTimer::singleShot(0, this, [this] { ReportExceptions([this] { EditModePreselect(); }); });
    return ShowModal();
}

void TActionDialog::EditModePreselect()
{
    // Everything is read before the current row moves, because moving it changes the chosen action
    // these getters depend on.
    const int code = GetActionCode();
    const int p1 = GetParameter1();
    const int p2 = GetParameter2();
    const int p3 = GetParameter3();
    const QModelIndex first = m_helper->ActionModel()->index(0, 0);
    // Going to the first row makes the selection below a real change even when the action was
    // already current. If the saved code is -1, the first row simply stays current.
    if (first.isValid())
        VTA2->setCurrentIndex(first);
    SelectActionByCode(code);
    SetParameter1(p1);
    SetParameter2(p2);
    SetParameter3(p3);
}

// Validation and the buttons

bool TActionDialog::Validate()
{
    // The order of the checks carries the later ones: from here on the subject is non-null, and
    // after the next check so is the initiator.
    if (!m_subject || !m_subject->HasActionType(atSubject)) {
        ShowErrorMessage(tr("Veuillez choisir un objet valable."));
        return false;
    }
    if (!m_initiator || !m_initiator->HasActionType(atInitiator)) {
        ShowErrorMessage(tr("Veuillez choisir un initiateur valable."));
        return false;
    }
    if (m_subject == m_initiator) {
        ShowErrorMessage(tr("L'objet doit être différent de l'initiateur"));
        return false;
    }
    // The code is also -1 when the subject has no parent module, so that case ends here as well.
    const int code = GetActionCode();
    if (code == -1) {
        ShowErrorMessage(tr("Veuillez sélectionner une action"));
        return false;
    }
    const TModule *module = m_subject->GetParent();
    // The action being edited makes room for its replacement.
    const bool replacing = m_editMode && m_editedAction && m_editedAction->GetSubject()
                           && m_editedAction->GetSubject()->GetParent() == module;
    // For example, with a maximum of 25 and 25 actions stored, a new action is refused since 25 >=
    // 25, while an edit within the module passes since 24 < 25. An edit that moves the action to
    // another module frees no place there, so it counts as new.
    if (module && module->GetActionCount() - (replacing ? 1 : 0) >= module->GetMaxActions()) {
        ShowErrorMessage(tr("Quantité maximale d'actions déjà atteinte"));
        return false;
    }
    if (const auto *blind = dynamic_cast<const TBlind_V2 *>(m_subject)) {
        const std::uint8_t slats = blind->GetSlatsRotateTime();
        const TBrindoActionMap *map = m_helper->GetSelectedActionMap();
        // Rotation times of 0 and 255 both leave the action allowed. A blind with 10, for
        // instance, is refused action 115 but accepts its other actions.
        if (slats != 0 && slats != 255 && map && map->GetFullNumber() == GoToPositionAction) {
            ShowWarningMessage(tr("Le mode lamelles est actuellement activé pour ce volet. L'action \"Aller vers position\" "
                                  "est incompatible avec le mode lamelles.\r\nVeuillez choisir une autre action, ou "
                                  "désactiver le mode lamelles dans la fenêtre de configuration du module."));
            return false;
        }
        return HasRoom(replacing);
    }
    const int parameters[] = {GetParameter1(), GetParameter2(), GetParameter3()};
    const TChannelActions &actions = m_subject->Actions();
    for (int i = 0; i < actions.GetCount(); ++i) {
        const TChannelAction *action = actions.GetItem(i);
        // Pressing OK on an unchanged edit would otherwise report the action as a duplicate of
        // itself.
        if (m_editMode && action == m_editedAction)
            continue;
        // A duplicate must match in everything: the same initiator and code with parameters 5, 0,
        // 0 and 6, 0, 0 make two different actions.
        if (action->GetInitiator() == m_initiator && action->GetActionCode() == code && action->GetParam(0) == parameters[0]
            && action->GetParam(1) == parameters[1] && action->GetParam(2) == parameters[2]) {
            ShowErrorMessage(tr("Cette action existe déjà"));
            return false;
        }
    }
    return HasRoom(replacing);
}

// Asks the module itself, beyond the plain count in Validate. Needs a subject and an initiator, as
// both are dereferenced, and the edited action too when replacing is true. A subject without a
// module has no table to fill and passes.
bool TActionDialog::HasRoom(bool replacing)
{
    TModule *module = m_subject->GetParent();
    if (!module)
        return true;
    // Parameters are stored as bytes, and NextClick narrows them the same way, so the module
    // judges the values that would be stored: 300 becomes 44 and -1 becomes 255.
    const std::array<std::uint8_t, 3> parameters{static_cast<std::uint8_t>(GetParameter1()),
                                                 static_cast<std::uint8_t>(GetParameter2()),
                                                 static_cast<std::uint8_t>(GetParameter3())};
    // A full table (one of the records the module keeps would be lost), or
    // no table of the module's build for this action: refused, with why. An
    // edited action gives its place to what replaces it, in whichever table
    // of the module that one goes (another channel, another code).
    const TActionRoom room =
        replacing ? module->RoomForActionInPlaceOf(*m_editedAction, *m_subject, *m_initiator, GetActionCode(), parameters)
                  : module->RoomForAction(*m_subject, *m_initiator, GetActionCode(), parameters);
    if (room == arRoom)
        return true;
    ShowErrorMessage(TModule::RoomRefusalText(room, *m_subject));
    return false;
}

void TActionDialog::OKClick()
{
    setResult(mrNone);
    const QModelIndexList selected = VTA2->selectionModel()->selectedRows();
    // A double click anywhere in the tree arrives here too. On a category row it must neither
    // close the dialog nor show an error, so the kind of row is tested before validation.
    if (selected.isEmpty() || TActionDialogsHelper::NodeData(selected.front()).Kind != TActionDialogsHelper::ankAction)
        return;
    // Editing in the parameter grid ends before Validate reads the values.
    m_helper->EndEditing();
    // done validates once more for mrOk. Testing here first means a refused choice shows its
    // message once.
    if (Validate())
        done(mrOk);
}

void TActionDialog::NextClick()
{
    m_helper->EndEditing();
    if (!Validate())
        return;
    // Code and parameters are copied out before the module's list changes and before the subject
    // is cleared at the end.
    const int code = GetActionCode();
    const int parameters[] = {GetParameter1(), GetParameter2(), GetParameter3()};
    TChannelAction *action = m_subject->Actions().Add(m_initiator, code);
    if (!action)
        return;
    for (int i = 0; i < 3; ++i)
        action->SetParam(i, static_cast<std::uint8_t>(parameters[i]));
    TChannel *subject = m_subject;
    // The module's memory is brought up to date at once, since the dialog stays open and no caller
    // stores this action.
    if (TModule *module = subject->GetParent())
        module->SaveToMemory();
    ShowInfoMessage(tr("Une nouvelle action a été créée pour %1.").arg(subject->GetCaption()));
    // Only the subject is cleared. The initiator stays, so one button can be linked to several
    // subjects in turn, and both OK and "&Suivant" are disabled until the next subject is chosen.
    SetSubject(nullptr);
}

void TActionDialog::UpdateActions()
{
    if (!btnOK)
        return;
    // The helper is tested before GetActionCode, which dereferences it. This decides only whether
    // a choice is complete; limits and duplicates wait for Validate.
    const bool valid = m_subject && m_initiator && m_helper && GetActionCode() != -1;
    btnOK->setEnabled(valid);
    btnNext->setEnabled(valid);
    imgSubjectCheck->setVisible(m_subject != nullptr);
    imgInitiatorCheck->setVisible(m_initiator != nullptr);
}

// Every way of closing ends here, so the check box state is saved on cancel as well as on OK. A
// refused mrOk returns before the saving and leaves the dialog open.
void TActionDialog::done(int result)
{
    bool canClose = true;
    if (result == mrOk)
        ReportExceptions([&] { canClose = Validate(); });
    if (!canClose)
        return;
    if (ApplicationSettings)
        ReportExceptions([this] { ApplicationSettings->SetShowCategories(chkShowCategories->isChecked()); });
    QDialog::done(result);
}

void TActionDialog::reject()
{
    // QDialog calls reject for Escape and for the window's close button. Going through done gives
    // them the mrCancel result that callers expect.
    done(mrCancel);
}

bool TActionDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The cast is valid only because the event type is tested first. Returning true stops the
    // release from reaching the label; other events go on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == txtSubject) {
            Choose(atSubject);
            return true;
        }
        if (watched == txtInitiator) {
            Choose(atInitiator);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TActionDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A resize can arrive before the helper exists, as Build already sets the dialog's size.
    if (m_helper) {
        m_helper->UpdateRowHeights();
        VTA2->viewport()->update();
    }
}
