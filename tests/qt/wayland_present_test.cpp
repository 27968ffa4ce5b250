// What reaches a Wayland compositor's screen, read back from the compositor
// itself (weston's screenshooter, and its scene graph for where things are):
// the picture's own subsurface, and the real main window drawing through it.
// Each test runs on a weston of its own (tests/gui/on_wayland.sh), at the
// scale CTest gives it.
#include <qpa/qplatformnativeinterface.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <wayland-client.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "framework/qt/qt_probe.h"
#include "framework/qt/wayland_subsurface.h"
#include "gui/main_window_fixture.h"
#include "qt/main_window_on_screen.h"
#include "qt/on_screen.h"
#include "qt/wayland_answers.h"
#include "qt/wayland_refusals.h"

namespace tumbrix::testing {
namespace {

using namespace std::chrono_literals;
using framework::Application;
using framework::TBitmap;
using framework::WaylandSubsurface;

// A surface as the compositor places it, in compositor units.
struct View {
  std::string header;  // its role and description
  QRect place;
};

// Every view of the compositor's scene graph.
std::vector<View> Views() {
  std::vector<View> views;
  FILE* pipe = popen("weston-debug scene-graph 2>/dev/null", "r");
  if (pipe == nullptr) return views;
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  pclose(pipe);
  const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.find("View ") != std::string::npos && line.find("(role ") != std::string::npos) {
      views.push_back({line, QRect()});
    } else if (!views.empty() && line.find("position:") != std::string::npos) {
      std::vector<int> at;  // x, y, and the corner past the view
      for (auto it = std::sregex_iterator(line.begin(), line.end(), number);
           it != std::sregex_iterator(); ++it)
        at.push_back(static_cast<int>(std::lround(std::stod(it->str()))));
      if (at.size() >= 4)
        views.back().place = QRect(QPoint(at[0], at[1]), QPoint(at[2], at[3]) - QPoint(1, 1));
    }
  }
  return views;
}

// Where the compositor shows the top-level window of that title; null if nowhere.
QRect WindowPlace(const std::string& title) {
  for (const View& v : Views())
    if (v.header.find("xdg_toplevel") != std::string::npos &&
        v.header.find(title) != std::string::npos)
      return v.place;
  return {};
}

// Where the compositor shows each subsurface.
std::vector<QRect> SubsurfacePlaces() {
  std::vector<QRect> places;
  for (const View& v : Views())
    if (v.header.find("wl_subsurface") != std::string::npos) places.push_back(v.place);
  return places;
}

int Scale() {
  const char* scale = std::getenv("TUMBRIX_WAYLAND_SCALE");
  return scale != nullptr ? std::atoi(scale) : 1;
}

// The compositor's whole output, at its own pixels.
QImage Screenshot() {
  QTemporaryDir dir;
  const std::string command =
      "cd '" + dir.path().toStdString() + "' && weston-screenshooter >/dev/null 2>&1";
  if (!dir.isValid() || std::system(command.c_str()) != 0) return {};
  const QStringList shots = QDir(dir.path()).entryList({"*.png"}, QDir::Files);
  if (shots.size() != 1) return {};
  return QImage(dir.filePath(shots.front())).convertToFormat(QImage::Format_RGB32);
}

// `size` logical pixels from `at` (compositor units) on the compositor's
// screen, against `expected` (0xRRGGBB).
::testing::AssertionResult CompositorShows(QPoint at, QSize size,
                                           const std::function<std::uint32_t(int, int)>& expected) {
  return ScreenShows(Screenshot(), QRect(at, size), Scale(), expected);
}

// Stops the compositor until Resume, for a while, or until the end of the
// scope.
class CompositorStop {
 public:
  CompositorStop() {
    const char* pid = std::getenv("TUMBRIX_WESTON_PID");
    pid_ = pid != nullptr ? std::atoi(pid) : 0;
  }
  ~CompositorStop() {
    if (resumer_.joinable()) resumer_.join();
    Resume();
  }
  // Stops it now; a thread of its own has it go on after `pause`. The stop
  // is the fault and its length the test's own: a timed hold, not a wait.
  void StopFor(std::chrono::milliseconds pause) {
    Stop();
    resumer_ = std::thread([this, pause] {
      std::this_thread::sleep_for(pause);
      Resume();
    });
  }
  bool StoppedFor() const { return resumer_.joinable(); }
  bool Known() const { return pid_ > 0; }
  void Stop() {
    if (kill(pid_, SIGSTOP) == 0) stopped_ = true;
  }
  void Resume() {
    if (stopped_.exchange(false)) kill(pid_, SIGCONT);
  }

 private:
  pid_t pid_ = 0;
  std::atomic<bool> stopped_{false};
  std::thread resumer_;
};

