// A window's client surface kept in memory shared with the X server, so a
// rectangle of it reaches the window with one small request: no copy into the
// toolkit's backing store, no copy through the socket, no wait for the server.
// Everything about the sharing is here; the window only asks for it, writes
// when WaitUntilRead allows, puts rectangles, and lets go when told to.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <chrono>
#include <cstdint>
#include <memory>

class QWidget;

namespace framework {

class X11SharedSurface : public QObject {
 public:
  struct Options {
    // How long a writer waits for the server to read a put before giving up
    // on sharing: a server that stops answering must not stop the program.
    std::chrono::milliseconds waitLimit{1000};
  };

  // Null when the widget's window cannot take it: not X11, not shown, no
  // shared memory with the server (a remote display), a pixel layout other
  // than 32-bit xRGB, any set-up request refused, or a server that does not
  // read and write the very memory this process does; null too for a widget
  // that is not at its window's top-left corner. The surface is the widget's
  // size; its pixels start out undefined. The widget is the one that paints
  // the surface: what went round the backing store is repainted by it.
  static std::unique_ptr<X11SharedSurface> Create(QWidget& widget, const Options& options);
  static std::unique_ptr<X11SharedSurface> Create(QWidget& widget) {
    return Create(widget, Options());
  }

  ~X11SharedSurface() override;
  X11SharedSurface(const X11SharedSurface&) = delete;
  X11SharedSurface& operator=(const X11SharedSurface&) = delete;

  // The pixels, 32-bit xRGB rows of BytesPerLine() bytes, one for each row
  // of the widget the surface was made for.
  std::uint8_t* Bits() const { return bits_; }
  int BytesPerLine() const { return bytesPerLine_; }

  // Sends a rectangle of the surface to the window. What goes round the
  // toolkit's backing store is painted into it when the window is exposed.
  void Put(const QRect& rect);

  // True once the server has read every rectangle put so far; until then the
  // surface must not be written. Costs one read of shared memory.
  bool Read() const;

  // True when the server has read every rectangle put so far: at once when
  // it has (the usual case, a frame after the put), else once it has caught
  // up. False when it has not within the wait limit: the surface is then not
  // to be written again, and the window goes back to the backing store.
  bool WaitUntilRead();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Connection;
  X11SharedSurface(QWidget& widget, const Options& options);

  QWidget& widget_;
  Options options_;
  std::unique_ptr<Connection> x_;
  std::uint8_t* bits_ = nullptr;
  int bytesPerLine_ = 0;
  QSize size_;
  // The server stamps this word, after each put, with the put's number: a
  // request is carried out only after every earlier one on the connection.
  const std::uint32_t* stamp_ = nullptr;
  std::uint32_t sent_ = 0;
  // What went to the window round the backing store since the last expose.
  QRect aroundStore_;
};

}  // namespace framework
