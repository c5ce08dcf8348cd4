/*
 * Builds the dialog that starts or cancels a forced up or down movement on blind channels. Each
 * button's handler only records a TForcing value in m_forcing, and Execute turns that value into a
 * command for the channels it is given.
 */
#include "tools/ForceBlindOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// The context has to match the one in the QT_TRANSLATE_NOOP calls, or the lookup returns the
// French source text.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TForceBlindOperationDialog", text);
}

} // namespace

TForceBlindOperationDialog::TForceBlindOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TForceBlindOperationDialog", "Forcer")));
    SetHint(
        Tr(QT_TRANSLATE_NOOP("TForceBlindOperationDialog", "Réglez le mode de forçage pour les canaux sélectionnés")));
    QHBoxLayout *row1 = AddRow();
    // All four buttons use TTrigger::MouseDown rather than Click, and their handlers differ only
    // in the value stored.
    btnForcedUp = AddOperationButton(row1, Tr(QT_TRANSLATE_NOOP("TForceBlindOperationDialog", "Montée forcée")),
                                     TTrigger::MouseDown, [this] { m_forcing = TForcing::UpStart; });
    btnCancelForcedUp =
        AddOperationButton(row1, Tr(QT_TRANSLATE_NOOP("TForceBlindOperationDialog", "Annuler montée forçee")),
                           TTrigger::MouseDown, [this] { m_forcing = TForcing::UpEnd; });
    QHBoxLayout *row2 = AddRow();
    btnForcedDown = AddOperationButton(row2, Tr(QT_TRANSLATE_NOOP("TForceBlindOperationDialog", "Descente forcée")),
                                       TTrigger::MouseDown, [this] { m_forcing = TForcing::DownStart; });
    btnCancelForcedDown =
        AddOperationButton(row2, Tr(QT_TRANSLATE_NOOP("TForceBlindOperationDialog", "Annuler descente forçee")),
                           TTrigger::MouseDown, [this] { m_forcing = TForcing::DownEnd; });
}

void TForceBlindOperationDialog::Execute(const TChannelArray &channels)
{
    // Start and end of one direction share a command, and the flag tells them apart: UpStart calls
    // SendForcedUp with true, UpEnd calls it with false.
    switch (m_forcing) {
    case TForcing::UpStart:
    case TForcing::UpEnd:
        SendForcedUp(channels, m_forcing == TForcing::UpStart);
        break;
    case TForcing::DownStart:
    case TForcing::DownEnd:
        SendForcedDown(channels, m_forcing == TForcing::DownStart);
        break;
    }
}

bool TForceBlindOperationDialog::Supports(const TChannel &channel) const
{
    // Tests the channel object itself for the interface, so a new channel class is accepted once
    // it implements IForceableBlind.
    return dynamic_cast<const IForceableBlind *>(&channel) != nullptr;
}
