#pragma once

#include "core/ModuleMemory.h"

#include <cstdint>
#include <vector>

// What a save lays over a module's memory image: the model's new encoding,
// the image as the model read it, and the state last synchronised with the
// module. TModule::SaveToMemoryForBuild gathers it; MergeImage decides every
// byte, by these rules, in this order:
//
// 1. Fields. Without an image as read (never read, read at a layout the
//    save does not use, or of another size) the image is the new encoding.
//    Otherwise the fields of both encodings are joined, and a field keeps
//    the bytes read when every bit it owns encodes as it did after the read:
//    what the user left alone stays as the module holds it, values the model
//    cannot represent included. A field with a changed or a forced byte
//    takes the new encoding whole. A byte written only bit by bit holds bit
//    fields: standing alone, each bit field is kept or taken on its own;
//    linked into a larger field, its bit fields go with that field. A bit
//    field of a byte standing alone may be linked with a field of bytes
//    elsewhere (TFieldLinks::LinkBits): a change to either takes both. Bits
//    no encoder owns always keep what was read.
// 2. Model-only bytes (a value that only a command sets) hold the new
//    encoding, never the byte read.
// 3. Must-send bytes that took the new encoding get a snapshot byte that
//    differs, so that a changes-only write sends them.
// 4. Write-protected bytes (other than model-only ones) take the snapshot's
//    byte back: they are the module's own.
// 5. End marker: the last byte of an image that ends with one is 0xFF, and
//    its snapshot byte differs (0x00) exactly when some other byte is to be
//    written, so that the module sees a changed image end; otherwise it is
//    0xFF too.
//
// Every other snapshot byte stays as it was.
struct TImageMergeInput
{
    // The image as read, the model's encoding of it and that encoding's
    // fields; null when the save does not merge. Used only when all its
    // parts are as large as Encoded.
    const TReadImage *Read = nullptr;
    TRawMemory Encoded;
    TFieldLinks Fields;
    TRawMemory Snapshot;
    // Per byte, as large as Encoded (missing entries count as false).
    std::vector<bool> ModelValue;
    std::vector<bool> WriteProtected;
    bool EndMarker = false;
};

struct TMergedImage
{
    TRawMemory Image;
    TRawMemory Snapshot;
    // Per byte, the bits taken from the new encoding (0 for a byte kept as
    // read, 0xFF for a byte taken whole).
    std::vector<std::uint8_t> Taken;
};

TMergedImage MergeImage(const TImageMergeInput &input);
