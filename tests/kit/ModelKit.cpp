/*
 * Support code for model tests: it builds modules in a private engine, turns their memory images
 * and bus frames into comparable values and readable failure texts, and drives transfers against a
 * simulated bus. The central check saves a model, has a second model in a fresh engine decode and
 * re-encode that image, and compares the bytes, first with defaults and then with the values of a
 * registered filler. Fillers sit in one process-wide map and are looked up when a test runs.
 * Modules handed to an engine belong to it, so the plain pointers returned here last no longer
 * than that engine.
 */
#include "ModelKit.h"

#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "core/PushButton.h"
#include "models/ModelRegistry.h"
#include "support/ScopedFlags.h"

#include <algorithm>
#include <random>
#include <map>
#include <sstream>
#include <stdexcept>

namespace kit {

namespace {

std::string TypeName(TModuleType type)
{
    return ModuleInfos[type].GetName().toStdString();
}

// Value of one hex digit in either case, or -1 for any other character, which Hex turns into an
// exception.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A first-generation push-button module that only lends its buttons to
// actions.
class TInitiatorModule : public TModule
{
public:
    explicit TInitiatorModule(std::uint8_t address)
    {
        Init(XBT8);
        SetMainAddress(address);
        // Button i carries the one-bit mask 1 << i, so button 0 is 0x01 and button 3 is 0x08; the
        // cast to a byte leaves room for eight distinct masks.
        for (int i = 0; i < Initiators::ButtonsPerModule; ++i)
            Channels().Add(std::make_unique<TPushButton>(&Channels(), static_cast<std::uint8_t>(1u << i)));
        ResetToDefaults();
    }
};

// The map is a function-local static, built on first use, so a filler registered by a static
// initialiser of another source file finds it ready whatever the initialisation order.
std::map<TModuleType, ModelFiller> &Fillers()
{
    static std::map<TModuleType, ModelFiller> fillers;
    return fillers;
}

Bytes ImageOf(const TModule &module)
{
    return module.Memory().GetMemory();
}

// Where two images differ, as "offset: expected -> got" lines.
std::string Differences(const Bytes &expected, const Bytes &got)
{
    std::ostringstream out;
    if (expected.size() != got.size())
        out << "  size " << expected.size() << " -> " << got.size() << "\n";
    int shown = 0;
    // Only the common length is compared byte by byte; a difference in length has its own line
    // above.
    const size_t size = std::min(expected.size(), got.size());
    for (size_t a = 0; a < size; ++a) {
        if (expected[a] == got[a])
            continue;
        // At most 24 differing bytes are listed; the 25th prints an ellipsis and ends the loop.
        if (++shown > 24) {
            out << "  ...\n";
            break;
        }
        // std::hex stays in force on a stream, so std::dec has to follow or the next offset would
        // print in hexadecimal.
        out << "  " << a << " (0x" << std::hex << a << std::dec << "): " << HexText({expected[a]}) << " -> "
            << HexText({got[a]}) << "\n";
    }
    return out.str();
}

// Makes a module that belongs to no engine yet; the caller owns it. With placeLike null the
// addresses and serial number stay as the factory left them, and the caller places the module
// itself. Throws when the factory returns nothing.
std::unique_ptr<TModule> CreateAt(TModuleType type, int build, const TModule *placeLike)
{
    const TScopedUnreleasedModules admitAllTypes(true);
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    if (!module)
        throw std::runtime_error("the factory refuses " + TypeName(type));
    module->SetBuild(build);
    if (placeLike) {
        const TBusAddresses &source = placeLike->Addresses();
        // The count is matched before the addresses are stored, because the fresh module need not
        // start with as many as the source.
        module->Addresses().SetCount(source.GetCount());
        for (int i = 0; i < source.GetCount(); ++i)
            module->Addresses().StoreAddress(i, source.GetAddress(i));
        module->SetSerial(placeLike->GetSerial());
    }
    return module;
}

// A fresh model of Original's type, build, addresses and serial number in
// its own kit engine decodes Image and encodes it again. The other modules
// a filler added to Original's engine (the sensors a controller's programs
// name) come along as copies decoded from their images.
Bytes Reencode(const TModule &original, const Bytes &image)
{
    // A separate engine keeps the decoding independent of the original: what the new model knows
    // comes from the image, its type, build, addresses and serial number, and the neighbouring
    // modules copied below.
    TKitEngine engine;
    if (const TBrindo *source = original.GetBrindo()) {
        for (const TModule *other : source->Modules()) {
            // The original is rebuilt separately below, and initiator modules are skipped because
            // the constructor of this engine has already added its own set.
            if (other == &original || dynamic_cast<const TInitiatorModule *>(other))
                continue;
            std::unique_ptr<TModule> copy = TModuleFactory::CloneModule(*other);
            if (!copy)
                throw std::runtime_error("the factory refuses a copy of " + TypeName(other->GetTypeId()));
            TModule *added = copy.get();
            engine.Modules().Add(copy.release());
            // The copy is decoded after it joins the engine, and all copies are in place before
            // the model under test decodes, so that references to them can be resolved.
            added->LoadFromMemory();
        }
    }
    std::unique_ptr<TModule> owned = CreateAt(original.GetTypeId(), original.GetBuild(), &original);
    TModule *fresh = owned.get();
    engine.Modules().Add(owned.release());
    // The image must fit exactly: a shorter one would leave bytes of the fresh model undecided,
    // and a longer one would write past its memory.
    if (fresh->Memory().GetSize() != static_cast<int>(image.size()))
        throw std::runtime_error("a fresh model at the same build holds " + std::to_string(fresh->Memory().GetSize())
                                 + " bytes, not " + std::to_string(image.size()));
    for (int a = 0; a < static_cast<int>(image.size()); ++a)
        fresh->Memory().SetByteRaw(a, image[static_cast<size_t>(a)]);
    fresh->LoadFromMemory();
    // The codec itself: a save would otherwise keep the image as read.
    fresh->ForgetReadImage();
    fresh->SaveToMemory();
    // The image is returned by value, so it outlives the engine and the module that are destroyed
    // here.
    return ImageOf(*fresh);
}

} // namespace

// Reads pairs of hex digits and skips spaces wherever they stand, even inside a pair: "0A f F"
// gives 0A FF. An empty text gives no bytes; a foreign character or a digit left without a partner
// throws. The text must not be null.
Bytes Hex(const char *text)
{
    Bytes bytes;
    // Holds the first digit of a pair until the second arrives; -1 means that no digit is waiting.
    int high = -1;
    for (const char *p = text; *p; ++p) {
        if (*p == ' ')
            continue;
        const int digit = HexDigit(*p);
        if (digit < 0)
            throw std::invalid_argument(std::string("not a hex text: ") + text);
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument(std::string("odd number of hex digits: ") + text);
    return bytes;
}

// Upper-case pairs parted by single spaces, a form that Hex reads back to the same bytes. 0x3C
// prints as 3C: the high four bits pick the 3, the low four the C.
std::string HexText(const Bytes &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

::testing::AssertionResult ImageHas(const Bytes &image, std::initializer_list<ImageRow> rows)
{
    std::ostringstream failures;
    for (const ImageRow &row : rows) {
        const Bytes expected = Hex(row.Hex);
        // The negative offset is tested first, since adding it to an unsigned size would wrap
        // around. In an 8-byte image three bytes at offset 5 just fit (5 + 3 = 8), while at offset
        // 6 they are reported as outside.
        if (row.Offset < 0 || row.Offset + expected.size() > image.size()) {
            failures << "  row at " << row.Offset << " (" << expected.size() << " bytes) lies outside the "
                     << image.size() << "-byte image\n";
            // Checking goes on after a bad row, so one failure message covers all the rows that
            // differ.
            continue;
        }
        const Bytes got(image.begin() + row.Offset, image.begin() + row.Offset + static_cast<long>(expected.size()));
        if (got != expected)
            failures << "  at " << row.Offset << " (0x" << std::hex << row.Offset << std::dec << "): expected "
                     << HexText(expected) << ", image holds " << HexText(got) << "\n";
    }
    const std::string text = failures.str();
    if (text.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "image rows differ:\n" << text;
}

::testing::AssertionResult ImageHas(const TModuleMemory &memory, std::initializer_list<ImageRow> rows)
{
    return ImageHas(memory.GetMemory(), rows);
}

// Rows are written in order, so a later row wins where two overlap. Each text is parsed before its
// bytes are stored: a malformed one throws with its own row untouched but the earlier rows already
// written.
void PutRows(TModuleMemory &memory, std::initializer_list<ImageRow> rows)
{
    for (const ImageRow &row : rows) {
        const Bytes bytes = Hex(row.Hex);
        for (size_t i = 0; i < bytes.size(); ++i)
            memory.SetByte(row.Offset + static_cast<int>(i), bytes[i]);
    }
}

SentFrame ToSentFrame(const TPacket &packet)
{
    SentFrame frame;
    // The priority is the second byte of the raw frame; the other fields come through accessors.
    frame.Priority = packet.Frame()[1];
    frame.Address = packet.GetAddress();
    frame.Rtr = packet.GetRtr();
    for (int i = 0; i < packet.GetDataSize(); ++i)
        frame.Data.push_back(packet.GetData(i));
    return frame;
}

SentFrame ToSentFrame(const sim::Frame &frame)
{
    return {frame.priority, frame.address, frame.rtr, frame.data};
}

std::string Describe(const SentFrame &frame)
{
    std::string text = HexText({frame.Priority}) + " " + HexText({frame.Address}) + (frame.Rtr ? " RTR" : "") + " | "
                       + HexText(frame.Data);
    return text;
}

namespace {

// A row cannot ask for an RTR frame, so a frame with that flag never matches, even when priority,
// address and data agree.
bool Matches(const SentFrame &frame, const FrameRow &row)
{
    return frame.Priority == row.Priority && frame.Address == row.Address && !frame.Rtr && frame.Data == Hex(row.Data);
}

std::string Table(const std::vector<SentFrame> &frames)
{
    std::string text;
    for (const SentFrame &frame : frames)
        text += "    " + Describe(frame) + "\n";
    return text.empty() ? "    (none)\n" : text;
}

std::string Table(std::initializer_list<FrameRow> rows)
{
    std::string text;
    for (const FrameRow &row : rows)
        text += "    " + Describe({row.Priority, row.Address, false, Hex(row.Data)}) + "\n";
    return text.empty() ? "    (none)\n" : text;
}

} // namespace

::testing::AssertionResult FramesAre(const std::vector<SentFrame> &frames, std::initializer_list<FrameRow> rows)
{
    // The size comparison guards the loop: with unequal counts it does not run, so indexing the
    // rows stays in range.
    bool same = frames.size() == rows.size();
    for (size_t i = 0; same && i < frames.size(); ++i)
        same = Matches(frames[i], rows.begin()[i]);
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frames differ\n  expected:\n" << Table(rows) << "  sent:\n" << Table(frames);
}

::testing::AssertionResult FramesInclude(const std::vector<SentFrame> &frames, std::initializer_list<FrameRow> rows)
{
    // The rows must appear in this order, but other frames may lie between them. Rows A, B are
    // found in A, X, B and not in B, A. Each frame can satisfy one row at most, so a row given
    // twice needs two frames; an empty list succeeds.
    auto row = rows.begin();
    for (const SentFrame &frame : frames)
        if (row != rows.end() && Matches(frame, *row))
            ++row;
    if (row == rows.end())
        return ::testing::AssertionSuccess();
    // The row number counts from zero and names the first row that found no frame.
    return ::testing::AssertionFailure() << "frames missing from row " << (row - rows.begin()) << "\n  expected in order:\n"
                                         << Table(rows) << "  sent:\n" << Table(frames);
}

// Keeps the frames whose first data byte is the command, in their original order. Frames without
// data are dropped before that byte is looked at.
std::vector<SentFrame> WithCommand(const std::vector<SentFrame> &frames, std::uint8_t command)
{
    std::vector<SentFrame> found;
    for (const SentFrame &frame : frames)
        if (!frame.Data.empty() && frame.Data[0] == command)
            found.push_back(frame);
    return found;
}

// TKitEngine

TKitEngine::TKitEngine()
{
    for (std::uint8_t address : Addresses) {
        auto *module = new TInitiatorModule(address);
        Modules().Add(module); // the engine's list owns it
        // This list does not own the modules; its order follows Addresses and gives Button its
        // module index.
        m_initiators.push_back(module);
    }
}

TKitEngine::~TKitEngine() = default;

// The module index counts from zero in the order of Addresses, and one out of range throws
// std::out_of_range.
TChannel *TKitEngine::Button(int module, int index) const
{
    return m_initiators.at(static_cast<size_t>(module))->Channels().GetItem(index);
}

// The module gets its build, addresses and serial number before it joins the engine, so it is
// never listed half set up. It keeps its default contents; ReadModel adds an image.
TModule *TKitEngine::AddModel(TModuleType type, std::uint8_t address, int build, int serial)
{
    std::unique_ptr<TModule> module = CreateAt(type, build, nullptr);
    PlaceModule(*module, address);
    module->SetSerial(serial);
    TModule *raw = module.get();
    Modules().Add(module.release());
    return raw;
}

void TKitEngine::SendPacket(const TPacket &packet)
{
    // Recorded before the base class sends, so the frame is on the list even if sending raises.
    m_sent.push_back(ToSentFrame(packet));
    TBrindo::SendPacket(packet);
}

// Fills the addresses the module already has with consecutive values and leaves their count alone.
// Three addresses from 0x40 become 0x40, 0x41 and 0x42; beyond 0xFF the cast wraps to 0x00.
void PlaceModule(TModule &module, std::uint8_t main)
{
    TBusAddresses &addresses = module.Addresses();
    for (int i = 0; i < addresses.GetCount(); ++i)
        addresses.StoreAddress(i, static_cast<std::uint8_t>(main + i));
}

// Fillers and the round trip

bool RegisterModelFiller(TModuleType type, ModelFiller filler)
{
    // A second registration for the same type replaces the first.
    Fillers()[type] = std::move(filler);
    // The constant result lets a registration initialise a static variable and so run before main.
    return true;
}

// Looks up with find, since the index operator would insert an empty entry for an unknown type.
// The caller has to test the result, which is empty when no filler is registered.
ModelFiller FillerOf(TModuleType type)
{
    const auto it = Fillers().find(type);
    return it == Fillers().end() ? ModelFiller() : it->second;
}

::testing::AssertionResult RoundTrip(TModuleType type, int build)
{
    const std::string name = TypeName(type) + " at build " + std::to_string(build);
    if (!TModuleFactory::HasModelClass(type))
        return ::testing::AssertionFailure() << TypeName(type) << " has no model class";
    // The layout table and the filler are checked before a model is built, so a missing
    // registration gets a message of its own.
    const QString problem = LayoutTableProblem(TModelClasses::LayoutsOf(type));
    if (!problem.isEmpty())
        return ::testing::AssertionFailure() << TypeName(type) << ": " << problem.toStdString()
                                             << " (register it with RegisterModel in models/ModelClasses.cpp)";
    const ModelFiller filler = FillerOf(type);
    if (!filler)
        return ::testing::AssertionFailure() << TypeName(type) << " has no filler (MODEL_FILLER in its test file)";
    try {
        TKitEngine engine;
        std::unique_ptr<TModule> owned = CreateAt(type, build, nullptr);
        TModule *model = owned.get();
        PlaceModule(*model, 0x40);
        model->SetSerial(0x1234);
        engine.Modules().Add(owned.release());

        // The untouched model is saved first: its image is tested in its own right and later
        // serves as the baseline that shows whether the filler changed anything.
        model->SaveToMemory();
        const Bytes defaults = ImageOf(*model);
        const Bytes defaultsAgain = Reencode(*model, defaults);
        if (defaultsAgain != defaults)
            return ::testing::AssertionFailure() << name << ": the default image changed on its way back:\n"
                                                 << Differences(defaults, defaultsAgain);

        // The filler also gets the engine because it may add modules that the model refers to;
        // Reencode carries these over.
        filler(*model, engine);
        model->SaveToMemory();
        const Bytes filled = ImageOf(*model);
        // A layout that stores nothing leaves the image erased whatever the model holds.
        const bool storesNothing = std::all_of(defaults.begin(), defaults.end(), [](std::uint8_t b) { return b == 0xFF; });
        // A filler that leaves the image as it was would make the second comparison prove nothing,
        // so this fails the test. Empty images and layouts whose default image is all 0xFF are
        // exempt, as no byte can be expected to change there.
        if (!filled.empty() && !storesNothing && filled == defaults)
            return ::testing::AssertionFailure() << name << ": the filler changed no byte of the image";
        const Bytes filledAgain = Reencode(*model, filled);
        if (filledAgain != filled)
            return ::testing::AssertionFailure() << name << ": the filled image changed on its way back:\n"
                                                 << Differences(filled, filledAgain);
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << name << " raised: " << e.what();
    }
    return ::testing::AssertionSuccess();
}

namespace {

// Carries one pair of type and build into a test created at run time; RoundTrip does the checking.
class RoundTripTest : public ::testing::Test
{
public:
    RoundTripTest(TModuleType type, int build) : m_type(type), m_build(build) {}
    void TestBody() override { EXPECT_TRUE(RoundTrip(m_type, m_build)); }

private:
    TModuleType m_type;
    int m_build;
};

} // namespace

// Call this after the model classes are registered, because types without one are passed over, and
// before the test run starts, because tests added later are not picked up. Fillers are not
// consulted here; a missing one makes the test itself fail.
void RegisterRoundTripTests()
{
    for (int ordinal = 0; ordinal < ModuleTypeCount; ++ordinal) {
        const auto type = static_cast<TModuleType>(ordinal);
        if (!TModuleFactory::HasModelClass(type))
            continue;
        const TBuildLayouts layouts = TModelClasses::LayoutsOf(type);
        // A class without a usable layout table still gets one test, which fails.
        std::vector<int> builds = LayoutTableProblem(layouts).isEmpty() ? LayoutCheckBuilds(layouts) : std::vector<int>{0};
        for (int build : builds) {
            const std::string test = TypeName(type) + "_build" + std::to_string(build);
            ::testing::RegisterTest("ModelRoundTrip", test.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                    [=]() -> ::testing::Test * { return new RoundTripTest(type, build); });
        }
    }
}

// Gives null when the image does not have the size of the model's memory at that build. The module
// has joined the engine by then and stays there without the image.
TModule *ReadModel(TKitEngine &engine, TModuleType type, std::uint8_t address, int build, const Bytes &image)
{
    TModule *module = engine.AddModel(type, address, build);
    if (module->Memory().GetSize() != static_cast<int>(image.size()))
        return nullptr;
    module->Memory().RestoreImages(image, image);
    module->LoadFromMemory();
    return module;
}

// TModelRig

TModelRig::TModelRig(sim::LinkKind kind)
    : Link(Sim, kind)
{
}

TModelRig::~TModelRig() = default;

// The error text is written only on failure, so it means something only after a false result.
bool TModelRig::Connect(int timeoutMs)
{
    if (Link.Connect(Engine, timeoutMs))
        return true;
    m_error = Link.Error().toStdString();
    return false;
}

TModule *TModelRig::Detect(std::uint8_t address, int timeoutMs)
{
    // Looks the module up afresh on each poll, as it may enter the list during the wait. A listed
    // module that is not marked as detected counts as absent.
    auto detected = [&]() -> TModule * {
        TModule *module = Engine.Modules().FindByAddress(address);
        return module && module->GetDetected() ? module : nullptr;
    };
    Engine.ScanAddress(address);
    if (!sim::SpinUntil([&] { return detected() != nullptr; }, timeoutMs)) {
        m_error = "no module detected at " + HexText({address});
        return nullptr;
    }
    return detected();
}

// Runs start and waits for the first report that the transfer has failed or finished. True means
// exactly one finish and no failure; running out of time counts as a failure too.
bool TModelRig::Transfer(TModule &module, const std::function<void()> &start, int timeoutMs)
{
    int failed = 0;
    int finished = 0;
    TModuleLink link;
    link.OnTransferFailed = [&](TModule *) { ++failed; };
    link.OnTransferFinished = [&](TModule *) { ++finished; };
    // The link is attached before the transfer starts, so an end reported from within start is
    // still counted.
    module.AddLink(&link);
    start();
    const bool ended = sim::SpinUntil([&] { return failed + finished > 0; }, timeoutMs);
    // The link and the counters its callbacks refer to are local, so it must be detached before
    // returning, also after a timeout; a late report would otherwise reach dead objects.
    module.RemoveLink(&link);
    if (!ended)
        m_error = "the transfer did not end";
    else if (failed)
        m_error = "the transfer failed";
    return ended && finished == 1 && failed == 0;
}

bool TModelRig::Read(TModule &module, int timeoutMs)
{
    return Transfer(module, [&] { module.ReadMemory(); }, timeoutMs);
}

bool TModelRig::Write(TModule &module, int timeoutMs)
{
    return Transfer(module, [&] { module.WriteMemory(); }, timeoutMs);
}

// What the simulator received, in the same form as the engine's own record, so the same frame
// checks serve both ends.
std::vector<SentFrame> TModelRig::SentToSim() const
{
    std::vector<SentFrame> frames;
    for (const sim::LoggedFrame &logged : Sim.Received())
        frames.push_back(ToSentFrame(logged.frame));
    return frames;
}

std::vector<std::uint8_t> SeededImage(size_t size, unsigned seed)
{
    static constexpr std::uint8_t Favourites[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x08, 0x10, 0x20,
                                                  0x40, 0x80, 0x7F, 0xFE, 0x05, 0x06, 0x07, 0x09};
    // The sequence of mt19937 is fixed by the C++ standard, and plain remainders replace the
    // library distributions, whose results may differ between implementations. A seed thus gives
    // the same image everywhere.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> image(size);
    for (std::uint8_t &b : image) {
        // Of the eight outcomes, 0 to 2 take a listed value, 3 gives 0xFF and 4 to 7 take any
        // byte. Changing the number or order of draws changes the images of all seeds.
        const unsigned pick = rng() % 8;
        b = pick < 3   ? Favourites[rng() % std::size(Favourites)]
            : pick < 4 ? std::uint8_t{0xFF}
                       : static_cast<std::uint8_t>(rng());
    }
    return image;
}

} // namespace kit
