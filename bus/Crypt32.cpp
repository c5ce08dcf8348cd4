/*
 * Enciphers short texts with RC4 and carries the result as 6-bit text. EncryptString turns the
 * text into bytes, encodes them, enciphers that encoding back to front and encodes the result
 * again; DecryptString undoes these steps in reverse order. Both take their pass phrase from the
 * installation settings by index. CryptStream does the ciphering in blocks, with a key hashed from
 * the pass phrase, and the same pass serves both directions.
 */
#include "bus/Crypt32.h"

#include "bus/Exception.h"
#include "bus/InstallationSettings.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

// Key setup: starts from the identity table and swaps its entries under control of the key, which
// repeats when shorter than 256 bytes. The index j wraps modulo 256 through its type, so it cannot
// leave the table.
TRc4::TRc4(std::span<const std::uint8_t> key)
{
    if (key.empty() || key.size() > 256)
        throw Exception(QStringLiteral("RC4 key must hold 1 to 256 bytes"));
    for (int i = 0; i < 256; ++i)
        m_state[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + m_state[i] + key[i % key.size()]);
        std::swap(m_state[i], m_state[j]);
    }
}

// Works in place. The indices and the table carry over between calls, so data fed in several
// blocks gets the same key stream as in one call; a new message needs a new TRc4.
void TRc4::Apply(std::uint8_t *data, qsizetype size)
{
    for (qsizetype n = 0; n < size; ++n) {
        m_i = static_cast<std::uint8_t>(m_i + 1);
        m_j = static_cast<std::uint8_t>(m_j + m_state[m_i]);
        std::swap(m_state[m_i], m_state[m_j]);
        data[n] ^= m_state[static_cast<std::uint8_t>(m_state[m_i] + m_state[m_j])];
    }
}

// The direction is ignored because the cipher XORs the data with a key stream: applying the same
// stream twice gives the input back.
void TCrypt32::CryptStream(QIODevice &input, QIODevice &output, bool /*decrypt*/,
                           const QByteArray &passPhrase) const
{
    // The hash yields a 16-byte key whatever the length of the pass phrase, which keeps it within
    // the limits TRc4 accepts.
    const QByteArray hash = QCryptographicHash::hash(passPhrase, QCryptographicHash::Md5);
    TRc4 cipher(std::span(reinterpret_cast<const std::uint8_t *>(hash.constData()),
                          static_cast<size_t>(hash.size())));
    char block[BlockSize];
    for (;;) {
        const qint64 count = input.read(block, BlockSize);
        if (count < 0)
            throw Exception(QStringLiteral("Could not read the stream to encipher: %1")
                                .arg(input.errorString()));
        if (count == 0)
            break;
        cipher.Apply(reinterpret_cast<std::uint8_t *>(block), count);
        if (output.write(block, count) != count)
            throw Exception(QStringLiteral("Could not write the enciphered stream: %1")
                                .arg(output.errorString()));
    }
}

// Takes the bits from the top, six at a time, and adds no padding characters. The single byte 0x41
// (01000001) gives index 16 from 010000, then the remaining 01 is filled with zeros to 010000,
// index 16 again.
QString Encode64(const QByteArray &data)
{
    QString text;
    text.reserve((data.size() * 8 + 5) / 6);
    unsigned bits = 0;
    int count = 0;
    for (const char c : data) {
        bits = (bits << 8) | static_cast<std::uint8_t>(c);
        count += 8;
        while (count >= 6) {
            count -= 6;
            text += QLatin1Char(Alphabet64[(bits >> count) & 0x3F]);
        }
        bits &= (1u << count) - 1;
    }
    if (count > 0)
        text += QLatin1Char(Alphabet64[(bits << (6 - count)) & 0x3F]);
    return text;
}

namespace {

// Character -> 6-bit value, built from the alphabet so the two cannot drift.
constexpr std::array<std::int8_t, 128> Values64 = [] {
    std::array<std::int8_t, 128> table{};
    // -1 marks a character outside the alphabet; 0 could not, being the value of the first one.
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(Alphabet64[i])] = static_cast<std::int8_t>(i);
    return table;
}();

int Value64(QChar c)
{
    const char16_t u = c.unicode();
    return u < Values64.size() ? Values64[u] : -1;
}

QByteArray Reversed(const QByteArray &bytes)
{
    QByteArray result(bytes);
    std::reverse(result.begin(), result.end());
    return result;
}

QByteArray CryptText(const QByteArray &text, const QByteArray &passPhrase, bool decrypt)
{
    // The cipher runs over the reversed text, so the first key stream byte meets the last byte.
    // Reversing the result restores the order, and deciphering repeats the same steps.
    QByteArray source = Reversed(text);
    QBuffer input(&source);
    input.open(QIODevice::ReadOnly);
    QByteArray result;
    QBuffer output(&result);
    output.open(QIODevice::WriteOnly);
    TCrypt32().CryptStream(input, output, decrypt, passPhrase);
    output.close();
    return Reversed(result);
}

const QByteArray &PassPhrase(int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= TInstallationSettings::PassPhraseCount)
        throw Exception(QStringLiteral("Cipher key index %1 is not 0 to 3").arg(keyIndex));
    return InstallationSettings().PassPhrases[keyIndex];
}

} // namespace

QByteArray Decode64(QStringView text)
{
    QByteArray data;
    data.reserve(text.size() * 6 / 8);
    unsigned bits = 0;
    int count = 0;
    for (const QChar c : text) {
        const int value = Value64(c);
        // The first character outside the alphabet ends the decoding without an error, and what
        // was decoded so far is returned. Fewer than 8 leftover bits are dropped, which discards
        // the encoder's zero fill.
        if (value < 0)
            break;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            data += static_cast<char>((bits >> count) & 0xFF);
            bits &= (1u << count) - 1;
        }
    }
    return data;
}

QByteArray EncryptText(const QByteArray &text, const QByteArray &passPhrase)
{
    return CryptText(text, passPhrase, false);
}

QByteArray DecryptText(const QByteArray &text, const QByteArray &passPhrase)
{
    return CryptText(text, passPhrase, true);
}

QByteArray CipherBytes(const QString &text)
{
    // One byte per character while all fit in Latin-1; a single character above 0xFF switches the
    // whole text to UTF-8.
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    return latin1 ? text.toLatin1() : text.toUtf8();
}

QString CipherText(const QByteArray &bytes)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uchar>(c) < 0x80; });
    if (!ascii) {
        // Nothing in the bytes tells which encoding was used, so UTF-8 is tried first and Latin-1
        // takes what fails. A lone E9 is not valid UTF-8 and comes back as é. Stateless makes a
        // sequence cut off at the end count as an error, and the other flag keeps a leading byte
        // order mark in the text.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder(bytes);
        if (!decoder.hasError())
            return text;
    }
    return QString::fromLatin1(bytes);
}

QString EncryptString(const QString &text, int keyIndex)
{
    const QByteArray &passPhrase = PassPhrase(keyIndex);
    // The inner encoding leaves one-byte characters only, so toLatin1() loses nothing.
    // DecryptString relies on both layers being there.
    return Encode64(EncryptText(Encode64(CipherBytes(text)).toLatin1(), passPhrase));
}

QString DecryptString(const QString &text, int keyIndex)
{
    const QByteArray &passPhrase = PassPhrase(keyIndex);
    return CipherText(Decode64(QString::fromLatin1(DecryptText(Decode64(text), passPhrase))));
}
