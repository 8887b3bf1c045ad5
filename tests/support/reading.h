// The reading as the panel shows it: whole seconds, then a marker.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zub::support {

// Whole seconds and this marker: ' ' ("12 ") in the first half of a counted second, '.'
// ("12.") in the second half and once the reading is frozen.
inline bool IsReadingWithMarker(std::string_view reading, char marker) {
    return reading.size() >= 2 && reading.back() == marker &&
           std::all_of(reading.begin(), reading.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

// A reading that a measurement could show, with either marker.
inline bool IsReading(std::string_view reading) {
    return IsReadingWithMarker(reading, ' ') || IsReadingWithMarker(reading, '.');
}

// A reading in the frozen form "12.", which a measurement ends with.
inline bool IsFrozenReading(std::string_view reading) { return IsReadingWithMarker(reading, '.'); }

// The whole seconds of a reading: 12 for "12." and "12 ".
inline long long ReadingSeconds(std::string_view reading) { return std::atoll(std::string(reading).c_str()); }

}  // namespace zub::support
