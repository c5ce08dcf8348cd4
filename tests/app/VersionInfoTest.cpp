/*
 * Builds version records in memory and checks what TVersionInfo reads from them: the translation
 * key, the strings stored under it, the short version and the program language. The program's own
 * record is tested first, then made-up records that vary the language, lack a translation or hold
 * nothing.
 */
#include "app/services/VersionInfo.h"

#include "support/ExceptionText.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace version_info_test {
namespace {

namespace {

TVersionRecord Record(std::uint16_t language, std::uint16_t codePage, const QString &fileVersion)
{
    TVersionRecord record;
    record.Translations.push_back({language, codePage});
    // Strings are filed under the key of their translation, language first and then code page as
    // eight hex digits: 0x0013 with 0x04E4 gives "001304E4".
    record.Strings[TranslationKey(record.Translations.front())] = {{QStringLiteral("FileVersion"), fileVersion},
                                   {QStringLiteral("ProductName"), QStringLiteral("Other")}};
    return record;
}

} // namespace

TEST(VersionInfo, TheProgramsOwnRecord)
{
    const TVersionInfo info(QStringLiteral("/opt/tarnwell/tarnwell"), ProgramVersionRecord());
    EXPECT_EQ(info.GetTranslation(), QStringLiteral("000C04E4"));
    EXPECT_EQ(info.GetProductName(), QStringLiteral("Tarnwell"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(info.GetFileVersion()).hasMatch())
        << info.GetFileVersion().toStdString();
    EXPECT_TRUE(info.GetFileVersion().startsWith(info.GetShortVersion() + QLatin1Char('.')));
    EXPECT_EQ(info.GetProgramLanguage(), 2);
    ASSERT_EQ(info.GetTranslations().size(), 1u);
    EXPECT_EQ(info.GetTranslations()[0].CodePage, 0x04E4);
}

TEST(VersionInfo, ProgramLanguageFromTheWholeLanguageIdentifier)
{
    // Only complete identifiers count. 0x0413 shares its primary language bits with 0x0013, yet
    // the first raises and the second gives 1.
    const struct
    {
        std::uint16_t Language;
        int Expected; // -1: raises
    } cases[] = {{0x000C, 2}, {0x0013, 1}, {0x0409, 0}, {0x0413, -1}, {0x040C, -1}, {0x0009, -1}};
    for (const auto &c : cases) {
        const TVersionInfo info(QStringLiteral("x"), Record(c.Language, 0x04E4, QStringLiteral("1.2.3.4")));
        if (c.Expected >= 0)
            EXPECT_EQ(info.GetProgramLanguage(), c.Expected) << std::hex << c.Language;
        else
            EXPECT_EQ(ExceptionText([&] { info.GetProgramLanguage(); }), QStringLiteral("Could not determine program language"))
                << std::hex << c.Language;
    }

    TVersionRecord noTranslation;
    noTranslation.Strings[QStringLiteral("000C04E4")] = {{QStringLiteral("FileVersion"), QStringLiteral("1.0.0.0")}};
    const TVersionInfo info(QStringLiteral("x"), noTranslation);
    EXPECT_EQ(info.GetTranslation(), QString());
    EXPECT_EQ(info.GetFileVersion(), QString()) << "strings are looked up under the first translation only";
    EXPECT_EQ(ExceptionText([&] { info.GetProgramLanguage(); }), QStringLiteral("Could not determine program language"));
}

TEST(VersionInfo, StringsShortVersionAndReloading)
{
    TVersionInfo info(QStringLiteral("a"), Record(0x0013, 0x04E4, QStringLiteral("10.3.1.0")));
    EXPECT_EQ(info.GetTranslation(), QStringLiteral("001304E4"));
    EXPECT_EQ(info.GetShortVersion(), QStringLiteral("10.3.1"));
    EXPECT_EQ(info.GetStringValue(QStringLiteral("CompanyName")), QString());

    // Loading again has to replace name, translation and strings together, leaving nothing of the
    // first record.
    info.LoadFromRecord(QStringLiteral("b"), Record(0x0409, 0x04B0, QStringLiteral("2.0")));
    EXPECT_EQ(info.FileName(), QStringLiteral("b"));
    EXPECT_EQ(info.GetTranslation(), QStringLiteral("040904B0"));
    EXPECT_EQ(info.GetProgramLanguage(), 0);
    EXPECT_THROW(info.GetShortVersion(), Exception);

    // An empty record is refused by the constructor itself, and the message names the file.
    EXPECT_EQ(ExceptionText([] { TVersionInfo(QStringLiteral("/bin/none"), TVersionRecord{}); }),
              QStringLiteral("Failed to obtain version information for '/bin/none'"));
}

} // namespace
} // namespace version_info_test