// A bare frameless window: nothing of the toolkit's paints into it.
class SubsurfaceTest : public ::testing::Test {
 protected:
  static constexpr char kTitle[] = "subsurface test";

  void SetUp() override {
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(kTitle);
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.resize(80, 60);
    ShowAndWait();
  }

  void ShowAndWait() {
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return Exposed(window); }));
  }

  // Puts a picture of its own into `s`: each pixel's colour from its place and `seed`.
  static bool PutPattern(WaylandSubsurface& s, std::uint32_t seed) {
    rows.assign(static_cast<std::size_t>(s.Area().width()) * s.Area().height(), 0);
    for (int y = 0; y < s.Area().height(); ++y)
      for (int x = 0; x < s.Area().width(); ++x)
        // The unused byte set, as in the toolkit's own images: weston copies it
        // to its screen, and its screenshooter takes it for alpha.
        rows[y * s.Area().width() + x] = 0xff000000 | Pattern(x, y, seed);
    return s.Put(reinterpret_cast<const std::uint8_t*>(rows.data()), 4 * s.Area().width());
  }
  static std::uint32_t Pattern(int x, int y, std::uint32_t seed) {
    return (seed ^
            (static_cast<std::uint32_t>(x) * 0x010203 + static_cast<std::uint32_t>(y) * 0x0a0b00)) &
           0xffffff;
  }

  // A machine busy with other work can keep the compositor from answering
  // for longer than a subsurface waits in use: tests that are not about that
  // limit give it all the time a test has.
  static WaylandSubsurface::Options Patient() {
    WaylandSubsurface::Options options;
    options.setUpLimit = 30s;
    options.waitLimit = 30s;
    return options;
  }

  bool WaitShown(const WaylandSubsurface& s) {
    return WaitUntil([&] { return framework::Drawn(s); });
  }

  AnswersWakeTheUi answersWake;
  QWidget window;
  static inline std::vector<std::uint32_t> rows;
};

const QRect kArea(8, 6, 40, 30);

// The latest put is on screen, pixel for pixel at the output's scale, at its
// place in the window; two puts, so both buffers take their turn.
TEST_F(SubsurfaceTest, ThePutPictureIsOnScreenExactlyAtItsPlace) {
  auto s = WaylandSubsurface::Create(window, kArea, Patient());
  ASSERT_NE(s, nullptr) << "weston offers subsurfaces and shared memory";
  // Its place comes with the window's next commit.
  window.update();
  ASSERT_TRUE(PutPattern(*s, 0x203040));
  ASSERT_TRUE(WaitShown(*s));
  ASSERT_TRUE(PutPattern(*s, 0xc08010));
  ASSERT_TRUE(WaitShown(*s));
  const QRect windowPlace = WindowPlace(kTitle);
  ASSERT_FALSE(windowPlace.isNull()) << "the window is not in the compositor's scene";
  const QPoint at = windowPlace.topLeft() + kArea.topLeft();
  EXPECT_EQ(SubsurfacePlaces(), std::vector<QRect>{QRect(at, kArea.size())});
  EXPECT_TRUE(
      CompositorShows(at, kArea.size(), [](int x, int y) { return Pattern(x, y, 0xc08010); }));
}

// Each way of not getting one, done for real: no subsurface.
TEST_F(SubsurfaceTest, ARefusedSetUpGivesNoSubsurface) {
  const std::pair<WaylandFault, const char*> faults[] = {
      {WaylandFault::kNoSurfaceHandle, "the toolkit without the window's surface"},
      {WaylandFault::kNoSubcompositor, "the compositor without subsurfaces"},
  };
  for (const auto& [fault, what] : faults) {
    WaylandRefusal refusal(fault);
    EXPECT_EQ(WaylandSubsurface::Create(window, kArea, Patient()), nullptr) << what;
    EXPECT_TRUE(refusal.Made()) << what << ": never asked for";
  }
  EXPECT_EQ(WaylandSubsurface::Create(window, QRect(60, 50, 40, 30)), nullptr)
      << "an area past the window's edge";
  window.hide();
  EXPECT_EQ(WaylandSubsurface::Create(window, kArea), nullptr) << "a hidden window";
  ShowAndWait();
  // None of them leaves the connection unusable.
  EXPECT_NE(WaylandSubsurface::Create(window, kArea, Patient()), nullptr);
}

// The window's surface goes with the window hidden: the subsurface is lost
// with it, shows nothing more, and one is made again once it is back.
TEST_F(SubsurfaceTest, HidingTheWindowLosesTheSubsurface) {
  auto s = WaylandSubsurface::Create(window, kArea, Patient());
  ASSERT_NE(s, nullptr);
  window.update();
  ASSERT_TRUE(PutPattern(*s, 1));
  ASSERT_TRUE(WaitShown(*s));
  window.hide();
  EXPECT_TRUE(s->Lost());
  EXPECT_FALSE(PutPattern(*s, 2));
  s.reset();
  ShowAndWait();
  s = WaylandSubsurface::Create(window, kArea, Patient());
  ASSERT_NE(s, nullptr);
  window.update();
  ASSERT_TRUE(PutPattern(*s, 3));
  EXPECT_TRUE(WaitShown(*s));
}

