// The merge of a save on small images, one rule per row: what the image
// and the snapshot become from the image as read, the new encoding and its
// fields, bit fields alone or linked with bytes, model-only and
// write-protected bytes and the end marker. Then the recording side: what
// the memory's helpers put into the field record.

#include "core/ImageMerge.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace image_merge_test {
namespace {

using TFieldSetUp = std::function<void(TFieldLinks &fields)>;

// One save of a four-byte image (the read and its encoding as one row).
struct MergeCase
{
    const char *Rule;
    // Empty: no image as read.
    TRawMemory Read;
    TRawMemory ReadEncoded;
    TFieldSetUp ReadFields;
    TRawMemory Encoded;
    TFieldSetUp Fields;
    TRawMemory Snapshot;
    std::vector<bool> ModelValue;
    std::vector<bool> WriteProtected;
    bool EndMarker;
    TRawMemory Image;
    TRawMemory SavedSnapshot;
};

const TRawMemory Snap{0x50, 0x51, 0x52, 0x53};
const TRawMemory ModuleBytes{0xA1, 0xB2, 0xC3, 0xD4};

TFieldLinks Record(int size, const TFieldSetUp &setUp)
{
    TFieldLinks fields(size);
    if (setUp)
        setUp(fields);
    return fields;
}

std::string Hex(const TRawMemory &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
        text += ' ';
    }
    return text;
}

