/*
 * Checks the application settings from both sides: values set through the settings object are
 * looked up in the raw store, and values written raw are read through the getters.
 * TTemporarySettings supplies the store file and a test keyring, and its Start() makes the
 * settings object, which also moves credentials of older stores on its way up. Anything a start
 * should find, such as old credentials or a keyring that refuses, must therefore be set up before
 * Start(). A reference taken from Start() must not be used after the next one. The credential
 * tests follow passwords between the store and the keyring and search the file's bytes for traces.
 */
#include "app/services/Settings.h"

#include "bus/Crypt32.h"
#include "bus/Utils.h"
#include "core/Enums.h"
#include "support/ExceptionText.h"
#include "support/TemporarySettings.h"

#include <QDir>
#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace settings_test {
namespace {

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so a test that relies
// on real content has to check for that itself.
QByteArray FileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes raw values into the store, as an older version or another tool would.
void WriteRaw(TTemporarySettings &store, const QList<std::pair<QString, QVariant>> &values)
{
    auto raw = store.Raw();
    for (const auto &[name, value] : values)
        raw->setValue(name, value);
    // Writes the values out now, so that a later look at the file's bytes or a new settings object
    // finds them.
    raw->sync();
}

// Ties the name of a stored value to the getter that should read it. A getter that looks under
// another name would miss the wrong values written under Name, though it might still return the
// right default.
struct TDefaultCase
{
    const char *Name;
    std::function<QVariant(TApplicationSettings &)> Read;
    // Its type counts too: a text default is tested with a stored list, the others with a word and
    // a number that is too large.
    QVariant Default;
};

// The rows cover plain getters as well as indexed ones such as GetHistoryItem, each wrapped to
// give a QVariant for one common comparison. ConnectionMethod is cast to int so that it compares
// with a plain 0.
const std::vector<TDefaultCase> &DefaultCases()
{
    // Built once, on the first call; the ProjectPath row keeps the documents folder as it was
    // found then.
    static const std::vector<TDefaultCase> cases = {
        {"TcpHost", [](auto &s) { return QVariant(s.GetTcpHost()); }, QStringLiteral("127.0.0.1")},
        {"TcpPort", [](auto &s) { return QVariant(s.GetTcpPort()); }, 8445},
        {"DomaryHost", [](auto &s) { return QVariant(s.GetDomaryHost()); }, QStringLiteral("127.0.0.1")},
        {"DomaryPort", [](auto &s) { return QVariant(s.GetDomaryPort()); }, 8445},
        {"RememberCredentials", [](auto &s) { return QVariant(s.GetRememberCredentials()); }, true},
        {"ConnectionMethod", [](auto &s) { return QVariant(int(s.GetConnectionMethod())); }, 0},
        {"DecimalAddresses", [](auto &s) { return QVariant(s.GetDecimalAddresses()); }, false},
        {"ShowAddressWarning", [](auto &s) { return QVariant(s.GetShowAddressWarning()); }, true},
        {"ShowModuleNames", [](auto &s) { return QVariant(s.GetShowModuleNames()); }, false},
        {"ShowCategories", [](auto &s) { return QVariant(s.GetShowCategories()); }, true},
        {"History00", [](auto &s) { return QVariant(s.GetHistoryItem(0)); }, QString()},
        {"History04", [](auto &s) { return QVariant(s.GetHistoryItem(4)); }, QString()},
        {"OnlyWriteChanges", [](auto &s) { return QVariant(s.GetOnlyWriteChanges()); }, false},
        {"AdvancedUser", [](auto &s) { return QVariant(s.GetAdvancedUser()); }, false},
        {"ModuleCategory", [](auto &s) { return QVariant(s.GetModuleCategory()); }, 0},
        {"NavigationTreeWidth", [](auto &s) { return QVariant(s.GetNavigationTreeWidth()); }, 500},
        {"UseBlindSunriseSunsetOptions", [](auto &s) { return QVariant(s.GetUseBlindSunriseSunsetOptions()); }, false},
        {"ShowCompleteDataPacket", [](auto &s) { return QVariant(s.GetShowCompleteDataPacket()); }, false},
        {"ShowHintMarkers", [](auto &s) { return QVariant(s.GetShowHintMarkers()); }, true},
        {"AutomaticallyConnectUSB", [](auto &s) { return QVariant(s.GetAutomaticallyConnectUSB()); }, true},
        {"DaylightSummerTimeClockSync", [](auto &s) { return QVariant(s.GetDaylightSummerTimeClockSync()); }, true},
        {"HasShownMemoryMapDifferencesPopup",
         [](auto &s) { return QVariant(s.GetHasShownMemoryMapDifferencesPopup()); }, false},
        {"AutoBackup", [](auto &s) { return QVariant(s.GetAutoBackup()); }, true},
        {"MaxNumberBackupRevisions", [](auto &s) { return QVariant(s.GetMaxNumberBackupRevisions()); }, 5},
        {"HasShownIntroScreen", [](auto &s) { return QVariant(s.GetHasShownIntroScreen()); }, false},
        {"ProjectPath", [](auto &s) { return QVariant(s.GetProjectPath()); }, GetMyDocumentsFolder()},
    };
    return cases;
}

} // namespace

