/*
 * Builds the panel that moves blinds to a percentage. The spin box value is copied to m_position
 * only when the send button is clicked, and Execute then works from that copy, converting it for
 * each blind separately.
 */
#include "tools/BlindPositionOperationDialog.h"

#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"
#include "models/Blind.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TBlindPositionOperationDialog", text);
}

} // namespace

TBlindPositionOperationDialog::TBlindPositionOperationDialog(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TBlindPositionOperationDialog", "Position")));
    SetHint(Tr(QT_TRANSLATE_NOOP(
        "TBlindPositionOperationDialog",
        "Définissez la position du ou des canaux volets sélectionnés. Le pourcentage représente la position visuelle "
        "du svolet: si un délai de déroulement et de repliement a été spécifié dans les paramètres de configuration, "
        "ceux-ci seront pris en compte.")));
    QHBoxLayout *row = AddRow();
    auto *caption = new QLabel(Tr(QT_TRANSLATE_NOOP("TBlindPositionOperationDialog", "Position:")), pnlOperation);
    row->addWidget(caption);
    txtPosition = new QSpinBox(pnlOperation);
    // The range keeps what the button can store within 0 to 100 percent.
    txtPosition->setRange(0, 100);
    txtPosition->setValue(m_position);
    caption->setBuddy(txtPosition);
    row->addWidget(txtPosition);
    row->addWidget(new QLabel(Tr(QT_TRANSLATE_NOOP("TBlindPositionOperationDialog", "%")), pnlOperation));
    row->addStretch(1);
    // Typing alone changes nothing: GetPosition still returns the former value until this click.
    btnSend = AddOperationButton(row, Tr(QT_TRANSLATE_NOOP("TBlindPositionOperationDialog", "Envoyer")),
                                 TTrigger::Click, [this] { m_position = txtPosition->value(); });
}

void TBlindPositionOperationDialog::Execute(const TChannelArray &channels)
{
    for (TChannel *channel : channels) {
        const auto *blind = dynamic_cast<const TBlind_V2 *>(channel);
        // One array and one send per channel, because the converted value can differ between
        // blinds. A shared send would give them all the same number.
        TChannelArray one;
        one.Add(channel);
        // A channel that is no TBlind_V2 has no conversion here and gets the percentage as
        // entered.
        SendBlindPosition(one, blind ? blind->PositionToModule(m_position) : m_position);
    }
}

bool TBlindPositionOperationDialog::Supports(const TChannel &channel) const
{
    return dynamic_cast<const IBlindPosition *>(&channel) != nullptr;
}
