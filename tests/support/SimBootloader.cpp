/*
 * Plays the bootloader of a simulated module: a handshake brings it into boot state, write frames
 * fill a sparse flash map, and an accepted exit starts the program again. HandleBootFrame drives
 * this: 0x60 selects a processor, 0x62 makes the selected one active, 0x66 stores bytes in it and
 * 0x64 leaves. The state hangs on module.bootloader, together with counters and a set of faults
 * that make the replies deviate on purpose. ParseBootloader builds that state from JSON and
 * reports bad input by throwing a QString that says where it stands.
 */
#include "support/SimBootloader.h"

#include "support/BrindoSim.h"
#include "support/SimAnalog.h"
#include "support/SimModels.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <iterator>

namespace sim {

namespace {
constexpr std::uint8_t CmdEnterRequest = 0x60;
constexpr std::uint8_t CmdInfo = 0x61;
constexpr std::uint8_t CmdEnter = 0x62;
constexpr std::uint8_t CmdAbort = 0x63;
constexpr std::uint8_t CmdExit = 0x64;
constexpr std::uint8_t CmdStarted = 0x65;
constexpr std::uint8_t CmdWrite = 0x66;
constexpr std::uint8_t CmdBlockStatus = 0x67;
constexpr std::uint8_t CmdConfirmation = 0x68;
constexpr std::uint8_t CmdPowerUp = 0xAB;
// In bytes, so a block takes sixteen writes of four bytes.
constexpr std::uint32_t BlockSize = 64;

// An empty result names no special address; only the fromAddressZero fault forces address 0 on the
// replies.
std::optional<std::uint8_t> ReplyAddress(const Module &module)
{
    if (module.bootloader && module.bootloader->faults.fromAddressZero)
        return std::uint8_t{0};
    return std::nullopt;
}

// A negative variant stands for a processor without one, and the frame is then the command byte
// alone; variant 2 gives [0x65, 0x02]. This frame goes out unencoded.
Bytes StartedData(const BootProcessor &processor)
{
    Bytes data{CmdStarted};
    if (processor.variant >= 0)
        data.push_back(static_cast<std::uint8_t>(processor.variant));
    return data;
}

// An encoded 0x67 or 0x68 with Address and the four bytes.
Bytes AddressedData(std::uint8_t command, std::uint32_t address, const Bytes &bytes)
{
    // The address travels as 24 bits, high byte first. Address 0x012345 becomes 01 23 45 and, once
    // encoded, EF CD AB; the command byte stays readable because BootTransform starts at index 1.
    Bytes data{command, static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
               static_cast<std::uint8_t>(address)};
    data.insert(data.end(), bytes.begin(), bytes.end());
    return BootTransform(std::move(data));
}

void SendStarted(Installation &installation, Module &module)
{
    Bootloader &boot = *module.bootloader;
    installation.Answer(module, StartedData(boot.Active()), ReplyAddress(module));
}

// Repeats the started frame while the module stays in its bootloader. A period of zero or less
// turns this off, and a timer that already exists is kept, so a repeated 0x62 does not start a
// second one.
void StartStartedTimer(Installation &installation, Module &module)
{
    Bootloader &boot = *module.bootloader;
    if (boot.faults.startedEveryMs <= 0 || boot.startedTimer)
        return;
    boot.startedTimer = std::make_shared<QTimer>();
    const std::uint8_t address = module.MainAddress();
    QTimer *timer = boot.startedTimer.get();
    // The callback holds the address and looks the module up at each tick, because a captured
    // Module reference could dangle. A module that has gone or has left boot state is passed over.
    // With the installation as context object, the connection ends when it is destroyed.
    QObject::connect(timer, &QTimer::timeout, &installation, [&installation, address] {
        Module *m = installation.ModuleAt(address);
        if (m && m->bootloader && m->bootloader->inBoot)
            SendStarted(installation, *m);
    });
    timer->start(boot.faults.startedEveryMs);
}

// A new program starts with nothing of what the old one kept in its flash:
// the analog module's calibration words read 0, the energy counters are gone.
void ForgetProgramData(Module &module)
{
    for (auto it = module.kept.begin(); it != module.kept.end();) {
        // The mask drops the input and word parts of the key: 0xBB0203 (input 2, word 3) matches
        // 0xBB0000.
        if ((it->first & 0xFF0000u) == (AnalogWordKey(0, 0) & 0xFF0000u)) {
            // The words are zeroed in place, not erased, since the analog module's 0xBA handler
            // reads them with at(), which throws on a missing key.
            it->second.assign(it->second.size(), 0x00);
            ++it;
        } else if ((it->first & 0xFFFFFF00u) == EnergyCounterKey(0)) {
            // erase returns the next entry; incrementing the erased iterator instead would be
            // undefined.
            it = module.kept.erase(it);
        } else {
            ++it;
        }
    }
}

// Leaves boot state and takes over the build the module reports from now on: the fault's value if
// there is one, otherwise what the first processor's flash holds. If the flash yields no build,
// the old one stays.
void Reboot(Installation &installation, Module &module)
{
    Bootloader &boot = *module.bootloader;
    // Something was flashed since the module entered its bootloader.
    if (boot.wroteSinceEnter)
        ForgetProgramData(module);
    boot.inBoot = false;
    ++boot.reboots;
    if (boot.startedTimer)
        boot.startedTimer->stop();
    // The pointer must be empty again, or StartStartedTimer would take the stopped timer for a
    // running one after the next 0x62.
    boot.startedTimer.reset();
    if (boot.faults.buildAfterReboot)
        module.build = *boot.faults.buildAfterReboot;
    else if (!boot.processors.empty())
        if (auto build = boot.processors.front().FlashBuild())
            module.build = *build;
    // The power-up frame is given address 0 whatever ReplyAddress would choose, so the module
    // names itself in the second byte.
    if (!boot.faults.silentAfterReboot)
        installation.Answer(module, {CmdPowerUp, module.MainAddress()}, std::uint8_t{0});
}

// Stores four bytes and confirms them, then reads a completed block back and fires the faults tied
// to the write count. A frame needs the command, three address bytes and four data bytes; a
// shorter one is dropped without a reply or a count.
void HandleWrite(Installation &installation, Module &module, const Frame &frame)
{
    Bootloader &boot = *module.bootloader;
    if (frame.data.size() < 8)
        return;
    // The encoding is its own inverse, so the same call decodes.
    const Bytes d = BootTransform(frame.data);
    const std::uint32_t address = (std::uint32_t{d[1]} << 16) | (std::uint32_t{d[2]} << 8) | d[3];
    BootProcessor &processor = boot.Active();
    // The first write since the module entered its bootloader begins a new
    // program: the old one is gone, whether or not the new one is finished.
    if (!boot.wroteSinceEnter) {
        processor.EraseWriteRanges();
        boot.wroteSinceEnter = true;
    }
    // The address is not compared with writeRanges: bytes outside them are stored too, and
    // EraseWriteRanges leaves those alone.
    for (std::uint32_t i = 0; i < 4; ++i)
        processor.flash[address + i] = d[4 + i];
    ++boot.writes;
    boot.writeAddresses.push_back(address);

    Bytes echoed(d.begin() + 4, d.begin() + 8);
    const int echo = ++boot.echoes;
    // An extra confirmation for another address goes out before the real one. The sum is signed so
    // that offsets may be negative: a write to 0x1000 with offset -4 first confirms 0xFFC, with
    // the bytes the flash holds there.
    if (auto stray = boot.faults.strayEchoes.find(echo); stray != boot.faults.strayEchoes.end()) {
        const auto at = static_cast<std::uint32_t>(static_cast<std::int64_t>(address) + stray->second);
        const Bytes bytes{processor.FlashAt(at), processor.FlashAt(at + 1), processor.FlashAt(at + 2), processor.FlashAt(at + 3)};
        installation.Answer(module, AddressedData(CmdConfirmation, at, bytes), ReplyAddress(module));
    }
    // Only the reply is falsified; the flash keeps the bytes as they were sent.
    if (boot.faults.corruptEchoes.count(echo))
        echoed[0] = static_cast<std::uint8_t>(echoed[0] ^ 0x5A);
    installation.Answer(module, AddressedData(CmdConfirmation, address, echoed), ReplyAddress(module));
    // The write to the last four bytes of a block triggers the read-back: 0x103C is 60 bytes into
    // its block, so 0x1000 to 0x103C come back in sixteen frames. Whether the rest of the block
    // was written is not checked; gaps read 0xFF.
    if (processor.blockWrites && (address % BlockSize) == BlockSize - 4) {
        const std::uint32_t base = address - (address % BlockSize);
        for (std::uint32_t a = base; a < base + BlockSize; a += 4) {
            Bytes back{processor.FlashAt(a), processor.FlashAt(a + 1), processor.FlashAt(a + 2),
                       processor.FlashAt(a + 3)};
            // readBacks counts frames of four bytes, not blocks, and runs on across blocks: number
            // 17 is the first frame of the second block read back.
            if (boot.faults.corruptReadBacks.count(++boot.readBacks))
                back[1] = static_cast<std::uint8_t>(back[1] ^ 0x5A);
            installation.Answer(module, AddressedData(CmdBlockStatus, a, back), ReplyAddress(module));
        }
    }

    BootFaults &faults = boot.faults;
    if (boot.writes == faults.startedAfterWrites)
        SendStarted(installation, module);
    if (boot.writes == faults.typeAnswerAfterWrites)
        installation.Answer(module, module.TypeAnswerData());
    if (boot.writes == faults.killAfterWrites) {
        // Disarmed before the links go, so that nothing KillLinks sets off finds the fault still
        // armed.
        faults.killAfterWrites = -1;
        installation.KillLinks();
    }
}

// Turns a misspelt key into an error, where it would otherwise be ignored and a default used in
// its place.
void CheckKeys(const QJsonObject &object, const QSet<QString> &known, const QString &where)
{
    for (const QString &key : object.keys())
        if (!known.contains(key))
            throw where + QStringLiteral(": unknown key ") + key;
}

} // namespace

// The map holds only bytes that were set; a missing one reads 0xFF, like erased flash.
std::uint8_t BootProcessor::FlashAt(std::uint32_t address) const
{
    const auto it = flash.find(address);
    return it == flash.end() ? std::uint8_t{0xFF} : it->second;
}

// Reads the build out of the flash at buildAddresses, whose order counts: the most significant
// byte comes first. One missing byte makes the whole build unknown, which is why this looks into
// the map directly and not through FlashAt, whose 0xFF would pass for data.
std::optional<std::uint16_t> BootProcessor::FlashBuild() const
{
    if (buildForm == BuildForm::None || buildAddresses.empty())
        return std::nullopt;
    std::vector<unsigned> bytes;
    for (std::uint32_t a : buildAddresses) {
        const auto it = flash.find(a);
        if (it == flash.end())
            return std::nullopt;
        bytes.push_back(it->second);
    }
    switch (buildForm) {
    // One digit per byte, each put in its own nibble: 1, 2, 3, 4 give 0x1234.
    case BuildForm::DecimalDigits:
        if (bytes.size() != 4)
            return std::nullopt;
        return static_cast<std::uint16_t>((bytes[0] << 12) | (bytes[1] << 8) | (bytes[2] << 4) | bytes[3]);
    case BuildForm::HighLow:
        if (bytes.size() != 2)
            return std::nullopt;
        return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    // Two decimal digits per byte, taken apart into nibbles: the values 12 and 34 give 0x1234.
    case BuildForm::DecimalPairs:
        if (bytes.size() != 2)
            return std::nullopt;
        return static_cast<std::uint16_t>(((bytes[0] / 10) << 12) | ((bytes[0] % 10) << 8) | ((bytes[1] / 10) << 4)
                                          | (bytes[1] % 10));
    case BuildForm::None:
        break;
    }
    return std::nullopt;
}

// Tells whether each address of the write ranges has an entry, by comparing the number of entries
// with the length. Both ends belong to a range, so 0x1000 to 0x103F needs 64. A written 0xFF
// counts as present, and a processor without ranges passes.
bool BootProcessor::HoldsProgram() const
{
    for (const auto &[first, last] : writeRanges) {
        const auto from = flash.lower_bound(first);
        const auto to = flash.upper_bound(last);
        if (static_cast<std::uint64_t>(std::distance(from, to)) != std::uint64_t{last} - first + 1)
            return false;
    }
    return true;
}

void BootProcessor::EraseWriteRanges()
{
    for (const auto &[first, last] : writeRanges)
        flash.erase(flash.lower_bound(first), flash.upper_bound(last));
}

// Fills in what follows from the processor id; the write ranges and the flash stay empty for the
// caller to add. An unknown id is accepted and gets no block writes.
BootProcessor ProcessorOf(std::uint16_t id, int variant)
{
    BootProcessor p;
    p.id = id;
    p.variant = variant;
    switch (id) {
    case 0x6047:
        p.blockWrites = true;
        p.buildForm = BuildForm::DecimalDigits;
        p.buildAddresses = {0x200004, 0x200005, 0x200006, 0x200007};
        break;
    case 0x2B30:
        p.blockWrites = true;
        p.buildForm = BuildForm::DecimalDigits;
        p.buildAddresses = {0x10000, 0x10002, 0x10004, 0x10006};
        break;
    case 0x6061:
        p.blockWrites = false;
        p.buildForm = BuildForm::DecimalPairs;
        p.buildAddresses = {0xF003FE, 0xF003FF};
        break;
    case 0xE059:
        p.blockWrites = false;
        p.buildForm = BuildForm::HighLow;
        // The high byte lies at the higher address here, hence the descending order.
        p.buildAddresses = {0x1F80B, 0x1F80A};
        break;
    case 0x4004:
    case 0x4204:
    case 0x4504:
        p.blockWrites = false;
        p.buildForm = BuildForm::HighLow;
        p.buildAddresses = {0x101E, 0x101F};
        break;
    default:
        p.blockWrites = false;
        break;
    }
    return p;
}

// A negative variant means that none was named and takes the first processor; a named one must
// match exactly, or the result is null. The pointer leads into the processors vector and holds
// only until that changes.
BootProcessor *Bootloader::ProcessorFor(int variant)
{
    if (processors.empty())
        return nullptr;
    if (variant < 0)
        return &processors.front();
    for (BootProcessor &p : processors)
        if (p.variant == variant)
            return &p;
    return nullptr;
}

// Swaps the nibbles of each byte after the first and inverts the result: 0x12 becomes 0x21, then
// 0xDE. Applied again, 0xDE becomes 0xED and then 0x12.
Bytes BootTransform(Bytes data)
{
    for (size_t i = 1; i < data.size(); ++i) {
        const unsigned b = data[i];
        data[i] = static_cast<std::uint8_t>(~(((b & 0x0F) << 4) | (b >> 4)));
    }
    return data;
}

// In boot state the request counts as handled even though the module normally keeps silent; only a
// fault makes it give its type answer there.
bool HandleBootRtr(Installation &installation, Module &module)
{
    if (!module.bootloader || !module.bootloader->inBoot)
        return false;
    if (module.bootloader->faults.answersTypeInBoot)
        installation.Answer(module, module.TypeAnswerData());
    return true;
}

// Returns true when the frame was dealt with here, including frames that are deliberately left
// unanswered, and false when it does not concern the bootloader.
bool HandleBootFrame(Installation &installation, Module &module, const Frame &frame)
{
    if (!module.bootloader || frame.data.empty() || frame.address != module.MainAddress())
        return false;
    Bootloader &boot = *module.bootloader;
    // The steps below use the active and the first processor, so at least one must exist.
    if (boot.processors.empty())
        return false;
    const Bytes &d = frame.data;
    const std::uint8_t command = d[0];

    // The enter handshake, in the application and in boot state alike: the
    // processor a 0x60 names says who it is; a 0x62 that names this module's
    // type and value (re)starts its bootloader. In boot state only the
    // processor waiting there answers.
    if (command == CmdEnterRequest) {
        const int variant = d.size() >= 2 ? d[1] : -1;
        BootProcessor *processor = boot.ProcessorFor(variant);
        if (!processor || (boot.inBoot && processor != &boot.Active()))
            return true;
        // Only remembered for now: the active processor does not change until a matching 0x62
        // arrives.
        boot.selected = static_cast<int>(processor - boot.processors.data());
        // The two numbers differ in byte order: the value goes high byte first, the processor id
        // low byte first, so 0x6047 is sent as 47 60.
        const std::uint16_t id = boot.faults.infoProcessor.value_or(processor->id);
        installation.Answer(module,
                            {CmdInfo, boot.faults.infoType.value_or(module.type),
                             static_cast<std::uint8_t>(boot.value >> 8), static_cast<std::uint8_t>(boot.value),
                             static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)},
                            ReplyAddress(module));
        return true;
    }
    if (command == CmdEnter) {
        if (d.size() >= 4 && d[1] == module.type && d[2] == (boot.value >> 8) && d[3] == (boot.value & 0xFF)) {
            // Entering erases nothing: a whole program stays whole, and so
            // does the hole a write that was cut left.
            boot.inBoot = true;
            boot.active = boot.selected;
            // Entering again while already in boot state also clears this, so the next write
            // erases the ranges once more.
            boot.wroteSinceEnter = false;
            StartStartedTimer(installation, module);
            SendStarted(installation, module);
        }
        return true;
    }
    if (!boot.inBoot)
        // The other bootloader commands mean nothing to the application.
        return command >= CmdAbort && command <= CmdConfirmation;

