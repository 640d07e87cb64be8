// Palettes: loading, reference counts, the screen palette and the fades.
#include "platform/pal/jx_pal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/screen/jx_screen.h"
#include "tests/jx_test_util.h"

// The 17 header bytes make the file 785 bytes long, so a loader that took the first 768 bytes
// instead of the last would fail the comparison.
TEST(PalLoad, LastBytesOfTheFileAndShortFiles) {
  std::string f = "some header bytes";
  for (int i = 0; i < 768; ++i) f += char(i * 7);
  jx_test::write_file("pal.pcx", f);
  JX_PALETTE* p = jx_pal_load("pal.pcx");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 1);
  EXPECT_EQ(0, memcmp(p->colors, f.data() + f.size() - 768, 768));
  jx_pal_free(p);
  // Exactly 768 bytes is the smallest file accepted, the palette then starting at offset 0; one
  // byte less is refused below.
  jx_test::write_file("exact.pal", f.substr(f.size() - 768));
  p = jx_pal_load("exact.pal");
  ASSERT_NE(p, nullptr);
  jx_pal_free(p);
  // Under 768 bytes there is no palette to read.
  jx_test::write_file("short.pal", f.substr(0, 767));
  EXPECT_EQ(jx_pal_load("short.pal"), nullptr);
  jx_test::write_file("empty.pal", "");
  EXPECT_EQ(jx_pal_load("empty.pal"), nullptr);
  EXPECT_EQ(jx_pal_load("missing.pal"), nullptr);
}

