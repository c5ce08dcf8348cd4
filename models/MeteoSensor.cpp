/*
 * Turns the station's two sensor frames into readings and sends the requests that ask for them.
 * Each HandlePacket lets the base class see the frame first, then picks its own command, stores
 * the words that are present, marks them as read and notifies once. The rain, illuminance and wind
 * channels share one raw-data frame and differ in data index and divisor.
 */
#include "models/MeteoSensor.h"

#include "bus/BusCommands.h"
#include "bus/Packet.h"
#include "core/BusAddresses.h"
#include "core/Conversions.h"
#include "core/Frame.h"
#include "core/Module.h"
#include "models/FrameData.h"

#include <tuple>

namespace {

// The status request of a sensor goes to its module's main address.
void SendRequest(TChannel &channel, std::initializer_list<std::uint8_t> data)
{
    const TModule *module = channel.GetParent();
    // Without a parent module or an assigned address there is no destination, so the request is
    // dropped silently.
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
    // Each word starts two bytes after the one before, so a frame that ends after byte 2 updates
    // only the current temperature and leaves the minimum and maximum with their read flags
    // unchanged.
    const std::tuple<int, double *, bool *> fields[] = {{1, &m_temperature, &m_temperatureRead},
                                                        {3, &m_minTemperature, &m_minTemperatureRead},
                                                        {5, &m_maxTemperature, &m_maxTemperatureRead}};
    for (auto [index, field, read] : fields) {
        if (const auto value = DataWord(packet, index)) {
            *field = WordToTemperature(*value);
            *read = true;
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
    // For rain and wind the word 0x007B (123) gives 123 / 10.0 = 12.3; the divisor is a double, so
    // the tenths survive.
    m_value = *value / m_divisor;
    m_valueRead = true;
    Changed();
}

void TMeteoRawSensor::RequestStatus()
{
    SendRequest(*this, {CmdTemperatureRequest, 0x04, 0x00});
}