    switch (command) {
    case CmdWrite:
        HandleWrite(installation, module, frame);
        return true;
    case CmdAbort:
        // An abort is just counted; the module stays in its bootloader with its flash as it is.
        ++boot.aborts;
        return true;
    case CmdExit:
        // With a hole in the active processor's ranges the module refuses to leave and announces
        // its bootloader again, unless the fault lets it go.
        if (!boot.Active().HoldsProgram() && !boot.faults.leavesWithRangeUnwritten) {
            ++boot.refusedExits;
            SendStarted(installation, module);
        } else {
            Reboot(installation, module);
        }
        return true;
    default:
        // A module in its bootloader runs none of its program's commands.
        return true;
    }
}

// Unknown keys, a missing processor list and numbers out of range throw. Setting inBoot here
// starts no timer; that happens on a 0x62.
Bootloader ParseBootloader(const QJsonValue &value, const QString &where)
{
    if (!value.isObject())
        throw where + QStringLiteral(": the bootloader is an object");
    const QJsonObject object = value.toObject();
    CheckKeys(object, {QStringLiteral("value"), QStringLiteral("inBoot"), QStringLiteral("processors")}, where);
    Bootloader boot;
    if (object.contains(QStringLiteral("value")))
        boot.value = static_cast<std::uint16_t>(JsonNumber(object.value(QStringLiteral("value")), where + QStringLiteral(" value"), 0, 0xFFFF));
    boot.inBoot = object.value(QStringLiteral("inBoot")).toBool(false);
    const QJsonArray processors = object.value(QStringLiteral("processors")).toArray();
    if (processors.isEmpty())
        throw where + QStringLiteral(": the bootloader needs at least one processor");
    for (const QJsonValue &entry : processors) {
        const QString at = where + QStringLiteral(" processor");
        const QJsonObject p = entry.toObject();
        CheckKeys(p, {QStringLiteral("id"), QStringLiteral("variant"), QStringLiteral("blockWrites"),
                      QStringLiteral("writeRanges"), QStringLiteral("flash")},
                  at);
        const auto id = static_cast<std::uint16_t>(JsonNumber(p.value(QStringLiteral("id")), at + QStringLiteral(" id"), 0, 0xFFFF));
        const int variant = p.contains(QStringLiteral("variant"))
                                ? static_cast<int>(JsonNumber(p.value(QStringLiteral("variant")), at + QStringLiteral(" variant"), 0, 255))
                                : -1;
        // Spare high bits of the id do not change the family.
        BootProcessor processor = ProcessorOf(id, variant);
        // The lower 13 bits must equal the family's and its upper bits must all be set; further
        // upper bits are allowed. So 0x6004 is treated as 0x4004, while 0x2004 is not.
        for (std::uint16_t family : {0x6047, 0x2B30, 0x6061, 0xE059, 0x4004, 0x4204, 0x4504})
            if (id != family && (id & 0x1FFF) == (family & 0x1FFF) && (id & family) == family) {
                processor = ProcessorOf(family, variant);
                // The full id is put back, since the 0x61 reply reports it.
                processor.id = id;
            }
        // Comes after the family lookup, which replaces the whole processor and would undo this
        // setting.
        if (p.contains(QStringLiteral("blockWrites")))
            processor.blockWrites = p.value(QStringLiteral("blockWrites")).toBool();
        for (const QJsonValue &range : p.value(QStringLiteral("writeRanges")).toArray()) {
            const QJsonArray pair = range.toArray();
            if (pair.size() != 2)
                throw at + QStringLiteral(": a write range is [first, last]");
            const auto first = static_cast<std::uint32_t>(JsonNumber(pair[0], at + QStringLiteral(" range"), 0, 0xFFFFFF));
            // With first as the lower limit, a reversed range is refused, as HoldsProgram needs
            // last not to be below first.
            const auto last = static_cast<std::uint32_t>(JsonNumber(pair[1], at + QStringLiteral(" range"), first, 0xFFFFFF));
            processor.writeRanges.emplace_back(first, last);
        }
        const QJsonObject flash = p.value(QStringLiteral("flash")).toObject();
        for (auto it = flash.begin(); it != flash.end(); ++it) {
            // Each key is a start address and its text fills the bytes from there on: "12 34"
            // under "0x101E" sets 0x101E to 0x12 and 0x101F to 0x34.
            auto address = static_cast<std::uint32_t>(JsonNumber(QJsonValue(it.key()), at + QStringLiteral(" flash address"), 0, 0xFFFFFF));
            QString text = it.value().toString();
            text.remove(QLatin1Char(' '));
            if (text.isEmpty() || text.size() % 2 != 0)
                throw at + QStringLiteral(": flash bytes are a text of hex bytes");
            for (qsizetype i = 0; i < text.size(); i += 2) {
                bool ok = false;
                const uint b = text.mid(i, 2).toUInt(&ok, 16);
                if (!ok)
                    throw at + QStringLiteral(": not a hex byte: ") + text.mid(i, 2);
                processor.flash[address++] = static_cast<std::uint8_t>(b);
            }
        }
        boot.processors.push_back(std::move(processor));
    }
    return boot;
}

// Accepts a whole JSON number or a text, decimal or hexadecimal with 0x, since JSON itself has no
// hexadecimal numbers. Both limits are allowed values. A missing value or another type leaves ok
// false and throws like a number out of range.
long JsonNumber(const QJsonValue &value, const QString &what, long low, long high)
{
    long result = 0;
    bool ok = false;
    if (value.isDouble()) {
        const double d = value.toDouble();
        result = static_cast<long>(d);
        // Converting back exposes a fraction: 1.5 is cut to 1 and no longer matches.
        ok = static_cast<double>(result) == d;
    } else if (value.isString()) {
        const QString text = value.toString().trimmed();
        result = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? text.mid(2).toLong(&ok, 16)
                                                                             : text.toLong(&ok, 10);
    }
    if (!ok || result < low || result > high)
        throw what + QStringLiteral(": expected a number from %1 to %2").arg(low).arg(high);
    return result;
}

} // namespace sim
