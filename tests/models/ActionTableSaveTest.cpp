// An action added to one table of a module's memory sends that table and
// nothing else: the other groups of a mask table, the tables of the other
// channels, an atmosphere table beside them and the bytes past a table's
// last whole record stay as the module holds them, whatever they hold (here
// bytes after a list's end marker, which the model does not read).

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace action_table_save_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x40;

struct Row
{
    int Offset;
    const char *Hex;
};

// Bytes First..Last.
struct Span
{
    int First;
    int Last;
};

struct TableCase
{
    const char *Name;
    TModuleType Type;
    int Build;
    // The subject: a channel of the module by position, and the code of the
    // action (-1: the first the catalogue offers the channel).
    int Channel;
    int Code;
    // Where the action lands: the list written whole (a mask group, an
    // atmosphere table with its parameters, a whole table).
    std::vector<Span> Touched;
    // What the module holds elsewhere, beyond what the model reads.
    std::vector<Row> Held;
};

const TableCase Cases[] = {
    // Mask tables: a group per action code, one block per channel.
    {"XSH1 4 groups of 28", XSH1, 0, 0, 1, {{28, 55}},
     {{0, "05 01 FF 33 44 55 66"}, {56, "FF 5A"}, {84, "FF 5A 5A"}}},
    {"XSH1 5 groups of 22", XSH1, 1860, 0, 1, {{22, 43}},
     {{0, "FF 33"}, {44, "FF 33"}, {88, "FF 33 44"}, {110, "5A 5A"}}},
    {"XSH1 5 groups of 16", XSH1, 2069, 0, 3, {{48, 63}},
     {{0, "FF 33"}, {32, "FF 33"}, {64, "FF 33 44"}, {80, "5A"}}},
    {"XSH2 other blind's groups", XSH2, 0, 1, 0, {{128, 155}},
     {{0, "FF 33"}, {28, "FF 33"}, {156, "FF 33"}}},
    {"XSH2 512 bytes", XSH2, 2069, 0, 4, {{160, 199}},
     {{0, "FF 33"}, {120, "FF 33"}, {200, "5A"}, {256, "FF 33"}, {416, "FF 33"}}},
    {"XTM1 8 groups of 26", XTM1, 0, 0, 1, {{26, 51}},
     {{0, "FF 33"}, {52, "FF 33"}, {156, "FF 33"}}},
    {"XTM1 10 groups of 20", XTM1, 2377, 0, 1, {{20, 39}},
     {{0, "FF 33"}, {40, "FF 33"}, {180, "FF 33 44"}}},
    {"XRL1 8 groups of 14", XRL1, 0, 0, 1, {{14, 27}},
     {{0, "FF 33"}, {28, "FF 33"}, {98, "FF 33"}}},
    {"XRL1 8 groups of 12", XRL1, 2068, 0, 1, {{12, 23}},
     {{0, "FF 33"}, {24, "FF 33"}, {84, "FF 33"}, {96, "5A"}}},
    {"XRL4 last group of 28", XRL4, 0, 0, 7, {{210, 237}},
     {{0, "FF 33"}, {180, "FF 33"}, {238, "5A"}, {256, "FF 33"}, {466, "FF 33"}}},
    {"XRL4 8 groups of 28", XRL4, 2071, 1, 0, {{256, 283}},
     {{0, "FF 33"}, {224, "5A"}, {284, "FF 33"}, {768, "FF 33"}}},
    // Mask tables with an atmosphere table (code 7) and its parameters.
    {"XDV1 mask group", XDV1, 0, 0, 1, {{28, 55}},
     {{0, "FF 33"}, {168, "FF 33"}, {196, "FF 33"}, {224, "5A 5A"}}},
    {"XDV1 atmospheres", XDV1, 0, 0, 7, {{196, 223}, {224, 237}},
     {{0, "FF 33"}, {168, "FF 33"}, {238, "5A"}}},
    {"XDV1 7 groups of 26", XDV1, 2073, 0, 2, {{52, 77}},
     {{0, "FF 33"}, {156, "FF 33"}, {182, "FF 33"}, {208, "5A"}, {221, "5A"}}},
    {"XDV1C atmospheres", XDV1C, 2073, 0, 7, {{182, 207}, {208, 220}},
     {{0, "FF 33"}, {156, "FF 33"}, {221, "5A"}}},
    {"XDV1B mask group", XDV1B, 0, 0, 6, {{144, 167}},
     {{0, "FF 33"}, {120, "FF 33"}, {168, "FF 33"}, {192, "5A"}, {204, "5A"}, {216, "5A"}}},
    {"XDV1B atmospheres", XDV1B, 0, 0, 7, {{168, 191}, {192, 203}, {204, 215}},
     {{0, "FF 33"}, {144, "FF 33"}, {216, "5A"}}},
    // The module's five-byte table: 51 records in 256 bytes (builds of the
    // last layout that the catalogue has actions for).
    {"XBT2 five-byte table", XBT2, 0x1439, 1, -1, {{256, 510}}, {{511, "03"}}},
    {"XBT6 five-byte table", XBT6, 0x1409, 1, -1, {{256, 510}}, {{511, "03"}}},
    {"XBT8B five-byte table", XBT8B, 0x1409, 1, -1, {{256, 510}}, {{511, "03"}}},
    {"XDI7 five-byte table", XDI7, 4900, 1, -1, {{256, 510}}, {{511, "03"}}},
};