TEST(Settings, FreshStoreHoldsTheEncipheredDefaultUserAndTheMigratedMark)
{
    TTemporarySettings store;
    TApplicationSettings &settings = store.Start();

    auto raw = store.Raw();
    // User names are enciphered with 0 as second argument and passwords with 1 throughout these
    // tests. Comparing with a fresh EncryptString works because the same input gives the same
    // text.
    EXPECT_EQ(raw->value("DomaryUsername").toString(), EncryptString(QStringLiteral("admin"), 0));
    EXPECT_EQ(raw->value("EncryptedCredentials").toString(), QStringLiteral("1"));
    EXPECT_EQ(settings.GetDomaryUsername(), QStringLiteral("admin"));
    EXPECT_TRUE(settings.GetEncryptedCredentials());
    // The default user name is only a preset for the login; it does not create an entry among the
    // saved credentials.
    EXPECT_TRUE(settings.GetCredentialUserNames().isEmpty());
}

TEST(Settings, EveryValueReadsItsDefaultWhenMissingOrOfTheWrongType)
{
    TTemporarySettings store;
    TApplicationSettings &settings = store.Start();
    // This pass must come before the raw writes below, while the values are still missing from the
    // store.
    for (const TDefaultCase &c : DefaultCases())
        EXPECT_EQ(c.Read(settings), c.Default) << c.Name << " (missing)";

    // Texts where numbers belong, numbers beyond 32 bits, a list where a text
    // belongs: all read their defaults.
    for (const TDefaultCase &c : DefaultCases()) {
        // "yes" is a sharp case for the switches: Qt's own toBool turns it into true, so a plain
        // conversion would give the wrong answer for a switch such as DecimalAddresses, whose
        // default is false.
        const bool isText = c.Default.typeId() == QMetaType::QString;
        WriteRaw(store, {{QString::fromLatin1(c.Name),
                          isText ? QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                                 : QVariant(QStringLiteral("yes"))}});
        EXPECT_EQ(c.Read(settings), c.Default) << c.Name << " (wrong type)";
        // 99999999999 is a well-formed number but lies above 2147483647, the largest 32-bit int,
        // so it must be refused for its range and not for its form. Text values have no such case.
        if (!isText) {
            WriteRaw(store, {{QString::fromLatin1(c.Name), QStringLiteral("99999999999")}});
            EXPECT_EQ(c.Read(settings), c.Default) << c.Name << " (out of range)";
        }
    }
}

TEST(Settings, SpecialReads)
{
    TTemporarySettings store;
    TApplicationSettings &settings = store.Start();
    // These values have a readable type but no usable content. A width of 0 and an empty path
    // count as not set and give 500 and the documents folder; connection method 7 matches no known
    // method and falls back to cnDirectCable.
    WriteRaw(store, {{"NavigationTreeWidth", 0}, {"ProjectPath", QString()}, {"ConnectionMethod", 7}});
    EXPECT_EQ(settings.GetNavigationTreeWidth(), 500);
    EXPECT_EQ(settings.GetProjectPath(), GetMyDocumentsFolder());
    EXPECT_EQ(settings.GetConnectionMethod(), cnDirectCable);

    // The counterpart with usable values. Method 6 is still accepted, so the limit lies between 6
    // and 7.
    WriteRaw(store, {{"NavigationTreeWidth", 321}, {"ProjectPath", QStringLiteral("/projects/house")},
                     {"ConnectionMethod", 6}});
    EXPECT_EQ(settings.GetNavigationTreeWidth(), 321);
    EXPECT_EQ(settings.GetProjectPath(), QStringLiteral("/projects/house"));
    EXPECT_EQ(settings.GetConnectionMethod(), cnDirectCableXGW3);
}

