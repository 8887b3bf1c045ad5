// Heap allocations made by this program so far. The benchmark binary replaces the global
// operator new to count them; nothing else in the program is changed by it.
#pragma once

#include <cstdint>

namespace zub::bench {

struct AllocationCount {
    std::uint64_t calls = 0;
    std::uint64_t bytes = 0;
};

AllocationCount Allocations();

}  // namespace zub::bench
