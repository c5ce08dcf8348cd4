#pragma once

// The edge-lit panel with a 128 x 128 one-bit OLED display, XEG4D: eight
// pages of four touch keys (32 buttons on four addresses), pages for energy
// counters, the local and remote temperature sensors, remote analog sensors
// and a clock, and a screensaver.
//
// Channels: hub; buttons 1-32 (Id 1 shl (i mod 8), address slot i div 8);
// thermostat (Id 33, slot 4) and its eight outputs (channels 34-41); the open
// collector (Id 42). Five address slots: "Boutons-poussoirs 1-8" .. "25-32"
// (the main address, then three of type 1) and "Thermostat" (type 2).
//
// Memory (20480 bytes):
//   0-27 touch parameters; 28 button records (32 x 20); 668 long-press
//   delay; 669 dual-mode time
//   670  bit 0 key beep, 1 not all edge lights in the screensaver, 2 group
//        navigation, 3-5 low/medium/high priority colours (read from 6480)
//   671  bit i: page i shows the memo
//   672  bits 0-2 language, 3-7 screensaver page
//   673  screensaver delay; 674 OLED intensity (0, 77, 155, 193, 255)
//   675  bits 0-4 start-up page, 5 operate immediately, 6-7 effect
//   676-679 page mask: bit c mod 8 of byte 676 + c div 8 for page code c
//   680 colour timer; 684 palette; 1324 ambient colours; 1328/1360/1392 + 4i
//   the continuous/slow/fast feedback of page i; 1424-1426 zero
//   1427 program flags; 1428, 1432 alarm clocks; 1436 solar calendar
//   1492 thermostat block (bits 3-5 of its flags the local control, bit 6
//   HideLocalSensor from 6440); 1544 open-collector caption (16)
//   1560 energy counters (4 x 20); 1640 remote temperature sensors (12 x 20,
//   11 used); 1880 remote analog sensors (4 x 20)
//   1960 action table (192 x 5); 2920 program steps (162 x 6); 3904-3907
//   zero; 3908 module caption (64); 3972 picture area (16 + 8 x 2048)
// A memory dump leaves out the unused tail of each picture slot.

#include "models/EdgeLit.h"
#include "models/EdgeLitOledPicture.h"
#include "models/RemoteSensors.h"
#include "models/Thermostat.h"

#include <QString>
#include <memory>
#include <vector>

class TModule;
class TModuleMemory;

// One OLED page: its picture, whether the panel shows it, the memo option
// and the edge colours of its buttons' LED feedback.
class TEdgeLitOledPage
{
public:
    TEdgeLitOledPage();

    TEdgeLitOledPicture &Picture() { return *m_picture; }
    const TEdgeLitOledPicture &Picture() const { return *m_picture; }
    // "La page est visible"
    bool Visible = false;
    // "Montrer aussi le texte mémo"
    bool ShowMemo = false;
    TColorEdgeOption FeedbackContinuous;
    TColorEdgeOption FeedbackSlowBlinking;
    TColorEdgeOption FeedbackFastBlinking;

    // ShowMemo off, the feedback colours 31 on every edge, the picture
    // cleared; Visible stays.
    void Clear();
    // Keeps a copy of Picture.
    void SetPicture(const TEdgeLitOledPicture &picture);

private:
    std::unique_ptr<TEdgeLitOledPicture> m_picture;
};

class TEdgeLitOledPages
{
public:
    explicit TEdgeLitOledPages(int count);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    TEdgeLitOledPage &GetItem(int index);
    const TEdgeLitOledPage &GetItem(int index) const;
    // Swaps two pages with everything they hold.
    void Exchange(int index1, int index2);

private:
    std::vector<std::unique_ptr<TEdgeLitOledPage>> m_items;
};

// The display name of a page code ("Page de boutons 1" .. "Page actuelle");
// the code as a number outside 0..31.
QString EdgeLitPageNames(int code);
// Makes EdgeLitPageNames the page names of the action texts.
void InstallEdgeLitPageNames();

// The energy counters of the panel at Address: four 20-byte records
// [channel address (0xFF: no counter), Id, factor (0 without counter),
// unit + 1 (3 without counter), caption 16]. Both raise "Module does not
// support EnergyCounters" for a module without the list. The decoder lists
// only counters of the input module with energy counting and logs a record
// that names anything else.
void EncodeEdgeLitEnergyCounters(TModule &panel, int address);
void DecodeEdgeLitEnergyCounters(TModule &panel, int address);

// OLED intensity levels 0-4 as the module stores them: 0, 77, 155, 193, 255;
// any other byte reads as 2.
std::uint8_t FormatEdgeLitOledIntensity(int level);
int ParseEdgeLitOledIntensity(std::uint8_t value);

