/*
 * Maps the second-generation relay modules to and from an image of five 256-byte blocks. The type
 * answer supplies the build, which selects the layout row that the shared block loops work from;
 * XRL1D bypasses that table with fixed offsets and adds an input channel. Module-wide values are
 * tucked into gaps of the relay blocks, some of them inside ranges the block encoder zeroes.
 * Encoding therefore has to write the relay blocks first and the module fields afterwards.
 */
#include "models/XRL_V2.h"

#include "bus/Packet.h"
#include "core/Frame.h"
#include "core/Capabilities.h"

#include <QCoreApplication>
#include <iterator>

namespace {

constexpr int CaptionSize = 16;
constexpr int RelayCaptionOffset = 240;
constexpr std::uint8_t InvertedByte = 0x00;
constexpr std::uint8_t NotInvertedByte = 0xFF;

// From 5129: zeros 217-226 of each block, the terminator at 225 and the
// caption pieces at 227 of block 0, the layer at 737/738.
constexpr int V2ZeroFirst = 217;
constexpr int V2ZeroLast = 226;
constexpr int V2Terminator = 225;
constexpr int V2CaptionPieces = 227;
constexpr int V2LayerLow = 737;

// XRL1D
constexpr int XRL1DRecordSize = 210;
constexpr int XRL1DZeroFirst = 211;
constexpr int XRL1DZeroLast = 220;
constexpr int XRL1DCaptionPieces = 221;
constexpr int XRL1DOwnBytes[] = {219, 220};
constexpr int XRL1DLayerLow = 731;
constexpr int XRL1DResponseTime = 750;
constexpr int XRL1DLongPressedDelay = 751;
// The input caption: characters 1-6, 7-12 and 13-16; the encoder clears
// 746-750 before the last piece.
struct TCaptionPiece
{
    int Address;
    int Length;
};
// The pieces sit at offset 234 of blocks 0, 1 and 2, between the module caption piece (221-233)
// and the relay caption at 240. The last one has 4 characters because 750 and 751 hold the
// response time and the long-press delay.
constexpr TCaptionPiece InputCaptionPieces[] = {{234, 6}, {490, 6}, {746, 4}};
constexpr int InputCaptionTailLast = 750;


QString Translate(const char *text)
{
    return QCoreApplication::translate("TXRL_V2", text);
}

} // namespace

// The Inverted flag directly follows the records: they fill 0-233 with the flag at 234, or 0-215
// with the flag at 216.
const TXRLV2Layout TXRL_V2::Layouts[] = {
    {234, 234, false},
    {216, 216, true},
};
static_assert(std::size(TXRL_V2::Layouts) == std::size(TXRL_V2::BuildLayouts));

// TXRL_V2

void TXRL_V2::CreateChannels(bool singleRelay)
{
    m_singleRelay = singleRelay;
    SetDynamicAddress(true);
    for (int i = 0; i < RelayCount; ++i) {
        auto *relay = Channels().Add(std::make_unique<TRelay>(&Channels(), std::uint8_t(1u << i)));
        // Index 4 is virtual in both kinds of model; a single-relay model also makes indexes 1 to
        // 3 virtual.
        if (i == RelayCount - 1 || (singleRelay && i > 0))
            relay->SetOptions({coCanEditName, coVirtual});
    }
    m_relays = std::make_unique<TRelays>(&Channels(), 0, RelayCount - 1);
}

TXRL_V2::~TXRL_V2() = default;

bool TXRL_V2::ReadTypeAnswer(const TPacket &packet)
{
    // Seven bytes are needed because the highest index read is 6. Both numbers come high byte
    // first: build bytes 20 and 9 give 20 * 256 + 9 = 5129.
    if (!HasData(packet, 7))
        return false;
    SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
    SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
    return true;
}

void TXRL_V2::ModuleTypeReceived(const TPacket &packet)
{
    ReadTypeAnswer(packet);
}

bool TXRL_V2::KeepsModuleFields(int build) const
{
    // BuildLayouts here is this class's own table even when the object is a TXRL1D, since static
    // members are not virtual; that model has to override the method instead.
    return Layouts[LayoutIndexOf(BuildLayouts, build)].StoresModule;
}

void TXRL_V2::BuildChanged()
{
    TModule::BuildChanged();
    // The limit is 5 * 13 = 65 characters when the caption is stored; 0 stands for no limit.
    SetCaptionSize(KeepsModuleFields(GetBuild()) ? ModuleCaptionSize : 0);
}

