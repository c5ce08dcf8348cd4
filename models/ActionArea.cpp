/*
 * Translates the area descriptions of a channel into calls on the module, which does the actual
 * reading and writing of the channel's action list. Area offsets are relative to the base passed
 * in and become absolute here. Each load has a save with the same address arguments, and the two
 * must stay in step, or a table would be written where it is not read back.
 */
#include "models/ActionArea.h"

#include "core/Channel.h"
#include "core/Module.h"

void LoadActionArea(TModule &module, TChannel &channel, int base, const TActionArea &area)
{
    switch (area.Kind) {
    case TActionArea::akNone:
        break;
    case TActionArea::akMasks:
        module.LoadActionMasks(channel.Actions(), base + area.Offset, area.GroupCount, area.GroupSize,
                               area.LastGroupSize);
        break;
    case TActionArea::akRecords:
        module.LoadActionRecords(channel.Actions(), base + area.Offset, area.Size);
        break;
    }
}

bool SaveActionArea(TModule &module, TChannel &channel, int base, const TActionArea &area)
{
    switch (area.Kind) {
    case TActionArea::akNone:
        return true;
    case TActionArea::akMasks:
        return module.SaveActionMasks(channel.Actions(), base + area.Offset, area.GroupCount, area.GroupSize,
                                      area.LastGroupSize);
    case TActionArea::akRecords:
        return module.SaveActionRecords(channel.Actions(), base + area.Offset, area.Size);
    }
    // Reached only by a Kind outside the three enumerators.
    return true;
}

void LoadAtmosphereArea(TModule &module, TChannel &channel, int base, const TAtmosphereArea &area)
{
    // With SecondParameters at -1 the second address comes out as base - 1 and has no meaning; the
    // flag before it tells the module so.
    module.LoadAtmospheres(channel.Actions(), base + area.Offset, area.SecondParameters >= 0,
                           base + area.SecondParameters, base + area.FirstParameters, area.ActionCode, area.Size);
}

bool SaveAtmosphereArea(TModule &module, TChannel &channel, int base, const TAtmosphereArea &area)
{
    return module.SaveAtmospheres(channel.Actions(), base + area.Offset, area.SecondParameters >= 0,
                                  base + area.SecondParameters, base + area.FirstParameters, area.ActionCode,
                                  area.Size);
}
