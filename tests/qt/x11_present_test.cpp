// What reaches an X server's screen, read back from the server itself: the
// surface shared with it, and the real main window drawing through it.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "framework/qt/x11_shared_surface.h"
#include "gui/main_window_fixture.h"
#include "qt/main_window_on_screen.h"
#include "qt/on_screen.h"
#include "qt/x11_refusals.h"
#include "support/alloc_count/heap_count.h"

namespace tumbrix::testing {
namespace {

using namespace std::chrono_literals;
using framework::Application;
using framework::TBitmap;
using framework::X11SharedSurface;

xcb_connection_t* Connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// A rectangle of a window as the server holds it; null if the server gave
// none. Only for a screen of 24-bit pixels.
QImage ReadBack(xcb_window_t window, QRect r) {
  xcb_connection_t* c = Connection();
  std::unique_ptr<xcb_get_image_reply_t, FreeReply> reply(xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(r.x()),
                    static_cast<std::int16_t>(r.y()), static_cast<std::uint16_t>(r.width()),
                    static_cast<std::uint16_t>(r.height()), ~0u),
      nullptr));
  if (!reply) return {};
  QImage image(r.size(), QImage::Format_RGB32);
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(r.width());
  for (int y = 0; y < r.height(); ++y)
    std::memcpy(image.scanLine(y), xcb_get_image_data(reply.get()) + y * rowBytes, rowBytes);
  return image;
}

void Fill(X11SharedSurface& surface, QRect r, std::uint32_t xrgb) {
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(surface.Bits() + y * surface.BytesPerLine());
    std::fill(row + r.left(), row + r.right() + 1, xrgb);
  }
}

// Another client holding the X server: until Release, the server carries out
// nobody else's requests.
class ServerGrab {
 public:
  ServerGrab() : other_(xcb_connect(nullptr, nullptr)) {
    xcb_grab_server(other_);
    std::free(xcb_get_input_focus_reply(other_, xcb_get_input_focus(other_), nullptr));
  }
  ~ServerGrab() {
    Release();
    xcb_disconnect(other_);
  }
  bool Connected() const { return xcb_connection_has_error(other_) == 0; }
  void Release() {
    xcb_ungrab_server(other_);
    xcb_flush(other_);
  }

 private:
  xcb_connection_t* other_;
};

// The X errors the toolkit is handed while it lives: those of requests that
// nobody checked.
class UncheckedErrors : public QAbstractNativeEventFilter {
 public:
  UncheckedErrors() { QCoreApplication::instance()->installNativeEventFilter(this); }
  ~UncheckedErrors() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  // The major opcodes of the requests whose errors have come: a request
  // bound to fail is sent unchecked, and every earlier error is in once its
  // own has come.
  std::vector<int> Settle() {
    xcb_connection_t* c = Connection();
    marker_ = xcb_free_gc(c, XCB_NONE).sequence;
    xcb_flush(c);
    EXPECT_TRUE(WaitUntil([&] { return markerSeen_; }))
        << "the toolkit never handed over an X error";
    return others_;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (type != "xcb_generic_event_t" || event->response_type != 0) return false;
    const auto* error = static_cast<const xcb_generic_error_t*>(message);
    if (error->full_sequence == marker_) {
      markerSeen_ = true;
    } else {
      others_.push_back(error->major_code);
    }
    return true;
  }

 private:
  unsigned marker_ = 0;
  bool markerSeen_ = false;
  std::vector<int> others_;
};

// A bare toolkit window: nothing of the toolkit's paints into it.
class SharedSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.setAttribute(Qt::WA_NoSystemBackground);
    window.resize(64, 48);
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return Exposed(window); }));
    surface = X11SharedSurface::Create(window);
    ASSERT_NE(surface, nullptr) << "a local X server shares memory with its clients";
  }

  xcb_window_t Id() const { return static_cast<xcb_window_t>(window.winId()); }

  QWidget window;
  std::unique_ptr<X11SharedSurface> surface;
};

// Each way setting up can go wrong, done for real on the real server: no
// surface, and the window stays with the backing store.
TEST_F(SharedSurfaceTest, ARefusedStepOrAServerReadingOtherMemoryGivesNoSurface) {
  const std::pair<XFault, const char*> faults[] = {
      {XFault::kAttachRefused, "the attach refused"},
      {XFault::kGcRefused, "the graphics context refused"},
      {XFault::kPixmapRefused, "the stamp's pixmap refused"},
      {XFault::kServerSeesOtherMemory, "the server reading another segment"},
  };
  for (const auto& [fault, what] : faults) {
    UncheckedErrors errors;
    XRefusal refusal(fault);
    EXPECT_EQ(X11SharedSurface::Create(window), nullptr) << what;
    EXPECT_TRUE(refusal.Made()) << what << ": the request was never made";
    // Every set-up request is checked: no refusal reached the toolkit.
    EXPECT_EQ(errors.Settle(), std::vector<int>{}) << what;
  }
  // None of them leaves the connection unusable.
  EXPECT_NE(X11SharedSurface::Create(window), nullptr);
}

