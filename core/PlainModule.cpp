/*
 * Sets up a module with just a type and a raw memory image, and reads its identity from the
 * module-type answer.
 */
#include "core/PlainModule.h"

#include "bus/Packet.h"

TPlainModule::TPlainModule(TModuleType typeId)
{
    Init(typeId);
    Memory().SetSizeFollowsImage(true);
    ResetToDefaults();
    SetCaption(QString());
}

void TPlainModule::SaveToMemoryForBuild(int)
{
}

void TPlainModule::ModuleTypeReceived(const TPacket &packet)
{
    const int size = packet.GetDataSize();
    // High byte first: 1 and 2 give 258.
    if (size > 3)
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
    if (size > 6)
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
}
