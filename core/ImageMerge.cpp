/*
 * Merges a newly encoded memory image with the bytes read from the module, so that only fields
 * whose encoding changed since the read replace what was there. TakenBits works out per byte which
 * bits come from the new encoding, treating linked bytes as one field, and Blend applies that
 * mask. MergeImage then handles model-value, protected and must-send bytes and the end marker,
 * adjusting image and snapshot together; KeepUnchangedFields does the field merge alone. Without a
 * read image of matching size the new encoding is taken whole.
 */
#include "core/ImageMerge.h"

namespace {

// The size checks also protect the loops that index all of these by the same address.
bool Usable(const TReadImage *read, const TRawMemory &encoded, const TFieldLinks &fields)
{
    const size_t size = encoded.size();
    return read && read->Read.size() == size && read->Encoded.size() == size
           && read->Fields.GetSize() == static_cast<int>(size) && fields.GetSize() == static_cast<int>(size);
}

// A missing entry counts as false, so a flag list may be empty or shorter than the image.
bool FlagAt(const std::vector<bool> &flags, size_t at)
{
    return at < flags.size() && flags[at];
}

// Rule 1: per byte, the bits the merge takes from the new encoding.
std::vector<std::uint8_t> TakenBits(const TReadImage *read, const TRawMemory &encoded, const TFieldLinks &fields)
{
    const size_t size = encoded.size();
    if (!Usable(read, encoded, fields))
        return std::vector<std::uint8_t>(size, 0xFF);
    TFieldLinks all = fields;
    // Joins the links of both encodings, so bytes that belonged together in either one are kept or
    // replaced together.
    all.Join(read->Fields);
    std::vector<int> root(size);
    std::vector<int> members(size, 0);
    for (size_t a = 0; a < size; ++a) {
        root[a] = all.Find(static_cast<int>(a));
        ++members[static_cast<size_t>(root[a])];
    }
    // A field changed when a bit it owns encodes otherwise than after the read.
    std::vector<bool> changed(size, false);
    for (size_t a = 0; a < size; ++a) {
        // Compares two encodings, not the encoding with the raw bytes read: a byte the model
        // encodes differently from what the module held is no change by itself.
        const auto diff = static_cast<std::uint8_t>(encoded[a] ^ read->Encoded[a]);
        if (all.IsForced(static_cast<int>(a)) || (diff & all.OwnedBits(static_cast<int>(a))) != 0)
            changed[static_cast<size_t>(root[a])] = true;
    }
    // A bit field linked with a field of bytes: a change to either changes both.
    std::vector<bool> linkedChanged(all.GetBitLinks().size(), false);
    for (const TFieldLinks::TBitLink &link : all.GetBitLinks()) {
        const auto at = static_cast<size_t>(link.Address);
        if (all.IsForced(link.Address) || ((encoded[at] ^ read->Encoded[at]) & link.Mask) != 0)
            changed[static_cast<size_t>(root[static_cast<size_t>(link.Byte)])] = true;
    }
    // Needs its own pass, because a later link can still mark a group that an earlier link shares.
    for (size_t k = 0; k < linkedChanged.size(); ++k)
        linkedChanged[k] = changed[static_cast<size_t>(root[static_cast<size_t>(all.GetBitLinks()[k].Byte)])];
    std::vector<std::uint8_t> taken(size, 0);
    for (size_t a = 0; a < size; ++a) {
        const int at = static_cast<int>(a);
        const std::uint8_t owned = all.OwnedBits(at);
        // Bit fields may cover all eight bits and still be apart: the byte
        // is one field only when it holds none or was written whole.
        const std::vector<std::uint8_t> bitFields = all.BitFieldsOf(at);
        const bool whole = bitFields.size() == 1 && bitFields.front() == 0xFF;
        // A field of several bytes moves as a whole: if only its low byte differs, the high byte
        // is taken as well, so old and new halves never mix.
        if (members[static_cast<size_t>(root[a])] > 1 || whole) {
            taken[a] = changed[static_cast<size_t>(root[a])] ? owned : 0;
            continue;
        }
        // A byte of bit fields standing alone: each bit field on its own,
        // or with the bytes it is linked with.
        const auto diff = static_cast<std::uint8_t>(encoded[a] ^ read->Encoded[a]);
        std::uint8_t withBytes = 0;
        for (size_t k = 0; k < linkedChanged.size(); ++k)
            if (linkedChanged[k] && all.GetBitLinks()[k].Address == at)
                withBytes = static_cast<std::uint8_t>(withBytes | all.GetBitLinks()[k].Mask);
        // With bit fields 0x0F and 0xF0 and encodings 0x21 and 0x23, the difference is 0x02 and
        // only 0x0F is taken.
        for (std::uint8_t mask : bitFields)
            if (all.IsForced(at) || (diff & mask) != 0 || (withBytes & mask) != 0)
                taken[a] = static_cast<std::uint8_t>(taken[a] | mask);
    }
    return taken;
}

std::uint8_t Blend(std::uint8_t kept, std::uint8_t encoded, std::uint8_t taken)
{
    // Kept 0xA5, encoded 0x3C and taken 0x0F give 0xAC.
    return static_cast<std::uint8_t>((kept & ~taken) | (encoded & taken));
}

} // namespace

