// Backups and packet-log files, in the per-user data folders of Qt's test mode.

#include "ProjectTesting.h"

#include "bus/PacketLog.h"

#include <QDir>

namespace project_files_test {
namespace {

namespace {

// Each test starts with fresh temporary settings and without the two folders, because both lie in
// per-user data that outlives a single test: a file left by an earlier one would show up in the
// listings compared here. Tests plant files by name, let the project save or log, then compare the
// whole folder listing.
class ProjectFilesTest : public ProjectTest
{
protected:
    ProjectFilesTest()
    {
        settings.Start();
        QDir(BackupsFolder()).removeRecursively();
        QDir(PacketLogsFolder()).removeRecursively();
        backups = QDir(BackupsFolder());
        logs = QDir(PacketLogsFolder());
    }

    // Directories and hidden entries are listed too, so a leftover of an unexpected kind fails the
    // comparison, and logs of a project without a file name, which begin with a dot, are seen on
    // systems that hide such files. The sort is plain text order, so expected lists have to be
    // sorted the same way.
    static QStringList Names(const QDir &folder)
    {
        QStringList names = folder.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    void Touch(const QDir &folder, const QString &name) { WriteFile(folder.filePath(name), "old"); }

    TTemporarySettings settings;
    QDir backups;
    QDir logs;
};

// Gives the names in text order to match Names(): Backups({9, 10}) yields Maison.10.tnp before
// Maison.9.tnp. The extra names are sorted in among the revisions.
QStringList Backups(std::initializer_list<int> revisions, QStringList extra = {})
{
    for (int r : revisions)
        extra << QStringLiteral("Maison.%1.tnp").arg(r);
    extra.sort();
    return extra;
}

// The after list is the complete content of the folder, strays included, so a file removed by
// mistake shows as well as one that should have gone.
struct TBackupCase
{
    const char *name;
    QStringList before;
    int limit;
    QStringList after;
    friend void PrintTo(const TBackupCase &c, std::ostream *os) { *os << c.name; }
};

class ProjectBackupTest : public ProjectFilesTest, public ::testing::WithParamInterface<TBackupCase>
{
};

// Near misses of the pattern Maison.number.tnp: a word for the number, an extra part, a further
// suffix, a longer base name and an empty number. This list must stay above BackupCases, which
// copies it during static initialisation, and that runs in order of definition.
const QStringList Strays = {QStringLiteral("Maison.old.tnp"), QStringLiteral("Maison.neuf.1.tnp"),
                            QStringLiteral("Maison.7.tnp.bak"), QStringLiteral("Maisonette.9.tnp"), QStringLiteral("Maison..tnp")};

// The new number is one above the highest present, whatever the gaps: 2 and 40 give 41. The limit
// counts the new backup, so 1 to 5 with a limit of 2 leaves 5 and 6, and a limit of zero or less
// still leaves the new one. EightToTwelve would fail if numbers were compared as text, since 10
// sorts before 8. The strays neither count towards the limit nor raise the number: 7 and 9 in
// their names still lead to 4.
const TBackupCase BackupCases[] = {
    {"First", {}, 5, Backups({1})},
    {"OneToFive", Backups({1, 2, 3, 4, 5}), 5, Backups({2, 3, 4, 5, 6})},
    {"EightToTwelve", Backups({8, 9, 10, 11, 12}), 5, Backups({9, 10, 11, 12, 13})},
    {"LimitLowered", Backups({1, 2, 3, 4, 5}), 2, Backups({5, 6})},
    {"LimitZero", Backups({1, 2, 3, 4, 5}), 0, Backups({6})},
    {"LimitNegative", Backups({3}), -1, Backups({4})},
    {"Gap", Backups({2, 40}), 5, Backups({2, 40, 41})},
    {"StraysLeftAlone", Backups({1, 2, 3}, Strays), 3, Backups({2, 3, 4}, Strays)},
};

} // namespace

TEST_P(ProjectBackupTest, NumbersAndPrunes)
{
    for (const QString &name : GetParam().before)
        Touch(backups, name);
    settings.Settings().SetMaxNumberBackupRevisions(GetParam().limit);
    TProject project;
    project.SetFileName(Path(QStringLiteral("Maison.tnp")));
    FillFixture(project);
    // The project file has to exist before the backup is made, as the last check compares the two.
    ASSERT_TRUE(project.SaveToFile());
    EXPECT_TRUE(project.SaveBackup());
    EXPECT_EQ(Names(backups), GetParam().after);
    EXPECT_EQ(project.GetFileName(), Path(QStringLiteral("Maison.tnp")));
    // The backup is the project file, but for the date of the save.
    QStringList revisions = GetParam().after.filter(QRegularExpression(QStringLiteral("^Maison\\.\\d+\\.tnp$")));
    // Text order would put Maison.9.tnp last in the EightToTwelve case, though 13 is the newest,
    // so the middle part is compared as a number. The filter above has already dropped the strays,
    // of which Maison.7.tnp.bak would otherwise sort last with its 7.
    std::sort(revisions.begin(), revisions.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char('.'), 1, 1).toInt() < b.section(QLatin1Char('.'), 1, 1).toInt();
    });
    EXPECT_EQ(Masked(ReadFile(backups.filePath(revisions.last()))), Masked(ReadFile(project.GetFileName())));
}

INSTANTIATE_TEST_SUITE_P(Revisions, ProjectBackupTest, ::testing::ValuesIn(BackupCases),
                         [](const ::testing::TestParamInfo<TBackupCase> &info) { return std::string(info.param.name); });

TEST_F(ProjectFilesTest, AFailedBackupKeepsTheOldOnesAndTheFileName)
{
    for (const QString &name : Backups({1, 2, 3, 4, 5}))
        Touch(backups, name);
    TProject project;
    project.SetFileName(Path(QStringLiteral("Maison.tnp")));
    FillFixture(project);
    TStandInModule::ExhaustMemory = true;
    EXPECT_THROW(project.SaveBackup(), std::bad_alloc);
    TStandInModule::ExhaustMemory = false;
    EXPECT_EQ(project.GetFileName(), Path(QStringLiteral("Maison.tnp")));
    // No sixth file has appeared and the first is still there: old revisions may go only once the
    // new one has been written.
    EXPECT_EQ(Names(backups), Backups({1, 2, 3, 4, 5}));
    // Later saves go to the project file.
    EXPECT_TRUE(project.SaveToFile());
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Maison.tnp"))));
}

TEST_F(ProjectFilesTest, ABackupThatCannotBeWrittenLeavesTheSavedProjectUnmodified)
{
    TProject project;
    OpenSavedFixture(project, QStringLiteral("Maison.tnp"));
    // A file where the backups folder belongs.
    const QString folder = QDir::cleanPath(backups.path());
    // The folder must go before a plain file can take its name. cleanPath drops a trailing slash,
    // with which the path could not name a file.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    WriteFile(folder, "not a folder");
    // Deletes the planted file on every way out, including an ASSERT that returns early. The
    // fixture's removeRecursively clears directories and would leave a plain file in place for the
    // next test.
    struct TRemove
    {
        QString path;
        ~TRemove() { QFile::remove(path); }
    } remove{folder};

    project.SetName(QStringLiteral("changed"));
    ASSERT_TRUE(project.SaveToFile());
    EXPECT_THROW(project.SaveBackup(), Exception);
    EXPECT_EQ(project.GetFileName(), Path(QStringLiteral("Maison.tnp")));
    // The save before it succeeded, so the project still matches its saved copy although the
    // backup raised. The change that follows shows that the comparison still works.
    EXPECT_FALSE(project.IsModified());
    project.SetName(QStringLiteral("changed again"));
    EXPECT_TRUE(project.IsModified());
}

TEST_F(ProjectFilesTest, LogFileBaseNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Maison.tnp.2024-03-05_14h07m09s.log", "Maison.tnp"},
        {".2024-03-05_14h07m09s.log", ""},
        {"a.b.log", "a"},
        {"notes.txt", ""},
        {"x.log", ""},
        {"abc", ""},
        {"", ""},
        {"Un.projet.tnp.2024-03-05_14h07m09s.log", "Un.projet.tnp"},
    };
    for (const auto &[name, base] : cases)
        EXPECT_EQ(LogFileBaseName(QString::fromUtf8(name)), QString::fromUtf8(base)) << name;
}

