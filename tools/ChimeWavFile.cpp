/*
 * Extracts the body of the first "data" chunk of a WAV file. ReadWavSamplesFromFile opens the file
 * and passes it to ReadWavSamples, which checks the header and steps from chunk to chunk without
 * reading the bodies it skips. Failures leave as an Exception, so a returned array is complete.
 */
#include "tools/ChimeWavFile.h"

#include "bus/Exception.h"

#include <QFile>
#include <QIODevice>
#include <cstdint>

namespace {

[[noreturn]] void NotAWavFile()
{
    throw Exception(QStringLiteral("Not a WAV file"));
}

[[noreturn]] void Damaged()
{
    throw Exception(QStringLiteral("WAV file is damaged"));
}

std::uint32_t LittleEndian32(const char *bytes)
{
    // Unsigned bytes keep a value of 80 hex or more from being sign-extended; 24 08 00 00 gives
    // 0x0824, that is 2084.
    const auto *b = reinterpret_cast<const std::uint8_t *>(bytes);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

} // namespace

QByteArray ReadWavSamples(QIODevice &file, qint64 room)
{
    const qint64 end = file.size();
    char header[12];
    if (!file.seek(0) || end < 12 || file.read(header, 12) != 12)
        NotAWavFile();
    if (QByteArray(header, 4) != "RIFF" || QByteArray(header + 8, 4) != "WAVE")
        NotAWavFile();
    // The RIFF size counts from the "WAVE" on; it may not promise more than
    // the file holds.
    const qint64 riffEnd = 8 + qint64(LittleEndian32(header + 4));
    if (riffEnd > end || riffEnd < 12)
        Damaged();

    qint64 position = 12;
    // Fewer than 8 bytes cannot hold a chunk header, so such a tail ends the search.
    while (riffEnd - position >= 8) {
        char chunk[8];
        if (!file.seek(position) || file.read(chunk, 8) != 8)
            Damaged();
        // 64 bits hold the full unsigned 32-bit size, so a huge one cannot turn negative and slip
        // past the tests below.
        const qint64 size = LittleEndian32(chunk + 4);
        const qint64 bodyStart = position + 8;
        if (size > riffEnd - bodyStart)
            Damaged();
        if (QByteArray(chunk, 4) == "data") {
            if (size > room)
                throw Exception(QStringLiteral("Not enough space left on device for this sound"));
            QByteArray samples = file.read(size);
            if (samples.size() != size)
                Damaged();
            return samples;
        }
        // The next chunk starts on an even offset.
        position = bodyStart + size + (size & 1);
    }
    Damaged();
}

QByteArray ReadWavSamplesFromFile(const QString &fileName, qint64 room)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    return ReadWavSamples(file, room);
}
