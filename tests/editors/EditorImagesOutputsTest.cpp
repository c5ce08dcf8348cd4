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
        {XRL1D, {}, {{"a 16-character input name", TBase::Defaults, {{749, "5A"}}}}},
        {XDV4, {}, {{"delays between two items", TBase::Defaults, {{208, "64 C8"}}}}},
        {XDV1D},
        {XDV1E},
        {XSH2B},
        {XSH1C},
        {XGW1, {}, {{"a clock at 24:60", TBase::Defaults, {{64, "18 3C 18 3C 18 3C"}}}}},
        {XGW2, {}, {{"a clock at 24:60", TBase::Defaults, {{64, "18 3C 18 3C 18 3C"}}}}},
        {XGW3, {}, {{"a clock at 24:60", TBase::Defaults, {{64, "18 3C 18 3C 18 3C"}}}}},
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