// A compositor that stops answering keeps a buffer past the wait limit: the
// put that needs it is refused, instead of waiting as long as it likes.
TEST_F(SubsurfaceTest, ACompositorThatKeepsItsBufferIsGivenUpWithinTheLimit) {
  CompositorStop stop;
  if (!stop.Known()) GTEST_SKIP() << "no TUMBRIX_WESTON_PID: the compositor is not ours to stop";
  // Set up as patiently as the other tests: only the put's wait is short.
  WaylandSubsurface::Options options = Patient();
  options.waitLimit = 200ms;
  auto s = WaylandSubsurface::Create(window, kArea, options);
  ASSERT_NE(s, nullptr);
  window.update();
  ASSERT_TRUE(PutPattern(*s, 1));
  ASSERT_TRUE(WaitShown(*s));
  stop.Stop();
  // Committed at once, as the compositor has drawn the last: the first
  // buffer stays the compositor's until it takes this one.
  EXPECT_TRUE(PutPattern(*s, 2));
  EXPECT_FALSE(PutPattern(*s, 3));
  stop.Resume();
  EXPECT_FALSE(PutPattern(*s, 4)) << "given up for good";
}

// The real main window: what the compositor shows is the picture's own
// surface, at the picture's place, showing what the window holds.
class MainWindowOnWayland : public MainWindowOnScreen {
 protected:
  AnswersWakeTheUi answersWake;

  bool PictureShown() {
    const WaylandSubsurface* s = framework::platform::PictureSurfaceOf(*Form1);
    return s != nullptr && framework::Drawn(*s);
  }

  // The picture's own surface shows `expected`, at the picture's place.
  ::testing::AssertionResult ScreenShowsPicture(const TBitmap& expected) {
    const WaylandSubsurface* s = framework::platform::PictureSurfaceOf(*Form1);
    if (s == nullptr) return ::testing::AssertionFailure() << "the picture has no surface";
    if (s->Area() != PictureArea())
      return ::testing::AssertionFailure() << "the picture's surface is not at the picture";
    const QRect window = WindowPlace("Tumbrix");
    if (window.isNull()) return ::testing::AssertionFailure() << "no window in the scene";
    const QPoint at = window.topLeft() + PictureArea().topLeft();
    if (SubsurfacePlaces() != std::vector<QRect>{QRect(at, PictureArea().size())})
      return ::testing::AssertionFailure() << "the compositor has no subsurface at the picture";
    return CompositorShows(at, PictureArea().size(),
                           [&](int x, int y) { return PixelOf(expected, x, y); });
  }

  // The screen shows `expected` at the picture's place, however it got there.
  ::testing::AssertionResult ScreenShowsAtPicture(const TBitmap& expected) {
    const QRect window = WindowPlace("Tumbrix");
    if (window.isNull()) return ::testing::AssertionFailure() << "no window in the scene";
    return CompositorShows(window.topLeft() + PictureArea().topLeft(), PictureArea().size(),
                           [&](int x, int y) { return PixelOf(expected, x, y); });
  }

  void RunToTheEnd() {
    TestProbe::PostClick(*Form1->Button1);
    ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
    ASSERT_TRUE(WaitUntil([&] { return PictureShown(); }));
    for (int i = 0; i < FramesPerRun; ++i)
      ASSERT_EQ(drawnHashes[i], Reference().Hash(i)) << "frame " << i;
  }
};

TEST_F(MainWindowOnWayland, ARunEndsOnItsLastFrameOnScreen) {
  RunToTheEnd();
  EXPECT_TRUE(ScreenShowsPicture(Reference().Frame(FramesPerRun - 1)));
}

// Counts a window's hides: each destroys its surface.
class Hides : public QObject {
 public:
  explicit Hides(QWindow* window) : window_(window) { window_->installEventFilter(this); }
  ~Hides() override { window_->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) ++count;
    return QObject::eventFilter(watched, event);
  }

 private:
  QWindow* window_;
};

// The window's surface destroyed and made again in the middle of a run: the
// picture gets a surface of its own again, and the run ends on screen.
TEST_F(MainWindowOnWayland, ARemapMidRunEndsOnScreen) {
  const std::pair<const char*, std::function<void()>> remaps[] = {
      {"hidden and shown",
       [this] {
         Form().hide();
         Form().show();
       }},
      // The title bar declines it by remapping the window.
      {"a maximize declined", [this] { Form().setWindowState(Qt::WindowMaximized); }},
  };
  for (const auto& [what, remap] : remaps) {
    SCOPED_TRACE(what);
    draws = 0;
    drawnHashes.clear();
    drawActions.clear();
    AtDraw(150, remap);
    Hides hides(Form().windowHandle());
    RunToTheEnd();
    EXPECT_EQ(hides.count, 1) << "the window was not remapped";
    EXPECT_TRUE(ScreenShowsPicture(Reference().Frame(FramesPerRun - 1)));
  }
}

