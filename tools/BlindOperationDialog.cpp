/*
 * Builds the up, halt and down panel for blinds. A button stores its direction in m_direction
 * before the base class reports the operation, and Execute sends the stored direction to the whole
 * selection in one call.
 */
#include "tools/BlindOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Looks the text up at run time; the context must match the one given to QT_TRANSLATE_NOOP.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TBlindOperationDialog", text);
}

} // namespace

TBlindOperationDialog::TBlindOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TBlindOperationDialog", "Monter / descendre")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TBlindOperationDialog", "Monter/descendre les volets sélectionnés")));
    QHBoxLayout *row = AddRow();
    btnUp = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TBlindOperationDialog", "Monter")), TTrigger::Click,
                               [this] { m_direction = blUp; });
    btnHalt = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TBlindOperationDialog", "Arrêt")), TTrigger::Click,
                                 [this] { m_direction = blHalt; });
    btnDown = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TBlindOperationDialog", "Descendre")), TTrigger::Click,
                                 [this] { m_direction = blDown; });
}

void TBlindOperationDialog::Execute(const TChannelArray &channels)
{
    SendSwitchBlind(channels, m_direction);
}

bool TBlindOperationDialog::Supports(const TChannel &channel) const
{
    // The pointer form of dynamic_cast gives null for a channel without the interface, where the
    // reference form would throw.
    return dynamic_cast<const IBlindOperation *>(&channel) != nullptr;
}
