/*
 * Turns the press, hold and release of one button into three button states and sends the current
 * one to the channels. The button's signals and a single-shot timer feed ChangeState, which stores
 * the state that Execute later sends. A quick click gives pressed then released, while a hold that
 * outlasts the timer adds long-pressed in between.
 */
#include "tools/PressOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TPressOperationDialog", text);
}

} // namespace

TPressOperationDialog::TPressOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TPressOperationDialog", "Simuler le bouton")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TPressOperationDialog", "Simuler un appui sur les canaux de boutons sélectionnés")));
    tmrPressed = new QTimer(this);
    tmrPressed->setSingleShot(true);
    tmrPressed->setInterval(LongPressInterval);
    QHBoxLayout *row = AddRow();
    btnSimulate = new QPushButton(Tr(QT_TRANSLATE_NOOP("TPressOperationDialog", "&Simuler ce bouton")), pnlOperation);
    row->addWidget(btnSimulate);
    // The button itself shows the press: it stays down while the mouse holds it.
    connect(btnSimulate, &QPushButton::pressed, this, [this] {
        tmrPressed->start();
        ChangeState(bsPressed);
    });
    connect(btnSimulate, &QPushButton::released, this, [this] {
        // Stopping the timer here keeps a press let go after, say, 400 ms from turning into a long
        // press later.
        tmrPressed->stop();
        ChangeState(bsReleased);
    });
    connect(tmrPressed, &QTimer::timeout, this, [this] {
        tmrPressed->stop();
        ChangeState(bsLongPressed);
    });
}

void TPressOperationDialog::ChangeState(TPushButtonStatus state)
{
    // Stored before Operated(), because Execute gets no state argument and reads this field.
    m_state = state;
    Operated();
}

void TPressOperationDialog::Execute(const TChannelArray &channels)
{
    SendButtonStatus(channels, m_state);
}

bool TPressOperationDialog::Supports(const TChannel &channel) const
{
    return dynamic_cast<const ISimulatableInput *>(&channel) != nullptr;
}