void TXRL_V2::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < RelayCount; ++i) {
        TRelay *relay = m_relays->GetItem(i);
        // This test must come first: in a single-relay model index 4 meets both conditions and has
        // to become number 4, not the unnumbered virtual relay.
        if (m_singleRelay && i > 0)
            relay->InitCaption(Translate("Relais virtuel %1").arg(i));
        else if (i == RelayCount - 1)
            relay->InitCaption(Translate("Relais virtuel"));
        else
            relay->InitCaption(Translate("Relais %1").arg(relay->GetChannelIdx()));
        relay->Actions().ClearSubjectActions();
    }
}

void TXRL_V2::DecodeModuleCaption(int offset)
{
    QString caption;
    // The pieces make one text.
    std::vector<TLayoutSpan> spans;
    for (int i = 0; i < RelayCount; ++i) {
        caption += Memory().ReadString(i * BlockSize + offset, ModuleCaptionPiece);
        // Spans include their last byte: offset 227 gives 227-239 in block 0 and 483-495 in block
        // 1.
        spans.push_back({i * BlockSize + offset, i * BlockSize + offset + ModuleCaptionPiece - 1});
    }
    Memory().DeclareSpans(TLayoutKind::Value, spans);
    SetCaption(caption);
}

void TXRL_V2::EncodeModuleCaption(int offset)
{
    const QString caption = GetCaption();
    // The pieces make one text: kept as read or written whole.
    for (int i = 0; i < RelayCount; ++i) {
        // A caption of 20 characters is split into 13 and 7; mid() then returns empty text for the
        // other three blocks, which are still written so that no old piece stays behind.
        Memory().WriteString(caption.mid(i * ModuleCaptionPiece, ModuleCaptionPiece), i * BlockSize + offset,
                             ModuleCaptionPiece);
        Memory().LinkFieldPair(offset, i * BlockSize + offset);
    }
}

void TXRL_V2::DecodeRelayBlocks(int recordSize, int invertedOffset)
{
    const TModuleMemory &memory = Memory();
    for (int i = 0; i < RelayCount; ++i) {
        TRelay *relay = m_relays->GetItem(i);
        const int base = i * BlockSize;
        // Clearing first keeps actions from an earlier decode from remaining beside the ones
        // loaded now.
        relay->Actions().ClearSubjectActions();
        LoadActionRecords(relay->Actions(), base, recordSize);
        relay->SetCaption(memory.ReadStringDef(base + RelayCaptionOffset, CaptionSize, QString()));
        // Any byte other than 0xFF reads as inverted, so a value such as 0x01 is written back as
        // 0x00. With a negative offset the relay keeps its present setting.
        if (invertedOffset >= 0)
            relay->SetInverted(memory.GetByte(base + invertedOffset) != NotInvertedByte);
    }
}

void TXRL_V2::EncodeRelayBlocks(int recordSize, int invertedOffset, int zeroFirst, int zeroLast)
{
    TModuleMemory &memory = Memory();
    for (int i = 0; i < RelayCount; ++i) {
        TRelay *relay = m_relays->GetItem(i);
        const int base = i * BlockSize;
        SaveActionRecords(relay->Actions(), base, recordSize);
        if (zeroFirst >= 0)
            memory.Fill(base + zeroFirst, base + zeroLast, 0x00);
        if (invertedOffset >= 0)
            memory.SetByte(base + invertedOffset, relay->GetInverted() ? InvertedByte : NotInvertedByte);
        memory.WriteString(relay->GetCaption(), base + RelayCaptionOffset, CaptionSize);
    }
}

void TXRL_V2::DecodeMemory(int build)
{
    const TXRLV2Layout &layout = Layouts[LayoutIndexOf(BuildLayouts, build)];
    TModuleMemory &memory = Memory();
    DecodeRelayBlocks(layout.RecordSize, layout.InvertedOffset);
    // In the older layout these addresses belong to action records, so the caption, terminator and
    // layer are left as they are.
    if (layout.StoresModule) {
        DecodeModuleCaption(V2CaptionPieces);
        SetTerminator(memory.GetByte(V2Terminator) != 0);
        SetLayer(memory.ReadWordLE(V2LayerLow));
    }
}