// A server held by another client for longer than the wait limit: the writer
// is told to give up, instead of waiting as long as the other client likes.
TEST_F(SharedSurfaceTest, AServerThatStopsAnsweringIsGivenUpWithinTheLimit) {
  X11SharedSurface::Options options;
  options.waitLimit = 200ms;
  surface = X11SharedSurface::Create(window, options);
  ASSERT_NE(surface, nullptr);
  ServerGrab grab;
  ASSERT_TRUE(grab.Connected());
  std::mutex mutex;
  std::condition_variable writerDoneChanged;
  bool writerDone = false;
  std::atomic<bool> released{false};
  // Lets go once the writer is done, or after a while, for a writer that
  // would otherwise wait without end.
  std::thread release([&] {
    std::unique_lock lock(mutex);
    writerDoneChanged.wait_for(lock, 20s, [&] { return writerDone; });
    released = true;
    grab.Release();
  });
  surface->Put(QRect(0, 0, 64, 48));
  const bool read = surface->WaitUntilRead();
  const bool releasedFirst = released;
  {
    std::lock_guard lock(mutex);
    writerDone = true;
  }
  writerDoneChanged.notify_one();
  release.join();
  EXPECT_FALSE(read);
  EXPECT_FALSE(releasedFirst) << "the writer waited until the server was let go";
  // Not a request is lost: once free again, the server reads the put before
  // it answers a request sent after it.
  xcb_connection_t* c = Connection();
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  EXPECT_TRUE(surface->Read());
}

TEST_F(SharedSurfaceTest, APutShowsJustItsRectangle) {
  const QRect all(0, 0, 64, 48), inner(8, 4, 20, 30);
  Fill(*surface, all, 0x102030);
  surface->Put(all);
  surface->WaitUntilRead();
  Fill(*surface, all, 0xa0b0c0);
  surface->Put(inner);
  surface->WaitUntilRead();
  EXPECT_TRUE(ScreenShows(ReadBack(Id(), all), all, 1, [&](int x, int y) {
    return inner.contains(x, y) ? 0xa0b0c0u : 0x102030u;
  }));
}

// Another client holds the server: the put waits in its queue, and whoever
// writes the surface next must wait for it too, or the put shows their pixels.
TEST_F(SharedSurfaceTest, WritersWaitUntilTheServerHasReadThePut) {
  auto grab = std::make_unique<ServerGrab>();
  ASSERT_TRUE(grab->Connected());

  const QRect all(0, 0, 64, 48);
  Fill(*surface, all, 0x336699);
  surface->Put(all);
  EXPECT_FALSE(surface->Read()) << "the server is held by another client";
  // The server held for a while, within the writer's wait limit: the hold is
  // the fault the writer must wait out, so its length is the test's own.
  std::thread release([&grab] {
    std::this_thread::sleep_for(300ms);
    grab->Release();
  });
  EXPECT_TRUE(surface->WaitUntilRead());
  EXPECT_TRUE(surface->Read());
  Fill(*surface, all, 0xff0000);
  release.join();
  grab.reset();

  EXPECT_TRUE(ScreenShows(ReadBack(Id(), all), all, 1, [](int, int) { return 0x336699u; }));
}

// The real main window: what the X server shows is what the window holds.
class MainWindowOnX : public MainWindowOnScreen {
 protected:
  // The picture as the server shows it, against a core bitmap.
  ::testing::AssertionResult ScreenShows(const TBitmap& expected) {
    const QRect picture = PictureArea();
    return testing::ScreenShows(ReadBack(static_cast<xcb_window_t>(Form().winId()), picture),
                                QRect(QPoint(), picture.size()), 1,
                                [&](int x, int y) { return PixelOf(expected, x, y); });
  }
};

TEST_F(MainWindowOnX, EveryFrameOfARunReachesTheScreen) {
  // Read back as each frame is drawn: a read is carried out after the put.
  std::vector<int> wrong;
  for (int n = 0; n < FramesPerRun; n += 37) {
    AtDraw(n, [this, n, &wrong] {
      if (!ScreenShows(Reference().Frame(n))) wrong.push_back(n);
    });
  }
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " frames not on screen, the first "
                             << wrong.front();
  EXPECT_TRUE(ScreenShows(Reference().Frame(511)));
}

