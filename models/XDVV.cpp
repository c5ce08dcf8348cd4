#include "models/XDVV.h"

#include "bus/Packet.h"
#include "core/Frame.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr int CaptionOffset = 240;
constexpr int CaptionSize = 16;
constexpr int CaptionPieceSize = 16;
constexpr int ModuleCaptionSize = 64;
constexpr int XDV4OwnFirst = 214;
constexpr int XDV4OwnLast = 221;
constexpr std::uint8_t LogCurveByte = 0x00;
constexpr std::uint8_t LinearCurveByte = 0xFF;
constexpr std::uint8_t DimSpeedFastByte = 2;
constexpr std::uint8_t DimSpeedSlowByte = 5;

constexpr std::array<int, TVariableDimmer::StoredPresetCount> DefaultPresets{25, 50, 75, 100, 75, 50, 25,
                                                                              255, 255, 255, 255, 255, 255};


// Half to even, for a non-negative Numerator.
int DivideRounded(int numerator, int denominator)
{
    int quotient = numerator / denominator;
    const int twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

} // namespace

// RecordSize, Presets, Filler, LogCurve, Mode, StartDelay, SwitchOffDelay, Master, MinLevel,
// MinLevelAsVoltage, CaptionPieces, ModuleCaption, DimSpeed, Terminator, Layer
const TVariableDimmerMap TXDV4::Maps[] = {
    {210, 222, 235, 236, 237, 238, 239, -1, -1, false, -1, -1, -1, -1, -1},
    {192, 192, 205, 206, 207, 208, 209, 210, 211, true, 224, -1, -1, 213, 222},
    {192, 192, 205, 206, 207, 208, 209, 210, 211, true, 224, -1, 212, 213, 222},
};
static_assert(std::size(TXDV4::Maps) == std::size(TXDV4::BuildLayouts));

const TVariableDimmerMap TXDV1D::Maps[] = {
    {222, 222, 235, -1, 237, 238, 239, -1, -1, false, -1, -1, -1, -1, -1},
    {144, 144, 157, -1, 159, 160, 161, 162, 163, false, -1, 176, -1, 167, 168},
    {144, 144, 157, -1, 159, 160, 161, 162, 163, false, -1, 176, 166, 167, 168},
};
static_assert(std::size(TXDV1D::Maps) == std::size(TXDV1D::BuildLayouts));

std::uint8_t MinLevelToByte(int minLevel)
{
    // 255 - M x 2.55 = 255 x (100 - M) / 100, in whole numbers.
    const int m = std::clamp(minLevel, 0, 100);
    return static_cast<std::uint8_t>(DivideRounded(255 * (100 - m), 100));
}

int ByteToMinLevel(std::uint8_t value)
{
    // (255 - B) / 2.55 = (255 - B) x 100 / 255.
    return DivideRounded((255 - value) * 100, 255);
}

// TXDVV

void TXDVV::CreateChannels(int channelCount)
{
    SetDynamicAddress(true);
    for (int i = 0; i < channelCount; ++i)
        Channels().Add(std::make_unique<TVariableDimmer>(&Channels(), std::uint8_t(1u << i)));
    m_dimmers = std::make_unique<TVariableDimmers>(&Channels(), 0, channelCount - 1);
}

TXDVV::~TXDVV() = default;

void TXDVV::BuildChanged()
{
    TModule::BuildChanged();
    const TVariableDimmerMap &map = MapFor(GetBuild());
    // Init runs this before the channels exist: the blocks tell their number.
    const int blocks = GetMemorySize() / BlockSize;
    SetCaptionSize(map.ModuleCaption >= 0   ? ModuleCaptionSize
                   : map.CaptionPieces >= 0 ? CaptionPieceSize * blocks
                                            : 0);
}

void TXDVV::ModuleTypeReceived(const TPacket &packet)
{
    if (!HasData(packet, 7))
        return;
    SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
    SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
}

void TXDVV::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < m_dimmers->GetCount(); ++i) {
        TVariableDimmer *dimmer = m_dimmers->GetItem(i);
        dimmer->InitCaption(QCoreApplication::translate("TXDVV", "Variateur %1").arg(dimmer->GetChannelIdx()));
        dimmer->Actions().ClearSubjectActions();
        dimmer->SetMode(0);
        dimmer->SetStartDelay(0);
        dimmer->SetSwitchOffDelay(0);
        dimmer->SetLogCurve(false);
        for (int p = 0; p < TVariableDimmer::StoredPresetCount; ++p)
            dimmer->SetPreset(p, DefaultPresets[static_cast<std::size_t>(p)]);
    }
    m_dimSpeed = dsFast;
}

