// The glass-panel, OLED-panel and edge-lit panel editors open and close without
// changing a byte of what the module holds (see EditorImageTesting.h).

#include "EditorImageTesting.h"

using editor_images::TBase;
using editor_images::TEditorRow;

std::vector<TEditorRow> PanelEditorRows()
{
    return {
        {XGL1},
        {XGL2},
        {XGL4},
        {XGL1_2},
        // An even build above 4888 is the first circuit board, whose touch presets this program does not
        // have ("NOT supported"): odd builds, one per layout.
        {XGL2_2, {5127, 5139, 5141}},
        {XGL4_2},
        {XGL4M},
        {XGL4M_2},
        {XGL4D},
        {XGL4H},
        {XGL4E},
        {XGL4E_2},
        {XEG1},
        {XEG2},
        {XEG4},
        {XEG4D},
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
