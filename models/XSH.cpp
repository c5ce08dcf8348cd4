/*
 * Moves the actions and captions of a blind module between its memory and the model, one
 * equal-sized block per blind. The build number selects a layout row, and DecodeMemory and
 * EncodeMemory both take their offsets from it, so they stay in agreement. A row with no groups
 * stores nothing, and EncodeMemory then leaves the memory untouched.
 */
#include "models/XSH.h"

#include "bus/Packet.h"

#include <QCoreApplication>

namespace {

constexpr int CaptionLength = 16;
constexpr std::uint8_t MarkerByte = 0x05;

} // namespace

void TXSH::Create(TModuleType typeId, int blindCount)
{
    m_blindCount = blindCount;
    Init(typeId);
    // Each blind gets two neighbouring bits: 0x03 for blind 0, 0x0C for blind 1.
    for (int i = 0; i < blindCount; ++i)
        Channels().Add(std::make_unique<TBlind>(&Channels(), static_cast<std::uint8_t>(3 << (2 * i))));
    m_blinds = std::make_unique<TBlinds>(&Channels());
    ResetToDefaults();
}

void TXSH::ModuleTypeReceived(const TPacket &packet)
{
    BuildFromTypeAnswer(packet, 3);
}

void TXSH::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < m_blinds->GetCount(); ++i) {
        TBlind *blind = m_blinds->GetItem(i);
        blind->InitCaption(QCoreApplication::translate("TXSH", "Volet %1").arg(i + 1));
        blind->Actions().ClearSubjectActions();
    }
}

int TXSH::GetMemorySize() const
{
    // A row that stores nothing still has a block size: XSH2 at build 2051 gives 128 x 2 = 256.
    return Layout(GetBuild()).BlockSize * m_blindCount;
}

void TXSH::DecodeMemory(int build)
{
    // Cleared before the layout is checked, so that a build that stores nothing does not keep
    // actions from an earlier decode.
    for (int i = 0; i < m_blinds->GetCount(); ++i)
        m_blinds->GetItem(i)->Actions().ClearSubjectActions();
    const TXSHLayout &layout = Layout(build);
    if (layout.GroupCount == 0)
        return;
    for (int i = 0; i < m_blinds->GetCount(); ++i) {
        TBlind *blind = m_blinds->GetItem(i);
        const int block = i * layout.BlockSize;
        LoadActionMasks(blind->Actions(), block, layout.GroupCount, layout.GroupSize);
        blind->SetCaption(Memory().ReadStringDef(block + layout.CaptionOffset, CaptionLength, QString()));
    }
}

void TXSH::EncodeMemory(int build)
{
    const TXSHLayout &layout = Layout(build);
    if (layout.GroupCount == 0)
        return;
    for (int i = 0; i < m_blinds->GetCount(); ++i) {
        TBlind *blind = m_blinds->GetItem(i);
        const int block = i * layout.BlockSize;
        SaveActionMasks(blind->Actions(), block, layout.GroupCount, layout.GroupSize);
        Memory().WriteString(blind->GetCaption(), block + layout.CaptionOffset, CaptionLength);
        for (int marker : layout.MarkerOffsets)
            if (marker >= 0)
                Memory().SetByte(block + marker, MarkerByte);
    }
}
