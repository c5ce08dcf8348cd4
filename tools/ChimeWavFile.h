#pragma once

// The sample data of a WAV file for the chime, which stores the raw "data"
// chunk. The file is read chunk by chunk ("RIFF" + size + "WAVE", then
// chunks of a four-letter id, a 32-bit little-endian size and that many
// bytes, padded to an even length); every size is checked against the bytes
// left in the file before anything is read, and the data chunk against the
// room the chime has left, so a damaged or hostile file never leads to a
// large allocation or a read past its end.

#include <QByteArray>
#include <QString>

class QIODevice;

// Raises an Exception "Not a WAV file" when File does not start like one,
// "WAV file is damaged" when a chunk runs past the end or there is no data
// chunk, and "Not enough space left on device for this sound" when the
// samples are more than Room bytes. File must be open for reading.
QByteArray ReadWavSamples(QIODevice &file, qint64 room);
// The same for the file named FileName.
QByteArray ReadWavSamplesFromFile(const QString &fileName, qint64 room);
