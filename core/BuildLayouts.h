#pragma once

#include <span>

// One memory layout of a model: the first build that has it and a name for
// messages. Each model class keeps a table of them, oldest first, the first
// row at build 0 (models/ModelRegistry.h).
struct TBuildLayout
{
    int FirstBuild;
    const char *Name;
};

using TBuildLayouts = std::span<const TBuildLayout>;

// The index in Layouts of the layout a module of Build uses: the last row
// whose FirstBuild is at most Build (0 when none is).
int LayoutIndexOf(TBuildLayouts layouts, int build);
