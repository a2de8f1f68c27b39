/*
 * Reads a key script file whole, as raw bytes, and reports failures as a HostError naming the
 * option and the path.
 */
#include "runner/keys_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "runner/host_error.h"

namespace glimpt {

namespace {

// Far more than any script a person or a test writes.
constexpr std::streamoff kMaxScriptBytes = std::streamoff{64} << 20;

}  // namespace

std::string ReadKeysFile(const std::filesystem::path& file) {
  const std::u8string name = file.u8string();
  auto fail = [&](const std::string& why) {
    return HostError("--keys-file: " + std::string(name.begin(), name.end()) + ": " + why);
  };
  std::error_code ec;
  // With ec a missing file does not throw here but fails at the open below.
  if (std::filesystem::is_directory(file, ec)) throw fail(std::strerror(EISDIR));
  std::ifstream in(file, std::ios::binary);
  if (!in) throw fail(std::strerror(errno));
  std::string text;
  char buffer[1 << 16];
  // The last, short read fails yet leaves its bytes in gcount(): 70,000 bytes arrive as 65,536 and
  // then 4,464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (static_cast<std::streamoff>(text.size()) > kMaxScriptBytes) throw fail("longer than 64 MiB");
  }
  if (in.bad()) throw fail(std::strerror(errno));
  return text;
}

}  // namespace glimpt
