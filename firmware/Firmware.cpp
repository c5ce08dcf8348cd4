/*
 * Turns Intel HEX text into firmware images that have been checked against the rules of their
 * processor. ReadFirmwareImage deciphers the text first and ParseFirmwareImage takes it plain;
 * both then go through ReadImage, which loads the ranges of the processor table into a parser,
 * lets it store the bytes and hands them to BuildImage for relocation, the build number and
 * validation. The order matters: the parser drops bytes outside its accepted ranges, so these must
 * be set before parsing, and the build addresses of relocated processors count from after the
 * relocation. The image lists further down own the finished images, while the flash list merely
 * points at them.
 */
#include "firmware/Firmware.h"

#include "bus/Crypt32.h"
#include "bus/Diagnostics.h"

#include <QBuffer>
#include <algorithm>

namespace {

// Intel HEX record types the reader acts on.
constexpr int RecordData = 0x00;
constexpr int RecordExtendedLinearAddress = 0x04;

// The fixed part of a record: colon, count, address, type and checksum.
constexpr std::size_t RecordOverhead = 11;

// Command byte that opens each build packet. Three address bytes, most significant first, and four
// data bytes follow, so 0x20, 0x00, 0x04 after it means address 0x200004.
constexpr std::uint8_t WriteMemoryBlock = 0x66;
// The highest address a write frame (0x66) can carry: it has three address bytes.
constexpr std::int64_t WriteFrameReach = 0xFFFFFF;

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A line as a message shows it: a damaged image may hold one line of
// hundreds of kilobytes, so a long one is cut.
QString LineText(std::string_view line)
{
    // A line of exactly 80 characters is still shown whole; one of 81 is cut to 80 and gets the
    // dots.
    constexpr std::size_t Shown = 80;
    return line.size() <= Shown ? Latin1(line) : Latin1(line.substr(0, Shown)) + QStringLiteral("...");
}

[[noreturn]] void RaiseConversion(std::string_view text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(LineText(text)));
}

// Gives -1 for a character that is no hexadecimal digit, which keeps it apart from the valid value
// 0.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Characters From .. From + Count - 1 of Line (0-based) as one hexadecimal
// number; fewer characters than asked for, or any other character, raise the
// conversion error.
int HexField(std::string_view line, std::size_t from, std::size_t count)
{
    // substr throws std::out_of_range for a start beyond the end, so a line that is too short
    // becomes an empty field here and raises the conversion error below instead.
    const std::string_view field = from < line.size() ? line.substr(from, count) : std::string_view();
    if (field.size() != count || count == 0)
        RaiseConversion(field);
    int value = 0;
    for (char c : field) {
        const int digit = HexDigit(c);
        if (digit < 0)
            RaiseConversion(field);
        // The callers ask for two or four digits, so the value stays within 0xFFFF and cannot
        // overflow. "1F" gives 1 * 16 + 15 = 31.
        value = value * 16 + digit;
    }
    return value;
}

// Whether deciphered bytes are text: the cipher has no check of its own, and
// under another pass phrase it gives bytes that look like noise. An Intel HEX
// text holds nothing but printable characters and line breaks up to its end
// (or a NUL), so the first bytes tell; noise passes with a chance of about
// (97/256)^64.
bool LooksLikeText(const QByteArray &text)
{
    constexpr qsizetype Looked = 64;
    // Empty text passes here; parsing then stores nothing and BuildImage refuses the image for
    // having no data.
    if (text.isEmpty())
        return true;
    // A NUL later on ends the check with success, so a NUL in first place has to be refused before
    // the loop.
    if (text.front() == '\0')
        return false;
    for (qsizetype i = 0; i < std::min(text.size(), Looked); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0)
            return true;
        if ((c < 0x20 || c > 0x7E) && c != '\r' && c != '\n' && c != '\t')
            return false;
    }
    return true;
}

