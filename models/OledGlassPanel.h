#pragma once

// The OLED glass panels XGL4D, XGL4H and XGL4E: four-key glass panels whose
// display shows eight pages of four buttons (32 buttons on four addresses,
// two pages per address), the local thermostat page, remote temperature and
// analog sensor pages, energy-counter pages and a clock page. TOledGlassPanel
// is the first kind; TOledGlassPanel_V2 adds the second layout (builds above
// 4944), the local-control settings, the screensaver and a 64-character
// caption.
//
// Addresses: slots 0-3 "Boutons-poussoirs 1-8" .. "25-32" (buttons 8s..8s+7,
// pages 2s and 2s+1), slot 4 "Thermostat". The pictures of the pages of an
// unassigned slot are read- and write-protected.
//
// Image (6660 bytes), first layout:
//   0-639     32 button records          640/641 long-press delay / time
//   642/643   backlight / feedback       644 program flags; 645, 649 alarm clocks
//   653       solar calendar (narrow)    705 thermostat block, first layout (43)
//   752       display: bit 0-2 start page 1-3, 3 group scroll, 4 action on
//             wake, 5 infrared, 6 key beep, 7 model flag
//   753       OLED intensity (15/31/63/127/255)   754 language (bits 0-2)
//   755       bit n: page n visible (a bit field each)
//   756       bits 0-3 counter n present, 4 clock page, 5 temperature pages,
//             6 local sensor hidden, 7 zero
//   757       number of remote temperature sensors
//   758       4 energy-counter records   830 12 remote temperature records
//   1048      4 remote analog records (read only)
//   1056      action table over 480 bytes   1536 159 program steps
//   2560      8 pictures of 512 bytes (page n at 2560 + 512 n)
// Second layout (build above 4944), where it differs:
//   705       thermostat block, OLED layout (45)
//   750       bit 0 terminator; above build 5695 bits 1-7 screensaver time
//   751       bit n: page n shows the memo     752 bit 7 screensaver
//   754       above build 5695 bits 3-7 the screensaver page code
//   756       bit 7 analog pages
//   758       energy block with factor (830) and unit (831) bytes
//   832       12 remote temperature records  1048 4 remote analog records
//   1120      83 actions     2490/2491 zero, write-protected
//   2492      layer          2494 caption (64, 0xFF-padded)

#include "core/ModuleFileData.h"
#include "core/ModuleInterfaces.h"
#include "models/GlassPanel.h"
#include "models/OledPicture.h"
#include "models/RemoteSensors.h"
#include "models/Thermostat.h"

#include <cstdint>
#include <memory>

struct TModuleLink;

class TOledGlassPanel : public TGlassPanel,
                        public IRemoteSensors,
                        public IRemoteAnalogSensors,
                        public IEnergyCounters,
                        public IOledPagesFileData
{
public:
    static constexpr int ImageSize = 6660;
    static constexpr int PageCount = 8;
    static constexpr int PictureAddress = 2560;
    static constexpr int PictureSize = TOledPicture::DataSize;
    static constexpr int AddressSlotCount = 5;
    static constexpr int ThermostatSlot = 4;
    static constexpr int ButtonCount = 32;
    static constexpr int StepCapacity = 159;

    ~TOledGlassPanel() override;

    TOledPages &Pages() const { return *m_pages; }
    // The address slot whose absence protects page Index's picture.
    static int SlotOfPage(int page) { return page / 2; }
    // The page's slot has an address.
    bool IsPageAssigned(int page) const;

    // "Dernière page visitée" 0, "Première page (défaut)" 1,
    // "Compteur d'énergie" 2, "Température" 3.
    std::uint8_t StartPage = 1;
    // "Utiliser le bouton DOWN pour passer au groupe suivant"
    bool GroupScroll = false;
    // "Commander les boutons immédiatement, même si l'écran est en luminosité diminuée ou éteint"
    bool ActionOnWake = true;
    // "Activer le récepteur infrarouge"
    bool UseInfrared = false;
    // Display brightness level 0-4.
    std::uint8_t OledIntensity = 2;
    // Menu language: index of the editor's list (bits 0-2 are read).
    std::uint8_t Language = 0;
    // "Afficher l'horloge"
    bool ShowClockPage = false;
    bool TemperaturePages = false;
    bool LocalSensorHidden = false;
    // Second kind only.
    bool AnalogPages = false;
    bool GetModelFlag() const { return m_modelFlag; }

    // IRemoteSensors, IRemoteAnalogSensors, IEnergyCounters
    bool GetLocalSensorVisible() const override { return !LocalSensorHidden; }
    void SetLocalSensorVisible(bool value) override { LocalSensorHidden = !value; }
    TChannel *GetLocalSensor() override { return GetSensor(); }
    TRemoteSensors &GetRemoteSensors() override { return *m_remoteSensors; }
    TRemoteSensors &GetRemoteAnalogSensors() override { return *m_remoteAnalogSensors; }
    TEnergyCounters &GetEnergyCounters() override { return *m_energyCounters; }

    // The pages as the project file keeps them (icon slots 1-4).
    int GetOledPageCount() const override { return PageCount; }
    TOledPageFileData GetOledPageFileData(int page) const override;
    void SetOledPageFileData(int page, const TOledPageFileData &data) override;

    void BuildChanged() override;
    // Protects the pictures of the pages whose address is missing.
    void AddressesChanged() override;
    // The glass panel's, then 159 program steps for any build but 0.
    void SetBuild(int value) override;
    int GetMemorySize() const override { return ImageSize; }
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    // Addresses read from a project file come without their event.
    void AfterLoad() override;
    void ChannelFreed(TChannel *channel) override;
    void DropReferencesTo(const TModule &removed) override;

protected:
    // Places of the first layout that the second shares.
    static constexpr int ButtonSettingsEnd = 640;
    static constexpr int ProgramFlagsAddress = 644;
    static constexpr int OledThermostatAddress = 705;
    static constexpr int DisplayAddress = 752;
    static constexpr int IntensityAddress = 753;
    static constexpr int LanguageAddress = 754;
    static constexpr int VisibilityAddress = 755;
    static constexpr int PagesFlagsAddress = 756;
    static constexpr int RemoteCountAddress = 757;
    static constexpr int EnergyCountersAddress = 758;
    static constexpr int RemoteAnalogAddress = 1048;
    static constexpr int StepsAddress = 1536;

    TOledGlassPanel();
    // The family set-up, run by the most-derived constructor before its
    // ResetToDefaults.
    void InitOledGlassPanel(TModuleType type, bool modelFlag);
    // 32 buttons: Id 1 shl (i mod 8) on address slot i div 8; the
    // thermostat and its outputs on slot 4.
    void CreateChannels(int buttonCount) override;

    // The shared parts of both layouts.
    void EncodeCommon(TModuleMemory &memory);
    void DecodeCommon(const TModuleMemory &memory);
    std::uint8_t EncodeDisplayByte(bool bit7) const;
    // Returns bit 7.
    bool DecodeDisplayByte(std::uint8_t value);
    std::uint8_t EncodePagesFlags(bool bit7) const;
    bool DecodePagesFlags(std::uint8_t value);
    // Visibility at 755 and the pictures, each picture a field of its own.
    // A hidden page whose picture the module holds keeps writing it, so
    // that hiding a page changes its bit alone.
    void EncodePages(TModuleMemory &memory);
    void DecodePages(const TModuleMemory &memory);
    void ApplyPageProtection();
    // The module counts its remote temperature sensors at 757 and shows
    // that many records: the count (not read: the list ends at its marker)
    // and the records at ListAddress are one list, kept or written together.
    void DeclareCountedRemoteSensors(const TModuleMemory &memory, int listAddress) const;
    // Bytes of the first layout's action table at 1056: 480, less on a
    // panel whose other bytes follow sooner.
    virtual int GetFirstActionTableSize() const;

private:
    void TransferFinished(TModule *module);

    std::unique_ptr<TRemoteSensors> m_remoteSensors;
    std::unique_ptr<TRemoteSensors> m_remoteAnalogSensors;
    std::unique_ptr<TOledPages> m_pages;
    std::unique_ptr<TEnergyCounters> m_energyCounters;
    std::unique_ptr<TModuleLink> m_transferLink;
    bool m_modelFlag = false;
};

