// The real window under a user clicking at random: queued clicks of every
// button and the close box, posted from the frame hook (so they arrive inside
// a run's event processing, often several at once) and from a thread of their
// own at random moments (so they arrive in pauses and while idle too). Each
// sequence starts on a fresh window, as the program starts. The seed fixes
// every choice of click and delay; thread timing can still vary. The user's
// moments are counted in the window's own time while a run plays (its frame
// sleeps and pause polls), so that a machine busy elsewhere slows the user
// down with the window rather than letting the user quit before a run has got
// anywhere.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "main_window_fixture.h"
#include "support/storm.h"

namespace tumbrix::testing {
namespace {

using framework::Application;
using framework::TObject;
using namespace std::chrono_literals;

// Step twice: pauses are where a window can get stuck.
constexpr Button kButtons[] = {Button::Start, Button::Step,        Button::Step,
                               Button::Exit,  Button::ShowPattern, Button::CloseBox};
constexpr int kLastButton = static_cast<int>(std::size(kButtons)) - 1;
constexpr int kSequencesPerShard = 50;
constexpr int kShards = 4;

class GuiStorm {
 public:
  explicit GuiStorm(std::uint32_t seed)
      : seed_(seed), rng_(seed), model_(seed, true, [this](const std::string& what) {
          // Keeps the first broken rule and closes the window to end the sequence.
          if (!broken_.empty()) return;
          broken_ = what;
          TestProbe::PostCloseBox(*form_);
        }) {
    const double hookChances[] = {0.3, 0.1, 0.03};
    const int userGapsMs[] = {3, 15, 60};
    hookChance_ = hookChances[Uniform(0, 2)];
    userGapMs_ = userGapsMs[Uniform(0, 2)];
  }

  // Plays the sequence on a fresh window: "" when all went well, else what broke.
  std::string Play() {
    Application->DestroyForms();
    Application->OnException = [this](TObject*, const std::exception& e) {
      model_.Require(false, std::string("a handler threw: ") + e.what());
    };
    Application->CreateForm(Form1);
    form_ = Form1;
    Observe();

    ended_ = false;
    const std::uint32_t userSeed = rng_();
    const bool start = Uniform(0, 3) != 0;
    std::thread user([this, userSeed, start] { User(userSeed, start); });
    if (start) PostPress(*form_, Button::Start);
    Application->Run();
    ended_ = true;
    Tick();
    user.join();

    model_.Require(!TumbrixState().Running, "Running is set after the message loop ended");
    if (lastDrawWasFrame_) {
      const auto shown = PictureShows(TestProbe::ClientImage(*form_),
                                      Reference().Frame(model_.NextFrame() - 1), 0, 127);
      model_.Require(bool(shown),
                     "the window does not show the last frame: " + std::string(shown.message()));
    }
    TestProbe::OnSleep(nullptr);
    Application->DestroyForms();
    Application->OnException = nullptr;
    return broken_;
  }

  const StormTally& Counts() const { return model_.Tally(); }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Wraps the window's handlers to follow runs, sheets and stops, and checks
  // every picture the window draws.
  void Observe() {
    const Button wrapped[] = {Button::Start, Button::Step, Button::Exit, Button::ShowPattern};
    framework::TButton* buttons[] = {form_->Button1, form_->Button3, form_->Button2,
                                     form_->Button4};
    for (int i = 0; i < 4; ++i) {
      buttons[i]->OnClick = [this, b = wrapped[i], handler = buttons[i]->OnClick](TObject* s) {
        Handle(b, handler, s);
      };
    }
    form_->OnClose = [this, handler = form_->OnClose](TObject* s) {
      if (!inExit_) model_.Clicked(Button::CloseBox);
      model_.Stopped();
      handler(s);
    };
    form_->Canvas()->OnDraw = [this](TObject*) { CheckDraw(); };
    TestProbe::OnSleep([this](unsigned ms) {
      windowMs_ += ms;
      Tick();
      if (ms != tumbrix::PausePollMs || pausedAfterDraws_ == model_.Pictures()) return;
      pausedAfterDraws_ = model_.Pictures();
      ++model_.Tally().pauses;
    });
  }

  void Handle(Button b, const framework::TNotifyEvent& handler, TObject* sender) {
    model_.Clicked(b);
    switch (b) {
      case Button::Start: {
        const StormModel::Start start = model_.StartBegins(TumbrixState().Running);
        // The handler returns when its run ends; a Start inside the run returns at once.
        const bool outermost = !inRun_;
        inRun_ = true;
        runBegan_ = true;
        Tick();
        handler(sender);
        if (outermost) {
          inRun_ = false;
          Tick();
        }
        model_.StartEnds(start, TumbrixState().Running);
        return;
      }
      case Button::ShowPattern:
        model_.SheetBegins();
        handler(sender);
        model_.SheetEnds();
        return;
      case Button::Exit:
        inExit_ = true;
        handler(sender);
        inExit_ = false;
        return;
      case Button::Step:
      case Button::CloseBox:
        handler(sender);
        return;
    }
  }

