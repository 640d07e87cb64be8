// The splash screen around a start-up, and F9 snapshots decoded by netpbm.
#include "platform/dsp/jx_dsp_splash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_canvas.h"
#include "os/os_menu.h"
#include "os/os_test.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_copy.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/dsp/jx_dsp_test_rig.h"
#include "platform/io/jx_io.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"
#include "tests/jx_test_util.h"

namespace {

OS_LRESULT game_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) { return os_def_window_proc(w, m, wp, lp); }
void on_resize() {}

// The entry of width 0 ends the list; the rig's mode set walks the resolutions until it meets it.
JX_RESOLUTION g_resolutions[] = {{320, 240, JX_RES_LOWRES}, {640, 480, JX_RES_HIGHRES}, {0, 0, 0}};

// A P3 picture: colour of each pixel from a small table (at most 256 colours).
struct Rgb {
  int r, g, b;
};
// 16 reds, 8 greens and 2 blues make 256 colours at most, just what an 8-bit palette holds. Pixel
// (3, 4) is 48, 128, 0.
Rgb colour_at(int x, int y) { return Rgb{(x % 16) * 16, (y % 8) * 32, (x / 16) % 2 * 200}; }
// Over 256 colours: no palette can hold them.
Rgb rich_at(int x, int y) { return Rgb{x * 8, y * 8, 255 - x}; }

// Writes the pixels as text, row by row from the top. The values are not clamped, so colour must
// return 0 to 255 at every point of the picture.
void write_ppm(const std::string& path, int w, int h, Rgb (*colour)(int, int) = colour_at) {
  std::string s = "P3\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb c = colour(x, y);
      s += std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\n";
    }
  jx_test::write_file(path, s);
}

// Reads a binary PPM of maxval `want_max` (at most 255) into 0xRRGGBB words.
bool read_ppm(const std::string& path, int* w, int* h, std::vector<uint32_t>* out, int want_max = 255) {
  std::string d = jx_test::read_file(path);
  int maxval = 0, n = 0;
  // %n stores the length of the header and does not count towards the 3 conversions. One
  // whitespace byte follows maxval, so the pixels start at n + 1.
  if (sscanf(d.c_str(), "P6 %d %d %d%n", w, h, &maxval, &n) != 3 || maxval != want_max) return false;
  size_t at = size_t(n) + 1;
  // A file cut short by a failed converter is refused here, before the loop indexes past its end.
  if (d.size() < at + size_t(*w) * *h * 3) return false;
  out->resize(size_t(*w) * *h);
  // The uint8_t casts prevent sign extension: where char is signed, byte 0xC8 would otherwise
  // widen to 0xFFFFFFC8 and spoil the other channels.
  for (size_t i = 0; i < out->size(); ++i)
    (*out)[i] = uint32_t(uint8_t(d[at + 3 * i])) << 16 | uint32_t(uint8_t(d[at + 3 * i + 1])) << 8 |
                uint8_t(d[at + 3 * i + 2]);
  return true;
}

// Fixture for the splash and snapshot tests. SetUp prepares hooks and configuration but starts no
// display, so a test can change s_ or show a splash before it calls start().
class Splash : public JxDspRig {
 protected:
  void SetUp() override {
    jx_dsp_hooks_reset();
    rig_install_doubles();
    // The display's choice of copies, as the video modes install it.
    JX_DSP_HOOKS hooks{};
    hooks.select_copy_routines = jx_dsp_copy_select;
    jx_dsp_hooks_set(&hooks);
    rig_setup("JXSPLASHTEST", "Splash Test", g_resolutions, game_proc, on_resize);
    // Comes after rig_setup, which rebuilds c_ from zero; jx_splashoff passes this value to
    // os_show_window for the main window.
    c_.show_command = SW_SHOW;
  }
  void TearDown() override {
    // The splash goes first, since jx_splashoff reads its config from c_ and shows the main
    // window, which must both still exist.
    jx_splashoff();
    jx_bit_copy_set_display_up(0);  // the copies route to software again
    jx_bit_copy_set_soft_pair(nullptr, nullptr);
    jx_bit_copy_set_screen_pair(nullptr, nullptr);
    if (inited_) jx_dsp_deinit();
    if (c_.window) os_destroy_window(c_.window);
    rig_teardown();
  }
  void start() {
    ASSERT_EQ(jx_dsp_window_init(&c_), 1);
    // Set between the two calls so that TearDown also deinitialises a display whose jx_dsp_start
    // failed.
    inited_ = true;
    ASSERT_EQ(jx_dsp_start(&s_), 1);
  }

};

