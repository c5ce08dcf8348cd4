/*
 * Offers two buttons that inhibit a preset, up or down, and one below them that cancels. The
 * buttons only record a choice in m_inhibition, and Execute turns the recorded choice into a
 * command for the channels it is given. Until a button is pressed the choice is Cancel.
 */
#include "tools/InhibitBlindOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

QString Tr(const char *text)
{
    // The same context as in the QT_TRANSLATE_NOOP calls; with another one the French source text
    // would appear untranslated.
    return QCoreApplication::translate("TInhibitBlindOperationDialog", text);
}

} // namespace

TInhibitBlindOperationDialog::TInhibitBlindOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TInhibitBlindOperationDialog", "Inhiber")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TInhibitBlindOperationDialog",
                                 "Régler le mode d'inhibition pour les modules sélectionnés")));
    QHBoxLayout *row1 = AddRow();
    btnPresetUp =
        AddOperationButton(row1, Tr(QT_TRANSLATE_NOOP("TInhibitBlindOperationDialog", "Inhiber préréglage montée")),
                           TTrigger::MouseDown, [this] { m_inhibition = TInhibition::PresetUp; });
    btnPresetDown =
        AddOperationButton(row1, Tr(QT_TRANSLATE_NOOP("TInhibitBlindOperationDialog", "Inhiber préréglage descente")),
                           TTrigger::MouseDown, [this] { m_inhibition = TInhibition::PresetDown; });
    QHBoxLayout *row2 = AddRow();
    btnCancel = AddOperationButton(row2, Tr(QT_TRANSLATE_NOOP("TInhibitBlindOperationDialog", "&Annuler inhibition")),
                                   TTrigger::MouseDown, [this] { m_inhibition = TInhibition::Cancel; });
}

void TInhibitBlindOperationDialog::Execute(const TChannelArray &channels)
{
    // Each direction has its own sender. The cases cover the whole enumeration, so a new value
    // needs a case here or Execute sends nothing for it.
    switch (m_inhibition) {
    case TInhibition::PresetUp:
        SendInhibitPresetUp(channels);
        break;
    case TInhibition::PresetDown:
        SendInhibitPresetDown(channels);
        break;
    case TInhibition::Cancel:
        // Cancelling is not tied to a direction, so it uses the general SendInhibit with false.
        SendInhibit(channels, false);
        break;
    }
}

bool TInhibitBlindOperationDialog::Supports(const TChannel &channel) const
{
    // Asks for the blind interface, not the IInhibitable that TInhibitOperationDialog tests for,
    // so the two dialogs select channels by different rules.
    return dynamic_cast<const IInhibitableBlind *>(&channel) != nullptr;
}