int DecimalField(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // toInt alone would accept a sign or surrounding spaces, such as "+5" or " 5", hence the test
    // that each character is a digit. This test also makes a build with a hexadecimal letter fail,
    // as "2A" does.
    if (!ok || text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// The processor table. Ranges are inclusive.
const std::vector<TProcessorRule> &ProcessorTable()
{
    // The first matching row wins, so the 0xE059 row limited to XAI4 must stay above the general
    // 0xE059 row, or it would never be reached. The rows without write ranges have a relocation of
    // 0x8000000, and their build addresses are those after it: 0x101E is 0x800101E in the image
    // text. In HighLow rows the first build address holds the high byte, even where it is the
    // larger one, as with 0x1F80B.
    static const std::vector<TProcessorRule> table = {
        {0x6047, {}, {{0x800, 0x4000}, {0x200004, 0x200008}}, {{0x800, 0x3FFF}}, 0,
         TBuildRule::DecimalDigits, {0x200004, 0x200005, 0x200006, 0x200007}, false, TBuildPackets::DigitsAt0x200004},
        {0x2B30, {}, {{0x4000, 0x7E00}, {0x10000, 0x10008}}, {{0x4000, 0x7DFF}}, 0,
         TBuildRule::DecimalDigits, {0x10000, 0x10002, 0x10004, 0x10006}, false, TBuildPackets::DigitsAt0x10000},
        {0x6061, {}, {{0x800, 0x8000}, {0xF003F0, 0xF00400}}, {{0x800, 0x7FFF}}, 0,
         TBuildRule::HighLow, {0xF003FE, 0xF003FF}, true, TBuildPackets::PairsAt0xF003FC},
        // The analog module's main processor keeps its calibration between
        // the two write ranges.
        {0xE059, {XAI4}, {{0x800, 0xFFFFF}}, {{0x800, 0x19B3F}, {0x1F400, 0x1F80B}}, 0,
         TBuildRule::HighLow, {0x1F80B, 0x1F80A}, true, TBuildPackets::None},
        {0xE059, {}, {{0x800, 0xFFFFF}}, {{0x800, 0x1F80B}}, 0,
         TBuildRule::HighLow, {0x1F80B, 0x1F80A}, true, TBuildPackets::None},
        {0x4004, {}, {{0x8001000, 0xFFFFFFF}}, {}, 0x8000000,
         TBuildRule::HighLow, {0x101E, 0x101F}, true, TBuildPackets::None},
        {0x4204, {}, {{0x8001000, 0xFFFFFFF}}, {}, 0x8000000,
         TBuildRule::HighLow, {0x101E, 0x101F}, true, TBuildPackets::None},
        {0x4504, {}, {{0x8001000, 0xFFFFFFF}}, {}, 0x8000000,
         TBuildRule::HighLow, {0x101E, 0x101F}, true, TBuildPackets::None},
    };
    return table;
}

const TProcessorRule &RuleOf(std::uint16_t processorId, int moduleType)
{
    // For callers that cannot go on without a rule: the null of FindProcessorRule becomes an
    // exception.
    const TProcessorRule *rule = FindProcessorRule(processorId, moduleType);
    if (!rule)
        throw Exception(QStringLiteral("Could not determine build number of FW"));
    return *rule;
}

// The last address the final 4-byte write of Range reads: writes start at
// First and step by 4 while they start at or below Last.
std::int64_t LastWrittenAddress(const TMemoryRange &range)
{
    // Whole steps of 4 from First, plus the three further bytes of the last write. 0x800..0x3FFF
    // ends at 0x3FFF itself, but 0x1000..0x1004 ends at 0x1007, so the result can lie up to three
    // bytes past Last. Computed in 64 bits because Last may be near the top of int.
    return range.First + (static_cast<std::int64_t>(range.Last) - range.First) / 4 * 4 + 3;
}

} // namespace

// ---------------------------------------------------------------------------
// TProgramData

void TProgramData::Add(int address, std::uint8_t value)
{
    const auto position = static_cast<std::uint32_t>(m_items.size());
    // While the index is in order its back holds the highest address, so one comparison is enough.
    // An equal address keeps the order, since duplicates belong in read order: 0x10, 0x11, 0x11
    // stays sorted and a following 0x0F clears the flag.
    if (m_sorted && !m_index.empty() && m_items[m_index.back()].Address > address)
        m_sorted = false;
    m_items.push_back({address, value});
    m_index.push_back(position);
}

void TProgramData::Sort()
{
    if (m_sorted)
        return;
    // Only the positions move; m_items keeps its read order, which GetItem relies on. The sort
    // must be stable so that of two bytes with one address the earlier one stays in front, as
    // look-ups return that one.
    std::stable_sort(m_index.begin(), m_index.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return m_items[a].Address < m_items[b].Address; });
    m_sorted = true;
}

