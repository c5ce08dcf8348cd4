// The glass-panel, OLED-panel and edge-lit panel editors open and close without
// changing a byte of what the module holds (see EditorImageTesting.h).

#include "EditorImageTesting.h"

using editor_images::TBase;
using editor_images::TEditorRow;

namespace {

// A key name using all 16 characters the module keeps.
constexpr const char *SixteenCharacters = "53 61 6C 6C 65 20 64 65 20 62 61 69 6E 73 20 31"; // "Salle de bains 1"

// The thermostat block of a glass panel at Block: calibration +63.5, hysteresis
// and boost beyond their edits, valve time 255, sleep time 65535 minutes
// (beyond 44 days 23:59), heating range and presets at -64.
std::vector<kit::ImageRow> ThermostatBeyondTheEdits(int block)
{
    return {{block + 18, "7F"}, {block + 20, "7F 81"}, {block + 24, "FF FF FF"}, {block + 27, "80 80 80 80 80 80"}};
}

} // namespace

std::vector<TEditorRow> PanelEditorRows()
{
    const int glassBlock = 225;
    const int oledBlock = 705;
    std::vector<kit::ImageRow> xgl4 = ThermostatBeyondTheEdits(glassBlock);
    xgl4.push_back({162, "FF 00"}); // backlight and feedback intensity beyond the sliders
    std::vector<kit::ImageRow> oled = ThermostatBeyondTheEdits(oledBlock);
    oled.push_back({0, SixteenCharacters});
    oled.push_back({642, "FF"}); // backlight intensity
    oled.push_back({754, "07"}); // a language the list does not hold
    oled.push_back({756, "F0"}); // page flags that do not follow the sensor lists
    return {
        {XGL1, {}, {{"thermostat beyond the edits", TBase::Defaults, ThermostatBeyondTheEdits(glassBlock)}}},
        {XGL2},
        {XGL4, {}, {{"thermostat and intensities beyond the edits", TBase::Defaults, xgl4}}},
        {XGL1_2},
        // An even build above 4888 is the first circuit board, whose touch presets this program does not
        // have ("NOT supported"): odd builds, one per layout.
        {XGL2_2, {5127, 5139, 5141}},
        {XGL4_2, {}, {{"thermostat and intensities beyond the edits", TBase::Defaults, xgl4}}},
        {XGL4M, {}, {{"light levels beyond the edits, both ways of control", TBase::Defaults,
                      {{84, "FF FF FF FF"}, {106, "FF FF"}, {242, "C0"}}}}},
        {XGL4M_2},
        {XGL4D, {}, {{"values beyond the controls, a 16-character name", TBase::Defaults, oled}}},
        {XGL4H, {}, {{"values beyond the controls, a 16-character name", TBase::Defaults, oled}}},
        {XGL4E},
        {XGL4E_2, {}, {{"values beyond the controls, a 16-character name", TBase::Defaults, oled}}},
        {XEG1, {}, {{"colour timer beyond the edits", TBase::Defaults, {{192, "FF FF FF FF"}}}}},
        {XEG2},
        {XEG4},
        {XEG4D, {}, {{"values beyond the controls, a 16-character name", TBase::Defaults,
                      {{28, SixteenCharacters}, {672, "FF FF"}, {675, "1F"}, {680, "FF FF FF FF"}}}}},
        {XEG2M},
    };
}

namespace editor_images_panels_test {
namespace {

class EditorImagesPanels : public ::testing::TestWithParam<TEditorRow>
{
};

TEST_P(EditorImagesPanels, OpenAndCloseChangeNoByte)
{
    editor_images::CheckEditorRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Family, EditorImagesPanels, ::testing::ValuesIn(PanelEditorRows()), editor_images::RowName);

} // namespace
} // namespace editor_images_panels_test
