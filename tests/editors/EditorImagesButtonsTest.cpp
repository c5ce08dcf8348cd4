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
        {XBT4, {}, {{"a LED connection type neither pair names", TBase::Defaults, {{164, "07"}}}}},
        {XBT4D},
        {XDI6},
        {XDI7},
        {XDI8},
        {XIF8},
        {XKY8},
        {XRX4, {}, {{"16-character names", TBase::Defaults, {{0, "4E 4F 4D 20 44 45 20 53 45 49 5A 45 20 43 41 52"}, {16, "4C 4F 4E 47 55 45 55 52 20 31 36 20 4C 45 54 54"}}}}},
        {XRX8},
        {XLC1, {}, {{"a 16-character button name", TBase::Defaults, {{0, "4E 4F 4D 20 44 45 20 53 45 49 5A 45 20 43 41 52"}}}}},
        {XAI4},
        {XWS1, {}, {{"a calibration beyond the field and another option byte", TBase::Defaults, {{128, "7F 05"}}}}},
        {XSI1},
        {XMS1},
        {XMS2},
        {XMS3},
        {XTM1, {}, {{"a low alarm of -5 °C and a sleep time of 65535", TBase::Defaults, {{222, "F6"}, {237, "FF FF"}}}}},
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
