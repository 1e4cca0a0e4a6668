// The budget of page reloads after the web process ended: three within any
// minute, counted from the reloads actually made.
#include <gtest/gtest.h>

#include "platform/webview.h"

namespace velstrand::platform {
namespace {

using std::chrono::milliseconds;

TEST(ReloadBudget, AllowsThreeReloadsInAnyMinute) {
  struct Step {
    int at_ms;
    bool allowed;
  };
  // Reloads at 0, 10 and 20 s use the budget; a crash before the first one is
  // a minute old gets none, and a refused crash does not use it up further.
  const Step steps[] = {
      {0, true},       {10'000, true},   {20'000, true},  {30'000, false},
      {59'999, false}, {60'000, true},   {60'001, false}, {70'000, true},
      {80'000, true},  {119'999, false}, {120'000, true},
  };
  ReloadBudget budget;
  const auto start = ReloadBudget::Clock::time_point{} + std::chrono::hours(1);
  for (const Step& s : steps) {
    EXPECT_EQ(budget.take(start + milliseconds(s.at_ms)), s.allowed) << "at " << s.at_ms << " ms";
  }
}

}  // namespace
}  // namespace velstrand::platform