const std::vector<MergeCase> &Cases()
{
    static const std::vector<MergeCase> cases = {
        {"no image as read: the new encoding", {}, {}, {}, {1, 2, 3, 4}, {}, Snap, {}, {}, false,
         {1, 2, 3, 4}, Snap},
        {"unchanged fields keep the bytes read, unrepresentable ones too", ModuleBytes, {1, 2, 3, 4}, {},
         {1, 2, 3, 4}, {}, Snap, {}, {}, false, ModuleBytes, Snap},
        {"a changed byte of one field is taken alone", ModuleBytes, {1, 2, 3, 4}, {}, {1, 9, 3, 4}, {}, Snap, {},
         {}, false, {0xA1, 9, 0xC3, 0xD4}, Snap},
        {"a changed field is taken whole", ModuleBytes, {1, 2, 3, 4}, {}, {1, 9, 3, 4},
         [](TFieldLinks &f) { f.Link(0, 1); }, Snap, {}, {}, false, {1, 9, 0xC3, 0xD4}, Snap},
        {"the fields of the encoding as read count too", ModuleBytes, {1, 2, 3, 4},
         [](TFieldLinks &f) { f.LinkPair(1, 3); }, {1, 9, 3, 4}, {}, Snap, {}, {}, false, {0xA1, 9, 0xC3, 4}, Snap},
        {"fields of both encodings join", ModuleBytes, {1, 2, 3, 4}, [](TFieldLinks &f) { f.LinkPair(0, 1); },
         {1, 2, 3, 9}, [](TFieldLinks &f) { f.LinkPair(1, 3); }, Snap, {}, {}, false, {1, 2, 0xC3, 9}, Snap},
        {"a forced field is taken though it did not change", ModuleBytes, {1, 2, 3, 4}, {}, {1, 2, 3, 4},
         [](TFieldLinks &f) { f.Force(2, 3); }, Snap, {}, {}, false, {0xA1, 0xB2, 3, 4}, Snap},
        {"a model-only byte holds the model's value", ModuleBytes, {1, 2, 3, 4}, {}, {1, 2, 3, 4}, {}, Snap,
         {false, true, false, false}, {false, true, false, false}, false, {0xA1, 2, 0xC3, 0xD4}, Snap},
        {"a write-protected byte takes the snapshot's", ModuleBytes, {1, 2, 3, 4}, {}, {1, 2, 9, 4}, {}, Snap, {},
         {false, false, true, false}, false, {0xA1, 0xB2, 0x52, 0xD4}, Snap},
        {"a must-send byte taken differs from its snapshot byte", ModuleBytes, {1, 2, 3, 4}, {}, {1, 0x52, 3, 4},
         [](TFieldLinks &f) { f.MustSend(1, 2); }, Snap, {}, {}, false, {0xA1, 0x52, 0xC3, 0xD4},
         {0x50, 0xAD, 0x52, 0x53}},
        {"must-send without an image as read", {}, {}, {}, {1, 0x51, 3, 4},
         [](TFieldLinks &f) { f.MustSend(1, 1); }, Snap, {}, {}, false, {1, 0x51, 3, 4}, {0x50, 0xAE, 0x52, 0x53}},
        {"end marker without other changes", {0x50, 0x51, 0x52, 0x00}, {1, 2, 3, 4}, {}, {1, 2, 3, 4}, {}, Snap, {},
         {}, true, {0x50, 0x51, 0x52, 0xFF}, {0x50, 0x51, 0x52, 0xFF}},
        {"end marker with another change", {0x50, 0x51, 0x52, 0x00}, {1, 2, 3, 4}, {}, {1, 7, 3, 4}, {}, Snap, {}, {},
         true, {0x50, 7, 0x52, 0xFF}, {0x50, 0x51, 0x52, 0x00}},
        {"end marker: a protected difference is no change", {0x50, 0x51, 0x52, 0x00}, {1, 2, 3, 4}, {}, {1, 2, 3, 4},
         {}, Snap, {true, false, false, false}, {true, false, false, false}, true, {1, 0x51, 0x52, 0xFF},
         {0x50, 0x51, 0x52, 0xFF}},
        {"an image read of another size is not merged", {0xA1, 0xB2, 0xC3}, {1, 2, 3}, {}, {1, 9, 3, 4}, {}, Snap, {},
         {}, false, {1, 9, 3, 4}, Snap},
        // Bit fields: byte 0 holds two of them (0x01 and 0x06); bits 0xF8
        // belong to no encoder.
        {"one bit field changed: the other and the unowned bits stay", {0xF4, 0xB2, 0xC3, 0xD4}, {0x04, 2, 3, 4},
         [](TFieldLinks &f) {
             f.Bits(0, 0x01);
             f.Bits(0, 0x06);
         },
         {0x05, 2, 3, 4},
         [](TFieldLinks &f) {
             f.Bits(0, 0x01);
             f.Bits(0, 0x06);
         },
         Snap, {}, {}, false, {0xF5, 0xB2, 0xC3, 0xD4}, Snap},
        // Read 00 in the bit field 0x06, encoded as 11 after the read; the
        // user's 10 is taken whole, not only its changed bit.
        {"a changed bit field is taken whole", {0xF0, 0xB2, 0xC3, 0xD4}, {0x06, 2, 3, 4}, {}, {0x04, 2, 3, 4},
         [](TFieldLinks &f) {
             f.Bits(0, 0x01);
             f.Bits(0, 0x06);
         },
         Snap, {}, {}, false, {0xF4, 0xB2, 0xC3, 0xD4}, Snap},
        {"a byte written whole is one field", {0xF4, 0xB2, 0xC3, 0xD4}, {0x04, 2, 3, 4}, {}, {0x05, 2, 3, 4},
         [](TFieldLinks &f) {
             f.Bits(0, 0x01);
             f.Whole(0);
         },
         Snap, {}, {}, false, {0x05, 0xB2, 0xC3, 0xD4}, Snap},
        {"bit fields linked into a larger field go with it", {0xF3, 0xB2, 0xC3, 0xD4}, {0x04, 2, 3, 4}, {},
         {0x04, 9, 3, 4},
         [](TFieldLinks &f) {
             f.Bits(0, 0x01);
             f.Bits(0, 0x06);
             f.LinkPair(0, 1);
         },
         Snap, {}, {}, false, {0xF4, 9, 0xC3, 0xD4}, Snap},
        // Four bit fields of two bits cover the whole byte and are still
        // apart: read 00 11 01 00, encoded after the read 11 11 01 11.
        {"bit fields covering every bit stay apart", {0x34, 0xB2, 0xC3, 0xD4}, {0xF7, 2, 3, 4}, {}, {0xE7, 2, 3, 4},
         [](TFieldLinks &f) {
             for (std::uint8_t mask : {0x03, 0x0C, 0x30, 0xC0})
                 f.Bits(0, mask);
         },
         Snap, {}, {}, false, {0x24, 0xB2, 0xC3, 0xD4}, Snap},
        {"without an image as read the filler bits are written", {}, {}, {}, {0x05, 2, 3, 4},
         [](TFieldLinks &f) { f.Bits(0, 0x01); }, Snap, {}, {}, false, {0x05, 2, 3, 4}, Snap},
        // Bit fields linked with bytes: byte 0 holds two bits, each linked
        // with bytes that the module reads only while the bit is set (bit
        // 0x01 with bytes 1-2, bit 0x02 with byte 3). The bytes set with
        // bit 0x01 encode as they did while it was clear (FF FF, never
        // written then).
        {"a changed bit field takes the bytes linked with it", {0xF0, 0xB2, 0xC3, 0xD4}, {0x00, 0xFF, 0xFF, 4},
         [](TFieldLinks &f) {
             f.Bits(0, 0x01);
             f.Bits(0, 0x02);
         },
         {0x01, 0xFF, 0xFF, 4},
         [](TFieldLinks &f) {
             f.Bits(0, 0x01);
             f.Bits(0, 0x02);
             f.Link(1, 2);
             f.LinkBits(0, 0x01, 1);
         },
         Snap, {}, {}, false, {0xF1, 0xFF, 0xFF, 0xD4}, Snap},
        // Read 0 in both bits, encoded 1 after the read: bytes 1-2 changed
        // take bit 0x01 along; bit 0x02 and byte 3, unchanged, stay.
        {"changed bytes take the bit field linked with them", {0xF0, 0xB2, 0xC3, 0xD4}, {0x03, 2, 3, 4},
         [](TFieldLinks &f) {
             f.Bits(0, 0x01);
             f.Bits(0, 0x02);
             f.LinkBits(0, 0x02, 3);
         },
         {0x03, 9, 3, 4},
         [](TFieldLinks &f) {
             f.Bits(0, 0x01);
             f.Bits(0, 0x02);
             f.Link(1, 2);
             f.LinkBits(0, 0x01, 1);
             f.LinkBits(0, 0x02, 3);
         },
         Snap, {}, {}, false, {0xF1, 9, 3, 0xD4}, Snap},
    };
    return cases;
}

