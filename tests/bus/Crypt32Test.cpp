/*
 * Checks the string and stream cipher from the bottom up, then the settings that supply its pass
 * phrases. RC4 is compared with published vectors, after which the stream cipher, the 64-character
 * text coding and the stored-string functions are tested as layers on top of it. A stored string
 * passes through 8-bit bytes, Encode64, encryption under one of four pass phrases and Encode64
 * again, and decryption walks back. The pass phrases are read from installation settings shared by
 * the whole process, so tests that replace them use a fixture that puts the old ones back. The
 * last tests read and write those settings through INI files in a temporary directory.
 */
#include "bus/Crypt32.h"
#include "bus/Exception.h"
#include "bus/InstallationSettings.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace crypt32_test {
namespace {

namespace {

QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Data is taken by value and changed in place, so the caller's array stays as it was. A new cipher
// is built on each call, so the key stream starts again from its first byte.
QByteArray Rc4(const QByteArray &key, QByteArray data)
{
    TRc4 cipher(std::span(reinterpret_cast<const std::uint8_t *>(key.constData()),
                          static_cast<size_t>(key.size())));
    cipher.Apply(reinterpret_cast<std::uint8_t *>(data.data()), data.size());
    return data;
}

// Published key-stream vectors for RC4: 40-, 128- and 256-bit keys at
// several offsets.
struct TKeyStreamCase
{
    const char *key;
    // Counts the key-stream bytes that come before the 16 listed in stream.
    int offset;
    const char *stream;
};

const TKeyStreamCase KeyStreamCases[] = {
    {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
    {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
    {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
    {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
    {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
    {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
    {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
    {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 0,
     "eaa6bd25880bf93d3f5d1e4ca2611d91"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 4096,
     "f3e4c0a2e02d1d01f7f0a74618af2b48"},
};

TEST(Rc4, PublishedKeyStreams)
{
    for (const auto &c : KeyStreamCases) {
        // RC4 XORs its key stream onto the data, so enciphering zero bytes yields the key stream
        // itself. The buffer runs 16 bytes past the offset: for offset 240 it holds 256 bytes, and
        // the last 16 are compared.
        const QByteArray stream = Rc4(Hex(c.key), QByteArray(c.offset + 16, '\0'));
        EXPECT_EQ(stream.mid(c.offset).toHex(), QByteArray(c.stream)) << c.key << " at " << c.offset;
    }
}

TEST(Rc4, PublishedTexts)
{
    EXPECT_EQ(Rc4("Key", "Plaintext").toHex(), QByteArray("bbf316e8d940af0ad3"));
    EXPECT_EQ(Rc4("Wiki", "pedia").toHex(), QByteArray("1021bf0420"));
    EXPECT_EQ(Rc4("Secret", "Attack at dawn").toHex(), QByteArray("4543cb48deea40ac797757fb1333"));
}

// Cutting the data into pieces must not change the result. A cipher that started its key stream
// again on each Apply would differ from the whole from the second piece on.
TEST(Rc4, KeyStreamContinuesAcrossCalls)
{
    QByteArray data(1000, '\x5A');
    const QByteArray whole = Rc4("k", data);
    // The length is given as 1 because the literal "k" also holds a terminating zero, which must
    // not become part of the key.
    TRc4 cipher(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>("k"), 1));
    auto *bytes = reinterpret_cast<std::uint8_t *>(data.data());
    // The pieces are 1, 511 and 488 bytes, which add up to the 1000 bytes of the buffer. Each
    // pointer starts where the previous piece ended, since a gap or an overlap would shift the key
    // stream against the data.
    cipher.Apply(bytes, 1);
    cipher.Apply(bytes + 1, 511);
    cipher.Apply(bytes + 512, 488);
    EXPECT_EQ(data, whole);
}

TEST(Crypt32, StreamIsRc4UnderTheMd5OfThePassPhraseFromTheCurrentPosition)
{
    // 1300 bytes cross two block boundaries. The digest was computed with an
    // independent RC4 keyed by MD5("firmware phrase").
    QByteArray data;
    // Because 7 and 256 share no factor, the pattern runs through all 256 byte values before it
    // repeats: 3, 10, 17 and so on.
    for (int i = 0; i < 1300; ++i)
        data += static_cast<char>((i * 7 + 3) % 256);
    QByteArray source = QByteArray("HEADER") + data;
    QBuffer input(&source);
    input.open(QIODevice::ReadOnly);
    // Skips the six bytes of "HEADER". If CryptStream went back to the start of its input, the
    // result would be 1306 bytes long and the size check below would stop the test.
    input.seek(6);
    QByteArray result;
    QBuffer output(&result);
    output.open(QIODevice::WriteOnly);
    TCrypt32().CryptStream(input, output, false, "firmware phrase");
    ASSERT_EQ(result.size(), 1300);
    EXPECT_EQ(QCryptographicHash::hash(result, QCryptographicHash::Md5).toHex(),
              QByteArray("2b6f6c745aa07f3210b82f019ab4e033"));

    // Deciphering is the same operation.
    QBuffer back(&result);
    back.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer plainOut(&plain);
    plainOut.open(QIODevice::WriteOnly);
    TCrypt32().CryptStream(back, plainOut, true, "firmware phrase");
    EXPECT_EQ(plain, data);
}

// Each character carries 6 bits, so the length is the bit count divided by 6 and rounded up, with
// no padding: 1 byte gives 2 characters, 2 give 3, 3 give 4, and 4 bytes (32 bits) give 6.
TEST(Encode64, LengthsAndBitOrder)
{
    EXPECT_EQ(Encode64(""), QString());
    EXPECT_EQ(Encode64("\x01").size(), 2);
    EXPECT_EQ(Encode64("ab").size(), 3);
    EXPECT_EQ(Encode64("abc").size(), 4);
    EXPECT_EQ(Encode64("abcd").size(), 6);
    // Pins both the bit order and the alphabet. The bytes 4D 61 6E split, highest bit first, into
    // 19, 22, 5 and 46; with digits first, then capitals, then small letters, these are J, M, 5
    // and k.
    EXPECT_EQ(Encode64("Man"), QStringLiteral("JM5k"));
    // The zero byte is built with an explicit length, because a QByteArray made from a literal
    // would end at the terminator and be empty.
    EXPECT_EQ(Encode64(QByteArray(1, '\0')), QStringLiteral("00"));
    EXPECT_EQ(Encode64("\xFF\xFF\xFF"), QStringLiteral("____"));
    // The eight one-bits split into 111111, which is 63 or '_', and 11 followed by four zero bits,
    // which is 48 or 'm'.
    EXPECT_EQ(Encode64("\xFF"), QStringLiteral("_m")) << "the last group is filled with zero bits";
}

// One of the 64 characters. The terminator of the alphabet's array and any
// character that merely shares its low byte with one of them are not.
bool InAlphabet(QChar c)
{
    // The view measures the alphabet up to its terminator, so a zero character is not found. The
    // comparison uses the full 16-bit character; narrowing it to 8 bits first would turn U+0141
    // into 0x41 and accept it.
    return QLatin1StringView(Alphabet64).contains(c, Qt::CaseSensitive);
}

TEST(Encode64, AlphabetMembershipIsExact)
{
    EXPECT_TRUE(InAlphabet(u'_'));
    EXPECT_TRUE(InAlphabet(u'0'));
    EXPECT_FALSE(InAlphabet(QChar(0)));
    EXPECT_FALSE(InAlphabet(QChar(0x0141))) << "shares its low byte with 'A'";
    EXPECT_FALSE(InAlphabet(u'='));
}

// Decoding has no error result: it returns the whole bytes gathered before the first character
// outside the alphabet. Callers therefore get a shortened or empty array for damaged text.
TEST(Decode64, StopsAtTheFirstForeignCharacterAndDropsLeftoverBits)
{
    EXPECT_EQ(Decode64(u"JM5k"), QByteArray("Man"));
    EXPECT_EQ(Decode64(u"JM5k JM5k"), QByteArray("Man"));
    // Three characters hold 18 bits, which make two bytes and leave two bits to drop. The single
    // character in the next check holds only 6 bits, too few for one byte.
    EXPECT_EQ(Decode64(u"JM5"), QByteArray("Ma"));
    EXPECT_EQ(Decode64(u"J"), QByteArray());
    EXPECT_EQ(Decode64(u"JM=5k"), QByteArray("M")) << "12 bits before '=' make one byte";
    EXPECT_EQ(Decode64(u"\u00e9JM5k"), QByteArray());
}

TEST(Encode64, RoundTripsAnyBytes)
{
    // The fixed seed gives the same data on each run, so a failure can be repeated. Lengths 0 to
    // 63 cover the empty array and each possible remainder of the three-byte groups.
    QRandomGenerator random(42);
    for (int length = 0; length < 64; ++length) {
        QByteArray data(length, '\0');
        for (auto &c : data)
            c = static_cast<char>(random.bounded(256));
        const QString text = Encode64(data);
        for (const QChar c : text)
            ASSERT_TRUE(InAlphabet(c)) << static_cast<int>(c.unicode());
        // Exact equality also shows that the zero bits filling the last group do not come back as
        // an extra byte.
        EXPECT_EQ(Decode64(text), data);
    }
}

// Puts other pass phrases in place for one test and restores the run's.
class StoredStrings : public ::testing::Test
{
protected:
    void TearDown() override { SetInstallationSettings(m_saved); }
    // Initialised when the fixture is built, before the test body runs, so it holds the settings
    // as they were before the test replaced them. TearDown also runs after a fatal assertion,
    // which keeps a failing test from passing its phrases on to the next.
    TInstallationSettings m_saved = InstallationSettings();
};

TEST_F(StoredStrings, EmptyTextStaysEmpty)
{
    SetInstallationSettings(TInstallationSettings::Defaults());
    for (int key = 0; key < 4; ++key) {
        EXPECT_EQ(EncryptString(QString(), key), QString());
        EXPECT_EQ(DecryptString(QString(), key), QString());
    }
}

TEST_F(StoredStrings, GoldenTextsUnderTheDefaultPassPhrases)
{
    // Computed by an independent implementation of the whole chain; a change
    // of alphabet order, key derivation or reversal breaks stored data.
    SetInstallationSettings(TInstallationSettings::Defaults());
    // The length follows from the two Encode64 passes: 5 bytes become 7 characters, those 7 are
    // enciphered as bytes, and their 56 bits become 10 characters.
    EXPECT_EQ(EncryptString(QStringLiteral("admin"), 0), QStringLiteral("1uUYuN-72W"));
    EXPECT_EQ(EncryptString(QStringLiteral("secret-pass"), 1), QStringLiteral("rJ6kMKkOgG8uvd-3DjLN"));
    EXPECT_EQ(EncryptString(QStringLiteral("controller.local"), 2),
              QStringLiteral("ZKfplp5qXI0b8tV52qfaVpfyMSAzLG"));
    EXPECT_EQ(EncryptString(QStringLiteral("8445"), 3), QStringLiteral("xspduhQX"));
    // The check mark does not fit Latin-1, so the whole text goes in as UTF-8: 11 bytes, then 15
    // characters, then the 20 stored here.
    EXPECT_EQ(EncryptString(QStringLiteral("Élodie ✓"), 0), QStringLiteral("4cExuXbGLfWOWzdIIlCy"));
    EXPECT_EQ(DecryptString(QStringLiteral("1uUYuN-72W"), 0), QStringLiteral("admin"));
}

TEST_F(StoredStrings, RandomEightBitTextsRoundTripUnderEveryKeyOnly)
{
    SetInstallationSettings(TInstallationSettings::Defaults());
    QRandomGenerator random(7);
    for (int round = 0; round < 50; ++round) {
        QString text;
        // The length runs from 1 to 60. Zero is left out because an empty text is stored as an
        // empty text, which would fail the check that the stored form differs.
        const int length = 1 + static_cast<int>(random.bounded(60));
        // Characters stay in the range U+0000 to U+00FF, so each one fits a single Latin-1 byte,
        // control characters and zero included.
        for (int i = 0; i < length; ++i)
            text += QChar(static_cast<char16_t>(random.bounded(256)));
        for (int key = 0; key < 4; ++key) {
            const QString stored = EncryptString(text, key);
            ASSERT_NE(stored, text);
            for (const QChar c : stored)
                ASSERT_TRUE(InAlphabet(c)) << "printable: " << static_cast<int>(c.unicode());
            EXPECT_EQ(DecryptString(stored, key), text) << "key " << key;
            // Reading with the next key, 3 wrapping round to 0, must not give the text. This fails
            // if two keys share a phrase or if the key index is ignored.
            EXPECT_NE(DecryptString(stored, (key + 1) % 4), text) << "key " << key;
        }
    }
}

// Texts go into the cipher as 8-bit text wherever they can: Latin-1 when
// every character fits, UTF-8 only when one does not; bytes come back as
// UTF-8 only when they are valid multi-byte UTF-8.
TEST_F(StoredStrings, TextsTakeTheirEightBitFormInTheCipher)
{
    struct Case
    {
        const char *name;
        QString text;
        QByteArray bytes;
    };
    // The last case is the narrow one: C3 opens a two-byte UTF-8 sequence, but nothing follows it,
    // so the byte has to be read as Latin-1. In the accented case, E9 followed by a space is
    // likewise not valid UTF-8.
    const Case cases[] = {
        {"ASCII", QStringLiteral("admin"), QByteArray("admin")},
        {"accented", QString::fromUtf8("Café Noël"), QByteArray("Caf\xE9 No\xEBl")},
        {"beyond Latin-1", QString::fromUtf8("Élodie ✓"), QString::fromUtf8("Élodie ✓").toUtf8()},
        {"Latin-1 that is no UTF-8", QString::fromUtf8("Ã"), QByteArray("\xC3")},
    };
    SetInstallationSettings(TInstallationSettings::Defaults());
    // Must be the phrase of the same key index, 1, that is passed to EncryptString and
    // DecryptString below, because the expected text is built by hand from it.
    const QByteArray phrase = TInstallationSettings::Defaults().PassPhrases[1];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CipherBytes(c.text), c.bytes);
        EXPECT_EQ(CipherText(c.bytes), c.text);
        // Stored as the 8-bit form elsewhere, read back here, and the other way.
        const QString stored = Encode64(EncryptText(Encode64(c.bytes).toLatin1(), phrase));
        EXPECT_EQ(EncryptString(c.text, 1), stored);
        EXPECT_EQ(DecryptString(stored, 1), c.text);
    }
    // What earlier versions stored as UTF-8 still reads back.
    const QString older = Encode64(EncryptText(Encode64(QString::fromUtf8("Café").toUtf8()).toLatin1(), phrase));
    // Here é was stored as the two bytes C3 A9. They form valid UTF-8, so they come back as one
    // character and not as the two Latin-1 characters with those codes.
    EXPECT_EQ(DecryptString(older, 1), QString::fromUtf8("Café"));
}

TEST_F(StoredStrings, PassPhrasesComeFromTheInstallation)
{
    SetInstallationSettings(TInstallationSettings::Defaults());
    const QString user = EncryptString(QStringLiteral("admin"), 0);
    const QString password = EncryptString(QStringLiteral("admin"), 1);

    TInstallationSettings other = TInstallationSettings::Defaults();
    // Only the phrase of key 1 changes. The checks below then show both sides: texts under key 1
    // no longer match or decrypt, while key 0 gives the same result as before.
    other.PassPhrases[1] = "another installation's phrase, 40 chars.";
    SetInstallationSettings(other);
    EXPECT_NE(EncryptString(QStringLiteral("admin"), 1), password);
    EXPECT_NE(DecryptString(password, 1), QStringLiteral("admin"));
    EXPECT_EQ(EncryptString(QStringLiteral("admin"), 0), user) << "key 0 keeps its phrase";
}

// Tries the nearest index on each side of the valid range. Both directions have to raise, since
// the index selects one of the four pass phrases.
TEST_F(StoredStrings, KeyIndexOutsideZeroToThreeRaises)
{
    EXPECT_THROW(EncryptString(QStringLiteral("x"), 4), Exception);
    EXPECT_THROW(DecryptString(QStringLiteral("x"), -1), Exception);
}

// The blocks share one file and run in order, so each starts with what the earlier ones left. The
// first must come before anything is written, as it checks that an empty file gives the defaults.
TEST(InstallationSettings, ReadsTheInstallationGroupWithDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Tarnwell.conf"));
    {
        QSettings empty(file, QSettings::IniFormat);
        EXPECT_EQ(TInstallationSettings::Read(empty), TInstallationSettings::Defaults());
    }
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Installation/CipherPassPhrase2"), QStringLiteral("phrase two"));
        // The value is read as hexadecimal text in either letter case, with no prefix.
        settings.setValue(QStringLiteral("Installation/UsbVendorId"), QStringLiteral("1a2B"));
        const TInstallationSettings values = TInstallationSettings::Read(settings);
        EXPECT_EQ(values.PassPhrases[2], QByteArray("phrase two"));
        // A key missing from the file falls back on its own, without affecting the phrase that was
        // set.
        EXPECT_EQ(values.PassPhrases[0], TInstallationSettings::Defaults().PassPhrases[0]);
        EXPECT_EQ(values.UsbVendorId, 0x1A2B);
        // The maker's pages are not assumed: no address, no link.
        EXPECT_TRUE(values.DownloadPageUrl.isEmpty() && values.ProductPageUrl.isEmpty() && values.WebSiteUrl.isEmpty());
        EXPECT_TRUE(values.ManualsUrl.isEmpty());
        EXPECT_TRUE(values.OnlineGuideUrl.isEmpty()) << "no guide server is assumed";
    }
    {
        // A pass phrase takes the cipher's 8-bit form, and is written back as it was read.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Installation/CipherPassPhrase1"), QString::fromUtf8("clé à molette"));
        const TInstallationSettings values = TInstallationSettings::Read(settings);
        // é and à become the single bytes E9 and E0, so the phrase has 13 bytes; as UTF-8 it would
        // have 15 and would give a different cipher key.
        EXPECT_EQ(values.PassPhrases[1], QByteArray("cl\xE9 \xE0 molette"));
        values.Write(settings);
        EXPECT_EQ(settings.value(QStringLiteral("Installation/CipherPassPhrase1")).toString(),
                  QString::fromUtf8("clé à molette"));
    }
    // One value for each way to fail: too large for four hexadecimal digits, not hexadecimal,
    // empty, and signed. Each must give the default and not a partly parsed number.
    for (const char *bad : {"12345", "XYZ", "", "-1"}) {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Installation/UsbVendorId"), QString::fromLatin1(bad));
        EXPECT_EQ(TInstallationSettings::Read(settings).UsbVendorId,
                  TInstallationSettings::Defaults().UsbVendorId)
            << bad;
    }
    {
        TInstallationSettings values = TInstallationSettings::Defaults();
        values.PassPhrases[3] = "written and read back";
        // A value with leading zeros, to show that writing pads to four capital digits: "00AF",
        // not "af".
        values.UsbVendorId = 0x00AF;
        values.DownloadPageUrl = QStringLiteral("https://example.org/download");
        values.WebSiteUrl = QStringLiteral("https://example.org/");
        values.ManualsUrl = QStringLiteral("https://example.org/downloads/manuals.xml");
        values.OnlineGuideUrl = QStringLiteral("http://guides.example.org");
        QSettings settings(file, QSettings::IniFormat);
        values.Write(settings);
        EXPECT_EQ(settings.value(QStringLiteral("Installation/UsbVendorId")).toString(),
                  QStringLiteral("00AF"));
        EXPECT_EQ(settings.value(QStringLiteral("Installation/OnlineGuideUrl")).toString(),
                  QStringLiteral("http://guides.example.org"));
        // Compares the complete settings, so a field that takes part in the comparison has to be
        // handled by both Write and Read. The file still held values from the earlier blocks until
        // this Write.
        EXPECT_EQ(TInstallationSettings::Read(settings), values);
    }
}

TEST(InstallationSettings, KeypadMasterCodeIsFourToEightDigits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Tarnwell.conf"));
    const QString factory = TInstallationSettings::Defaults().KeypadMasterCode;
    EXPECT_EQ(factory, QStringLiteral("9486"));
    // Pairs the stored text with the code expected from it; a null pointer means the text is
    // refused and the default applies. Surrounding spaces are trimmed. "-1234" has an allowed
    // length of five characters, so it is the sign that rules it out.
    const std::pair<const char *, const char *> cases[] = {
        {"1357", "1357"}, {"12345678", "12345678"}, {" 24680 ", "24680"}, {"123", nullptr},
        {"123456789", nullptr}, {"12a4", nullptr}, {"", nullptr}, {"-1234", nullptr},
    };
    for (const auto &[stored, read] : cases) {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Installation/KeypadMasterCode"), QString::fromLatin1(stored));
        EXPECT_EQ(TInstallationSettings::Read(settings).KeypadMasterCode, read ? QString::fromLatin1(read) : factory)
            << stored;
    }
    TInstallationSettings values = TInstallationSettings::Defaults();
    values.KeypadMasterCode = QStringLiteral("55667788");
    {
        // The inner scope ends the writing QSettings before another one is opened on the same file
        // to read the code back.
        QSettings settings(file, QSettings::IniFormat);
        values.Write(settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(TInstallationSettings::Read(settings).KeypadMasterCode, QStringLiteral("55667788"));
}

TEST(InstallationSettings, ControllerPinCodeIsOneToFourDigits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Tarnwell.conf"));
    const QString factory = TInstallationSettings::Defaults().ControllerPinCode;
    EXPECT_EQ(factory, QStringLiteral("9486"));
    // The length limits differ from those of the keypad code: one digit is enough and five are too
    // many. "0" must survive as text and not be taken for a missing value, and "-1" is refused for
    // its sign, as two characters would fit.
    const std::pair<const char *, const char *> cases[] = {
        {"1357", "1357"}, {"0", "0"}, {" 42 ", "42"}, {"12345", nullptr}, {"12a4", nullptr}, {"", nullptr}, {"-1", nullptr},
    };
    for (const auto &[stored, read] : cases) {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Installation/ControllerPinCode"), QString::fromLatin1(stored));
        EXPECT_EQ(TInstallationSettings::Read(settings).ControllerPinCode, read ? QString::fromLatin1(read) : factory)
            << stored;
    }
}

} // namespace

} // namespace
} // namespace crypt32_test