TEST(Settings, BooleansAreStoredAsZeroAndOneAndAnyNonZeroReadsTrue)
{
    TTemporarySettings store;
    TApplicationSettings &settings = store.Start();
    // ShowUnreleasedModules is set through Debug(), yet it is expected in the same store and in
    // the same form as the others.
    const std::vector<std::pair<const char *, std::function<void(bool)>>> setters = {
        {"DecimalAddresses", [&](bool v) { settings.SetDecimalAddresses(v); }},
        {"ShowHintMarkers", [&](bool v) { settings.SetShowHintMarkers(v); }},
        {"AutoBackup", [&](bool v) { settings.SetAutoBackup(v); }},
        {"RememberCredentials", [&](bool v) { settings.SetRememberCredentials(v); }},
        {"HasShownIntroScreen", [&](bool v) { settings.SetHasShownIntroScreen(v); }},
        {"ShowUnreleasedModules", [&](bool v) { settings.Debug().SetShowUnreleasedModules(v); }},
    };
    // True is written before false, so the "0" found afterwards must have replaced a stored "1"
    // and cannot be a leftover.
    for (const auto &[name, set] : setters) {
        set(true);
        EXPECT_EQ(store.Raw()->value(name).toString(), QStringLiteral("1")) << name;
        set(false);
        EXPECT_EQ(store.Raw()->value(name).toString(), QStringLiteral("0")) << name;
    }
    // ShowModuleNames is false by default, so true can only come from the stored text. -1 shows
    // that the rule is "not zero", not "greater than zero".
    for (const char *text : {"7", "-1", "1"}) {
        WriteRaw(store, {{"ShowModuleNames", QString::fromLatin1(text)}});
        EXPECT_TRUE(settings.GetShowModuleNames()) << text;
    }
    // ShowHintMarkers is true by default, so reading false proves that the stored 0 was used and
    // not taken for a missing value.
    WriteRaw(store, {{"ShowHintMarkers", QStringLiteral("0")}});
    EXPECT_FALSE(settings.GetShowHintMarkers());
}