TEST(ImageMerge, EachRuleOnASmallImage)
{
    for (const MergeCase &c : Cases()) {
        const int size = static_cast<int>(c.Encoded.size());
        TReadImage read;
        read.Read = c.Read;
        read.Encoded = c.ReadEncoded;
        read.Fields = Record(static_cast<int>(c.Read.size()), c.ReadFields);
        TImageMergeInput input;
        input.Read = c.Read.empty() ? nullptr : &read;
        input.Encoded = c.Encoded;
        input.Fields = Record(size, c.Fields);
        input.Snapshot = c.Snapshot;
        input.ModelValue = c.ModelValue;
        input.WriteProtected = c.WriteProtected;
        input.EndMarker = c.EndMarker;
        const TMergedImage merged = MergeImage(input);
        EXPECT_EQ(Hex(merged.Image), Hex(c.Image)) << c.Rule;
        EXPECT_EQ(Hex(merged.Snapshot), Hex(c.SavedSnapshot)) << c.Rule;
    }
}

// The field rule alone, as the image property checks use it: the same
// bytes as the whole merge, and which bytes it kept.
TEST(ImageMerge, KeepUnchangedFieldsIsTheFieldRule)
{
    TReadImage read;
    read.Read = {0xF4, 0xB2, 0xC3, 0xD4};
    read.Encoded = {0x04, 2, 3, 4};
    read.Fields = TFieldLinks(4);
    TFieldLinks fields(4);
    fields.Bits(0, 0x01);
    fields.Link(2, 3);
    const TRawMemory encoded{0x05, 2, 3, 9};
    std::vector<bool> kept;
    EXPECT_EQ(Hex(KeepUnchangedFields(read, encoded, fields, &kept)), Hex({0xF5, 0xB2, 3, 9}));
    EXPECT_EQ(kept, (std::vector<bool>{false, true, false, false}));
}

// What the memory's helpers record while an encoder runs.
TEST(ImageMerge, TheHelpersRecordWholeBytesBitFieldsAndBytesToSend)
{
    TModuleMemory memory;
    memory.SetSize(8);
    memory.StartFieldRecord();
    memory.WriteFlags(0, 0x00, {0x40});
    memory.SetBits(1, true, 0x01);
    memory.SetBitField(1, 0x0C, 0x08);
    memory.SetByte(2, 0x11);
    memory.SetBits(2, true, 0x80); // written whole before
    memory.WriteFlags(3, 0x00, {});
    memory.Fill(4, 5, 0x22);
    memory.SetBits(5, false, 0x01);
    memory.SendField(6, 7);
    memory.LinkBitField(1, 0x01, 6);
    const TFieldLinks fields = memory.TakeFieldRecord();
    EXPECT_EQ(memory.GetMemory(), (TRawMemory{0x00, 0xFB, 0x91, 0x00, 0x22, 0x22, 0xFF, 0xFF}));
    EXPECT_EQ(fields.OwnedBits(0), 0x40);
    EXPECT_EQ(fields.OwnedBits(1), 0x0D);
    EXPECT_EQ(fields.BitFieldsOf(1), (std::vector<std::uint8_t>{0x01, 0x0C}));
    EXPECT_EQ(fields.OwnedBits(2), 0xFF);
    EXPECT_EQ(fields.OwnedBits(3), 0xFF) << "a byte with no bit field is one field";
    EXPECT_EQ(fields.OwnedBits(4), 0xFF) << "a cleared byte with no bit field is one field";
    EXPECT_EQ(fields.OwnedBits(5), 0x01) << "Fill clears, as Clear does: it owns no bit";
    EXPECT_FALSE(fields.IsMustSend(5));
    EXPECT_TRUE(fields.IsMustSend(6));
    EXPECT_TRUE(fields.IsMustSend(7));
    ASSERT_EQ(fields.GetBitLinks().size(), 1u);
    EXPECT_EQ(fields.GetBitLinks()[0].Address, 1);
    EXPECT_EQ(fields.GetBitLinks()[0].Mask, 0x01);
    EXPECT_EQ(fields.GetBitLinks()[0].Byte, 6);

    // Bit fields that share a bit become one; a join keeps both records'.
    TFieldLinks other(8);
    other.Bits(1, 0x06);
    other.Whole(3);
    other.MustSend(0, 0);
    TFieldLinks joined = fields;
    joined.Join(other);
    EXPECT_EQ(joined.BitFieldsOf(1), (std::vector<std::uint8_t>{0x01, 0x0E}));
    EXPECT_EQ(joined.OwnedBits(0), 0x40);
    EXPECT_TRUE(joined.IsMustSend(0));
    EXPECT_EQ(joined.GetBitLinks().size(), 1u);
}

} // namespace
} // namespace image_merge_test
