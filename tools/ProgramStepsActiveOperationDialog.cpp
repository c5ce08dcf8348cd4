/*
 * Offers two buttons that choose on or off and sends that choice to the channels. Each button's
 * callback stores the choice in m_enable, and Execute reads it from there, so the callback has to
 * run before Execute.
 */
#include "tools/ProgramStepsActiveOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TProgramStepsActiveOperationDialog", text);
}

} // namespace

TProgramStepsActiveOperationDialog::TProgramStepsActiveOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TProgramStepsActiveOperationDialog", "Étapes de programme du canal")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TProgramStepsActiveOperationDialog",
                                 "Activer ou désactiver les étapes de programme pour les canaux sélectionnés")));
    QHBoxLayout *row = AddRow();
    btnEnable = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TProgramStepsActiveOperationDialog", "Activer")),
                                   TTrigger::Click, [this] { m_enable = true; });
    btnDisable = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TProgramStepsActiveOperationDialog", "Désactiver")),
                                    TTrigger::Click, [this] { m_enable = false; });
}

void TProgramStepsActiveOperationDialog::Execute(const TChannelArray &channels)
{
    SendEnableChannelProgram(channels, m_enable);
}

bool TProgramStepsActiveOperationDialog::Supports(const TChannel &channel) const
{
    // Having the interface is not enough: the channel must also report that it supports program
    // steps. For a channel without the interface the cast gives null, and the test below stops
    // before the call.
    const auto *steps = dynamic_cast<const IChannelProgramSteps *>(&channel);
    return steps && steps->SupportsProgramSteps();
}
