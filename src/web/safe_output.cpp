// The page's own WriteWholeFile: text dumps go to emscripten's in-memory file
// system, which nothing else shares and no failure can leave half-written
// for anyone, so a plain write does; the POSIX one (linux/safe_output.cpp)
// needs calls this libc lacks.
#include <fstream>

#include "runner/safe_output.h"

namespace glimpt {

void WriteWholeFile(const std::filesystem::path& target, std::string_view bytes) {
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) throw OutputError("cannot write " + target.string());
}

}  // namespace glimpt