TEST_F(MainWindowOnX, APictureUncoveredAfterARunIsTheLastFrame) {
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
  ASSERT_TRUE(ScreenShows(Reference().Frame(511)));

  QWidget cover;
  cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  cover.setGeometry(Form().geometry());
  cover.setStyleSheet("background: white");
  cover.show();
  // Up once the server no longer shows the picture where the window is.
  ASSERT_TRUE(WaitUntil([&] { return !ScreenShows(Reference().Frame(511)); }))
      << "the cover never came up";
  cover.hide();
  // The uncovered window is repainted from what it holds, not from a picture
  // the toolkit kept from before the run.
  WaitUntil([&] { return bool(ScreenShows(Reference().Frame(511))); });
  EXPECT_TRUE(ScreenShows(Reference().Frame(511)));
}

// Another client holds the server in the middle of a run for longer than a
// writer waits: the window gives up sharing and carries on with the backing
// store (whose own flushes wait for the server too), and the run still ends
// on its last frame, on screen.
TEST_F(MainWindowOnX, AServerHeldPastTheWaitLimitLeavesTheWindowToTheBackingStore) {
  std::unique_ptr<ServerGrab> grab;
  std::thread release;
  AtDraw(100, [&] {
    grab = std::make_unique<ServerGrab>();
    // Held past the wait limit and then let go: the hold is the fault, its
    // length the test's own.
    release = std::thread([&] {
      std::this_thread::sleep_for(1500ms);
      grab->Release();
    });
  });
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
  release.join();
  WaitUntil([&] { return bool(ScreenShows(Reference().Frame(511))); });
  EXPECT_TRUE(ScreenShows(Reference().Frame(511)));
  for (int i = 0; i < FramesPerRun; ++i)
    ASSERT_EQ(drawnHashes[i], Reference().Hash(i)) << "frame " << i;
}

// The shown window on X: after the first frame, which sets up the shared
// surface, presenting allocates nothing, in the toolkit or the X library, up
// to the last frame's pacing sleep (the run's end is no frame).
TEST_F(MainWindowOnX, FramesAfterTheFirstAllocateNothing) {
#ifndef TUMBRIX_COUNT_EVERY_MALLOC
  GTEST_SKIP() << "the sanitizers keep malloc to themselves";
#endif
  std::optional<HeapCount> counter;
  long allocations = -1;
  AtDraw(1, [&] { counter.emplace(); });
  std::string first;
  // The longest time from one frame's sleep to the next: a server that did
  // not read a put within the wait limit has the window go back to the
  // toolkit's backing store, which allocates, as it should.
  std::optional<std::chrono::steady_clock::time_point> lastSleep;
  std::chrono::steady_clock::duration longestFrame{};
  TestProbe::OnSleep([&](unsigned ms) {
    if (ms != FrameSleepMs || !counter) return;
    const auto now = std::chrono::steady_clock::now();
    if (lastSleep) longestFrame = std::max(longestFrame, now - *lastSleep);
    lastSleep = now;
    if (draws == FramesPerRun) {
      allocations = counter->Allocations();
      first = counter->FirstAllocation();
    }
  });
  TestProbe::PostClick(*Form1->Button1);
  // The click's handler plays the whole run inside this call.
  Application->ProcessMessages();
  counter.reset();
  EXPECT_EQ(draws, FramesPerRun);
  EXPECT_TRUE(ScreenShows(Reference().Frame(511)));
  if (longestFrame >= X11SharedSurface::Options{}.waitLimit)
    GTEST_SKIP()
        << "a frame took "
        << std::chrono::duration_cast<std::chrono::milliseconds>(longestFrame).count()
        << " ms: the X server, starved by a busy machine, may have been left past its wait "
           "limit, and the window to the backing store";
  EXPECT_EQ(allocations, 0) << "allocations in frames 3 to " << FramesPerRun << ", the first "
                            << first;
}

// Run only on screens that cannot share (tests/qt/CMakeLists.txt): a server
// without shared memory, and one of 16-bit pixels. The window falls back to
// the toolkit's backing store and still shows every frame.
using NoSharingOnX = MainWindowOnX;

TEST_F(NoSharingOnX, TheBackingStoreShowsTheRun) {
  EXPECT_EQ(X11SharedSurface::Create(Form()), nullptr);
  TestProbe::PostClick(*Form1->Button1);
  ASSERT_TRUE(WaitUntil([&] { return draws == FramesPerRun && !TumbrixState().Running; }));
  EXPECT_TRUE(
      PictureShows(TestProbe::ClientImage(*Form1), Reference().Frame(511), 0, PictureHeight - 1));
  // Pixels of 16 bits cannot hold every colour exactly; 24 bits can.
  if (Form().windowHandle()->screen()->depth() == 24) {
    EXPECT_TRUE(ScreenShows(Reference().Frame(511)));
  }
}

}  // namespace
}  // namespace tumbrix::testing