TEST(Settings, SettersReachTheNamedValuesAndReadBack)
{
    TTemporarySettings store;
    TApplicationSettings &settings = store.Start();
    // The values differ from the defaults, for example port 9000 against 8445, so that a setter
    // that stores nothing is noticed below.
    settings.SetProjectPath(QStringLiteral("/data/p"));
    settings.SetSerialPort(QStringLiteral("/dev/ttyUSB0"));
    settings.SetTcpHost(QStringLiteral("10.0.0.9"));
    settings.SetTcpPort(9000);
    settings.SetDomaryHost(QStringLiteral("home"));
    settings.SetDomaryPort(443);
    settings.SetDomaryUsername(QStringLiteral("jan"));
    settings.SetConnectionMethod(cnNetworkBrindo);
    settings.SetModuleCategory(4);
    settings.SetNavigationTreeWidth(640);
    settings.SetMaxNumberBackupRevisions(9);
    settings.SetLastActionNumber(chBlindV2, 12);
    settings.SetLastActionNumber(chAnalogIn, 3);
    settings.SetColumnWidth(3, 120);
    settings.SetHistoryItem(4, QStringLiteral("/p/a.tnp"));

    // The raw look comes in addition to the getters: a setter and a getter that share a wrong name
    // would still agree with each other, but existing stores would no longer be read.
    auto raw = store.Raw();
    EXPECT_EQ(raw->value("ProjectPath").toString(), QStringLiteral("/data/p"));
    EXPECT_EQ(raw->value("SerialPort").toString(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(raw->value("DomaryUsername").toString(), EncryptString(QStringLiteral("jan"), 0));
    // The method is stored as its number, so the numbers of the enum are part of the store's
    // format and must not be shifted.
    EXPECT_EQ(raw->value("ConnectionMethod").toInt(), 4);
    // The channel type picks the name of the value: chBlindV2 is kept under "Volet". Changing such
    // a text would lose the numbers stored under it.
    EXPECT_EQ(raw->value(QStringLiteral("Volet")).toInt(), 12);
    EXPECT_EQ(raw->value(QStringLiteral("Sortie analogique")).toInt(), 3);
    // Indexed values carry the index in their name. The column number is appended as it is, while
    // the history number has two digits, so item 4 becomes History04.
    EXPECT_EQ(raw->value("ColumnWidth3").toInt(), 120);
    EXPECT_EQ(raw->value("History04").toString(), QStringLiteral("/p/a.tnp"));

    EXPECT_EQ(settings.GetProjectPath(), QStringLiteral("/data/p"));
    EXPECT_EQ(settings.GetTcpHost(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(settings.GetTcpPort(), 9000);
    EXPECT_EQ(settings.GetDomaryHost(), QStringLiteral("home"));
    EXPECT_EQ(settings.GetDomaryPort(), 443);
    EXPECT_EQ(settings.GetDomaryUsername(), QStringLiteral("jan"));
    EXPECT_EQ(settings.GetConnectionMethod(), cnNetworkBrindo);
    EXPECT_EQ(settings.GetModuleCategory(), 4);
    EXPECT_EQ(settings.GetNavigationTreeWidth(), 640);
    EXPECT_EQ(settings.GetMaxNumberBackupRevisions(), 9);
    EXPECT_EQ(settings.GetHistoryItem(4), QStringLiteral("/p/a.tnp"));
}

TEST(Settings, RunOnlyFlagsAreNeverStored)
{
    TTemporarySettings store;
    TApplicationSettings &settings = store.Start();
    // Taken after Start(), because the start itself writes the default user and the mark for
    // enciphered credentials.
    const QByteArray before = FileBytes(store.FileName());
    EXPECT_FALSE(settings.GetAdvancedMode());
    EXPECT_FALSE(settings.GetFlashXGL4Firmware());
    settings.SetAdvancedMode(true);
    settings.SetFlashXGL4Firmware(true);
    EXPECT_TRUE(settings.GetAdvancedMode());
    EXPECT_TRUE(settings.GetFlashXGL4Firmware());
    EXPECT_FALSE(TApplicationSettings::IsBeta());
    // Comparing the whole file also catches a flag stored under an unexpected name.
    EXPECT_EQ(FileBytes(store.FileName()), before);
    // This start frees the object behind settings, so it has to stay the last step of the test.
    EXPECT_FALSE(store.Start().GetAdvancedMode());
}

TEST(Settings, DebugSwitchesDefaultToFalseAndWriteTheirOwnValue)
{
    TTemporarySettings store;
    // The reference belongs to the settings object of this start, so the test must not start the
    // store again while it uses debug.
    TDebugSettings &debug = store.Start().Debug();
    // Member pointers let one loop run over all the switches. A new switch needs a row here to be
    // covered by the default, storage and independence checks.
    struct TSwitch
    {
        const char *Name;
        bool (TDebugSettings::*Get)() const;
        void (TDebugSettings::*Set)(bool);
    };
    const TSwitch switches[] = {
        {"FastServiceMode", &TDebugSettings::GetFastServiceMode, &TDebugSettings::SetFastServiceMode},
        {"DontWarnAddress255", &TDebugSettings::GetDontWarnAddress255, &TDebugSettings::SetDontWarnAddress255},
        {"ShowConfigPoints", &TDebugSettings::GetShowConfigPoints, &TDebugSettings::SetShowConfigPoints},
        {"ShowCalibrationSettings", &TDebugSettings::GetShowCalibrationSettings,
         &TDebugSettings::SetShowCalibrationSettings},
        {"AllowSameFirmwareUpdate", &TDebugSettings::GetAllowSameFirmwareUpdate,
         &TDebugSettings::SetAllowSameFirmwareUpdate},
        {"ShowXGLxRIndicator", &TDebugSettings::GetShowXGLxRIndicator, &TDebugSettings::SetShowXGLxRIndicator},
        {"AutoStartFirmwareUpdate", &TDebugSettings::GetAutoStartFirmwareUpdate,
         &TDebugSettings::SetAutoStartFirmwareUpdate},
        {"AddModuleDialogShowModuleBuilds", &TDebugSettings::GetAddModuleDialogShowModuleBuilds,
         &TDebugSettings::SetAddModuleDialogShowModuleBuilds},
        {"ShowXGL2TouchVersion", &TDebugSettings::GetShowXGL2TouchVersion, &TDebugSettings::SetShowXGL2TouchVersion},
        {"ShowHiddenPIRSettings", &TDebugSettings::GetShowHiddenPIRSettings,
         &TDebugSettings::SetShowHiddenPIRSettings},
        {"ShowUnreleasedModules", &TDebugSettings::GetShowUnreleasedModules,
         &TDebugSettings::SetShowUnreleasedModules},
    };
    for (const TSwitch &s : switches)
        EXPECT_FALSE((debug.*s.Get)()) << s.Name;
    // AllowDebugDialog is checked apart from the table, which sets its switches through their
    // setters; the system-wide test below turns this one on by writing the store directly.
    EXPECT_FALSE(debug.GetAllowDebugDialog());
    for (const TSwitch &s : switches) {
        (debug.*s.Set)(true);
        EXPECT_EQ(store.Raw()->value(s.Name).toString(), QStringLiteral("1")) << s.Name;
        EXPECT_TRUE((debug.*s.Get)()) << s.Name;
        // With one switch on, the others must still read false. This finds a getter or setter that
        // was copied and kept its neighbour's name. The switch is turned off again at the end of
        // the round, so the next round starts with all of them off.
        for (const TSwitch &other : switches) {
            if (&other != &s) {
                EXPECT_FALSE((debug.*other.Get)()) << s.Name << " set " << other.Name;
            }
        }
        (debug.*s.Set)(false);
    }
}

// The program's own store falls back to the system-wide one, where an
// installation sets the developer dialog.
TEST(Settings, SystemWideValuesApplyWhenTheUserHasNone)
{
    QTemporaryDir folder;
    const QString user = folder.filePath(QStringLiteral("user"));
    const QString system = folder.filePath(QStringLiteral("system"));
    // Must come before any QSettings or TApplicationSettings is made here: setPath has no effect
    // on objects that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system);
    {
        // The inner block ends this object before the settings are made, and its destructor writes
        // the two values to the system-wide file.
        QSettings systemWide(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Ostrane"),
                             QStringLiteral("Tarnwell"));
        systemWide.setValue("AllowDebugDialog", 1);
        systemWide.setValue("TcpPort", 7000);
    }
    {
        // Made directly and not through TTemporarySettings, because the fallback belongs to the
        // program's own store.
        TApplicationSettings settings;
        EXPECT_TRUE(settings.Debug().GetAllowDebugDialog());
        EXPECT_EQ(settings.GetTcpPort(), 7000);
        settings.SetTcpPort(7001); // the user's own value wins from now on
        EXPECT_EQ(settings.GetTcpPort(), 7001);
        // The path follows from the organisation and application names. The file shows that the
        // new port went to the user's store and not to the system-wide one.
        EXPECT_TRUE(QFile::exists(user + QStringLiteral("/Ostrane/Tarnwell.conf")));
    }
    // The paths hold for the whole process, and the temporary folder is deleted when the test
    // ends. They are pointed at folders below the home directory so that later tests do not use
    // the deleted one.
    const QString home = QDir::homePath();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + QStringLiteral("/user-settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, home + QStringLiteral("/system-settings"));
}

#ifdef Q_OS_UNIX
TEST(Settings, ARefusedWriteRaisesAndLeavesTheStoredFileAsItWas)
{
    TTemporarySettings store;
    TApplicationSettings &settings = store.Start();
    settings.SetTcpHost(QStringLiteral("10.0.0.1"));
    const QByteArray before = FileBytes(store.FileName());
    // An empty result would mean that the file could not be read, and the size limit taken from it
    // below would be 0.
    ASSERT_FALSE(before.isEmpty());

    // No file may grow past its present size: the store cannot write the
    // longer text (this holds for every user, root included).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. When it is ignored, the
    // write fails with an error instead, and the settings can report it.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    limited.rlim_cur = static_cast<rlim_t>(before.size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString thrown = ExceptionText([&] { settings.SetTcpHost(QStringLiteral("a-much-longer-host-name.example")); });
    // The limit holds for every file the process writes, a redirected test log included. It is
    // lifted before the first expectation that could print something, which is why the exception's
    // text is kept in a variable.
    setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit, so that no write can meet the old handler while the small limit is
    // still in force.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(thrown.contains(QStringLiteral("TcpHost"))) << thrown.toStdString();
    EXPECT_EQ(FileBytes(store.FileName()), before);
    // QSettings keeps values in memory, so a refused value could still be read back from there
    // although the file never received it.
    EXPECT_EQ(settings.GetTcpHost(), QStringLiteral("10.0.0.1")) << "the refused value must not be read back";

    // The same write succeeds once there is room, which shows that the earlier error does not
    // stick to the settings object.
    settings.SetTcpHost(QStringLiteral("a-much-longer-host-name.example"));
    EXPECT_EQ(store.Raw()->value("TcpHost").toString(), QStringLiteral("a-much-longer-host-name.example"));
}
#endif

// --- Credentials ---------------------------------------------------------

namespace {

// No password may be readable from the settings file, in any form.
void ExpectNoPasswordInFile(const TTemporarySettings &store, const QStringList &passwords)
{
    // Reads the bytes and not the values, so a password is also found under an unexpected name or
    // in a part of the file that QSettings would skip.
    const QByteArray bytes = FileBytes(store.FileName());
    for (const QString &password : passwords) {
        EXPECT_FALSE(bytes.contains(password.toUtf8())) << password.toStdString();
        // The enciphered form is ruled out as well. User names are not searched for, since they
        // stay in the file as enciphered names of entries.
        EXPECT_FALSE(bytes.contains(EncryptString(password, 1).toUtf8())) << password.toStdString();
    }
}

} // namespace

TEST(Credentials, SaveLoadClearAndListThroughTheKeyring)
{
    TTemporarySettings store;
    TApplicationSettings &settings = store.Start();
    settings.SaveCredential(QStringLiteral("jan"), QStringLiteral("s3cret"));
    settings.SaveCredential(QStringLiteral("piet"), QStringLiteral("hunter2"));

    QStringList names = settings.GetCredentialUserNames();
    // Sorted because the entries are kept under enciphered names, whose order need not follow the
    // plain ones.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("jan"), QStringLiteral("piet")}));
    // The store holds the name in enciphered form as the key of an entry, while the keyring files
    // the password under the plain name. The two must be kept in step.
    EXPECT_TRUE(store.Raw()->contains(QStringLiteral("Credentials/") + EncryptString(QStringLiteral("jan"), 0)));
    EXPECT_EQ(store.Keyring().Secrets.at(QStringLiteral("jan")), QStringLiteral("s3cret"));
    ExpectNoPasswordInFile(store, {QStringLiteral("s3cret"), QStringLiteral("hunter2")});

    // A settings read between credential operations, and the other way round.
    EXPECT_EQ(settings.GetTcpPort(), 8445);
    const TDomaryCredential jan = settings.LoadCredential(QStringLiteral("jan"));
    EXPECT_EQ(jan.UserName, QStringLiteral("jan"));
    EXPECT_EQ(jan.Password, QStringLiteral("s3cret"));
    EXPECT_EQ(settings.GetDomaryHost(), QStringLiteral("127.0.0.1"));

    // Clearing takes the password out of the keyring but leaves the name in the list, so the user
    // can still pick the login and type the password again.
    settings.ClearCredential(QStringLiteral("jan"));
    EXPECT_TRUE(settings.GetCredentialUserNames().contains(QStringLiteral("jan")));
    EXPECT_EQ(settings.LoadCredential(QStringLiteral("jan")).Password, QString());
    EXPECT_EQ(store.Keyring().Secrets.count(QStringLiteral("jan")), 0u);
    // Clearing one login must not touch the others.
    EXPECT_EQ(settings.LoadCredential(QStringLiteral("piet")).Password, QStringLiteral("hunter2"));

    // Another start finds the same logins.
    EXPECT_EQ(store.Start().LoadCredential(QStringLiteral("piet")).Password, QStringLiteral("hunter2"));
}

TEST(Credentials, WithoutAKeyringNothingKeepsThePassword)
{
    for (const bool keyringPresentButDead : {false, true}) {
        SCOPED_TRACE(keyringPresentButDead ? "keyring that does not answer" : "no keyring");
        TTemporarySettings store;
        // In the first round the test keyring would work, but Start(false) does not hand it to the
        // settings; in the second it is handed over but does not answer. Both must end the same
        // way.
        store.Keyring().Available = !keyringPresentButDead;
        TApplicationSettings &settings = store.Start(keyringPresentButDead);
        settings.SetRememberCredentials(true);
        settings.SaveCredential(QStringLiteral("jan"), QStringLiteral("s3cret"));

        EXPECT_FALSE(settings.CanRememberCredentials());
        // The switch was just set to true, so the getter must also take into account whether a
        // keyring can be used.
        EXPECT_FALSE(settings.GetRememberCredentials()) << "the settings must say nothing is kept";
        // Read within the same run, so this also shows that the password is not held in memory as
        // a substitute.
        EXPECT_EQ(settings.LoadCredential(QStringLiteral("jan")).Password, QString());
        EXPECT_TRUE(store.Keyring().Secrets.empty());
        ExpectNoPasswordInFile(store, {QStringLiteral("s3cret")});
    }
}

TEST(Credentials, PlainCredentialsOfAnOlderVersionMoveToTheKeyringOnce)
{
    TTemporarySettings store;
    // Written before Start() and without the EncryptedCredentials value; that makes it a store
    // with plain names and plain passwords.
    WriteRaw(store, {{"DomaryUsername", QStringLiteral("jan")},
                     {"Credentials/jan", QStringLiteral("s3cret")},
                     {"Credentials/piet", QStringLiteral("hunter2")}});
    TApplicationSettings &settings = store.Start();

    // The name was enciphered during the start and is deciphered by the getter. Enciphering it
    // twice would show up here as unreadable text.
    EXPECT_EQ(settings.GetDomaryUsername(), QStringLiteral("jan"));
    EXPECT_TRUE(settings.GetEncryptedCredentials());
    QStringList names = settings.GetCredentialUserNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("jan"), QStringLiteral("piet")}));
    EXPECT_EQ(settings.LoadCredential(QStringLiteral("jan")).Password, QStringLiteral("s3cret"));
    EXPECT_EQ(settings.LoadCredential(QStringLiteral("piet")).Password, QStringLiteral("hunter2"));
    // The entry with the plain name has to go as well; otherwise the login would be listed twice
    // and its password would stay readable.
    EXPECT_FALSE(store.Raw()->contains(QStringLiteral("Credentials/jan")));
    ExpectNoPasswordInFile(store, {QStringLiteral("s3cret"), QStringLiteral("hunter2")});

    // Idempotent: a second start (or a second run) changes nothing.
    const QByteArray migrated = FileBytes(store.FileName());
    // A copy, not a reference, so that it can be compared after the next migration.
    const auto secrets = store.Keyring().Secrets;
    // The start migrates by itself, and the explicit call does so once more on the same object.
    store.Start().MigrateCredentials();
    EXPECT_EQ(FileBytes(store.FileName()), migrated);
    EXPECT_EQ(store.Keyring().Secrets, secrets);
    EXPECT_EQ(store.Start().GetDomaryUsername(), QStringLiteral("jan"));
}

TEST(Credentials, EncipheredPasswordsInTheStoreMoveToTheKeyring)
{
    TTemporarySettings store;
    const QString jan = EncryptString(QStringLiteral("jan"), 0);
    // The mark says that names and passwords are already enciphered, but the password is still in
    // the store. The start must therefore move it even though there is nothing left to encipher.
    WriteRaw(store, {{"EncryptedCredentials", 1},
                     {"DomaryUsername", jan},
                     {QStringLiteral("Credentials/") + jan, EncryptString(QStringLiteral("s3cret"), 1)}});
    TApplicationSettings &settings = store.Start();

    EXPECT_EQ(settings.GetDomaryUsername(), QStringLiteral("jan")) << "an enciphered name is not enciphered again";
    EXPECT_EQ(settings.GetCredentialUserNames(), QStringList{QStringLiteral("jan")});
    EXPECT_EQ(settings.LoadCredential(QStringLiteral("jan")).Password, QStringLiteral("s3cret"));
    ExpectNoPasswordInFile(store, {QStringLiteral("s3cret")});
}

// A password of an older store leaves the store only once the keyring has
// taken it; until then it stays there, enciphered, and still logs in.
TEST(Credentials, MigrationKeepsEachPasswordUntilAKeyringTakesIt)
{
    // None means that the settings are started without a keyring, Absent that they get one that
    // does not answer, and RefusesWrites that it answers but takes no password.
    enum class TKeyring { None, Absent, RefusesWrites };
    const struct
    {
        const char *Name;
        TKeyring Keyring;
        bool NamesEnciphered; // the older store already enciphered names and passwords
    } cases[] = {
        {"no keyring, plain store", TKeyring::None, false},
        {"no keyring, enciphered store", TKeyring::None, true},
        {"keyring absent, plain store", TKeyring::Absent, false},
        {"keyring refusing writes, plain store", TKeyring::RefusesWrites, false},
        {"keyring refusing writes, enciphered store", TKeyring::RefusesWrites, true},
    };
    // The expected entries are worked out once, because both kinds of older store must end in this
    // same enciphered form.
    const QString jan = EncryptString(QStringLiteral("jan"), 0);
    const QString piet = EncryptString(QStringLiteral("piet"), 0);
    const QString janPassword = EncryptString(QStringLiteral("s3cret"), 1);
    const QString pietPassword = EncryptString(QStringLiteral("hunter2"), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTemporarySettings store;
        if (c.NamesEnciphered)
            WriteRaw(store, {{"EncryptedCredentials", 1},
                             {"DomaryUsername", jan},
                             {QStringLiteral("Credentials/") + jan, janPassword},
                             {QStringLiteral("Credentials/") + piet, pietPassword}});
        else
            WriteRaw(store, {{"Credentials/jan", QStringLiteral("s3cret")},
                             {"Credentials/piet", QStringLiteral("hunter2")}});
        // Set before the start, since the start is what tries to hand the passwords over.
        store.Keyring().Available = c.Keyring != TKeyring::Absent;
        store.Keyring().RefuseWrites = c.Keyring == TKeyring::RefusesWrites;

        TApplicationSettings &settings = store.Start(c.Keyring != TKeyring::None);
        EXPECT_TRUE(settings.GetEncryptedCredentials());
        QStringList names = settings.GetCredentialUserNames();
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("jan"), QStringLiteral("piet")}));
        const auto raw = store.Raw();
        // A plain store has been enciphered by now and an enciphered one is unchanged, so an
        // already enciphered password must not be enciphered a second time.
        EXPECT_EQ(raw->value(QStringLiteral("Credentials/") + jan).toString(), janPassword);
        EXPECT_EQ(raw->value(QStringLiteral("Credentials/") + piet).toString(), pietPassword);
        EXPECT_FALSE(raw->contains(QStringLiteral("Credentials/jan"))) << "no plain password is left";
        // ExpectNoPasswordInFile cannot be used at this point: it also rejects the enciphered
        // password, which has to be here until a keyring takes it.
        EXPECT_FALSE(FileBytes(store.FileName()).contains("s3cret"));
        // The keyring is empty, so the password must come from the enciphered entry in the store.
        EXPECT_EQ(settings.LoadCredential(QStringLiteral("jan")).Password, QStringLiteral("s3cret"));
        EXPECT_TRUE(store.Keyring().Secrets.empty());

        // Starting again in the same state changes nothing.
        const QByteArray kept = FileBytes(store.FileName());
        // Frees the object behind settings, which is not used from here on. A rerun that
        // enciphered the entries again would change the file's bytes.
        store.Start(c.Keyring != TKeyring::None);
        EXPECT_EQ(FileBytes(store.FileName()), kept);

        // The first start with a working keyring moves them there.
        store.Keyring().Available = true;
        store.Keyring().RefuseWrites = false;
        // No further call is needed: the start itself retries the passwords that were left in the
        // store, although the EncryptedCredentials mark was already set.
        TApplicationSettings &later = store.Start();
        EXPECT_EQ(store.Keyring().Secrets.at(QStringLiteral("jan")), QStringLiteral("s3cret"));
        EXPECT_EQ(store.Keyring().Secrets.at(QStringLiteral("piet")), QStringLiteral("hunter2"));
        EXPECT_EQ(later.LoadCredential(QStringLiteral("piet")).Password, QStringLiteral("hunter2"));
        names = later.GetCredentialUserNames();
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("jan"), QStringLiteral("piet")}));
        // Now the strict check applies, as the enciphered passwords must have left the store
        // together with the move.
        ExpectNoPasswordInFile(store, {QStringLiteral("s3cret"), QStringLiteral("hunter2")});
    }
}

} // namespace
} // namespace settings_test
