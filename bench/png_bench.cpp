// Decodes large PNGs with jx_bit_load and with libpng in one run and prints
// the time ratio (goal: jx_bit_load no slower than libpng).
//
// The pictures are made at run time with libpng (default filter choice):
// 2048 x 2048 RGB, RGBA and palette images of smooth gradients with noise,
// plus an interlaced RGB one. Each is decoded several times by both; the best
// time of each counts.
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/bit/jx_bit.h"

namespace {

// Each picture goes through one cycle in main: write_png creates the file, best_ms times jx_decode
// and then libpng_decode on it, and the checksums of the two decoders are compared. Both decoders
// must sum the same byte positions with the same start and multiplier, or equal pixels would be
// reported as different. The clock covers opening the file, decoding and summing, so neither side
// gets work for free. Only a failed write or a checksum mismatch makes the exit code 1; a poor
// ratio is just printed.
struct Picture {
  const char* name;
  int color;  // PNG colour type
  int interlace;
};

const Picture kPictures[] = {
    {"bench_rgb.png", PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE},
    {"bench_rgba.png", PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE},
    {"bench_palette.png", PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE},
    {"bench_rgb_adam7.png", PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7},
};
constexpr int kSide = 2048;

bool write_png(const Picture& p) {
  FILE* f = fopen(p.name, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handlers given, libpng reports an error by jumping back here, so this has to be
  // set before the first call that can fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kSide, kSide, 8, p.color, p.interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const int channels = p.color == PNG_COLOR_TYPE_RGB ? 3 : p.color == PNG_COLOR_TYPE_RGBA ? 4 : 1;
  if (p.color == PNG_COLOR_TYPE_PALETTE) {
    png_color colors[256];
    // The third component wraps at 256: entry 100 becomes (100, 155, 44), as 300 - 256 = 44.
    for (int i = 0; i < 256; ++i) colors[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 3)};
    png_set_PLTE(png, info, colors, 256);
  }
  png_write_info(png, info);
  // The fixed seed gives the same noise, and so the same pictures, on every run.
  std::mt19937 g(7);
  std::vector<png_byte> rows(size_t(kSide) * kSide * channels);
  // Each channel has its own slope, plus noise of 0 to 7: at x = 160, y = 80 channel 0 is (160 +
  // 240) / 16 = 25 and channel 1 is (320 + 160) / 16 = 30, before noise. Sums above 255 wrap. For
  // the palette picture the single channel is the colour index.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      for (int c = 0; c < channels; ++c)
        rows[(size_t(y) * kSide + x) * channels + c] = png_byte((x * (c + 1) + y * (3 - c)) / 16 + (g() & 7));
  std::vector<png_bytep> pointers(kSide);
  for (int y = 0; y < kSide; ++y) pointers[size_t(y)] = rows.data() + size_t(y) * kSide * channels;
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so its result counts as part of the
  // write.
  return fclose(f) == 0;
}

// Decodes with libpng into one block; returns a checksum (0 on failure).
uint32_t libpng_decode(const char* name) {
  FILE* f = fopen(name, "rb");
  if (!f) return 0;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> pixels;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return 0;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Must come before png_read_update_info; it lets png_read_image run all the Adam7 passes itself.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Read after the update, so that it describes the rows as they will be delivered.
  const size_t row_bytes = png_get_rowbytes(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  pixels.resize(row_bytes * h);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + y * row_bytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  uint32_t sum = 1;
  for (size_t i = 0; i < pixels.size(); i += 4093) sum = sum * 31 + pixels[i];
  return sum;
}

// Sums every 4093rd byte as libpng_decode does, about 3075 samples for the RGB picture's 12582912
// bytes. The sums can match only if the bitmap has the same channel order, row order and row
// length as libpng's output. 0 stands for a failed load.
uint32_t jx_decode(const char* name) {
  PCX_BITMAP b;
  if (!jx_bit_load(&b, name, JX_BIT_LOAD_PALETTE)) return 0;
  const size_t bytes = size_t(b.line_width) * (b.bits_per_pixel / 8) * b.line_count;
  uint32_t sum = 1;
  for (size_t i = 0; i < bytes; i += 4093) sum = sum * 31 + b.pixels[i];
  jx_bit_free(&b);
  return sum;
}

// Keeps the fastest run, the one least disturbed by other work on the machine. `check` holds the
// checksum of the last run and stays untouched when `runs` is 0.
template <typename F>
double best_ms(F f, int runs, uint32_t* check) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    *check = f();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ms < best) best = ms;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 5;
  double ours_total = 0, theirs_total = 0;
  int failures = 0;
  printf("%-22s %10s %10s %7s\n", "picture", "jx ms", "libpng ms", "ratio");
  for (const Picture& p : kPictures) {
    if (!write_png(p)) {
      printf("%s: cannot write\n", p.name);
      return 1;
    }
    uint32_t a = 0, b = 0;
    const double ours = best_ms([&] { return jx_decode(p.name); }, runs, &a);
    const double theirs = best_ms([&] { return libpng_decode(p.name); }, runs, &b);
    // Two failed decodes both give 0, which must not pass as agreement.
    const bool same = a != 0 && a == b;
    failures += !same;
    printf("%-22s %10.2f %10.2f %7.2f%s\n", p.name, ours, theirs, ours / theirs, same ? "" : "  PIXELS DIFFER");
    ours_total += ours;
    theirs_total += theirs;
    if (!getenv("BENCH_KEEP")) remove(p.name);
  }
  printf("total: jx %.2f ms, libpng %.2f ms, ratio %.2f (goal: at most 1.00)\n", ours_total, theirs_total,
         ours_total / theirs_total);
  return failures ? 1 : 0;
}
