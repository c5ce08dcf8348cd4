/*
 * Maps each wide field to the text that explains why its bytes go out together. The switch has no
 * default, so a value outside the enum ends at "unnamed".
 */
#include "core/WideFields.h"

const char *WideFieldReason(TWideField field)
{
    switch (field) {
    case TWideField::ButtonTimerFlags:
        return "a button's timer flag is bit 6 of a timer step's minute byte taken together with the same bit "
               "of two other steps' minute bytes: the flags cannot be kept or sent apart from the steps that "
               "carry them, so those steps go out together";
    case TWideField::BitMaskButtonModes:
        return "a button's mode is its two channel bytes with its bit of the double-mode byte, which holds a bit of "
               "every button: all buttons' channel bytes go out with that byte";
    }
    return "unnamed";
}
