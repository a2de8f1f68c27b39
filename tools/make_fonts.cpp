// Build-time generator of the embedded code page 437 fonts.
//
//   make_fonts <font_dir> <output.cpp>
//
// Rasterises the pixel-exact TrueType conversions of the IBM PC fonts
// (Debian's fonts-pc) at their native size in FreeType's monochrome mode and
// writes the glyph bitmaps as C++ arrays. Each code is looked up through the
// font's Unicode cmap by way of the same code page 437 table that the runtime
// conversion uses.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../src/display/cp437_table.h"

namespace {

struct FontSource {
  const char* file_name;
  const char* array_name;
  int width;   // cell width in pixels: 8, or 9 for the VGA's text mode
  int height;  // cell height in pixels
};

constexpr std::array<FontSource, 4> kSources = {{
    {"Px_IBM_CGA.ttf", "kFont8x8Data", 8, 8},
    {"Px_IBM_EGA8.ttf", "kFont8x14Data", 8, 14},
    {"Px_IBM_VGA8.ttf", "kFont8x16Data", 8, 16},
    {"Px_IBM_VGA9.ttf", "kFont9x16Data", 9, 16},
}};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "make_fonts: error: %s\n", message.c_str());
  std::exit(1);
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", value);
  return text;
}

// The codes that the PC shows as an empty cell.
bool IsBlankCode(int code) { return code == 0x00 || code == 0x20 || code == 0xFF; }

// Sets the pixel size at which one font unit grid square is one pixel: the
// size at which a cell is exactly `width` pixels wide and `height` pixels tall.
// Returns the ascender in pixels (the cell's top row lies that far above the
// baseline).
int SetNativeSize(FT_Face face, const FontSource& source, const std::string& path) {
  if (!FT_IS_SCALABLE(face)) Fail(path + ": not a scalable font");
  const FT_UInt glyph = FT_Get_Char_Index(face, 'A');
  if (glyph == 0) Fail(path + ": no glyph for 'A'");
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) Fail(path + ": cannot load 'A'");
  const long advance_units = face->glyph->metrics.horiAdvance;
  const long units_per_em = face->units_per_EM;
  if (advance_units <= 0 || (units_per_em * source.width) % advance_units != 0) {
    Fail(path + ": the advance width does not give a whole pixel size");
  }
  const long pixel_size = units_per_em * source.width / advance_units;
  const long units_per_pixel = advance_units / source.width;
  const long cell_units = static_cast<long>(face->ascender) - face->descender;
  if (advance_units % source.width != 0 || face->ascender % units_per_pixel != 0 ||
      cell_units != units_per_pixel * source.height) {
    Fail(path + ": the metrics do not describe a " + std::to_string(source.width) + " x " + std::to_string(source.height) +
         " cell (ascender " + std::to_string(face->ascender) + ", descender " +
         std::to_string(face->descender) + ", units per em " + std::to_string(units_per_em) + ")");
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    Fail(path + ": cannot set the pixel size " + std::to_string(pixel_size));
  }
  return static_cast<int>(face->ascender / units_per_pixel);
}

// A 9-dot text-mode row made from an 8-dot one as the VGA does: the ninth
// column copies the eighth for the line-drawing codes 0xC0 to 0xDF and is
// blank otherwise.
uint16_t NinthColumnRule(int code, uint16_t bits8) {
  uint16_t wide = static_cast<uint16_t>(bits8 << 1);
  if (code >= 0xC0 && code <= 0xDF && (bits8 & 1)) wide |= 1;
  return wide;
}

// Renders one character into its cell rows (bit width-1 = leftmost pixel).
// Returns false when the font's glyph is empty. A character the font has no
// glyph for stops the build, unless `fallback` (the 8-dot cells, for the
// 9-dot font) gives the row through the ninth-column rule.
bool RenderGlyph(FT_Face face, char32_t ch, int ascender_px, const FontSource& source,
                 const std::string& path, int code, uint16_t* rows, const std::vector<uint16_t>* fallback) {
  const std::string what = path + ": code " + std::to_string(code) + " (" + Hex(ch) + ")";
  const FT_UInt glyph = FT_Get_Char_Index(face, ch);
  if (glyph == 0 && fallback) {
    for (int row = 0; row < source.height; ++row) {
      rows[row] = NinthColumnRule(code, (*fallback)[static_cast<size_t>(code) * source.height + row]);
    }
    return true;
  }
  if (glyph == 0) Fail(what + " has no glyph in the font");
  // The outlines lie on the pixel grid, so unhinted monochrome sampling at
  // pixel centres reproduces the original bitmap exactly.
  if (FT_Load_Glyph(
          face, glyph,
          FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME | FT_LOAD_NO_HINTING) != 0) {
    Fail(what + ": cannot render the glyph");
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.rows == 0 || bitmap.width == 0) return false;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) Fail(what + ": not rendered as a monochrome bitmap");
  if (slot->advance.x != source.width * 64) Fail(what + ": the glyph is not " + std::to_string(source.width) + " pixels wide");

  bool any_pixel = false;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* src = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
    const int row = ascender_px - slot->bitmap_top + static_cast<int>(y);
    for (unsigned x = 0; x < bitmap.width; ++x) {
      if (!(src[x / 8] & (0x80 >> (x % 8)))) continue;
      const int column = slot->bitmap_left + static_cast<int>(x);
      if (row < 0 || row >= source.height || column < 0 || column >= source.width) {
        Fail(what + ": a pixel lies outside the cell (column " + std::to_string(column) + ", row " +
             std::to_string(row) + ")");
      }
      rows[row] = static_cast<uint16_t>(rows[row] | (1u << (source.width - 1 - column)));
      any_pixel = true;
    }
  }
  return any_pixel;
}

