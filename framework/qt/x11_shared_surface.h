// A window's client surface kept in memory shared with the X server, so a
// rectangle of it reaches the window with one small request: no copy into the
// toolkit's backing store, no copy through the socket, no wait for the server.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>

class QWindow;

namespace framework {

class X11SharedSurface {
 public:
  // Null when the window's display cannot take it: not X11, no shared memory
  // with the server (a remote display), a pixel layout other than 32-bit xRGB,
  // or any step of setting it up refused.
  static std::unique_ptr<X11SharedSurface> Create(QWindow& window, QSize size);

  ~X11SharedSurface();
  X11SharedSurface(const X11SharedSurface&) = delete;
  X11SharedSurface& operator=(const X11SharedSurface&) = delete;

  // The pixels, 32-bit xRGB rows of BytesPerLine() bytes, Size() of them.
  std::uint8_t* Bits() const { return bits_; }
  int BytesPerLine() const { return bytesPerLine_; }
  QSize Size() const { return size_; }

  // Sends a rectangle of the surface to the window.
  void Put(const QRect& rect);

  // True once the server has read every rectangle put so far; until then the
  // surface must not be written. Costs one read of shared memory.
  bool Read() const;

  // Returns when the server has read every rectangle put so far: at once when
  // it has (the usual case, a frame after the put), else after a round trip.
  void WaitUntilRead();

 private:
  struct Connection;
  X11SharedSurface() = default;

  std::unique_ptr<Connection> x_;
  std::uint8_t* bits_ = nullptr;
  int bytesPerLine_ = 0;
  QSize size_;
  // The server stamps this word, after each put, with the put's number: a
  // request is carried out only after every earlier one on the connection.
  const std::uint32_t* stamp_ = nullptr;
  std::uint32_t sent_ = 0;
};

}  // namespace framework