bool IsTouched(const TableCase &c, int address)
{
    for (const Span &span : c.Touched)
        if (address >= span.First && address <= span.Last)
            return true;
    return false;
}

// A fresh model of the case's type in Engine, its defaults encoded.
TModule *Model(TKitEngine &engine, const TableCase &c)
{
    TModule *module = engine.AddModel(c.Type, Address, c.Build);
    module->SaveToMemory();
    return module;
}

void AddAction(TKitEngine &engine, TModule &module, const TableCase &c)
{
    TChannel *channel = module.Channels().GetItem(c.Channel);
    int code = c.Code;
    if (code < 0) {
        const TBrindoActionsList offered = GetChannelActions(*channel);
        ASSERT_GT(offered.GetCount(), 0) << "the catalogue offers the channel no action";
        code = offered.GetItem(0).Code;
    }
    ASSERT_NE(channel->Actions().Add(engine.Button(0, 0), code), nullptr);
}

std::string Byte(std::uint8_t value)
{
    return HexText({value});
}

TEST(ActionTableSave, AnActionSendsItsOwnTableAndNothingElse)
{
    for (const TableCase &c : Cases) {
        SCOPED_TRACE(c.Name);

        // Where the action lands in a fresh model: inside Touched only.
        TKitEngine fresh;
        TModule *plain = Model(fresh, c);
        const TRawMemory defaults = plain->Memory().GetMemory();
        AddAction(fresh, *plain, c);
        plain->SaveToMemory();
        const TRawMemory withAction = plain->Memory().GetMemory();
        int landed = 0;
        for (size_t a = 0; a < defaults.size(); ++a)
            if (withAction[a] != defaults[a]) {
                EXPECT_TRUE(IsTouched(c, static_cast<int>(a))) << "the action lands at " << a;
                ++landed;
            }
        ASSERT_GT(landed, 0) << "the action was not stored";

        // The module as read: the fresh image with what the model leaves alone.
        TRawMemory image = defaults;
        for (const Row &row : c.Held) {
            const Bytes bytes = Hex(row.Hex);
            for (size_t k = 0; k < bytes.size(); ++k) {
                const int at = row.Offset + static_cast<int>(k);
                ASSERT_FALSE(IsTouched(c, at)) << "held byte " << at << " lies where the action lands";
                image.at(static_cast<size_t>(at)) = bytes[k];
            }
        }

        TKitEngine engine;
        TModule *module = engine.AddModel(c.Type, Address, c.Build);
        module->Memory().RestoreImages(image, image);
        module->LoadFromMemory();
        AddAction(engine, *module, c);
        module->SaveToMemory();
        const TRawMemory &saved = module->Memory().GetMemory();

        std::ostringstream problems;
        int count = 0;
        for (size_t a = 0; a < saved.size(); ++a) {
            const std::uint8_t expected = IsTouched(c, static_cast<int>(a)) ? withAction[a] : image[a];
            if (saved[a] != expected && ++count <= 16)
                problems << "\n  byte " << a << ": read " << Byte(image[a]) << ", saved " << Byte(saved[a])
                         << ", expected " << Byte(expected);
        }
        EXPECT_EQ(count, 0) << count << " byte(s) other than expected" << problems.str();
    }
}

} // namespace

} // namespace
} // namespace action_table_save_test
