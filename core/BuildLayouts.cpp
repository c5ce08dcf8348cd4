/*
 * Picks a build's memory layout: with rows from 0, 10 and 20, build 15 gives 1.
 */
#include "core/BuildLayouts.h"

#include <cstddef>

int LayoutIndexOf(TBuildLayouts layouts, int build)
{
    int index = 0;
    for (size_t i = 0; i < layouts.size(); ++i)
        if (layouts[i].FirstBuild <= build)
            index = static_cast<int>(i);
    return index;
}
