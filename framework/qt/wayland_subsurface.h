// The picture on Wayland, through a surface of its own: a subsurface of the
// window's, at the picture's place, that each frame is committed to directly.
// The toolkit's way, the backing store, repaints the window and commits its
// whole surface, and at a scale of two has the compositor filter it; this
// surface takes a buffer written here, pixel for pixel at the output's scale,
// in desynchronised mode, so the compositor shows each frame by itself over
// the window. At most one frame is committed per frame the compositor draws:
// a frame put while the compositor has not drawn the last one waits in the
// other buffer, overwritten by any later one, and goes out when the
// compositor asks for the next; so the latest frame is always the one shown,
// a stopped compositor never stops the program, and no frame is committed
// that would not be seen. Everything about the subsurface is here; the window
// asks for one, hands it each frame, and goes back to its backing store when
// a put fails or the subsurface is lost with the window's own surface.
#pragma once

#include <QObject>
#include <QRect>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class QWidget;
struct wl_callback;

namespace framework {

class WaylandSubsurface : public QObject {
 public:
  struct Options {
    // How long setting up waits for the compositor's first answer.
    std::chrono::milliseconds setUpLimit{1000};
    // How long a put waits for the compositor to give back a buffer before
    // giving up on the subsurface: a compositor that stops answering must
    // not stop the program.
    std::chrono::milliseconds waitLimit{1000};
  };

  // Null when the window cannot take one: not Wayland, not exposed, a scale
  // that is not a whole number, an area that is empty or not inside the
  // window, a handle of the toolkit's or a global of the compositor's
  // missing, or the compositor not answering within the set-up limit. `area` is
  // in `window`'s coordinates, `window` a top-level widget. What the
  // subsurface shows takes its place at the window's next commit: the caller
  // has the window repaint the area.
  static std::unique_ptr<WaylandSubsurface> Create(QWidget& window, const QRect& area,
                                                   const Options& options);
  static std::unique_ptr<WaylandSubsurface> Create(QWidget& window, const QRect& area) {
    return Create(window, area, Options());
  }

  ~WaylandSubsurface() override;
  WaylandSubsurface(const WaylandSubsurface&) = delete;
  WaylandSubsurface& operator=(const WaylandSubsurface&) = delete;

  QRect Area() const { return area_; }
  int Scale() const { return scale_; }

  // Shows the area's pixels: Area().size() 32-bit xRGB words per row,
  // `bytesPerLine` bytes apart, copied at once. False when the subsurface can
  // show nothing more: lost, the connection broken, or no buffer given back
  // within the wait limit; the caller then goes back to its backing store.
  bool Put(const std::uint8_t* rows, std::ptrdiff_t bytesPerLine);

  // True once the window's own surface has gone (the window hidden, or
  // remapped): this one went with it, and shows nothing any more.
  bool Lost() const;
  // True when everything put has been committed and the compositor has
  // drawn it: the screen shows the latest picture.
  bool Drawn() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Wayland;
  friend struct WaylandSubsurfaceEvents;
  WaylandSubsurface(QWidget& window, const QRect& area, int scale, const Options& options);

  // Called with mutex_ held.
  void Commit(int buffer);
  void FrameDone();
  void Released(int buffer);
  // Reads and dispatches this subsurface's events until told to stop.
  void Listen();
  // Stops listening and lets go of everything on the compositor; idempotent.
  void Release();

  QWidget& window_;
  QRect area_;
  int scale_ = 1;
  Options options_;
  std::unique_ptr<Wayland> w_;
  std::thread listener_;
  int wake_ = -1;  // an eventfd that stops the listener

  mutable std::mutex mutex_;
  std::condition_variable released_;
  // Guarded by mutex_: each buffer held by the compositor, the buffer last
  // committed, the buffer written but not yet committed (-1 for none).
  bool busy_[2] = {false, false};
  int committed_ = 1;
  int pending_ = -1;
  // Asked for with the latest commit, until the compositor has drawn it.
  wl_callback* frame_ = nullptr;
  bool failed_ = false;
  bool lost_ = false;
};

}  // namespace framework