void TXDVV::DecodeMemory(int build)
{
    const TVariableDimmerMap &map = MapFor(build);
    TModuleMemory &memory = Memory();
    for (int i = 0; i < m_dimmers->GetCount(); ++i)
        m_dimmers->GetItem(i)->Actions().ClearSubjectActions();
    QString pieces;
    for (int i = 0; i < m_dimmers->GetCount(); ++i) {
        TVariableDimmer *dimmer = m_dimmers->GetItem(i);
        const int base = i * BlockSize;
        LoadActionRecords(dimmer->Actions(), base, map.RecordSize);
        for (int p = 0; p < TVariableDimmer::StoredPresetCount; ++p)
            dimmer->SetPreset(p, memory.GetByte(base + map.Presets + p));
        if (map.LogCurve >= 0)
            dimmer->SetLogCurve(memory.GetByte(base + map.LogCurve) == LogCurveByte);
        dimmer->SetMode(std::min<int>(memory.GetByte(base + map.Mode), 1));
        dimmer->SetStartDelay(memory.GetByte(base + map.StartDelay));
        dimmer->SetSwitchOffDelay(memory.GetByte(base + map.SwitchOffDelay));
        if (map.Master >= 0)
            dimmer->SetMaster(memory.GetByte(base + map.Master));
        if (map.MinLevel >= 0) {
            const std::uint8_t value = memory.GetByte(base + map.MinLevel);
            dimmer->SetMinLevel(map.MinLevelAsVoltage ? ByteToMinLevel(value) : value);
        }
        if (map.CaptionPieces >= 0)
            pieces += memory.ReadString(base + map.CaptionPieces, CaptionPieceSize);
        dimmer->SetCaption(memory.ReadStringDef(base + CaptionOffset, CaptionSize, QString()));
    }
    if (map.CaptionPieces >= 0) {
        // The pieces make one text.
        std::vector<TLayoutSpan> spans;
        for (int i = 0; i < m_dimmers->GetCount(); ++i) {
            const int piece = i * BlockSize + map.CaptionPieces;
            spans.push_back({piece, piece + CaptionPieceSize - 1});
        }
        memory.DeclareSpans(TLayoutKind::Value, spans);
        // Bytes 0x00 were never written: the caption ends at the first one,
        // and an area that begins with one leaves the caption as it is.
        const qsizetype end = pieces.indexOf(QChar(0));
        if (end >= 0)
            pieces.truncate(end);
        if (!pieces.isEmpty() || memory.GetByte(map.CaptionPieces) != 0x00)
            SetCaption(pieces);
    }
    if (map.ModuleCaption >= 0)
        SetCaption(memory.ReadStringDef(map.ModuleCaption, ModuleCaptionSize, GetCaption()));
    if (map.DimSpeed >= 0)
        m_dimSpeed = memory.GetByte(map.DimSpeed) == DimSpeedSlowByte ? dsSlow : dsFast;
    if (map.Terminator >= 0)
        SetTerminator(memory.GetByte(map.Terminator) != 0);
    if (map.Layer >= 0)
        SetLayer(memory.ReadWordLE(map.Layer));
}

void TXDVV::EncodeMemory(int build)
{
    const TVariableDimmerMap &map = MapFor(build);
    TModuleMemory &memory = Memory();
    const QString caption = GetCaption();
    for (int i = 0; i < m_dimmers->GetCount(); ++i) {
        TVariableDimmer *dimmer = m_dimmers->GetItem(i);
        const int base = i * BlockSize;
        SaveActionRecords(dimmer->Actions(), base, map.RecordSize);
        for (int p = 0; p < TVariableDimmer::StoredPresetCount; ++p)
            memory.SetByte(base + map.Presets + p, std::uint8_t(dimmer->GetPreset(p)));
        memory.SetByte(base + map.Filler, 0xFF);
        if (map.LogCurve >= 0)
            memory.SetByte(base + map.LogCurve, dimmer->GetLogCurve() ? LogCurveByte : LinearCurveByte);
        memory.SetByte(base + map.Mode, std::uint8_t(dimmer->GetMode()));
        memory.SetByte(base + map.StartDelay, std::uint8_t(dimmer->GetStartDelay()));
        memory.SetByte(base + map.SwitchOffDelay, std::uint8_t(dimmer->GetSwitchOffDelay()));
        if (map.Master >= 0)
            memory.SetByte(base + map.Master, dimmer->GetMaster());
        if (map.MinLevel >= 0)
            memory.SetByte(base + map.MinLevel, map.MinLevelAsVoltage ? MinLevelToByte(dimmer->GetMinLevel())
                                                                      : std::uint8_t(dimmer->GetMinLevel()));
        if (map.CaptionPieces >= 0) {
            memory.WriteString(caption.mid(i * CaptionPieceSize, CaptionPieceSize), base + map.CaptionPieces,
                               CaptionPieceSize);
            // The pieces make one text: kept as read or written whole.
            memory.LinkFieldPair(map.CaptionPieces, base + map.CaptionPieces);
        }
        memory.WriteString(dimmer->GetCaption(), base + CaptionOffset, CaptionSize);
    }
    if (map.ModuleCaption >= 0)
        memory.WriteString(caption, map.ModuleCaption, ModuleCaptionSize);
    if (map.DimSpeed >= 0)
        memory.SetByte(map.DimSpeed, m_dimSpeed == dsSlow ? DimSpeedSlowByte : DimSpeedFastByte);
    if (map.Terminator >= 0)
        memory.SetByte(map.Terminator, GetTerminator() ? 1 : 0);
    if (map.Layer >= 0)
        memory.WriteWordLE(map.Layer, GetLayer());
}

// TXDV4

TXDV4::TXDV4()
{
    Init(XDV4);
    CreateChannels(4);
    ResetToDefaults();
}

void TXDV4::BuildChanged()
{
    TXDVV::BuildChanged();
    for (int i = 0; i < 4; ++i)
        Memory().WriteProtectRange(i * BlockSize + XDV4OwnFirst, i * BlockSize + XDV4OwnLast, true);
}

// TXDV1D

TXDV1D::TXDV1D() : TXDV1D(XDV1D)
{
}

TXDV1D::TXDV1D(TModuleType typeId)
{
    Init(typeId);
    CreateChannels(1);
    ResetToDefaults();
}

bool TXDV1D::IsExtendedMap(int build)
{
    return LayoutIndexOf(BuildLayouts, build) > 0;
}

void TXDV1D::ResetToDefaults()
{
    TXDVV::ResetToDefaults();
    for (int i = 0; i < Dimmers().GetCount(); ++i) {
        Dimmers().GetItem(i)->SetMode(1);
        Dimmers().GetItem(i)->SetMinLevel(0);
    }
}

TXDV1E::TXDV1E() : TXDV1D(XDV1E)
{
}
