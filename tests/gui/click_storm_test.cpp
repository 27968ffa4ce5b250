// The real window under a user clicking at random: queued clicks of every
// button and the close box, posted from the frame hook (so they arrive inside
// a run's event processing, often several at once) and from a thread of their
// own at random moments (so they arrive in pauses and while idle too). Each
// sequence starts on a fresh window, as the program starts. The seed fixes
// every choice of click and delay; thread timing can still vary.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <thread>

#include "core/scripted_window.h"
#include "main_window_fixture.h"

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

// Queues a click as the window system would; safe from any thread.
void Post(TForm1& form, Button b) {
  switch (b) {
    case Button::Start:
      return TestProbe::PostClick(*form.Button1);
    case Button::Step:
      return TestProbe::PostClick(*form.Button3);
    case Button::Exit:
      return TestProbe::PostClick(*form.Button2);
    case Button::ShowPattern:
      return TestProbe::PostClick(*form.Button4);
    case Button::CloseBox:
      return TestProbe::PostCloseBox(form);
  }
}

const framework::TBitmap& Sheet() {
  static const framework::TBitmap sheet = ReferenceSheet();
  return sheet;
}

// What the storms went through, so a generator that stopped reaching a
// situation fails instead of passing quietly.
struct Tally {
  int pauses = 0;  // runs paused by Step, seen polling for the next one
  int nestedStarts = 0;
  int sheetsInRun = 0;
  int stopsInRun = 0;
};

class GuiStorm {
 public:
  explicit GuiStorm(std::uint32_t seed) : seed_(seed), rng_(seed) {
    const double hookChances[] = {0.3, 0.1, 0.03};
    const int userGapsMs[] = {3, 15, 60};
    hookChance_ = hookChances[Uniform(0, 2)];
    userGapMs_ = userGapsMs[Uniform(0, 2)];
  }

  // Plays the sequence on a fresh window: "" when all went well, else what broke.
  std::string Play() {
    TestProbe::ResetTerminated(*Application);
    Application->OnException = [this](TObject*, const std::exception& e) {
      Require(false, std::string("a handler threw: ") + e.what());
    };
    Application->CreateForm(Form1);
    form_ = Form1;
    Observe();

    std::atomic<bool> ended{false};
    std::thread user([this, &ended, seed = rng_()] { User(seed, ended); });
    if (Uniform(0, 3) != 0) Post(*form_, Button::Start);
    Application->Run();
    ended = true;
    user.join();

    Require(!TumbrixState().Running, "Running is set after the message loop ended");
    if (lastDrawWasFrame_) {
      const auto shown =
          PictureShows(TestProbe::ClientImage(*form_), Reference().Frame(frame_ - 1), 0, 127);
      Require(bool(shown),
              "the window does not show the last frame: " + std::string(shown.message()));
    }
    TestProbe::OnSleep(nullptr);
    Application->DestroyForms();
    Application->OnException = nullptr;
    TestProbe::ResetTerminated(*Application);
    return broken_;
  }

