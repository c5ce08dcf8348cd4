/*
 * Holds a borrowed pointer to the installed firmware catalogue, which must stay alive while
 * installed, and derives the newest builds from it.
 */
#include "app/services/FirmwareCatalogueSeam.h"

#include <algorithm>
#include <utility>

namespace {

IFirmwareCatalogue *Current = nullptr;

} // namespace

IFirmwareCatalogue *FirmwareCatalogue() { return Current; }

IFirmwareCatalogue *SetFirmwareCatalogue(IFirmwareCatalogue *catalogue)
{
    return std::exchange(Current, catalogue);
}

int LatestReleasedBuild(int typeId)
{
    if (!Current)
        return -1;
    const std::vector<int> history = Current->GetTypeHistoryBuilds(typeId);
    return history.empty() ? -1 : history.back();
}

int LatestImageBuild(int typeId)
{
    if (!Current)
        return -1;
    const std::vector<int> builds = Current->GetTypeFirmwareBuilds(typeId);
    // Image builds come in no promised order, so the highest is searched for: {3, 7, 5} gives 7,
    // where a history would give its last entry, 5.
    return builds.empty() ? -1 : *std::max_element(builds.begin(), builds.end());
}
