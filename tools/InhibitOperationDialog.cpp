/*
 * Offers one button to inhibit and one to cancel, both writing the same flag. Execute passes that
 * flag on unchanged, so one command serves both buttons and the flag must be set before it runs.
 */
#include "tools/InhibitOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

QString Tr(const char *text)
{
    // Has to match the context in the QT_TRANSLATE_NOOP calls for a translation to be found.
    return QCoreApplication::translate("TInhibitOperationDialog", text);
}

} // namespace

TInhibitOperationDialog::TInhibitOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TInhibitOperationDialog", "Inhiber")));
    SetHint(
        Tr(QT_TRANSLATE_NOOP("TInhibitOperationDialog", "Régler le mode d'inhibition pour les modules sélectionnés")));
    QHBoxLayout *row = AddRow();
    btnInhibit = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TInhibitOperationDialog", "Inhiber")),
                                    TTrigger::MouseDown, [this] { m_inhibit = true; });
    btnCancel = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TInhibitOperationDialog", "&Annuler inhibition")),
                                   TTrigger::MouseDown, [this] { m_inhibit = false; });
}

void TInhibitOperationDialog::Execute(const TChannelArray &channels)
{
    // True starts the inhibition and false ends it; false is also the value before a button is
    // pressed.
    SendInhibit(channels, m_inhibit);
}

bool TInhibitOperationDialog::Supports(const TChannel &channel) const
{
    // A channel without the interface gives null and is refused.
    return dynamic_cast<const IInhibitable *>(&channel) != nullptr;
}
