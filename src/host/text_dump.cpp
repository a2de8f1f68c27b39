/*
 * Writes the text screen to a file as UTF-8, one line per screen row.
 */
#include "host/text_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/cp437.h"
#include "host/host_error.h"
#include "host/open_file.h"

namespace glimpt {

// Trailing blanks are kept, so each row converts all its columns.
std::string TextScreenText(const Display& display) {
  std::string out;
  std::string row_codes;
  for (int row = 0; row < display.text_rows(); ++row) {
    row_codes.clear();
    for (int column = 0; column < display.text_columns(); ++column) {
      row_codes += static_cast<char>(display.Cell(row, column).code);
    }
    out += Utf8FromCp437(row_codes);
    out += '\n';
  }
  return out;
}

void WriteTextDump(const Display& display, const std::filesystem::path& file) {
  const std::string text = TextScreenText(display);
  std::FILE* f = OpenFileForWriting(file);
  if (!f) throw HostError("cannot write " + file.string() + ": " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Saved because fclose may change errno. The close itself is checked too, since buffered text
  // may reach the disk only then; its error is reported if the write had succeeded.
  const int saved_errno = errno;
  if (std::fclose(f) != 0 || !written) {
    throw HostError("cannot write " + file.string() + ": " + std::strerror(written ? errno : saved_errno));
  }
}

}  // namespace glimpt
