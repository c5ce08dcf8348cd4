// Fuzz target of the chime's report reader. The first input byte picks what
// the chime is doing (bit 0: reading its memory, bit 1: writing two sounds),
// the second how the line cuts the rest, which is the device's byte stream.
// Whatever the bytes, the reader must not read or write outside the image,
// and the stream must leave the same image, info value and transfer state
// whether it arrives at once or cut into pieces.
#include "models/XChime.h"

#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "chime report reader: %s\n", what);
    std::abort();
}

// A chime with its 1 MiB image is costly to make: each run keeps one and
// brings it back to the same state before every input, through what the
// chime offers (the image keeps what earlier inputs put there; nothing read
// here depends on it).
struct TRun
{
    TXChime chime;
    int finished = 0;

    TRun()
    {
        chime.OnTransferFinished = [this](TXChime *) { ++finished; };
    }

    void Start(std::uint8_t mode)
    {
        // Complete any report an earlier input left open, info 0, then end
        // whatever transfer runs with a write of the bare table.
        chime.DataReceived(TMyByteArray(TXChime::BlockSize + 1, 0x12));
        chime.DataReceived({0x11, 0x00, 0x00});
        chime.Sounds().Clear();
        chime.WriteMemory();
        while (chime.IsWriting())
            chime.DataReceived({0x15});
        finished = 0;
        if (mode & 2) {
            for (int size : {70, 5}) {
                TChimeSound *sound = chime.Sounds().Add();
                sound->Data.assign(static_cast<size_t>(size), static_cast<std::uint8_t>(size));
            }
            chime.EncodeSounds();
            chime.WriteMemory();
        }
        if (mode & 1)
            chime.ReadMemory();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        return true;
    }();
    (void)quiet;
    if (size < 2)
        return 0;
    const std::uint8_t mode = data[0];
    const size_t cut = data[1] % 61 + 1;
    const TMyByteArray stream(data + 2, data + size);

    static TRun whole;
    static TRun pieces;
    whole.Start(mode);
    pieces.Start(mode);
    whole.chime.DataReceived(stream);
    for (size_t at = 0; at < stream.size(); at += cut)
        pieces.chime.DataReceived(TMyByteArray(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                               stream.begin() + static_cast<std::ptrdiff_t>(std::min(at + cut, stream.size()))));

    for (const TRun *run : {&whole, &pieces}) {
        const TTransfer &transfer = run->chime.Transfer();
        if (run->chime.Memory().GetSize() != TXChime::ImageSize)
            Fail("the image changed its size");
        if (transfer.Current < 0 || transfer.Current > TXChime::DeviceMemorySize)
            Fail("the position left the device memory");
        if (run->chime.Memory().GetByte(TXChime::DeviceMemorySize) != 0xFF)
            Fail("a byte landed past the device memory");
        if (run->finished > 1)
            Fail("one transfer finished twice");
    }
    if (whole.chime.Memory().GetMemory() != pieces.chime.Memory().GetMemory())
        Fail("the image depends on how the line cut the bytes");
    if (whole.chime.GetInfo() != pieces.chime.GetInfo() || whole.finished != pieces.finished ||
        whole.chime.Transfer().Current != pieces.chime.Transfer().Current ||
        whole.chime.Transfer().Active != pieces.chime.Transfer().Active)
        Fail("the state depends on how the line cut the bytes");
    return 0;
}
