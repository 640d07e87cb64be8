/*
 * Checks what a test produced against a stored file and answers with a gtest result whose message
 * says where the two first part. The public matchers refuse unusable input, bring the rest to one
 * packed form, and hand it to one of two comparers, one for pictures and one for text or bytes.
 * Both comparers first ask whether the run rewrites the stored files; if so, they write and
 * succeed without comparing. Otherwise a mismatch or an absent file leaves the produced data in
 * the test's working folder, so that it can be set beside the stored one.
 */
#include "tests/jx_golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"
#include "tests/jx_test_util.h"

namespace jx_golden {
namespace {

const char kHow[] = "JX_GOLDEN_UPDATE=1 ./test.sh rewrites the golden files";

// The writer and the readers answer as the main game's build does (the
// fourth game's build writes no 24- or 32-bit picture).
struct MainProfile {
  // Member initialisers run before the constructor's body, so this holds the caller's profile
  // before the switch. The destructor puts it back on every way out, early returns included.
  JX_PROFILE was = jx_profile_get();
  MainProfile() { jx_profile_set(JX_PROFILE_MAIN); }
  ~MainProfile() { jx_profile_set(was); }
};

// Owns what the loader filled in, so that each return of compare_pictures after the load frees it.
struct Loaded {
  PCX_BITMAP b{};
  ~Loaded() { jx_bit_free(&b); }
};

// A picture in memory: 8 bits (indexes) or 24/32 (RGB(A) bytes), rows packed.
struct Picture {
  int width = 0, height = 0, bits = 0;
  std::vector<uint8_t> pixels;
  JX_PALETTE palette{};
  bool has_palette = false;
};

// The bitmap borrows the picture's pixels and palette, so nothing is copied here. The casts to 16
// bits hold only for sizes that passed fits_file, and a line width equal to the width states that
// rows have no padding.
bool save(const std::string& path, Picture& p) {
  MainProfile main;
  PCX_BITMAP b{};
  b.width = b.line_width = int16_t(p.width);
  b.height = b.line_count = int16_t(p.height);
  b.bits_per_pixel = uint16_t(p.bits);
  b.pixels = p.pixels.data();
  b.palette = p.has_palette ? &p.palette : nullptr;
  return jx_bit_save(&b, path.c_str(), nullptr, JX_BIT_SAVE_SOFTWARE) == 1;
}

// "dir/name.tga" -> "<working folder>/name<suffix>.tga".
std::string beside_test(const std::string& name, const std::string& suffix) {
  // Only the last part of the name is kept, and the suffix goes before the extension:
  // "dir/name.tga" with ".diff" ends as "name.diff.tga", still a .tga.
  const std::filesystem::path base = std::filesystem::path(name).filename();
  return jx_test::work_dir() + "/" + base.stem().string() + suffix + base.extension().string();
}

// 32767 is the largest int16_t, the type save casts both sides to.
bool fits_file(int width, int height) { return width > 0 && height > 0 && width <= 32767 && height <= 32767; }

// Writes the golden file in update mode; else says whether it exists.
enum class Step { compare, written, missing, unwritable };
// Outside update mode the answer is compare or missing, in it written or unwritable. The error
// code of the folder creation is not looked at, since a folder that could not be made shows up as
// a failed write.
Step begin(const std::string& path, const std::function<bool(const std::string&)>& write) {
  if (!updating()) return jx_test::file_exists(path) ? Step::compare : Step::missing;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (!write(path)) return Step::unwritable;
  fprintf(stderr, "golden: wrote %s\n", path.c_str());
  return Step::written;
}

// For every step but compare, which the callers handle themselves; what is left after the two
// tests is missing.
testing::AssertionResult settle(Step s, const std::string& path, const std::string& actual) {
  if (s == Step::written) return testing::AssertionSuccess();
  if (s == Step::unwritable) return testing::AssertionFailure() << "golden " << path << ": cannot write it";
  return testing::AssertionFailure() << "golden " << path << " is missing (" << kHow << "); actual: " << actual;
}

// The digits set the zero-padded width: 0xFF00 with 6 gives "#00FF00". Eight digits, the sign and
// the terminator fit the buffer.
std::string hex(uint32_t v, int digits) {
  char s[16];
  snprintf(s, sizeof s, "#%0*X", digits, unsigned(v));
  return s;
}

// RGB(A) words of a picture of 24 or 32 bits.
uint32_t word_at(const Picture& p, size_t i) {
  // A 24-bit picture gets 0 as its top byte, so that byte is equal on both sides and never counts
  // as a difference.
  const uint8_t* q = p.pixels.data() + i * size_t(p.bits / 8);
  return uint32_t(p.bits == 32 ? q[3] : 0) << 24 | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
}

// Words carry alpha, red, green, blue from the top byte down, while the picture stores red first
// and alpha last: 0x80FF4020 becomes FF 40 20 80. Without alpha the top byte is dropped.
Picture rgb_picture(const uint32_t* words, int width, int height, bool alpha) {
  Picture p;
  p.width = width, p.height = height, p.bits = alpha ? 32 : 24;
  const size_t n = size_t(width) * size_t(height), bpp = alpha ? 4 : 3;
  p.pixels.resize(n * bpp);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* q = &p.pixels[i * bpp];
    q[0] = uint8_t(words[i] >> 16), q[1] = uint8_t(words[i] >> 8), q[2] = uint8_t(words[i]);
    if (alpha) q[3] = uint8_t(words[i] >> 24);
  }
  return p;
}

// The tolerance applies to each byte alone, not to their sum, and takes in the alpha byte. With 2,
// 0x102030 and 0x122232 are close, 0x102030 and 0x132030 are not.
bool close_enough(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > tolerance || -d > tolerance) return false;
  }
  return true;
}