const TFirmwareData &TProgramData::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)];
}

std::optional<std::uint8_t> TProgramData::FindByte(int address) const
{
    if (!m_sorted) {
        // Only between an out-of-order Add and the hand-over: look in order.
        for (const TFirmwareData &item : m_items)
            if (item.Address == address)
                return item.Value;
        return std::nullopt;
    }
    // Finds the first index entry not below the address. With duplicates that is the byte read
    // first, the same answer the linear search above gives.
    const auto found = std::lower_bound(m_index.begin(), m_index.end(), address,
                                        [this](std::uint32_t a, int value) { return m_items[a].Address < value; });
    if (found == m_index.end() || m_items[*found].Address != address)
        return std::nullopt;
    return m_items[*found].Value;
}

std::uint8_t TProgramData::GetByte(int address) const
{
    if (const std::optional<std::uint8_t> value = FindByte(address))
        return *value;
    throw Exception(QStringLiteral("Could not find data for Addr ") + QString::number(address));
}

bool TProgramData::Covers(std::int64_t first, std::int64_t last) const
{
    // A backwards range counts as not covered, not as trivially complete.
    if (last < first)
        return false;
    if (!m_sorted) {
        // The limit is tested before the cast, as an address above INT32_MAX would not survive the
        // conversion to int.
        for (std::int64_t address = first; address <= last; ++address)
            if (address > INT32_MAX || !FindByte(static_cast<int>(address)))
                return false;
        return true;
    }
    auto it = std::lower_bound(m_index.begin(), m_index.end(), first,
                               [this](std::uint32_t a, std::int64_t value) { return m_items[a].Address < value; });
    std::int64_t expected = first;
    // Walks the index and the wanted addresses side by side. With 5, 5, 6 stored and 5..6 asked,
    // the first 5 moves expected to 6, the second 5 lies below it and is skipped, and 6 completes
    // the range. With 5, 7 stored, 7 is above the expected 6 and shows the gap.
    while (expected <= last) {
        if (it == m_index.end() || m_items[*it].Address > expected)
            return false;
        if (m_items[*it].Address == expected)
            ++expected;
        ++it;
    }
    return true;
}

void TProgramData::AppendRuns(TMemoryRanges &ranges)
{
    Sort();
    // The run being extended, null until this call opens one; ranges already in the list are
    // therefore not lengthened. Addresses 0x1000, 0x1001, 0x1001, 0x1004 give 0x1000..0x1001 and
    // 0x1004..0x1004.
    TMemoryRange *current = nullptr;
    for (const std::uint32_t position : m_index) {
        const int address = m_items[position].Address;
        if (current && address <= current->Last)
            continue; // the same address stored again
        if (!current || static_cast<std::int64_t>(address) - current->Last > 1)
            current = ranges.Add(address, address);
        else
            current->Last = address;
    }
}

void TProgramData::Relocate(int offset)
{
    // Subtracting one offset from every address keeps the index in order.
    for (TFirmwareData &item : m_items)
        item.Address = static_cast<int>(static_cast<std::int64_t>(item.Address) - offset);
}

