/*
 * Checks saving a module's memory to a dump file, loading it back, reading one section of an ini
 * file, and renaming modules from such a section. Each dialog is scripted: a test queues its
 * answers on TScriptedUiServices in the order the command will ask, runs the command, then
 * inspects Questions(), which keeps what was asked in that order. The address notation is shared
 * state set by TScopedDecimalAddresses, and both the default dump name and the matching of name
 * keys depend on it. Refusals are judged by the return value and by the memory or caption staying
 * as it was.
 */
#include "app/shell/MemoryCommands.h"

#include "StandInModels.h"
#include "bus/Utils.h"
#include "core/Modules.h"
#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace memory_commands_test {
namespace {

namespace {

// Copies the live memory byte by byte, so a saved result keeps its value when the module changes
// later and can serve as the "before" side of a comparison.
QByteArray Image(const TModule &m)
{
    QByteArray bytes;
    for (int i = 0; i < m.Memory().GetSize(); ++i)
        bytes.append(static_cast<char>(m.Memory().GetByte(i)));
    return bytes;
}

// Byte i becomes first + i, wrapping past 0xFF. Two fills with different starts therefore differ
// at each address: 0x10 and 0x80 are 0x70 apart everywhere.
void FillImage(TModule &m, std::uint8_t first)
{
    for (int i = 0; i < m.Memory().GetSize(); ++i)
        m.Memory().SetByte(i, static_cast<std::uint8_t>(first + i));
}

// Returns void because ASSERT_TRUE needs it. The QFile destructor closes and flushes the file, so
// the bytes are on disk before the command under test opens it.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct MemoryDumps : ::testing::Test
{
    QTemporaryDir dir;
    TStandInModule module{XRL4};
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(MemoryDumps, DefaultNameFollowsTheNotation)
{
    // 0x3A is 3 * 16 + 10 = 58, so the two notations give visibly different file names.
    module.SetMainAddress(0x3A);
    {
        TScopedDecimalAddresses hex(false);
        EXPECT_EQ(DefaultDumpFileName(module), "3A_XRL4.mod");
    }
    TScopedDecimalAddresses dec(true);
    EXPECT_EQ(DefaultDumpFileName(module), "58_XRL4.mod");
}

TEST_F(MemoryDumps, ExportThenImportGivesTheSameImage)
{
    module.SetMainAddress(0x3A);
    TScopedDecimalAddresses hex(false);
    FillImage(module, 0x10);
    const QByteArray exported = Image(module);
    TScriptedUiServices ui;
    ui.AnswerFile(Path("dump.mod"));
    ASSERT_TRUE(CreateMemoryDump(module));
    const TFileDialogRequest &save = ui.Questions().at(0).File;
    EXPECT_EQ(save.Kind, TFileDialogKind::Save);
    EXPECT_EQ(save.Title, "Sauver fichier mémoire");
    EXPECT_EQ(save.FileName, "3A_XRL4.mod");
    EXPECT_EQ(save.DefaultSuffix, "mod");
    EXPECT_TRUE(save.ConfirmOverwrite);

    // Overwrites the image after the export, so the comparison below can only hold if the import
    // really brought the old bytes back.
    FillImage(module, 0x80);
    ui.AnswerFile(Path("dump.mod")).Answer(mrYes, "compatible à 100% avec ce");
    ASSERT_TRUE(LoadMemoryDump(module));
    EXPECT_EQ(Image(module), exported);
    EXPECT_EQ(ui.Questions().at(1).File.Title, "Importer fichier de mémoire");
    EXPECT_TRUE(ui.Questions().at(1).File.FileMustExist);
}

TEST_F(MemoryDumps, RefusalsLeaveTheImage)
{
    FillImage(module, 0x20);
    const QByteArray before = Image(module);
    QByteArray undecodable(TStandInModule::Size, '\x01');
    // This file has the right size, so its refusal has to come from the content and not from the
    // length check.
    undecodable[0] = '\xEE';
    // One byte under and one byte over the size, to catch a check that is off by one or tests one
    // side only.
    WriteFile(Path("short.mod"), QByteArray(TStandInModule::Size - 1, '\x05'));
    WriteFile(Path("long.mod"), QByteArray(TStandInModule::Size + 1, '\x05'));
    WriteFile(Path("bad.mod"), undecodable);
    WriteFile(Path("good.mod"), QByteArray(TStandInModule::Size, '\x05'));

    TScriptedUiServices ui;
    // No to the warning, before anything changed.
    ui.AnswerFile(Path("good.mod")).Answer(mrNo);
    EXPECT_FALSE(LoadMemoryDump(module));
    // Cancelled dialog.
    ui.CancelFile();
    EXPECT_FALSE(LoadMemoryDump(module));
    // Each file takes three answers: the file name, Yes to the warning, and OK to the error box.
    // The first image check also covers the two refusals above.
    for (const char *name : {"short.mod", "long.mod", "bad.mod"}) {
        SCOPED_TRACE(name);
        ui.AnswerFile(Path(name)).Answer(mrYes).Answer(mrOk);
        EXPECT_FALSE(LoadMemoryDump(module));
        EXPECT_EQ(Image(module), before);
        EXPECT_EQ(ui.Questions().back().Message.Icon, TMessageIcon::Error);
    }
    // Refers to bad.mod, which must therefore stay last in the list.
    EXPECT_EQ(ui.Questions().back().Message.Text, "bad data");
}

TEST(IniSection, ReadsAsTheOlderProgram)
{
    // Covers a section name and keys in other case, spaces around the equals sign, single-byte
    // accents, a second equals sign inside a value, a comment line, a repeated key and a following
    // section.
    const QByteArray data = "[General]\r\n3a=Other\r\n[MODULES]\r\n3a = Salon, porte \xE9tag\xE8re\r\n"
                            "10=Cuisine=Nord\r\n; comment\r\n3A=second\r\n[Next]\r\n11=x\r\n";
    const QHash<QString, QString> values = ReadIniSection(data, QStringLiteral("Modules"));
    // Two entries remain, 3a and 10: the later 3A counts as a repeat of 3a and the first value
    // wins.
    EXPECT_EQ(values.size(), 2);
    EXPECT_EQ(values.value("3a"), QString::fromUtf8("Salon, porte étagère"));
    EXPECT_EQ(values.value("10"), "Cuisine=Nord");
    // UTF-8 text stays UTF-8.
    EXPECT_EQ(ReadIniSection("[Modules]\n1=Entr\xC3\xA9\x65\n", "modules").value("1"), QString::fromUtf8("Entrée"));
}

TEST(ImportNames, MatchesKeysInTheNotationInUse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.tp");
    WriteFile(path, "[Modules]\r\n58=Salon, \xE9tage\r\n3a=Cuisine\r\n0B=Garage\r\n");

    struct Case
    {
        bool Decimal;
        QStringList Captions; // for the modules at 0x3A, 0x0B, 0x40
        int Count;
    };
    // In decimal, 0x3A looks up 58 and is found, while 0x0B looks up 11 and is not: one name. In
    // hexadecimal, 3a and 0B both match and 58 belongs to no module here: two names. 0x40 never
    // matches.
    const Case cases[] = {
        {true, {QString::fromUtf8("Salon, étage"), "b", "c"}, 1},
        {false, {"Cuisine", "Garage", "c"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Decimal);
        TScopedDecimalAddresses notation(c.Decimal);
        TModules modules(nullptr, true);
        const std::uint8_t addresses[] = {0x3A, 0x0B, 0x40};
        // Each renamed module is notified (a live-control window shows its
        // name), with its new name; the others are not.
        QStringList notified;
        TModuleLink link;
        link.OnChange = [&notified](TModule *sender) { notified << sender->GetCaption(); };
        for (std::uint8_t address : addresses) {
            auto *m = new TStandInModule(XRL4);
            m->SetMainAddress(address);
            m->SetCaption(address == 0x3A ? "a" : address == 0x0B ? "b" : "c");
            modules.Add(m);
            // Linked after the first SetCaption, so only renames made by the import are recorded.
            m->AddLink(&link);
        }
        TScriptedUiServices ui;
        ui.AnswerFile(path).Acknowledge(QString::fromUtf8("a correctement importé %1 noms").arg(c.Count));
        EXPECT_EQ(ImportModuleNames(modules), c.Count);
        QStringList captions;
        for (std::uint8_t address : addresses)
            captions << modules.FindByAddress(address)->GetCaption();
        EXPECT_EQ(captions, c.Captions);
        // Taking the first Count captions works because the renamed modules come first in each
        // case. Both lists are sorted since the order of notification is not part of the check.
        QStringList renamed = c.Captions.mid(0, c.Count);
        renamed.sort();
        notified.sort();
        EXPECT_EQ(notified, renamed);
        // The link is destroyed before the module list, being declared after it, so it is detached
        // while both still exist.
        for (TModule *m : modules)
            m->RemoveLink(&link);
        EXPECT_EQ(ui.Questions().front().File.DefaultSuffix, "tp");
    }

    // No match: the error, nothing changed.
    TScopedDecimalAddresses dec(true);
    TModules modules(nullptr, true);
    auto *m = new TStandInModule(XRL4);
    // 0x20 is 32 in decimal, a key the file does not have.
    m->SetMainAddress(0x20);
    m->SetCaption("keep");
    modules.Add(m);
    TScriptedUiServices ui;
    ui.AnswerFile(path).Acknowledge("Ce fichier ne contient aucun nom de module valide.");
    EXPECT_EQ(ImportModuleNames(modules), 0);
    EXPECT_EQ(m->GetCaption(), "keep");
    EXPECT_EQ(ui.Questions().back().Message.Icon, TMessageIcon::Error);
}

// The main window's initiator action view lets go of the module's actions
// just before the image changes, and only then.
TEST_F(MemoryDumps, ActionViewIsClearedOnlyWhenTheImageChanges)
{
    WriteFile(Path("good.mod"), QByteArray(TStandInModule::Size, '\x05'));
    WriteFile(Path("short.mod"), QByteArray(TStandInModule::Size - 1, '\x05'));
    QByteArray seen;
    int cleared = 0;
    // Saves the image at the moment of the call, which lets the test tell a call made before the
    // change from one made after it.
    const auto count = [&] {
        ++cleared;
        seen = Image(module);
    };
    FillImage(module, 0x20);
    const QByteArray before = Image(module);

    TScriptedUiServices ui;
    ui.AnswerFile(Path("good.mod")).Answer(mrNo);
    EXPECT_FALSE(LoadMemoryDump(module, count));
    ui.CancelFile();
    EXPECT_FALSE(LoadMemoryDump(module, count));
    // The warning is accepted here, yet the wrong size must still be found before the callback
    // runs.
    ui.AnswerFile(Path("short.mod")).Answer(mrYes).Answer(mrOk);
    EXPECT_FALSE(LoadMemoryDump(module, count));
    EXPECT_EQ(cleared, 0);

    ui.AnswerFile(Path("good.mod")).Answer(mrYes);
    ASSERT_TRUE(LoadMemoryDump(module, count));
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(seen, before) << "cleared before the image changed";
    EXPECT_EQ(Image(module), QByteArray(TStandInModule::Size, '\x05'));
}

} // namespace
} // namespace memory_commands_test
