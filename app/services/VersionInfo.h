#pragma once

#include <QMap>
#include <QString>
#include <cstdint>
#include <vector>

// One translation record of a version record: language identifier, then code
// page, as the "\VarFileInfo\Translation" entry lists them.
struct TTransRec
{
    std::uint16_t Language = 0;
    std::uint16_t CodePage = 0;
};
using TTransRecArray = std::vector<TTransRec>;

// Eight upper-case hexadecimal digits, language first ("000C04E4"): the key
// of a translation's strings.
QString TranslationKey(const TTransRec &translation);

// What a program says about itself: its translations and, per translation
// (eight upper-case hexadecimal digits, language then code page, such as
// "000C04E4"), its named strings ("FileVersion", "ProductName", ...).
struct TVersionRecord
{
    TTransRecArray Translations;
    QMap<QString, QMap<QString, QString>> Strings;

    bool IsEmpty() const { return Translations.empty() && Strings.isEmpty(); }
};

// The record compiled into this program: the project's version in four parts,
// product name "Tarnwell", translation 000C04E4.
TVersionRecord ProgramVersionRecord();

// Answers the few questions the program asks about a version record: the file
// version (window caption, about box, project files), the product name and
// the language of the build (which help pages to open).
class TVersionInfo
{
public:
    // Loads Record as the version information of FileName. An empty record
    // raises "Failed to obtain version information for '<FileName>'".
    TVersionInfo(const QString &fileName, TVersionRecord record);

    void LoadFromRecord(const QString &fileName, TVersionRecord record);

    const QString &FileName() const { return m_fileName; }
    // The first translation as eight upper-case hexadecimal digits, language
    // first; empty when there is none.
    QString GetTranslation() const;
    TTransRecArray GetTranslations() const { return m_record.Translations; }
    // The string Name under the first translation; empty when missing.
    QString GetStringValue(const QString &name) const;
    QString GetFileVersion() const;
    QString GetProductName() const;
    // The first three parts of the file version ("10.3.1" for "10.3.1.0");
    // raises when it has fewer than three.
    QString GetShortVersion() const;
    // 0 English, 1 Dutch, 2 French, from the first translation's language
    // (0x0409, 0x0013, 0x000C). Raises "Could not determine program
    // language" for any other language or when there is no translation.
    int GetProgramLanguage() const;

private:
    QString m_fileName;
    TVersionRecord m_record;
};
