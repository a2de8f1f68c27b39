// The terminal's key decoder on any bytes: never more presses than bytes,
// only keys the program knows and printable characters, nothing left
// waiting once the bytes have stopped, and the same presses however the
// bytes are split between reads (a terminal over a slow link sends a
// sequence in pieces).
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

// Strings of a terminal's own, some the start of others and of built-in forms.
const std::vector<glimpt::KeySequence>& Extra() {
  static const std::vector<glimpt::KeySequence> extra = {
      {"\x1b[[A", glimpt::KeyPress{glimpt::Key::F1}},
      {"\x1b\t", glimpt::KeyPress{glimpt::Key::Tab, 0, true}},
      {"\x1b[2~", glimpt::KeyPress{glimpt::Key::Insert}},
      {"\x1b[2;", glimpt::KeyPress{glimpt::Key::F12}},
      {"\x1bOP", glimpt::KeyPress{glimpt::Key::F1}},
  };
  return extra;
}

bool Same(const glimpt::KeyPress& a, const glimpt::KeyPress& b) {
  return a.key == b.key && a.character == b.character && a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the rest is split.
  const unsigned split_seed = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  glimpt::KeyDecoder whole(Extra());
  std::vector<glimpt::KeyPress> at_once;
  whole.Feed(bytes, at_once);
  whole.NoMoreBytes(at_once);
  if (whole.Waiting()) std::abort();
  if (at_once.size() > bytes.size()) std::abort();

  glimpt::KeyDecoder pieces(Extra());
  std::vector<glimpt::KeyPress> in_pieces;
  size_t at = 0;
  unsigned step = split_seed;
  while (at < bytes.size()) {
    step = step * 1103515245u + 12345u;
    const size_t n = 1 + (step >> 16) % 7;
    pieces.Feed(bytes.substr(at, n), in_pieces);
    at += n;
  }
  pieces.NoMoreBytes(in_pieces);
  if (in_pieces.size() != at_once.size()) std::abort();
  for (size_t i = 0; i < at_once.size(); ++i) {
    if (!Same(at_once[i], in_pieces[i])) std::abort();
    const glimpt::KeyPress& p = at_once[i];
    if (static_cast<int>(p.key) < static_cast<int>(glimpt::Key::Character) ||
        static_cast<int>(p.key) > static_cast<int>(glimpt::Key::Delete)) {
      std::abort();
    }
    if (p.key == glimpt::Key::Character && static_cast<unsigned char>(p.character) < 0x20) std::abort();
  }
  return 0;
}
