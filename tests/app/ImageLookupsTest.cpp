// The shared image lists and the picture look-ups: which list and picture
// each module type, module state, channel and program step gets, the hooks
// the resource module installs at start-up, and the navigator showing them.

#include "DialogTesting.h"
#include "ProjectTesting.h"

#include "app/project/NavigatorNode.h"
#include "app/services/ImageIndexes.h"
#include "app/services/ImageLookups.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModResource.h"
#include "app/shell/Navigator.h"
#include "app/shell/NavigatorModel.h"
#include "app/shell/StartupWindows.h"
#include "app/dialogs/TreeLegendForm.h"
#include "bus/BusCommands.h"
#include "bus/Packet.h"
#include "core/Channel.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "core/OpenCollector.h"
#include "core/PlainModule.h"
#include "core/ProgramSteps.h"
#include "models/Relay.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

// List/picture in failure messages; beside TImageIndex in the global
// namespace, where GoogleTest's look-up finds it.
void PrintTo(const TImageIndex &picture, std::ostream *out)
{
    *out << "list " << picture.List << " picture " << picture.Index;
}

namespace image_lookups_test {
namespace {

namespace {

// A module of the type's model class; a plain module for a type the
// factory does not offer (XBT6B).
std::unique_ptr<TModule> NewModule(TModuleType type)
{
    // The factory returns null for a type it does not offer, which is the case handled next.
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    if (!module)
        module = std::make_unique<TPlainModule>(type);
    module->Addresses().SetText(QStringLiteral("20"));
    return module;
}

QImage Picture(const QIcon &icon)
{
    // Image comparison needs equal size and format, so each icon is brought to 16 x 16 in ARGB32
    // before its pixels are compared.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// ---------------------------------------------------------------------------
// The lists

TEST(ImageLists, SeventeenListsWithTheirSizesAndCountsInTheOrderOfTheViewsEnumeration)
{
    struct Row
    {
        const char *Name;
        TImageList List;
        QSize Size;
        int Count;
    };
    // The order of the rows is itself an expectation: row i must match both entry i of the shared
    // table and the value of its enumerator. ilXEGSmall is expected to be empty, so for it even
    // picture 0 must be null.
    const Row rows[] = {
        {"imlChannelType", imlChannelType, {16, 16}, 54},
        {"imlNavigationTree", imlNavigationTree, {16, 16}, 11},
        {"imgXGL4D", imgXGL4D, {215, 215}, 1},
        {"imgXGL4DArrows", imgXGL4DArrows, {7, 7}, 3},
        {"imgThermometers", imgThermometers, {85, 165}, 2},
        {"imgQuickbar", imgQuickbar, {16, 16}, 5},
        {"imgHint", imgHint, {16, 16}, 1},
        {"ilOptions", ilOptions, {16, 16}, 48},
        {"ilXGL", ilXGL, {191, 191}, 9},
        {"imlActionCategory", imlActionCategory, {16, 16}, 2},
        {"ilXEG", ilXEG, {191, 191}, 5},
        {"ilXEGSmall", ilXEGSmall, {16, 16}, 0},
        {"ilSettingsImages", ilSettingsImages, {64, 64}, 5},
        {"ilNormallyOpenClosed", ilNormallyOpenClosed, {89, 32}, 2},
        {"ilSunriseSunsetClock", ilSunriseSunsetClock, {48, 48}, 3},
        {"imlModuleType", imlModuleType, {16, 16}, 35},
        {"ilProjectToolbar", ilProjectToolbar, {16, 16}, 18},
    };
    const auto &lists = TModResource::ImageLists();
    // Stops the test on a mismatch, since the loop below indexes the table by row.
    ASSERT_EQ(lists.size(), std::size(rows));
    ASSERT_EQ(ImageListCount, static_cast<int>(std::size(rows)));
    // The descriptions of the lists are static, but the pictures themselves are asked from an
    // instance.
    TModResource resources;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.Name);
        EXPECT_STREQ(lists[i].Name, row.Name);
        EXPECT_EQ(lists[i].Size, row.Size);
        EXPECT_EQ(lists[i].Count, row.Count);
        // Code that stores a list as a number relies on this, so a new enumerator in the middle
        // would shift the lists behind it.
        EXPECT_EQ(static_cast<std::size_t>(row.List), i);
        // By number as by name: every picture at the list's size, none behind.
        for (int index = 0; index < row.Count; ++index)
            ASSERT_EQ(resources.Image(row.List, index).size(), row.Size) << index;
        // The count is one past the last picture; this and a negative number give a null pixmap
        // and do not fail.
        EXPECT_TRUE(resources.Image(row.List, row.Count).isNull());
        EXPECT_TRUE(resources.Image(row.List, -1).isNull());
    }
    // The mark lists are the overlays of the two plain lists.
    const QImage moduleTypes[] = {resources.Image(imlModuleType, 1).toImage(), resources.Image(imlModuleType, 2).toImage(),
                                  resources.Image(imlModuleType, 3).toImage(), resources.Image(imlModuleType, 28).toImage()};
    // Module marks 0-3 are the module-type pictures 1, 2, 3 and 28, so the last one does not
    // follow from adding one. Channel marks 0-3 are the channel-type pictures 17-20 in sequence.
    for (int overlay = 0; overlay < 4; ++overlay) {
        EXPECT_EQ(resources.Image(ilModuleMarks, overlay).toImage(), moduleTypes[overlay]) << overlay;
        EXPECT_EQ(resources.Image(ilChannelMarks, overlay).toImage(), resources.Image(imlChannelType, 17 + overlay).toImage())
            << overlay;
    }
    // The underlying lists do have pictures 4 and 16, which plain offset arithmetic would reach;
    // the mark lists must end at their own four.
    EXPECT_TRUE(resources.Image(ilModuleMarks, 4).isNull());
    EXPECT_TRUE(resources.Image(ilChannelMarks, -1).isNull());
}

// A screenshot of every list with its pictures in order, when
// TARNWELL_SCREENSHOTS is set.
TEST(ImageLists, Screenshot)
{
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only";
    TModResource resources;
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    // Covers the lists of the table; the two mark lists are left out because they repeat pictures
    // from it.
    for (int list = 0; list < ImageListCount; ++list) {
        const TModResource::TImageList &info = TModResource::ImageLists()[static_cast<std::size_t>(list)];
        layout->addWidget(new QLabel(QStringLiteral("%1  (%2 x %3, %4)")
                                         .arg(QLatin1String(info.Name))
                                         .arg(info.Size.width())
                                         .arg(info.Size.height())
                                         .arg(info.Count)));
        // Built without a parent; adding it to the page's layout below hands it to the page, which
        // frees it.
        auto *row = new QWidget;
        auto *pictures = new QGridLayout(row);
        pictures->setContentsMargins(0, 0, 0, 0);
        pictures->setSpacing(2);
        // Small pictures in rows of 27, the panel drawings at half size.
        const bool large = info.Size.width() > 64;
        // The width alone decides: the 64-wide settings images stay whole, while the 89 x 32 ones
        // count as large. With 27 in a row, picture 30 lands in row 1, column 3.
        const int perRow = large ? 9 : 27;
        for (int index = 0; index < info.Count; ++index) {
            auto *label = new QLabel;
            QPixmap pixmap = resources.Image(static_cast<TImageList>(list), index);
            if (large)
                pixmap = pixmap.scaled(pixmap.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            label->setPixmap(pixmap);
            pictures->addWidget(label, index / perRow, index % perRow);
        }
        // The empty column behind the last picture takes the spare width, so the pictures stay
        // together on the left.
        pictures->setColumnStretch(perRow, 1);
        layout->addWidget(row);
    }
    layout->addStretch();
    page.resize(page.sizeHint());
    page.show();
    // Lets the page be laid out and painted before it is grabbed.
    QApplication::processEvents();
    SaveScreenshot(page, "image-lists");
}

// ---------------------------------------------------------------------------
// Look-ups

TEST(ImageIndexes, EveryModuleTypeHasItsPicture)
{
    // By type ordinal: the table first, then inputs 11, blinds 10, dimmers
    // 12, relays 21 and 0 for the reserved slots.
    const int expected[ModuleTypeCount] = {
        11, 21, 10, 0,  7,  0,  12, 21, 10, 22, 18, 5,  5,  4,  19, 21, 21, 19, 18, 12, 19, 11, 11,
        11, 11, 22, 21, 10, 10, 13, 14, 15, 17, 8,  0,  0,  17, 0,  0,  17, 21, 20, 20, 20, 16, 10,
        19, 11, 24, 6,  23, 13, 25, 26, 27, 32, 29, 13, 14, 15, 17, 16, 31, 30, 21, 33, 34, 11,
    };
    // The message names the type, because the bare ordinal is hard to find in the table above.
    for (int type = 0; type < ModuleTypeCount; ++type)
        EXPECT_EQ(GetModuleTypeImageIndex(type), expected[type]) << GetModuleInfo(type).Name << " (" << type << ")";
    EXPECT_EQ(GetModuleTypeImageIndex(XRL1D), 21) << "the relay with input is a relay";
    // Numbers outside the table get 0, the same as a reserved slot, so 0 alone does not tell the
    // two apart.
    EXPECT_EQ(GetModuleTypeImageIndex(-1), 0);
    EXPECT_EQ(GetModuleTypeImageIndex(ModuleTypeCount), 0);
    // No look-up gives the overlays or picture 9 as a type picture.
    for (int type = 0; type < ModuleTypeCount; ++type)
        for (int reserved : {1, 2, 3, 9, 28})
            EXPECT_NE(GetModuleTypeImageIndex(type), reserved) << type;
}

TEST(ImageIndexes, NodesProjectAndOtherNodes)
{
    auto module = NewModule(XGL4);
    TChannel *button = module->Channels().GetItem(1);
    // The picture 27 expected at the end belongs to button number 1, so the test stops if position
    // 1 holds something else.
    ASSERT_EQ(button->GetChannelIdx(), 1);
    // Built by casting a bare number and without an object, so the look-up must answer from the
    // kind alone.
    const NavigatorNode other{static_cast<TNavigatorNodeKind>(3), nullptr};
    // Carries a valid module, yet its kind is not one the look-up handles, so it must get no
    // picture.
    const NavigatorNode unknown{static_cast<TNavigatorNodeKind>(4), module.get()};
    // The project and the other node show the same picture for each kind, overlay included, while
    // modules and channels are passed on to their own look-ups.
    for (TImageKind kind : {ikNormal, ikSelected, ikState, ikOverlay}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(GetNodeImageIndex(kind, NavigatorNode::ForProject(nullptr)), (TImageIndex{imlNavigationTree, 0}));
        EXPECT_EQ(GetNodeImageIndex(kind, other), (TImageIndex{imlNavigationTree, 9}));
        EXPECT_TRUE(GetNodeImageIndex(kind, unknown).IsNone());
        EXPECT_EQ(GetNodeImageIndex(kind, NavigatorNode::ForModule(module.get())), GetModuleImageIndex(kind, *module));
        EXPECT_EQ(GetNodeImageIndex(kind, NavigatorNode::ForChannel(button)), GetChannelImageIndex(kind, *button));
    }
    // The loop compares two look-ups with each other and would pass if both were wrong; these two
    // lines pin real picture numbers.
    EXPECT_EQ(GetNodeImageIndex(ikNormal, NavigatorNode::ForModule(module.get())), (TImageIndex{imlModuleType, 15}));
    EXPECT_EQ(GetNodeImageIndex(ikSelected, NavigatorNode::ForChannel(button)), (TImageIndex{imlChannelType, 27}));
}

// The panels' buttons by module type and number, the hub, the open
// collector, the relay's input and the fall-back on the channel type.
TEST(ImageIndexes, ChannelPictures)
{
    struct Case
    {
        TModuleType Type;
        int Number;
        int Picture;
    };
    // Most panels count up from a first picture: XBT6 number 6 is 21 + 5 = 26. XGL4E repeats every
    // four: number 29 gives 38 + 28 mod 4 = 38, number 32 gives 38 + 31 mod 4 = 41. XEG4 and XEG4D
    // start one further on, so number 1 has the last of their four pictures; XEG4D number 32 gives
    // 48 + 30 mod 4 = 50. Numbers outside a panel's range fall back to the push-button type.
    const Case buttons[] = {
        {XBT6, 1, 21},   {XBT6, 6, 26},    {XBT6, 7, chPushButton},  {XBT6B, 3, 23},
        {XGL4, 1, 27},   {XGL4, 4, 30},    {XGL4, 5, chPushButton},  {XGL4_2, 2, 28},
        {XGL1, 1, 31},   {XEG1, 1, 31},    {XGL1_2, 1, 31},          {XGL1, 2, chPushButton},
        {XBT2, 1, 32},   {XBT2, 2, 33},    {XGL2, 2, 33},            {XGL2_2, 1, 32},
        {XGL4M, 1, 34},  {XGL4M_2, 4, 37}, {XGL4M, 0, chPushButton},
        {XGL4E, 1, 38},  {XGL4E, 2, 39},   {XGL4E, 3, 40},           {XGL4E, 4, 41},
        {XGL4E, 8, 41},  {XGL4E, 32, 41},  {XGL4E_2, 29, 38},        {XGL4E, 33, chPushButton},
        {XEG2, 1, 42},   {XEG2, 2, 43},    {XEG2, 3, chPushButton},
        {XEG4, 1, 47},   {XEG4, 2, 44},    {XEG4, 3, 45},            {XEG4, 4, 46},
        {XEG4D, 1, 51},  {XEG4D, 2, 48},   {XEG4D, 3, 49},           {XEG4D, 4, 50},
        {XEG4D, 5, 51},  {XEG4D, 32, 50},  {XEG4D, 33, chPushButton},
        {XBT8, 1, chPushButton},
    };
    for (const Case &c : buttons) {
        auto module = NewModule(c.Type);
        // Made by hand instead of taken from the module, so that numbers the panel does not have
        // can be tried as well. It refers to the module's channel list and is destroyed before the
        // module.
        TChannel button(&module->Channels(), 1, chPushButton);
        button.SetChannelIdx(c.Number);
        for (TImageKind kind : {ikNormal, ikSelected})
            EXPECT_EQ(GetChannelImageIndex(kind, button), (TImageIndex{imlChannelType, c.Picture}))
                << GetModuleInfo(c.Type).Name << " number " << c.Number << " kind " << kind;
        EXPECT_TRUE(GetChannelImageIndex(ikState, button).IsNone());
    }

    // Any other channel shows its type; a sensor at number 5 of a glass panel too.
    auto panel = NewModule(XGL4);
    TChannel sensor(&panel->Channels(), 0x10, chSensor);
    sensor.SetChannelIdx(5);
    // The channel type's own value serves as the picture number, here and in the fall-backs above.
    EXPECT_EQ(GetChannelImageIndex(ikNormal, sensor), (TImageIndex{imlChannelType, chSensor}));
    auto relays = NewModule(XRL4);
    EXPECT_EQ(GetChannelImageIndex(ikNormal, *relays->Channels().GetItem(0)), (TImageIndex{imlChannelType, chRelay}));

    // The hub shows its module's type picture from the module-type list.
    auto edgeLit = NewModule(XEG4);
    TChannel *hub = nullptr;
    for (TChannel *channel : edgeLit->Channels())
        if (channel->GetTypeId() == chHub)
            hub = channel;
    ASSERT_NE(hub, nullptr);
    // 26 is also what the module look-up gives for XEG4; the hub is the one channel here whose
    // picture comes from the module-type list.
    EXPECT_EQ(GetChannelImageIndex(ikNormal, *hub), (TImageIndex{imlModuleType, 26}));
    EXPECT_EQ(GetChannelImageIndex(ikSelected, *hub), (TImageIndex{imlModuleType, 26}));

    // An open collector, whatever its number and module.
    TOpenCollector output(&edgeLit->Channels(), 0x40);
    output.SetChannelIdx(1);
    // The number is 1 on an XEG4, where a push button would get 47, so the class of the channel
    // wins over panel and number.
    EXPECT_EQ(GetChannelImageIndex(ikNormal, output), (TImageIndex{imlChannelType, 52}));

    // The input of the relay with input.
    auto relayWithInput = NewModule(XRL1D);
    TXRL1DInput *input = nullptr;
    for (TChannel *channel : relayWithInput->Channels())
        if (auto *found = dynamic_cast<TXRL1DInput *>(channel))
            input = found;
    // The input is found by its class and not by position; without it the look-up below would
    // follow a null pointer.
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(GetChannelImageIndex(ikNormal, *input), (TImageIndex{imlChannelType, 53}));
}

TEST(ImageIndexes, ResponseTimeOverlayOfAChannel)
{
    auto module = NewModule(XRL1D);
    TXRL1DInput *input = nullptr;
    for (TChannel *channel : module->Channels())
        if (auto *found = dynamic_cast<TXRL1DInput *>(channel))
            input = found;
    ASSERT_NE(input, nullptr);
    struct Case
    {
        std::uint8_t ResponseTime;
        int Overlay;
    };
    // The overlay is the response time less one, with the top bit ignored: 0x82 counts as 2 and
    // gives 1, and 0x80 counts as 0 and gives none.
    for (const Case &c : {Case{0, -1}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{0x82, 1}, Case{0x80, -1}}) {
        input->SetResponseTime(c.ResponseTime);
        EXPECT_EQ(GetChannelImageIndex(ikOverlay, *input).Index, c.Overlay) << int(c.ResponseTime);
        // The list is filled in even when the index is -1.
        EXPECT_EQ(GetChannelImageIndex(ikOverlay, *input).List, ilChannelMarks);
    }
    // A channel without response time has no overlay.
    auto relays = NewModule(XRL4);
    // Here the whole result is none, because the relay channel has no response time to look at.
    EXPECT_TRUE(GetChannelImageIndex(ikOverlay, *relays->Channels().GetItem(0)).IsNone());
}

TEST(ImageIndexes, ProgramStepsByTheirTimeBase)
{
    // Indexed by time base: 1 and 2 share picture 26, 3 and 4 share 27. The kind makes no
    // difference, so even the overlay request returns the same picture.
    const int expected[] = {0, 26, 26, 27, 27, 3, 4};
    TProgramStep_V2 step;
    for (std::uint8_t base = 0; base < 7; ++base) {
        step.TimeBase = base;
        for (TImageKind kind : {ikNormal, ikSelected, ikState, ikOverlay})
            EXPECT_EQ(GetProgramStepImageIndex(kind, step), (TImageIndex{ilOptions, expected[base]})) << int(base);
    }
    // The first value past the table gives no picture instead of reading beyond it.
    step.TimeBase = 7;
    EXPECT_TRUE(GetProgramStepImageIndex(ikNormal, step).IsNone());
}

// The module's overlay while the project is online against the simulated
// installation over a pseudo-terminal, and offline.
class ModuleOverlays : public ProjectTest
{
protected:
    // Automatic detection is off because the tests need a connected project whose modules have not
    // answered yet; they set the detected state themselves.
    ModuleOverlays() { project.SetAutoDetect(false); }

    int Overlay(const TModule &module) const
    {
        // The list is checked on every call, so the callers can compare bare numbers, with -1 for
        // no overlay.
        const TImageIndex overlay = GetModuleImageIndex(ikOverlay, module);
        EXPECT_EQ(overlay.List, ilModuleMarks);
        return overlay.Index;
    }

    // Puts a module into its bootloader state, or out of it, the way the bus does: by a packet
    // from its own address. An ordinary relay status is enough to end the state, as the callers
    // assert.
    static void Bootloader(TModule &module, bool started)
    {
        TPacket packet;
        packet.SetAddress(module.GetMainAddress());
        packet.SetDataSize(1);
        packet.SetData(0, started ? CmdBootloaderStarted : CmdRelayStatus);
        module.DispatchPacket(packet);
    }

    // Declared before the project, so the project is destroyed first, while the installation it is
    // connected to still exists.
    TPtyInstallation bus;
    TProject project;
};

TEST_F(ModuleOverlays, FirstMatchWinsAndNotAnsweredOnlyCountsOnline)
{
    // Overlay numbers are not priorities: 0 is not answered, 1 virtual, 2 write-protected and 3
    // bootloader, and for a real module the order of precedence is 0, 3, 2. The test piles the
    // states onto the relay and then takes them away one by one, so each step uncovers the next.
    TModule *relay = AddModule(project, XRL1, "10", 0x1010);
    TModule *receiver = AddModule(project, XIF8, "11", 0); // dynamic address, no serial: virtual
    ASSERT_TRUE(receiver->GetIsVirtual());
    ASSERT_FALSE(relay->GetIsVirtual());
    // States show in the overlay alone; the other three kinds keep the type picture.
    for (TImageKind kind : {ikNormal, ikSelected, ikState})
        EXPECT_EQ(GetModuleImageIndex(kind, *relay), (TImageIndex{imlModuleType, 21}));

    // Offline: neither shows the not-answered mark.
    EXPECT_EQ(Overlay(*relay), -1);
    EXPECT_EQ(Overlay(*receiver), 1);
    relay->SetWriteProtected(true);
    EXPECT_EQ(Overlay(*relay), 2);
    Bootloader(*relay, true);
    ASSERT_TRUE(relay->GetIsInBootloader());
    EXPECT_EQ(Overlay(*relay), 3) << "the bootloader before write protection";

    // A fatal failure inside a helper ends just the helper, so the macro is needed to stop the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(bus.Connect(project));
    ASSERT_TRUE(project.GetOnline());
    // The relay is still write-protected and in its bootloader; both marks are covered as long as
    // it has not answered.
    EXPECT_EQ(Overlay(*relay), 0) << "online and not answered comes first";
    // A virtual module cannot answer, so it keeps its own mark and is not shown as missing.
    EXPECT_EQ(Overlay(*receiver), 1) << "a virtual module even so";
    // From here the relay counts as answered, and the bootloader mark set while offline appears
    // again.
    relay->SetDetected(true);
    EXPECT_EQ(Overlay(*relay), 3);
    Bootloader(*relay, false);
    ASSERT_FALSE(relay->GetIsInBootloader());
    EXPECT_EQ(Overlay(*relay), 2);
    relay->SetWriteProtected(false);
    EXPECT_EQ(Overlay(*relay), -1);

    // A module outside any project counts as offline.
    auto loose = NewModule(XRL1);
    // Without a project there is no connection to ask about, so the not-answered mark must not
    // appear.
    EXPECT_EQ(Overlay(*loose), -1);
}

// The legend's module rows show the overlays the navigator draws for those states.
TEST_F(ModuleOverlays, TheLegendShowsTheNavigatorsOverlays)
{
    // Finds the first legend row that begins with the text and has exactly one icon; rows with
    // several icons cannot stand for a single overlay. A text that is not found fails the test and
    // returns an empty picture, so the run goes on.
    const auto legend = [](const char *start) {
        for (const TLegendRow &row : TreeLegendRows())
            if (QString::fromUtf8(row.Text).startsWith(QString::fromUtf8(start)) && row.Icons.size() == 1)
                return TImageIndex{row.Icons.front().List, row.Icons.front().Index};
        ADD_FAILURE() << start;
        return TImageIndex{};
    };
    TModule *relay = AddModule(project, XRL1, "10", 0x1010);
    TModule *receiver = AddModule(project, XIF8, "11", 0);
    // Both sides are looked up, so the legend and the navigator may be renumbered together but not
    // apart.
    EXPECT_EQ(legend("Module virtuel"), GetModuleImageIndex(ikOverlay, *receiver));
    Bootloader(*relay, true);
    EXPECT_EQ(legend("Ce module est actuellement inactif (mode chargeur"), GetModuleImageIndex(ikOverlay, *relay));
    Bootloader(*relay, false);
    // The not-answered mark exists online only, so this comparison has to come after the
    // connection.
    ASSERT_NO_FATAL_FAILURE(bus.Connect(project));
    EXPECT_EQ(legend("Installation pas encore scannée"), GetModuleImageIndex(ikOverlay, *relay));
    // Compared with a fixed picture, since neither module here is an input with a response time.
    EXPECT_EQ(legend("Temps de réaction de 1s"), (TImageIndex{ilChannelMarks, 0}));
}

// ---------------------------------------------------------------------------
// The hooks of the start-up row and the navigator

class ImageHooks : public ProjectTest
{
protected:
    ImageHooks()
    {
        store.Start();
        // Installed before a test builds the main form, which a derived test does in its body.
        SetUiServices(&ui);
    }
    // Runs before the fixture's members and base are destroyed, so the global pointer to the
    // services never outlives them.
    ~ImageHooks() override { SetUiServices(nullptr); }

    TTemporarySettings store;
};

TEST_F(ImageHooks, TheResourceRowInstallsThePicturesThatTheNavigatorShows)
{
    TMainForm form;
    TProject &project = form.Project();
    TModule *panel = AddModule(project, XGL4, "20", 0x2020);
    TModule *relay = AddModule(project, XRL1, "10", 0x1010);
    relay->SetWriteProtected(true);
    // The modules were added after the form had been built, so the tree is rebuilt to contain them
    // before they are looked up.
    form.Navigator()->RebuildNavigator();
    TNavigatorModel *model = form.Navigator()->Model();
    const auto shown = [](const QModelIndex &index) {
        return Picture(index.data(Qt::DecorationRole).value<QIcon>());
    };
    const QImage standIn = shown(model->FindModule(panel));
    ASSERT_FALSE(standIn.isNull()) << "the painted stand-in without hooks";

    // Takes just the first row of the start-up table, so none of the other windows is created. The
    // name check below stops the test if another row has moved to the front.
    std::vector<TStartupWindow> table{StartupWindowTable().front()};
    ASSERT_STREQ(table.front().ClassName, "TModResource");
    {
        // The inner block bounds the life of the resource module; leaving it removes the module
        // and its hooks while the form lives on.
        TStartupWindows windows(std::move(table));
        windows.Create();
        ASSERT_NE(ModResource, nullptr);
        // Converts to the same format as the navigator's pictures, without which equal pixels
        // would compare as different. It follows the global pointer, hence the assertion just
        // before.
        const auto tile = [](TImageList list, int index) {
            return ModResource->Image(list, index).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        // The hooks have changed under an existing model, so it is refreshed to fetch its pictures
        // again; the same is done after they are gone.
        model->Refresh();

        EXPECT_EQ(shown(model->FindModule(panel)), tile(imlModuleType, 15)) << "the glass panel's type picture";
        EXPECT_NE(shown(model->FindModule(panel)), standIn);
        EXPECT_EQ(shown(model->ProjectIndex()), tile(imlNavigationTree, 0));
        TChannel *button = panel->Channels().GetItem(1);
        ASSERT_EQ(button->GetChannelIdx(), 1);
        EXPECT_EQ(shown(model->FindChannel(button)), tile(imlChannelType, 27));

        // The write-protected relay: its type picture under the overlay.
        QPixmap marked = ModResource->Image(imlModuleType, 21);
        {
            // The painter is confined to a block because it must have finished before the pixmap
            // is read.
            QPainter painter(&marked);
            painter.drawPixmap(0, 0, ModResource->Image(ilModuleMarks, 2));
        }
        EXPECT_EQ(shown(model->FindModule(relay)), marked.toImage().convertToFormat(QImage::Format_ARGB32));
        // The overlay has to change something visible; an empty mark would satisfy the comparison
        // above on its own.
        EXPECT_NE(shown(model->FindModule(relay)), tile(imlModuleType, 21));

        // The other views' hooks: a module type, a list picture.
        EXPECT_EQ(Picture(GetModuleTypeImage(XEG4D)), tile(imlModuleType, 27));
        EXPECT_EQ(Picture(GetListImage(ilOptions, 41)), tile(ilOptions, 41));
        // Channel mark 3 is picture 17 + 3 = 20 of the channel list, so the hook resolves mark
        // lists too.
        EXPECT_EQ(Picture(GetListImage(ilChannelMarks, 3)), tile(imlChannelType, 20));

        // The checks work on the model without a visible form; it is shown just for the
        // screenshot, and expanded so that the channels appear in it.
        if (!qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS")) {
            form.resize(1000, 600);
            form.show();
            form.Navigator()->RebuildNavigator();
            form.Navigator()->ExpandAll();
            QApplication::processEvents();
            SaveScreenshot(form, "navigator-pictures");
        }
    }
    EXPECT_EQ(ModResource, nullptr);
    // Without the hook the look-up yields a null icon and does not reach for the destroyed module.
    EXPECT_TRUE(GetModuleTypeImage(XGL4).isNull()) << "the hooks go with the resource module";
    model->Refresh();
    // The navigator falls back to exactly the picture it painted before the hooks were installed.
    EXPECT_EQ(shown(model->FindModule(panel)), standIn);
}

} // namespace
} // namespace image_lookups_test