// The golden picture dimmed to grey with every differing pixel in red.
Picture difference(const Picture& want, const std::vector<bool>& differs) {
  Picture d;
  d.width = want.width, d.height = want.height, d.bits = 24;
  d.pixels.resize(differs.size() * 3);
  for (size_t i = 0; i < differs.size(); ++i) {
    // An 8-bit index is repeated in all three channels, so the grey shows the index itself and not
    // its palette colour.
    const uint32_t w = want.bits == 8 ? want.pixels[i] * 0x010101u : word_at(want, i);
    // The sum of three channels runs from 0 to 765, so the grey runs from 32 to 95, dark enough
    // for the red to stand out.
    const uint8_t grey = uint8_t((((w >> 16) & 0xFF) + ((w >> 8) & 0xFF) + (w & 0xFF)) / 12 + 32);
    uint8_t* q = &d.pixels[i * 3];
    q[0] = differs[i] ? 255 : grey, q[1] = differs[i] ? 0 : grey, q[2] = differs[i] ? 0 : grey;
  }
  return d;
}

testing::AssertionResult compare_pictures(const std::string& name, Picture& got, int tolerance) {
  const std::string path = path_of(name), actual = beside_test(name, ".actual");
  // Comes before begin, because in update mode begin would already write the picture.
  if (!fits_file(got.width, got.height))
    return testing::AssertionFailure() << "golden " << name << ": no picture of " << got.width << " x " << got.height;
  const Step s = begin(path, [&](const std::string& p) { return save(p, got); });
  if (s != Step::compare) {
    if (s == Step::missing) save(actual, got);
    return settle(s, path, actual);
  }
  Loaded file;
  {
    // The block keeps the main profile just for the load; save switches to it on its own.
    MainProfile main;
    if (!jx_bit_load(&file.b, path.c_str(), JX_BIT_LOAD_PALETTE))
      return testing::AssertionFailure() << "golden " << path << ": cannot read it";
  }
  const PCX_BITMAP& b = file.b;
  testing::AssertionResult fail = testing::AssertionFailure();
  fail << "golden " << path << ": ";
  // Must precede the copy below, which takes as many bytes from the loaded picture as the produced
  // one has and so relies on equal size and depth.
  if (b.bits_per_pixel != got.bits || b.line_width != got.width || b.line_count != got.height) {
    save(actual, got);
    return fail << "holds " << b.line_width << " x " << b.line_count << " at " << b.bits_per_pixel << " bits, got "
                << got.width << " x " << got.height << " at " << got.bits << " bits; actual: " << actual << " ("
                << kHow << ")";
  }
  Picture want;
  want.width = got.width, want.height = got.height, want.bits = got.bits;
  want.pixels.assign(b.pixels, b.pixels + got.pixels.size());
  const size_t n = size_t(got.width) * size_t(got.height);
  std::vector<bool> differs(n);
  // n is one past the last pixel and stands for no difference found.
  size_t count = 0, first = n;
  for (size_t i = 0; i < n; ++i) {
    // Indexes must be equal, since neighbouring indexes may be unrelated colours; the tolerance
    // serves 24 and 32 bits only.
    differs[i] = got.bits == 8 ? got.pixels[i] != want.pixels[i]
                               : !close_enough(word_at(got, i), word_at(want, i), tolerance);
    // The count is raised only for a differing pixel, and the test for 0 holds just once, at the
    // first of them.
    if (differs[i] && count++ == 0) first = i;
  }
  int bad_colour = -1;
  // Palettes are compared only if both sides have one, and the search ends at the first colour
  // that differs. No tolerance applies.
  if (got.bits == 8 && got.has_palette && b.palette)
    for (int c = 0; c < 256 && bad_colour < 0; ++c)
      if (memcmp(got.palette.colors[c], b.palette->colors[c], 3) != 0) bad_colour = c;
  if (count == 0 && bad_colour < 0) return testing::AssertionSuccess();
  save(actual, got);
  if (count) {
    Picture d = difference(want, differs);
    const std::string diff = beside_test(name, ".diff");
    save(diff, d);
    // Turns the pixel's number back into a place: at width 320, pixel 650 is x 10, y 2.
    const int x = int(first % size_t(got.width)), y = int(first / size_t(got.width));
    fail << count << " of " << n << " pixels differ";
    if (got.bits == 8)
      fail << "; first at (" << x << ", " << y << "): index " << int(got.pixels[first]) << ", want "
           << int(want.pixels[first]);
    else
      fail << " by more than " << tolerance << "; first at (" << x << ", " << y << "): "
           << hex(word_at(got, first), got.bits == 32 ? 8 : 6) << ", want "
           << hex(word_at(want, first), got.bits == 32 ? 8 : 6);
    fail << "; differences: " << diff << "; ";
  }
  if (bad_colour >= 0) {
    const uint8_t* g = got.palette.colors[bad_colour];
    const uint8_t* w = b.palette->colors[bad_colour];
    fail << "palette colour " << bad_colour << " is " << hex(uint32_t(g[0] << 16 | g[1] << 8 | g[2]), 6) << ", want "
         << hex(uint32_t(w[0] << 16 | w[1] << 8 | w[2]), 6) << "; ";
  }
  return fail << "actual: " << actual << " (" << kHow << ")";
}

