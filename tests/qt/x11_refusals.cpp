#include "qt/x11_refusals.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "qt/interposed.h"

namespace tumbrix::testing {
namespace {

ArmedFault<XFault> armedFault;
// Made in place of the program's; marked to go once the server has had it.
int otherSegment = -1;

bool Spoils(XFault fault) { return armedFault.Spoils(fault); }

}  // namespace

XRefusal::XRefusal(XFault fault) { armedFault.Arm(fault); }

XRefusal::~XRefusal() {
  armedFault.Disarm();
  // Gone once the server lets go of it too.
  if (otherSegment >= 0) shmctl(otherSegment, IPC_RMID, nullptr);
  otherSegment = -1;
}

bool XRefusal::Made() const { return armedFault.Made(); }

}  // namespace tumbrix::testing

using tumbrix::testing::Spoils;
using tumbrix::testing::XFault;

extern "C" xcb_void_cookie_t xcb_shm_attach_checked(xcb_connection_t* c, xcb_shm_seg_t shmseg,
                                                    std::uint32_t shmid, std::uint8_t read_only) {
  static const auto real =
      tumbrix::testing::Real<decltype(&xcb_shm_attach_checked)>("xcb_shm_attach_checked");
  if (Spoils(XFault::kAttachRefused)) return real(c, shmseg, ~0u, read_only);
  if (Spoils(XFault::kServerSeesOtherMemory)) {
    // A segment as large, that the server attaches in place of the program's.
    shmid_ds ours{};
    const int other = shmctl(static_cast<int>(shmid), IPC_STAT, &ours) == 0
                          ? shmget(IPC_PRIVATE, ours.shm_segsz, IPC_CREAT | 0600)
                          : -1;
    // Without it the attach would be refused, and the case not tested.
    if (other < 0) tumbrix::testing::armedFault.Unmade();
    tumbrix::testing::otherSegment = other;
    return real(c, shmseg, static_cast<std::uint32_t>(other), read_only);
  }
  return real(c, shmseg, shmid, read_only);
}

extern "C" xcb_void_cookie_t xcb_create_gc_checked(xcb_connection_t* c, xcb_gcontext_t cid,
                                                   xcb_drawable_t drawable,
                                                   std::uint32_t value_mask,
                                                   const void* value_list) {
  static const auto real =
      tumbrix::testing::Real<decltype(&xcb_create_gc_checked)>("xcb_create_gc_checked");
  if (Spoils(XFault::kGcRefused)) drawable = XCB_NONE;
  return real(c, cid, drawable, value_mask, value_list);
}

extern "C" xcb_void_cookie_t xcb_shm_create_pixmap_checked(
    xcb_connection_t* c, xcb_pixmap_t pid, xcb_drawable_t drawable, std::uint16_t width,
    std::uint16_t height, std::uint8_t depth, xcb_shm_seg_t shmseg, std::uint32_t offset) {
  static const auto real = tumbrix::testing::Real<decltype(&xcb_shm_create_pixmap_checked)>(
      "xcb_shm_create_pixmap_checked");
  // Far past the end of any segment a window's picture needs.
  if (Spoils(XFault::kPixmapRefused)) offset = 0x7ffffff0;
  return real(c, pid, drawable, width, height, depth, shmseg, offset);
}