class TXEG4D final : public TEdgeLit,
                     public IRemoteSensors,
                     public IRemoteAnalogSensors,
                     public IEnergyCounters,
                     public IEdgeLitOledPagesFileData
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "20480 bytes"}, {6440, "hides the local sensor"}, {6480, "priority colours"}};
    static constexpr int ImageSize = 20480;
    static constexpr int ButtonCount = 32;
    static constexpr int ButtonsPerAddress = 8;
    static constexpr int PageCount = 8;
    static constexpr int ProgramStepCount = 162;
    static constexpr int PictureAreaAddress = 3972;
    static constexpr int PageMaskAddress = 676;
    static constexpr int EnergyCountersAddress = 1560;
    static constexpr int RemoteSensorsAddress = 1640;
    static constexpr int RemoteAnalogSensorsAddress = 1880;

    TXEG4D();
    ~TXEG4D() override;

    TEdgeLitOledPages &Pages() { return m_pages; }
    const TEdgeLitOledPages &Pages() const { return m_pages; }
    // Channels of other modules the panel shows (11, 4 and 4 at most).
    TRemoteSensors RemoteSensors{this, 11, TRemoteSensorKey::Module};
    TRemoteSensors RemoteAnalogSensors{this, 4, TRemoteSensorKey::ModuleAndChannel};
    TEnergyCounters EnergyCounters{this, 4};
    TThermostat Thermostat;
    bool LocalSensorVisible = false;
    // Stored from build 6440 on; the reset leaves it.
    bool HideLocalSensor = false;
    // 0..5: English, French, Dutch, Spanish, German, Italian.
    std::uint8_t Language = 0;
    // "Afficher l'horloge"
    bool ShowClockPage = false;
    bool AllowMenuAccess = true;
    bool GroupNavigation = false;
    // 0..4, "Luminosité de l'écran OLED".
    std::uint8_t OledIntensity = 2;
    // Seconds.
    std::uint8_t ScreensaverDelay = 15;
    std::uint8_t ScreensaverPage = elpCurrentPage;
    std::uint8_t StartupPage = elpCurrentPage;
    // 0: the screen turns off; 1-3: it dims, with scrolling effect 1-3.
    std::uint8_t ScreensaverEffect = 1;
    bool OperateImmediately = true;
    bool ScreensaverAllEdgeLights = true;
    // From build 6480 on; the reset leaves them.
    bool ScreensaverLowPriorityColors = false;
    bool ScreensaverMediumPriorityColors = false;
    bool ScreensaverHighPriorityColors = false;

    // The page mask bits of the page codes (bytes 676-679, code 0 in bit 0).
    std::uint32_t GetPageMask() const;

    // Capabilities
    bool GetLocalSensorVisible() const override { return LocalSensorVisible; }
    void SetLocalSensorVisible(bool value) override { LocalSensorVisible = value; }
    TChannel *GetLocalSensor() override { return GetSensor(); }
    TRemoteSensors &GetRemoteSensors() override { return RemoteSensors; }
    TRemoteSensors &GetRemoteAnalogSensors() override { return RemoteAnalogSensors; }
    TEnergyCounters &GetEnergyCounters() override { return EnergyCounters; }
    // The lists drop a channel that goes away and the channels of a module
    // that leaves the project.
    void ChannelFreed(TChannel *channel) override;
    void DropReferencesTo(const TModule &removed) override;

    int GetMemorySize() const override { return ImageSize; }
    void ResetToDefaults() override;
    int GetMaxActions() const override { return 192; }
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
    // The unused tail of a picture slot, by the slot's length word in the
    // working image.
    bool IsUnusedAddress(int address) const override;

    // Project-file data of the pages: texts, icons, font size, bold.
    int GetEdgeLitPageCount() const override { return PageCount; }
    TEdgeLitPageFileData GetEdgeLitPageFileData(int page) const override;
    void SetEdgeLitPageFileData(int page, const TEdgeLitPageFileData &data) override;

protected:
    const TTouchPresetBytes &TouchPresets() const override;
    std::uint8_t PanelThermostatFlags() const override;
    void SetPanelThermostatFlags(std::uint8_t flags) override;

private:
    void ResetPages();
    std::vector<TEdgeLitOledPicture *> Pictures();

    TEdgeLitOledPages m_pages;
    std::unique_ptr<TSubChannels> m_thermostatSteps;
    std::unique_ptr<TOpenCollectors> m_outputSteps;
};

// The page codes the screensaver and the start-up page may show, for a
// panel or, without one, all that any panel may list.
class TEdgeLitScreensaverStartupPageHelper
{
public:
    explicit TEdgeLitScreensaverStartupPageHelper(TXEG4D *module);

    TXEG4D *Module;
    TEdgeLitPages Pages;

    // Codes 0-7, the counters, 12 (without a module or when the local sensor
    // is shown), the remote temperature and analog sensors, 29, 31.
    void UpdatePages();
    // The first index of Code in Pages, or the last index (31) when absent.
    int IndexOfPage(int code) const;
    // The page name, with the caption of the counter or sensor of the page
    // appended when there is a module.
    QString GetPageName(int code) const;
    static bool IsEnergyCounterPage(int code) { return code >= elpCounter1 && code <= elpCounter4; }
    static bool IsRemoteSensorPage(int code) { return code >= elpRemoteTemperature1 && code <= elpRemoteTemperature12; }
    static bool IsRemoteAnalogSensorPage(int code) { return code >= elpRemoteAnalog1 && code <= elpRemoteAnalog4; }
};
