/*
 * Lets the user choose a channel by operating it: a detector on the project's bus reports
 * channels, and ChannelDetected() passes on to SetChannel() those that fit the checked categories
 * and the wanted role. The role sets the category filter and, with the current channel, decides
 * whether the accept button is enabled. The chosen channel stays readable through GetChannel().
 */
#include "app/dialogs/DetectionDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/CategorySelectionFrame.h"
#include "app/project/Project.h"
#include "bus/Diagnostics.h"
#include "core/Channel.h"
#include "core/Detector.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDetectionDialog::TDetectionDialog(TProject &project, QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("Détection en cours..."));
setWindowFlags(CloseBoxOnlyFlags);
    txtChannel = new QLabel(tr("Détection en cours..."));
    txtChannel->setObjectName(QStringLiteral("txtChannel"));
    txtChannel->setWordWrap(true);
    txtChannel->setCursor(Qt::PointingHandCursor);
    txtChannel->setMinimumHeight(60);
    btnAccept = NewResultButton(this, tr("&Accepter"), Accepted, true);
    CategorySelectionFrame = new TCategorySelectionFrame;
    CategorySelectionFrame->setObjectName(QStringLiteral("CategorySelectionFrame"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(txtChannel, 1);
    layout->addWidget(CategorySelectionFrame);
    layout->addLayout(NewButtonRow({btnAccept}));

    // Comes after the button and the category frame are made, since it uses both.
    SetActionType(atInitiator);
    m_detector = std::make_unique<TDetector>(&project.Modules());
    // The handler is in place before SetActive(true), so that no report finds it unset.
    m_detector->OnChannelDetected = [this](TModule *module, TChannel *channel) {
        ReportExceptions([&] { ChannelDetected(module, channel); });
    };
    m_detector->SetBusWrapper(&project.BusWrapper());
    m_detector->SetActive(true);
    UpdateActions();
}

// The detector leaves the bus wrapper as it goes.
TDetectionDialog::~TDetectionDialog() = default;

void TDetectionDialog::SetActionType(TActionType actionType)
{
    m_actionType = actionType;
    // An initiator is looked for among inputs only; any other role checks relays, dimmers, blinds
    // and heating.
    CategorySelectionFrame->SetFilter(actionType == atInitiator ? TModuleCategories{mcInputs}
                                                                : TModuleCategories{mcRelays, mcDimmers, mcBlinds, mcHeating});
    // The current channel survives a change of role, so whether it can be accepted is judged anew.
    UpdateActions();
}

void TDetectionDialog::SetChannel(TChannel *channel)
{
    m_channel = channel;
    if (channel) {
        const TModule *module = channel->GetParent();
        txtChannel->setText(QStringLiteral("%1, %2").arg(module ? module->GetFullCaption() : QString(),
                                                         channel->GetFullCaption()));
    }
    UpdateActions();
}

void TDetectionDialog::UpdateActions()
{
    btnAccept->setEnabled(m_channel && m_channel->HasActionType(m_actionType));
}

// The module is taken from the channel's parent, not from the first argument. An empty filter lets
// every category through, while a filter with categories turns away a channel that has no module.
// A report that does not fit leaves the earlier choice as it was.
void TDetectionDialog::ChannelDetected(TModule *, TChannel *channel)
{
    if (!channel)
        return;
    const TModule *module = channel->GetParent();
    const TModuleCategories filter = CategorySelectionFrame->GetFilter();
    if (!filter.IsEmpty() && (!module || (GetModuleInfo(module->GetTypeId()).Categories & filter).IsEmpty()))
        return;
    if (!channel->HasActionType(m_actionType))
        return;
    SetChannel(channel);
}
