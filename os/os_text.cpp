/*
 * Turns strings into coverage masks and blends them into pixel buffers. A call with a size and a
 * text goes to mask(), which returns a cached mask or builds one: face() supplies the outline font
 * after the one-time look_up(), and outline_mask() renders with it, while builtin_mask() enlarges
 * the bitmap glyphs when there is no face. The cached masks and open fonts live in the one global
 * g, without locks, so calls have to stay on one thread. Bold glyph pictures take their own path,
 * with a separate font file and faces, and their masks are not cached.
 */
#include "os/os_text_local.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "os/os_font.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "os/os_window_local.h"

namespace {

// fontconfig_match compares the family it gets with this name byte for byte.
const char kFamily[] = "DejaVu Sans";
const char kDebianPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kBoldDebianPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const int kBaseSize = 12;  // pixels at scale 1

// 5 x 7 glyphs of ' ' to '_', one byte a row, bit 4 the leftmost column.
const uint8_t kFont[64][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},  // space !
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00}, {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A},  // " #
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}, {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},  // $ %
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}, {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00},  // & '
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},  // ( )
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}, {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},  // * +
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}, {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},  // , -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},  // . /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 0 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 2 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 4 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 6 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 8 9
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08},  // : ;
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},  // < =
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},  // > ?
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}, {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11},  // @ A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // B C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // D E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // F G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // H I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // J K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // L M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // N O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // P Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // R S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // T U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // V W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},  // X Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},  // Z [
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},  // \ ]
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},  // ^ _
};
// The cell adds a blank column and a blank row to the 5 x 7 glyph, which keeps neighbours and
// lines apart.
enum { kCellW = 6, kCellH = 8 };

const uint8_t* glyph(uint32_t c) {
  // Folding comes before the range check, since 'a' to 'z' lie above 0x5F and would otherwise turn
  // into '?'. So 'a' (0x61) becomes 0x41 and picks entry 0x21, the 'A'.
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c < 0x20 || c > 0x5F) c = '?';
  return kFont[c - 0x20];
}

// A run of text as coverage, 0..255 a pixel.
struct Mask {
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;
};

struct State {
  // Set before the search starts, so a search that finds nothing is not repeated.
  bool looked = false;
  bool fontconfig = false, ttf = false;  // started here, so ended here
  std::string file;  // empty: the built-in font
  // Makes face() return null while the file and faces stay, so switching back needs no new search.
  bool builtin_forced = false;
  double test_scale = 0;
  std::map<int, TTF_Font*> faces;  // by size; null when the file would not open
  // Keyed by size and the bytes of the text, not by font: a change of font has to empty it.
  std::map<std::pair<int, std::string>, Mask> masks;
  // The bold face of the glyph pictures, by size; its file empty when none opened.
  bool bold_looked = false;
  std::string bold_file;
  std::map<int, TTF_Font*> bold_faces;

  // Faces are closed before TTF_Quit, because a font must not be closed after the library has shut
  // down.
  ~State() {
    for (auto& f : faces)
      if (f.second) TTF_CloseFont(f.second);
    for (auto& f : bold_faces)
      if (f.second) TTF_CloseFont(f.second);
    if (ttf) TTF_Quit();
    if (fontconfig) FcFini();
  }
} g;

// Appends to `out` and stops at the first malformed sequence, leaving there what it had already
// decoded.
bool decode_utf8(std::string_view s, std::vector<uint32_t>* out) {
  // The least code point that needs n continuation bytes. A smaller result is an overlong form: C0
  // 80 decodes to 0, below 0x80, and is refused.
  static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = uint8_t(s[i]);
    int n;
    uint32_t c;
    if (b < 0x80) n = 0, c = b;
    else if ((b & 0xE0) == 0xC0) n = 1, c = b & 0x1Fu;
    else if ((b & 0xF0) == 0xE0) n = 2, c = b & 0x0Fu;
    else if ((b & 0xF8) == 0xF0) n = 3, c = b & 0x07u;
    else return false;
    // The lead byte and its n continuation bytes must all be left, checked before the loop reads
    // them.
    if (s.size() - i <= size_t(n)) return false;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
    for (int k = 1; k <= n; ++k) {
      const uint8_t t = uint8_t(s[i + size_t(k)]);
      if ((t & 0xC0) != 0x80) return false;
      c = c << 6 | (t & 0x3Fu);
    }
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out->push_back(c);
    i += size_t(n) + 1;
  }
  return true;
}

