/*
 * Turns typed preferences into values of a QSettings store and keeps login passwords in a keyring
 * beside it. Reads go through converters that yield a default when the stored value does not fit;
 * writes end in one routine that syncs, and on refusal puts the old value back and raises. Macros
 * generate the plain accessors from the constant records, and those needing a check or a cipher
 * are written by hand. The constructor runs the credential migration first, so the credential
 * methods can take the listed names as enciphered.
 */
#include "app/services/Settings.h"

#include "app/services/SecretStore.h"
#include "bus/Crypt32.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "app/project/ChannelTypeNames.h"

#include <QSettings>
#include <limits>
#include <optional>

namespace {

// The values of the main group, with their defaults. Every getter and setter
// goes through one of these records.
struct TBoolValue
{
    const char *Name;
    bool Default;
};
struct TIntValue
{
    const char *Name;
    int Default;
};
struct TStringValue
{
    // Plain character pointers let the records be constexpr; Name() turns them into a QString at
    // each use.
    const char *Name;
    const char *Default;
};

constexpr TStringValue ProjectPath{"ProjectPath", ""}; // documents folder, computed
constexpr TStringValue SerialPort{"SerialPort", ""};
constexpr TStringValue TcpHost{"TcpHost", "127.0.0.1"};
constexpr TIntValue TcpPort{"TcpPort", 8445};
constexpr TStringValue DomaryHost{"DomaryHost", "127.0.0.1"};
constexpr TIntValue DomaryPort{"DomaryPort", 8445};
constexpr TBoolValue RememberCredentials{"RememberCredentials", true};
// This text is what the raw getter returns when no name is stored. The constructor's migration
// writes it back enciphered on a store whose EncryptedCredentials flag is not set, because the
// decoding getter passes whatever it finds through the cipher.
constexpr TStringValue DomaryUsername{"DomaryUsername", "admin"}; // raw default
constexpr TIntValue ConnectionMethod{"ConnectionMethod", 0};
constexpr TBoolValue DecimalAddresses{"DecimalAddresses", false};
constexpr TBoolValue ShowAddressWarning{"ShowAddressWarning", true};
constexpr TBoolValue ShowModuleNames{"ShowModuleNames", false};
constexpr TBoolValue ShowCategories{"ShowCategories", true};
// The column number goes in without padding, so column 3 is stored as ColumnWidth3.
constexpr const char *ColumnWidthFormat = "ColumnWidth%1";
// The index is padded to two digits by the accessors, so index 4 is stored as History04. Getter
// and setter must format it alike or they would use different values.
constexpr const char *HistoryFormat = "History%1";
constexpr TBoolValue OnlyWriteChanges{"OnlyWriteChanges", false};
constexpr TBoolValue AdvancedUser{"AdvancedUser", false};
constexpr TIntValue ModuleCategory{"ModuleCategory", 0};
constexpr TIntValue NavigationTreeWidth{"NavigationTreeWidth", 500};
// False marks a store whose user names are still plain text. MigrateCredentials reads it to decide
// how to interpret the stored credentials and sets it once they are converted.
constexpr TBoolValue EncryptedCredentials{"EncryptedCredentials", false};
constexpr TBoolValue UseBlindSunriseSunsetOptions{"UseBlindSunriseSunsetOptions", false};
constexpr TBoolValue ShowCompleteDataPacket{"ShowCompleteDataPacket", false};
constexpr TBoolValue ShowHintMarkers{"ShowHintMarkers", true};
constexpr TBoolValue AutomaticallyConnectUSB{"AutomaticallyConnectUSB", true};
constexpr TBoolValue DaylightSummerTimeClockSync{"DaylightSummerTimeClockSync", true};
constexpr TBoolValue HasShownMemoryMapDifferencesPopup{"HasShownMemoryMapDifferencesPopup", false};
constexpr TBoolValue AutoBackup{"AutoBackup", true};
constexpr TIntValue MaxNumberBackupRevisions{"MaxNumberBackupRevisions", 5};
constexpr TBoolValue HasShownIntroScreen{"HasShownIntroScreen", false};

// Developer switches, all false by default.
constexpr const char *FastServiceMode = "FastServiceMode";
constexpr const char *DontWarnAddress255 = "DontWarnAddress255";
constexpr const char *AllowDebugDialog = "AllowDebugDialog";
constexpr const char *ShowConfigPoints = "ShowConfigPoints";
constexpr const char *ShowCalibrationSettings = "ShowCalibrationSettings";
constexpr const char *AllowSameFirmwareUpdate = "AllowSameFirmwareUpdate";
constexpr const char *ShowXGLxRIndicator = "ShowXGLxRIndicator";
constexpr const char *AutoStartFirmwareUpdate = "AutoStartFirmwareUpdate";
constexpr const char *AddModuleDialogShowModuleBuilds = "AddModuleDialogShowModuleBuilds";
constexpr const char *ShowXGL2TouchVersion = "ShowXGL2TouchVersion";
constexpr const char *ShowHiddenPIRSettings = "ShowHiddenPIRSettings";
constexpr const char *ShowUnreleasedModules = "ShowUnreleasedModules";

const QString CredentialsGroup = QStringLiteral("Credentials");
// Names and passwords use different key indexes. Text enciphered with one index must be deciphered
// with the same one, also across program runs, so changing either number would make existing
// stores unreadable.
constexpr int UserNameKey = 0;
constexpr int PasswordKey = 1;

QString Name(const char *name) { return QString::fromLatin1(name); }

QString CredentialValueName(const QString &storedName)
{
    return CredentialsGroup + QLatin1Char('/') + storedName;
}

// A whole number out of a stored value: a number, or a text holding one
// (the text form is how a file-based store keeps numbers).
std::optional<qint64> ToInteger(const QVariant &value)
{
    // Type by type rather than through QVariant's own conversion, which would turn text that is no
    // number into 0 and hide the difference between a real 0 and a bad value.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // An unsigned value above 9223372036854775807 would turn negative in the cast below, so it
        // counts as not convertible.
        if (n > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(n);
    }
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // Only decimal text is taken: " 42 " gives 42, while "0x10", "4.5" and "true" give nothing
        // and so lead to the caller's default.
        const qint64 n = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A 32-bit number, as the store keeps integers and booleans.
std::optional<int> ToInt32(const QVariant &value)
{
    const auto number = ToInteger(value);
    // Out-of-range numbers are dropped, not cut down: 2147483648 gives nothing, so the reader
    // falls back to its default instead of seeing a negative number.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

// A fresh handle on the same store.
std::unique_ptr<QSettings> Reopen(const QSettings &store)
{
    // A store opened by organisation must be reopened the same way, since one opened by file name
    // has no system-wide fallbacks. An empty organisation name means the store was opened by file
    // name in the first place.
    if (!store.organizationName().isEmpty())
        return std::make_unique<QSettings>(store.format(), store.scope(), store.organizationName(),
                                           store.applicationName());
    return std::make_unique<QSettings>(store.fileName(), store.format());
}

} // namespace

// --- TDebugSettings -------------------------------------------------------

#define DEBUG_SWITCH(Switch)                                                                       \
    bool TDebugSettings::Get##Switch() const { return m_settings.ReadFlag(Name(Switch), false); }  \
    void TDebugSettings::Set##Switch(bool value) { m_settings.WriteFlag(Name(Switch), value); }

// The argument serves twice: pasted onto Get and Set it names the methods, and by itself it is the
// constant holding the stored name. A new switch therefore needs a constant spelled exactly like
// its methods.
DEBUG_SWITCH(FastServiceMode)
DEBUG_SWITCH(DontWarnAddress255)
DEBUG_SWITCH(ShowConfigPoints)
DEBUG_SWITCH(ShowCalibrationSettings)
DEBUG_SWITCH(AllowSameFirmwareUpdate)
DEBUG_SWITCH(ShowXGLxRIndicator)
DEBUG_SWITCH(AutoStartFirmwareUpdate)
DEBUG_SWITCH(AddModuleDialogShowModuleBuilds)
DEBUG_SWITCH(ShowXGL2TouchVersion)
DEBUG_SWITCH(ShowHiddenPIRSettings)
DEBUG_SWITCH(ShowUnreleasedModules)
#undef DEBUG_SWITCH

bool TDebugSettings::GetAllowDebugDialog() const
{
    // Written out because DEBUG_SWITCH would also define a setter, which the class does not
    // declare for this switch.
    return m_settings.ReadFlag(Name(AllowDebugDialog), false);
}

// --- TApplicationSettings: store access -----------------------------------

TApplicationSettings::TApplicationSettings(std::unique_ptr<QSettings> store,
                                           std::unique_ptr<TSecretStore> keyring)
    : m_store(store ? std::move(store)
                    : std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                  QStringLiteral("Ostrane"), QStringLiteral("Tarnwell")))
    , m_keyring(std::move(keyring))
    , m_debug(std::make_unique<TDebugSettings>(*this))
{
    // Comes last because it uses both the store and the keyring. It may write, and a write the
    // store refuses raises out of the constructor, so no settings object comes into being.
    MigrateCredentials();
}

TApplicationSettings::~TApplicationSettings() = default;

QString TApplicationSettings::StoreLocation() const
{
    return m_store->fileName();
}

QVariant TApplicationSettings::ReadValue(const QString &name) const
{
    return m_store->value(name);
}

// Applies Change to the store and writes it through. When the store refuses,
// the value Name held before is put back, so that nothing reads the refused
// value, and the refusal raises.
template <typename F>
void TApplicationSettings::Change(const QString &name, F change)
{
    // A store keeps reporting a refusal once it had one: take a fresh handle
    // for the next try.
    if (m_store->status() == QSettings::AccessError)
        m_store = Reopen(*m_store);
    // Raised before the store is touched, so there is nothing to put back.
    if (!m_store->isWritable())
        throw Exception(QStringLiteral("The setting \"%1\" could not be written: %2 is read-only.")
                            .arg(name, m_store->fileName()));
    // Fallbacks are off for this one read so that previous holds the user's own value. Otherwise a
    // system-wide value would be taken for it and copied into the user's store on a rollback. They
    // go back on at once because ReadValue depends on them.
    m_store->setFallbacksEnabled(false);
    const QVariant previous = m_store->value(name);
    m_store->setFallbacksEnabled(true);
    change();
    // setValue and remove only change the values in memory for a file-based store. The sync is
    // what brings a refusal to light, so the status is meaningful only after it.
    m_store->sync();
    if (m_store->status() == QSettings::NoError)
        return;
    // An invalid previous value means the user had none. Removing the name, instead of storing
    // something empty, lets the system-wide value or the default show again.
    if (previous.isValid())
        m_store->setValue(name, previous);
    else
        m_store->remove(name);
    throw Exception(QStringLiteral("The setting \"%1\" could not be written to %2.").arg(name, m_store->fileName()));
}

void TApplicationSettings::WriteValue(const QString &name, const QVariant &value)
{
    Change(name, [&] { m_store->setValue(name, value); });
}

void TApplicationSettings::RemoveValue(const QString &name)
{
    Change(name, [&] { m_store->remove(name); });
}

bool TApplicationSettings::ReadBoolDefault(const QString &name, bool defaultValue) const
{
    const auto number = ToInt32(ReadValue(name));
    // A stored 2 reads as true and a stored 0 as false, while the text "true" is no number and
    // gives the default.
    return number ? *number != 0 : defaultValue;
}

int TApplicationSettings::ReadIntegerDefault(const QString &name, int defaultValue) const
{
    return ToInt32(ReadValue(name)).value_or(defaultValue);
}

QString TApplicationSettings::ReadStringDefault(const QString &name, const QString &defaultValue) const
{
    const QVariant value = ReadValue(name);
    // The type is checked instead of converting: a number or a list under this name gives the
    // default. In an INI file an unquoted text with commas is read as a list, so a hand-edited
    // value of that kind ends up here.
    return value.typeId() == QMetaType::QString ? value.toString() : defaultValue;
}

bool TApplicationSettings::ReadFlag(const QString &name, bool defaultValue) const
{
    return ReadBoolDefault(name, defaultValue);
}

void TApplicationSettings::WriteFlag(const QString &name, bool value)
{
    WriteBool(name, value);
}

void TApplicationSettings::WriteBool(const QString &name, bool value)
{
    // Stored as a number because a file-based store would write a bool as the text "true" or
    // "false", which ToInteger does not accept.
    WriteValue(name, value ? 1 : 0);
}

void TApplicationSettings::WriteInteger(const QString &name, int value)
{
    WriteValue(name, value);
}

void TApplicationSettings::WriteString(const QString &name, const QString &value)
{
    WriteValue(name, value);
}

// --- TApplicationSettings: values -----------------------------------------

#define BOOL_GETTER(Value)                                                                         \
    bool TApplicationSettings::Get##Value() const { return ReadBoolDefault(Name(Value.Name), Value.Default); }
// Setters and getters have separate macros so that a value can have just one of them generated.
// The argument is both the method suffix and the record supplying the stored name.
#define BOOL_SETTER(Value)                                                                         \
    void TApplicationSettings::Set##Value(bool value) { WriteBool(Name(Value.Name), value); }
#define INT_GETTER(Value)                                                                          \
    int TApplicationSettings::Get##Value() const { return ReadIntegerDefault(Name(Value.Name), Value.Default); }
#define INT_SETTER(Value)                                                                          \
    void TApplicationSettings::Set##Value(int value) { WriteInteger(Name(Value.Name), value); }
#define STRING_GETTER(Value)                                                                       \
    QString TApplicationSettings::Get##Value() const                                               \
    {                                                                                              \
        return ReadStringDefault(Name(Value.Name), Name(Value.Default));                           \
    }
#define STRING_SETTER(Value)                                                                       \
    void TApplicationSettings::Set##Value(const QString &value) { WriteString(Name(Value.Name), value); }

// Some values appear here with a setter only. The getters for RememberCredentials and
// NavigationTreeWidth are written by hand below, since they do more than read the record;
// generating them here too would define them twice.
STRING_SETTER(SerialPort)
STRING_GETTER(TcpHost)
STRING_SETTER(TcpHost)
INT_GETTER(TcpPort)
INT_SETTER(TcpPort)
STRING_GETTER(DomaryHost)
STRING_SETTER(DomaryHost)
INT_GETTER(DomaryPort)
INT_SETTER(DomaryPort)
BOOL_SETTER(RememberCredentials)
BOOL_GETTER(DecimalAddresses)
BOOL_SETTER(DecimalAddresses)
BOOL_GETTER(ShowAddressWarning)
BOOL_SETTER(ShowAddressWarning)
BOOL_GETTER(ShowModuleNames)
BOOL_SETTER(ShowModuleNames)
BOOL_GETTER(ShowCategories)
BOOL_SETTER(ShowCategories)
BOOL_GETTER(OnlyWriteChanges)
BOOL_SETTER(OnlyWriteChanges)
BOOL_GETTER(AdvancedUser)
INT_GETTER(ModuleCategory)
INT_SETTER(ModuleCategory)
INT_SETTER(NavigationTreeWidth)
BOOL_GETTER(EncryptedCredentials)
BOOL_GETTER(UseBlindSunriseSunsetOptions)
BOOL_SETTER(UseBlindSunriseSunsetOptions)
BOOL_GETTER(ShowCompleteDataPacket)
BOOL_SETTER(ShowCompleteDataPacket)
BOOL_GETTER(ShowHintMarkers)
BOOL_SETTER(ShowHintMarkers)
BOOL_GETTER(AutomaticallyConnectUSB)
BOOL_SETTER(AutomaticallyConnectUSB)
BOOL_GETTER(DaylightSummerTimeClockSync)
BOOL_GETTER(HasShownMemoryMapDifferencesPopup)
BOOL_SETTER(HasShownMemoryMapDifferencesPopup)
BOOL_GETTER(AutoBackup)
BOOL_SETTER(AutoBackup)
INT_GETTER(MaxNumberBackupRevisions)
INT_SETTER(MaxNumberBackupRevisions)

#undef BOOL_GETTER
#undef BOOL_SETTER
#undef INT_GETTER
#undef INT_SETTER
#undef STRING_GETTER
#undef STRING_SETTER

QString TApplicationSettings::GetProjectPath() const
{
    // The record's default is not used here. An unset and an empty path are treated alike, and the
    // documents folder is looked up on each such call without being stored.
    const QString path = ReadStringDefault(Name(ProjectPath.Name), QString());
    return path.isEmpty() ? GetMyDocumentsFolder() : path;
}

void TApplicationSettings::SetProjectPath(const QString &value)
{
    WriteString(Name(ProjectPath.Name), value);
}

bool TApplicationSettings::CanRememberCredentials() const
{
    // This can block: the system keyring probes its backend on the first call and waits up to its
    // timeout, 5000 ms by default. Later calls reuse the answer.
    return m_keyring && m_keyring->IsAvailable();
}

bool TApplicationSettings::GetRememberCredentials() const
{
    // The stored choice is tested first, so a user who switched remembering off does not cause a
    // keyring probe. The choice itself is left alone when no keyring answers, and counts again in
    // a run that has one.
    return ReadBoolDefault(Name(RememberCredentials.Name), RememberCredentials.Default)
        && CanRememberCredentials();
}

QString TApplicationSettings::GetRawDomaryUsername() const
{
    return ReadStringDefault(Name(DomaryUsername.Name), Name(DomaryUsername.Default));
}

QString TApplicationSettings::GetDomaryUsername() const
{
    return DecryptString(GetRawDomaryUsername(), UserNameKey);
}

void TApplicationSettings::SetDomaryUsername(const QString &name)
{
    // The setter takes plain text and enciphers it. Passing it an already enciphered name would
    // encipher it twice, and GetDomaryUsername undoes only one layer.
    WriteString(Name(DomaryUsername.Name), EncryptString(name, UserNameKey));
}

TConnectionMethod TApplicationSettings::GetConnectionMethod() const
{
    const int value = ReadIntegerDefault(Name(ConnectionMethod.Name), ConnectionMethod.Default);
    // The stored number may come from outside the program, so it is checked before the cast. An
    // out-of-range value reads as the default 0 but stays in the store until the next write.
    if (value < cnDirectCable || value > cnDirectCableXGW3)
        return static_cast<TConnectionMethod>(ConnectionMethod.Default);
    return static_cast<TConnectionMethod>(value);
}

void TApplicationSettings::SetConnectionMethod(TConnectionMethod value)
{
    WriteInteger(Name(ConnectionMethod.Name), value);
}

void TApplicationSettings::SetLastActionNumber(int channelType, int actionCode)
{
    const QString name = ChannelTypeName(channelType);
    // The display name is itself the name of the stored value, so a type without one has nowhere
    // to be filed and is refused before any write.
    if (name.isEmpty())
        throw Exception(QStringLiteral("Channel type %1 has no display name").arg(channelType));
    WriteInteger(name, actionCode);
}

void TApplicationSettings::SetColumnWidth(int column, int width)
{
    WriteInteger(Name(ColumnWidthFormat).arg(column), width);
}

QString TApplicationSettings::GetHistoryItem(int index) const
{
    return ReadStringDefault(Name(HistoryFormat).arg(index, 2, 10, QLatin1Char('0')), QString());
}

void TApplicationSettings::SetHistoryItem(int index, const QString &path)
{
    WriteString(Name(HistoryFormat).arg(index, 2, 10, QLatin1Char('0')), path);
}

int TApplicationSettings::GetNavigationTreeWidth() const
{
    const int width = ReadIntegerDefault(Name(NavigationTreeWidth.Name), NavigationTreeWidth.Default);
    // Only 0 is replaced, by 500. Other numbers, negative ones included, are returned as stored.
    return width == 0 ? NavigationTreeWidth.Default : width;
}

bool TApplicationSettings::GetHasShownIntroScreen() const
{
    return ReadFlag(Name(HasShownIntroScreen.Name), HasShownIntroScreen.Default);
}

void TApplicationSettings::SetHasShownIntroScreen(bool value)
{
    WriteFlag(Name(HasShownIntroScreen.Name), value);
}

// --- TApplicationSettings: credentials ------------------------------------

void TApplicationSettings::SaveCredential(const QString &userName, const QString &password)
{
    if (userName.isEmpty())
        return;
    // The empty value lists the user and at the same time wipes a password still stored under that
    // name, so LoadCredential cannot later fall back to an outdated one. The enciphered name is
    // the lookup key, so the same user name has to encipher to the same text each time.
    WriteString(CredentialValueName(EncryptString(userName, UserNameKey)), QString());
    KeepPassword(userName, password);
}

bool TApplicationSettings::KeepPassword(const QString &userName, const QString &password)
{
    // False tells MigrateCredentials that the password has no other home and must remain in the
    // store.
    if (!m_keyring)
        return false;
    // An empty password means forgetting the old one. With the system keyring, deleting an entry
    // that does not exist also counts as success.
    if (password.isEmpty())
        return m_keyring->DeleteSecret(userName);
    return m_keyring->WriteSecret(userName, password);
}

void TApplicationSettings::ClearCredential(const QString &userName)
{
    if (userName.isEmpty())
        return;
    // The value is emptied, not removed, because its name is what keeps the user in
    // GetCredentialUserNames.
    WriteString(CredentialValueName(EncryptString(userName, UserNameKey)), QString());
    if (m_keyring)
        m_keyring->DeleteSecret(userName);
}

QStringList TApplicationSettings::GetCredentialUserNames() const
{
    // Inside the group childKeys gives bare names without the "Credentials/" prefix. endGroup must
    // follow before any other access, or later names would be looked up inside the group.
    m_store->beginGroup(CredentialsGroup);
    const QStringList stored = m_store->childKeys();
    m_store->endGroup();
    QStringList names;
    for (const QString &name : stored) {
        const QString userName = DecryptString(name, UserNameKey);
        // A stored name that deciphers to nothing identifies no user and is left out of the list.
        if (!userName.isEmpty())
            names << userName;
    }
    return names;
}

TDomaryCredential TApplicationSettings::LoadCredential(const QString &userName) const
{
    TDomaryCredential credential{userName, QString()};
    if (userName.isEmpty())
        return credential;
    if (m_keyring)
        if (const auto secret = m_keyring->ReadSecret(userName)) {
            // Whatever the keyring returns wins, even an empty secret; the store is consulted only
            // when the keyring gives no entry or there is none.
            credential.Password = *secret;
            return credential;
        }
    // A password an older version stored that no keyring has taken yet.
    const QString stored = ReadValue(CredentialValueName(EncryptString(userName, UserNameKey))).toString();
    // An empty stored value is the normal state of a listed user and means no password, so it is
    // not passed to the cipher.
    if (!stored.isEmpty())
        credential.Password = DecryptString(stored, PasswordKey);
    return credential;
}

void TApplicationSettings::MigrateCredentials()
{
    // Read once and kept for the whole run, since it decides how both names and passwords in the
    // store are to be read, and the flag in the store changes at the end.
    const bool namesEnciphered = GetEncryptedCredentials();
    // While the flag is false the raw name is plain text, so it can go straight into the
    // enciphering setter. The condition keeps a later start from enciphering it again.
    if (!namesEnciphered)
        SetDomaryUsername(GetRawDomaryUsername());

    m_store->beginGroup(CredentialsGroup);
    // The names are copied before the loop because the loop adds and removes entries in the same
    // group.
    const QStringList stored = m_store->childKeys();
    m_store->endGroup();
    for (auto it = stored.crbegin(); it != stored.crend(); ++it) {
        const QString valueName = CredentialValueName(*it);
        const QVariant data = ReadValue(valueName);
        // Only an empty text counts as no password. A value of another type, such as the number
        // 1234, is treated as a password and converted to the text "1234" below.
        const bool holdsPassword = !(data.typeId() == QMetaType::QString && data.toString().isEmpty());
        if (namesEnciphered && !holdsPassword)
            continue; // already in its final form
        // Older stores kept the password in the value: plain under plain
        // names, enciphered under enciphered ones.
        const QString userName = namesEnciphered ? DecryptString(*it, UserNameKey) : *it;
        // An entry whose name yields no user can never be looked up, because LoadCredential
        // ignores empty names. It is removed together with its value.
        if (userName.isEmpty()) {
            RemoveValue(valueName);
            continue;
        }
        const QString password = namesEnciphered ? DecryptString(data.toString(), PasswordKey) : data.toString();
        // The old value goes only once the keyring has the password. Without
        // one the password stays in the store, enciphered, until a later
        // start finds a keyring to take it.
        const QString listedName = CredentialValueName(EncryptString(userName, UserNameKey));
        // Example with plain names, user "anna" and password "pw": if the keyring takes it, the
        // enciphered name gets an empty value; if not, it gets "pw" enciphered with PasswordKey.
        // The test for an empty password matters without a keyring, where KeepPassword returns
        // false but the user still has to be listed.
        if (KeepPassword(userName, password) || password.isEmpty())
            WriteString(listedName, QString());
        else if (namesEnciphered)
            continue; // already enciphered: left as it is
        else
            WriteString(listedName, EncryptString(password, PasswordKey));
        // For a plain name the old entry goes only after the new one is written, so a refused
        // write raises while the old entry is still there. When both names are equal, removing
        // would delete the entry just written.
        if (listedName != valueName)
            RemoveValue(valueName);
    }

    // From the next start on, names and passwords are read as enciphered. Passwords no keyring
    // took are still found then, because the loop runs whatever the flag says and skips only
    // entries without a password.
    if (!namesEnciphered)
        WriteBool(Name(EncryptedCredentials.Name), true);
}
