#pragma once

// The model test kit: what every module model's tests share.
//
// 1. Register the class (models/ModelClasses.cpp, one line per type):
//        RegisterModel<TXGW1, XGW1>();
//    The class keeps its build layouts next to it, (first build, name) rows
//    oldest first (models/ModelRegistry.h):
//        static constexpr TBuildLayout BuildLayouts[] = {{0, "no image"}, {6408, "1024 bytes"}};
//    and its decoder and encoder choose with LayoutIndexOf(BuildLayouts, build).
//
// 2. Give it a filler in its test file: a function that sets properties,
//    channels and actions to values other than the defaults (any build):
//        MODEL_FILLER(XGW1)
//        {
//            auto &gateway = dynamic_cast<TXGW1 &>(module);
//            gateway.SetCaption(QStringLiteral("Cuisine"));
//            // actions: initiators.Button(0, 3) is button Id 0x08 at 0x01
//        }
//    Every registered type then gets ModelRoundTrip.<type>_build<N> tests at
//    build 0, each threshold T - 1 and T, and 0xFFFF: the defaults, then the
//    filled model, go SaveToMemory -> a fresh model of the same type, build,
//    addresses and serial -> LoadFromMemory -> SaveToMemory, which must give
//    the same bytes; the filled image must differ from the default one. A
//    type registered without layouts or without a filler fails there.
//
// 3. Golden bytes as (offset, hex) rows:
//        EXPECT_TRUE(ImageHas(module.Memory(), {{192, "07 1E 40"}, {255, "21"}}));
//        PutRows(module.Memory(), {{252, "1F 3B"}});   // then LoadFromMemory
//
// 4. Frames a model sends: put it in a TKitEngine (it records every frame
//    the modules send, and still sends them on a connected bus) and compare
//    with a table of (priority, address, data) rows:
//        TKitEngine engine;
//        TModule *panel = engine.AddModel(XBT4D, 0x21);
//        panel->AfterLoad();
//        EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, 0x21, "F3 03"}, {0xFB, 0x21, "D4 01"}}));
//    FramesInclude checks an ordered subsequence instead.
//
// 5. Against brindo-sim over a real pseudo-terminal (or TCP, or in process):
//        TModelRig rig(sim::LinkKind::Pty);
//        ASSERT_TRUE(rig.Connect()) << rig.Error();
//        rig.Sim.AddModule(sim::MakeModule(XGW1, {0x30}, 0x1234, 6472));
//        TModule *gateway = rig.Detect(0x30);      // scan, detection through the factory
//        ASSERT_TRUE(rig.Read(*gateway));          // whole-memory read to its end
//        EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xFB, 0x30, "CB"}}));
//    The simulator learns a module family in its own file under
//    tests/support (SimModels.h), not in BrindoSim.cpp.
//
// The engines of the kit hold three initiator modules of eight first-generation
// push buttons at 0x01, 0x02 and 0x03, so action tables that name them resolve;
// the round trip puts the model at 0x40 (sub-addresses 0x41, ...), serial 0x1234.
//
// 6. The layout of the image: a decoder that reads a value, a record or a
//    pair of bytes together byte by byte declares it, and a packed list
//    (records left out move the others up) whole; the read helpers of
//    several bytes (ReadWordLE, ReadString, ReadTime, ...) declare theirs:
//        memory.DeclareValue(AddrPinCode, PinCodeLength);
//        memory.DeclareList(TableAddress, RecordSize * RecordCount);
//    The image property (tests/models/ImagePropertyTest.cpp) fails for
//    every extent the encoder does not write as one field (LinkField,
//    LinkFieldPair, or a helper of several bytes), and scripts/
//    link-mutations.sh tells whether each link is missed by some test.
//
// In the models themselves: a frame handler asks HasData(packet, n)
// (core/Frame.h) before reading data byte n - 1 and leaves a shorter frame
// alone; an encoder may raise (a value out of range): SaveToMemory then puts
// the old image back and passes the error on.

#include "bus/Packet.h"
#include "core/Brindo.h"
#include "core/Enums.h"
#include "support/BrindoSim.h"
#include "support/SimLinks.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class TChannel;
class TModule;
class TModuleMemory;

