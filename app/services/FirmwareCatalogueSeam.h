#pragma once

// What the windows of the shell ask of the firmware catalogue: per module
// type, the builds known as released (in release order) and the builds of the
// firmware images the program carries. The firmware path installs the real
// catalogue at start-up; without one every type has neither.

#include <vector>

class IFirmwareCatalogue
{
public:
    virtual ~IFirmwareCatalogue() = default;

    // The type's released builds in release order (the newest last); empty
    // when none is known.
    virtual std::vector<int> GetTypeHistoryBuilds(int typeId) const = 0;
    // The builds of the type's firmware images, in the catalogue's order;
    // waits until the catalogue has finished loading them.
    virtual std::vector<int> GetTypeFirmwareBuilds(int typeId) const = 0;
};

// The catalogue in use (not owned), or null.
IFirmwareCatalogue *FirmwareCatalogue();
// Installs Catalogue (not owned; null for none) and returns the previous one.
IFirmwareCatalogue *SetFirmwareCatalogue(IFirmwareCatalogue *catalogue);

// The newest released build of the type: the last entry of its history; -1
// when there is none (or no catalogue).
int LatestReleasedBuild(int typeId);
// The highest build among the type's images; -1 when there is none.
int LatestImageBuild(int typeId);