// Code points of UTF-8 text, or of Windows-1252 bytes when it is not UTF-8.
std::vector<uint32_t> code_points(std::string_view s) {
  std::vector<uint32_t> out;
  if (decode_utf8(s, &out)) return out;
  static const uint16_t k1252[32] = {0x20AC, '?',    0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, '?',    0x017D, '?',
                                     '?',    0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, '?',    0x017E, 0x0178};
  // Drops what the failed decoding left behind; a single bad sequence makes the whole string read
  // as Windows-1252.
  out.clear();
  for (char ch : s) {
    const uint8_t b = uint8_t(ch);
    // From 0xA0 up a byte equals its code point, so only 0x80 to 0x9F go through the table: 0x80
    // gives 0x20AC.
    out.push_back(b >= 0x80 && b < 0xA0 ? k1252[b - 0x80] : b);
  }
  return out;
}

// SDL2_ttf is given UTF-8 even when the text came as Windows-1252, so a lone byte E9 goes out as
// C3 A9.
std::string utf8_of(const std::vector<uint32_t>& cps) {
  std::string s;
  for (uint32_t c : cps) {
    if (c < 0x80) {
      s += char(c);
    } else if (c < 0x800) {
      s += char(0xC0 | c >> 6), s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += char(0xE0 | c >> 12), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
    } else {
      s += char(0xF0 | c >> 18), s += char(0x80 | ((c >> 12) & 0x3F)), s += char(0x80 | ((c >> 6) & 0x3F));
      s += char(0x80 | (c & 0x3F));
    }
  }
  return s;
}

std::string fontconfig_match(bool bold = false) {
  if (!FcInit()) return "";
  g.fontconfig = true;
  std::string file;
  const std::string name = std::string(kFamily) + (bold ? ":bold" : "");
  FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (!want) return "";
  // FcFontMatch expects a pattern that has been through both substitutions, the configured rules
  // first and then the defaults.
  FcConfigSubstitute(nullptr, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result;
  FcPattern* got = FcFontMatch(nullptr, want, &result);
  FcChar8 *path = nullptr, *family = nullptr;
  int weight = 0;
  // fontconfig always names some font: only the family (and weight) asked for will do.
  if (got && FcPatternGetString(got, FC_FILE, 0, &path) == FcResultMatch &&
      FcPatternGetString(got, FC_FAMILY, 0, &family) == FcResultMatch &&
      strcmp(reinterpret_cast<const char*>(family), kFamily) == 0 &&
      (!bold || (FcPatternGetInteger(got, FC_WEIGHT, 0, &weight) == FcResultMatch && weight >= FC_WEIGHT_BOLD)))
    file = reinterpret_cast<const char*>(path);
  // `path` and `family` point into `got`, so the file name has to be copied before this.
  if (got) FcPatternDestroy(got);
  FcPatternDestroy(want);
  return file;
}

TTF_Font* open_face(const std::string& file, int size) {
  TTF_Font* f = TTF_OpenFont(file.c_str(), size);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);  // as desktops draw their menus
  return f;
}

void look_up() {
  if (g.looked) return;
  g.looked = true;
  // g.ttf is set only when TTF_Init was called here, so a library that was already running is not
  // shut down by ~State.
  if (!TTF_WasInit()) {
    if (TTF_Init() != 0) return;
    g.ttf = true;
  }
  for (const std::string& candidate : {fontconfig_match(), std::string(kDebianPath)}) {
    if (candidate.empty()) continue;
    // Opening the file is the test of a candidate; the face that passes is kept as the one for
    // kBaseSize.
    if (TTF_Font* f = open_face(candidate, kBaseSize)) {
      g.file = candidate;
      g.faces[kBaseSize] = f;
      return;
    }
  }
}

