// The push-button, input, sensor and keypad editors open and close without
// changing a byte of what the module holds (see EditorImageTesting.h).

#include "EditorImageTesting.h"

using editor_images::TBase;
using editor_images::TEditorRow;

std::vector<TEditorRow> ButtonEditorRows()
{
    return {
        {XBT8},
        {XBT8B},
        {XBT6},
        {XBT2},
        {XBT4},
        {XBT4D},
        {XDI6},
        {XDI7},
        {XDI8},
        {XIF8},
        {XKY8},
        {XRX4},
        {XRX8},
        {XLC1},
        {XAI4},
        {XWS1},
        {XSI1},
        {XMS1},
        {XMS2},
        {XMS3},
        {XTM1},
        {XTM1C},
    };
}

namespace editor_images_buttons_test {
namespace {

class EditorImagesButtons : public ::testing::TestWithParam<TEditorRow>
{
};

TEST_P(EditorImagesButtons, OpenAndCloseChangeNoByte)
{
    editor_images::CheckEditorRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Family, EditorImagesButtons, ::testing::ValuesIn(ButtonEditorRows()), editor_images::RowName);

} // namespace
} // namespace editor_images_buttons_test
