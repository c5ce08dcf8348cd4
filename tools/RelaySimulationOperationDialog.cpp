/*
 * Two buttons pick a switch state and the dialog sends it to the selected channels. The click
 * callbacks send nothing themselves: they store the choice in m_on, which Execute later passes on,
 * so the callback has to run before Execute.
 */
#include "tools/RelaySimulationOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks, or the lookup finds nothing and
// returns the source text.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TRelaySimulationOperationDialog", text);
}

} // namespace

TRelaySimulationOperationDialog::TRelaySimulationOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TRelaySimulationOperationDialog", "Allumer / éteindre")));
    SetHint(
        Tr(QT_TRANSLATE_NOOP("TRelaySimulationOperationDialog", "Fermer ou ouvrir les canaux de relais sélectionnés")));
    QHBoxLayout *row = AddRow();
    btnOn = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TRelaySimulationOperationDialog", "&Allumer")),
                               TTrigger::Click, [this] { m_on = true; });
    btnOff = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TRelaySimulationOperationDialog", "Ét&eindre")),
                                TTrigger::Click, [this] { m_on = false; });
}

void TRelaySimulationOperationDialog::Execute(const TChannelArray &channels)
{
    SendSwitchRelay(channels, m_on);
}

bool TRelaySimulationOperationDialog::Supports(const TChannel &channel) const
{
    // The pointer form of the cast gives null, not an exception, for a channel without the
    // interface.
    return dynamic_cast<const ISimulatableRelay *>(&channel) != nullptr;
}