// The outline face of a size; null for the built-in font.
TTF_Font* face(int size) {
  look_up();
  if (g.file.empty() || g.builtin_forced) return nullptr;
  auto it = g.faces.find(size);
  // A failed open is stored as null too, so that size uses the built-in font without trying the
  // file again.
  return it != g.faces.end() ? it->second : g.faces[size] = open_face(g.file, size);
}

// The nearest whole multiple of 12, halves upwards, and at least 1: 17 gives 23 / 12 = 1, 18 gives
// 24 / 12 = 2.
int builtin_factor(int size) { return std::max(1, (size + kCellW) / kBaseSize); }

// Lines are as high as the font says, or as this line if it reaches further.
const char kTallest[] = "\xC3\x89gjpqy|";

// A line through SDL2_ttf, `line` rows high (0: as high as it comes).
Mask outline_mask(TTF_Font* f, const std::vector<uint32_t>& cps, int line) {
  Mask m;
  const std::string s = utf8_of(cps);
  // The colour is white because only the alpha is kept; os_text_draw applies the real one. Empty
  // text is not rendered and gives a mask of 0 x 0.
  SDL_Surface* src = s.empty() ? nullptr : TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
  SDL_Surface* argb = src ? SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (argb && SDL_LockSurface(argb) == 0) {
    m.width = argb->w, m.height = line ? line : std::max(argb->h, TTF_FontHeight(f));
    m.coverage.assign(size_t(m.width) * size_t(m.height), 0);
    // A surface lower than the mask leaves the last rows at 0; a higher one is cut off.
    for (int y = 0; y < std::min(m.height, argb->h); ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(argb->pixels) + size_t(y) * size_t(argb->pitch);
      for (int x = 0; x < m.width; ++x) {
        uint32_t v;
        // In ARGB8888 the alpha is the top byte of the word, and it serves as the coverage.
        memcpy(&v, row + size_t(x) * 4, 4);
        m.coverage[size_t(y * m.width + x)] = uint8_t(v >> 24);
      }
    }
    SDL_UnlockSurface(argb);
  }
  // SDL_FreeSurface ignores null, so the failed steps above need no branch of their own.
  SDL_FreeSurface(argb);
  SDL_FreeSurface(src);
  return m;
}

Mask builtin_mask(int size, const std::vector<uint32_t>& cps) {
  Mask m;
  const int k = builtin_factor(size);
  // Two characters at k = 2 take 2 * 6 * 2 = 24 by 16 pixels.
  m.width = int(cps.size()) * kCellW * k, m.height = kCellH * k;
  m.coverage.assign(size_t(m.width) * size_t(m.height), 0);
  for (size_t n = 0; n < cps.size(); ++n) {
    const uint8_t* gl = glyph(cps[n]);
    uint8_t* cell = m.coverage.data() + n * kCellW * size_t(k);
    // Dividing by k leads back to the glyph's own bits: at k = 2, c = 3 tests column 1, which is
    // bit 0x08.
    for (int r = 0; r < 7 * k; ++r)
      for (int c = 0; c < 5 * k; ++c)
        if (gl[r / k] & (0x10 >> (c / k))) cell[size_t(r * m.width + c)] = 255;
  }
  return m;
}

// The reference points into g.masks and holds only until the map is emptied, which a later call
// may do, so callers use it at once.
const Mask& mask(int size, std::string_view text) {
  auto key = std::make_pair(size, std::string(text));
  auto it = g.masks.find(key);
  if (it != g.masks.end()) return it->second;
  TTF_Font* f = face(size);
  // Text takes its line height from the mask of kTallest, which itself is built with 0. Without
  // that exception os_text_height and mask would call each other without end.
  const int line = f && text != kTallest ? os_text_height(size) : 0;
  // Emptied before the new mask is stored, so the reference returned below stays good.
  if (g.masks.size() >= 512) g.masks.clear();  // menus change rarely; a bound all the same
  const std::vector<uint32_t> cps = code_points(text);
  return g.masks[key] = f ? outline_mask(f, cps, line) : builtin_mask(size, cps);
}

}  // namespace

