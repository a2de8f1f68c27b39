// The page's own WriteWholeFile: text dumps go to emscripten's in-memory file
// system, which nothing else shares and no failure can leave half-written
// for anyone, so a plain write does; the POSIX one (linux/safe_output.cpp)
// needs calls this libc lacks. A failure says why, in the system's words.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runner/safe_output.h"

namespace glimpt {

void WriteWholeFile(const std::filesystem::path& target, std::string_view bytes) {
  std::FILE* out = std::fopen(target.c_str(), "wb");
  if (!out) throw OutputError(std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const int write_error = errno;
  if (std::fclose(out) != 0 || !written) throw OutputError(std::strerror(written ? errno : write_error));
}

}  // namespace glimpt