void TXRL_V2::EncodeMemory(int build)
{
    const TXRLV2Layout &layout = Layouts[LayoutIndexOf(BuildLayouts, build)];
    TModuleMemory &memory = Memory();
    // Passing -1 skips the zero fill for the older layout, where 217-226 lie within the 234 record
    // bytes and filling them would erase actions.
    EncodeRelayBlocks(layout.RecordSize, layout.InvertedOffset, layout.StoresModule ? V2ZeroFirst : -1, V2ZeroLast);
    if (layout.StoresModule) {
        EncodeModuleCaption(V2CaptionPieces);
        // Byte 225 and the layer at 737/738 (offsets 225 and 226 of block 2) are in the range just
        // zeroed, so writing them before the relay blocks would lose them.
        memory.SetByte(V2Terminator, GetTerminator() ? 1 : 0);
        memory.WriteWordLE(V2LayerLow, GetLayer());
    }
}

// The four models without an input

TXRL4B::TXRL4B()
{
    Init(XRL4B);
    CreateChannels(false);
    ResetToDefaults();
}

TXRL4C::TXRL4C()
{
    Init(XRL4C);
    CreateChannels(false);
    ResetToDefaults();
}

TXRL1B::TXRL1B()
{
    Init(XRL1B);
    CreateChannels(true);
    ResetToDefaults();
}

TXRL1C::TXRL1C()
{
    Init(XRL1C);
    CreateChannels(true);
    ResetToDefaults();
}

// TXRL1D

TXRL1D::TXRL1D()
{
    Init(XRL1D);
    CreateChannels(true);
    // The input is added after the five relays and so takes position 5, outside the relay view's
    // range 0-4. The channel list owns it; m_input is a plain pointer.
    m_input = Channels().Add(std::make_unique<TXRL1DInput>(&Channels()));
    ResetToDefaults();
}

void TXRL1D::ModuleTypeReceived(const TPacket &packet)
{
    // The serial and build are taken before the length is tested again, so an answer of seven
    // bytes updates both and leaves the terminator alone.
    if (ReadTypeAnswer(packet) && HasData(packet, 8))
        SetTerminator((packet.GetData(7) & 1) != 0);
}

// The build is ignored because this model has one map. The terminator is not read here, as it
// comes from the type answer.
void TXRL1D::DecodeMemory(int)
{
    TModuleMemory &memory = Memory();
    DecodeRelayBlocks(XRL1DRecordSize, -1);
    DecodeModuleCaption(XRL1DCaptionPieces);
    QString inputCaption;
    std::vector<TLayoutSpan> spans;
    for (const TCaptionPiece &piece : InputCaptionPieces) {
        inputCaption += memory.ReadString(piece.Address, piece.Length);
        spans.push_back({piece.Address, piece.Address + piece.Length - 1});
    }
    memory.DeclareSpans(TLayoutKind::Value, spans);
    m_input->SetCaption(inputCaption);
    m_input->SetResponseTime(ParseResponseTimeForType(XRL1D, memory.GetByte(XRL1DResponseTime)));
    m_longPressedDelay = ParseModuleLongPressedDelay(*this, memory.GetByte(XRL1DLongPressedDelay));
    SetLayer(memory.ReadWordLE(XRL1DLayerLow));
}

void TXRL1D::EncodeMemory(int)
{
    TModuleMemory &memory = Memory();
    EncodeRelayBlocks(XRL1DRecordSize, -1, XRL1DZeroFirst, XRL1DZeroLast);
    // These two bytes were zeroed with 211-220 of block 0, so they can be set only after the relay
    // blocks are encoded.
    for (int address : XRL1DOwnBytes)
        memory.SetByte(address, 0xFF);
    EncodeModuleCaption(XRL1DCaptionPieces);
    const QString inputCaption = m_input->GetCaption();
    int from = 0;
    for (const TCaptionPiece &piece : InputCaptionPieces) {
        // The clearing range runs one byte past the 4-character piece and covers 750, which is why
        // the response time is written after this loop.
        if (piece.Address == InputCaptionPieces[2].Address)
            memory.Fill(piece.Address, InputCaptionTailLast, 0xFF);
        memory.WriteString(inputCaption.mid(from, piece.Length), piece.Address, piece.Length);
        memory.LinkFieldPair(InputCaptionPieces[0].Address, piece.Address);
        from += piece.Length;
    }
    memory.SetByte(XRL1DResponseTime, FormatResponseTimeForType(XRL1D, m_input->GetResponseTime()));
    memory.SetByte(XRL1DLongPressedDelay, FormatModuleLongPressedDelay(*this, m_longPressedDelay));
    // 731/732 are offsets 219 and 220 of block 2, zeroed by EncodeRelayBlocks, so the layer too
    // must follow that call.
    memory.WriteWordLE(XRL1DLayerLow, GetLayer());
}
