#include "terminal/terminal_host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "display/display.h"
#include "display/frame.h"
#include "runner/quit_signals.h"
#include "runner/real_time_pacer.h"
#include "terminal/cell_grid.h"
#include "terminal/cell_writer.h"
#include "terminal/chafa_pictures.h"
#include "terminal/key_decoder.h"
#include "terminal/picture_layout.h"
#include "terminal/symbol_picture.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminal_session.h"
#include "terminal/terminfo_keys.h"
#include "terminal/text_screen.h"

extern char** environ;

namespace glimpt {

namespace {

using Clock = std::chrono::steady_clock;

// Unpaced, virtual frames come far faster than a terminal can show them.
constexpr std::chrono::microseconds kMinUnpacedPresentInterval{1'000'000 / 70};
// How long the terminal may take to answer the device-attributes query.
constexpr std::chrono::milliseconds kAttributesTimeout{300};
// The cell size assumed, in pixels, where the terminal does not say.
constexpr int kAssumedCellWidth = 8;
constexpr int kAssumedCellHeight = 16;
// After this many kitty images drawn over one another the picture is sent
// whole, so that the terminal can let go of the ones it holds.
constexpr int kMostKittyImages = 256;

// How often a graphics picture may be sent at most: what a terminal shows
// smoothly.
std::chrono::microseconds MinPictureInterval(GraphicsKind kind) {
  switch (kind) {
    case GraphicsKind::Symbols: return std::chrono::microseconds{1'000'000 / 35};
    case GraphicsKind::Sixel: return std::chrono::microseconds{1'000'000 / 20};
    case GraphicsKind::Kitty: return std::chrono::microseconds{1'000'000 / 25};
  }
  return std::chrono::microseconds{1'000'000 / 20};
}
// The share of a core that making pictures may take: after a picture that
// took long to make, the next one waits the longer (a palette that turns
// changes every cell of every frame).
constexpr int kPictureCostShare = 40;  // 1/40 of a core, 2.5 %

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

int RoundUpTo(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

struct TerminalHost::Impl {
  explicit Impl(const TerminalOptions& options);

  void ChooseGraphics(GraphicsChoice choice);
  void FollowTerminal();
  void Draw(const Display& display);
  void Clear();
  void DrawNotice();
  void DrawText(const Display& display);
  void DrawPicture(const Display& display, bool whole);
  void PlacePicture(const Display& display);
  void DrawPictureBox(const CellBox& box);

  TerminalSession session;
  TerminfoFacts terminfo = ReadTerminfo();
  KeyDecoder decoder{terminfo.keys};
  ColourDepth depth = ColourDepthOf(EnvironmentValue("COLORTERM"), EnvironmentValue("TERM"), terminfo.colours);
  CellWriter writer{depth};
  GraphicsKind kind = GraphicsKind::Symbols;
  std::optional<ChafaPictures> pictures;
  std::optional<SymbolPicture> symbols;
  TerminalSize size;
  // The cells wanted on the terminal and the ones it shows.
  CellGrid wanted, shown;
  enum class Showing { Nothing, Notice, Text, Picture };
  Showing showing = Showing::Nothing;
  // The picture of a graphics mode, at the mode's size, and where it goes.
  Frame frame;
  PixelRect pending;
  PictureLayout layout;
  DisplayMode picture_mode = DisplayMode::Text80x25;
  int kitty_images = 0;
  uint64_t shown_generation = 0;
  bool redraw = true;
  bool paced = true;
  RealTimePacer pacer;
  Clock::time_point last_present{};
  Clock::time_point next_picture{};
  bool gone = false;
  ScriptPlayer player;
  std::vector<uint32_t> scaled;
  std::string out;
};

TerminalHost::Impl::Impl(const TerminalOptions& options) : paced(options.paced) {
  ChooseGraphics(options.graphics);
  const bool console = EnvironmentValue("TERM") == "linux";
  pictures.emplace(kind, !console);
  symbols.emplace([this](const std::vector<uint32_t>& pixels, int count, std::vector<TerminalCell>& cells) {
    pictures->StripSymbols(pixels, count, cells);
  });
  size = session.Size();
}

void TerminalHost::Impl::ChooseGraphics(GraphicsChoice choice) {
  TerminalFacts facts;
  facts.multiplexer = InsideMultiplexer(EnvironmentValue("TERM"), std::getenv("TMUX") != nullptr,
                                        std::getenv("STY") != nullptr);
  LookUpTerminalDatabase(environ, facts.database_kitty, facts.database_sixel);
  if (WorthAskingAttributes(choice, facts)) {
    const std::string reply = session.Ask("\x1b[c", "\x1b[?", 'c', kAttributesTimeout);
    if (!reply.empty()) facts.attributes_sixel = AttributesOfferSixel(reply);
  }
  kind = glimpt::ChooseGraphics(choice, facts);
}

// Suspension, continuation and a new size all mean drawing anew.
void TerminalHost::Impl::FollowTerminal() {
  if (session.SuspendIfAsked()) redraw = true;
  if (session.TakeContinued()) redraw = true;
  if (session.TakeResized()) redraw = true;
  if (redraw) size = session.Size();
}

void TerminalHost::Impl::Clear() {
  out += "\x1b[0m\x1b[2J";
  if (kind == GraphicsKind::Kitty) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
  kitty_images = 0;
  shown.Reset(size.columns, size.rows);
  wanted.Reset(size.columns, size.rows);
  writer.Forget();
}

void TerminalHost::Impl::DrawNotice() {
  if (showing != Showing::Notice || redraw) {
    Clear();
    ComposeNotice(TooSmallNotice(size.columns, size.rows), wanted);
    writer.Update(wanted, shown, out);
  }
  showing = Showing::Notice;
}

void TerminalHost::Impl::DrawText(const Display& display) {
  if (showing != Showing::Text || redraw) Clear();
  ComposeTextScreen(display, wanted);
  writer.Update(wanted, shown, out);
  showing = Showing::Text;
}

// Where the picture goes, for its kind: symbols in cells of 8 x 8 of
// chafa's pixels; sixel at the terminal's pixel size, above the bottom
// row (so that an image never scrolls the screen), in bands of six pixel
// rows; kitty at the terminal's cells, its pixels no finer than the mode's.
void TerminalHost::Impl::PlacePicture(const Display& display) {
  const bool known = size.cell_width > 0 && size.cell_height > 0;
  const int cell_width = known ? size.cell_width : kAssumedCellWidth;
  const int cell_height = known ? size.cell_height : kAssumedCellHeight;
  layout = PictureLayout{};
  switch (kind) {
    case GraphicsKind::Symbols:
      layout.cells = PictureCells(size.columns, size.rows, cell_width, cell_height);
      layout.cell_width = layout.cell_height = 8;
      break;
    case GraphicsKind::Sixel:
      layout.cells = PictureCells(size.columns, size.rows - 1, cell_width, cell_height);
      layout.cell_width = cell_width;
      layout.cell_height = cell_height;
      layout.row_step = 6 / std::gcd(cell_height, 6);
      break;
    case GraphicsKind::Kitty: {
      layout.cells = PictureCells(size.columns, size.rows, cell_width, cell_height);
      const int columns = std::max(1, layout.cells.columns), rows = std::max(1, layout.cells.rows);
      layout.cell_width = std::clamp((display.info().width + columns - 1) / columns, 1, cell_width);
      layout.cell_height = std::clamp((display.info().height + rows - 1) / rows, 1, cell_height);
      break;
    }
  }
}

void TerminalHost::Impl::DrawPictureBox(const CellBox& box) {
  const int x = box.column * layout.cell_width, y = box.row * layout.cell_height;
  const int width = box.columns * layout.cell_width;
  switch (kind) {
    case GraphicsKind::Symbols:
      return;  // all boxes at once, in DrawPicture
    case GraphicsKind::Sixel: {
      // Whole bands of six rows, the last one reaching into the next row of
      // cells with what the picture shows there; none below the picture.
      const int height = std::min(RoundUpTo(box.rows * layout.cell_height, 6), (layout.pixel_height() - y) / 6 * 6);
      if (height <= 0) return;
      ScalePicture(frame, layout.pixel_width(), layout.pixel_height(), {x, y, width, height}, scaled);
      out += MoveTo(layout.cells.row + box.row, layout.cells.column + box.column);
      pictures->AppendImage(scaled, width, height, box.columns, box.rows, out);
      break;
    }
    case GraphicsKind::Kitty:
      ScalePicture(frame, layout.pixel_width(), layout.pixel_height(), {x, y, width, box.rows * layout.cell_height},
                   scaled);
      out += MoveTo(layout.cells.row + box.row, layout.cells.column + box.column);
      pictures->AppendImage(scaled, width, box.rows * layout.cell_height, box.columns, box.rows, out);
      ++kitty_images;
      break;
  }
  writer.Forget();
}

void TerminalHost::Impl::DrawPicture(const Display& display, bool whole) {
  std::vector<CellBox> boxes;
  if (whole) {
    RenderFrame(display, frame);
    PlacePicture(display);
    boxes.push_back({0, 0, layout.cells.columns, layout.cells.rows});
  } else {
    const FrameChanges changes = RenderFrameArea(display, frame, pending);
    boxes = ChangedBoxes(changes.rects, frame.width, frame.height, layout);
  }
  if (kind == GraphicsKind::Symbols) {
    if (whole) symbols->Reset(layout);
    symbols->Update(frame, boxes, wanted);
    writer.Update(wanted, shown, out);
    return;
  }
  for (const CellBox& box : boxes) DrawPictureBox(box);
}

void TerminalHost::Impl::Draw(const Display& display) {
  if (size.columns < kLeastColumns || size.rows < kLeastRows) {
    DrawNotice();
  } else if (!IsGraphics(display.mode())) {
    DrawText(display);
  } else {
    const bool whole = showing != Showing::Picture || redraw || picture_mode != display.mode() ||
                       (kind == GraphicsKind::Kitty && kitty_images >= kMostKittyImages);
    if (whole) Clear();
    const Clock::time_point start = Clock::now();
    DrawPicture(display, whole);
    showing = Showing::Picture;
    picture_mode = display.mode();
    const Clock::time_point end = Clock::now();
    next_picture = start + std::max<Clock::duration>(MinPictureInterval(kind), (end - start) * kPictureCostShare);
  }
  pending = {};
  redraw = false;
  shown_generation = display.generation();
}

TerminalHost::TerminalHost(const TerminalOptions& options, std::vector<ScriptStep> script, FileStore& files)
    : impl_(std::make_unique<Impl>(options)), files_(files) {
  impl_->player = ScriptPlayer(std::move(script));
}

TerminalHost::~TerminalHost() = default;

void TerminalHost::Present(const Display& display) {
  Impl& s = *impl_;
  s.player.NoteChanges(display);
  // The display reports each boundary's changes once; a picture not sent
  // now keeps them for later.
  s.pending = UnionOf(s.pending, FrameAreaOf(display, display.changes()));
  s.FollowTerminal();
  // Behind: this frame is dropped; the next one that goes out shows its changes.
  if (!s.session.Drain()) return;
  if (display.generation() == s.shown_generation && !s.redraw) return;
  const Clock::time_point now = Clock::now();
  if (!s.paced && now - s.last_present < kMinUnpacedPresentInterval) return;
  // Pictures go out at most at their own rate; a change of what is shown, at once.
  if (!s.redraw && s.showing == Impl::Showing::Picture && IsGraphics(display.mode()) &&
      display.mode() == s.picture_mode && now < s.next_picture) {
    return;
  }
  s.last_present = now;
  s.Draw(display);
  s.session.Send(s.out);
  s.out.clear();
  s.session.Drain();
}

int64_t TerminalHost::Pace(int64_t virtual_ns) {
  Impl& s = *impl_;
  if (!s.paced) return virtual_ns;
  const RealTimePacer::Step step = s.pacer.Next(virtual_ns, Clock::now());
  if (step.wait_until) s.session.WaitUntil(*step.wait_until);
  return step.virtual_ns;
}

void TerminalHost::TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) {
  Impl& s = *impl_;
  s.FollowTerminal();
  std::string bytes;
  if (!s.session.TakeInput(bytes)) s.gone = true;
  if (!bytes.empty()) {
    s.decoder.Feed(bytes, presses);
  } else if (s.decoder.Waiting() && Clock::now() - s.session.last_input() >= kEscTimeout) {
    s.decoder.NoMoreBytes(presses);
  }
  // After the script ends the terminal stays, with the user at the keys.
  s.player.AtFrameBoundary(virtual_ns, display, presses);
}

// SIGTERM, SIGINT and SIGHUP count as Enter at the menu, as in the window.
bool TerminalHost::QuitRequested() const { return impl_->gone || impl_->player.quit() || QuitSignalReceived(); }

ScriptPlayer& TerminalHost::script_player() { return impl_->player; }

}  // namespace glimpt