// A null `out` or a size outside 1 to 1024 returns before anything is written; later failures
// leave an empty glyph.
bool os_font_bold_glyph(uint32_t code_point, int size, OS_FONT_GLYPH* out) {
  std::string& file = g.bold_file;
  std::map<int, TTF_Font*>& faces = g.bold_faces;  // kept for the process, as the text faces are
  if (!out || size <= 0 || size > 1024) return false;
  *out = OS_FONT_GLYPH{};
  if (!g.bold_looked) {
    g.bold_looked = true;
    if (!TTF_WasInit() && TTF_Init() == 0) g.ttf = true;
    // The first candidate that opens at this size settles the bold file for later sizes too.
    for (const std::string& candidate : {fontconfig_match(true), std::string(kBoldDebianPath)})
      if (!candidate.empty() && file.empty()) {
        if (TTF_Font* f = TTF_OpenFont(candidate.c_str(), size)) file = candidate, faces[size] = f;
      }
  }
  if (file.empty()) return false;
  // A reference into the map, so a face opened below is kept. Unlike in face(), a null entry is
  // tried again.
  TTF_Font*& f = faces[size];
  if (!f) f = TTF_OpenFont(file.c_str(), size);
  if (!f || !TTF_GlyphIsProvided32(f, code_point)) return false;
  TTF_SetFontHinting(f, TTF_HINTING_NONE);
  // Passing the font's height gives the glyphs of one size the same number of rows.
  const Mask m = outline_mask(f, {code_point}, TTF_FontHeight(f));
  if (m.width <= 0) return false;
  out->width = m.width, out->height = m.height, out->ascent = TTF_FontAscent(f);
  out->coverage = m.coverage;
  return true;
}

double os_text_scale(OS_WINDOW* window) {
  if (g.test_scale > 0) return g.test_scale;
  SDL_Window* win = window ? os_window_sdl_handle(window) : nullptr;
  float dpi = 0;
  const int display = win ? SDL_GetWindowDisplayIndex(win) : -1;
  if (display < 0 || SDL_GetDisplayDPI(display, nullptr, nullptr, &dpi) != 0 || !(dpi > 0)) return 1;
  // The desktop's own steps: 96 dots to the inch is 1, then every half.
  return std::clamp(std::round(double(dpi) / 96.0 * 2) / 2, 1.0, 4.0);
}

int os_text_size(OS_WINDOW* window) { return int(std::lround(kBaseSize * os_text_scale(window))); }

int os_text_height(int size) {
  if (!face(size)) return kCellH * builtin_factor(size);
  return mask(size, kTallest).height;
}

int os_text_width(int size, std::string_view text) { return mask(size, text).width; }

void os_text_draw(uint32_t* pixels, int width, int height, int x, int y, int size, std::string_view text,
                  uint32_t rgb) {
  if (!pixels || text.empty()) return;
  const Mask& m = mask(size, text);
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // The sums are made in 64 bits, so a large x or y cannot overflow before it is clipped. With x =
  // -3 drawing starts at pixel 0 with mask column 3.
  const int x1 = std::min<int64_t>(int64_t(x) + m.width, width), y1 = std::min<int64_t>(int64_t(y) + m.height, height);
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      const uint32_t a = m.coverage[size_t(py - y) * size_t(m.width) + size_t(px - x)];
      if (!a) continue;
      uint32_t& d = pixels[size_t(py) * size_t(width) + size_t(px)];
      uint32_t out = d & 0xFF000000u;
      // Each colour channel is mixed on its own, and the 127 rounds to nearest: 255 over 0 at
      // coverage 128 gives (32640 + 127) / 255 = 128.
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (rgb >> shift) & 0xFF, t = (d >> shift) & 0xFF;
        out |= ((s * a + t * (255 - a) + 127) / 255) << shift;
      }
      d = out;
    }
}

const char* os_text_font_file() {
  look_up();
  return g.builtin_forced ? "" : g.file.c_str();
}

void os_text_test_use_builtin(int on) {
  g.builtin_forced = on != 0;
  // Masks made with the other font would still match by size and text.
  g.masks.clear();
}

// A scale of 0 or less brings back the display's own. The masks can stay, since their key holds
// the size.
void os_text_test_set_scale(double scale) { g.test_scale = scale > 0 ? scale : 0; }
