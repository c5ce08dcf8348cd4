#include "RLEncoder.h"

#include "EdgeLitOledPicture.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/MemoryRanges.h"
#include "core/ModuleMemory.h"

#include <algorithm>

namespace {

constexpr int MaxRunGroups = 248;
constexpr int MaxLiteralPixels = 255 * 8;
constexpr int FirstThreshold = 8;
constexpr int LastThreshold = 48;
constexpr int PlainLength = OledPackedSize; // 0x0800
constexpr int NoPicture = 0xFFFF;

// Packs one literal chunk: the guard keeps a partial group from being cut.
TEncodedData Unique(const TPictureData &pixels, int first, int count)
{
    if (count % 8 != 0)
        throw Exception(QStringLiteral("Unique() called with length % 8 <> 0"));
    return PackPixels(TPictureData(pixels.begin() + first, pixels.begin() + first + count));
}

// The byte of group Index (a multiple of 8 below 16384) in a picture made
// by NewOledBitmap: one-bit pixels, first pixel in bit 7, colour index 1
// white, so a group byte is the picture's own byte.
std::uint8_t &GroupAt(std::uint8_t *bits, qsizetype bytesPerLine, int index)
{
    return bits[(index / OledPictureSize) * bytesPerLine + (index % OledPictureSize) / 8];
}

} // namespace

TRLEncoder::TRLEncoder(const QImage &bitmap)
    : m_pixels(PictureDataFromBitmap(bitmap)), m_width(bitmap.width()), m_height(bitmap.height())
{
    // The groups of the run from each group on, counted once from the end:
    // a threshold pass then only looks them up.
    const int groups = (static_cast<int>(m_pixels.size()) + 7) / 8;
    m_groupBytes.resize(m_pixels.size() / 8);
    for (size_t g = 0; g < m_groupBytes.size(); ++g)
        m_groupBytes[g] = GroupByte(static_cast<int>(8 * g));
    m_runGroups.assign(static_cast<size_t>(groups), 1);
    for (int g = groups - 2; g >= 0; --g)
        if (GroupEqualsSuccessor(8 * g))
            m_runGroups[static_cast<size_t>(g)] = m_runGroups[static_cast<size_t>(g) + 1] + 1;
}

std::uint8_t TRLEncoder::GroupByte(int p) const
{
    std::uint8_t b = 0;
    for (int k = 0; k < 8; ++k)
        b = static_cast<std::uint8_t>(b << 1 | m_pixels[static_cast<size_t>(p + k)]);
    return b;
}

bool TRLEncoder::GroupEqualsSuccessor(int p) const
{
    if (p + 15 >= static_cast<int>(m_pixels.size()))
        return false;
    const auto at = m_pixels.begin() + p;
    return std::equal(at, at + 8, at + 8);
}

int TRLEncoder::RunLength(int p) const
{
    int k = 1;
    if (p >= 0 && p % 8 == 0 && p / 8 < static_cast<int>(m_runGroups.size()))
        k = m_runGroups[static_cast<size_t>(p / 8)];
    else
        while (GroupEqualsSuccessor(p + 8 * (k - 1)))
            ++k;
    return 8 * k < Threshold ? 0 : 8 * k;
}

