// ThePlatform() alone in its object file: a program that defines its own, to
// watch or decorate the backend, links its own instead of this one, and the
// framework is built the same either way.
#include "framework/platform.h"

namespace framework::platform {

Platform& ThePlatform() { return BackendPlatform(); }

}  // namespace framework::platform
