#pragma once

// Where a channel of an output module keeps the actions whose subject it is:
// nothing, a mask table or a record table, at an offset of its memory block,
// and, on the older dimmers, an atmosphere table beside the masks. The maps
// of the relay and dimmer modules are tables of these; one routine reads and
// one writes every kind, each bounded by the size of its area.

class TChannel;
class TModule;

struct TActionArea
{
    enum TKind { akNone, akMasks, akRecords };

    TKind Kind = akNone;
    int Offset = 0;
    // Masks: GroupCount groups of GroupSize bytes, the last one LastGroupSize
    // bytes when that is 0 or more.
    int GroupCount = 0;
    int GroupSize = 0;
    int LastGroupSize = -1;
    // Records: bytes of the area.
    int Size = 0;

    static constexpr TActionArea None() { return {}; }
    static constexpr TActionArea Masks(int offset, int groupCount, int groupSize, int lastGroupSize = -1)
    {
        return {akMasks, offset, groupCount, groupSize, lastGroupSize, 0};
    }
    static constexpr TActionArea Records(int offset, int size) { return {akRecords, offset, 0, 0, -1, size}; }
};

// Atmosphere table: (address, Id) pairs within Size bytes, all with one action
// code, the n-th pair's parameters at FirstParameters + n and, when
// SecondParameters is 0 or more, at SecondParameters + n.
struct TAtmosphereArea
{
    int Offset = 0;
    int Size = 0;
    int FirstParameters = 0;
    int SecondParameters = -1;
    int ActionCode = 7;
};

// Offsets relative to Base. The readers clear nothing: callers clear the
// channel's subject actions first. The writers answer false when actions did
// not fit (the module logs them).
void LoadActionArea(TModule &module, TChannel &channel, int base, const TActionArea &area);
bool SaveActionArea(TModule &module, TChannel &channel, int base, const TActionArea &area);
void LoadAtmosphereArea(TModule &module, TChannel &channel, int base, const TAtmosphereArea &area);
bool SaveAtmosphereArea(TModule &module, TChannel &channel, int base, const TAtmosphereArea &area);
