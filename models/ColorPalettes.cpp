/*
 * Holds the 32-entry colour palette and converts it, and the edge colours, to and from module
 * memory. A new palette marks its first and last entries as not editable and then takes its values
 * from the default table. The encode and decode functions walk the same 20-byte records and reach
 * the entries through GetItem, so its range check applies to them too. The white bit is computed
 * on encoding and discarded on decoding, because it carries nothing that the three colours do not.
 */
#include "models/ColorPalettes.h"

#include "bus/Exception.h"
#include "core/ModuleMemory.h"

#include <QCoreApplication>

namespace {

// One row of the default table, in plain types so that the table can be a compile-time constant.
struct TDefaultColour
{
    // Untranslated source text; LoadDefaults looks up the translation when it runs.
    const char *Name;
    // On the module's 7-bit scale, where 127 is full: 13 is about 10 percent and 1 about 1
    // percent.
    std::uint8_t Brightness;
    std::uint8_t Red;
    std::uint8_t Green;
    std::uint8_t Blue;
};

// The row position is the colour number that edge options refer to, so reordering rows changes
// which default colour a stored number shows. The QT_TRANSLATE_NOOP context must match the one
// LoadDefaults passes to translate, or the names stay untranslated.
constexpr TDefaultColour DefaultColours[TColorPalettes::Count] = {
    {QT_TRANSLATE_NOOP("TColorPalettes", "Off"), 0, 0, 0, 0},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Warm white 100%"), 127, 255, 255, 255},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Warm white"), 32, 255, 255, 255},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Warm white 10%"), 13, 255, 255, 255},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Warm white 1%"), 1, 255, 255, 255},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Green"), 32, 0, 255, 0},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Green-blue 1"), 32, 0, 255, 10},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Green-blue 2"), 32, 0, 255, 20},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Green-blue 3"), 32, 0, 255, 30},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Green-blue 4"), 32, 0, 255, 40},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Green-blue 5"), 32, 0, 255, 50},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Blue-green 1"), 32, 0, 203, 75},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Blue-green 2"), 32, 0, 153, 100},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Blue-green 3"), 32, 0, 101, 150},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Blue-green 4"), 32, 0, 51, 200},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Blue"), 32, 0, 0, 255},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Violet 1"), 32, 51, 0, 255},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Violet 2"), 32, 102, 0, 255},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Violet 3"), 32, 152, 0, 255},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Purple 1"), 32, 203, 0, 255},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Purple 2"), 32, 255, 0, 255},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Purple 3"), 32, 255, 0, 203},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Pink 1"), 32, 255, 0, 100},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Pink 2"), 32, 255, 0, 25},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Pink 3"), 32, 255, 0, 13},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Red"), 32, 255, 0, 0},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Orange 1"), 32, 255, 13, 0},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Orange 2"), 32, 255, 25, 0},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Yellow 1"), 32, 255, 50, 0},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Yellow 2"), 32, 255, 76, 0},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Yellow 3"), 32, 255, 109, 0},
    {QT_TRANSLATE_NOOP("TColorPalettes", "Ambient"), 0, 0, 0, 0},
};

constexpr std::uint8_t WhiteBit = 0x80;
constexpr std::uint8_t BrightnessMask = 0x7F;

// Keeps a decoded number usable as a palette index: 31 passes, while 32 or 255 becomes 0, so a
// later GetItem with it does not throw.
std::uint8_t EdgeColour(std::uint8_t value)
{
    return value < TColorPalettes::Count ? value : 0;
}

} // namespace

TColorPalettes::TColorPalettes()
{
    for (int i = 0; i < Count; ++i)
        m_items[static_cast<size_t>(i)].Editable = i != 0 && i != Count - 1;
    LoadDefaults();
}

// Names are translated once and stored as text, so a translator installed later does not change
// them until this runs again. It overwrites edited names and colours but leaves the Editable flags
// to the constructor.
void TColorPalettes::LoadDefaults()
{
    for (int i = 0; i < Count; ++i) {
        const TDefaultColour &colour = DefaultColours[i];
        m_items[static_cast<size_t>(i)].SetValues(QCoreApplication::translate("TColorPalettes", colour.Name),
                                                   colour.Brightness, colour.Red, colour.Green, colour.Blue);
    }
}

TColorPalette &TColorPalettes::GetItem(int index)
{
    // Goes through the const overload so that the range check exists once. Casting const away is
    // valid because this object is not const here.
    return const_cast<TColorPalette &>(std::as_const(*this).GetItem(index));
}

const TColorPalette &TColorPalettes::GetItem(int index) const
{
    if (index < 0 || index >= Count)
        throw Exception(QStringLiteral("Palette entry %1 out of range").arg(index));
    return m_items[static_cast<size_t>(index)];
}

void EncodeColorPalettes(TModuleMemory &memory, int address, const TColorPalettes &palettes)
{
    for (int i = 0; i < TColorPalettes::Count; ++i) {
        const TColorPalette &entry = palettes.GetItem(i);
        const int record = address + TColorPalettes::RecordSize * i;
        // Masking leaves bit 7 free for the white bit: brightness 32 with all colours at 255 is
        // stored as 0xA0, with any other colours as 0x20.
        std::uint8_t first = entry.Brightness & BrightnessMask;
        if (entry.IsWhite())
            first |= WhiteBit;
        memory.SetByte(record, first);
        memory.SetByte(record + 1, entry.Red);
        memory.SetByte(record + 2, entry.Green);
        memory.SetByte(record + 3, entry.Blue);
        // The white bit follows from the colours: one field with them.
        memory.LinkField(record, record + 3);
        // The name starts after the four value bytes and its 16 bytes complete the 20-byte record,
        // so a longer NameSize would run into the next entry.
        memory.WriteString(entry.Name, record + 4, TColorPalettes::NameSize);
    }
}

void DecodeColorPalettes(const TModuleMemory &memory, int address, TColorPalettes &palettes)
{
    for (int i = 0; i < TColorPalettes::Count; ++i) {
        TColorPalette &entry = palettes.GetItem(i);
        const int record = address + TColorPalettes::RecordSize * i;
        // The remark is the project's, not the module's: keep it.
        const QString remark = entry.Remark;
        // The white bit of the first byte follows from the three colours.
        memory.DeclareValue(record, 4);
        // The mask drops the white bit, so 0xA0 reads as brightness 32 and not 160.
        entry.SetValues(memory.ReadString(record + 4, TColorPalettes::NameSize),
                        memory.GetByte(record) & BrightnessMask, memory.GetByte(record + 1),
                        memory.GetByte(record + 2), memory.GetByte(record + 3));
        entry.SetRemark(remark);
    }
}

// The memory order is Left, Top, Right, Bottom, while the class declares Top first. The bytes
// therefore have to be assigned one by one and cannot be copied as a block.
void EncodeColorEdgeOption(TModuleMemory &memory, const TColorEdgeOption &option, int address)
{
    memory.SetByte(address, option.Left);
    memory.SetByte(address + 1, option.Top);
    memory.SetByte(address + 2, option.Right);
    memory.SetByte(address + 3, option.Bottom);
}

void DecodeColorEdgeOption(const TModuleMemory &memory, TColorEdgeOption &option, int address)
{
    option.Left = EdgeColour(memory.GetByte(address));
    option.Top = EdgeColour(memory.GetByte(address + 1));
    option.Right = EdgeColour(memory.GetByte(address + 2));
    option.Bottom = EdgeColour(memory.GetByte(address + 3));
}
