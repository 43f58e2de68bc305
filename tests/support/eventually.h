// Waits, for a bounded time, until a condition holds: for what another
// thread or process does. The bound only keeps a broken test from hanging;
// no test asserts how long anything takes.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// True once condition holds; false when it still does not after about ten
// seconds.
inline bool Eventually(const std::function<bool()>& condition) {
  constexpr auto kStep = std::chrono::milliseconds(10);
  constexpr int kSteps = 1000;
  for (int i = 0; i < kSteps; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(kStep);
  }
  return condition();
}

}  // namespace testing_support
