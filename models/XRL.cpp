/*
 * Creates the channels of the first-generation relay modules and moves relay captions and actions
 * between those objects and the memory image. The model classes pick a layout row by build and
 * pass it, with a block size and caption offset, to the shared loops in TXRL. CreateChannels must
 * run before a reset, decode or encode, because those loops go through the relay view it makes.
 */
#include "models/XRL.h"

#include "bus/Packet.h"
#include "core/Frame.h"
#include "core/PushButton.h"

#include <QCoreApplication>
#include <iterator>

namespace {

constexpr int CaptionSize = 16;
constexpr int XRL1CaptionOffset = 112;
constexpr int XRL1OwnByte = 111;
constexpr int XRL4BlockSize = 256;
constexpr int XRL4MarkerOffset = 239;
constexpr std::uint8_t XRL4Marker = 0x05;
constexpr int XRL4CaptionOffset = 240;

QString RelayCaption(int index)
{
    return QCoreApplication::translate("TXRL", "Relais %1").arg(index);
}

QString LocalButtonCaption(int index)
{
    return QCoreApplication::translate("TXRL", "Bouton local %1").arg(index);
}

} // namespace

const TXRLLayout TXRL1::Layouts[] = {
    {TActionArea::Masks(0, 8, 14)},
    {TActionArea::None()},
    {TActionArea::Masks(0, 8, 12), true},
};
// Both tables are indexed by the same LayoutIndexOf result, so their rows must agree in number and
// order; the assertion checks just the number.
static_assert(std::size(TXRL1::Layouts) == std::size(TXRL1::BuildLayouts));

const TXRLLayout TXRL4::Layouts[] = {
    {TActionArea::Masks(0, 8, 30, 28)},
    {TActionArea::None()},
    {TActionArea::Masks(0, 8, 28)},
    {TActionArea::Records(0, 224)},
};
static_assert(std::size(TXRL4::Layouts) == std::size(TXRL4::BuildLayouts));

// TXRL

void TXRL::CreateChannels(int relayCount)
{
    m_relayCount = relayCount;
    for (int i = 0; i < relayCount; ++i) {
        auto *relay = Channels().Add(std::make_unique<TRelay>(&Channels(), std::uint8_t(1u << i)));
        relay->InitCaption(RelayCaption(i + 1));
    }
    for (int i = 0; i < relayCount; ++i) {
        // Relay ids use the low four bits and button ids the high four: with four relays,
        // 0x01-0x08 and 0x10-0x80 share one byte without collision.
        auto *button = Channels().Add(std::make_unique<TPushButton>(&Channels(), std::uint8_t(1u << (i + 4))));
        button->SetChannelIdx(i + 1);
        button->SetOptions({coLocal});
        button->InitCaption(LocalButtonCaption(i + 1));
    }
    m_relays = std::make_unique<TRelays>(&Channels(), 0, relayCount - 1);
    // The views select channels by position, 0-3 and 4-7 for four relays, so a channel added
    // before or between them would shift these ranges.
    m_pushButtons = std::make_unique<TPushButtons>(&Channels(), relayCount, 2 * relayCount - 1);
}

// Defined here because the header only forward-declares TPushButtons, and unique_ptr needs the
// complete type to delete it.
TXRL::~TXRL() = default;

void TXRL::ModuleTypeReceived(const TPacket &packet)
{
    // Data bytes 2 .. n + 1 are the relays' (not read), the build follows.
    const int n = Channels().GetCount() / 2;
    // Half the channels are relays, so the build starts at byte 6 for four relays and at byte 3
    // for one.
    BuildFromTypeAnswer(packet, n + 2);
}

void TXRL::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < m_relayCount; ++i) {
        TRelay *relay = m_relays->GetItem(i);
        relay->InitCaption(RelayCaption(i + 1));
        relay->Actions().ClearSubjectActions();
    }
}

void TXRL::DecodeRelays(const TXRLLayout &layout, int blockSize, int captionOffset)
{
    const TActionArea &area = layout.Area;
    for (int i = 0; i < m_relayCount; ++i) {
        TRelay *relay = m_relays->GetItem(i);
        const int base = i * blockSize;
        relay->SetCaption(Memory().ReadStringDef(base + captionOffset, CaptionSize, QString()));
        relay->Actions().ClearSubjectActions();
        LoadActionArea(*this, *relay, base, area);
    }
}

void TXRL::EncodeRelays(const TXRLLayout &layout, int blockSize, int captionOffset)
{
    const TActionArea &area = layout.Area;
    for (int i = 0; i < m_relayCount; ++i) {
        TRelay *relay = m_relays->GetItem(i);
        const int base = i * blockSize;
        SaveActionArea(*this, *relay, base, area);
        Memory().WriteString(relay->GetCaption(), base + captionOffset, CaptionSize);
    }
}

// TXRL1

TXRL1::TXRL1()
{
    Init(XRL1);
    CreateChannels(1);
    ResetToDefaults();
}

void TXRL1::BuildChanged()
{
    TXRL::BuildChanged();
    // Byte 111 is the last mask byte of the 8 x 14 layout but lies past the 96 bytes of 8 x 12, so
    // the protection has to follow the build.
    Memory().WriteProtect(XRL1OwnByte, Layouts[LayoutIndexOf(BuildLayouts, GetBuild())].ProtectsOwnByte);
}

void TXRL1::DecodeMemory(int build)
{
    // A block size of 0 works because there is a single relay, whose base is 0 anyway.
    DecodeRelays(Layouts[LayoutIndexOf(BuildLayouts, build)], 0, XRL1CaptionOffset);
}

void TXRL1::EncodeMemory(int build)
{
    EncodeRelays(Layouts[LayoutIndexOf(BuildLayouts, build)], 0, XRL1CaptionOffset);
}

// TXRL4

TXRL4::TXRL4()
{
    Init(XRL4);
    CreateChannels(4);
    ResetToDefaults();
}

void TXRL4::DecodeMemory(int build)
{
    DecodeRelays(Layouts[LayoutIndexOf(BuildLayouts, build)], XRL4BlockSize, XRL4CaptionOffset);
}

void TXRL4::EncodeMemory(int build)
{
    EncodeRelays(Layouts[LayoutIndexOf(BuildLayouts, build)], XRL4BlockSize, XRL4CaptionOffset);
    // The markers land at 239, 495, 751 and 1007, the byte just before each block's caption.
    for (int i = 0; i < GetRelayCount(); ++i)
        Memory().SetByte(i * XRL4BlockSize + XRL4MarkerOffset, XRL4Marker);
}
