#pragma once

#include <QString>
#include <cstdint>

// One entry of an edge-lit panel's 32-colour palette.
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

    // The editor's setters: a fixed entry keeps its values; a brightness of
    // 128 or more is refused.
    void SetName(const QString &value)
    {
        if (Editable)
            Name = value;
    }
    void SetRed(std::uint8_t value)
    {
        if (Editable)
            Red = value;
    }
    void SetGreen(std::uint8_t value)
    {
        if (Editable)
            Green = value;
    }
    void SetBlue(std::uint8_t value)
    {
        if (Editable)
            Blue = value;
    }
    void SetBrightness(std::uint8_t value)
    {
        if (Editable && value < 128)
            Brightness = value;
    }
    void SetRemark(const QString &value) { Remark = value; }
    // Every value whatever Editable (the brightness only below 128), then
    // the remark is cleared.
    void SetValues(const QString &name, std::uint8_t brightness, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        Name = name;
        Red = red;
        Green = green;
        Blue = blue;
        if (brightness < 128)
            Brightness = brightness;
        Remark.clear();
    }
};
