#pragma once

#include "bus/CustomBus.h"
#include "bus/Packet.h"

#include <QDate>
#include <QStringList>
#include <QTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBusWrapper;
class TChannel;
class TLayers;
class TModule;
class TModules;
class TPacketLog;
class TScanner;
struct TChannelLink;
struct TModuleLink;
class TBrindo;

// Listener record of the engine; its events in this order. Sender is the
// engine. The form that creates a link registers it, unregisters it and
// frees it.
struct TProjectLink
{
    std::function<void(TBrindo *sender, TModule *module)> OnModuleChanged;
    std::function<void(TBrindo *sender, TChannel *channel)> OnChannelChanged;
    std::function<void(TBrindo *sender)> OnScanStarted;
    std::function<void(TBrindo *sender)> OnScanFinished;
    std::function<void(TBrindo *sender, std::uint8_t address, int index, int count)> OnScanProgress;
    std::function<void(TBrindo *sender, TModule *module, bool isNew)> OnModuleDetected;
    std::function<void(TBrindo *sender, bool busActive, bool bufferFull)> OnBusStatusChanged;
    std::function<void(TBrindo *sender, TModule *module)> OnModuleRemoved;
    std::function<void(TBrindo *sender)> OnPacketLogged;
};

// Monday 0 .. Sunday 6.
int DayOfWeekMondayFirst(const QDate &date);

// The bus engine: joins one bus connection to one set of modules. It owns the
// modules, the layers, the scanner, the packet log and the bus wrapper. Every
// received frame goes through it: it is logged, the bus-status commands are
// applied, module-type answers become module objects (detection), and every
// other frame goes to the module that owns the sender's address. Everything
// runs on the main thread.
class TBrindo
{
public:
    TBrindo();
    virtual ~TBrindo();
    TBrindo(const TBrindo &) = delete;
    TBrindo &operator=(const TBrindo &) = delete;

    TBusWrapper &BusWrapper() { return *m_busWrapper; }
    const TBusWrapper &BusWrapper() const { return *m_busWrapper; }
    TModules &Modules() { return *m_modules; }
    const TModules &Modules() const { return *m_modules; }
    TLayers &Layers() { return *m_layers; }
    const TLayers &Layers() const { return *m_layers; }
    TPacketLog &PacketLog() { return *m_packetLog; }
    const TPacketLog &PacketLog() const { return *m_packetLog; }
    TScanner &Scanner() { return *m_scanner; }

    QStringList &Log() { return m_log; }
    void AddLog(const QString &line) { m_log.append(line); }

    // Module-type answers of unknown modules add them to the project.
    bool GetAutoDetect() const { return m_autoDetect; }
    void SetAutoDetect(bool value) { m_autoDetect = value; }
    // Frames from address 0xFF reach the modules.
    bool GetAllow255Packets() const { return m_allow255Packets; }
    void SetAllow255Packets(bool value) { m_allow255Packets = value; }
    bool GetBusActive() const { return m_busActive; }
    bool GetBufferFull() const { return m_bufferFull; }

    bool GetHasUndetectedModules() const;
    bool GetHasDuplicateAddresses() const;
    bool GetHasChanges() const;
    bool GetOnline() const;

    // Memory transfer time-out of every module of the engine, in
    // milliseconds (1000); modules that join take it too.
    int GetTransferInterval() const { return m_transferInterval; }
    void SetTransferInterval(int milliseconds);

    // Listeners
    void AddProjectLink(TProjectLink *link);
    void RemoveProjectLink(TProjectLink *link);
    // Called by the module list when a module joins it: registers the
    // engine's own module link and channel link.
    virtual void AttachModule(TModule *module);
    // Called by the module list before a module leaves it: unregisters them
    // again and fires OnModuleRemoved.
    virtual void DoModuleRemoved(TModule *module);
    void DoModuleChanged(TModule *module);
    void DoChannelChanged(TChannel *channel);
    void DoScanStarted();
    void DoScanProgress(std::uint8_t address, int index, int count);
    void DoScanFinished();
    // Marks the module detected; a new one takes the held frames of its
    // addresses; then OnModuleDetected.
    virtual void DoModuleDetected(TModule *module, bool isNew);
    void DoBusStatusChanged();
    void DoPacketLogged();

    // Receive path (the own bus link's handlers).
    void PacketReceived(TCustomBus *sender, const TPacket &packet);
    void PacketSent(TCustomBus *sender, const TPacket &packet);
    void ProcessPacket(const TPacket &packet);
    void HandleModuleType(const TPacket &packet);
    void DispatchPacket(const TPacket &packet);
    void ReplayHeldPackets(TModule *module);
    void ClearHeldPackets() { m_heldPackets.clear(); }
    const std::vector<TPacket> &HeldPackets() const { return m_heldPackets; }
    void SetBusStatus(bool busActive, bool bufferFull);

    // The module object for a module-type answer of type Ordinal: the
    // factory's (nil for a type it refuses). Tests put their own models here.
    virtual std::unique_ptr<TModule> CreateDetectedModule(int ordinal);

    // Sends a frame on behalf of a module through the bus wrapper (dropped
    // while it is not connected); the caller keeps the packet.
    virtual void SendPacket(const TPacket &packet);

    // Commands
    // Real-time clock, date and daylight saving, in that order, to everybody.
    void SendDateTime(bool daylightSaving, const QTime &time, const QDate &date);
    void RequestInterfaceStatus();
    void SendModuleReplaced(const TModule &module, const TModule &replacement);
    // The same broadcast with the serial numbers given: a replacement that
    // copies the new module's serial number into the old object names the
    // old serial number it kept from before.
    void SendModuleReplaced(std::uint8_t address, int oldSerial, int newSerial);

    // Scan of FromAddress..ToAddress in the order of the address notation:
    // ascending in decimal, digits first in hexadecimal.
    void Scan(std::uint8_t fromAddress, std::uint8_t toAddress);
    void ScanAddress(std::uint8_t address) { Scan(address, address); }
    void AbortScan();

    // Addresses
    bool IsAddressInUse(int address) const;
    // The smallest free address above After up to 254; 255 when there is none.
    int NextFreeAddress(int after) const;
    // Gives the address-by-serial modules whose main address is unassigned
    // or used twice, and their sub-addresses used twice, free addresses in
    // increasing order, and tells them. False when 1..254 ran out.
    bool AssignAddresses();
    int CountFreeAddresses() const;
    int CountAddressUses(int address) const;

    // Adds to Dest a copy of every module, in list order.
    void AssignTo(TBrindo &dest) const;

private:
    template <typename Field, typename... Args>
    void FireProjectLinks(Field TProjectLink::*event, const Args &...args);
    void SendBroadcast(TPacketPriority priority, std::initializer_list<std::uint8_t> data);

    std::unique_ptr<TLayers> m_layers;
    QStringList m_log;
    std::unique_ptr<TModules> m_modules;
    std::unique_ptr<TPacketLog> m_packetLog;
    std::unique_ptr<TBusWrapper> m_busWrapper;
    std::vector<TProjectLink *> m_projectLinks;
    std::vector<TPacket> m_heldPackets;
    std::unique_ptr<TBusLink> m_busLink;
    bool m_bufferFull = false;
    bool m_busActive = true;
    std::unique_ptr<TModuleLink> m_moduleLink;
    std::unique_ptr<TChannelLink> m_channelLink;
    std::unique_ptr<TScanner> m_scanner;
    bool m_autoDetect = true;
    bool m_allow255Packets = false;
    int m_transferInterval = 1000;
};