TRLESegment TRLEncoder::NextSegment()
{
    TRLESegment segment;
    segment.Column = m_position % m_width;
    segment.Row = m_position / m_width;
    TEncodedData &data = segment.Data;
    const int count = static_cast<int>(m_pixels.size());

    if (const int run = RunLength(m_position); run != 0) {
        const std::uint8_t g = GroupByte(m_position);
        if (g == 0 && m_position + run == count) {
            data = {0, 1};
            m_done = true;
            m_position = count;
            return segment;
        }
        for (int c = run / 8; c > 0;) {
            const int chunk = std::min(c, MaxRunGroups);
            data.push_back(static_cast<std::uint8_t>(chunk));
            data.push_back(g);
            c -= chunk;
        }
        m_position += run;
        return segment;
    }

    // A literal ends before the next run or at the end of the picture.
    int end = m_position;
    do
        end += 8;
    while (end < count && RunLength(end) == 0);
    for (int first = m_position; first < end; first += MaxLiteralPixels) {
        const int size = std::min(MaxLiteralPixels, end - first);
        // The chunk's group bytes, packed once for the whole picture.
        const TEncodedData bytes = first % 8 == 0 && size % 8 == 0 && (first + size) / 8 <= static_cast<int>(m_groupBytes.size())
                                       ? TEncodedData(m_groupBytes.begin() + first / 8, m_groupBytes.begin() + (first + size) / 8)
                                       : Unique(m_pixels, first, size);
        if (size == 8 && first + 8 == end) {
            // One group alone would read as the end marker: a run of 1.
            data.push_back(1);
            data.push_back(bytes[0]);
        } else {
            data.push_back(0);
            data.push_back(static_cast<std::uint8_t>(bytes.size()));
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
    }
    m_position = end;
    return segment;
}

std::vector<TRLESegment> TRLEncoder::Encode()
{
    std::vector<TRLESegment> segments;
    m_done = false;
    m_position = 0;
    while (m_position < static_cast<int>(m_pixels.size()))
        segments.push_back(NextSegment());
    if (!m_done) {
        TRLESegment marker;
        marker.Column = m_position % m_width;
        marker.Row = m_position / m_width;
        marker.Data = {0, 1};
        segments.push_back(std::move(marker));
    }
    return segments;
}

TEncodedData TRLEncoder::EncodeBest()
{
    TEncodedData best;
    int bestThreshold = FirstThreshold;
    // Runs are whole groups of 8 pixels, so a threshold counts only through
    // the group multiple it reaches: 9 to 16 code exactly the same stream as
    // one another, and so do 17 to 24 and so on. Encoding the lowest of each
    // such band (8, 9, 17, ..., 41) gives every stream the full range would,
    // and the same winner, the lowest threshold of the shortest stream.
    for (int threshold = FirstThreshold; threshold <= LastThreshold;
         threshold = threshold % 8 == 0 ? threshold + 1 : threshold + 8) {
        Threshold = threshold;
        TEncodedData data = JoinSegments(Encode());
        if (threshold == FirstThreshold || data.size() < best.size()) {
            best = std::move(data);
            bestThreshold = threshold;
        }
    }
    Threshold = bestThreshold;
    return best;
}

TEncodedData JoinSegments(const std::vector<TRLESegment> &segments)
{
    TEncodedData data;
    for (const TRLESegment &segment : segments)
        data.insert(data.end(), segment.Data.begin(), segment.Data.end());
    return data;
}

TEncodedData PackPixels(const TPictureData &pixels)
{
    if (pixels.size() % 8 != 0)
        throw Exception(QStringLiteral("Can not reduce array, length is %1").arg(pixels.size()));
    TEncodedData data(pixels.size() / 8, 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] > 1)
            throw Exception(QStringLiteral("Can not reduce array, value of byte is %1").arg(pixels[i]));
        data[i / 8] = static_cast<std::uint8_t>(data[i / 8] | pixels[i] << (7 - i % 8));
    }
    return data;
}

namespace {

bool IsWhite(QRgb c) { return qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255; }

// The pixels of a one-bit picture whose rows are whole bytes (as every OLED
// page is), eight a byte with the first in bit 7 and white as 1, read
// straight from its rows. False for any other picture.
bool PackOneBitRows(const QImage &bitmap, TEncodedData &packed)
{
    const QImage::Format format = bitmap.format();
    if ((format != QImage::Format_Mono && format != QImage::Format_MonoLSB) || bitmap.colorCount() != 2
        || bitmap.width() % 8 != 0)
        return false;
    // What each byte becomes, by whether colour 0 and colour 1 are white.
    const bool white0 = IsWhite(bitmap.color(0));
    const bool white1 = IsWhite(bitmap.color(1));
    const bool lsbFirst = format == QImage::Format_MonoLSB;
    const int rowBytes = bitmap.width() / 8;
    packed.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(std::max(0, bitmap.height())), 0);
    size_t i = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        const uchar *row = bitmap.constScanLine(y);
        for (int x = 0; x < rowBytes; ++x) {
            std::uint8_t b = row[x];
            if (lsbFirst) {
                b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
                b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
                b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
            }
            packed[i++] = white0 == white1 ? (white1 ? 0xFF : 0x00) : white1 ? b : static_cast<std::uint8_t>(~b);
        }
    }
    return true;
}

} // namespace

TPictureData PictureDataFromBitmap(const QImage &bitmap)
{
    TPictureData pixels(static_cast<size_t>(bitmap.width()) * static_cast<size_t>(std::max(0, bitmap.height())));
    if (TEncodedData packed; PackOneBitRows(bitmap, packed)) {
        for (size_t g = 0; g < packed.size(); ++g) {
            const unsigned b = packed[g];
            std::uint8_t *at = pixels.data() + 8 * g;
            at[0] = b >> 7 & 1u;
            at[1] = b >> 6 & 1u;
            at[2] = b >> 5 & 1u;
            at[3] = b >> 4 & 1u;
            at[4] = b >> 3 & 1u;
            at[5] = b >> 2 & 1u;
            at[6] = b >> 1 & 1u;
            at[7] = b & 1u;
        }
        return pixels;
    }
    size_t i = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            pixels[i++] = IsWhite(bitmap.pixel(x, y)) ? 1 : 0;
    return pixels;
}

TEncodedData PackPicture(const QImage &bitmap)
{
    if (TEncodedData packed; PackOneBitRows(bitmap, packed))
        return packed;
    return PackPixels(PictureDataFromBitmap(bitmap));
}

