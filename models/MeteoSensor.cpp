#include "models/MeteoSensor.h"

#include "bus/BusCommands.h"
#include "bus/Packet.h"
#include "core/BusAddresses.h"
#include "core/Conversions.h"
#include "core/Frame.h"
#include "core/Module.h"
#include "models/FrameData.h"

namespace {

// The status request of a sensor goes to its module's main address.
void SendRequest(TChannel &channel, std::initializer_list<std::uint8_t> data)
{
    const TModule *module = channel.GetParent();
    if (!module || module->GetMainAddress() == TBusAddresses::Unassigned)
        return;
    channel.SendPacket(MakeFrame(ppLow, module->GetMainAddress(), data));
}

} // namespace

TMeteoSensor::TMeteoSensor(TChannels *owner, std::uint8_t id, TChannelType typeId) : TChannel(owner, id, typeId)
{
    SetOptions({coCanEditName, coLocal});
}

// TMeteoSensorTemperature

TMeteoSensorTemperature::TMeteoSensorTemperature(TChannels *owner)
    : TMeteoSensor(owner, 1, chMeteoSensorTemperature)
{
}

void TMeteoSensorTemperature::HandlePacket(const TPacket &packet)
{
    TMeteoSensor::HandlePacket(packet);
    if (packet.GetCommand() != CmdSensorTemperature || !packet.HasCommand())
        return;
    bool taken = false;
    for (auto [index, field] : {std::pair{1, &m_temperature}, {3, &m_minTemperature}, {5, &m_maxTemperature}}) {
        if (const auto value = DataWord(packet, index)) {
            *field = WordToTemperature(*value);
            m_temperatureRead = m_temperatureRead || field == &m_temperature;
            taken = true;
        }
    }
    if (taken)
        Changed();
}

void TMeteoSensorTemperature::RequestStatus()
{
    SendRequest(*this, {CmdTemperatureRequest, 0x00});
}

// TMeteoRawSensor

TMeteoRawSensor::TMeteoRawSensor(TChannels *owner, std::uint8_t id, TChannelType typeId, int dataIndex,
                                 double divisor)
    : TMeteoSensor(owner, id, typeId), m_dataIndex(dataIndex), m_divisor(divisor)
{
}

void TMeteoRawSensor::HandlePacket(const TPacket &packet)
{
    TMeteoSensor::HandlePacket(packet);
    if (packet.GetCommand() != CmdSensorRawData || !packet.HasCommand())
        return;
    const auto value = DataWord(packet, m_dataIndex);
    if (!value)
        return;
    m_value = *value / m_divisor;
    Changed();
}

void TMeteoRawSensor::RequestStatus()
{
    SendRequest(*this, {CmdTemperatureRequest, 0x04, 0x00});
}