TEST_F(Splash, ShowsThePictureAndTextAroundAStartUp) {
  if (!jx_test::need_programs({"ppmtopcx", "pcxtoppm"})) return;
  // 301 pixels wide: shown from a copy 304 wide, the extra columns index 0.
  write_ppm("pic.ppm", 301, 40);
  ASSERT_EQ(jx_test::run("ppmtopcx -8bit pic.ppm > SPLASH.PCX 2>/dev/null"), 0);
  jx_test::write_file("TEXTS.TXT",
                      "[Splash_en]\r\nBitmap=SPLASH.PCX\r\nText=Loading\r\nPosX=5\r\nPosY=6\r\n"
                      "ColorR=255\r\nColorG=255\r\nColorB=0\r\n");
  ASSERT_EQ(jx_splashon("TEXTS.TXT", "Splash_en", &c_), 1);
  OS_WINDOW* w = jx_splash_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(os_find_window("Splash Screen", nullptr), w);
  EXPECT_EQ(os_get_window_style(w) & (WS_POPUP | WS_VISIBLE), WS_POPUP | WS_VISIBLE);
  OS_RECT r;
  ASSERT_EQ(os_get_client_rect(w, &r), 1);
  // (301 + 3) & ~3 is 304, so the client area has the padded width, not that of the file.
  EXPECT_EQ(r.right - r.left, 304);
  EXPECT_EQ(r.bottom - r.top, 40);
  OS_RECT outer;
  os_get_window_rect(w, &outer);
  // 1024 is the screen width the rig sets; the frame counts in the centring, so the outer
  // rectangle is measured.
  EXPECT_EQ(outer.left, (1024 - (outer.right - outer.left)) / 2);
  EXPECT_EQ(g_dsp.box_owner, w);

  int32_t cw, ch;
  const std::vector<uint32_t>* px = os_canvas_pixels(w, &cw, &ch);
  ASSERT_NE(px, nullptr);
  ASSERT_EQ(cw, 304);
  const PCX_BITMAP* pic = jx_splash_bitmap();
  ASSERT_NE(pic, nullptr);
  // The padding columns show palette entry 0, whatever colour the converter put there, so the
  // expected value is read from the palette.
  const uint8_t* zero = pic->palette->colors[0];
  // The text line covers a line's height from PosY over its width from PosX.
  const int text_w = os_canvas_text_width(w, "Loading"), text_h = os_canvas_text_height(w);
  ASSERT_GT(text_w, 0);
  int inked = 0, yellow = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 304; ++x) {
      uint32_t want;
      if (x >= 301) {
        want = uint32_t(zero[0]) << 16 | zero[1] << 8 | zero[2];
      } else {
        Rgb c = colour_at(x, y);
        want = uint32_t(c.r) << 16 | c.g << 8 | c.b;
      }
      // Inside the text's box a pixel may be ink or picture, so differences are only counted;
      // outside it each pixel must match exactly.
      if (y >= 6 && y < 6 + text_h && x >= 5 && x < 5 + text_w) {
        inked += (*px)[size_t(y) * 304 + x] != want;
        yellow += (*px)[size_t(y) * 304 + x] == 0xFFFF00u;
        continue;
      }
      ASSERT_EQ((*px)[size_t(y) * 304 + x], want) << x << "," << y;
    }
  // The letters, antialiased, in yellow.
  EXPECT_GE(inked, 60);
  // Blended edge pixels are not pure yellow, so one fully covered pixel is enough to prove the
  // colour and its channel order.
  EXPECT_GE(yellow, 1);

  // The start-up runs under the splash; its end shows the main window.
  start();
  EXPECT_TRUE(os_is_window(w));
  jx_splashoff();
  EXPECT_FALSE(os_is_window(w));
  EXPECT_EQ(jx_splash_window(), nullptr);
  EXPECT_EQ(g_dsp.box_owner, g_dsp.window);
  EXPECT_TRUE(os_get_window_style(g_dsp.window) & WS_VISIBLE);
  jx_splashoff();  // a second end releases nothing twice
}