std::unique_ptr<TProgramData> TProgramData::Clone() const
{
    auto copy = std::make_unique<TProgramData>(*this);
    // The source is const and may still be unsorted, so the copy is put in order instead.
    copy->Sort();
    return copy;
}

// ---------------------------------------------------------------------------
// TFirmwareParser

TFirmwareParser::TFirmwareParser() : m_data(std::make_unique<TProgramData>()) {}

std::unique_ptr<TProgramData> TFirmwareParser::TakeProgramData()
{
    // Sorted before it leaves, because the look-ups are const and would otherwise search the whole
    // list each time. The accepted ranges and the upper address word stay with the parser and also
    // apply to what it reads next.
    m_data->Sort();
    return std::exchange(m_data, std::make_unique<TProgramData>());
}

void TFirmwareParser::LoadResource(const IFirmwareImageSource &source, const QString &name,
                                   const QByteArray &passPhrase)
{
    std::optional<QByteArray> enciphered = source.ReadImage(name);
    if (!enciphered)
        throw EImageNotFound(QStringLiteral("Resource %1 not found").arg(name));
    QBuffer input(&*enciphered);
    input.open(QIODevice::ReadOnly);
    QByteArray text;
    QBuffer output(&text);
    output.open(QIODevice::WriteOnly);
    TCrypt32().CryptStream(input, output, true, passPhrase);
    output.close();
    // Checked before parsing, so that a wrong pass phrase is reported as such and not as an
    // invalid start code in a line of noise.
    if (!LooksLikeText(text))
        throw EImageNotDeciphered(QStringLiteral("could not be deciphered with this program's pass phrase"));
    // Reopening puts the position back at the start; ParseStream reads from the current position
    // and would find nothing at the end of the written text.
    output.open(QIODevice::ReadOnly);
    ParseStream(output);
}

