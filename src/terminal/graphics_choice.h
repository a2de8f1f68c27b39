// Which way a terminal is sent a graphics mode's picture: kitty's
// graphics protocol, sixel, or Unicode symbols (half blocks and sextants,
// two colours a cell), by what the terminal is known to support or as the
// user chose.
#pragma once

#include <optional>
#include <string_view>

namespace glimpt {

enum class GraphicsKind { Kitty, Sixel, Symbols };
enum class GraphicsChoice { Auto, Kitty, Sixel, Symbols };

// What is known of the terminal.
struct TerminalFacts {
  // chafa's terminal database, from TERM, TERM_PROGRAM and the like.
  bool database_kitty = false;
  bool database_sixel = false;
  // Inside tmux or screen, which pass neither protocol on (and whose own
  // environment may still name the terminal outside).
  bool multiplexer = false;
  // The terminal's reply to a device-attributes query, when it gave one:
  // whether it offers sixel (attribute 4).
  std::optional<bool> attributes_sixel;
};

// True when TERM, TMUX or STY say a multiplexer runs.
bool InsideMultiplexer(std::string_view term, bool tmux_set, bool sty_set);
// Whether a reply to the primary device-attributes query (ESC [ c),
// ESC [ ? 62 ; 4 ; 22 c, lists attribute 4 (sixel graphics).
bool AttributesOfferSixel(std::string_view reply);
// The way to send pictures: the user's choice, or for Auto kitty, then
// sixel, then symbols, as the terminal supports them.
GraphicsKind ChooseGraphics(GraphicsChoice choice, const TerminalFacts& facts);
// True when the device-attributes query can still tell more than the
// database did (only sixel is learnt from it).
bool WorthAskingAttributes(GraphicsChoice choice, const TerminalFacts& facts);

}  // namespace glimpt
