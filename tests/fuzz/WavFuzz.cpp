// Fuzz target of the chime tool's WAV reader: any bytes as a file, with a
// room that the first byte picks. The reader either refuses the file or
// gives samples that lie inside it and fit the room.
#include "tools/ChimeWavFile.h"

#include "bus/Exception.h"

#include <QBuffer>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qint64 room = size > 0 && (data[0] & 1) ? 64 : 1048576;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        const QByteArray samples = ReadWavSamples(buffer, room);
        if (samples.size() > bytes.size() - 20 || samples.size() > room) {
            std::fprintf(stderr, "wav reader: %lld samples from %lld bytes\n", static_cast<long long>(samples.size()),
                         static_cast<long long>(bytes.size()));
            std::abort();
        }
        if (!bytes.contains(samples)) {
            std::fprintf(stderr, "wav reader: samples not taken from the file\n");
            std::abort();
        }
    } catch (const Exception &) {
    }
    return 0;
}