void TFirmwareParser::ParseStream(QIODevice &stream)
{
    const QByteArray text = stream.readAll();
    ParseText(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

void TFirmwareParser::ParseText(std::string_view text)
{
    // Without a NUL, find gives npos, which is larger than the size, so the minimum is the whole
    // text.
    const std::size_t end = std::min(text.find('\0'), text.size());
    std::size_t start = 0;
    while (start < end) {
        std::size_t stop = start;
        while (stop < end && text[stop] != '\r' && text[stop] != '\n')
            ++stop;
        // A blank line between records is passed on too and raises there, since it lacks the
        // colon. The same happens for LF CR, which counts as two breaks; only CR LF is taken as
        // one.
        ParseLine(text.substr(start, stop - start));
        if (stop < end && text[stop] == '\r' && stop + 1 < end && text[stop + 1] == '\n')
            ++stop;
        start = stop + 1;
    }
}

void TFirmwareParser::ParseLine(std::string_view line)
{
    if (line.empty() || line[0] != ':')
        throw Exception(QStringLiteral("Invalid start code encountered in line %1").arg(LineText(line)));
    const int count = HexField(line, 1, 2);
    // Two characters per data byte plus the fixed part: a count of 0x10 needs 43 characters. Once
    // this holds, the fields read below all lie inside the line. A trailing space is enough to
    // fail it.
    if (line.size() != 2 * static_cast<std::size_t>(count) + RecordOverhead)
        throw Exception(QStringLiteral("Invalid record size encountered"));
    const int recordAddress = HexField(line, 3, 4);
    const int type = HexField(line, 7, 2);

    // Every byte of the record, the checksum included, adds up to 0.
    unsigned sum = 0;
    // Starts after the colon and takes two characters at a time, which also proves that the rest
    // of the line is hexadecimal. For ":00000001FF" the sum is 1 + 0xFF = 0x100, whose low byte is
    // 0.
    for (std::size_t i = 1; i + 1 < line.size(); i += 2)
        sum += static_cast<unsigned>(HexField(line, i, 2));
    if ((sum & 0xFF) != 0)
        throw Exception(QStringLiteral("Invalid checksum encountered in line %1").arg(LineText(line)));

    // The parser's state changes from here on, after the checksum has passed, so a record refused
    // above leaves it untouched.
    m_recordAddress = recordAddress;
    if (type == RecordData) {
        // Upper word 0x0800 and record address 0x1000 give 0x08001000. The sum is kept in 64 bits
        // because an upper word from 0x8000 on goes beyond int. A record that crosses 0xFFFF runs
        // on into the next 64 KB and does not wrap.
        const std::int64_t base = (static_cast<std::int64_t>(m_upperAddress) << 16) | recordAddress;
        for (int i = 0; i < count; ++i) {
            const std::int64_t address = base + i;
            // Bytes outside the accepted ranges are dropped without an error; the size test comes
            // first so that the cast is valid.
            if (address > INT32_MAX || !m_accepted.Contains(static_cast<int>(address)))
                continue;
            m_data->Add(static_cast<int>(address), static_cast<std::uint8_t>(HexField(line, 9 + 2 * static_cast<std::size_t>(i), 2)));
        }
    } else if (type == RecordExtendedLinearAddress) {
        // The upper address word is exactly two bytes; a record of another
        // length is damaged.
        if (count != 2)
            throw Exception(
                QStringLiteral("Invalid extended linear address record encountered in line %1").arg(LineText(line)));
        // Stays in force for the data records that follow, until another record of this type
        // replaces it.
        m_upperAddress = HexField(line, 9, 4);
    }
}

// ---------------------------------------------------------------------------
// TFirmware

TFirmware::TFirmware(QString name, int moduleType, int build, std::uint16_t processorId,
                     std::unique_ptr<TProgramData> data, std::unique_ptr<TMemoryRanges> writeRanges, int variant)
    : m_name(std::move(name)), m_moduleType(moduleType), m_build(build), m_processorId(processorId),
      m_data(data ? std::move(data) : std::make_unique<TProgramData>()),
      m_writeRanges(writeRanges ? std::move(writeRanges) : std::make_unique<TMemoryRanges>()), m_variant(variant)
{
    // Users of the image get the data as const and cannot sort it, so it is put in order once
    // here. Null data or ranges were replaced by empty ones above, as the accessors dereference
    // both pointers.
    m_data->Sort();
    qCDebug(lcDebugOutput, "%s: %d", qUtf8Printable(m_name), m_data->GetCount());
}

namespace {

// The rows of one processor differ only in their ranges.
const TProcessorRule *AnyRuleOf(std::uint16_t processorId)
{
    // Returns the first row of the processor whatever its module types. A further row for the same
    // processor must therefore repeat its WordWrites and Packets values, or they would have no
    // effect.
    for (const TProcessorRule &rule : ProcessorTable())
        if (rule.Id == processorId)
            return &rule;
    return nullptr;
}

TBuildPackets PacketsOf(std::uint16_t processorId)
{
    const TProcessorRule *rule = AnyRuleOf(processorId);
    return rule ? rule->Packets : TBuildPackets::None;
}

} // namespace

bool TFirmware::HasWordWrites() const
{
    const TProcessorRule *rule = AnyRuleOf(m_processorId);
    return rule && rule->WordWrites;
}

int TFirmware::GetBuildPacketCount() const
{
    switch (PacketsOf(m_processorId)) {
    case TBuildPackets::DigitsAt0x200004:
    case TBuildPackets::PairsAt0xF003FC:
        return 1;
    case TBuildPackets::DigitsAt0x10000:
        return 2;
    case TBuildPackets::None:
        break;
    }
    return 0;
}

std::array<std::uint8_t, 8> TFirmware::GetBuildPacket(int index) const
{
    const int count = GetBuildPacketCount();
    if (count == 0)
        throw Exception(QStringLiteral("Can not get build packet, none to write!"));
    if (index < 0 || index >= count)
        throw Exception(QStringLiteral("Build packet %1 does not exist").arg(index));
    // The build is written out in hexadecimal and its characters are then read as decimal digits:
    // 0x0123 becomes "0123" and gives the digits 0, 1, 2, 3, while 0x012A raises at its last
    // digit.
    const QString text = QStringLiteral("%1").arg(m_build, 4, 16, QLatin1Char('0')).toUpper();
    // A build that does not fit four hexadecimal digits cannot be written.
    if (text.size() != 4 || m_build < 0)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    const auto digit = [&text](int k) { return static_cast<std::uint8_t>(DecimalField(text.mid(k - 1, 1))); };
    switch (PacketsOf(m_processorId)) {
    case TBuildPackets::DigitsAt0x200004:
        return {WriteMemoryBlock, 0x20, 0x00, 0x04, digit(1), digit(2), digit(3), digit(4)};
    case TBuildPackets::DigitsAt0x10000:
        // Each digit is followed by a zero byte, which puts the four digits at 0x10000, 0x10002,
        // 0x10004 and 0x10006, the build addresses of this processor's row.
        if (index == 0)
            return {WriteMemoryBlock, 0x01, 0x00, 0x00, digit(1), 0x00, digit(2), 0x00};
        return {WriteMemoryBlock, 0x01, 0x00, 0x04, digit(3), 0x00, digit(4), 0x00};
    case TBuildPackets::PairsAt0xF003FC:
        // The two zero bytes fill 0xF003FC and 0xF003FD, so the pairs land at 0xF003FE and
        // 0xF003FF. Each pair is one decimal number: "0123" gives 1 and 23, which is 0x17.
        return {WriteMemoryBlock, 0xF0, 0x03, 0xFC, 0x00, 0x00,
                static_cast<std::uint8_t>(DecimalField(text.mid(0, 2))),
                static_cast<std::uint8_t>(DecimalField(text.mid(2, 2)))};
    case TBuildPackets::None:
        break;
    }
    throw Exception(QStringLiteral("Can not get build packet, none to write!"));
}

// ---------------------------------------------------------------------------
// Lists

TFirmware *TFirmwares::Add(std::unique_ptr<TFirmware> image)
{
    // The list owns the image. The returned pointer stays valid while the list grows, since the
    // vector moves the owning pointers and not the images.
    m_items.push_back(std::move(image));
    return m_items.back().get();
}

TFirmware *TFirmwares::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)].get();
}

