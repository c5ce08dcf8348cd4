#include "core/WideFields.h"

const char *WideFieldReason(TWideField field)
{
    switch (field) {}
    return "unnamed";
}
