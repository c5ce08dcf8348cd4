#include "core/WideFields.h"

const char *WideFieldReason(TWideField field)
{
    switch (field) {
    case TWideField::BitMaskButtonModes:
        return "a button's mode is its two channel bytes with its bit of the double-mode byte, which holds a bit of "
               "every button: all buttons' channel bytes go out with that byte";
    }
    return "unnamed";
}
