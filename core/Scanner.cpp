/*
 * Scans a range of bus addresses by sending a request to each, in an order chosen by strategy.
 * Start fills the sequence and Run sends the first request; after that the bus wrapper's report of
 * a written request drives the scan, as RequestSent reports progress and SendNext sends the
 * following one. Listeners are told through the engine and may start or stop a scan from inside a
 * notification, so m_run numbers the runs and is compared after such calls.
 */
#include "core/Scanner.h"

#include "bus/BusWrapper.h"
#include "bus/Exception.h"
#include "core/Brindo.h"

#include <algorithm>

// TScanSequence

int TScanSequence::Add(std::uint8_t address)
{
    // An address already listed keeps its place and its index is returned, so no address is
    // scanned twice in a run.
    const auto it = std::find(m_items.begin(), m_items.end(), address);
    if (it != m_items.end())
        return static_cast<int>(it - m_items.begin());
    m_items.push_back(address);
    return GetCount() - 1;
}

std::uint8_t TScanSequence::GetAddress(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)];
}

// TScanGenerator

void TScanGenerator::GenerateAscending(TScanSequence &sequence, std::uint8_t from, std::uint8_t to)
{
    sequence.Clear();
    int last = to;
    // Address 255 goes to the front: 1 to 255 becomes 255, 1, 2 and so on up to 254.
    if (to == 255) {
        sequence.Add(255);
        last = 254;
    }
    for (int a = from; a <= last; ++a)
        sequence.Add(static_cast<std::uint8_t>(a));
}

void TScanGenerator::GenerateDigitsFirst(TScanSequence &sequence, std::uint8_t from, std::uint8_t to)
{
    sequence.Clear();
    if (to >= 254)
        sequence.Add(254);
    if (to == 255)
        sequence.Add(255);
    // Low hex digits 0 to 9 come first, then A to F: 0x01 to 0x1F gives 0x01-0x09, 0x10-0x19,
    // 0x0A-0x0F, 0x1A-0x1F. The counter is an int because a byte could never exceed an upper bound
    // of 255.
    for (int a = from; a <= to; ++a)
        if (a < 254 && (a & 0x0F) <= 9)
            sequence.Add(static_cast<std::uint8_t>(a));
    for (int a = from; a <= to; ++a)
        if (a < 254 && (a & 0x0F) > 9)
            sequence.Add(static_cast<std::uint8_t>(a));
}

void TScanGenerator::Generate(TScanSequence &sequence, std::uint8_t from, int strategy, std::uint8_t to)
{
    switch (strategy) {
    case ssAscending:
        GenerateAscending(sequence, from, to);
        break;
    case ssDigitsFirst:
        GenerateDigitsFirst(sequence, from, to);
        break;
    // An unknown strategy leaves the sequence as it is, so Start then runs over what it already
    // held.
    default:
        break;
    }
}

// TScanner

TScanner::TScanner(TBrindo &engine) : m_engine(engine), m_self(std::make_shared<TScanner *>(this))
{
}

// Write callbacks hold only a weak reference to m_self, so one that arrives after destruction
// finds no scanner to call.
TScanner::~TScanner()
{
    *m_self = nullptr;
}

TPacket TScanner::MakeRequest(std::uint8_t address)
{
    TPacket packet;
    packet.SetPriority(ppLow);
    packet.SetAddress(address);
    packet.SetRtr(true);
    packet.SetDataSize(0);
    return packet;
}

void TScanner::Start(std::uint8_t fromAddress, std::uint8_t toAddress, int strategy)
{
    m_generator.Generate(m_sequence, fromAddress, strategy, toAddress);
    Run();
}

void TScanner::Run()
{
    m_active = true;
    m_index = 0;
    const int run = ++m_run;
    if (m_sequence.GetCount() == 0) {
        // No write will ever report back: the scan starts and ends here.
        DoScanStarted();
        // A listener may have started another scan, which this Stop would otherwise end.
        if (run == m_run)
            Stop();
        return;
    }
    SendNext();
}

void TScanner::SendNext()
{
    if (!m_active || m_index >= m_sequence.GetCount())
        return;
    const std::weak_ptr<TScanner *> self = m_self;
    m_engine.BusWrapper().SendWithCallback(MakeRequest(m_sequence.GetAddress(m_index)),
                                           [self](TCustomBus *sender, const TPacket &packet) {
                                               if (const auto alive = self.lock(); alive && *alive)
                                                   (*alive)->RequestSent(sender, packet);
                                           });
}

void TScanner::RequestSent(TCustomBus *, const TPacket &packet)
{
    // Drops reports that come after a stop or that concern an address other than the one awaited.
    if (!m_active || m_index >= m_sequence.GetCount() || packet.GetAddress() != m_sequence.GetAddress(m_index))
        return;
    const int count = m_sequence.GetCount();
    const int run = m_run;
    // The start is announced once the first request is written, not when Start is called.
    if (m_index == 0)
        DoScanStarted();
    if (run != m_run) // a listener started another scan
        return;
    DoScanProgress(m_sequence.GetAddress(m_index), m_index, count);
    if (run != m_run)
        return;
    // A listener that only stopped the scan leaves m_run unchanged; SendNext then sees m_active
    // false and sends nothing.
    ++m_index;
    if (m_index >= count)
        Stop();
    SendNext();
}

void TScanner::Stop()
{
    if (!m_active)
        return;
    // Cleared before the notification, so that a scan started by a listener stays active.
    m_active = false;
    DoScanFinished();
}

void TScanner::DoScanStarted()
{
    m_engine.DoScanStarted();
}

void TScanner::DoScanProgress(std::uint8_t address, int index, int count)
{
    m_engine.DoScanProgress(address, index, count);
}

void TScanner::DoScanFinished()
{
    m_engine.DoScanFinished();
}