  const Tally& Counts() const { return tally_; }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Keeps the first broken rule and closes the window to end the sequence.
  void Require(bool ok, const std::string& what) {
    if (ok || !broken_.empty()) return;
    std::ostringstream out;
    out << "seed " << seed_ << ", frame " << shown_ << ", last click " << ButtonName(lastClick_)
        << ": " << what;
    broken_ = out.str();
    TestProbe::PostCloseBox(*form_);
  }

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
      if (!inExit_) lastClick_ = Button::CloseBox;
      if (inRun_ && !stopInRun_) {
        stopInRun_ = true;
        ++tally_.stopsInRun;
      }
      handler(s);
    };
    form_->Canvas()->OnDraw = [this](TObject*) { CheckDraw(); };
    TestProbe::OnSleep([this](unsigned ms) {
      if (ms != tumbrix::PausePollMs || pausedAfterDraws_ == draws_) return;
      pausedAfterDraws_ = draws_;
      ++tally_.pauses;
    });
  }

  void Handle(Button b, const framework::TNotifyEvent& handler, TObject* sender) {
    lastClick_ = b;
    switch (b) {
      case Button::Start: {
        const bool nested = TumbrixState().Running;
        const int draws = draws_;
        if (nested) {
          ++tally_.nestedStarts;
        } else {
          inRun_ = true;
          frame_ = 0;
          stopInRun_ = false;
        }
        handler(sender);
        if (nested) {
          Require(draws_ == draws, "a Start during a run drew frames");
          Require(TumbrixState().Running, "a Start during a run ended the run");
          return;
        }
        inRun_ = false;
        Require(!TumbrixState().Running, "Running is still set after the run returned");
        Require(frame_ == FramesPerRun || stopInRun_,
                "the run ended before frame 511 without EXIT or the close box");
        return;
      }
      case Button::ShowPattern:
        tally_.sheetsInRun += inRun_;
        sheet_ = true;
        handler(sender);
        sheet_ = false;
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
    ++draws_;
    const CoreState& s = TumbrixState();
    if (sheet_) {
      Require(std::memcmp(s.FrameBitmap->ScanLine(0), Sheet().ScanLine(0), 126 * RowBytes) == 0,
              "the sheet shows wrong rows");
      lastDrawWasFrame_ = false;
    } else {
      shown_ = frame_;
      Require(inRun_, "a frame was drawn outside a run");
      Require(!stopInRun_, "a frame was drawn after EXIT or the close box");
      Require(frame_ < FramesPerRun, "a run drew more than 512 frames");
      Require(frame_ >= FramesPerRun || PictureHash(*s.FrameBitmap) == Reference().Hash(frame_),
              "the picture is not the frame of its number");
      const int k = StackHeight(frame_);
      for (int j = 0; j < PictureHeight; ++j) {
        Require(s.RowMap[j] <= 9, "a RowMap entry is out of 0..9");
        if (j % 2 == 0 && j >= 2 * std::max(k, 0))
          Require(s.RowMap[j] == 0, "an even RowMap entry above the stack is not blank");
      }
      ++frame_;
      lastDrawWasFrame_ = true;
    }
    // While a picture is on screen the user may click, sometimes several times.
    if (std::bernoulli_distribution(hookChance_)(rng_)) {
      for (int c = Uniform(1, 3); c > 0; --c) Post(*form_, kButtons[Uniform(0, kLastButton)]);
    }
  }

  // The user's own thread: clicks at random moments, then quits; a window
  // that never closes fails the test by its seed.
  void User(std::uint32_t seed, const std::atomic<bool>& ended) {
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int clicks = uniform(0, 6);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int c = 0; !ended; ++c) {
      std::this_thread::sleep_for(std::chrono::milliseconds(uniform(0, 2 * userGapMs_)));
      if (ended) break;
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "seed %u: the window never closed\n", seed_);
        std::abort();
      }
      if (c < clicks) {
        for (int n = uniform(1, 2); n > 0; --n) Post(*form_, kButtons[uniform(0, kLastButton)]);
      } else {
        Post(*form_, uniform(0, 1) ? Button::Exit : Button::CloseBox);
      }
    }
  }

  std::uint32_t seed_;
  std::mt19937 rng_;  // the UI thread's choices
  double hookChance_ = 0;
  int userGapMs_ = 0;
  TForm1* form_ = nullptr;

  bool inRun_ = false;
  bool stopInRun_ = false;
  bool sheet_ = false;
  bool inExit_ = false;
  bool lastDrawWasFrame_ = false;
  int frame_ = 0;   // frame number the run draws next
  int shown_ = -1;  // frame number drawn last
  int draws_ = 0;
  int pausedAfterDraws_ = -1;  // draws_ at the run's latest poll for Step
  Button lastClick_ = Button::Start;
  std::string broken_;
  Tally tally_;
};

class GuiClickStorm : public ::testing::TestWithParam<int> {};

TEST_P(GuiClickStorm, SequencesDrawOnlyTheRightFramesAndEndIdle) {
  TUMBRIX_SKIP_WITHOUT_THREADS();
  Tally total;
  const int first = GetParam() * kSequencesPerShard + 1;
  for (int seed = first; seed < first + kSequencesPerShard; ++seed) {
    GuiStorm storm(static_cast<std::uint32_t>(seed));
    const std::string broken = storm.Play();
    ASSERT_TRUE(broken.empty()) << broken;
    const Tally& t = storm.Counts();
    total.pauses += t.pauses;
    total.nestedStarts += t.nestedStarts;
    total.sheetsInRun += t.sheetsInRun;
    total.stopsInRun += t.stopsInRun;
  }
  EXPECT_GT(total.pauses, 0);
  EXPECT_GT(total.nestedStarts, 0);
  EXPECT_GT(total.sheetsInRun, 0);
  EXPECT_GT(total.stopsInRun, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, GuiClickStorm, ::testing::Range(0, kShards));

}  // namespace
}  // namespace tumbrix::testing
