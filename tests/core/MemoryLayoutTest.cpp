#include "core/MemoryLayout.h"
#include "core/Module.h"
#include "core/ModuleMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace memory_layout_test {
namespace {

std::vector<std::string> Described(const TMemoryLayout &layout)
{
    std::vector<std::string> texts;
    for (int i = 0; i < layout.GetCount(); ++i)
        texts.push_back(layout.Describe(i));
    return texts;
}

std::vector<std::string> Described(const TMemoryLayout &layout, const std::vector<int> &extents)
{
    std::vector<std::string> texts;
    for (int i : extents)
        texts.push_back(layout.Describe(i));
    return texts;
}

using Texts = std::vector<std::string>;

TEST(MemoryLayout, TheReadHelpersDeclareWhatTheyReadAsOneValueOnlyWhileALayoutIsRecorded)
{
    TModuleMemory memory;
    memory.SetSize(32);
    // Outside a recording nothing is kept.
    memory.ReadWordLE(0);
    memory.DeclareRecord(4, 4);
    EXPECT_FALSE(memory.IsRecordingLayout());

    memory.StartLayoutRecord();
    EXPECT_TRUE(memory.IsRecordingLayout());
    memory.ReadWordLE(0);
    memory.ReadWordBE(2);
    memory.ReadUInt24LE(4);
    memory.ReadUInt32LE(8);
    memory.ReadUInt32BE(12);
    memory.ReadString(16, 4);
    memory.ReadStringDef(20, 3, QString());
    memory.ReadTime(30, 24);
    // Single bytes and the snapshot are no value of several bytes.
    memory.GetByte(25);
    memory.ReadSnapshotWordLE(26);
    memory.DeclareRecord(28, 2);
    memory.DeclareList({{26, 27}, {31, 31}});
    memory.DeclareValue(29, 1);
    {
        const TModuleMemory::TLayoutPause pause(memory);
        memory.ReadWordLE(0);
        memory.DeclareRecord(0, 8);
    }
    // A value that leaves the image is kept where it lies inside.
    memory.DeclareValue(30, 4);
    const TMemoryLayout layout = memory.TakeLayoutRecord();
    EXPECT_FALSE(memory.IsRecordingLayout());

    EXPECT_EQ(Described(layout), (Texts{"value 0..1", "value 2..3", "value 4..6", "value 8..11", "value 12..15",
                                        "value 16..19", "value 20..22", "value 30 + 24", "record 28..29",
                                        "list 26..27 + 31", "value 30..31"}));
    EXPECT_TRUE(layout.Contains(7, 24));
    EXPECT_FALSE(layout.Contains(7, 25));
}

TEST(MemoryLayout, AnExtentSplitOverFieldsIsFound)
{
    TMemoryLayout layout;
    layout.Add(TLayoutKind::Value, 0, 1);
    layout.Add(TLayoutKind::Record, 2, 5);
    layout.Add(TLayoutKind::Value, {{6, 6}, {9, 9}});
    layout.Add(TLayoutKind::List, {{10, 11}, {14, 15}});

    TFieldLinks fields(16);
    fields.Link(0, 1);
    fields.Link(2, 4); // byte 5 is left out of the record
    fields.LinkPair(6, 9);
    fields.Link(10, 11);
    fields.Link(14, 15); // the two parts of the list apart
    EXPECT_EQ(Described(layout, layout.SplitExtents(fields)), (Texts{"record 2..5", "list 10..11 + 14..15"}));

    fields.LinkPair(4, 5);
    fields.LinkPair(11, 14);
    EXPECT_TRUE(layout.SplitExtents(fields).empty());
    // Bytes past the fields' end are not judged.
    EXPECT_TRUE(layout.SplitExtents(TFieldLinks(1)).empty());
}

std::vector<std::string> DescribedFields(const std::vector<std::vector<TLayoutSpan>> &fields)
{
    std::vector<std::string> texts;
    for (const std::vector<TLayoutSpan> &runs : fields) {
        std::string text;
        for (const TLayoutSpan &run : runs)
            text += (text.empty() ? "" : " + ") + std::to_string(run.First)
                    + (run.Last != run.First ? ".." + std::to_string(run.Last) : "");
        texts.push_back(text);
    }
    return texts;
}

// The other way round: a field that holds two values, or a value and bytes
// no value holds, is found; one inside a value, record or list is not.
TEST(MemoryLayout, AFieldWiderThanWhatItHoldsIsFound)
{
    TMemoryLayout layout;
    layout.Add(TLayoutKind::Value, 0, 1);
    layout.Add(TLayoutKind::Value, 2, 3);
    layout.Add(TLayoutKind::Record, 4, 9);
    layout.Add(TLayoutKind::Value, {{10, 10}, {13, 13}});
    layout.Add(TLayoutKind::List, 16, 23);

    TFieldLinks fields(28);
    fields.Link(0, 3);        // two values in one field
    fields.Link(4, 5);        // part of a record
    fields.LinkPair(10, 13);  // a value in two places
    fields.Link(16, 24);      // a list and a byte past it
    fields.Link(26, 27);      // bytes no value holds
    EXPECT_EQ(DescribedFields(layout.WideFields(fields)), (Texts{"0..3", "16..24", "26..27"}));

    // Named with its reason, a wide field is accepted, but only over the
    // bytes it was named for.
    TFieldLinks named(28);
    named.LinkWide(TWideField{}, std::array{TLayoutSpan{0, 3}});
    named.Link(26, 27);
    EXPECT_EQ(DescribedFields(layout.WideFields(named)), (Texts{"26..27"}));
    named.LinkPair(3, 26);
    EXPECT_EQ(DescribedFields(layout.WideFields(named)), (Texts{"0..3 + 26..27"}));
    // Joining keeps the names.
    TFieldLinks joined(28);
    joined.Join(named);
    EXPECT_EQ(DescribedFields(layout.WideFields(joined)), (Texts{"0..3 + 26..27"}));
    TFieldLinks alone(28);
    alone.LinkWide(TWideField{}, std::array{TLayoutSpan{0, 1}, TLayoutSpan{26, 27}});
    TFieldLinks both(28);
    both.Join(alone);
    EXPECT_TRUE(layout.WideFields(both).empty());
}

TEST(MemoryLayout, AMergeThatTakesPartOfAnExtentFromEachEncodingIsFound)
{
    TMemoryLayout layout;
    layout.Add(TLayoutKind::Value, 0, 1);  // kept whole
    layout.Add(TLayoutKind::Value, 2, 3);  // new whole
    layout.Add(TLayoutKind::Value, 4, 5);  // mixed
    layout.Add(TLayoutKind::Value, 6, 7);  // mixed, but byte 7 is not judged
    layout.Add(TLayoutKind::Value, 8, 9);  // both encodings alike in byte 9
    const TRawMemory kept{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
    const TRawMemory encoding{0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x19};
    const TRawMemory merged{0x10, 0x11, 0x22, 0x23, 0x14, 0x25, 0x16, 0x27, 0x28, 0x19};
    std::vector<bool> ignored(10, false);
    ignored[7] = true;
    EXPECT_EQ(Described(layout, layout.MixedExtents(kept, encoding, merged, ignored)), (Texts{"value 4..5"}));
}

// A model whose decoder reads a word, a text, a time and a record it reads
// byte by byte, and whose encoder can forget to link the record.
class TLayoutModule : public TModule
{
public:
    TLayoutModule()
    {
        Init(XRL4);
        ResetToDefaults();
    }

    int GetMemorySize() const override { return 16; }
    void DecodeMemory(int) override
    {
        const TModuleMemory &memory = Memory();
        Word = memory.ReadWordLE(0);
        Text = memory.ReadString(2, 4);
        memory.DeclareRecord(8, 3);
        for (int i = 0; i < 3; ++i)
            Record[static_cast<size_t>(i)] = memory.GetByte(8 + i);
    }
    void EncodeMemory(int) override
    {
        TModuleMemory &memory = Memory();
        memory.WriteWordLE(0, Word);
        memory.WriteString(Text, 2, 4);
        // An encoder that reads declares nothing.
        memory.ReadWordLE(12);
        for (int i = 0; i < 3; ++i)
            memory.SetByte(8 + i, Record[static_cast<size_t>(i)]);
        if (LinksRecord)
            memory.LinkField(8, 10);
    }

    std::uint16_t Word = 0;
    QString Text;
    std::array<std::uint8_t, 3> Record{};
    bool LinksRecord = true;
};

TEST(MemoryLayout, TheImageAsReadKeepsTheLayoutItsDecoderDeclaredAndAForgottenLinkShows)
{
    for (const bool links : {true, false}) {
        TLayoutModule module;
        module.LinksRecord = links;
        const TRawMemory image{0x34, 0x12, 'a', 'b', 0xFF, 0xFF, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0};
        module.Memory().RestoreImages(image, image);
        module.LoadFromMemory();
        const TReadImage *read = module.GetReadImage();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Described(read->Layout), (Texts{"value 0..1", "value 2..5", "record 8..10"}));
        EXPECT_EQ(Described(read->Layout, read->Layout.SplitExtents(read->Fields)),
                  links ? Texts{} : Texts{"record 8..10"});
        // Saving records no layout.
        module.SaveToMemory();
        EXPECT_FALSE(module.Memory().IsRecordingLayout());
        EXPECT_EQ(read->Layout.GetCount(), 3);
    }
}

} // namespace
} // namespace memory_layout_test
