#pragma once

// The colour palette and edge colours of the edge-lit panels.
//
// Palette in module memory: 32 records of 20 bytes, entry i at A + 20i:
//   0     bits 0-6 brightness; bit 7 set when red, green and blue are all 255
//   1-3   red, green, blue
//   4-19  name, one byte per character, padded with 0xFF
// Edge option: four colour numbers, Left, Top, Right, Bottom; a byte of 32
// or more reads as colour 0.

#include "core/ColorPalette.h"

#include <array>
#include <cstdint>

class TModuleMemory;

class TColorPalettes
{
public:
    static constexpr int Count = 32;
    static constexpr int RecordSize = 20;
    static constexpr int NameSize = 16;
    static constexpr int MemorySize = Count * RecordSize;

    // The 32 entries (0 and 31 fixed) with the default colours.
    TColorPalettes();

    void LoadDefaults();
    int GetCount() const { return Count; }
    // Raises an Exception for an index outside 0..31.
    TColorPalette &GetItem(int index);
    const TColorPalette &GetItem(int index) const;

private:
    std::array<TColorPalette, Count> m_items;
};

// One colour number (0-31) per edge.
class TColorEdgeOption
{
public:
    std::uint8_t Top = 0;
    std::uint8_t Right = 0;
    std::uint8_t Bottom = 0;
    std::uint8_t Left = 0;

    void Init() { Top = Right = Bottom = Left = 0; }
    // All four edges the same colour.
    void SetAll(std::uint8_t colour) { Top = Right = Bottom = Left = colour; }
    bool operator==(const TColorEdgeOption &) const = default;
};

void EncodeColorPalettes(TModuleMemory &memory, int address, const TColorPalettes &palettes);
// Every entry through SetValues, fixed entries included; the remarks, which
// live in the project only, are kept.
void DecodeColorPalettes(const TModuleMemory &memory, int address, TColorPalettes &palettes);
void EncodeColorEdgeOption(TModuleMemory &memory, const TColorEdgeOption &option, int address);
void DecodeColorEdgeOption(const TModuleMemory &memory, TColorEdgeOption &option, int address);
