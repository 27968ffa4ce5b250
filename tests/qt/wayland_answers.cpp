#include "qt/wayland_answers.h"

#include <wayland-client.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "framework/test_probe.h"
#include "qt/interposed.h"

namespace tumbrix::testing {
namespace {

// Never destroyed: the toolkit's threads may dispatch as the process ends.
struct Answers {
  std::mutex mutex;
  std::condition_variable came;
  std::atomic<int> uiWakers{0};
};

Answers& TheAnswers() {
  static Answers* const answers = new Answers;
  return *answers;
}

}  // namespace

bool WaitForAnswers(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  Answers& a = TheAnswers();
  std::unique_lock lock(a.mutex);
  return a.came.wait_for(lock, bound, done);
}

AnswersWakeTheUi::AnswersWakeTheUi() { ++TheAnswers().uiWakers; }
AnswersWakeTheUi::~AnswersWakeTheUi() { --TheAnswers().uiWakers; }

}  // namespace tumbrix::testing

extern "C" int wl_display_dispatch_queue_pending(wl_display* display, wl_event_queue* queue) {
  static const auto real = tumbrix::testing::Real<decltype(&wl_display_dispatch_queue_pending)>(
      "wl_display_dispatch_queue_pending");
  const int dispatched = real(display, queue);
  if (dispatched > 0) {
    tumbrix::testing::Answers& a = tumbrix::testing::TheAnswers();
    // Taken between the answers and the notice: a waiter that looked before
    // them is already waiting, and cannot miss it.
    { std::lock_guard lock(a.mutex); }
    a.came.notify_all();
    if (a.uiWakers > 0) framework::TestProbe::Wake();
  }
  return dispatched;
}
