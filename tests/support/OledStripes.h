#pragma once

// A 128 x 128 OLED page picture for the tests: every Every-th row lit,
// starting with the top one; it codes short and is easy to tell apart.

#include "models/EdgeLitOledPicture.h"

inline QImage OledStripes(int every)
{
    QImage bitmap = NewOledBitmap();
    for (int y = 0; y < bitmap.height(); y += every)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixel(x, y, 1);
    return bitmap;
}
