/*
 * Chooses picture numbers for tree nodes, modules, channels and program steps from constant tables
 * and the model's present state. A node is passed on to the function for its kind, and a hub
 * channel is passed on to its module. Specific tables are tried before general fallbacks, so the
 * order of the tests decides the result. Nothing is cached: a changed model shows only when the
 * caller asks again.
 */
#include "app/services/ImageIndexes.h"

#include "app/project/NavigatorNode.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramSteps.h"
#include "models/Relay.h"

#include <initializer_list>

namespace {

// Module-type pictures that do not follow from the categories.
struct TTypePicture
{
    int Index;
    std::initializer_list<TModuleType> Types;
};

// A type listed here never reaches the category fallback. A new type needs a row only when its
// category picture does not suit it.
const TTypePicture TypePictures[] = {
    {4, {XTM1C}},
    {5, {XTM1, XTM1B}},
    {6, {XAI4}},
    {7, {XDI6}},
    {8, {XDI7}},
    {13, {XGL1, XEG1, XGL1_2}},
    {14, {XGL2, XGL2_2}},
    {15, {XGL4, XGL4_2}},
    {16, {XGL4M, XGL4M_2}},
    {17, {XGL4D, XGL4H, XGL4E, XGL4E_2}},
    {18, {XBT4D, XLC1}},
    {19, {XDV1B, XDV4, XDV1D, XDV1E}},
    {20, {XMS1, XMS2, XMS3}},
    {22, {XIF8, XRX4}},
    {23, {XSI1}},
    {24, {XWS1}},
    {25, {XEG2}},
    {26, {XEG4}},
    {27, {XEG4D}},
    {29, {XGW1}},
    {30, {XGW3}},
    {31, {XGW2}},
    {32, {XEG2M}},
    {33, {XKY8}},
    {34, {XDI8}},
};

// The fallback by category, tested in this order.
struct TCategoryPicture
{
    TModuleCategory Category;
    int Index;
};

// The order matters for a type in several categories: one with both inputs and relays gets 11, not
// 21.
constexpr TCategoryPicture CategoryPictures[] = {
    {mcInputs, 11},
    {mcBlinds, 10},
    {mcDimmers, 12},
    {mcRelays, 21},
};

// The buttons of the panels with pictures of their own, by channel number.
// A run of Count numbers from First takes the pictures from Picture on; with
// Cycle set the numbers 1..Count go round by their remainder modulo Cycle.
struct TButtonPictures
{
    std::initializer_list<TModuleType> Types;
    int First;
    int Count;
    // Holds one picture for each of the Count numbers, or one for each of the Cycle positions when
    // Cycle is set.
    std::initializer_list<int> Pictures;
    // Zero means no cycling. A cycling row must have First at 1, because its position is counted
    // from number 1.
    int Cycle = 0;
};

const TButtonPictures ButtonPictures[] = {
    {{XBT6, XBT6B}, 1, 6, {21, 22, 23, 24, 25, 26}},
    {{XGL4, XGL4_2}, 1, 4, {27, 28, 29, 30}},
    {{XGL1, XEG1, XGL1_2}, 1, 1, {31}},
    {{XBT2, XGL2, XGL2_2}, 1, 2, {32, 33}},
    {{XGL4M, XGL4M_2}, 1, 4, {34, 35, 36, 37}},
    // Remainders 1, 2, 3, 0.
    {{XGL4E, XGL4E_2}, 1, 32, {38, 39, 40, 41}, 4},
    {{XEG2}, 1, 2, {42, 43}},
    {{XEG4}, 1, 4, {47, 44, 45, 46}},
    {{XEG4D}, 1, 32, {51, 48, 49, 50}, 4},
};

constexpr int OpenCollectorPicture = 52;
constexpr int RelayInputPicture = 53;

bool Among(TModuleType type, std::initializer_list<TModuleType> types)
{
    for (TModuleType t : types)
        if (t == type)
            return true;
    return false;
}

// The panel button picture of the channel, or -1.
int ButtonPicture(TModuleType type, int number)
{
    for (const TButtonPictures &row : ButtonPictures) {
        if (!Among(type, row.Types))
            continue;
        // The first row for the type settles it: a number outside the run gives -1 without trying
        // later rows, and the channel then gets its general picture.
        if (number < row.First || number >= row.First + row.Count)
            return -1;
        // XBT6 button 3 has position 2 and picture 23. XGL4E button 6 has position (6 - 1) % 4 = 1
        // and picture 39, the same as button 2.
        const int position = row.Cycle ? (number - 1) % row.Cycle : number - row.First;
        return row.Pictures.begin()[position];
    }
    return -1;
}

// Kinds that show the object's own picture; the state picture is never used.
bool IsPictureKind(TImageKind kind)
{
    return kind == ikNormal || kind == ikSelected;
}

} // namespace

