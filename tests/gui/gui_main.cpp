// The GUI tests share one application object, connected to the window system
// only when tests run (listing them needs no display).
#include <gtest/gtest.h>

#include "framework/forms.h"
#include "framework/test_probe.h"
#include "gui/pump.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

class ApplicationEnvironment : public ::testing::Environment {
 public:
  explicit ApplicationEnvironment(framework::TApplication& application)
      : application_(application) {}
  void SetUp() override { application_.Initialize(); }

 private:
  framework::TApplication& application_;
};

}  // namespace

bool tumbrix::testing::WaitUntil(const std::function<bool()>& done, std::chrono::seconds bound) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + bound;
  while (!done()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    framework::TestProbe::WaitForEvents(left);
  }
  return true;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Lives in main, not in the environment: the toolkit must be shut down
  // before exit handlers tear down its own globals.
  framework::TApplication application;
  ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment(application));
  const int status = RUN_ALL_TESTS();
#ifdef __EMSCRIPTEN__
  // The tests' loops suspended main into the browser: its return would not
  // reach the page.
  emscripten_force_exit(status);
#endif
  return status;
}
