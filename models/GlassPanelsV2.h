#pragma once

// The second-generation glass panels XGL1-2, XGL2-2, XGL4-2, XGL4M-2 and
// XGL4E-2: the first-generation panel of the same keys (with motion
// detector, with OLED display) with a capacitive touch controller whose ten
// tuning bytes (thresholds of buttons 1-7, parameters 1-3) the module keeps
// right after an action table cut short: 46 records (272-501) and the touch
// bytes at 502-511 on the 1024-byte panels, 81 records (1120-1524) and the
// touch bytes at 1525-1534 on XGL4E-2. Everything else of the image is the
// first-generation map.
//
// The module-type answer carries the bus terminator in bit 0 and the touch
// print revision in bits 1-3 of data byte 7; the panels have no terminator
// setting of their own (the glass-panel map writes 0 at 271 and does not read
// it; the panel with motion detector keeps its byte 271).
//
// Three ready-made tunings (medium, the default, minimum and maximum touch
// sensitivity) depend on the model and on the revision; parameters 2 and 3
// are 122 and 57 in all of them. The two-key panel's old board with the
// first touch print has presets only for a module not read from the bus
// (build 0): for any other build asking for a preset raises.

#include "core/CapParameters.h"
#include "core/ModuleFileData.h"
#include "core/ModuleInterfaces.h"
#include "models/GlassPanel.h"
#include "models/OledGlassPanel.h"
#include "models/XGL4M.h"

#include <array>
#include <cstdint>
#include <memory>

enum TTouchPresetKind : std::uint8_t { tpMedium, tpMinimum, tpMaximum };

// One preset: the thresholds of buttons 1-7 and parameter 1.
struct TTouchPresetRow
{
    std::array<std::uint8_t, 7> Thresholds;
    std::uint8_t Parameter1;
};

// The presets of a model by kind (medium, minimum, maximum): with a revised
// touch print (revision other than 0) and with the first one (revision 0).
struct TTouchPresetTable
{
    TTouchPresetRow Revised[3];
    TTouchPresetRow FirstPrint[3];
};

// A new parameter set from a row: parameters 2 and 3 are 122 and 57.
std::unique_ptr<TCapParameters> MakeCapParameters(const TTouchPresetRow &row);

// The touch controller's part of a second-generation panel built on the
// first-generation class TFirstGeneration.
template <class TFirstGeneration>
class TTouchGlassPanel : public TFirstGeneration, public ICapParameters, public ITouchPrintRevisionFileData
{
public:
    ~TTouchGlassPanel() override;

    // ICapParameters
    TCapParameters &GetCapParameters() override { return *m_capParameters; }
    // Takes ownership; a null set is refused with an Exception.
    void SetCapParameters(std::unique_ptr<TCapParameters> parameters) override;
    std::uint8_t GetTouchPrintRevision() const override { return m_touchPrintRevision; }
    std::unique_ptr<TCapParameters> GetPresetMedium() const override { return GetPreset(tpMedium); }
    std::unique_ptr<TCapParameters> GetPresetMinimum() const override { return GetPreset(tpMinimum); }
    std::unique_ptr<TCapParameters> GetPresetMaximum() const override { return GetPreset(tpMaximum); }
    // From the project file.
    void SetTouchPrintRevision(std::uint8_t value) override { m_touchPrintRevision = value; }

    int GetTouchAddress() const { return m_touchAddress; }
    // The terminator comes from the module-type answer.
    bool SupportsTerminator() const override { return false; }
    // The action table ends before the touch bytes.
    int GetMaxActions() const override { return m_maxActions; }
    // Serial and build as the first generation, then terminator (bit 0) and
    // touch print revision (bits 1-3) of data byte 7 when the answer holds it.
    void ModuleTypeReceived(const TPacket &packet) override;
    // The first-generation map, then the ten touch bytes.
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

protected:
    // The first generation's family set-up under Type; the most-derived
    // constructor then resets, which installs the medium preset.
    TTouchGlassPanel(TModuleType type, const TTouchPresetTable &presets, int touchAddress, int maxActions);
    // The preset of Kind for the current revision.
    virtual std::unique_ptr<TCapParameters> GetPreset(TTouchPresetKind kind) const;

private:
    const TTouchPresetTable &m_presets;
    const int m_touchAddress;
    const int m_maxActions;
    std::uint8_t m_touchPrintRevision = 0;
    std::unique_ptr<TCapParameters> m_capParameters;
};

extern template class TTouchGlassPanel<TXGL1>;
extern template class TTouchGlassPanel<TXGL2>;
extern template class TTouchGlassPanel<TXGL4>;
extern template class TTouchGlassPanel<TXGL4M>;
// The OLED panel runs its own family set-up.
template <>
TTouchGlassPanel<TXGL4E>::TTouchGlassPanel(TModuleType type, const TTouchPresetTable &presets, int touchAddress,
                                          int maxActions);
extern template class TTouchGlassPanel<TXGL4E>;

class TXGL1_2 final : public TTouchGlassPanel<TXGL1>
{
public:
    TXGL1_2();
};

class TXGL2_2 final : public TTouchGlassPanel<TXGL2>
{
public:
    TXGL2_2();

protected:
    // The old board with the first touch print has its own presets, and
    // only at build 0: otherwise this raises.
    std::unique_ptr<TCapParameters> GetPreset(TTouchPresetKind kind) const override;
};

class TXGL4_2 final : public TTouchGlassPanel<TXGL4>
{
public:
    TXGL4_2();
};

class TXGL4M_2 final : public TTouchGlassPanel<TXGL4M>
{
public:
    TXGL4M_2();
};

class TXGL4E_2 final : public TTouchGlassPanel<TXGL4E>
{
public:
    TXGL4E_2();
    // The OLED panel's defaults, then the medium preset once more.
    void ResetToDefaults() override;

protected:
    // The touch bytes at 1525 end the table in either layout: at most
    // GetMaxActions records.
    int GetFirstActionTableSize() const override;
};
