// Waiting for a condition, for tests: every wait has a generous deadline and none judges a
// time, since the machines these tests run on are shared and Wine is slow to start things.
#pragma once

#include <chrono>
#include <functional>

namespace zub::support {

using Duration = std::chrono::milliseconds;
inline constexpr Duration kDeadline{60'000};

// Sleeps the few milliseconds between two looks at a condition.
void Pause();

// Looks at `condition` until it holds or `deadline` has passed; true when it held. Between
// looks `between` runs: a pause by default; a test whose own thread's windows must go on
// handling their messages meanwhile passes one that handles them.
bool WaitUntil(const std::function<bool()>& condition, Duration deadline = kDeadline,
               const std::function<void()>& between = Pause);

}  // namespace zub::support
