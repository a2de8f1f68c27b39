/*
 * Wraps libchafa's canvases for two uses: StripSymbols reads the drawn canvas back as cells, while
 * AppendImage prints it as image bytes. Both get their canvas from CanvasFor, which keeps canvases
 * by geometry and sets them up for the kind given at construction. The terminal info built in the
 * constructor supplies the sequences for printing, and the symbol map serves the Symbols kind. The
 * object owns these libchafa handles and releases them in its destructor.
 */
#include "terminal/chafa_pictures.h"

#include <chafa.h>

#include "runner/host_error.h"

namespace glimpt {

namespace {

// Canvases are kept by size; more sizes than this and they are made anew.
constexpr size_t kMostCanvases = 32;

// The message is copied before g_error_free, since its text belongs to the error.
void SetSequence(ChafaTermInfo* info, ChafaTermSeq seq, const char* text) {
  GError* error = nullptr;
  chafa_term_info_set_seq(info, seq, text, &error);
  if (error) {
    const std::string why = error->message;
    g_error_free(error);
    throw HostError("libchafa refused a terminal sequence: " + why);
  }
}

}  // namespace

// The two flags are set independently, so both can be true for one terminal.
void LookUpTerminalDatabase(char** environment, bool& kitty, bool& sixel) {
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  kitty = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
  sixel = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
  chafa_term_info_unref(info);
}

ChafaPictures::ChafaPictures(GraphicsKind kind, bool sextants) : kind_(kind) {
  // The program is one thread; its pictures are small.
  chafa_set_n_threads(1);
  term_info_ = chafa_term_info_new();
  // The sequences as the protocols define them (kitty's with its replies
  // turned off, q=2), whatever the terminal database knows of this one.
  SetSequence(term_info_, CHAFA_TERM_SEQ_BEGIN_SIXELS, "\033P%1;%2;%3q");
  SetSequence(term_info_, CHAFA_TERM_SEQ_END_SIXELS, "\033\\");
  // Here a=T sends and shows the image at once and C=1 leaves the cursor where it was. m=1
  // announces more data, so the chunks below carry it too and the end sequence closes the transfer
  // with m=0.
  SetSequence(term_info_, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1,
              "\033_Ga=T,q=2,f=%1,s=%2,v=%3,c=%4,r=%5,C=1,m=1\033\\");
  SetSequence(term_info_, CHAFA_TERM_SEQ_END_KITTY_IMAGE, "\033_Gm=0\033\\");
  SetSequence(term_info_, CHAFA_TERM_SEQ_BEGIN_KITTY_IMAGE_CHUNK, "\033_Gm=1;");
  SetSequence(term_info_, CHAFA_TERM_SEQ_END_KITTY_IMAGE_CHUNK, "\033\\");
  symbols_ = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols_, static_cast<ChafaSymbolTags>(
                                             CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_HALF |
                                             (sextants ? CHAFA_SYMBOL_TAG_SEXTANT : CHAFA_SYMBOL_TAG_NONE)));
}

ChafaPictures::~ChafaPictures() {
  for (auto& [size, canvas] : canvases_) chafa_canvas_unref(canvas);
  chafa_symbol_map_unref(symbols_);
  chafa_term_info_unref(term_info_);
}

// The map owns the canvas returned. A later call may release it when the map is full, so callers
// fetch it again for each picture and don't hold on to it.
ChafaCanvas* ChafaPictures::CanvasFor(int columns, int rows, int cell_width, int cell_height) {
  const std::array<int, 4> size = {columns, rows, cell_width, cell_height};
  if (const auto it = canvases_.find(size); it != canvases_.end()) return it->second;
  // At 32 kept sizes, a request for a new one releases them all and starts again with an empty
  // map.
  if (canvases_.size() >= kMostCanvases) {
    for (auto& [old_size, canvas] : canvases_) chafa_canvas_unref(canvas);
    canvases_.clear();
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_AVERAGE);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  switch (kind_) {
    case GraphicsKind::Kitty: chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY); break;
    case GraphicsKind::Sixel: chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS); break;
    case GraphicsKind::Symbols:
      chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
      chafa_canvas_config_set_symbol_map(config, symbols_);
      // The pictures are flat colours: the quickest search finds their symbols.
      chafa_canvas_config_set_work_factor(config, 0.0f);
      break;
  }
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  // Checked before the canvas is stored, so the map never holds a null that a later call would
  // return as a canvas.
  if (!canvas) throw HostError("libchafa could not make a canvas");
  canvases_[size] = canvas;
  return canvas;
}

// The strip is a canvas one row high. For 80 cells it is 640 by 8 pixels with 2560 bytes to a row,
// so pixels must hold at least 5120 values; the size is not checked here.
void ChafaPictures::StripSymbols(const std::vector<uint32_t>& pixels, int count, std::vector<TerminalCell>& cells) {
  ChafaCanvas* canvas = CanvasFor(count, 1, CHAFA_SYMBOL_WIDTH_PIXELS, CHAFA_SYMBOL_HEIGHT_PIXELS);
  const int width = count * CHAFA_SYMBOL_WIDTH_PIXELS;
  // 0xFFRRGGBB in memory on a little-endian machine: B, G, R, A.
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED, reinterpret_cast<const guint8*>(pixels.data()),
                               width, CHAFA_SYMBOL_HEIGHT_PIXELS, width * 4);
  cells.resize(static_cast<size_t>(count));
  for (int x = 0; x < count; ++x) {
    TerminalCell& cell = cells[static_cast<size_t>(x)];
    gint fg = 0, bg = 0;
    chafa_canvas_get_colors_at(canvas, x, 0, &fg, &bg);
    cell.character = chafa_canvas_get_char_at(canvas, x, 0);
    cell.foreground = static_cast<uint32_t>(fg) & 0xFFFFFF;
    cell.background = static_cast<uint32_t>(bg) & 0xFFFFFF;
    cell.underline = false;
    // CellWriter ignores the colours of a plain cell, so this must be false for the symbols to
    // show in theirs.
    cell.plain = false;
  }
}

// For 640 x 384 pixels over 80 x 24 cells, kitty gets a canvas of 80 x 24 cells of 8 x 16 pixels,
// and sixel one of 80 x 64 cells of 8 x 6. Columns must not be 0, nor rows for kitty, as both are
// divisors.
void ChafaPictures::AppendImage(const std::vector<uint32_t>& pixels, int width, int height, int columns, int rows,
                                std::string& out) {
  // A sixel canvas counts in bands of six rows, kitty's in the cells it covers.
  ChafaCanvas* canvas = kind_ == GraphicsKind::Sixel ? CanvasFor(columns, height / 6, width / columns, 6)
                                                     : CanvasFor(columns, rows, width / columns, height / rows);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED, reinterpret_cast<const guint8*>(pixels.data()),
                               width, height, width * 4);
  // The printed string belongs to the caller, so it is freed once its bytes are copied to out.
  GString* printed = chafa_canvas_print(canvas, term_info_);
  out.append(printed->str, printed->len);
  g_string_free(printed, TRUE);
}

}  // namespace glimpt