class TOledGlassPanel_V2 : public TOledGlassPanel
{
public:
    static constexpr int LastBuildOfFirstLayout = 0x1350;      // 4944
    static constexpr int LastBuildWithoutScreensaver = 0x163F; // 5695
    static constexpr int CaptionSize = 64;
    static constexpr int MinScreensaverTime = 15;
    static constexpr int MaxScreensaverTime = 127;
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "first layout"},
        {LastBuildOfFirstLayout + 1, "second layout"},
        {TGlassPanel::LastBuildOfLayoutA + 1, "second layout (glass panels: layout B)"},
        {TGlassPanel::FirstBuildWith74Steps, "second layout (glass panels: 74-step firmware)"},
        {LastBuildWithoutScreensaver + 1, "second layout with screensaver settings"}};
    static TBuildLayouts BuildLayoutsOf(TModuleType) { return BuildLayouts; }

    ~TOledGlassPanel_V2() override;

    TThermostat &Thermostat() { return m_thermostatSettings; }
    const TThermostat &Thermostat() const { return m_thermostatSettings; }
    // True dims the display, false switches it off.
    bool Screensaver = true;
    std::uint8_t GetScreensaverTime() const { return m_screensaverTime; }
    // Seconds, 15-127; other values leave it unchanged.
    void SetScreensaverTime(int value);
    TScreensaverPage ScreensaverPage = scrsvrpStartupPage;

    void BuildChanged() override;
    void ResetToDefaults() override;
    int GetMaxActions() const override { return 83; }
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

protected:
    TOledGlassPanel_V2();
    // The first kind's set-up and the 64-character caption.
    void InitOledGlassPanel(TModuleType type, bool modelFlag);

private:
    void EncodeSecondLayout(TModuleMemory &memory, int build);
    void DecodeSecondLayout(const TModuleMemory &memory, int build);

    TThermostat m_thermostatSettings;
    std::uint8_t m_screensaverTime = 15;
};

class TXGL4D final : public TOledGlassPanel_V2
{
public:
    TXGL4D();
};

class TXGL4H final : public TOledGlassPanel_V2
{
public:
    TXGL4H();
};

class TXGL4E : public TOledGlassPanel_V2
{
public:
    TXGL4E();

protected:
    // For a derived model that runs its own set-up (InitOledGlassPanel and
    // ResetToDefaults).
    struct TDerivedSetUp
    {
    };
    explicit TXGL4E(TDerivedSetUp) {}
};

// The intensity byte of a level 0-4 (15, 31, 63, 127, 255) and the level of
// a byte (2 for any byte not in that list).
std::uint8_t FormatOledIntensity(std::uint8_t level);
std::uint8_t ParseOledIntensity(std::uint8_t value);
// The code in bits 3-7 of byte 754: energy 1-4 8-11, local 12, remote 1-12
// 13-24, analog 1-4 25-28, clock 29, start-up page 31.
std::uint8_t ScreensaverPageCode(TScreensaverPage page);
