#pragma once

#include "bus/CustomBus.h"

#include <cstdint>
#include <memory>
#include <vector>

class TBrindo;

// The addresses of one scan, in sending order, without repeats.
class TScanSequence
{
public:
    // Appends unless listed already; returns the address's position.
    int Add(std::uint8_t address);
    void Clear() { m_items.clear(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    std::uint8_t GetAddress(int index) const;
    const std::vector<std::uint8_t> &Items() const { return m_items; }

private:
    std::vector<std::uint8_t> m_items;
};

// The orders in which a scan visits the addresses.
enum TScanStrategy : int {
    ssAscending = 0,   // 255 first when it is scanned, then upwards
    ssDigitsFirst = 1, // 254 and 255 first, then the addresses whose low hex digit is 0-9, then A-F
};

class TScanGenerator
{
public:
    virtual ~TScanGenerator() = default;
    virtual void GenerateAscending(TScanSequence &sequence, std::uint8_t from, std::uint8_t to);
    virtual void GenerateDigitsFirst(TScanSequence &sequence, std::uint8_t from, std::uint8_t to);
    // Any other strategy leaves the sequence as it is.
    virtual void Generate(TScanSequence &sequence, std::uint8_t from, int strategy, std::uint8_t to);
};

// Sends one type request (an RTR frame without data) to every address of a
// sequence. It never waits for answers: the next request goes out when the
// transport reports the previous one written (its sent-callback), so one
// request is in flight at a time and the transport's pacing spaces them.
class TScanner
{
public:
    explicit TScanner(TBrindo &engine);
    virtual ~TScanner();
    TScanner(const TScanner &) = delete;
    TScanner &operator=(const TScanner &) = delete;

    void Start(std::uint8_t fromAddress, std::uint8_t toAddress, int strategy);
    void Run();
    // Sends the request at Index while active; nothing while the bus is not
    // connected (the scan then stays active until stopped).
    void SendNext();
    // The sent-callback: started before the first, progress for every
    // written request, finished after the last.
    void RequestSent(TCustomBus *sender, const TPacket &packet);
    // Fires the finished event once when a scan was active.
    void Stop();

    bool GetActive() const { return m_active; }
    int GetIndex() const { return m_index; }
    const TScanSequence &Sequence() const { return m_sequence; }

    // The scan request for Address: priority low, RTR, no data.
    static TPacket MakeRequest(std::uint8_t address);

protected:
    virtual void DoScanStarted();
    virtual void DoScanProgress(std::uint8_t address, int index, int count);
    virtual void DoScanFinished();

private:
    TBrindo &m_engine;
    bool m_active = false;
    int m_index = 0;
    int m_run = 0; // counts the scans started
    TScanSequence m_sequence;
    TScanGenerator m_generator;
    // Callbacks still queued in a transport when the scanner goes.
    std::shared_ptr<TScanner *> m_self;
};
