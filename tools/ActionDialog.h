#pragma once

// "Propriétés de l'action": one action link, an initiator channel (a push
// button, say) that makes a subject channel (a relay) execute a chosen
// catalogue action with up to three parameter bytes. The main window opens
// it to add an action or to edit one and stores the result on OK; the
// dialog itself adds further actions one after the other with "&Suivant".
// It validates the choice against the catalogue and the subject module's
// limits; it never encodes memory but after "&Suivant".

#include "app/services/ActionDialogs.h"
#include "core/Enums.h"

#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;
class TActionDialogsHelper;
class TChannel;
class TChannelAction;
class TProject;

class TActionDialog : public QDialog, public IActionDialog
{
    Q_OBJECT

public:
    // Project: where the pickers and the detection look for channels.
    explicit TActionDialog(TProject &project, QWidget *owner = nullptr);
    ~TActionDialog() override;

    // IActionDialog
    void SetCaption(const QString &caption) override;
    // A channel that can play the role (or none) becomes the subject; the
    // action tree follows it.
    void SetSubject(TChannel *channel) override;
    void SetInitiator(TChannel *channel) override;
    // Edit mode: the action's ends, its action and its parameters.
    void LoadAction(const TChannelAction *action) override;
    // The modal results are mrOk and mrCancel.
    int ShowModal() override;
    int ShowEditModal() override;
    TChannel *GetSubject() const override { return m_subject; }
    TChannel *GetInitiator() const override { return m_initiator; }
    // The code of the chosen action in the subject module's list; -1
    // without a chosen action or when the module has no such action.
    int GetActionCode() const override;
    int GetParameter1() const override;
    int GetParameter2() const override;
    int GetParameter3() const override;
    void SetParameter1(int value);
    void SetParameter2(int value);
    void SetParameter3(int value);

    // The checks of OK and "&Suivant"; the first failing one shows its box.
    bool Validate();
    // Whether the subject's module takes the action beside all it holds
    // (in place of the edited action when Replacing); says so when it does
    // not.
    bool HasRoom(bool replacing);
    bool IsEditMode() const { return m_editMode; }
    TActionDialogsHelper &Helper() const { return *m_helper; }

    // How a channel is chosen from the project ("Sé&lectionner..") and
    // found on the bus ("&Détecter.."): true with the channel when the user
    // confirmed. Tests put stand-ins here.
    using TChannelPicker = std::function<bool(TActionType role, TChannel *&channel)>;
    TChannelPicker SelectChannel;
    TChannelPicker DetectChannel;

    // A close with mrOk is refused while the choice does not validate;
    // every close keeps the state of "Afficher catégories".
    void done(int result) override;
    void reject() override;

    QLabel *txtSubject = nullptr;
    QLabel *txtInitiator = nullptr;
    QLabel *imgSubjectCheck = nullptr;
    QLabel *imgInitiatorCheck = nullptr;
    QPushButton *btnDetectSubject = nullptr;
    QPushButton *btnDetectInitiator = nullptr;
    QPushButton *btnSelectSubject = nullptr;
    QPushButton *btnSelectInitiator = nullptr;
    QPushButton *btnSwap = nullptr;
    QAction *actSwap = nullptr;
    QAction *actSelectSubject = nullptr;
    QAction *actSelectInitiator = nullptr;
    QTreeView *VTA2 = nullptr;
    QTreeView *VTP = nullptr;
    QCheckBox *chkShowCategories = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Build();
    void UpdateActions();
    void Choose(TActionType role);
    void Detect(TActionType role);
    void Swap();
    void SelectActionByCode(int code);
    void EditModePreselect();
    void OKClick();
    void NextClick();
    bool DefaultSelectChannel(TActionType role, TChannel *&channel);
    bool DefaultDetectChannel(TActionType role, TChannel *&channel);

    TProject &m_project;
    TChannel *m_subject = nullptr;
    TChannel *m_initiator = nullptr;
    bool m_editMode = false;
    const TChannelAction *m_editedAction = nullptr;
    TActionDialogsHelper *m_helper = nullptr;
};