// A compositor stopped for a while in the middle of a run: the program never
// waits for it, and the run still ends on its last frame, on screen, through
// the picture's own surface.
TEST_F(MainWindowOnWayland, ACompositorStoppedMidRunEndsOnScreen) {
  CompositorStop stop;
  if (!stop.Known()) GTEST_SKIP() << "no TUMBRIX_WESTON_PID: the compositor is not ours to stop";
  AtDraw(100, [&] { stop.StopFor(300ms); });
  RunToTheEnd();
  EXPECT_TRUE(stop.StoppedFor()) << "the compositor was never stopped";
  EXPECT_TRUE(ScreenShowsPicture(Reference().Frame(FramesPerRun - 1)));
}

// A compositor stopped for longer than a put waits for a buffer: the window
// gives up the picture's surface and carries on with the backing store, and
// the run still ends on its last frame, on screen.
TEST_F(MainWindowOnWayland, ACompositorStoppedPastTheWaitLimitLeavesThePictureToTheStore) {
  CompositorStop stop;
  if (!stop.Known()) GTEST_SKIP() << "no TUMBRIX_WESTON_PID: the compositor is not ours to stop";
  AtDraw(100, [&] {
    // Stopped with the latest frame drawn: the next is committed at once, and
    // the one after needs the buffer the compositor then still holds.
    const WaylandSubsurface* s = framework::platform::PictureSurfaceOf(*Form1);
    WaitForAnswers([&] { return s == nullptr || framework::Drawn(*s); }, 30s);
    stop.StopFor(1500ms);
  });
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
  for (int i = 0; i < FramesPerRun; ++i)
    ASSERT_EQ(drawnHashes[i], Reference().Hash(i)) << "frame " << i;
  EXPECT_EQ(framework::platform::PictureSurfaceOf(*Form1), nullptr)
      << "the picture kept its surface";
  EXPECT_TRUE(SubsurfacePlaces().empty());
  // The store's last flush reaches the screen at the compositor's next frame:
  // each screenshot is one.
  bool shown = false;
  for (int i = 0; i < 20 && !shown; ++i) {
    Application->ProcessMessages();
    shown = ScreenShowsAtPicture(Reference().Frame(FramesPerRun - 1));
  }
  EXPECT_TRUE(ScreenShowsAtPicture(Reference().Frame(FramesPerRun - 1)));
}

// The connection broken for real in the middle of a run, by a request the
// compositor must refuse: the toolkit ends the program with its own word on
// it, and nothing of the picture's surface crashes or waits meanwhile.
using MainWindowOnWaylandDeathTest = MainWindowOnWayland;
TEST_F(MainWindowOnWaylandDeathTest, ABrokenConnectionMidRunEndsTheProgramWithTheToolkitsWord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        AtDraw(100, [&] {
          QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
          auto* display =
              static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
          auto* surface = static_cast<wl_surface*>(
              native->nativeResourceForWindow("surface", Form().windowHandle()));
          // A scale below one is a protocol error: the compositor hangs up.
          wl_surface_set_buffer_scale(surface, 0);
          wl_display_flush(display);
        });
        TestProbe::PostClick(*Form1->Button1);
        WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; });
        std::fprintf(stderr, "the run ended on a broken connection\n");
        std::_Exit(0);
      },
      // An exit of its own with a failure status: not a signal, not a run
      // carried on as if nothing happened.
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
      "Wayland connection");
}

// A paused run shows the very frame it paused on.
TEST_F(MainWindowOnWayland, APauseShowsItsFrame) {
  constexpr int kPausedAfter = 200;
  AtDraw(kPausedAfter - 1, [] { PostPress(*Form1, Button::Step); });
  bool checked = false;
  ::testing::AssertionResult shown = ::testing::AssertionFailure() << "never paused";
  // While paused the run polls: on the UI thread, once its frame is on screen.
  TestProbe::OnSleep([&](unsigned ms) {
    pausedAfterDraws = draws.load();
    if (ms != PausePollMs || checked || draws != kPausedAfter || !PictureShown()) return;
    checked = true;
    shown = ScreenShowsPicture(Reference().Frame(kPausedAfter - 1));
    // The run ends there.
    PostPress(*Form1, Button::Exit);
  });
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return checked && !TumbrixState().Running; }));
  EXPECT_EQ(draws, kPausedAfter);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace tumbrix::testing
