// The module base's handling of programs, clocks and the settings a module
// keeps outside its memory image.

#include "core/CapParameters.h"
#include "core/Capabilities.h"
#include "core/Module.h"
#include "core/ModuleSenders.h"
#include "core/ProgramCollection.h"

#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/Packet.h"

void TModule::ProgramStatusReceived(const TPacket &packet)
{
    auto *programs = dynamic_cast<IPrograms *>(this);
    if (!programs)
        return;
    const int index = programs->GetProgramStatusIndex();
    if (index < 0 || index >= packet.GetDataSize())
        return;
    const std::uint8_t value = packet.GetData(index);
    TProgramCollection &collection = programs->GetPrograms();
    collection.ActiveProgram = value & 3;
    collection.Alarm1().Enabled = (value & 0x04) != 0;
    collection.Alarm2().Enabled = (value & 0x10) != 0;
    collection.Calendar().SunriseEnabled = (value & 0x40) != 0;
    collection.Calendar().SunsetEnabled = (value & 0x80) != 0;
}

void TModule::ResetCapabilities()
{
    if (auto *programs = dynamic_cast<IPrograms *>(this))
        programs->GetPrograms().Reset();
    if (auto *touch = dynamic_cast<ICapParameters *>(this)) {
        // A model without a preset for this board keeps its touch tuning;
        // the reset goes on (a module detected on the bus is reset too).
        try {
            touch->SetCapParameters(touch->GetPresetMedium());
        } catch (const Exception &e) {
            qCDebug(lcDebugOutput).noquote() << GetFullCaption() << "- touch preset:" << e.Message();
            LogMessage(QStringLiteral("ResetToDefaults"), e.Message());
        }
    }
}

void TModule::PushSettings()
{
    for (TChannel *channel : *m_channels) {
        channel->AfterLoad();
        if (dynamic_cast<IAutoSendInterval *>(channel))
            SendChannelAutoSendInterval(*channel);
    }
    if (dynamic_cast<IPrograms *>(this)) {
        SendAlarmClocks(*this);
        SendSunriseSunsetEnable(*this);
    }
    if (dynamic_cast<IClockAlarms *>(this))
        SendAlarmClocks(*this);
    if (dynamic_cast<ISunriseSunset *>(this))
        SendSunriseSunsetEnable(*this);
    if (dynamic_cast<IAutoSendInterval *>(this))
        SendModuleAutoSendInterval(*this);
}

void TModule::ResetVirtualResponseTimes()
{
    for (TChannel *channel : *m_channels) {
        // The option first: it is cheaper to ask than the interface.
        if (!channel->GetOptions().Contains(coVirtual))
            continue;
        auto *responseTime = dynamic_cast<IResponseTime *>(channel);
        if (responseTime && responseTime->GetResponseTime() != 4)
            responseTime->SetResponseTime(0);
    }
}
