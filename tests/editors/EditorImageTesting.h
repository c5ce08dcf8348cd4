#pragma once

// Opening an editor and closing it without an edit changes no byte.
//
// Every editor the chooser opens is run over a table of memory images: the
// encoder's own defaults, an erased image (FF), zeros, seeded random bytes,
// and per type the values at and beyond what its controls offer. Each image
// is decoded and encoded once first, so that only the editor's own changes
// count; then the editor is opened through CreateConfigForm and its modal
// run, "Fe&rmer" is pressed by a single-shot timer without any edit, and the
// image is encoded again: every byte must be as it was, but for the
// normalisations the row lists, each with its reason.
//
// The rows live one list per family (EditorImages*Test.cpp), each file
// defining its own list function declared here:
//
//     std::vector<editor_images::TEditorRow> ButtonEditorRows()
//     {
//         return {
//             {XBT8},
//             {XTM1, {}, {{"a low alarm below the list", TBase::Defaults, {{Offset, "F6"}}}}},
//             {XGW1, {6408, 6472}, {}, {{First, Count, "why the editor may rewrite these bytes"}}},
//         };
//     }
//
// and a TEST_P walks it: CheckEditorRow(row) runs every build and image of
// the row and reports each failing one with its name.

#include "ModelKit.h"

#include "core/Enums.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>
#include <string>
#include <vector>

class TModule;

namespace editor_images {

using kit::Bytes;

// Bytes an editor may rewrite, and why.
struct TNormalisation
{
    int First;
    int Count;
    const char *Reason;
};

// What a patch is laid over.
enum class TBase { Defaults, Erased, Zeros };

// An image of its own: Rows written over Base.
struct TPatch
{
    const char *Name;
    TBase Base = TBase::Defaults;
    std::vector<kit::ImageRow> Rows;
};

struct TEditorRow
{
    TModuleType Type;
    // Empty: the first build of the newest layout and the build before it,
    // those the chooser gives an editor.
    std::vector<int> Builds = {};
    std::vector<TPatch> Patches = {};
    std::vector<TNormalisation> Normalisations = {};
};

struct TEditorImage
{
    std::string Name;
    Bytes Image;
};

// The builds a row is run at.
std::vector<int> BuildsOf(const TEditorRow &row);

// The images of a row for a module of its type and build (whose defaults
// are encoded into its image first).
std::vector<TEditorImage> ImagesOf(const TEditorRow &row, TModule &module);

// One open-and-accept run over a module holding its image.
struct TEditorRun
{
    bool HasEditor = false;
    bool Shown = false;
    // False when "Fe&rmer" left the editor open (it was then shut without saving).
    bool Closed = false;
    QStringList Messages; // message boxes shown, "caption: text"
    Bytes Before;         // the image decoded and encoded once
    Bytes After;          // after the editor closed
};

// Opens Module's editor through CreateConfigForm and presses "Fe&rmer" once
// it is shown; every message box is recorded and answered with its first
// button.
TEditorRun OpenAndAccept(TModule &module);

// Decodes Image into a fresh module of Row's type at Build, encodes it once,
// opens and accepts its editor and compares.
::testing::AssertionResult EditorKeepsImage(const TEditorRow &row, int build, const TEditorImage &image);

// Every build and image of Row.
void CheckEditorRow(const TEditorRow &row);

// The type's name in test output.
void PrintTo(const TEditorRow &row, std::ostream *out);

// "XBT8" for a parameterised test's name.
std::string RowName(const ::testing::TestParamInfo<TEditorRow> &info);

// The types with a model class that the chooser opens an editor for at some build.
std::vector<TModuleType> TypesWithEditor();

} // namespace editor_images

// The rows of each family, one file each.
std::vector<editor_images::TEditorRow> ButtonEditorRows();
std::vector<editor_images::TEditorRow> OutputEditorRows();
std::vector<editor_images::TEditorRow> PanelEditorRows();
