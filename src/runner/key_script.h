// The key-script language of --keys and --keys-file: blank-separated
// tokens that press keys, type strings, let virtual time pass, write
// screenshots and text dumps, and end the program.
//
//   F1 ... F12  Enter Esc Tab Backspace Space  Up Down Left Right
//   Home End PgUp PgDn Ins Del   a  B  5  -      (one printable character)
//   Shift+F3  Ctrl+F3  Alt+x                     (modifiers, may be combined)
//   "123"                                        (typed character by character;
//                                                 \" and \\ inside)
//   wait:2s  wait:250ms  wait:10f                (virtual time; f = frames)
//   shot:FILE  text:FILE  quit
//   record:FILE.webp  record:FILE.gif  record:stop   (a recording of a part of the run)
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keys.h"

namespace glimpt {

struct ScriptStep {
  enum class Kind { Press, WaitTime, WaitFrames, Shot, Text, Quit, RecordStart, RecordStop };
  Kind kind = Kind::Press;
  KeyPress press;          // Press
  int64_t wait_ns = 0;     // WaitTime
  int64_t wait_frames = 0; // WaitFrames
  std::string file;        // Shot, Text, RecordStart
};

// A script that cannot be parsed; what() says which token and why.
class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The steps of a script; a quoted string becomes one Press per character.
// Recordings do not nest: record:stop ends the one record: began, and a
// recording still running at the end of the script runs to the end of the
// program. Throws KeyScriptError.
std::vector<ScriptStep> ParseKeyScript(std::string_view script);

}  // namespace glimpt