TEST_F(ProjectFilesTest, PacketLogFollowsTheOpenProject)
{
    TProject project;
    // A fixed clock makes the log's file name predictable and puts both logs of this test in the
    // same second.
    project.CurrentTime = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    project.SetFileName(Path(QStringLiteral("Maison.tnp")));
    ASSERT_TRUE(project.CreateNew());
    const QString log = logs.filePath(QStringLiteral("Maison.tnp.2024-03-05_14h07m09s.log"));
    ASSERT_EQ(Names(logs), QStringList{QFileInfo(log).fileName()});
    ASSERT_NE(project.PacketLogLink(), nullptr);

    TPacket packet;
    packet.SetAddress(0x21);
    project.PacketSent(nullptr, packet);
    project.PacketReceived(nullptr, packet);
    // Unbuffered: every line is in the file at once, and nothing else is.
    const QString lines = project.PacketLog().GetEvent(0).ToLine() + project.PacketLog().GetEvent(1).ToLine();
    EXPECT_EQ(QString::fromUtf8(ReadFile(log)), lines);

    // A second log started within the same second adds to the first.
    project.StartPacketLog();
    project.PacketSent(nullptr, packet);
    EXPECT_EQ(QString::fromUtf8(ReadFile(log)), lines + project.PacketLog().GetEvent(2).ToLine());

    EXPECT_TRUE(project.Close());
    EXPECT_EQ(project.PacketLogFile(), nullptr);
    EXPECT_EQ(project.PacketLogLink(), nullptr);
    project.PacketSent(nullptr, packet);
    // Two lines from the first log and one from the second; the packet sent after Close adds none.
    EXPECT_EQ(ReadFile(log).count('\n'), 3);
}

