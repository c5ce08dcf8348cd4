/*
 * Builds the program's own version record and answers questions from a loaded one. The strings are
 * filed under a key made from a language and a code page; TranslationKey makes that key both when
 * the record is filled and when it is read, so the two agree. Lookups use the first translation
 * only.
 */
#include "app/services/VersionInfo.h"

#include "app/VersionRecord.h"
#include "bus/Exception.h"

#include <QStringList>

QString TranslationKey(const TTransRec &translation)
{
    return QStringLiteral("%1%2")
        .arg(translation.Language, 4, 16, QLatin1Char('0'))
        .arg(translation.CodePage, 4, 16, QLatin1Char('0'))
        .toUpper();
}

TVersionRecord ProgramVersionRecord()
{
    TVersionRecord record;
    record.Translations.push_back({TARNWELL_LANGUAGE_ID, TARNWELL_CODE_PAGE});
    record.Strings[TranslationKey(record.Translations.front())] = {
        {QStringLiteral("FileVersion"), QStringLiteral(TARNWELL_FILE_VERSION)},
        {QStringLiteral("ProductName"), QStringLiteral(TARNWELL_PRODUCT_NAME)},
    };
    return record;
}

TVersionInfo::TVersionInfo(const QString &fileName, TVersionRecord record)
{
    LoadFromRecord(fileName, std::move(record));
}

void TVersionInfo::LoadFromRecord(const QString &fileName, TVersionRecord record)
{
    // Tested before either field is assigned, so a failed reload keeps the earlier name and
    // record. A record with translations but no strings passes, and its lookups give empty texts.
    if (record.IsEmpty())
        throw Exception(QStringLiteral("Failed to obtain version information for '%1'").arg(fileName));
    m_fileName = fileName;
    m_record = std::move(record);
}

QString TVersionInfo::GetTranslation() const
{
    if (m_record.Translations.empty())
        return {};
    return TranslationKey(m_record.Translations.front());
}

QString TVersionInfo::GetStringValue(const QString &name) const
{
    return m_record.Strings.value(GetTranslation()).value(name);
}

QString TVersionInfo::GetFileVersion() const
{
    return GetStringValue(QStringLiteral("FileVersion"));
}

QString TVersionInfo::GetProductName() const
{
    return GetStringValue(QStringLiteral("ProductName"));
}

QString TVersionInfo::GetShortVersion() const
{
    const QString version = GetFileVersion();
    const QStringList parts = version.split(QLatin1Char('.'));
    // A missing version splits into one empty part and so raises here as well.
    if (parts.size() < 3)
        throw Exception(QStringLiteral("File version '%1' has fewer than three parts").arg(version));
    return QStringLiteral("%1.%2.%3").arg(parts[0], parts[1], parts[2]);
}

int TVersionInfo::GetProgramLanguage() const
{
    if (!m_record.Translations.empty()) {
        // The whole identifier is compared: 0x000C is accepted, while 0x040C, French with a
        // region, raises.
        switch (m_record.Translations.front().Language) {
        case 0x0409:
            return 0;
        case 0x0013:
            return 1;
        case 0x000C:
            return 2;
        default:
            break;
        }
    }
    throw Exception(QStringLiteral("Could not determine program language"));
}
