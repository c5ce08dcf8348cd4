#include "core/PushButtonSettings.h"

#include "core/Capabilities.h"
#include "core/Module.h"
#include "core/ModuleMemory.h"
#include "core/PushButton.h"

#include <algorithm>

namespace {

// Offsets of the bit-mask layout from the block start.
constexpr int BmResponseTime = 128; // + k
constexpr int BmNotInverted = 136;
constexpr int BmBacklight = 137;
constexpr int BmFeedbackEnabled = 139;
constexpr int BmFeedbackEvent0 = 140; // 140, 141, 142
constexpr int BmProgramStepsDisabled = 145;
constexpr int BmLocked = 146;
constexpr int BmChannels = 156; // + 2k: first, second
constexpr int BmAutoReset = 172;
constexpr int BmDoubleMode = 173;

// Offsets within a record of the record layout.
constexpr int RecResponseTime = 16;
constexpr int RecFirstChannel = 17;
constexpr int RecSecondChannel = 18;
constexpr int RecFlags = 19;

// The caption area is 16 bytes in both layouts; a larger caption size would
// run into the next button's caption or the settings bytes.
int CaptionBytes(const TChannel &button)
{
    return std::clamp(button.GetCaptionSize(), 0, PushButtonSettingsCaptionSize);
}

bool BitSet(std::uint8_t value, std::uint8_t id)
{
    return (value & id) == id;
}

// A channel number as a bit of the channel byte; nothing for a number
// outside 1 to 8.
std::uint8_t ChannelBit(int number)
{
    return number >= 1 && number <= 8 ? static_cast<std::uint8_t>(1u << (number - 1)) : 0;
}

// Checks both ends of the block before anything is written or read.
void CheckBlock(const TModuleMemory &memory, int first, int last)
{
    memory.GetByte(first);
    memory.GetByte(last);
}

int BlockEnd(const TPushButtons_V2 &buttons, int address, bool bitMask)
{
    return bitMask ? address + PushButtonSettingsBitMaskSize - 1
                   : address + PushButtonSettingsRecordSize * std::max(buttons.GetCount(), 1) - 1;
}

void EncodeBitMask(TModuleMemory &memory, const TPushButtons_V2 &buttons, int a)
{
    for (int offset : {BmNotInverted, BmBacklight, BmFeedbackEnabled, BmFeedbackEvent0, BmFeedbackEvent0 + 1,
                       BmFeedbackEvent0 + 2, BmProgramStepsDisabled, BmLocked, BmAutoReset, BmDoubleMode})
        memory.WriteFlags(a + offset, 0, {});
    // One bit per button: bits of buttons the module does not have keep
    // what it holds.
    const auto orInto = [&memory, a](int offset, std::uint8_t id, bool on) { memory.SetBits(a + offset, on, id); };
    for (int k = 0; k < buttons.GetCount(); ++k) {
        const TPushButton_V2 *button = buttons.GetItem(k);
        const std::uint8_t id = button->GetId();
        memory.WriteString(button->GetCaption(), a + PushButtonSettingsCaptionSize * k, CaptionBytes(*button));
        memory.SetByte(a + BmResponseTime + k, FormatResponseTime(*button));
        orInto(BmNotInverted, id, !button->GetInverted());
        orInto(BmBacklight, id, button->GetBacklight());
        orInto(BmFeedbackEnabled, id, !button->GetFeedbackDisabled());
        for (int bit = 0; bit < 3; ++bit)
            orInto(BmFeedbackEvent0 + bit, id, (button->GetFeedbackEvents() >> bit) & 1);
        orInto(BmProgramStepsDisabled, id, !button->GetProgramStepsEnabled());
        orInto(BmLocked, id, button->GetLocked());
        orInto(BmAutoReset, id, button->GetAutoReset());
        orInto(BmDoubleMode, id, button->GetButtonMode() == 1);
        const std::uint8_t first = ChannelBit(button->GetFirstChannelId());
        const std::uint8_t second = button->GetButtonMode() == 0 ? first : ChannelBit(button->GetSecondChannelId());
        memory.SetByte(a + BmChannels + 2 * k, first);
        memory.SetByte(a + BmChannels + 2 * k + 1, second);
    }
    // A button's mode is read from its two channel bytes and its bit of the
    // double-mode byte together. That byte holds a bit of every button, so
    // the channel bytes of all buttons go out with it.
    memory.LinkWideField(TWideField::BitMaskButtonModes,
                         {{a + BmChannels, a + BmChannels + 2 * buttons.GetCount() - 1}, {a + BmDoubleMode, a + BmDoubleMode}});
}

// The number of the module's initiator channel on its main address whose
// Id is Bits; 0 when there is none.
int ChannelNumberOf(const TModule &module, std::uint8_t bits)
{
    const TChannel *channel = module.FindChannel(module.GetMainAddress(), bits, atInitiator);
    return channel ? channel->GetChannelIdx() : 0;
}

void DecodeBitMask(const TModuleMemory &memory, const TPushButtons_V2 &buttons, int a)
{
    const auto isSet = [&memory, a](int offset, std::uint8_t id) { return BitSet(memory.GetByte(a + offset), id); };
    for (int k = 0; k < buttons.GetCount(); ++k) {
        TPushButton_V2 *button = buttons.GetItem(k);
        const std::uint8_t id = button->GetId();
        button->SetCaption(
            memory.ReadStringDef(a + PushButtonSettingsCaptionSize * k, CaptionBytes(*button), button->GetCaption()));
        button->SetResponseTime(ParseResponseTime(*button, memory.GetByte(a + BmResponseTime + k)));
        button->SetInverted(!isSet(BmNotInverted, id));
        button->SetBacklight(isSet(BmBacklight, id));
        button->SetFeedbackDisabled(!isSet(BmFeedbackEnabled, id));
        std::uint8_t events = 0;
        for (int bit = 0; bit < 3; ++bit)
            if (isSet(BmFeedbackEvent0 + bit, id))
                events |= static_cast<std::uint8_t>(1u << bit);
        button->SetFeedbackEvents(events);
        button->SetProgramStepsEnabled(!isSet(BmProgramStepsDisabled, id));
        button->SetLocked(isSet(BmLocked, id));
        button->SetAutoReset(isSet(BmAutoReset, id));

        const std::uint8_t firstByte = memory.GetByte(a + BmChannels + 2 * k);
        const std::uint8_t secondByte = memory.GetByte(a + BmChannels + 2 * k + 1);
        memory.DeclareValue(
            {{a + BmChannels + 2 * k, a + BmChannels + 2 * k + 1}, {a + BmDoubleMode, a + BmDoubleMode}});
        if (firstByte == secondByte) {
            button->ResetChannelIds();
            continue;
        }
        const TModule *module = button->GetParent();
        const bool isDouble = isSet(BmDoubleMode, id);
        const int first = isDouble ? button->GetChannelIdx() : (module ? ChannelNumberOf(*module, firstByte) : 0);
        const int second = module ? ChannelNumberOf(*module, secondByte) : 0;
        if (first == 0 || second == 0 || first == second) {
            // A channel byte that names none of the module's buttons, or both
            // naming the same one: the button works on its own, as a normal one.
            button->ResetChannelIds();
            continue;
        }
        button->SetButtonMode(isDouble ? 1 : 2);
        button->SetFirstChannelId(first);
        button->SetSecondChannelId(second);
    }
}

void EncodeRecords(TModuleMemory &memory, const TPushButtons_V2 &buttons, int a)
{
    for (int k = 0; k < buttons.GetCount(); ++k) {
        const TPushButton_V2 *button = buttons.GetItem(k);
        const int b = a + PushButtonSettingsRecordSize * k;
        memory.WriteString(button->GetCaption(), b, CaptionBytes(*button));
        memory.SetByte(b + RecResponseTime, FormatResponseTime(*button));
        const int first = button->GetFirstChannelId();
        const int second = button->GetButtonMode() != 0 ? button->GetSecondChannelId() : first;
        memory.SetByte(b + RecFirstChannel, static_cast<std::uint8_t>(first & 0xFF));
        memory.SetByte(b + RecSecondChannel, static_cast<std::uint8_t>(second & 0xFF));
        const std::uint8_t flags = static_cast<std::uint8_t>(
            (button->GetButtonMode() == 1 ? 0x01 : 0) | (button->GetAutoReset() ? 0x02 : 0)
            | (button->GetBacklight() ? 0x04 : 0) | (!button->GetFeedbackDisabled() ? 0x08 : 0)
            | ((button->GetFeedbackEvents() & 0x07) << 4) | (!button->GetInverted() ? 0x80 : 0));
        memory.SetByte(b + RecFlags, flags);
        // The mode is read from both channel bytes and the flags together.
        memory.LinkFieldPair(b + RecFirstChannel, b + RecSecondChannel);
        memory.LinkFieldPair(b + RecFirstChannel, b + RecFlags);
    }
}

void DecodeRecords(const TModuleMemory &memory, const TPushButtons_V2 &buttons, int a)
{
    for (int k = 0; k < buttons.GetCount(); ++k) {
        TPushButton_V2 *button = buttons.GetItem(k);
        const int b = a + PushButtonSettingsRecordSize * k;
        button->SetCaption(memory.ReadStringDef(b, CaptionBytes(*button), QString()));
        button->SetResponseTime(ParseResponseTime(*button, memory.GetByte(b + RecResponseTime)));
        const std::uint8_t first = memory.GetByte(b + RecFirstChannel);
        const std::uint8_t second = memory.GetByte(b + RecSecondChannel);
        const std::uint8_t flags = memory.GetByte(b + RecFlags);
        memory.DeclareValue(b + RecFirstChannel, RecFlags - RecFirstChannel + 1);
        button->SetFirstChannelId(first);
        button->SetSecondChannelId(second);
        // Compared as the button reads them back (a channel byte 0 is the
        // button itself): two bytes naming one channel make a normal button.
        const bool oneChannel = button->GetFirstChannelId() == button->GetSecondChannelId();
        button->SetButtonMode(oneChannel ? 0 : (flags & 0x01) ? 1 : 2);
        button->SetAutoReset(flags & 0x02);
        button->SetBacklight(flags & 0x04);
        button->SetFeedbackDisabled(!(flags & 0x08));
        button->SetFeedbackEvents((flags >> 4) & 0x07);
        button->SetInverted(!(flags & 0x80));
    }
}

} // namespace

