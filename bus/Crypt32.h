#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <span>

class QIODevice;

// The RC4 stream cipher. Enciphering and deciphering are the same operation:
// each byte is xor-ed with the next byte of the key stream, and the key
// stream simply continues from one call of Apply to the next.
class TRc4
{
public:
    // Key: 1 to 256 bytes.
    explicit TRc4(std::span<const std::uint8_t> key);

    void Apply(std::uint8_t *data, qsizetype size);

private:
    std::array<std::uint8_t, 256> m_state{};
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
};

// RC4 keyed by the MD5 hash of a pass phrase: the whole 16-byte hash is the
// key (what a crypto service derives for RC4 at its default 128-bit length).
// Used for stored credentials and for the firmware images.
class TCrypt32
{
public:
    static constexpr qint64 BlockSize = 512;

    // Runs Input from its current position to its end through the cipher, in
    // blocks of 512 bytes, into Output. Decrypt only names the direction: the
    // bytes are the same both ways. Raises when a stream fails.
    void CryptStream(QIODevice &input, QIODevice &output, bool decrypt,
                     const QByteArray &passPhrase) const;
};

// The 64 characters of the printable 6-bit encoding; the position of a
// character is its value. Digits, upper-case letters, lower-case letters, then
// '-' and '_': none of them is special in a settings key, a file name, XML or
// a URL. Texts stored under this order read back only under this order.
inline constexpr char Alphabet64[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

// The bytes as one bit string, most significant bit of the first byte first,
// cut into 6-bit groups; the last group is filled with zero bits. No padding:
// n bytes give ceil(8n / 6) characters.
QString Encode64(const QByteArray &data);

// The inverse: stops at the first character outside the alphabet; leftover
// bits (fewer than eight) at the end are dropped.
QByteArray Decode64(QStringView text);

// Byte-reverses Text, runs it through the cipher under PassPhrase and
// reverses the result again.
QByteArray EncryptText(const QByteArray &text, const QByteArray &passPhrase);
QByteArray DecryptText(const QByteArray &text, const QByteArray &passPhrase);

// The cipher works on 8-bit texts. A text goes in as Latin-1 when every
// character fits, as UTF-8 only when one does not; bytes come back as UTF-8
// when they form valid multi-byte UTF-8, as Latin-1 otherwise. Pass phrases
// take the same form.
QByteArray CipherBytes(const QString &text);
QString CipherText(const QByteArray &bytes);

// Printable enciphered form of Text under the installation's pass phrase
// KeyIndex (0 to 3): Encode64(EncryptText(Encode64(Text), pass phrase)),
// Text in its cipher form (CipherBytes), so any text round-trips. KeyIndex use:
// 0 home-controller user names, 1 their passwords, 2 the home-controller host,
// 3 its port. Another key index raises.
QString EncryptString(const QString &text, int keyIndex);

// Decode64(DecryptText(Decode64(Text), pass phrase)). A text that was not
// made by EncryptString under the same pass phrase gives meaningless or
// shorter text, never an error.
QString DecryptString(const QString &text, int keyIndex);