TImageIndex GetRootNodeImageIndex(TImageKind)
{
    return {imlNavigationTree, 0};
}

TImageIndex GetOtherNodeImageIndex(TImageKind)
{
    return {imlNavigationTree, 9};
}

TImageIndex GetNodeImageIndex(TImageKind kind, const NavigatorNode &node)
{
    // The cast lets the plain number 3 stand as a case beside the named kinds.
    switch (static_cast<int>(node.Kind)) {
    case nkProject:
        return GetRootNodeImageIndex(kind);
    case nkModule:
        if (const TModule *module = node.Module())
            return GetModuleImageIndex(kind, *module);
        // The default TImageIndex has the number -1, so a module node without a module shows no
        // picture.
        return {};
    case nkChannel:
        if (const TChannel *channel = node.Channel())
            return GetChannelImageIndex(kind, *channel);
        return {};
    case 3:
        return GetOtherNodeImageIndex(kind);
    default:
        return {};
    }
}

int GetModuleTypeImageIndex(int typeId)
{
    // The id indexes ModuleInfos below, so one out of range must stop here; it gets 0, like a type
    // with no matching category.
    if (typeId < 0 || typeId >= ModuleTypeCount)
        return 0;
    const auto type = static_cast<TModuleType>(typeId);
    for (const TTypePicture &row : TypePictures)
        if (Among(type, row.Types))
            return row.Index;
    const TModuleCategories categories = ModuleInfos[static_cast<std::size_t>(typeId)].Categories;
    for (const TCategoryPicture &row : CategoryPictures)
        if (categories.Contains(row.Category))
            return row.Index;
    return 0;
}

TImageIndex GetModuleImageIndex(TImageKind kind, const TModule &module)
{
    switch (kind) {
    case ikNormal:
    case ikSelected:
    case ikState:
        return {imlModuleType, GetModuleTypeImageIndex(module.GetTypeId())};
    case ikOverlay: {
        const TBrindo *engine = module.GetBrindo();
        // Only one mark can show, so the order ranks them: a virtual module that is also
        // undetected while online gets 1, not 0. Without an engine the detection mark is skipped
        // and the later tests still run.
        if (module.GetIsVirtual())
            return {ilModuleMarks, 1};
        if (engine && engine->GetOnline() && !module.GetDetected())
            return {ilModuleMarks, 0};
        if (module.GetIsInBootloader())
            return {ilModuleMarks, 3};
        if (module.GetWriteProtected())
            return {ilModuleMarks, 2};
        return {ilModuleMarks, -1};
    }
    }
    return {imlModuleType, -1};
}

TImageIndex GetChannelImageIndex(TImageKind kind, const TChannel &channel)
{
    if (kind == ikOverlay) {
        auto *responseTime = dynamic_cast<const IResponseTime *>(&channel);
        // Only the low seven bits count: 0x83 becomes 3 and gives mark 2, while 0x80 becomes 0 and
        // gives none. A channel without IResponseTime is treated as 0.
        const int value = responseTime ? (responseTime->GetResponseTime() & 0x7F) : 0;
        return {ilChannelMarks, value != 0 ? value - 1 : -1};
    }
    if (!IsPictureKind(kind))
        return {imlChannelType, -1};
    const TModule *module = channel.GetParent();
    const TChannelType type = channel.GetTypeId();
    // The hub's picture comes from the module list, so callers must use the returned List and not
    // assume imlChannelType. Hubs and open collectors are settled before the button table, which
    // looks only at module type and channel number and could otherwise claim them.
    if (type == chHub)
        return module ? GetModuleImageIndex(kind, *module) : TImageIndex{imlModuleType, -1};
    if (type == chOpenCollector)
        return {imlChannelType, OpenCollectorPicture};
    if (module) {
        const int picture = ButtonPicture(module->GetTypeId(), channel.GetChannelIdx());
        if (picture >= 0)
            return {imlChannelType, picture};
    }
    if (dynamic_cast<const TXRL1DInput *>(&channel))
        return {imlChannelType, RelayInputPicture};
    // The ordinal itself is the picture number, so reordering TChannelType would change the
    // pictures.
    return {imlChannelType, static_cast<int>(type)};
}

TImageIndex GetProgramStepImageIndex(TImageKind, const TProgramStep_V2 &step)
{
    // Indexed by TimeBase: 1 and 2 share picture 26, 3 and 4 share 27, and 5 and 6 give 3 and 4. A
    // value of 7 or more lies past the table and gets no picture.
    static constexpr int Pictures[] = {0, 26, 26, 27, 27, 3, 4};
    if (step.TimeBase >= std::size(Pictures))
        return {ilOptions, -1};
    return {ilOptions, Pictures[step.TimeBase]};
}
