#include "qt/wayland_refusals.h"

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <QGuiApplication>
#include <cstring>
#include <memory>

#include "qt/interposed.h"

namespace tumbrix::testing {
namespace {

ArmedFault<WaylandFault> armedFault;

bool Spoils(WaylandFault fault) { return armedFault.Spoils(fault); }

// The toolkit's native interface, but for the surfaces of its windows.
class WithoutWindowSurfaces : public QPlatformNativeInterface {
 public:
  // The real interface is borrowed, not owned: destroying this wrapper leaves it alone.
  explicit WithoutWindowSurfaces(QPlatformNativeInterface* real) : real_(real) {}
  void* nativeResourceForIntegration(const QByteArray& resource) override {
    return real_->nativeResourceForIntegration(resource);
  }
  void* nativeResourceForScreen(const QByteArray& resource, QScreen* screen) override {
    return real_->nativeResourceForScreen(resource, screen);
  }
  void* nativeResourceForWindow(const QByteArray& resource, QWindow* window) override {
    return resource == "surface" ? nullptr : real_->nativeResourceForWindow(resource, window);
  }

 private:
  QPlatformNativeInterface* real_;
};

// The registry's announcements, but for the subsurfaces' global.
struct WithoutSubcompositor {
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    // Without this announcement the listener never learns the number it would need to bind the
    // global.
    if (std::strcmp(interface, "wl_subcompositor") == 0) return;
    auto& self = *static_cast<WithoutSubcompositor*>(data);
    self.listener->global(self.data, registry, name, interface, version);
  }
  // A removal carries only the number, not the interface, so nothing is filtered here.
  static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name) {
    auto& self = *static_cast<WithoutSubcompositor*>(data);
    self.listener->global_remove(self.data, registry, name);
  }

  const wl_registry_listener* listener = nullptr;
  void* data = nullptr;
};

// One registry at a time is listened to through it: the one set up while armed.
WithoutSubcompositor withoutSubcompositor;
wl_registry_listener withoutSubcompositorListener{WithoutSubcompositor::Global,
                                                  WithoutSubcompositor::GlobalRemove};

// What the toolkit's native interface is while the spoilt answer may be used.
std::unique_ptr<WithoutWindowSurfaces> withoutWindowSurfaces;

}  // namespace

WaylandRefusal::WaylandRefusal(WaylandFault fault) { armedFault.Arm(fault); }

WaylandRefusal::~WaylandRefusal() {
  armedFault.Disarm();
  // Destroys the wrapper, so a pointer obtained from the spoilt call must not be used after the
  // refusal ends.
  withoutWindowSurfaces.reset();
}

bool WaylandRefusal::Made() const { return armedFault.Made(); }

}  // namespace tumbrix::testing

using tumbrix::testing::Spoils;
using tumbrix::testing::WaylandFault;

QPlatformNativeInterface* QGuiApplication::platformNativeInterface() {
  using Call = QPlatformNativeInterface* (*)();
  // The lookup goes by the mangled symbol name; the member is static, so a plain function pointer
  // can call it.
  static const auto real =
      tumbrix::testing::Real<Call>("_ZN15QGuiApplication23platformNativeInterfaceEv");
  QPlatformNativeInterface* native = real();
  // Null is tested first, so a missing interface never asks for the fault.
  if (native == nullptr || !Spoils(WaylandFault::kNoSurfaceHandle)) return native;
  auto& without = tumbrix::testing::withoutWindowSurfaces;
  without = std::make_unique<tumbrix::testing::WithoutWindowSurfaces>(native);
  return without.get();
}

extern "C" int wl_proxy_add_listener(wl_proxy* proxy, void (**implementation)(void), void* data) {
  static const auto real =
      tumbrix::testing::Real<decltype(&wl_proxy_add_listener)>("wl_proxy_add_listener");
  // The class is compared first, so listeners on other proxies do not ask for the fault.
  if (std::strcmp(wl_proxy_get_class(proxy), "wl_registry") != 0 ||
      !Spoils(WaylandFault::kNoSubcompositor))
    return real(proxy, implementation, data);
  auto& without = tumbrix::testing::withoutSubcompositor;
  // libwayland takes any listener struct as an array of function pointers; this cast turns it back
  // into the registry's two.
  without.listener = reinterpret_cast<const wl_registry_listener*>(implementation);
  without.data = data;
  // The proxy keeps both pointers after this call, even once the refusal is gone, hence the static
  // storage.
  return real(proxy,
              reinterpret_cast<void (**)(void)>(&tumbrix::testing::withoutSubcompositorListener),
              &without);
}
