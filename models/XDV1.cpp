#include "models/XDV1.h"

#include "bus/Packet.h"

#include <QCoreApplication>
#include <iterator>

namespace {

constexpr int CaptionOffset = 240;
constexpr int CaptionSize = 16;


std::unique_ptr<TDimmers> CreateDimmer(TChannels &channels)
{
    channels.Add(std::make_unique<TDimmer>(&channels, 0x01));
    return std::make_unique<TDimmers>(&channels, 0, 0);
}

void ResetDimmer(TDimmer &dimmer, const QString &caption)
{
    dimmer.InitCaption(caption.arg(dimmer.GetChannelIdx()));
    dimmer.Actions().ClearSubjectActions();
}

void DecodeDimmer(TModule &module, TDimmer &dimmer, const TSingleDimmerLayout &layout)
{
    dimmer.Actions().ClearSubjectActions();
    LoadActionArea(module, dimmer, 0, layout.Masks);
    if (layout.Atmospheres.Size > 0)
        LoadAtmosphereArea(module, dimmer, 0, layout.Atmospheres);
    dimmer.SetCaption(module.Memory().ReadStringDef(CaptionOffset, CaptionSize, QString()));
}

void EncodeDimmer(TModule &module, TDimmer &dimmer, const TSingleDimmerLayout &layout)
{
    SaveActionArea(module, dimmer, 0, layout.Masks);
    if (layout.Atmospheres.Size > 0)
        SaveAtmosphereArea(module, dimmer, 0, layout.Atmospheres);
    module.Memory().WriteString(dimmer.GetCaption(), CaptionOffset, CaptionSize);
}

} // namespace

const TSingleDimmerLayout TXDV1::Layouts[] = {
    {TActionArea::Masks(0, 7, 28), {196, 28, 224}},
    {TActionArea::None(), {}},
    {TActionArea::Masks(0, 7, 26), {182, 26, 208}},
};
static_assert(std::size(TXDV1::Layouts) == std::size(TXDV1::BuildLayouts));

const TSingleDimmerLayout TXDV1B::Layout{TActionArea::Masks(0, 7, 24), {168, 24, 192, 204}};

// TXDV1

TXDV1::TXDV1() : TXDV1(XDV1)
{
}

TXDV1::TXDV1(TModuleType typeId)
{
    Init(typeId);
    m_dimmers = CreateDimmer(Channels());
    ResetToDefaults();
}

TXDV1::~TXDV1() = default;

void TXDV1::ModuleTypeReceived(const TPacket &packet)
{
    if (packet.GetDataSize() >= 7)
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
}

void TXDV1::ResetToDefaults()
{
    TModule::ResetToDefaults();
    ResetDimmer(Dimmer(), QCoreApplication::translate("TXDV1", "Variateur %1"));
}

void TXDV1::DecodeMemory(int build)
{
    DecodeDimmer(*this, Dimmer(), Layouts[LayoutIndexOf(BuildLayouts, build)]);
}

void TXDV1::EncodeMemory(int build)
{
    EncodeDimmer(*this, Dimmer(), Layouts[LayoutIndexOf(BuildLayouts, build)]);
}

TXDV1C::TXDV1C() : TXDV1(XDV1C)
{
}

// TXDV1B

TXDV1B::TXDV1B()
{
    Init(XDV1B);
    m_dimmers = CreateDimmer(Channels());
    ResetToDefaults();
}

TXDV1B::~TXDV1B() = default;

void TXDV1B::ModuleTypeReceived(const TPacket &packet)
{
    const int size = packet.GetDataSize();
    if (size >= 3)
        SetBuild(packet.GetData(size - 2) * 256 + packet.GetData(size - 1));
}

void TXDV1B::ResetToDefaults()
{
    TModule::ResetToDefaults();
    ResetDimmer(Dimmer(), QCoreApplication::translate("TXDV1B", "Variateur LED %1"));
}

void TXDV1B::DecodeMemory(int)
{
    DecodeDimmer(*this, Dimmer(), Layout);
}

void TXDV1B::EncodeMemory(int)
{
    EncodeDimmer(*this, Dimmer(), Layout);
}
