/*
 * Loads and saves the caption, actions and atmospheres of the single-dimmer modules through the
 * shared TMaskDimmer. Decoding and encoding ask the virtual LayoutFor for the map of the given
 * build, so a module type supplies its maps and its way of reading the build. CreateDimmer must
 * run before any reset, decode or encode, as these use the dimmer it makes.
 */
#include "models/XDV1.h"

#include "bus/Packet.h"
#include "core/Frame.h"

#include <QCoreApplication>
#include <iterator>

namespace {

constexpr int CaptionOffset = 240;
constexpr int CaptionSize = 16;

} // namespace

// Rows pair with BuildLayouts by position; the assertion below checks only the count. The first
// map's 7 x 28 masks end at 196, where its atmospheres begin.
const TSingleDimmerLayout TXDV1::Layouts[] = {
    {TActionArea::Masks(0, 7, 28), {196, 28, 224}},
    {TActionArea::None(), {}},
    {TActionArea::Masks(0, 7, 26), {182, 26, 208}},
};
static_assert(std::size(TXDV1::Layouts) == std::size(TXDV1::BuildLayouts));

const TSingleDimmerLayout TXDV1B::Layout{TActionArea::Masks(0, 7, 24), {168, 24, 192, 204}};

// TMaskDimmer

TMaskDimmer::~TMaskDimmer() = default;

void TMaskDimmer::CreateDimmer()
{
    Channels().Add(std::make_unique<TDimmer>(&Channels(), 0x01));
    m_dimmers = std::make_unique<TDimmers>(&Channels(), 0, 0);
}

void TMaskDimmer::ResetDimmer(const QString &format)
{
    // The qualified call matters: a virtual one would reach the override that called this method
    // and recurse.
    TModule::ResetToDefaults();
    TDimmer &dimmer = Dimmer();
    dimmer.InitCaption(format.arg(dimmer.GetChannelIdx()));
    dimmer.Actions().ClearSubjectActions();
}

void TMaskDimmer::DecodeMemory(int build)
{
    const TSingleDimmerLayout &layout = LayoutFor(build);
    TDimmer &dimmer = Dimmer();
    // Without this, actions from an earlier decode would survive under a map that has no tables.
    dimmer.Actions().ClearSubjectActions();
    LoadActionArea(*this, dimmer, 0, layout.Masks);
    if (layout.Atmospheres.Size > 0)
        LoadAtmosphereArea(*this, dimmer, 0, layout.Atmospheres);
    dimmer.SetCaption(Memory().ReadStringDef(CaptionOffset, CaptionSize, QString()));
}

void TMaskDimmer::EncodeMemory(int build)
{
    const TSingleDimmerLayout &layout = LayoutFor(build);
    TDimmer &dimmer = Dimmer();
    SaveActionArea(*this, dimmer, 0, layout.Masks);
    if (layout.Atmospheres.Size > 0)
        SaveAtmosphereArea(*this, dimmer, 0, layout.Atmospheres);
    Memory().WriteString(dimmer.GetCaption(), CaptionOffset, CaptionSize);
}

// TXDV1

TXDV1::TXDV1() : TXDV1(XDV1)
{
}

TXDV1::TXDV1(TModuleType typeId)
{
    Init(typeId);
    CreateDimmer();
    ResetToDefaults();
}

void TXDV1::ModuleTypeReceived(const TPacket &packet)
{
    // High byte first: 8 and 25 give 2073, where the third map starts.
    if (HasData(packet, 7))
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
}

void TXDV1::ResetToDefaults()
{
    ResetDimmer(QCoreApplication::translate("TXDV1", "Variateur %1"));
}

const TSingleDimmerLayout &TXDV1::LayoutFor(int build) const
{
    return Layouts[LayoutIndexOf(BuildLayouts, build)];
}

TXDV1C::TXDV1C() : TXDV1(XDV1C)
{
}

// TXDV1B

TXDV1B::TXDV1B()
{
    Init(XDV1B);
    CreateDimmer();
    ResetToDefaults();
}

void TXDV1B::ModuleTypeReceived(const TPacket &packet)
{
    // Counted from the end, so with three data bytes the build is in bytes 1 and 2.
    const int size = packet.GetDataSize();
    if (size >= 3)
        SetBuild(packet.GetData(size - 2) * 256 + packet.GetData(size - 1));
}

void TXDV1B::ResetToDefaults()
{
    ResetDimmer(QCoreApplication::translate("TXDV1B", "Variateur LED %1"));
}