// The name's extension is lowered before the test, so "A.TGA" passes; ext itself must be given in
// lower case with its dot. The cast keeps bytes above 127 from reaching tolower as negative
// values.
bool has_extension(const std::string& name, const char* ext) {
  std::string e = std::filesystem::path(name).extension().string();
  for (char& c : e) c = char(tolower(uint8_t(c)));
  return e == ext;
}

// A byte file or a trace: rewritten, or compared whole; `describe` says what
// differs.
typedef std::function<void(testing::AssertionResult&, const std::string& want)> Describe;
testing::AssertionResult compare_file(const std::string& name, const std::string& got, const Describe& describe) {
  const std::string path = path_of(name), actual = beside_test(name, ".actual");
  // Reading the file back is how a failed or partial write is noticed, and begin reports it as
  // unwritable.
  auto write = [&](const std::string& p) {
    jx_test::write_file(p, got);
    return jx_test::read_file(p) == got;
  };
  const Step s = begin(path, write);
  if (s != Step::compare) {
    if (s == Step::missing) write(actual);
    return settle(s, path, actual);
  }
  const std::string want = jx_test::read_file(path);
  if (want == got) return testing::AssertionSuccess();
  write(actual);
  testing::AssertionResult fail = testing::AssertionFailure();
  fail << "golden " << path << ": ";
  describe(fail, want);
  return fail << "; actual: " << actual << " (" << kHow << ")";
}

