#include "terminal/terminfo_keys.h"

#include <unistd.h>

#include <string>

// term.h defines many short macros: last, after every other header.
#include <term.h>

namespace glimpt {

namespace {

struct Capability {
  const char* name;
  KeyPress press;
};

const Capability kKeyCapabilities[] = {
    {"kf1", {Key::F1}},        {"kf2", {Key::F2}},         {"kf3", {Key::F3}},        {"kf4", {Key::F4}},
    {"kf5", {Key::F5}},        {"kf6", {Key::F6}},         {"kf7", {Key::F7}},        {"kf8", {Key::F8}},
    {"kf9", {Key::F9}},        {"kf10", {Key::F10}},       {"kf11", {Key::F11}},      {"kf12", {Key::F12}},
    {"kcuu1", {Key::Up}},      {"kcud1", {Key::Down}},     {"kcub1", {Key::Left}},    {"kcuf1", {Key::Right}},
    {"khome", {Key::Home}},    {"kend", {Key::End}},       {"kpp", {Key::PageUp}},    {"knp", {Key::PageDown}},
    {"kich1", {Key::Insert}},  {"kdch1", {Key::Delete}},   {"kent", {Key::Enter}},
    {"kcbt", {Key::Tab, 0, true}},
};

}  // namespace

TerminfoFacts ReadTerminfo(const char* term) {
  TerminfoFacts facts;
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != 0) return facts;  // no entry, or no TERM
  for (const Capability& c : kKeyCapabilities) {
    const char* value = tigetstr(c.name);
    // Only escape sequences: single bytes (Backspace as ^H or DEL) are
    // known to the decoder already.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || value[0] != '\x1b' || value[1] == '\0') {
      continue;
    }
    facts.keys.push_back(KeySequence{value, c.press});
  }
  const int colours = tigetnum("colors");
  facts.colours = colours > 0 ? colours : 0;
  del_curterm(cur_term);
  return facts;
}

}  // namespace glimpt
