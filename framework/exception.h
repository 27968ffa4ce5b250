// The framework's own failures, raised by its rules and by the backends
// alike, so they sit below both.
#pragma once

#include <stdexcept>

namespace framework {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by TApplication::Initialize when there is no screen to open windows on.
class EDisplayUnavailable : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace framework
