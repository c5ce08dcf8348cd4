#pragma once

// XLC1: the wall panel with a two-line LCD of 16 characters and 32 push
// buttons over eight display pages of four. The buttons live on four bus
// addresses, eight per address (Id 1 shl (i mod 8) on address slot i div 8).
// The panel shows up to four energy counters of other modules.
//
// Image (2560 bytes, every build):
//   0-639     32 button records of 20 bytes
//   640       long-press delay byte       641 153 (written only)
//   642       LED backlight intensity     643 LED intensity
//   644       program flags; 645, 649 alarm clocks; 653 solar calendar (narrow)
//   705       bit 0 master clock, 1 battery warning, 2 auto return, 3 clock
//             page, 4-7 energy counter n present (the list holds more than n)
//   706-708   day backlight timer: hour, minute, value
//   709-711   night backlight timer: hour, minute, value
//   712-783   4 energy-counter records of 18 bytes
//   784       bit n: page n in use (written) / visible (read)
//   785       language
//   800-1279  action table (480 bytes)
//   1280-2299 zero, then 170 program steps
//   2304-2559 page texts: page n at 2304 + 32 n, line 1 then line 2, 16
//             characters each, 0xFF-padded; 2559 is the image's end marker,
//             so the module keeps 15 characters of page 8's second line.
// The module reports its buttons in [0x00, pressed, released, long pressed]
// from the address of the buttons concerned.

#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "core/PushButton.h"
#include "core/TimerSteps.h"
#include "models/ModelRegistry.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class THub;

class TLcdPage
{
public:
    static constexpr int LineSize = 16;

    // The page is shown.
    bool Visible = true;
    // The page is always shown; the editor does not let the user hide it.
    bool AlwaysVisible = false;
    QString Line1;
    QString Line2;

    bool IsUsed() const { return Visible || AlwaysVisible; }
};

// The panel's pages (owned) and the flags of the page display.
class TLcdPages
{
public:
    explicit TLcdPages(int count) { AddPages(count); }

    void AddPages(int count);
    // Raises an Exception outside 0..Count - 1.
    TLcdPage &GetPage(int index) const;
    int GetCount() const { return static_cast<int>(m_pages.size()); }

    // "Retourner automatiquement à la première page"
    bool AutoReturn = true;
    // "Afficher l'horloge comme première page"
    bool ShowClock = false;

private:
    std::vector<std::unique_ptr<TLcdPage>> m_pages;
};

// The page texts: page n at Address + 32 n, line 1 then line 2, 16
// characters each. Decoding reads each line up to 16 characters, stopping at
// 0xFF; a line that begins with a zero byte reads as empty.
void EncodeLcdPages(TModuleMemory &memory, const TLcdPages &pages, int address);
void DecodeLcdPages(const TModuleMemory &memory, TLcdPages &pages, int address);

// Text without leading and trailing blanks and control characters,
// left-aligned in Width spaces (cut to Width).
QString FixedWidthText(const QString &text, int width);
// Width spaces with Left at the start and Right ending at the last
// position; where they overlap Right wins.
QString SpreadText(const QString &left, const QString &right, int width);

class TXLC1 final : public TModule, public IMasterClock, public ITime, public IEnergyCounters, public IPrograms
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "2560 bytes"}};
    static constexpr int ImageSize = 2560;
    static constexpr int ButtonCount = 32;
    static constexpr int ButtonsPerAddress = 8;
    static constexpr int PageCount = 8;
    static constexpr int EnergyCounterCount = 4;
    static constexpr int ProgramStepCapacity = 170;
    static constexpr int ProgramStatusIndex = 6;

    TXLC1();
    ~TXLC1() override;

    THub &Hub() const { return *m_hub; }
    TPushButtons_V2 &PushButtons() const { return *m_pushButtons; }
    TPushButton_V2 *Button(int index) const { return m_pushButtons->GetItem(index); }
    TLcdPages &Pages() const { return *m_pages; }
    TBacklightTimer &DayTimer() { return m_dayTimer; }
    TBacklightTimer &NightTimer() { return m_nightTimer; }

    // "Afficher alerte pile faible"; the reset leaves it.
    bool BatteryWarning = false;
    // Index of the editor's language list.
    std::uint8_t Language = 0;
    // 1-64.
    std::uint8_t LedIntensity = 58;
    // 1-255.
    std::uint8_t LedBacklightIntensity = 1;
    // "Délai pression longue": level 0 (1 s) or 1 (2 s).
    std::uint8_t ModuleLongPressedDelay = 0;

    // IMasterClock ("Horloge mère"); the reset leaves it.
    bool GetMasterClock() const override { return m_masterClock; }
    void SetMasterClock(bool value) override { m_masterClock = value; }
    TTimeCollection &GetTime() override { return *m_time; }
    TEnergyCounters &GetEnergyCounters() override { return *m_energyCounters; }
    TProgramCollection &GetPrograms() override { return *m_programs; }
    int GetProgramStatusIndex() const override { return ProgramStatusIndex; }

    int GetMemorySize() const override { return ImageSize; }
    // Button status frames [0x00, pressed, released, long pressed] from any
    // of the four addresses go to the buttons on that address: each takes
    // the first of these bytes that has its Id bit, a byte the frame lacks
    // names nobody, and a button named nowhere keeps its status.
    // Serial (data 2/3) and build (data 5/6), each when the answer holds it.
    void ModuleTypeReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    // The module's clean-up, then the energy counters that were Channel.
    void ChannelFreed(TChannel *channel) override;
    // The energy counters of the module leaving the project go.
    void DropReferencesTo(const TModule &removed) override;

private:
    void CreateChannels();

    bool m_masterClock = false;
    TBacklightTimer m_dayTimer;
    TBacklightTimer m_nightTimer;
    THub *m_hub = nullptr;
    std::unique_ptr<TTimeCollection> m_time;
    std::unique_ptr<TProgramCollection> m_programs;
    std::unique_ptr<TPushButtons_V2> m_pushButtons;
    std::unique_ptr<TEnergyCounters> m_energyCounters;
    std::unique_ptr<TLcdPages> m_pages;
};
