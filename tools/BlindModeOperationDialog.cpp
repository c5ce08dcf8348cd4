/*
 * Builds the four-button panel that sets the mode of blind channels. Each button keeps its number
 * in m_mode before the base class reports the operation, and Execute later sends that number to
 * the channels it is given.
 */
#include "tools/BlindModeOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// QT_TRANSLATE_NOOP only marks a text for extraction; the lookup happens here at run time. The
// context name has to be the same in both places, or the text stays untranslated.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TBlindModeOperationDialog", text);
}

} // namespace

TBlindModeOperationDialog::TBlindModeOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TBlindModeOperationDialog", "Mode de volet")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TBlindModeOperationDialog", "Régler le mode des canaux de volets sélectionnés")));
    QHBoxLayout *row1 = AddRow();
    // The stored number is the one sent: 0 for disabled, 1 to 3 for the modes, with no offset.
    btnDisabled = AddOperationButton(row1, Tr(QT_TRANSLATE_NOOP("TBlindModeOperationDialog", "Désactivé")),
                                     TTrigger::Click, [this] { m_mode = 0; });
    btnMode1 = AddOperationButton(row1, Tr(QT_TRANSLATE_NOOP("TBlindModeOperationDialog", "Mode 1")), TTrigger::Click,
                                  [this] { m_mode = 1; });
    QHBoxLayout *row2 = AddRow();
    btnMode2 = AddOperationButton(row2, Tr(QT_TRANSLATE_NOOP("TBlindModeOperationDialog", "Mode 2")), TTrigger::Click,
                                  [this] { m_mode = 2; });
    btnMode3 = AddOperationButton(row2, Tr(QT_TRANSLATE_NOOP("TBlindModeOperationDialog", "Mode 3")), TTrigger::Click,
                                  [this] { m_mode = 3; });
}

void TBlindModeOperationDialog::Execute(const TChannelArray &channels)
{
    // The mode travels as a program number, through the select-program command.
    SendChannelSelectProgram(channels, m_mode);
}

bool TBlindModeOperationDialog::Supports(const TChannel &channel) const
{
    return dynamic_cast<const IBlindMode *>(&channel) != nullptr;
}