bool UsesBitMaskButtonSettings(const TPushButtons_V2 &buttons)
{
    static constexpr TModuleTypes bitMaskTypes{XBT8B, XBT6, XBT2, XDI7, XRX8};
    if (buttons.GetCount() == 0)
        return false;
    const TModule *module = buttons.GetItem(0)->GetParent();
    return module && bitMaskTypes.Contains(module->GetTypeId());
}

void EncodePushButtonSettings(TModuleMemory &memory, const TPushButtons_V2 &buttons, int address)
{
    if (buttons.GetCount() == 0)
        return;
    const bool bitMask = UsesBitMaskButtonSettings(buttons);
    CheckBlock(memory, address, BlockEnd(buttons, address, bitMask));
    // Every button's response-time byte first: a type without a table
    // raises before any byte is written.
    for (int k = 0; k < buttons.GetCount(); ++k)
        FormatResponseTime(*buttons.GetItem(k));
    if (bitMask)
        EncodeBitMask(memory, buttons, address);
    else
        EncodeRecords(memory, buttons, address);
}

void DecodePushButtonSettings(const TModuleMemory &memory, const TPushButtons_V2 &buttons, int address)
{
    if (buttons.GetCount() == 0)
        return;
    const bool bitMask = UsesBitMaskButtonSettings(buttons);
    CheckBlock(memory, address, BlockEnd(buttons, address, bitMask));
    // A type without a response-time table raises before any button changes.
    ParseResponseTime(*buttons.GetItem(0), 0);
    if (bitMask)
        DecodeBitMask(memory, buttons, address);
    else
        DecodeRecords(memory, buttons, address);
}
