// The ways a window's surface reaches the screen, a class each behind one
// interface: memory shared with the X server (x11_presenter), a surface of
// the picture's own on Wayland (wayland_presenter, in a build with the
// toolkit's private interface), and the toolkit's backing store, which every
// window system has. A window takes the best way its
// window system offers once it is first on screen, and goes back to the
// backing store when that way is lost; the backing store is never lost.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <memory>

class QWidget;

namespace framework::platform {

// What a way to the screen works on: the top-level window, its client area
// (whose coordinates are the surface's) and the surface the area shows.
struct PresenterTarget {
  QWidget& window;
  QWidget& client;
  QImage& surface;
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  enum class Put { kShown, kLeftToTheStore, kLost };

  // Before the surface is written: false once the screen stopped reading
  // what was put from it, and this way is lost.
  virtual bool Lock() { return true; }
  // Shows a rectangle of the client area now; `picture` says it is one that
  // is drawn again and again at one place. What this way leaves, the backing
  // store shows; a lost way has shown nothing.
  virtual Put Show(const QRect& client, bool picture) = 0;
  // The window left the screen.
  virtual void Hidden() {}
};

// The toolkit's own way, always there: the rows go into the window's backing
// store, flushed at once, or a repaint where the store is not a plain 32-bit
// image at one pixel per logical pixel.
class BackingStorePresenter final : public Presenter {
 public:
  explicit BackingStorePresenter(PresenterTarget target) : t_(target) {}
  Put Show(const QRect& client, bool picture) override;

 private:
  bool CopyToStore(const QRect& rect);

  PresenterTarget t_;
  // Kept from frame to frame: making a region allocates.
  QRegion shownRegion_;
};

// The better way for a window now on screen, if its window system has one.
std::unique_ptr<Presenter> BestPresenter(PresenterTarget target);

}  // namespace framework::platform
