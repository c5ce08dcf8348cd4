/*
 * Converts a row of push buttons to module memory and back, one fixed-size block per button. The
 * concrete constructors first run InitButtons, which creates the channels and the view over them,
 * then ResetToDefaults; defaults, decoding and encoding all walk the buttons through that view.
 */
#include "models/FirstGenButtons.h"

#include "bus/Packet.h"
#include "core/Capabilities.h"
#include "core/Frame.h"
#include "core/PushButton.h"

#include <QCoreApplication>

TXBT::TXBT() = default;

TXBT::~TXBT()
{
    // The view goes before the channels it looks at.
    m_pushButtons.reset();
}

void TXBT::InitButtons(TModuleType type, int count)
{
    Init(type);
    for (int i = 0; i < count; ++i) {
        // Each button gets its own bit: i = 2 gives 0x04, i = 7 gives 0x80. A ninth button would
        // no longer fit into the byte.
        auto *button = Channels().Add(std::make_unique<TPushButton>(&Channels(), static_cast<std::uint8_t>(1u << i)));
        button->SetChannelIdx(i + 1);
        button->SetCaptionSize(ButtonCaptionSize);
        button->SetAddressIdx(0);
    }
    // Button and GetButtonCount dereference this pointer, so nothing may call them earlier.
    m_pushButtons = std::make_unique<TPushButtons>(&Channels());
}

TPushButton *TXBT::Button(int index) const
{
    return m_pushButtons->GetItem(index);
}

int TXBT::GetButtonCount() const
{
    return m_pushButtons->GetCount();
}

void TXBT::ModuleTypeReceived(const TPacket &packet)
{
    // Only an answer that holds both build bytes carries a build.
    BuildFromTypeAnswer(packet, 5);
}

void TXBT::ResetToDefaults()
{
    TModule::ResetToDefaults();
    const QString caption = QCoreApplication::translate("TXBT", "Bouton %1");
    for (int i = 0; i < GetButtonCount(); ++i) {
        TPushButton *button = Button(i);
        button->InitCaption(caption.arg(button->GetChannelIdx()));
        button->SetResponseTime(0);
    }
}

void TXBT::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    for (int i = 0; i < GetButtonCount(); ++i) {
        TPushButton *button = Button(i);
        // For i = 1 the caption takes bytes 16 to 30 and the response time byte 31.
        const int block = BlockSize * i;
        // Empty restores the default caption.
        button->SetCaption(Memory().ReadStringDef(block, ButtonCaptionSize, QString()));
        button->SetResponseTime(ParseResponseTime(*button, Memory().GetByte(block + ButtonCaptionSize)));
    }
}

void TXBT::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    for (int i = 0; i < GetButtonCount(); ++i) {
        const TPushButton *button = Button(i);
        const int block = BlockSize * i;
        Memory().WriteString(button->GetCaption(), block, ButtonCaptionSize);
        // The last byte of the block; for i = 7 it is 127, the end of the 128-byte image.
        Memory().SetByte(block + ButtonCaptionSize, FormatResponseTime(*button));
    }
}

TXBT8::TXBT8()
{
    // In this body virtual calls already reach TXBT8, GetMemorySize included, which they would not
    // do from the TXBT constructor.
    InitButtons(XBT8, 8);
    ResetToDefaults();
}

TXDI6::TXDI6()
{
    InitButtons(XDI6, 6);
    ResetToDefaults();
}