QImage UnpackPicture(std::span<const std::uint8_t> data)
{
    QImage bitmap = NewOledBitmap();
    std::uint8_t *bits = bitmap.bits();
    const qsizetype bytesPerLine = bitmap.bytesPerLine();
    const size_t groups = std::min<size_t>(data.size(), OledPackedSize);
    for (size_t i = 0; i < groups; ++i)
        GroupAt(bits, bytesPerLine, static_cast<int>(8 * i)) = data[i];
    return bitmap;
}

QImage DecodePicture(std::span<const std::uint8_t> stream)
{
    QImage bitmap = NewOledBitmap();
    std::uint8_t *bits = bitmap.bits();
    const qsizetype bytesPerLine = bitmap.bytesPerLine();
    const size_t size = stream.size();
    size_t read = 0;
    int index = 0;
    // Each code needs its two first bytes; a literal draws only the part of
    // its bytes that lies inside the stream.
    while (read + 1 < size && index < OledPixelCount) {
        const std::uint8_t n = stream[read];
        const std::uint8_t b = stream[read + 1];
        if (n > 0) {
            for (int g = 0; g < n && index < OledPixelCount; ++g, index += 8)
                GroupAt(bits, bytesPerLine, index) = b;
            read += 2;
        } else if (b == 1) {
            // Codes after the end marker still draw, from the same place.
            for (int p = index; p < OledPixelCount; p += 8)
                GroupAt(bits, bytesPerLine, p) = 0;
            read += 2;
        } else {
            const size_t available = std::min<size_t>(b, size - read - 2);
            for (size_t g = 0; g < available && index < OledPixelCount; ++g, index += 8)
                GroupAt(bits, bytesPerLine, index) = stream[read + 2 + g];
            read += 2 + size_t(b);
        }
    }
    return bitmap;
}

void EncodeEdgeLitOledPages(TModuleMemory &memory, std::span<TEdgeLitOledPicture *const> pictures, int base,
                            TMemoryRanges &skipRanges)
{
    const int pages = std::min<int>(static_cast<int>(pictures.size()), OledPictureSlotCount);
    for (int i = 0; i < pages; ++i) {
        const TEdgeLitOledPicture *picture = pictures[static_cast<size_t>(i)];
        if (!picture || picture->GetBitmap().isNull())
            continue;
        TRLEncoder encoder(picture->GetBitmap());
        TEncodedData stream = encoder.EncodeBest();
        qCDebug(lcDebugOutput, "Page %d: %d | %d", i, encoder.Threshold, static_cast<int>(stream.size()));

        const int lengthAddress = base + 2 * i;
        const int start = base + 16 + PlainLength * i;
        const int previous = memory.ReadSnapshotWordLE(lengthAddress);
        const bool coded = static_cast<int>(stream.size()) < PlainLength;
        if (coded)
            skipRanges.Add(start + static_cast<int>(stream.size()), start + PlainLength - 1);
        else
            stream = PackPicture(picture->GetBitmap());
        const int length = coded ? static_cast<int>(stream.size()) : PlainLength;
        // The length word and the slot are one field: a stream is kept or
        // written whole.
        memory.LinkField(start, start + PlainLength - 1);
        memory.LinkFieldPair(lengthAddress, start);
        memory.WriteWordLE(lengthAddress, length);
        for (int k = 0; k < length; ++k)
            memory.SetByte(start + k, stream[static_cast<size_t>(k)]);
        // Bytes the slot did not hold before (a shorter coded picture, read
        // only up to its length) may match stale snapshot bytes: writing
        // only changes must still send them. This holds for a plain picture
        // that follows a coded one too.
        if (previous < length)
            memory.SendField(start + previous, start + length - 1);
    }
}

void DecodeEdgeLitOledPages(const TModuleMemory &memory, std::span<TEdgeLitOledPicture *const> pictures, int base)
{
    const int pages = std::min<int>(static_cast<int>(pictures.size()), OledPictureSlotCount);
    for (int i = 0; i < pages; ++i) {
        TEdgeLitOledPicture *picture = pictures[static_cast<size_t>(i)];
        const int start = base + 16 + PlainLength * i;
        // The length word tells how much of the slot the picture takes: the
        // word and its slot are one picture, whatever the length (the rest
        // of the slot holds nothing else).
        memory.DeclareValue({{base + 2 * i, base + 2 * i + 1}, {start, start + PlainLength - 1}});
        const int length = memory.ReadWordLE(base + 2 * i);
        if (!picture || length == 0 || length == NoPicture)
            continue;
        if (length > PlainLength) {
            qCDebug(lcDebugOutput, "Page %d: invalid picture length %d, picture kept", i, length);
            continue;
        }
        std::vector<std::uint8_t> bytes(static_cast<size_t>(length));
        for (int k = 0; k < length; ++k)
            bytes[static_cast<size_t>(k)] = memory.GetByte(start + k);
        picture->SetBitmap(length == PlainLength ? UnpackPicture(bytes) : DecodePicture(bytes));
    }
}
