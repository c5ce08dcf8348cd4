#pragma once

// The fixture log of the filter tests, the filter fuzz target and the
// monitor's benchmark: six entries in both directions over two dates, a
// data-less scan frame, and senders that are an XRL4 (0x01), an XWS1 (0x04)
// and no module of the project (0x21).
//
//  #  dir  time                     addr  frame data
//  0  in   03/04/2017 10:15:00.000  01    00 02 10        (command 0x00)
//  1  out  03/04/2017 10:31:05.250  01    FA 00           (status request)
//  2  in   03/04/2017 11:15:00.000  04    EC 05 20 02
//  3  out  03/04/2017 11:45:30.500  21    RTR, no data    (scan, low priority)
//  4  in   24/12/2018 09:05:00.000  04    00 10 02 33 44
//  5  in   24/12/2018 23:59:59.999  21    FF 0A 12 34 00 01 02 00

#include "bus/PacketLog.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <initializer_list>

namespace filterfixture {

inline TPacket Frame(TPacketPriority priority, std::uint8_t address, bool rtr, std::initializer_list<std::uint8_t> data)
{
    TPacket packet;
    packet.SetPriority(priority);
    packet.SetAddress(address);
    packet.SetRtr(rtr);
    packet.SetDataSize(static_cast<std::uint8_t>(data.size()));
    int i = 0;
    for (std::uint8_t byte : data)
        packet.SetData(i++, byte);
    TPacket::TFrame bytes;
    packet.BuildFrame(bytes);
    return packet;
}

inline QDateTime At(int y, int m, int d, int h, int i, int s, int ms)
{
    return QDateTime(QDate(y, m, d), QTime(h, i, s, ms));
}

inline void FillLog(TPacketLog &log)
{
    log.Add(TPacketLogEvent::Received, Frame(ppHigh, 0x01, false, {0x00, 0x02, 0x10}), At(2017, 4, 3, 10, 15, 0, 0));
    log.Add(TPacketLogEvent::Sent, Frame(ppHigh, 0x01, false, {0xFA, 0x00}), At(2017, 4, 3, 10, 31, 5, 250));
    log.Add(TPacketLogEvent::Received, Frame(ppLow, 0x04, false, {0xEC, 0x05, 0x20, 0x02}), At(2017, 4, 3, 11, 15, 0, 0));
    log.Add(TPacketLogEvent::Sent, Frame(ppLow, 0x21, true, {}), At(2017, 4, 3, 11, 45, 30, 500));
    log.Add(TPacketLogEvent::Received, Frame(ppLow, 0x04, false, {0x00, 0x10, 0x02, 0x33, 0x44}), At(2018, 12, 24, 9, 5, 0, 0));
    log.Add(TPacketLogEvent::Received, Frame(ppLow, 0x21, false, {0xFF, 0x0A, 0x12, 0x34, 0x00, 0x01, 0x02, 0x00}),
            At(2018, 12, 24, 23, 59, 59, 999));
}

// Adds a module of Type at Address to the engine; returns it.
inline TModule *AddModule(TBrindo &engine, TModuleType type, std::uint8_t address)
{
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    module->Addresses().SetText(QString::number(address, 16).rightJustified(2, QLatin1Char('0')));
    TModule *added = module.get();
    engine.Modules().Add(module.release());
    return added;
}

// The engine of the fixture: an XRL4 at 0x01, an XWS1 at 0x04, and its log.
inline void Fill(TBrindo &engine)
{
    AddModule(engine, XRL4, 0x01);
    AddModule(engine, XWS1, 0x04);
    FillLog(engine.PacketLog());
}

} // namespace filterfixture
