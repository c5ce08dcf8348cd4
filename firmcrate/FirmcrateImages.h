#pragma once

// The image table of the library, generated at build time by the image
// packer from the enciphered Intel HEX images.

struct TFirmcrateImage
{
    const char *Name;
    const unsigned char *Data;
    unsigned long Size;
};

extern const TFirmcrateImage FirmcrateImages[];
extern const unsigned long FirmcrateImageCount;
