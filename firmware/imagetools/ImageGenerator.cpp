/*
 * Turns a processor id, a build and a seed into a map of address to byte, and that map into Intel
 * HEX text. GenerateBytes fills the address runs of the processor with pseudo-random bytes and
 * then lays the build over or beside them; RenderIntelHex walks the map in address order and has
 * AppendRecord format each record. CorruptChecksum works on finished text. No state survives a
 * call, so equal specs give equal text.
 */
#include "ImageGenerator.h"

#include <cstdio>
#include <vector>

namespace ImageGenerator {

namespace {

struct TRun
{
    std::uint32_t First;
    std::uint32_t End; // one past the last address
};

// The build as its four hexadecimal digits, most significant first.
std::uint8_t Digit(int build, int k)
{
    // For build 0x1917, k = 0 shifts by 12 and gives 1, k = 1 shifts by 8 and gives 9, and k = 3
    // does not shift and gives 7.
    return static_cast<std::uint8_t>((build >> (12 - 4 * k)) & 0xF);
}

void Fill(TImageBytes &bytes, const std::vector<TRun> &runs, std::uint32_t seed)
{
    // A small linear congruential generator: the same seed, the same image.
    std::uint32_t state = seed * 2654435761u + 12345u;
    // The state carries on from one run to the next, so the order and the lengths of the runs
    // decide the bytes as much as the seed does.
    for (const TRun &run : runs)
        for (std::uint32_t address = run.First; address < run.End; ++address) {
            state = state * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods.
            bytes[address] = static_cast<std::uint8_t>(state >> 24);
        }
}

void AppendRecord(std::string &out, int type, std::uint16_t address, const std::uint8_t *data, int count)
{
    // The longest piece is the prefix, nine characters and the terminator.
    char text[16];
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + static_cast<unsigned>(type);
    std::snprintf(text, sizeof text, ":%02X%04X%02X", count, address, type);
    out += text;
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%02X", data[i]);
        out += text;
        sum += data[i];
    }
    // The checksum brings the sum of all record bytes to 0 modulo 256: the end record sums to 1
    // and gets FF. The outer mask turns 0x100 into 00 when the sum is already a multiple of 256.
    std::snprintf(text, sizeof text, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out += text;
}

} // namespace

TImageBytes GenerateBytes(const TImageSpec &spec)
{
    TImageBytes bytes;
    const int build = spec.Build;
    switch (spec.ProcessorId) {
    case 0x6047:
        Fill(bytes, {{0x800, 0x4000}}, spec.Seed);
        for (int k = 0; k < 4; ++k)
            bytes[0x200004u + static_cast<std::uint32_t>(k)] = Digit(build, k);
        break;
    case 0x2B30:
        Fill(bytes, {{0x4000, 0x7E00}}, spec.Seed);
        for (int k = 0; k < 4; ++k) {
            // Each digit takes the low byte of a 16-bit word whose high byte is 0, so 0x1917 is
            // stored as 01 00 09 00 01 00 07 00.
            bytes[0x10000u + 2u * static_cast<std::uint32_t>(k)] = Digit(build, k);
            bytes[0x10001u + 2u * static_cast<std::uint32_t>(k)] = 0;
        }
        break;
    case 0x6061:
        Fill(bytes, {{0x800, 0x8000}}, spec.Seed);
        // Fourteen zero bytes and the two build bytes, high byte first, make up one full 16-byte
        // record.
        for (std::uint32_t address = 0xF003F0; address < 0xF003FE; ++address)
            bytes[address] = 0;
        bytes[0xF003FE] = static_cast<std::uint8_t>(build >> 8);
        bytes[0xF003FF] = static_cast<std::uint8_t>(build);
        break;
    case 0xE059:
        if (spec.AnalogMain)
            Fill(bytes, {{0x800, 0x19B40}, {0x1F400, 0x1F80C}}, spec.Seed);
        else
            Fill(bytes, {{0x800, 0x1F80C}}, spec.Seed);
        // Here the build lies inside the filled run, in its last two bytes and low byte first, so
        // it must be written after Fill or the filler would replace it.
        bytes[0x1F80A] = static_cast<std::uint8_t>(build);
        bytes[0x1F80B] = static_cast<std::uint8_t>(build >> 8);
        break;
    case 0x4004:
    case 0x4204:
    case 0x4504:
        // Two runs in flash at 0x8000000, the build inside the first.
        Fill(bytes, {{0x8001000, 0x8002000}, {0x8003000, 0x8003800}}, spec.Seed);
        bytes[0x800101E] = static_cast<std::uint8_t>(build >> 8);
        bytes[0x800101F] = static_cast<std::uint8_t>(build);
        break;
    // The map stays empty, which is how a caller recognises an unknown processor.
    default:
        break;
    }
    return bytes;
}

std::string RenderIntelHex(const TImageBytes &bytes)
{
    std::string out;
    // A full record takes 45 characters for 16 bytes, just under three per byte.
    out.reserve(bytes.size() * 3);
    // No address has -1 as its upper word, so an 04 record comes before the first data even below
    // 64 KiB.
    long upper = -1;
    auto it = bytes.begin();
    while (it != bytes.end()) {
        const std::uint32_t first = it->first;
        if (static_cast<long>(first >> 16) != upper) {
            upper = static_cast<long>(first >> 16);
            const std::uint8_t word[2] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
            AppendRecord(out, 0x04, 0, word, 2);
        }
        std::uint8_t data[16];
        int count = 0;
        std::uint32_t next = first;
        // A record ends at a gap in the addresses, after 16 bytes, or on reaching a 16-byte
        // boundary; the count test lets one start on such a boundary. As every 64 KiB step is also
        // a 16-byte boundary, one upper word holds for the whole record.
        while (it != bytes.end() && it->first == next && count < 16 && (count == 0 || next % 16 != 0)) {
            data[count++] = it->second;
            ++next;
            ++it;
        }
        AppendRecord(out, 0x00, static_cast<std::uint16_t>(first & 0xFFFF), data, count);
    }
    AppendRecord(out, 0x01, 0, nullptr, 0);
    return out;
}

std::string GenerateIntelHex(const TImageSpec &spec)
{
    return RenderIntelHex(GenerateBytes(spec));
}

std::string CorruptChecksum(const std::string &hex, int index)
{
    std::string out = hex;
    // The increment runs only for data records, so the first one brings this to 0. An index past
    // the last data record returns the text unchanged.
    int seen = -1;
    for (std::size_t start = 0; start < out.size();) {
        std::size_t end = out.find('\r', start);
        if (end == std::string::npos)
            end = out.size();
        // Eleven characters are the shortest record: colon, eight header digits and two checksum
        // digits. The type stands at offset 7.
        if (end - start >= 11 && out.compare(start + 7, 2, "00") == 0 && ++seen == index) {
            // The last two characters of the line: the checksum.
            char &low = out[end - 1];
            // The new digit always differs from the old one and is still valid hexadecimal, so
            // only the checksum is wrong and not the syntax.
            low = low == '0' ? '1' : '0';
            break;
        }
        start = end + 2;
    }
    return out;
}

} // namespace ImageGenerator
