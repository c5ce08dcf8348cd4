// Arbitrary frames through the engine's receive path to one module of a
// registered model class at one of its layouts, so that every model's frame
// handlers meet outside input. Input: [class, build index, records...], the
// class and its layout picked by the two leading bytes (the corpus holds an
// input per class, so its replay reaches every class); records of
//   [target, flags, data...]: target below 0x80 picks one of the module's
//   addresses, anything else is the address itself; flags bits 0-3 the data
//   length (at most 8), bit 4 RTR, bits 5-6 the priority.
#include "ModelFuzzing.h"

#include "bus/Packet.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const std::vector<TFuzzedClass> &classes = StartModelFuzzing();
    if (classes.empty() || size < 2)
        return 0;
    const TFuzzedClass &c = classes[data[0] % classes.size()];
    if (c.Builds.empty())
        return 0;
    std::unique_ptr<TModule> owned = TModuleFactory::CreateModule(c.Type);
    if (!owned)
        return 0;
    TModule *module = owned.get();
    module->SetBuild(c.Builds[data[1] % c.Builds.size()]);
    for (int i = 0; i < module->Addresses().GetCount(); ++i)
        module->Addresses().StoreAddress(i, static_cast<std::uint8_t>(0x10 + i));
    TBrindo engine;
    engine.Modules().Add(owned.release());

    size_t at = 2;
    while (at + 2 <= size) {
        const std::uint8_t target = data[at];
        const std::uint8_t flags = data[at + 1];
        at += 2;
        std::uint8_t address = target;
        if (target < 0x80) {
            const int addressCount = module->Addresses().GetCount();
            address = module->Addresses().GetAddress(addressCount > 0 ? target % addressCount : 0);
        }
        const int length = std::min<int>(flags & 0x0F, TPacket::MaxDataSize);
        TPacket packet;
        packet.SetAddress(address);
        packet.SetPriority(static_cast<TPacketPriority>((flags >> 5) & 0x03));
        packet.SetDataSize(static_cast<std::uint8_t>(length));
        packet.SetRtr((flags & 0x10) != 0);
        // Whatever a careless handler might read past the data.
        for (int i = 0; i < TPacket::MaxDataSize; ++i)
            packet.SetData(i, 0xA5);
        for (int i = 0; i < length && at < size; ++i)
            packet.SetData(i, data[at++]);
        engine.PacketReceived(nullptr, packet);
    }
    // Whatever the frames did, the model still encodes.
    try {
        module->SaveToMemory();
    } catch (const std::exception &) {
    }
    return 0;
}