TEST_F(Splash, RefusesWhatItCannotShow) {
  if (!jx_test::need_programs({"ppmtopcx", "pcxtoppm", "pnmtopng"})) return;
  // x and y each fix a channel of their own, so all 32 * 24 = 768 pixels differ and no 256-entry
  // palette can hold them.
  write_ppm("rich.ppm", 32, 24, rich_at);
  ASSERT_EQ(jx_test::run("pnmtopng rich.ppm > RGB.PNG 2>/dev/null"), 0);
  write_ppm("pic.ppm", 16, 8);
  ASSERT_EQ(jx_test::run("ppmtopcx -8bit pic.ppm > PIC.PCX 2>/dev/null"), 0);
  jx_test::write_file("SPLASH.INI",
                      "[RGB]\r\nBitmap=RGB.PNG\r\n[None]\r\nText=x\r\n[Missing]\r\nBitmap=nothing.pcx\r\n"
                      "[Plain]\r\nBitmap=PIC.PCX\r\n");
  // RGB has too many colours for a palette, None has no Bitmap entry, and Missing names a file
  // that does not exist. None of them may leave a window behind.
  for (const char* section : {"RGB", "None", "Missing"}) {
    EXPECT_EQ(jx_splashon("SPLASH.INI", section, &c_), 0) << section;
    EXPECT_EQ(jx_splash_window(), nullptr);
    EXPECT_EQ(os_find_window("Splash Screen", nullptr), nullptr);
  }
  // Without Text the picture alone; a second splash replaces the first.
  ASSERT_EQ(jx_splashon("SPLASH.INI", "Plain", &c_), 1);
  OS_WINDOW* first = jx_splash_window();
  ASSERT_EQ(jx_splashon("SPLASH.INI", "Plain", &c_), 1);
  EXPECT_FALSE(os_is_window(first));
  int32_t cw, ch;
  const std::vector<uint32_t>* px = os_canvas_pixels(jx_splash_window(), &cw, &ch);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(cw, 16);
  // 16 is already a multiple of 4, so there is no padding and the pixel sits at 4 * 16 + 3 = 67,
  // coloured 0x308000.
  Rgb c = colour_at(3, 4);
  EXPECT_EQ((*px)[4 * 16 + 3], uint32_t(c.r) << 16 | c.g << 8 | c.b);
  // A 16-colour picture (four bit planes) is widened to 8 bits and shown.
  write_ppm("four.ppm", 10, 4, [](int x, int y) { return Rgb{(x % 4) * 80, (y % 4) * 80, 0}; });
  // Without -8bit the 4 * 4 = 16 colours fit a 16-colour file, which takes the widening path.
  ASSERT_EQ(jx_test::run("ppmtopcx four.ppm > FOUR.PCX 2>/dev/null"), 0);
  jx_test::write_file("FOUR.INI", "[Four]\r\nBitmap=FOUR.PCX\r\n");
  ASSERT_EQ(jx_splashon("FOUR.INI", "Four", &c_), 1);
  px = os_canvas_pixels(jx_splash_window(), &cw, &ch);
  ASSERT_NE(px, nullptr);
  // The widened picture is padded as well: (10 + 3) & ~3 is 12. The loop below steps by rows of 12
  // but checks just the 10 columns of the file.
  EXPECT_EQ(cw, 12);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ((*px)[size_t(y) * 12 + x], uint32_t((x % 4) * 80) << 16 | uint32_t((y % 4) * 80) << 8) << x << "," << y;
}

