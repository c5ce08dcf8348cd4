#pragma once

// A display panel that keeps only the remote-sensor and energy-counter
// lists (12 temperature sensors, 4 analog sensors, 4 counters) and an image
// of Size bytes: what the list codecs and the clean-up need of a panel.

#include "core/ModuleInterfaces.h"
#include "core/PlainModule.h"
#include "models/RemoteSensors.h"

class TListPanel : public TPlainModule, public IRemoteSensors, public IRemoteAnalogSensors, public IEnergyCounters
{
public:
    explicit TListPanel(TModuleType type, int size = 2048) : TPlainModule(type)
    {
        Memory().SetSize(size);
        Memory().Fill(0, size - 1, 0xFF);
    }

    bool GetLocalSensorVisible() const override { return LocalSensorVisible; }
    void SetLocalSensorVisible(bool value) override { LocalSensorVisible = value; }
    TChannel *GetLocalSensor() override { return nullptr; }
    TRemoteSensors &GetRemoteSensors() override { return Sensors; }
    TRemoteSensors &GetRemoteAnalogSensors() override { return AnalogSensors; }
    TEnergyCounters &GetEnergyCounters() override { return Counters; }

    void ChannelFreed(TChannel *channel) override
    {
        TPlainModule::ChannelFreed(channel);
        DropFreedChannel(*this, channel);
    }
    void DropReferencesTo(const TModule &removed) override
    {
        TPlainModule::DropReferencesTo(removed);
        DropModuleReferences(*this, removed);
    }

    bool LocalSensorVisible = true;
    TRemoteSensors Sensors{this, 12, TRemoteSensorKey::Module};
    TRemoteSensors AnalogSensors{this, 4, TRemoteSensorKey::ModuleAndChannel};
    TEnergyCounters Counters{this, 4};
};