// A last newline adds no empty line: "a\nb\n" and "a\nb" both give two lines. An empty line in the
// middle is kept, and empty text gives none.
std::vector<std::string> lines(const std::string& t) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < t.size()) {
    size_t end = t.find('\n', at);
    if (end == std::string::npos) end = t.size();
    out.push_back(t.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

// Unset, empty and "0" mean no; any other value, even "no", turns rewriting on.
bool updating() {
  const char* v = getenv("JX_GOLDEN_UPDATE");
  return v && *v && strcmp(v, "0") != 0;
}

// An absolute name is used as it stands; any other is looked up among the fixtures.
std::string path_of(const std::string& name) { return !name.empty() && name[0] == '/' ? name : jx_test::fixture(name); }

testing::AssertionResult match_rgb(const std::string& name, const uint32_t* pixels, int width, int height,
                                   int tolerance, bool alpha) {
  if (!has_extension(name, ".tga")) return testing::AssertionFailure() << "golden " << name << ": frames are .tga";
  if (!pixels || !fits_file(width, height))
    return testing::AssertionFailure() << "golden " << name << ": no picture of " << width << " x " << height;
  Picture got = rgb_picture(pixels, width, height, alpha);
  return compare_pictures(name, got, tolerance);
}

testing::AssertionResult match_indexed(const std::string& name, const uint8_t* pixels, int width, int height,
                                       int pitch, const uint8_t (*palette)[3]) {
  if (!has_extension(name, ".pcx"))
    return testing::AssertionFailure() << "golden " << name << ": 8-bit frames are .pcx";
  // A pitch below the width would make rows overlap.
  if (!pixels || !fits_file(width, height) || pitch < width)
    return testing::AssertionFailure() << "golden " << name << ": no picture of " << width << " x " << height;
  Picture got;
  got.width = width, got.height = height, got.bits = 8;
  for (int y = 0; y < height; ++y) {
    // Rows start pitch bytes apart but only width bytes of each are kept, so padding never reaches
    // the comparison.
    const uint8_t* row = pixels + size_t(y) * size_t(pitch);
    got.pixels.insert(got.pixels.end(), row, row + width);
  }
  if (palette) {
    got.has_palette = true;
    got.palette.count = 1;
    // Copies the whole colour table, so the caller's palette must be as long as that table,
    // however few colours the picture uses.
    memcpy(got.palette.colors, palette, sizeof got.palette.colors);
  }
  return compare_pictures(name, got, 0);
}

testing::AssertionResult match_bitmap(const std::string& name, const PCX_BITMAP& b, int tolerance) {
  if (!b.pixels) return testing::AssertionFailure() << "golden " << name << ": the bitmap has no pixels";
  // A negative side counts as 0 here, so that it cannot turn into a huge size; the matcher called
  // below then refuses the picture.
  const size_t n = size_t(std::max<int>(b.line_width, 0)) * size_t(std::max<int>(b.line_count, 0));
  if (b.bits_per_pixel == 8)
    return match_indexed(name, b.pixels, b.line_width, b.line_count, b.line_width,
                         b.palette ? reinterpret_cast<const uint8_t(*)[3]>(b.palette->colors) : nullptr);
  if (b.bits_per_pixel != 24 && b.bits_per_pixel != 32)
    return testing::AssertionFailure() << "golden " << name << ": no golden frames of " << b.bits_per_pixel << " bits";
  // Pixels are read as one packed run, with line_width pixels to a row.
  const size_t bpp = b.bits_per_pixel / 8u;
  std::vector<uint32_t> words(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* q = b.pixels + i * bpp;
    words[i] = uint32_t(bpp == 4 ? q[3] : 0) << 24 | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
  }
  return match_rgb(name, words.data(), b.line_width, b.line_count, tolerance, bpp == 4);
}

testing::AssertionResult match_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string got(bytes.begin(), bytes.end());
  return compare_file(name, got, [&](testing::AssertionResult& fail, const std::string& want) {
    // Only the length both share is compared byte by byte. If one is merely longer, the count
    // stays 0 and no offset is given; the two sizes tell the story.
    const size_t common = std::min(want.size(), bytes.size());
    size_t count = 0, first = common;
    for (size_t i = 0; i < common; ++i)
      if (uint8_t(want[i]) != bytes[i] && count++ == 0) first = i;
    fail << bytes.size() << " bytes, want " << want.size() << "; " << count << " of the first " << common << " differ";
    if (first < common)
      fail << ", first at offset " << first << ": " << int(bytes[first]) << ", want " << int(uint8_t(want[first]));
  });
}

testing::AssertionResult match_text(const std::string& name, const std::string& text) {
  return compare_file(name, text, [&](testing::AssertionResult& fail, const std::string& want) {
    const std::vector<std::string> g = lines(text), w = lines(want);
    const size_t n = std::max(g.size(), w.size());
    // Lines past the end of the shorter text read as "<end>", so surplus lines count as differing
    // and the message shows where one text stops.
    auto line = [](const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string("<end>"); };
    size_t count = 0, first = n;
    for (size_t i = 0; i < n; ++i)
      if (line(g, i) != line(w, i) && count++ == 0) first = i;
    fail << count << " of " << n << " lines differ";
    // The texts are known to be unequal here, so a count of 0 means that splitting into lines hid
    // the difference, as with "a\n" against "a".
    if (count)
      fail << ", first line " << first + 1 << ": \"" << line(g, first) << "\", want \"" << line(w, first) << "\"";
    else
      fail << " (line ends or the last newline)";
  });
}

}  // namespace jx_golden