TMergedImage MergeImage(const TImageMergeInput &input)
{
    const size_t size = input.Encoded.size();
    TMergedImage out;
    out.Taken = TakenBits(input.Read, input.Encoded, input.Fields);
    out.Image = input.Encoded;
    out.Snapshot = input.Snapshot;
    out.Snapshot.resize(size, 0x00);
    const bool merging = Usable(input.Read, input.Encoded, input.Fields);
    for (size_t a = 0; a < size; ++a) {
        // Set before the blend, so the model's byte replaces the read one completely.
        if (FlagAt(input.ModelValue, a))
            out.Taken[a] = 0xFF; // rule 2
        if (merging)
            out.Image[a] = Blend(input.Read->Read[a], input.Encoded[a], out.Taken[a]);
        const bool protectedByte = FlagAt(input.WriteProtected, a) && !FlagAt(input.ModelValue, a);
        // Copying the snapshot leaves no difference between the two at a protected byte.
        if (protectedByte)
            out.Image[a] = out.Snapshot[a]; // rule 4
        else if (out.Taken[a] != 0 && input.Fields.GetSize() == static_cast<int>(size)
                 && input.Fields.IsMustSend(static_cast<int>(a)))
            out.Snapshot[a] = static_cast<std::uint8_t>(~out.Image[a]); // rule 3
    }
    if (input.EndMarker && size > 0) { // rule 5
        // Runs after the loop because it compares the finished image and snapshot, inverted
        // must-send bytes included. The marker differs from its snapshot only when an earlier
        // unprotected byte does.
        const size_t last = size - 1;
        out.Image[last] = 0xFF;
        bool changes = false;
        for (size_t a = 0; a < last && !changes; ++a)
            changes = out.Image[a] != out.Snapshot[a] && !FlagAt(input.WriteProtected, a);
        out.Snapshot[last] = changes ? 0x00 : 0xFF;
    }
    return out;
}

TRawMemory KeepUnchangedFields(const TReadImage &read, const TRawMemory &encoded, const TFieldLinks &fields,
                               std::vector<bool> *kept)
{
    const std::vector<std::uint8_t> taken = TakenBits(&read, encoded, fields);
    const bool merging = Usable(&read, encoded, fields);
    TRawMemory merged = encoded;
    if (kept)
        kept->assign(encoded.size(), false);
    for (size_t a = 0; a < encoded.size(); ++a) {
        if (merging)
            merged[a] = Blend(read.Read[a], encoded[a], taken[a]);
        // Without a merge no byte counts as kept, even though the result equals the encoding.
        if (kept)
            (*kept)[a] = merging && taken[a] == 0;
    }
    return merged;
}