  void CheckDraw() {
    const CoreState& s = TumbrixState();
    lastDrawWasFrame_ = model_.Shown(*s.FrameBitmap, PictureHash(*s.FrameBitmap), s.RowMap);
    // While a picture is on screen the user may click, sometimes several times.
    if (std::bernoulli_distribution(hookChance_)(rng_)) {
      for (int c = Uniform(1, 3); c > 0; --c) PostPress(*form_, kButtons[Uniform(0, kLastButton)]);
    }
  }

  // The user's own thread: clicks at random moments, then quits; a window
  // that never closes fails the test by its seed. Where a Start was pressed
  // as the window opened, the user's moments begin with its run: counted on
  // the wall clock before it, they could all pass while a slow machine is
  // still putting the window up, and the user quit before any run began.
  void User(std::uint32_t seed, bool startPressed) {
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int clicks = uniform(0, 6);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    if (startPressed) {
      std::unique_lock lock(tickMutex_);
      tick_.wait_until(lock, deadline, [this] { return runBegan_ || ended_; });
    }
    for (int c = 0; !ended_; ++c) {
      Wait(uniform(0, 2 * userGapMs_), deadline);
      if (ended_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "seed %u: the window never closed\n", seed_);
        std::abort();
      }
      if (c < clicks) {
        for (int n = uniform(1, 2); n > 0; --n)
          PostPress(*form_, kButtons[uniform(0, kLastButton)]);
      } else {
        PostPress(*form_, uniform(0, 1) ? Button::Exit : Button::CloseBox);
      }
    }
  }

  // Waits `ms` of the window's time: while a run plays, the sleeps it makes
  // between frames and while paused, told by the sleep observer; while no run
  // plays, the clock on the wall, the user's own pause. Returns early when the
  // window has ended, or at `deadline`, for a window that never ends.
  void Wait(int ms, std::chrono::steady_clock::time_point deadline) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const long long windowUntil = windowMs_ + ms;
    std::unique_lock lock(tickMutex_);
    while (!ended_ && std::chrono::steady_clock::now() < deadline) {
      if (inRun_) {
        if (windowMs_ >= windowUntil) return;
        tick_.wait_until(lock, deadline);
      } else {
        if (std::chrono::steady_clock::now() >= until) return;
        tick_.wait_until(lock, std::min(until, deadline));
      }
    }
  }

  // Tells the user's Wait that the window's time, a run or the window itself
  // moved on. The lock is taken between the change and the notice, so that
  // the waiter is either already waiting or yet to look: it misses nothing.
  void Tick() {
    { std::lock_guard lock(tickMutex_); }
    tick_.notify_all();
  }

  std::uint32_t seed_;
  std::mt19937 rng_;                    // the UI thread's choices
  std::atomic<long long> windowMs_{0};  // the window's sleeps, added up
  std::atomic<bool> inRun_{false};      // a Start handler is playing its run
  std::atomic<bool> runBegan_{false};   // a Start handler has begun, at any time
  std::atomic<bool> ended_{false};      // the sequence's message loop has ended
  std::mutex tickMutex_;
  std::condition_variable tick_;
  std::string broken_;
  StormModel model_;
  double hookChance_ = 0;
  int userGapMs_ = 0;
  TForm1* form_ = nullptr;

  bool inExit_ = false;
  bool lastDrawWasFrame_ = false;
  int pausedAfterDraws_ = -1;  // pictures drawn at the run's latest poll for Step
};

class GuiClickStorm : public ::testing::TestWithParam<int> {};

TEST_P(GuiClickStorm, SequencesDrawOnlyTheRightFramesAndEndIdle) {
  TUMBRIX_SKIP_WITHOUT_THREADS();
  StormTally total;
  const int first = GetParam() * kSequencesPerShard + 1;
  for (int seed = first; seed < first + kSequencesPerShard; ++seed) {
    GuiStorm storm(static_cast<std::uint32_t>(seed));
    const std::string broken = storm.Play();
    ASSERT_TRUE(broken.empty()) << broken;
    total += storm.Counts();
  }
  // Whether a random click also lands inside a pause is left to chance; that
  // the storm reaches pauses at all is not.
  EXPECT_GT(total.pauses, 0);
  EXPECT_GT(total.nestedStarts, 0);
  EXPECT_GT(total.sheetsInRun, 0);
  EXPECT_GT(total.stopsInRun, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, GuiClickStorm, ::testing::Range(0, kShards));

}  // namespace
}  // namespace tumbrix::testing