TFirmware *TFirmwares::GetLatest() const
{
    TFirmware *latest = nullptr;
    for (const auto &image : m_items)
        if (image->GetBuild() > 0 && (!latest || image->GetBuild() > latest->GetBuild()))
            latest = image.get();
    return latest;
}

TFirmware *TFirmwares::FindByName(const QString &name) const
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if ((*it)->GetName() == name)
            return it->get();
    return nullptr;
}

std::unique_ptr<TFirmware> TFirmwares::Take(const QString &name)
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if ((*it)->GetName() == name) {
            // Moved out before the erase, which would otherwise destroy the image. Plain pointers
            // to it remain valid as long as the caller keeps the result.
            std::unique_ptr<TFirmware> image = std::move(*it);
            // The base of a reverse iterator points one past its element, so the base of the next
            // one is the forward iterator to the element found.
            m_items.erase(std::next(it).base());
            return image;
        }
    return nullptr;
}

TFirmwares &TModuleFirmwareList::GetTypeFirmwares(int typeId)
{
    for (const auto &entry : m_items)
        if (entry->TypeId == typeId)
            return entry->Firmwares;
    // Entries are held by pointer, so references returned earlier survive the growth of the list.
    m_items.push_back(std::make_unique<TModuleFirmwares>());
    m_items.back()->TypeId = typeId;
    return m_items.back()->Firmwares;
}

const TFirmwares &TModuleFirmwareList::FindTypeFirmwares(int typeId) const
{
    // One shared empty list serves as the answer for unknown types; it is returned as const, so
    // callers cannot fill it.
    static const TFirmwares none;
    for (const auto &entry : m_items)
        if (entry->TypeId == typeId)
            return entry->Firmwares;
    return none;
}

