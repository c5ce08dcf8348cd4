#pragma once

#include <QString>
#include <cstdint>

// The English name of a bus command byte, or "Unknown %x".
QString CommandToStr(std::uint8_t command);

// A number of seconds as "m min. ss", "ss" or "m min.".
QString DurationToStr(int seconds);
