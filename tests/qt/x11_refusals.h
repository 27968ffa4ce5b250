// Set-up requests of the shared surface made wrong on their way to the X
// server: this test program defines the X library's calls for them
// (x11_refusals.cpp) and passes each on to the real one, with one argument
// spoilt while an XRefusal is armed, so the real server refuses the request or
// reads memory other than the program's.
#pragma once

namespace tumbrix::testing {

enum class XFault {
  kAttachRefused,          // the segment to attach names none
  kGcRefused,              // the graphics context is made on no drawable
  kPixmapRefused,          // the stamp's pixmap lies past the segment's end
  kServerSeesOtherMemory,  // as across IPC namespaces: the id names another segment
};

// Spoils the next request of its kind made while it lives.
class XRefusal {
 public:
  explicit XRefusal(XFault fault);
  ~XRefusal();
  XRefusal(const XRefusal&) = delete;
  XRefusal& operator=(const XRefusal&) = delete;

  // True once a request was spoilt.
  bool Made() const;
};

}  // namespace tumbrix::testing