void TFirmwaresFlashList::Add(TFirmware *image)
{
    if (image)
        m_items.push_back(image);
}

TFirmware *TFirmwaresFlashList::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)];
}

void TFirmwaresFlashList::Remove(TFirmware *image)
{
    const auto found = std::find(m_items.begin(), m_items.end(), image);
    if (found != m_items.end())
        m_items.erase(found);
}

// ---------------------------------------------------------------------------
// The processor rules

const TProcessorRule *FindProcessorRule(std::uint16_t processorId, int moduleType)
{
    for (const TProcessorRule &rule : ProcessorTable())
        if (rule.Id == processorId
            && (rule.Types.empty() || std::find(rule.Types.begin(), rule.Types.end(), moduleType) != rule.Types.end()))
            return &rule;
    return nullptr;
}

void SetProcessorRanges(std::uint16_t processorId, int moduleType, TMemoryRanges &accepted, TMemoryRanges &write)
{
    // The ranges are added to whatever the two lists already hold, so pass empty ones. For rows
    // without write ranges, write stays as it is until RelocateImage derives them.
    const TProcessorRule &rule = RuleOf(processorId, moduleType);
    for (const TAddressRange &range : rule.Accepted)
        accepted.Add(static_cast<int>(range.First), static_cast<int>(range.Last));
    for (const TAddressRange &range : rule.Write)
        write.Add(static_cast<int>(range.First), static_cast<int>(range.Last));
}

void RelocateImage(std::uint16_t processorId, int moduleType, TProgramData &data, TMemoryRanges &write)
{
    const TProcessorRule &rule = RuleOf(processorId, moduleType);
    if (rule.Relocation == 0)
        return;
    // Must come before the runs are taken, so that the write ranges carry relocated addresses:
    // 0x8001000 becomes 0x1000. A second call on the same data would subtract the offset again.
    data.Relocate(rule.Relocation);
    // The runs of the stored addresses in address order: a new range wherever
    // an address lies more than one above the one before it. Taken in read
    // order instead, a record that repeats bytes of an earlier run (a
    // post-build step appending the build bytes again, say) would cut that
    // run short, and most of the program would never be written.
    data.AppendRuns(write);
}

int ReadBuildNumber(std::uint16_t processorId, int moduleType, const TProgramData &data)
{
    const TProcessorRule &rule = RuleOf(processorId, moduleType);
    switch (rule.Build) {
    case TBuildRule::DecimalDigits: {
        int build = 0;
        // Each digit takes four bits: the bytes 1, 2, 3, 4 give 0x1234, not decimal 1234. A
        // missing byte raises in GetByte.
        for (int address : rule.BuildAddresses)
            build = build * 0x10 + data.GetByte(address);
        return build;
    }
    case TBuildRule::HighLow:
        return data.GetByte(rule.BuildAddresses[0]) << 8 | data.GetByte(rule.BuildAddresses[1]);
    }
    throw Exception(QStringLiteral("Could not determine build number of FW"));
}

