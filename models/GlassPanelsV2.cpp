/*
 * Adds touch tuning to the first-generation panels through one template that wraps each of them.
 * The base class handles the ordinary image first, then the template reads or writes the ten touch
 * bytes at the model's own address. The revision taken from the type answer selects the preset
 * rows that GetPreset turns into a new parameter set, and SetCapParameters puts such a set into
 * use. Each model's constructor supplies presets, address and action limit and then resets.
 */
#include "models/GlassPanelsV2.h"

#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/Frame.h"
#include "core/ModuleMemory.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

constexpr std::uint8_t Parameter2 = 122;
constexpr std::uint8_t Parameter3 = 57;

// Data byte 7 of the module-type answer.
constexpr int TouchByteIndex = 7;
// Bit 0 carries the terminator and bits 1 to 3 the touch print revision.
constexpr std::uint8_t TerminatorBit = 0x01;
constexpr int RevisionShift = 1;
constexpr std::uint8_t RevisionMask = 0x07;

// The touch bytes and the action table before them on the 1024-byte panels
// and on the OLED panel.
constexpr int TouchAddress = 502;
// 46 actions of five bytes take 230 bytes, so the table from 272 ends just below the touch bytes
// at 502. These reach to 511, right before the program steps at 512.
constexpr int MaxActions = 46;
constexpr int OledTouchAddress = 1525;
constexpr int OledMaxActions = 81;

// Gives all seven thresholds the same value, as most preset rows need.
constexpr std::array<std::uint8_t, 7> All(std::uint8_t value)
{
    return {value, value, value, value, value, value, value};
}

// Every revised touch print: thresholds 70, parameter 1 by kind.
constexpr TTouchPresetRow RevisedPrint[] = {{All(70), 161}, {All(70), 169}, {All(70), 153}};

// The first group of rows serves revised prints and the second the first print. Within a group the
// position is the TTouchPresetKind, so the rows must keep their order.
constexpr TTouchPresetTable OneKeyPresets{
    {RevisedPrint[0], RevisedPrint[1], RevisedPrint[2]},
    {{All(70), 105}, {All(100), 105}, {All(40), 105}}};
constexpr TTouchPresetTable TwoKeyPresets{
    {RevisedPrint[0], RevisedPrint[1], RevisedPrint[2]},
    {{All(50), 41}, {All(70), 41}, {All(30), 41}}};
constexpr TTouchPresetTable FourKeyPresets{
    {RevisedPrint[0], RevisedPrint[1], RevisedPrint[2]},
    {{All(80), 41}, {All(110), 41}, {All(50), 41}}};
// The OLED panel, whatever the revision.
constexpr TTouchPresetRow OledPresetRows[] = {{{100, 100, 100, 100, 60, 40, 40}, 105},
                                              {{100, 100, 100, 100, 60, 30, 30}, 41},
                                              {{80, 80, 80, 80, 50, 30, 30}, 105}};
constexpr TTouchPresetTable OledPresets{{OledPresetRows[0], OledPresetRows[1], OledPresetRows[2]},
                                        {OledPresetRows[0], OledPresetRows[1], OledPresetRows[2]}};
// The two-key panel's old board with the first touch print.
constexpr TTouchPresetRow TwoKeyOldBoardPresets[] = {{{80, 90, 90, 90, 90, 90, 90}, 41},
                                                     {{100, 120, 90, 90, 90, 90, 90}, 41},
                                                     {{60, 60, 90, 90, 90, 90, 90}, 41}};

} // namespace

// Bytes 0 to 6 take the thresholds, byte 7 the row's parameter, and bytes 8 and 9 are the same for
// every preset. The first revised row gives seven times 70, then 161, 122 and 57. The caller owns
// the result.
std::unique_ptr<TCapParameters> MakeCapParameters(const TTouchPresetRow &row)
{
    auto parameters = std::make_unique<TCapParameters>();
    std::copy(row.Thresholds.begin(), row.Thresholds.end(), parameters->Bytes.begin());
    parameters->Bytes[7] = row.Parameter1;
    parameters->Bytes[8] = Parameter2;
    parameters->Bytes[9] = Parameter3;
    return parameters;
}

// TTouchGlassPanel

template <class TFirstGeneration>
TTouchGlassPanel<TFirstGeneration>::TTouchGlassPanel(TModuleType type, const TTouchPresetTable &presets,
                                                     int touchAddress, int maxActions)
    : TFirstGeneration(type), m_presets(presets), m_touchAddress(touchAddress), m_maxActions(maxActions),
      m_capParameters(std::make_unique<TCapParameters>())
{
}

template <class TFirstGeneration>
TTouchGlassPanel<TFirstGeneration>::~TTouchGlassPanel() = default;

template <class TFirstGeneration>
void TTouchGlassPanel<TFirstGeneration>::SetCapParameters(std::unique_ptr<TCapParameters> parameters)
{
    // Refused before the old set is replaced, so the codecs can use m_capParameters without a null
    // test.
    if (!parameters)
        throw Exception(QStringLiteral("No touch parameters given"));
    m_capParameters = std::move(parameters);
}