// The steps build on one another: each snapshot depends on the names taken by those before it, so
// a step added in the middle shifts the numbers expected later.
TEST_F(Splash, SnapshotFillsTheFirstHoleAndDecodesInNetpbm) {
  if (!jx_test::need_programs({"ppmtopcx", "pcxtoppm"})) return;
  start();
  PCX_BITMAP& scr = g_dsp.screen;
  ASSERT_EQ(scr.bits_per_pixel, 8);
  JX_PALETTE* pal = jx_dsp_screen_palette();
  // Red equals the index, so no two entries are alike and a wrong index shows as a wrong colour.
  // Entry 100 is 100, 155, 44, as 300 wraps to 44.
  for (int i = 0; i < 256; ++i) pal->colors[i][0] = uint8_t(i), pal->colors[i][1] = uint8_t(255 - i), pal->colors[i][2] = uint8_t(i * 3);
  // The index wraps at 256, and as 3 shares no factor with 256, any 256 neighbouring columns use
  // every palette entry.
  for (int y = 0; y < scr.line_count; ++y)
    for (int x = 0; x < scr.line_width; ++x) scr.pixels[size_t(y) * scr.line_width + x] = uint8_t(x * 3 + y);
  // Takes number 1 while 0 is still free, which leaves a hole at the start of the numbering.
  jx_test::write_file("Snap0001.pcx", "not ours");
  EXPECT_EQ(jx_dsp_snapshot(), 1);
  ASSERT_TRUE(jx_test::file_exists("Snap0000.pcx"));  // the hole first
  EXPECT_EQ(jx_test::read_file("Snap0001.pcx"), "not ours");
  ASSERT_EQ(jx_test::run("pcxtoppm Snap0000.pcx > snap.ppm 2>/dev/null"), 0);
  int w, h;
  std::vector<uint32_t> got;
  ASSERT_TRUE(read_ppm("snap.ppm", &w, &h, &got));
  ASSERT_EQ(w, scr.line_width);
  ASSERT_EQ(h, scr.line_count);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = pal->colors[scr.pixels[size_t(y) * w + x]];
      ASSERT_EQ(got[size_t(y) * w + x], uint32_t(c[0]) << 16 | c[1] << 8 | c[2]) << x << "," << y;
    }
  // The existing file is passed over: the next one is Snap0002.
  EXPECT_EQ(jx_dsp_snapshot(), 1);
  EXPECT_TRUE(jx_test::file_exists("Snap0002.pcx"));
  EXPECT_EQ(jx_test::read_file("Snap0001.pcx"), "not ours");
  // A name taken in another case is passed over too.
  jx_test::write_file("SNAP0003.PCX", "upper");
  EXPECT_EQ(jx_dsp_snapshot(), 1);
  EXPECT_TRUE(jx_test::file_exists("Snap0004.pcx"));
  EXPECT_EQ(jx_test::read_file("SNAP0003.PCX"), "upper");
  // A failed write gives 0 and leaves no file of the name it had taken.
  os_file_test_fail_next_replace();
  // The claim on Snap0005.pcx succeeds and the save after it fails, so jx_dsp_snapshot has to
  // remove the empty file it made. No message box is raised for this.
  EXPECT_EQ(jx_dsp_snapshot(), 0);
  EXPECT_FALSE(jx_test::file_exists("Snap0005.pcx"));
  EXPECT_TRUE(os_msgbox_sink_log().empty());
  // With every name taken: the box, and no file.
  char name[32];
  // Numbers 0 to 4 are taken by now, 3 of them in upper case, and 5 is free again after the failed
  // write.
  for (int n = 5; n < 10000; ++n) {
    snprintf(name, sizeof name, "Snap%04d.pcx", n);
    jx_test::write_file(name, "");
  }
  EXPECT_EQ(jx_dsp_snapshot(), 0);
  auto log = os_msgbox_sink_log();
  // The log was empty before this call, so the single entry is the box for a full directory.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text,
            "Sorry, there are already 10000 snapshots in this directory. Please delete a few of them if you want to "
            "take new ones.");
}

