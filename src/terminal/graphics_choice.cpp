/*
 * Works out the picture format from plain values, keeping no state and doing no terminal input or
 * output. WorthAskingAttributes is true just where ChooseGraphics would go on to read the
 * attributes reply, so the query belongs between the two.
 */
#include "terminal/graphics_choice.h"

namespace glimpt {

bool InsideMultiplexer(std::string_view term, bool tmux_set, bool sty_set) {
  return tmux_set || sty_set || term.starts_with("tmux") || term.starts_with("screen");
}

// From ESC [ ? 62 ; 4 ; 22 c the list is "62;4;22". Whole entries are compared, so 14 or 42 does
// not pass for 4.
bool AttributesOfferSixel(std::string_view reply) {
  if (!reply.starts_with("\x1b[?") || !reply.ends_with("c")) return false;
  std::string_view list = reply.substr(3, reply.size() - 4);
  while (!list.empty()) {
    const size_t end = list.find(';');
    if (list.substr(0, end) == "4") return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

bool WorthAskingAttributes(GraphicsChoice choice, const TerminalFacts& facts) {
  if (choice != GraphicsChoice::Auto) return false;
  return facts.multiplexer || (!facts.database_kitty && !facts.database_sixel);
}

GraphicsKind ChooseGraphics(GraphicsChoice choice, const TerminalFacts& facts) {
  switch (choice) {
    case GraphicsChoice::Kitty: return GraphicsKind::Kitty;
    case GraphicsChoice::Sixel: return GraphicsKind::Sixel;
    case GraphicsChoice::Symbols: return GraphicsKind::Symbols;
    case GraphicsChoice::Auto: break;
  }
  // A multiplexer's reply to the query is its own, and tells what it passes on.
  if (!facts.multiplexer) {
    if (facts.database_kitty) return GraphicsKind::Kitty;
    if (facts.database_sixel) return GraphicsKind::Sixel;
  }
  // No reply counts as no sixel.
  if (facts.attributes_sixel.value_or(false)) return GraphicsKind::Sixel;
  return GraphicsKind::Symbols;
}

}  // namespace glimpt
