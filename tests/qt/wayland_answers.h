// The compositor's answers to the picture's own surface come to a queue that
// a thread of the subsurface's dispatches, and nothing tells the UI thread: a
// test waiting there for the picture to be drawn would sleep through them.
// This test program defines libwayland's call that dispatches a queue
// (wayland_answers.cpp) and passes each on to the real one; after a dispatch
// that handled events it wakes any thread in WaitForAnswers and, while an
// AnswersWakeTheUi lives, the UI thread's WaitUntil.
#pragma once

#include <chrono>
#include <functional>

namespace tumbrix::testing {

// Blocks the calling thread until `done` holds, looked at again after every
// dispatch of answers; false when `bound` has passed first.
bool WaitForAnswers(const std::function<bool()>& done, std::chrono::milliseconds bound);

// While it lives, answers wake the UI thread's wait too (TestProbe::Wake):
// for the span of a test, while the application object is there to wake.
class AnswersWakeTheUi {
 public:
  AnswersWakeTheUi();
  ~AnswersWakeTheUi();
  AnswersWakeTheUi(const AnswersWakeTheUi&) = delete;
  AnswersWakeTheUi& operator=(const AnswersWakeTheUi&) = delete;
};

}  // namespace tumbrix::testing
