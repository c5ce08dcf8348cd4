#pragma once

// The OLED page pictures of module memory. A picture is 128 x 128 one-bit
// pixels, pixel index = row x 128 + column. Stored either plain (2048 bytes,
// eight pixels a byte, first pixel in bit 7) or as a run-length coded stream:
//   n = 1..255, b      run: n groups of eight pixels, each equal to byte b
//   0, 1               end: every pixel from here to 16383 goes black
//   0, n (n != 1), ... literal: the n following bytes are n groups
// The picture area of a module: eight little-endian length words, then eight
// 2048-byte slots (length 0/0xFFFF: no picture; 2048: plain; else coded).

#include <QImage>
#include <cstdint>
#include <span>
#include <vector>

class TModuleMemory;
class TMemoryRanges;
class TEdgeLitOledPicture;

using TPictureData = std::vector<std::uint8_t>; // one byte (0 or 1) per pixel
using TEncodedData = std::vector<std::uint8_t>;

inline constexpr int OledPixelCount = 128 * 128;
inline constexpr int OledPackedSize = OledPixelCount / 8;
inline constexpr int OledPictureAreaSize = 16 + 8 * OledPackedSize;
inline constexpr int OledPictureSlotCount = 8;

struct TRLESegment
{
    TEncodedData Data;
    int Column = 0; // where the segment starts (informational)
    int Row = 0;
};

class TRLEncoder
{
public:
    explicit TRLEncoder(const QImage &bitmap);

    int Threshold = 7; // shortest run in pixels coded as a run

    // The run of equal groups from pixel P in pixels, 0 when shorter than
    // the threshold.
    int RunLength(int p) const;
    // One pass at the current threshold, the segments in stream order.
    std::vector<TRLESegment> Encode();
    // The shortest stream over thresholds 8 to 48 (the lowest threshold wins
    // a tie); leaves the winning threshold in Threshold.
    TEncodedData EncodeBest();

private:
    TRLESegment NextSegment();
    bool GroupEqualsSuccessor(int p) const;
    std::uint8_t GroupByte(int p) const;

    TPictureData m_pixels;
    std::vector<int> m_runGroups; // per group: groups in the run from it on
    TEncodedData m_groupBytes;    // per whole group: its eight pixels packed
    int m_width;
    int m_height;
    int m_position = 0;
    bool m_done = false;
};

TEncodedData JoinSegments(const std::vector<TRLESegment> &segments);
// Eight pixels a byte, first in bit 7. Raises an Exception for a count not
// divisible by 8 or a pixel value above 1.
TEncodedData PackPixels(const TPictureData &pixels);
// A pixel is 1 when its colour is exactly white.
TPictureData PictureDataFromBitmap(const QImage &bitmap);
TEncodedData PackPicture(const QImage &bitmap);
// Every byte of Data sets its eight pixels (bytes past 2048 draw nothing).
QImage UnpackPicture(std::span<const std::uint8_t> data);
// Never reads past the stream nor draws past pixel 16383; pixels a short
// stream leaves uncovered stay black.
QImage DecodePicture(std::span<const std::uint8_t> stream);

// The picture area at Base. Pictures holds one entry per page (at most
// eight); a null entry or a picture without bitmap is left out. A page's
// length word and its slot are one picture: one field written, one value
// read, whatever part of the slot the length takes.
// The encoder runs after the skip ranges were cleared and adds the unused
// tail of each coded slot to them.
void EncodeEdgeLitOledPages(TModuleMemory &memory, std::span<TEdgeLitOledPicture *const> pictures, int base,
                            TMemoryRanges &skipRanges);
// An invalid length word (2049..0xFFFE) leaves that page's picture as it is
// (logged) and the others are still read.
void DecodeEdgeLitOledPages(const TModuleMemory &memory, std::span<TEdgeLitOledPicture *const> pictures, int base);
