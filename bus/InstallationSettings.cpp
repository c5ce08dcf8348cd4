/*
 * Loads, stores and shares the values chosen for an installation. Read starts from Defaults and
 * lets a stored pass phrase, vendor id or code replace its default only when the text is usable,
 * so one bad entry costs only that value. InstallationSettings reads the store on its first call
 * and keeps the result in Current, which SetInstallationSettings can replace; CurrentLock guards
 * both steps. Write uses the same keys as Read but leaves Current alone.
 */
#include "bus/InstallationSettings.h"

#include "bus/Crypt32.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <optional>

namespace {

// The position ties a key to the entry of PassPhrases with the same index, so the order must stay.
// The keys name their group themselves: a QSettings given to Read or Write must have no group
// open.
const char *const PassPhraseKeys[TInstallationSettings::PassPhraseCount] = {
    "Installation/CipherPassPhrase0",
    "Installation/CipherPassPhrase1",
    "Installation/CipherPassPhrase2",
    "Installation/CipherPassPhrase3",
};
const char *const UsbVendorIdKey = "Installation/UsbVendorId";
const char *const ControllerPinCodeKey = "Installation/ControllerPinCode";
const char *const DownloadPageUrlKey = "Installation/DownloadPageUrl";
const char *const ProductPageUrlKey = "Installation/ProductPageUrl";
const char *const WebSiteUrlKey = "Installation/WebSiteUrl";
const char *const ManualsUrlKey = "Installation/ManualsUrl";
const char *const OnlineGuideUrlKey = "Installation/OnlineGuideUrl";
const char *const KeypadMasterCodeKey = "Installation/KeypadMasterCode";

bool IsPinCode(const QString &text)
{
    if (text.isEmpty() || text.size() > 4)
        return false;
    // Comparing with '0' to '9' refuses signs and the digits of other scripts. The code stays a
    // text, so 0042 keeps its zeros.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A keypad code is four to eight decimal digits.
bool IsKeypadCode(const QString &text)
{
    if (text.size() < 4 || text.size() > 8)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QMutex CurrentLock;
std::optional<TInstallationSettings> Current;

} // namespace

TInstallationSettings TInstallationSettings::Defaults()
{
    TInstallationSettings values;
    values.PassPhrases = {
        QByteArrayLiteral("B4HgIB6tCKlgVFekfPKr1CHvwbnKHH2VUv1w42pJ"),
        QByteArrayLiteral("yh296HLSrowLo5BY5UP5sJ9hhZ7wrCy8OktIMdx0"),
        QByteArrayLiteral("a8zKcSOcgh5kq6FGMmGAXH3nI0U8GmgAsblBgplO"),
        QByteArrayLiteral("pQSJdoYL1YAUrnYism771G7teD90jSjewBRehpTp"),
    };
    // No maker is assumed: until the installation names its vendor id, no
    // USB device is recognised.
    values.UsbVendorId = 0x0000;
    values.ControllerPinCode = QStringLiteral("9486");
    values.KeypadMasterCode = QStringLiteral("9486");
    return values;
}

TInstallationSettings TInstallationSettings::Read(QSettings &settings)
{
    TInstallationSettings values = Defaults();
    for (int i = 0; i < PassPhraseCount; ++i) {
        const QString text = settings.value(QLatin1String(PassPhraseKeys[i])).toString();
        // A missing key gives an empty text too, and keeps the default phrase.
        if (!text.isEmpty())
            values.PassPhrases[i] = CipherBytes(text);
    }
    // The prefix goes first, so that the limit of four characters below counts digits only: "
    // 0x1a2b " becomes "1a2b" and is taken as 0x1A2B, while "00001A2B" is refused for its length
    // although its value would fit.
    QString vendor = settings.value(QLatin1String(UsbVendorIdKey)).toString().trimmed();
    if (vendor.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        vendor = vendor.mid(2);
    bool ok = false;
    const uint id = vendor.toUInt(&ok, 16);
    if (ok && !vendor.isEmpty() && vendor.size() <= 4 && id <= 0xFFFF)
        values.UsbVendorId = static_cast<std::uint16_t>(id);
    const QString pin = settings.value(QLatin1String(ControllerPinCodeKey)).toString().trimmed();
    if (IsPinCode(pin))
        values.ControllerPinCode = pin;
    // The addresses need no test for a missing key: it gives an empty text, which is their default
    // as well.
    values.DownloadPageUrl = settings.value(QLatin1String(DownloadPageUrlKey)).toString().trimmed();
    values.ProductPageUrl = settings.value(QLatin1String(ProductPageUrlKey)).toString().trimmed();
    values.WebSiteUrl = settings.value(QLatin1String(WebSiteUrlKey)).toString().trimmed();
    values.ManualsUrl = settings.value(QLatin1String(ManualsUrlKey)).toString().trimmed();
    values.OnlineGuideUrl = settings.value(QLatin1String(OnlineGuideUrlKey)).toString().trimmed();
    const QString keypad = settings.value(QLatin1String(KeypadMasterCodeKey)).toString().trimmed();
    if (IsKeypadCode(keypad))
        values.KeypadMasterCode = keypad;
    return values;
}

void TInstallationSettings::Write(QSettings &settings) const
{
    for (int i = 0; i < PassPhraseCount; ++i)
        settings.setValue(QLatin1String(PassPhraseKeys[i]), CipherText(PassPhrases[i]));
    // Padded to four digits and without a prefix, so 0x0A1F is stored as 0A1F, a form that Read
    // accepts.
    settings.setValue(QLatin1String(UsbVendorIdKey),
                      QStringLiteral("%1").arg(UsbVendorId, 4, 16, QLatin1Char('0')).toUpper());
    settings.setValue(QLatin1String(ControllerPinCodeKey), ControllerPinCode);
    settings.setValue(QLatin1String(DownloadPageUrlKey), DownloadPageUrl);
    settings.setValue(QLatin1String(ProductPageUrlKey), ProductPageUrl);
    settings.setValue(QLatin1String(WebSiteUrlKey), WebSiteUrl);
    settings.setValue(QLatin1String(ManualsUrlKey), ManualsUrl);
    settings.setValue(QLatin1String(OnlineGuideUrlKey), OnlineGuideUrl);
    settings.setValue(QLatin1String(KeypadMasterCodeKey), KeypadMasterCode);
}

const TInstallationSettings &InstallationSettings()
{
    // Held while the store is read, so that threads arriving together load it once. The mutex is
    // not recursive: nothing that Read calls may come back to this function.
    QMutexLocker lock(&CurrentLock);
    if (!Current) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ostrane"),
                           QStringLiteral("Tarnwell"));
        Current = TInstallationSettings::Read(settings);
    }
    return *Current;
}

void SetInstallationSettings(const TInstallationSettings &settings)
{
    QMutexLocker lock(&CurrentLock);
    // Called before the first InstallationSettings(), this keeps the store from being read at all.
    // Later on it assigns to the same object, so references handed out earlier show the new
    // values.
    Current = settings;
}
