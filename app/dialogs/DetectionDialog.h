#pragma once

// "Détection en cours...": finds a channel by its use. While the dialog
// lives, the channels the bus reports (a button pressed, an input
// operated) become its choice when they fit the wanted role and the checked
// categories.

#include "core/Enums.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class TCategorySelectionFrame;
class TChannel;
class TDetector;
class TModule;
class TProject;

class TDetectionDialog : public QDialog
{
    Q_OBJECT
public:
    // Listens to the project's bus from here on, for an initiator.
    explicit TDetectionDialog(TProject &project, QWidget *owner = nullptr);
    ~TDetectionDialog() override;

    // The wanted role; the categories follow it.
    void SetActionType(TActionType actionType);
    TActionType GetActionType() const { return m_actionType; }
    // The current choice (null for none), shown in the label.
    void SetChannel(TChannel *channel);
    TChannel *GetChannel() const { return m_channel; }
    TDetector &Detector() const { return *m_detector; }

    // "&Accepter" is enabled when the current channel can play the role.
    void UpdateActions();
    // A report of the detector.
    void ChannelDetected(TModule *module, TChannel *channel);

    QLabel *txtChannel = nullptr;
    QPushButton *btnAccept = nullptr;
    TCategorySelectionFrame *CategorySelectionFrame = nullptr;

private:
    TActionType m_actionType = atInitiator;
    TChannel *m_channel = nullptr;
    std::unique_ptr<TDetector> m_detector;
};