std::vector<uint16_t> RasteriseFont(FT_Library library, const std::string& font_dir,
                                   const FontSource& source, const std::vector<uint16_t>* fallback) {
  const std::string path = font_dir + "/" + source.file_name;
  if (FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    Fail(path + ": cannot open the font file (is the fonts-pc package installed?)");
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) Fail(path + ": not a readable font");
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) Fail(path + ": no Unicode cmap");
  const int ascender_px = SetNativeSize(face, source, path);

  std::vector<uint16_t> glyphs(static_cast<size_t>(256) * source.height, 0);
  for (int code = 0; code < 256; ++code) {
    if (IsBlankCode(code)) continue;
    const char32_t ch = glimpt::kCp437ToUnicode[code];
    uint16_t* rows = glyphs.data() + static_cast<size_t>(code) * source.height;
    if (!RenderGlyph(face, ch, ascender_px, source, path, code, rows, fallback)) {
      std::fprintf(stderr, "make_fonts: warning: %s: code %d (%s) has an empty glyph\n",
                   path.c_str(), code, Hex(ch).c_str());
    }
  }
  FT_Done_Face(face);
  return glyphs;
}

void WriteFont(FILE* out, const FontSource& source, const std::vector<uint16_t>& glyphs) {
  const bool wide = source.width > 8;
  std::fprintf(out, "\n// %s, %d x %d.\nextern const %s %s[256 * %d] = {\n", source.file_name, source.width,
               source.height, wide ? "uint16_t" : "uint8_t", source.array_name, source.height);
  for (int code = 0; code < 256; ++code) {
    std::fprintf(out, "   ");
    for (int row = 0; row < source.height; ++row) {
      std::fprintf(out, wide ? " 0x%03X," : " 0x%02X,", glyphs[static_cast<size_t>(code) * source.height + row]);
    }
    std::fprintf(out, "  // 0x%02X\n", code);
  }
  std::fprintf(out, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_fonts <font_dir> <output.cpp>\n");
    return 2;
  }
  const std::string font_dir = argv[1];
  const std::string output_path = argv[2];

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) Fail("cannot initialise FreeType");
  std::vector<std::vector<uint16_t>> fonts;
  for (const FontSource& source : kSources)
    // The 9-dot text font falls back on the 8 x 16 cells (the set before it).
    fonts.push_back(RasteriseFont(library, font_dir, source, source.width == 9 ? &fonts.back() : nullptr));
  FT_Done_FreeType(library);

  // Write to a temporary file first so that a failed run never leaves a
  // half-written source behind.
  const std::string temp_path = output_path + ".tmp";
  FILE* out = std::fopen(temp_path.c_str(), "w");
  if (!out) Fail(temp_path + ": cannot create the output file");
  std::fprintf(out,
               "// Generated by make_fonts from the Ultimate Oldschool PC Font Pack by VileR\n"
               "// (Debian fonts-pc, CC BY-SA 4.0; see fonts/LICENSE-fonts.txt). Do not edit.\n"
               "#include <cstdint>\n\nnamespace glimpt {\n");
  for (size_t i = 0; i < kSources.size(); ++i) WriteFont(out, kSources[i], fonts[i]);
  std::fprintf(out, "\n}  // namespace glimpt\n");
  if (std::ferror(out) != 0 || std::fclose(out) != 0) {
    std::remove(temp_path.c_str());
    Fail(temp_path + ": cannot write the output file");
  }
  if (std::rename(temp_path.c_str(), output_path.c_str()) != 0) {
    std::remove(temp_path.c_str());
    Fail(output_path + ": cannot replace the output file");
  }
  return 0;
}
