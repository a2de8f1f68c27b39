/*
 * Turns the display's character cells into UTF-8 text and writes it to a file, reporting an output
 * error as a HostError that names the file.
 */
#include "runner/text_dump.h"

#include "display/cp437.h"
#include "runner/host_error.h"
#include "runner/safe_output.h"

namespace glimpt {

std::string TextScreenText(const Display& display) {
  std::string out;
  std::string row_codes;
  for (int row = 0; row < display.text_rows(); ++row) {
    row_codes.clear();
    for (int column = 0; column < display.text_columns(); ++column) {
      row_codes += static_cast<char>(display.Cell(row, column).code);
    }
    // The newline is added after the conversion, so only cell codes pass through it.
    out += Utf8FromCp437(row_codes);
    out += '\n';
  }
  return out;
}

void WriteTextDump(const Display& display, const std::filesystem::path& file) {
  try {
    WriteWholeFile(file, TextScreenText(display));
  } catch (const OutputError& e) {
    throw HostError("cannot write " + file.string() + ": " + e.what());
  }
}

}  // namespace glimpt