namespace kit {

using Bytes = std::vector<std::uint8_t>;

// "07 1E 40" or "071E40" -> bytes; raises std::invalid_argument on a bad text.
Bytes Hex(const char *text);
std::string HexText(const Bytes &bytes);

// One golden row: the bytes of Hex start at Offset.
struct ImageRow
{
    int Offset;
    const char *Hex;
};

::testing::AssertionResult ImageHas(const TModuleMemory &memory, std::initializer_list<ImageRow> rows);
::testing::AssertionResult ImageHas(const Bytes &image, std::initializer_list<ImageRow> rows);
// Writes the rows into the working image (through SetByte).
void PutRows(TModuleMemory &memory, std::initializer_list<ImageRow> rows);

// One frame as it went out: priority byte (0xF8..0xFB), address, RTR, data
// (command first).
struct SentFrame
{
    std::uint8_t Priority = 0;
    std::uint8_t Address = 0;
    bool Rtr = false;
    Bytes Data;
};

SentFrame ToSentFrame(const TPacket &packet);
SentFrame ToSentFrame(const sim::Frame &frame);
std::string Describe(const SentFrame &frame);

// One expected frame; RTR is expected off.
struct FrameRow
{
    std::uint8_t Priority;
    std::uint8_t Address;
    const char *Data;
};

// Exactly these frames, in this order.
::testing::AssertionResult FramesAre(const std::vector<SentFrame> &frames, std::initializer_list<FrameRow> rows);
// These frames in this order, others allowed before, between and after.
::testing::AssertionResult FramesInclude(const std::vector<SentFrame> &frames, std::initializer_list<FrameRow> rows);
// The frames whose first data byte is Command.
std::vector<SentFrame> WithCommand(const std::vector<SentFrame> &frames, std::uint8_t command);

// The initiator buttons of a kit engine.
class Initiators
{
public:
    static constexpr std::uint8_t Addresses[] = {0x01, 0x02, 0x03};
    static constexpr int ButtonsPerModule = 8;

    // Button Index (0..7, Id 1 shl Index) of initiator module Module (0..2).
    virtual TChannel *Button(int module, int index) const = 0;

protected:
    ~Initiators() = default;
};

// A bus engine with the three initiator modules that records every frame
// its modules send (and sends it on, when a bus is connected).
class TKitEngine : public TBrindo, public Initiators
{
public:
    TKitEngine();
    ~TKitEngine() override;

    TChannel *Button(int module, int index) const override;

    // A module of Type from the factory (unreleased types admitted) at Address
    // (sub-addresses, when the model has them, follow: Address + 1, ...), with
    // Serial and Build, joined to this engine. Raises when the factory refuses.
    TModule *AddModel(TModuleType type, std::uint8_t address, int build = 0, int serial = 0x1234);

    void SendPacket(const TPacket &packet) override;
    const std::vector<SentFrame> &Sent() const { return m_sent; }
    void ClearSent() { m_sent.clear(); }

private:
    std::vector<TModule *> m_initiators;
    std::vector<SentFrame> m_sent;
};

// A module of Type at Build and Address joined to Engine and read from
// Image (decoded as a read leaves it); null where the model's image at Build
// is not Image's size.
TModule *ReadModel(TKitEngine &engine, TModuleType type, std::uint8_t address, int build, const Bytes &image);

// Gives every address slot of Module an address: Main, then Main + 1, ...
void PlaceModule(TModule &module, std::uint8_t main);

// Fillers: per type, set a model to non-default values.
using ModelFiller = std::function<void(TModule &module, const Initiators &initiators)>;
bool RegisterModelFiller(TModuleType type, ModelFiller filler);
ModelFiller FillerOf(TModuleType type);

// The round trip of one registered type at one build (see the top).
::testing::AssertionResult RoundTrip(TModuleType type, int build);
// Registers the ModelRoundTrip tests of every type with a model class; run
// once at start-up, after the classes registered.
void RegisterRoundTripTests();

// An engine on brindo-sim: the installation, the road to it and a kit
// engine, torn down in the right order.
class TModelRig
{
public:
    explicit TModelRig(sim::LinkKind kind = sim::LinkKind::InProcess);
    ~TModelRig();

    // In this order: the engine goes first, then the road, then the installation.
    sim::Installation Sim;
    sim::EngineLink Link;
    TKitEngine Engine;

    bool Connect(int timeoutMs = 5000);
    std::string Error() const { return m_error; }

    // Scans Address and waits until the module there is detected; null when
    // it is not (within TimeoutMs).
    TModule *Detect(std::uint8_t address, int timeoutMs = 5000);
    // A whole-memory read / write of Module to its end; true when it finished
    // (false when it failed or did not end in time).
    bool Read(TModule &module, int timeoutMs = 20000);
    bool Write(TModule &module, int timeoutMs = 20000);
    // The frames the simulator received from the program.
    std::vector<SentFrame> SentToSim() const;

private:
    bool Transfer(TModule &module, const std::function<void()> &start, int timeoutMs);

    std::string m_error;
};

// Bytes a module may hold where the model keeps lists and addresses: small
// numbers (initiator addresses 1-3 of the kit engine, single-bit masks,
// list indexes just past their end), the ends of the byte's range, erased
// bytes, and anything else; Size of them, the same for the same Seed.
std::vector<std::uint8_t> SeededImage(size_t size, unsigned seed);

} // namespace kit

// Registers the filler of Type; the body sees `module` and `initiators`.
#define MODEL_FILLER(type)                                                                                   \
    static void KitFill_##type([[maybe_unused]] TModule &module,                                            \
                               [[maybe_unused]] const kit::Initiators &initiators);                          \
    [[maybe_unused]] static const bool KitFillerOf_##type = kit::RegisterModelFiller(type, &KitFill_##type); \
    static void KitFill_##type([[maybe_unused]] TModule &module, [[maybe_unused]] const kit::Initiators &initiators)
