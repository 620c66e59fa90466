#pragma once
// The one exception type of the program: a message text, caught only at the boundaries
// that turn failures into a result (a failed load, a dropped frame, a message box).
#include <stdexcept>
#include <string>

namespace lumi {

class ELumiError : public std::runtime_error {
public:
  explicit ELumiError(const std::string& msg) : std::runtime_error(msg) {}
};

}  // namespace lumi
