// The open-and-close tables together: every type the chooser opens an editor
// for has exactly one row in one family's table, so a new editor cannot go
// unchecked.

#include "EditorImageTesting.h"

#include "core/ModuleInfo.h"

#include <map>

namespace editor_images_test {
namespace {

TEST(EditorImages, EveryEditorHasOneRow)
{
    std::map<int, int> rows;
    for (const auto &family : {ButtonEditorRows(), OutputEditorRows(), PanelEditorRows()})
        for (const editor_images::TEditorRow &row : family)
            ++rows[row.Type];
    for (TModuleType type : editor_images::TypesWithEditor()) {
        EXPECT_EQ(rows[type], 1) << ModuleInfos[type].GetName().toStdString();
        rows.erase(type);
    }
    for (const auto &[type, count] : rows)
        ADD_FAILURE() << ModuleInfos[type].GetName().toStdString() << " has a row but no editor";
}

} // namespace
} // namespace editor_images_test
