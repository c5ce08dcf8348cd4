#pragma once

// Memory layouts chosen by firmware build: (first build, name) rows, oldest
// first, the first row starting at build 0. A build takes the last row whose
// first build it has reached.

#include <span>

struct TBuildLayout
{
    int FirstBuild;
    const char *Name;
};

using TBuildLayouts = std::span<const TBuildLayout>;

inline int LayoutIndexOf(TBuildLayouts layouts, int build)
{
    int index = 0;
    for (size_t i = 0; i < layouts.size(); ++i)
        if (layouts[i].FirstBuild <= build)
            index = static_cast<int>(i);
    return index;
}