TEST(PalAlloc, CopiesAndCounts) {
  JX_PALETTE* a = jx_pal_alloc(nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->count, 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(a->colors[i][0] | a->colors[i][1] | a->colors[i][2], 0);
  // A source count other than 1 shows that the copy takes over the colours but starts a count of
  // its own.
  a->count = 5;
  a->colors[7][1] = 70;
  JX_PALETTE* b = jx_pal_alloc(a);
  EXPECT_EQ(b->count, 1);
  EXPECT_EQ(b->colors[7][1], 70);
  jx_pal_free(b);
  // Stands for two holders: the first free only lowers the count, so reading it afterwards is
  // still valid, and the second free releases the memory.
  a->count = 2;
  jx_pal_free(a);
  EXPECT_EQ(a->count, 1);
  jx_pal_free(a);
  jx_pal_free(nullptr);
}

TEST(PalSet, ScreenPaletteTablesAndTheHook) {
  jx_dsp_set_layout16(0xF800, 0x07E0, 0x001F);
  jx_dsp_set_palette_set_flag(0);
  JX_PALETTE* p = jx_pal_alloc(nullptr);
  p->colors[3][0] = 255, p->colors[3][1] = 255, p->colors[3][2] = 255;
  p->colors[4][0] = 10, p->colors[4][1] = 20, p->colors[4][2] = 30;
  // A 16-bit virtual screen: the tables are rebuilt.
  jx_dsp_set_virtual_depth(16);
  jx_pal_set(p);
  EXPECT_EQ(jx_dsp_palette_set_flag(), 1);
  EXPECT_EQ(jx_dsp_colors16()[3], 0xFFFF);
  EXPECT_EQ(jx_dsp_colors32()[4], 0x0A141Eu);
  EXPECT_EQ(jx_dsp_colors24()[4], 0x0A141Eu);
  EXPECT_EQ(jx_dsp_screen_palette()->colors[4][2], 30);
  p->colors[4][2] = 31;  // the caller keeps its own palette
  EXPECT_EQ(jx_dsp_screen_palette()->colors[4][2], 30);

  // An 8-bit virtual screen: the display's routines get the palette and entries.
  static int palettes = 0, entries = 0;
  // Only lambdas without captures convert to plain function pointers, so they add to static
  // counters instead of locals.
  jx_pal_set_screen_hook([](const JX_PALETTE* pal) { palettes += pal->colors[4][2]; },
                         [](int i, uint8_t, uint8_t, uint8_t) { entries += i; });
  jx_dsp_set_virtual_depth(8);
  jx_pal_set(p);
  // The routine sees the changed blue of 31, while the 32-bit table keeps 0x0A141E; a rebuild
  // would have made it 0x0A141F.
  EXPECT_EQ(palettes, 31);
  EXPECT_EQ(jx_dsp_colors32()[4], 0x0A141Eu);  // not rebuilt
  jx_pal_set_entry(6, 1, 2, 3);
  EXPECT_EQ(entries, 6);
  EXPECT_EQ(jx_dsp_screen_palette()->colors[6][2], 3);
  // Back to the null default, so that later palette changes no longer reach these lambdas.
  jx_pal_set_screen_hook(nullptr, nullptr);

  // Without the 8-bit screen one entry goes into the tables.
  jx_dsp_set_virtual_depth(16);
  // The earlier jx_pal_set calls raised the flag, so it is lowered first to show that a single
  // entry leaves it alone.
  jx_dsp_set_palette_set_flag(0);
  jx_pal_set_entry(7, 255, 0, 255);
  EXPECT_EQ(jx_dsp_colors16()[7], 0xF81F);
  EXPECT_EQ(jx_dsp_colors32()[7], 0xFF00FFu);
  EXPECT_EQ(jx_dsp_palette_set_flag(), 0);
  // Indexes outside 0-255 change nothing.
  JX_PALETTE before = *jx_dsp_screen_palette();
  jx_pal_set_entry(256, 9, 9, 9);
  jx_pal_set_entry(-1, 9, 9, 9);
  EXPECT_EQ(0, memcmp(&before, jx_dsp_screen_palette(), sizeof before));
  jx_pal_set(nullptr);
  jx_dsp_set_virtual_depth(0);
  jx_pal_free(p);
}

TEST(PalFade, StepsTowardTheTargetAndClampsTheRange) {
  JX_PALETTE* p = jx_pal_alloc(nullptr);
  p->colors[0][0] = 10, p->colors[0][1] = 200, p->colors[0][2] = 105;
  const uint8_t target[3] = {0, 210, 100};
  // Each component moves on its own by at most 8: 10 falls to 2, 200 rises to 208, and 105 lands
  // on 100 because only 5 is left.
  EXPECT_EQ(jx_pal_fade_to_color(p, 0, 1, target, 8), 1);
  EXPECT_EQ(p->colors[0][0], 2);
  EXPECT_EQ(p->colors[0][1], 208);
  EXPECT_EQ(p->colors[0][2], 100);
  EXPECT_EQ(jx_pal_fade_to_color(p, 0, 1, target, 8), 1);
  EXPECT_EQ(0, memcmp(p->colors[0], target, 3));
  EXPECT_EQ(jx_pal_fade_to_color(p, 0, 1, target, 8), 0);
  EXPECT_EQ(jx_pal_fade_to_color(p, 5, 0, target, 8), 0);

  // First + count past 256 stops at the last entry.
  JX_PALETTE* q = jx_pal_alloc(nullptr);
  for (int i = 0; i < 256; ++i) q->colors[i][0] = 100;
  // 250 + 200 is 450, which would wrap to 194 in 8 bits; the range has to end at 255, leaving the
  // six entries 250 to 255. A step of 255 covers any distance at once.
  EXPECT_EQ(jx_pal_fade_to_palette(p, 250, 200, q, 255), 6);
  EXPECT_EQ(p->colors[255][0], 100);
  EXPECT_EQ(p->colors[249][0], 0);
  EXPECT_EQ(jx_pal_fade_to_palette(p, 0, 1, nullptr, 1), 0);
  EXPECT_EQ(jx_pal_fade_to_palette(nullptr, 0, 1, q, 1), 0);
  jx_pal_free(p);
  jx_pal_free(q);
}
