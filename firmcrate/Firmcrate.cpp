// Firmcrate: the firmware images of the modules, enciphered Intel HEX, each
// under its resource name. The library has no logic of its own beyond the
// one look-up the program calls.
#include "firmcrate/FirmcrateImages.h"

#include <cstring>

#if defined(_WIN32)
#define FIRMCRATE_EXPORT __declspec(dllexport)
#else
#define FIRMCRATE_EXPORT __attribute__((visibility("default")))
#endif

// Sets Data and Size to the enciphered bytes of the image Name and returns
// 1; returns 0 and leaves both alone when the library holds no such image.
// The bytes stay valid while the library is loaded.
extern "C" FIRMCRATE_EXPORT int firmcrate_find(const char *name, const unsigned char **data, unsigned long *size)
{
    if (!name || !data || !size)
        return 0;
    for (unsigned long i = 0; i < FirmcrateImageCount; ++i)
        if (std::strcmp(FirmcrateImages[i].Name, name) == 0) {
            *data = FirmcrateImages[i].Data;
            *size = FirmcrateImages[i].Size;
            return 1;
        }
    return 0;
}
