// The page takes no --keys-file; a key file would be one in the page's own
// in-memory files.
#include "runner/keys_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runner/host_error.h"

namespace glimpt {

std::string ReadKeysFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw HostError("--keys-file: " + file.string() + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace glimpt
