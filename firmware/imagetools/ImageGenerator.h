#pragma once

// Synthetic firmware images for the image library of the tests and for the
// benchmarks: deterministic Intel HEX text for every processor family, laid
// out the way the families' real images are (16-byte records, 04 records at
// every 64 KiB step, the 01 record last, runs of whole 4-byte words, the
// build as decimal digits). This generator keeps its own description of the
// families, apart from the reader's processor table, so that a mistake in
// one does not hide in the other.
//
// Plain C++ without Tarnwell or Qt: the build runs it as a tool.

#include <cstdint>
#include <map>
#include <string>

namespace ImageGenerator {

// Address -> byte, before it is written out as records.
using TImageBytes = std::map<std::uint32_t, std::uint8_t>;

struct TImageSpec
{
    std::uint16_t ProcessorId = 0;
    // The analog module's main processor, which skips its calibration area.
    bool AnalogMain = false;
    // Written as four hexadecimal digits; a build made of decimal digits
    // (0x1917) is one every family can carry.
    int Build = 0x1917;
    // Seeds the program bytes.
    std::uint32_t Seed = 1;
};

// The bytes of an image; empty for a processor the generator does not know.
TImageBytes GenerateBytes(const TImageSpec &spec);

// The bytes as Intel HEX text (CR LF line ends): an 04 record before the
// first data and at every change of the upper address word, data records of
// up to 16 bytes that never cross a 16-byte boundary, then the 01 record.
std::string RenderIntelHex(const TImageBytes &bytes);

// GenerateBytes then RenderIntelHex.
std::string GenerateIntelHex(const TImageSpec &spec);

// The same text with the checksum of data record number Index (0-based,
// counting data records only) off by one.
std::string CorruptChecksum(const std::string &hex, int index);

} // namespace ImageGenerator
