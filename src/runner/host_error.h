// An error of the host itself (a dump or a screenshot that cannot be
// written, a window that cannot be opened): not one of the program's own
// failures, so main reports it plainly and ends with exit code 1.
#pragma once

#include <stdexcept>
#include <string>

namespace glimpt {

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace glimpt
