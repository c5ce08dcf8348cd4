/*
 * Models a switched output as a channel: the constructor fixes its role, the disabled test
 * consults the parent module, and the typed list hands out outputs.
 */
#include "core/OpenCollector.h"

#include "bus/Exception.h"
#include "core/Module.h"

#include <QString>

namespace {

// The LED connection type with which an XBT4 drives its outputs.
constexpr std::uint8_t OutputsConnected = 2;

} // namespace

TOpenCollector::TOpenCollector(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chOpenCollector)
{
    SetActionType({atSubject});
    SetCaptionSize(16);
}

bool TOpenCollector::GetDisabled() const
{
    if (TChannel::GetDisabled())
        return true;
    const TModule *module = GetParent();
    if (!module || module->GetTypeId() != XBT4)
        return false;
    // The cast gives null when the module lacks the interface, and the output then counts as
    // disabled. Type 2 returns false, type 1 returns true.
    const auto *connection = dynamic_cast<const ILedConnectionType *>(module);
    return !connection || connection->GetLedConnectionType() != OutputsConnected;
}

void TOpenCollector::Reset()
{
    TChannel::Reset();
    ProgramStepsEnabled = true;
}

TOpenCollector *TOpenCollectors::GetItem(int index) const
{
    auto *output = dynamic_cast<TOpenCollector *>(TSubChannels::GetItem(index));
    if (!output)
        throw Exception(QStringLiteral("Channel %1 is no open-collector output").arg(index));
    return output;
}