// F9 through the display's window procedure, with the video modes installed.
class SnapshotKey : public Splash {
 protected:
  void SetUp() override {
    Splash::SetUp();
    // Removes the doubles that Splash::SetUp installed, because the start fills only hooks that
    // are still empty.
    jx_dsp_hooks_reset();  // the display's start installs the video routines
    static const OS_MENU_DEF kMenu[] = {{0, OS_MF_POPUP, 0, "Game"}, {1, 0, 40000, "Quit"}, {-1, 0, 0, nullptr}};
    os_menu_resource_clear();
    // "MENU" is the name the rig puts in c_.menu_name.
    os_menu_resource_add("MENU", 0, kMenu);
    // Takes the place of game_proc, so that key messages sent to the window reach
    // jx_dsp_window_proc.
    c_.window_proc = [](OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) { return jx_dsp_window_proc(w, m, wp, lp); };
  }
  void TearDown() override {
    if (c_.window) {
      OS_MENU* m = os_get_menu(c_.window);
      // Detached before it is destroyed, so the window that Splash::TearDown destroys later no
      // longer refers to it.
      os_set_menu(c_.window, nullptr);
      // The remembered menu can be the very one attached to the window; the comparison keeps it
      // from being destroyed twice.
      if (g_dsp.remembered_menu != m) os_menu_destroy(g_dsp.remembered_menu);
      os_menu_destroy(m);
      g_dsp.remembered_menu = nullptr;
    }
    Splash::TearDown();
    os_menu_resource_clear();
  }
};

TEST_F(SnapshotKey, F9WritesSnap0000) {
  if (!jx_test::need_programs({"pcxtoppm"})) return;
  start();
  PCX_BITMAP& scr = g_dsp.screen;
  ASSERT_EQ(scr.bits_per_pixel, 8);
  JX_PALETTE* pal = jx_dsp_screen_palette();
  // As 0xRRGGBB words entry 5 is 0x0A141E and entry 6 is 0xC86400, the two values the decoded
  // files are compared with.
  pal->colors[5][0] = 10, pal->colors[5][1] = 20, pal->colors[5][2] = 30;
  pal->colors[6][0] = 200, pal->colors[6][1] = 100, pal->colors[6][2] = 0;
  for (int y = 0; y < scr.line_count; ++y)
    for (int x = 0; x < scr.line_width; ++x) scr.pixels[size_t(y) * scr.line_width + x] = (x + y) % 2 ? 6 : 5;
  os_send_message(g_dsp.window, WM_KEYDOWN, VK_F9, 0);
  EXPECT_TRUE(jx_test::file_exists("Snap0000.pcx"));
  // Snap0000.pcx exists now, so the second key press moves on to number 1.
  os_send_message(g_dsp.window, WM_KEYDOWN, VK_F9, 0);
  ASSERT_TRUE(jx_test::file_exists("Snap0001.pcx"));
  // The picture is the screen: a checkerboard of the two colours.
  for (const char* name : {"Snap0000.pcx", "Snap0001.pcx"}) {
    ASSERT_EQ(jx_test::run(std::string("pcxtoppm ") + name + " > snap.ppm 2>/dev/null"), 0) << name;
    int w, h;
    std::vector<uint32_t> got;
    ASSERT_TRUE(read_ppm("snap.ppm", &w, &h, &got)) << name;
    ASSERT_EQ(w, scr.line_width);
    ASSERT_EQ(h, scr.line_count);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(got[size_t(y) * w + x], (x + y) % 2 ? 0xC86400u : 0x0A141Eu) << name << " " << x << "," << y;
  }
}

