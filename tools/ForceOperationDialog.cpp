/*
 * Offers four buttons in two rows, off above on, each row pairing a start with its cancel. A
 * button's callback only stores its choice in m_forcing; Execute reads that field and sends the
 * matching command, so the choice has to be stored before Execute runs. Supports tells which
 * channels qualify.
 */
#include "tools/ForceOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

QString Tr(const char *text)
{
    // The context must equal the one in the QT_TRANSLATE_NOOP calls, or the lookup misses and the
    // French source text is shown.
    return QCoreApplication::translate("TForceOperationDialog", text);
}

} // namespace

TForceOperationDialog::TForceOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TForceOperationDialog", "Forcer")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TForceOperationDialog", "Réglez le mode de forçage pour les canaux sélectionnés")));
    QHBoxLayout *row1 = AddRow();
    btnForcedOff = AddOperationButton(row1, Tr(QT_TRANSLATE_NOOP("TForceOperationDialog", "Extinction forcée")),
                                      TTrigger::MouseDown, [this] { m_forcing = TForcing::OffStart; });
    btnCancelForcedOff =
        AddOperationButton(row1, Tr(QT_TRANSLATE_NOOP("TForceOperationDialog", "Annuler extinction forcée")),
                           TTrigger::MouseDown, [this] { m_forcing = TForcing::OffEnd; });
    QHBoxLayout *row2 = AddRow();
    btnForcedOn = AddOperationButton(row2, Tr(QT_TRANSLATE_NOOP("TForceOperationDialog", "Allumage forcé")),
                                     TTrigger::MouseDown, [this] { m_forcing = TForcing::OnStart; });
    btnCancelForcedOn =
        AddOperationButton(row2, Tr(QT_TRANSLATE_NOOP("TForceOperationDialog", "Annuler allumage forcé")),
                           TTrigger::MouseDown, [this] { m_forcing = TForcing::OnEnd; });
}

void TForceOperationDialog::Execute(const TChannelArray &channels)
{
    // Start and end share a sender and differ only in the flag: OffEnd, for example, calls
    // SendForcedOff(channels, false).
    switch (m_forcing) {
    case TForcing::OffStart:
    case TForcing::OffEnd:
        SendForcedOff(channels, m_forcing == TForcing::OffStart);
        break;
    case TForcing::OnStart:
    case TForcing::OnEnd:
        SendForcedOn(channels, m_forcing == TForcing::OnStart);
        break;
    }
}

bool TForceOperationDialog::Supports(const TChannel &channel) const
{
    // The pointer form of the cast gives null, not an exception, for a channel without IForceable.
    return dynamic_cast<const IForceable *>(&channel) != nullptr;
}