TEST_F(ProjectFilesTest, PacketLogThatCannotBeCreated)
{
    TProject project;
    project.CurrentTime = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    project.SetFileName(Path(QStringLiteral("Maison.tnp")));
    ASSERT_TRUE(logs.mkpath(QStringLiteral("Maison.tnp.2024-03-05_14h07m09s.log"))); // a folder stands there
    project.StartPacketLog();
    EXPECT_EQ(project.PacketLogFile(), nullptr);
    EXPECT_EQ(project.PacketLogLink(), nullptr);
    TPacket packet;
    project.PacketSent(nullptr, packet); // nothing to write to, and no fault
}

TEST_F(ProjectFilesTest, OldPacketLogsArePrunedPerProject)
{
    auto stamp = [](int day, int second) {
        return QStringLiteral("2024-03-%1_10h00m%2s.log").arg(day, 2, 10, QLatin1Char('0')).arg(second, 2, 10, QLatin1Char('0'));
    };
    // Made out of name order; the three first in name order go.
    QStringList maison;
    // The day is 1 + i % 3 and the second is i, so day 1 holds seconds 0, 3, 6 and 9. In name
    // order the first three are seconds 0, 3 and 6 of day 1, although they were not the first
    // three created.
    for (int i = 0; i < 12; ++i) {
        maison << QStringLiteral("Maison.tnp.") + stamp(1 + i % 3, i);
        Touch(logs, maison.last());
    }
    maison.sort();
    QStringList kept = maison.mid(3);
    // Four logs are below the limit, so all of them stay, even though the folder as a whole holds
    // far more than ten.
    for (int i = 0; i < 4; ++i) {
        Touch(logs, QStringLiteral("Autre.tnp.") + stamp(1, i));
        kept << QStringLiteral("Autre.tnp.") + stamp(1, i);
    }
    // Logs with an empty base form a group of their own: of eleven, seconds 0 and 1 go and nine
    // stay.
    for (int i = 0; i < 11; ++i) {
        Touch(logs, QStringLiteral(".") + stamp(2, i)); // a project without a file name
        if (i >= 2)
            kept << QStringLiteral(".") + stamp(2, i);
    }
    // Files the program did not write are never pruned.
    const QStringList foreign = {QStringLiteral("notes.txt"), QStringLiteral("a.log"), QStringLiteral("Maison.tnp.copie.log")};
    for (const QString &name : foreign)
        Touch(logs, name);
    kept << foreign;

    TProject::PrunePacketLogs();
    kept.sort();
    EXPECT_EQ(Names(logs), kept);

    // Pruning runs before a new log is made: nine old ones and the new one.
    TProject project;
    project.CurrentTime = [] { return QDateTime(QDate(2024, 3, 9), QTime(10, 0, 0)); };
    project.SetFileName(Path(QStringLiteral("Maison.tnp")));
    // Makes ten old Maison logs out of the nine kept. Starting the log then prunes the oldest,
    // maison[3] (day 1, second 9), and adds the new one, which gives ten again.
    Touch(logs, QStringLiteral("Maison.tnp.") + stamp(4, 0));
    project.StartPacketLog();
    // The filter includes the year so that Maison.tnp.copie.log is not counted.
    EXPECT_EQ(Names(logs).filter(QStringLiteral("Maison.tnp.2024")).size(), 10);
    EXPECT_FALSE(logs.exists(maison[3]));
    EXPECT_TRUE(logs.exists(maison[4]));
}

} // namespace
} // namespace project_files_test
