#pragma once

#include <cstdint>

// How the bus is reached. Stored by ordinal: never reorder.
enum TConnectionMethod : std::uint8_t {
    cnDirectCable,
    cnDomary,
    cnNetwork,
    cnDirectCableHalyard,
    cnNetworkBrindo,
    cnDirectCableXGW2,
    cnDirectCableXGW3,
};
