#include "tests/support/wait.h"

#include <windows.h>

namespace zub::support {

void Pause() { ::Sleep(10); }

bool WaitUntil(const std::function<bool()>& condition, Duration deadline, const std::function<void()>& between) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        between();
    }
}

}  // namespace zub::support