template <class TFirstGeneration>
std::unique_ptr<TCapParameters> TTouchGlassPanel<TFirstGeneration>::GetPreset(TTouchPresetKind kind) const
{
    // Revision 0 means the first print; every other revision shares the revised rows.
    const TTouchPresetRow *rows = m_touchPrintRevision != 0 ? m_presets.Revised : m_presets.FirstPrint;
    return MakeCapParameters(rows[kind]);
}

template <class TFirstGeneration>
void TTouchGlassPanel<TFirstGeneration>::ModuleTypeReceived(const TPacket &packet)
{
    TFirstGeneration::ModuleTypeReceived(packet);
    // The byte at index 7 needs at least eight data bytes. A shorter answer leaves terminator and
    // revision as they were.
    if (!HasData(packet, TouchByteIndex + 1))
        return;
    const std::uint8_t b = packet.GetData(TouchByteIndex);
    this->StoreTerminator((b & TerminatorBit) != 0);
    // A byte of 0x05 gives terminator on and revision 2.
    m_touchPrintRevision = (b >> RevisionShift) & RevisionMask;
}

template <class TFirstGeneration>
void TTouchGlassPanel<TFirstGeneration>::DecodeMemory(int build)
{
    TFirstGeneration::DecodeMemory(build);
    const TModuleMemory &memory = this->Memory();
    // The touch tuning is set as a whole (a preset).
    memory.DeclareRecord(m_touchAddress, TCapParameters::Size);
    for (int i = 0; i < TCapParameters::Size; ++i)
        m_capParameters->Bytes[static_cast<size_t>(i)] = memory.GetByte(m_touchAddress + i);
}

template <class TFirstGeneration>
void TTouchGlassPanel<TFirstGeneration>::EncodeMemory(int build)
{
    // The base writes its part first, so nothing it writes can replace the touch bytes stored
    // afterwards.
    TFirstGeneration::EncodeMemory(build);
    // A preset is set as a whole: one field.
    this->Memory().WriteBytes(m_touchAddress, m_capParameters->Bytes);
}

// TXGL4E is not built from a type alone, so the general constructor does not fit. This
// specialisation passes the set-up tag and runs the OLED initialiser itself; it must stand before
// the explicit instantiation below.
template <>
TTouchGlassPanel<TXGL4E>::TTouchGlassPanel(TModuleType type, const TTouchPresetTable &presets, int touchAddress,
                                          int maxActions)
    : TXGL4E(TDerivedSetUp{}), m_presets(presets), m_touchAddress(touchAddress), m_maxActions(maxActions),
      m_capParameters(std::make_unique<TCapParameters>())
{
    InitOledGlassPanel(type, true);
}

// The template bodies exist only in this source, so each base class used with it needs a line here
// or linking fails.
template class TTouchGlassPanel<TXGL1>;
template class TTouchGlassPanel<TXGL2>;
template class TTouchGlassPanel<TXGL4>;
template class TTouchGlassPanel<TXGL4M>;
template class TTouchGlassPanel<TXGL4E>;

// The models

TXGL1_2::TXGL1_2() : TTouchGlassPanel(XGL1_2, OneKeyPresets, TouchAddress, MaxActions)
{
    ResetToDefaults();
}

TXGL2_2::TXGL2_2() : TTouchGlassPanel(XGL2_2, TwoKeyPresets, TouchAddress, MaxActions)
{
    ResetToDefaults();
}

std::unique_ptr<TCapParameters> TXGL2_2::GetPreset(TTouchPresetKind kind) const
{
    // Covers any revised print and any newer board. What remains is an old board with the first
    // print.
    if (GetTouchPrintRevision() != 0 || !IsOldPcb())
        return TTouchGlassPanel::GetPreset(kind);
    // For that remaining case a known build, such as 4890, is refused with an exception. Only a
    // build of 0, meaning not yet known, gets the old-board rows.
    if (GetBuild() != 0)
        throw Exception(QCoreApplication::translate(
            "TXGL2_2", "This XGL2-2 with ED3 touch is NOT supported, please contact Brindo"));
    return MakeCapParameters(TwoKeyOldBoardPresets[kind]);
}

TXGL4_2::TXGL4_2() : TTouchGlassPanel(XGL4_2, FourKeyPresets, TouchAddress, MaxActions)
{
    ResetToDefaults();
}

// Shares presets, touch address and action limit with the XGL4_2.
TXGL4M_2::TXGL4M_2() : TTouchGlassPanel(XGL4M_2, FourKeyPresets, TouchAddress, MaxActions)
{
    ResetToDefaults();
}

TXGL4E_2::TXGL4E_2() : TTouchGlassPanel(XGL4E_2, OledPresets, OledTouchAddress, OledMaxActions)
{
    ResetToDefaults();
}

int TXGL4E_2::GetFirstActionTableSize() const
{
    // Keeps the first table within the action limit at five bytes per action; 81 actions give 405
    // bytes.
    return std::min(TTouchGlassPanel::GetFirstActionTableSize(), GetMaxActions() * 5);
}

void TXGL4E_2::ResetToDefaults()
{
    TTouchGlassPanel::ResetToDefaults();
    // Runs after the base reset and replaces the whole touch set, so a fresh panel starts from the
    // medium preset.
    SetCapParameters(GetPresetMedium());
}