TEST_F(Splash, PicturesDrawnOntoASixteenBitScreenAreConverted) {
  // Set before start(), which hands s_ to jx_dsp_start; the same holds for the other 16-bit test.
  s_.virtual_depth = 16;
  start();
  ASSERT_EQ(g_dsp.screen.bits_per_pixel, 16);
  JX_RECT r = {0, 0, 2, 1};
  PCX_BITMAP pic{};
  ASSERT_EQ(jx_bit_alloc(&pic, &r, 8), 1);
  // Indices 1 and 2 are used so that entry 0, left black, cannot pass for a converted pixel.
  pic.pixels[0] = 1;
  pic.pixels[1] = 2;
  JX_PALETTE colours{};
  colours.colors[1][0] = 255;  // red
  colours.colors[2][2] = 255;  // blue
  pic.palette = jx_pal_alloc(&colours);
  // The copy converts its source in place: pic comes back with 16-bit pixels and no palette, as
  // the next two checks require.
  jx_bit_copy(&g_dsp.screen, &pic, nullptr, nullptr, 0);
  EXPECT_EQ(pic.bits_per_pixel, 16);
  EXPECT_EQ(pic.palette, nullptr);
  uint16_t px[2];
  memcpy(px, g_dsp.screen.pixels, 4);
  // The expected words come from jx_dsp_rgb_to_pixel16, so the check does not depend on how the
  // screen lays out its 16 bits.
  EXPECT_EQ(px[0], jx_dsp_rgb_to_pixel16(255, 0, 0));
  EXPECT_EQ(px[1], jx_dsp_rgb_to_pixel16(0, 0, 255));
  jx_bit_free(&pic);
}

TEST_F(Splash, DeepScreensWriteTga) {
  if (!jx_test::need_programs({"tgatoppm"})) return;
  s_.virtual_depth = 16;
  start();
  ASSERT_EQ(g_dsp.screen.bits_per_pixel, 16);
  // Five bits a channel, which every 16-bit format holds exactly; the file
  // keeps five bits a channel, so netpbm reads it at maxval 31.
  PCX_BITMAP& scr = g_dsp.screen;
  // Packs three values of 0 to 31 in the layout read_ppm returns, so both compare directly. At x =
  // 33, y = 2 they are 1, 2 and 18, giving 0x010212.
  auto colour = [](int x, int y) { return uint32_t(x % 32) << 16 | uint32_t(y % 32) << 8 | uint32_t((x / 2 + y) % 32); };
  for (int y = 0; y < scr.line_count; ++y)
    for (int x = 0; x < scr.line_width; ++x) {
      const uint32_t c = colour(x, y);
      // The shift puts the five bits at the top of an 8-bit channel, so 31 becomes 248 and only
      // zero bits are lost in the conversion.
      const uint16_t p = jx_dsp_rgb_to_pixel16(uint8_t((c >> 16) << 3), uint8_t((c >> 8 & 31) << 3), uint8_t((c & 31) << 3));
      // Both the row and the column offset count two bytes a pixel, since pixels is a byte
      // pointer.
      memcpy(scr.pixels + size_t(y) * scr.line_width * 2 + size_t(x) * 2, &p, 2);
    }
  EXPECT_EQ(jx_dsp_snapshot(), 1);
  ASSERT_TRUE(jx_test::file_exists("Snap0000.tga"));
  ASSERT_EQ(jx_test::run("tgatoppm Snap0000.tga > snap.ppm 2>/dev/null"), 0);
  int w, h;
  std::vector<uint32_t> got;
  // With 31 as the wanted maxval the samples stay as stored, 0 to 31, and need no scaling before
  // the comparison.
  ASSERT_TRUE(read_ppm("snap.ppm", &w, &h, &got, 31));
  ASSERT_EQ(w, scr.line_width);
  ASSERT_EQ(h, scr.line_count);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(got[size_t(y) * w + x], colour(x, y)) << x << "," << y;
}

}  // namespace
