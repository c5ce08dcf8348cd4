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
// The first build of the record codes.
constexpr int XRL4FirstRecordBuild = TXRL4::BuildLayouts[3].FirstBuild;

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
        auto *button = Channels().Add(std::make_unique<TPushButton>(&Channels(), std::uint8_t(1u << (i + 4))));
        button->SetChannelIdx(i + 1);
        button->SetOptions({coLocal});
        button->InitCaption(LocalButtonCaption(i + 1));
    }
    m_relays = std::make_unique<TRelays>(&Channels(), 0, relayCount - 1);
    m_pushButtons = std::make_unique<TPushButtons>(&Channels(), relayCount, 2 * relayCount - 1);
}

TXRL::~TXRL() = default;

void TXRL::ModuleTypeReceived(const TPacket &packet)
{
    // Data bytes 2 .. n + 1 are the relays' (not read), the build follows.
    const int n = Channels().GetCount() / 2;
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
    Memory().WriteProtect(XRL1OwnByte, Layouts[LayoutIndexOf(BuildLayouts, GetBuild())].ProtectsOwnByte);
}

void TXRL1::DecodeMemory(int build)
{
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

void TXRL4::SetBuild(int value)
{
    // Build 0 is no build: codes are converted only between two known ones.
    if (GetBuild() != 0 && value != 0)
        ConvertActionCodes(GetBuild(), value);
    TXRL::SetBuild(value);
}

namespace {

// The code at NewBuild that means what Code means at OldBuild; -1 where the
// other form of table has no such code.
int EqualXRL4Code(int code, int oldBuild, int newBuild)
{
    const bool wasMasks = oldBuild < XRL4FirstRecordBuild;
    const bool isMasks = newBuild < XRL4FirstRecordBuild;
    if (wasMasks && !isMasks)
        return code >= 0 && code <= 2 ? 4 * code + 1 : -1;
    if (!wasMasks && isMasks)
        return code >= 1 && code <= 12 ? (code - 1) / 4 : -1;
    return code;
}

} // namespace

int TXRL4::ConvertActionCode(int code, int oldBuild, int newBuild)
{
    const int equal = EqualXRL4Code(code, oldBuild, newBuild);
    if (equal >= 0)
        return equal;
    // Where there is none: no action to records, the last group to masks.
    return newBuild < XRL4FirstRecordBuild ? 3 : 0;
}

int TXRL4::ConvertKeptActionCode(const TChannel &subject, int code, int oldBuild, int newBuild) const
{
    if (oldBuild == 0 || newBuild == 0 || !dynamic_cast<const TRelay *>(&subject))
        return code;
    return EqualXRL4Code(code, oldBuild, newBuild);
}

void TXRL4::ConvertActionCodes(int oldBuild, int newBuild)
{
    for (TChannel *channel : Channels()) {
        TChannelActions &actions = channel->Actions();
        for (int i = 0; i < actions.GetCount(); ++i) {
            TChannelAction *action = actions.GetItem(i);
            // Each stored action once: through its subject's list.
            if (action->GetSubject() == channel && dynamic_cast<TRelay *>(channel))
                action->SetActionCode(ConvertActionCode(action->GetActionCode(), oldBuild, newBuild));
        }
    }
}

void TXRL4::DecodeMemory(int build)
{
    DecodeRelays(Layouts[LayoutIndexOf(BuildLayouts, build)], XRL4BlockSize, XRL4CaptionOffset);
}

void TXRL4::EncodeMemory(int build)
{
    EncodeRelays(Layouts[LayoutIndexOf(BuildLayouts, build)], XRL4BlockSize, XRL4CaptionOffset);
    for (int i = 0; i < GetRelayCount(); ++i)
        Memory().SetByte(i * XRL4BlockSize + XRL4MarkerOffset, XRL4Marker);
}
