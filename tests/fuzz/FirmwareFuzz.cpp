// Firmware images as the image library delivers them. The first byte
// chooses the processor family of the image table and the way in: bit 3
// clear, the rest is Intel HEX text for the reader and the load-time
// validation; bit 3 set, the rest is enciphered bytes that are deciphered
// and parsed as an image source would deliver them. Whatever the validation
// accepts must be writable to its end: every 4-byte write of every write
// range finds its bytes at an address a write frame carries, every build
// packet can be formed, and ranges taken from the data hold every stored
// byte.
#include "firmware/Firmware.h"

#include "bus/Exception.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

const TFirmwareImageEntry Families[] = {
    {"XSH1C", XSH1C, -1, 0x6047}, {"XMS1", XMS1, -1, 0x2B30},  {"XAI4_AD", XAI4, 1, 0x6061},
    {"XGL4", XGL4, -1, 0xE059},   {"XAI4_BRINDO", XAI4, 0, 0xE059}, {"XBT4", XBT4, -1, 0x4004},
    {"XEG1", XEG1, -1, 0x4204},   {"XGW1", XGW1, -1, 0x4504},
};

const QByteArray PassPhrase = QByteArrayLiteral("FuzzImages");

class TOneImage : public IFirmwareImageSource
{
public:
    explicit TOneImage(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    std::optional<QByteArray> ReadImage(const QString &) const override { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The independent check of an accepted image: what the bootloader will read.
void CheckWritable(const TFirmware &image)
{
    const TMemoryRanges &ranges = image.WriteRanges();
    if (ranges.GetCount() == 0)
        std::abort();
    for (int r = 0; r < ranges.GetCount(); ++r) {
        const TMemoryRange &range = ranges.GetItem(r);
        if (range.Last < range.First)
            std::abort();
        for (std::int64_t at = range.First; at <= range.Last; at += 4) {
            // A write frame carries three address bytes.
            if (at < 0 || at + 3 > 0xFFFFFF)
                std::abort();
            for (int k = 0; k < 4; ++k)
                if (!image.ProgramData().FindByte(static_cast<int>(at + k)))
                    std::abort();
        }
    }
    // Where the ranges come from the data, every stored byte is written.
    if (const TProcessorRule *rule = FindProcessorRule(image.GetProcessorId(), image.GetModuleType());
        rule && rule->Write.empty())
        for (int i = 0; i < image.ProgramData().GetCount(); ++i)
            if (!ranges.Contains(image.ProgramData().GetItem(i).Address))
                std::abort();
    for (int i = 0; i < image.GetBuildPacketCount(); ++i)
        (void)image.GetBuildPacket(i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const TFirmwareImageEntry &entry = Families[data[0] % std::size(Families)];
    const bool enciphered = data[0] & 0x08;
    const char *body = reinterpret_cast<const char *>(data + 1);
    const std::string_view text(body, size - 1);
    try {
        std::unique_ptr<TFirmware> image;
        if (enciphered)
            image = ReadFirmwareImage(TOneImage(QByteArray(body, static_cast<qsizetype>(size - 1))), entry, PassPhrase);
        else
            image = ParseFirmwareImage(text, entry);
        CheckWritable(*image);
    } catch (const Exception &) {
        // Refused with a message: what a bad image must get.
    }
    // The reader alone, line by line, with a range near the top of the
    // address space.
    TFirmwareParser parser;
    parser.AcceptedRanges().Add(0x7FFF0000, 0x7FFFFFFF);
    parser.AcceptedRanges().Add(0, 0xFFFF);
    try {
        parser.ParseText(text);
    } catch (const Exception &) {
    }
    return 0;
}
