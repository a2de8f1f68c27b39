// The one failure type: a refusal or error that stops the program with the
// system's message text ("Illegal function call", "File not found", ...).
#pragma once

#include <stdexcept>
#include <string>

namespace glimpt {

inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInputPastEndOfFile = "Input past end of file";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kOutOfMemory = "Out of memory";

class Failure : public std::runtime_error {
 public:
  // message is the text shown in the failure report; module names where it
  // happened (the location suffix), for example "DISPLAY".
  explicit Failure(const std::string& message, std::string module = "DISPLAY")
      : std::runtime_error(message), module_(std::move(module)) {}
  const std::string& module() const { return module_; }
  // What standard error adds to the report (the file and what became of
  // it); the emulated screen shows only the message.
  const std::string& detail() const { return detail_; }
  Failure& set_detail(std::string detail) {
    detail_ = std::move(detail);
    return *this;
  }

 private:
  std::string module_;
  std::string detail_;
};

}  // namespace glimpt