void ValidateFirmware(const TFirmware &image)
{
    const TMemoryRanges &ranges = image.WriteRanges();
    if (ranges.GetCount() == 0)
        throw Exception(QStringLiteral("No write range"));
    for (int i = 0; i < ranges.GetCount(); ++i) {
        const TMemoryRange &range = ranges.GetItem(i);
        if (range.Last < range.First)
            throw Exception(QStringLiteral("Write range %1 runs backwards (%2..%3)")
                                .arg(i).arg(range.First, 0, 16).arg(range.Last, 0, 16));
        const std::int64_t last = LastWrittenAddress(range);
        if (last > WriteFrameReach) {
            // A write frame would carry the address with its high bits cut
            // off, into flash the module keeps for itself.
            const std::int64_t beyond = std::max<std::int64_t>(range.First, WriteFrameReach + 1);
            const TProcessorRule *rule = FindProcessorRule(image.GetProcessorId(), image.GetModuleType());
            const int relocation = rule ? rule->Relocation : 0;
            QString where = QStringLiteral("0x%1").arg(beyond, 0, 16);
            if (relocation != 0)
                where += QStringLiteral(" (0x%1 in the image text)").arg(beyond + relocation, 0, 16);
            throw Exception(QStringLiteral("Data at %1 lies beyond the 24-bit address of a write frame").arg(where));
        }
        // Checked up to the end of the last 4-byte write and not just to range.Last, since that
        // write reads the bytes behind the range as well.
        if (!image.ProgramData().Covers(range.First, last))
            throw Exception(QStringLiteral("Bytes missing in write range %1..%2")
                                .arg(range.First, 0, 16).arg(last, 0, 16));
    }
    // The packets are thrown away; forming them raises now if the build has a digit that cannot be
    // written, and not in the middle of flashing.
    for (int i = 0; i < image.GetBuildPacketCount(); ++i)
        image.GetBuildPacket(i);
}

namespace {

std::unique_ptr<TFirmware> BuildImage(TFirmwareParser &parser, const TFirmwareImageEntry &entry,
                                      std::unique_ptr<TMemoryRanges> write)
{
    std::unique_ptr<TProgramData> data = parser.TakeProgramData();
    if (data->GetCount() == 0)
        throw Exception(QStringLiteral("No data for processor %1").arg(entry.ProcessorId, 4, 16, QLatin1Char('0')));
    // Relocation fills the write ranges and moves the addresses that ReadBuildNumber looks up, so
    // it has to run first. Data and ranges are given away to the image only after both steps.
    RelocateImage(entry.ProcessorId, entry.Type, *data, *write);
    const int build = ReadBuildNumber(entry.ProcessorId, entry.Type, *data);
    auto image = std::make_unique<TFirmware>(QString::fromLatin1(entry.Name), entry.Type, build, entry.ProcessorId,
                                             std::move(data), std::move(write), entry.Variant);
    ValidateFirmware(*image);
    return image;
}

template <typename Read>
std::unique_ptr<TFirmware> ReadImage(const TFirmwareImageEntry &entry, Read read)
{
    // The two specific handlers must precede the general one, which would catch them as well and
    // lose their type. Other errors, EConvertError included, leave as a plain Exception with the
    // image name in front.
    try {
        TFirmwareParser parser;
        auto write = std::make_unique<TMemoryRanges>();
        SetProcessorRanges(entry.ProcessorId, entry.Type, parser.AcceptedRanges(), *write);
        read(parser);
        return BuildImage(parser, entry, std::move(write));
    } catch (const EImageNotFound &e) {
        throw EImageNotFound(QStringLiteral("Firmware image %1: %2").arg(QString::fromLatin1(entry.Name), e.Message()));
    } catch (const EImageNotDeciphered &e) {
        throw EImageNotDeciphered(
            QStringLiteral("Firmware image %1: %2").arg(QString::fromLatin1(entry.Name), e.Message()));
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Firmware image %1: %2").arg(QString::fromLatin1(entry.Name), e.Message()));
    }
}

} // namespace

std::unique_ptr<TFirmware> ReadFirmwareImage(const IFirmwareImageSource &source, const TFirmwareImageEntry &entry,
                                             const QByteArray &passPhrase)
{
    // Capturing by reference is fine here because ReadImage calls the function before it returns
    // and does not keep it.
    return ReadImage(entry, [&](TFirmwareParser &parser) {
        parser.LoadResource(source, QString::fromLatin1(entry.Name), passPhrase);
    });
}

std::unique_ptr<TFirmware> ParseFirmwareImage(std::string_view text, const TFirmwareImageEntry &entry)
{
    // No deciphering and no LooksLikeText check on this path: text that is not Intel HEX fails at
    // its first bad record.
    return ReadImage(entry, [&](TFirmwareParser &parser) { parser.ParseText(text); });
}
