/*
 * Offers two buttons, one to lock and one to unlock channels. The callback of each button stores
 * its choice in m_lock, and Execute sends that stored value for the channels it is given, so the
 * callback has to run before Execute.
 */
#include "tools/LockOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TLockOperationDialog", text);
}

} // namespace

TLockOperationDialog::TLockOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TLockOperationDialog", "Verrouiller / déverrouiller")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TLockOperationDialog", "Verrouiller ou déverrouiller les canaux sélectionnés")));
    QHBoxLayout *row = AddRow();
    btnLock = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TLockOperationDialog", "Verrouiller")), TTrigger::Click,
                                 [this] { m_lock = true; });
    btnUnlock = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TLockOperationDialog", "Déverrouiller")), TTrigger::Click,
                                   [this] { m_lock = false; });
}

void TLockOperationDialog::Execute(const TChannelArray &channels)
{
    SendLockChannels(channels, m_lock);
}

bool TLockOperationDialog::Supports(const TChannel &channel) const
{
    // Decided by the runtime type of the object: a channel qualifies when it also implements
    // ILockable, whatever its concrete class.
    return dynamic_cast<const ILockable *>(&channel) != nullptr;
}
