#pragma once

#include <QString>
#include <cstdint>

// One entry of an edge-lit panel's colour palette.
class TColorPalette
{
public:
    QString Name;
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    // LED brightness, 0 to 127.
    std::uint8_t Brightness = 0;
    // False for the fixed entries "Off" (0) and "Ambient" (31).
    bool Editable = true;
    // Kept in the project file only.
    QString Remark;

    // As a display colour: red + green x 256 + blue x 65536.
    std::uint32_t GetColor() const { return Red + Green * 256u + Blue * 65536u; }
    bool IsWhite() const { return Red == 255 && Green == 255 && Blue == 255; }
};
