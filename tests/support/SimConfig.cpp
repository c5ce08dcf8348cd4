/*
 * Turns the JSON description of an installation into modules, checking each value on the way. The
 * entry point parses the document and hands each object of the "modules" list to ParseModule,
 * which reads numbers and hex texts through two small helpers. Any problem is thrown as a
 * ConfigError and caught only at the entry point, so the first bad value ends the parse and no
 * partial list is returned. Messages name the module by its place in the list, counted from 0.
 */
#include "support/SimConfig.h"

#include "support/SimBootloader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace sim {

namespace {

// Carries the message from any depth to the single catch in ParseInstallationConfig.
struct ConfigError
{
    QString message;
};

// JsonNumber throws a plain QString, which the catch at the entry point would not take, so it is
// rethrown as a ConfigError. The bounds given here are also what makes the narrowing casts of the
// callers lossless.
long Number(const QJsonValue &value, const QString &what, long low, long high)
{
    try {
        return JsonNumber(value, what, low, high);
    } catch (const QString &message) {
        throw ConfigError{message};
    }
}

// Spaces are dropped before the digits are paired, so "01 0A" and "010A" both give the bytes 1 and
// 10. An empty text gives no bytes and is no error; callers that need some check for themselves.
Bytes HexBytes(const QJsonValue &value, const QString &what)
{
    if (!value.isString())
        throw ConfigError{what + QStringLiteral(": expected a text of hex bytes")};
    QString text = value.toString();
    text.remove(QLatin1Char(' '));
    if (text.size() % 2 != 0)
        throw ConfigError{what + QStringLiteral(": odd number of hex digits")};
    Bytes bytes;
    for (qsizetype i = 0; i < text.size(); i += 2) {
        bool ok = false;
        const uint b = text.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            throw ConfigError{what + QStringLiteral(": not a hex byte: ") + text.mid(i, 2)};
        bytes.push_back(static_cast<std::uint8_t>(b));
    }
    return bytes;
}

Module ParseModule(const QJsonObject &object, int index)
{
    const QString where = QStringLiteral("module %1").arg(index);
    static const QSet<QString> known = {QStringLiteral("type"),   QStringLiteral("serial"),
                                        QStringLiteral("build"),  QStringLiteral("addresses"),
                                        QStringLiteral("flags"),  QStringLiteral("memory"),
                                        QStringLiteral("memorySize"), QStringLiteral("status"),
                                        QStringLiteral("typeAnswer"), QStringLiteral("dumpHoles"),
                                        QStringLiteral("subtype"), QStringLiteral("bootloader")};
    // A misspelled key is refused, since otherwise the module would quietly keep its default for
    // it. A new key has to be added to the set above as well as read below.
    for (const QString &key : object.keys())
        if (!known.contains(key))
            throw ConfigError{where + QStringLiteral(": unknown key ") + key};

    Module module;
    // The type has no contains check because it is required; the optional keys below leave the
    // module's own defaults alone when absent.
    module.type = static_cast<std::uint8_t>(Number(object.value(QStringLiteral("type")), where + QStringLiteral(" type"), 1, 255));
    if (object.contains(QStringLiteral("serial")))
        module.serial = static_cast<std::uint16_t>(Number(object.value(QStringLiteral("serial")), where + QStringLiteral(" serial"), 0, 0xFFFF));
    if (object.contains(QStringLiteral("build")))
        module.build = static_cast<std::uint16_t>(Number(object.value(QStringLiteral("build")), where + QStringLiteral(" build"), 0, 0xFFFF));
    if (object.contains(QStringLiteral("flags")))
        module.answerFlags = static_cast<std::uint8_t>(Number(object.value(QStringLiteral("flags")), where + QStringLiteral(" flags"), 0, 255));
    // A missing key and a value that is not a list both come back as an empty array, so this one
    // check covers them too.
    const QJsonArray addresses = object.value(QStringLiteral("addresses")).toArray();
    if (addresses.isEmpty())
        throw ConfigError{where + QStringLiteral(": needs at least one address")};
    for (const QJsonValue &address : addresses)
        module.addresses.push_back(static_cast<std::uint8_t>(Number(address, where + QStringLiteral(" address"), 0, 255)));
    if (object.contains(QStringLiteral("memory")))
        module.memory = HexBytes(object.value(QStringLiteral("memory")), where + QStringLiteral(" memory"));
    // This has to follow the memory key, as it pads what was read there: memory "01 02" with a
    // memorySize of 4 becomes 01 02 FF FF. Without memorySize the memory is as long as its text.
    if (object.contains(QStringLiteral("memorySize"))) {
        const auto size = static_cast<size_t>(Number(object.value(QStringLiteral("memorySize")), where + QStringLiteral(" memorySize"), 0, 65536));
        if (module.memory.size() > size)
            throw ConfigError{where + QStringLiteral(": memory longer than memorySize")};
        module.memory.resize(size, 0xFF);
    }
    for (const QJsonValue &hole : object.value(QStringLiteral("dumpHoles")).toArray()) {
        const QJsonArray range = hole.toArray();
        if (range.size() != 2)
            throw ConfigError{where + QStringLiteral(": a dump hole is [first, last]")};
        const int first = static_cast<int>(Number(range[0], where + QStringLiteral(" dump hole"), 0, 65535));
        // The first address is the lower bound of the last, so a reversed range is refused while a
        // hole of a single address is allowed.
        const int last = static_cast<int>(Number(range[1], where + QStringLiteral(" dump hole"), first, 65535));
        module.dumpHoles.emplace_back(first, last);
    }
    // A value that is not a JSON boolean reads as false here and raises no error.
    if (object.contains(QStringLiteral("subtype")))
        module.answersSubtype = object.value(QStringLiteral("subtype")).toBool();
    if (object.contains(QStringLiteral("typeAnswer")))
        module.typeAnswer = HexBytes(object.value(QStringLiteral("typeAnswer")), where + QStringLiteral(" typeAnswer"));
    if (object.contains(QStringLiteral("bootloader"))) {
        // ParseBootloader reports a bad description as a QString too, so it needs the same
        // conversion as in Number.
        try {
            module.bootloader = ParseBootloader(object.value(QStringLiteral("bootloader")), where);
        } catch (const QString &message) {
            throw ConfigError{message};
        }
    }
    const QJsonObject status = object.value(QStringLiteral("status")).toObject();
    for (auto it = status.begin(); it != status.end(); ++it) {
        // JSON keys are texts, so the id is wrapped in a value to go through the same number
        // parser, which lets "16" and "0x10" name the same id. Their answers then join one list.
        const auto id = static_cast<std::uint8_t>(Number(QJsonValue(it.key()), where + QStringLiteral(" status id"), 0, 255));
        for (const QJsonValue &frame : it.value().toArray()) {
            Bytes data = HexBytes(frame, where + QStringLiteral(" status answer"));
            if (data.empty() || data.size() > 8)
                throw ConfigError{where + QStringLiteral(": a status answer holds 1 to 8 bytes")};
            module.statusAnswers[id].push_back(std::move(data));
        }
    }
    return module;
}

} // namespace

// An empty "modules" list is valid and gives an empty vector, while nullopt means failure. The
// error text is written only on failure, and the pointer may be null.
std::optional<std::vector<Module>> ParseInstallationConfig(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    try {
        if (document.isNull())
            throw ConfigError{parseError.errorString()};
        if (!document.isObject() || !document.object().value(QStringLiteral("modules")).isArray())
            throw ConfigError{QStringLiteral("expected an object with a \"modules\" list")};
        std::vector<Module> modules;
        int index = 0;
        for (const QJsonValue &value : document.object().value(QStringLiteral("modules")).toArray()) {
            if (!value.isObject())
                throw ConfigError{QStringLiteral("module %1: expected an object").arg(index)};
            // The index moves on only here, after the object check above has used it for its
            // message.
            modules.push_back(ParseModule(value.toObject(), index++));
        }
        return modules;
    } catch (const ConfigError &e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

} // namespace sim
