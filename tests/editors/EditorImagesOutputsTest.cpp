// The relay, dimmer, blind and gateway editors open and close without
// changing a byte of what the module holds (see EditorImageTesting.h).

#include "EditorImageTesting.h"

using editor_images::TBase;
using editor_images::TEditorRow;

std::vector<TEditorRow> OutputEditorRows()
{
    return {
        {XRL4B},
        {XRL4C},
        {XRL1B},
        {XRL1C},
        {XRL1D},
        {XDV4},
        {XDV1D},
        {XDV1E},
        {XSH2B},
        {XSH1C},
        {XGW1},
        {XGW2},
        {XGW3},
    };
}

namespace editor_images_outputs_test {
namespace {

class EditorImagesOutputs : public ::testing::TestWithParam<TEditorRow>
{
};

TEST_P(EditorImagesOutputs, OpenAndCloseChangeNoByte)
{
    editor_images::CheckEditorRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Family, EditorImagesOutputs, ::testing::ValuesIn(OutputEditorRows()), editor_images::RowName);

} // namespace
} // namespace editor_images_outputs_test
