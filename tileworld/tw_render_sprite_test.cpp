// The sprite rasteriser against pixels worked out by hand: placement and
// scale, mirrors, clip windows, blending, shading and edge smoothing.
#include <cmath>

#include "tileworld/tw_object.h"
#include "tileworld/tw_render_test_util.h"

namespace {

constexpr uint8_t kBack = 200;

// Table 1: a + 3b; table 2: a ^ b (both tell the pair apart).
uint8_t blend1(int a, int b) { return uint8_t(a + 3 * b); }
uint8_t blend2(int a, int b) { return uint8_t(a ^ (b + 1)); }

class TwSprite : public TwRenderWorld {
 protected:
  void SetUp() override {
    TwRenderWorld::SetUp();
    mk::Level l;
    l.pictures = {
        {"S.PCX", mk::picture_fn(4, 2, [](int x, int y) { return uint8_t(y == 0 && x == 2 ? 0 : 1 + x + 4 * y); })},
        {"R.PCX", mk::picture_fn(6, 1, [](int x, int) { return uint8_t(x == 0 || x == 3 ? 0 : 4 + x); })},
    };
    l.def.setting('a', 4).setting('b', 4).setting('c', 16).sprite_bitmap("S", "S.PCX").sprite_bitmap("R", "R.PCX");
    l.def.sprite(0, "S", 2, 4).sprite(1, "S", 2, 4, 1).sprite(2, "NULL", 2, 4).sprite(3, "R", 1, 6).sprite(4, "S", 2, 0);
    l.map = mk::MapFile(4, 4);
    l.map.cell_size = 16;
    write_level(l);
    ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0) << last_box();
    ASSERT_TRUE(mk::write_file(jx_test::work_dir() + "/T.TAB",
                               mk::transp_tab({mk::table_fn(blend1), mk::table_fn(blend2)})));
    load_transparency_tables("T.TAB");
    // A 16 x 16 screen whose projection is 100 pixels a unit at depth 100,
    // centred on (8, 8).
    use_screen(16, 16, kBack);
    tw_view.scale_x = tw_view.scale_y = 100;
    tw_view.center_x = tw_view.center_y = 8;
  }
  // An object of that sprite with its foot point at the origin.
  static int object(int sprite) { return create_object(int16_t(sprite), 0, 0, 0); }
  static void draw(int n, double z = 100, double left = -1000, double right = 1000, double top = 999,
                   double bottom = -999, const uint8_t* map = nullptr) {
    draw_object_sprite(n, 0, 0, z, left, right, top, bottom, map);
  }
  // Texel (u, v) of S.
  static uint8_t s(int u, int v) { return uint8_t(v == 0 && u == 2 ? 0 : 1 + u + 4 * v); }
  // The screen's rows 0..15 as texts of pixel values (the background as '.').
  std::vector<std::string> picture() const {
    std::vector<std::string> rows;
    for (int y = 0; y < height; y++) {
      std::string r;
      for (int x = 0; x < width; x++) r += at(x, y) == kBack ? " ." : " " + std::to_string(at(x, y));
      rows.push_back(r);
    }
    return rows;
  }
  // A box of w x h pixels at x0, y0 holding f(x, y) (relative to the box),
  // the background everywhere else.
  void expect_box(int x0, int y0, int w, int h, const std::function<int(int x, int y)>& f) const {
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
        const int want = inside ? f(x - x0, y - y0) : -1;
        EXPECT_EQ(at(x, y), want < 0 ? kBack : want) << "at " << x << ", " << y;
      }
  }
};

}  // namespace

TEST_F(TwSprite, PlacedScaledAndMirrored) {
  const int n = object(0);
  draw(n);  // depth 100: 4 x 2 pixels, left 8 - 2, bottom row 7
  expect_box(6, 6, 4, 2, [](int x, int y) { return s(x, y) ? s(x, y) : kBack; });
  screen.assign(screen.size(), kBack);
  draw(n, 50);  // depth 50: 8 x 4, each texel 2 x 2
  expect_box(4, 4, 8, 4, [](int x, int y) { return s(x / 2, y / 2) ? s(x / 2, y / 2) : kBack; });

  // Mirrors start 100/65536 inside the far edge: the first column is the last.
  screen.assign(screen.size(), kBack);
  objects[n].mirror_x = 1;
  draw(n);
  expect_box(6, 6, 4, 2, [](int x, int y) { return s(3 - x, y) ? s(3 - x, y) : kBack; });
  screen.assign(screen.size(), kBack);
  objects[n].mirror_x = 0;
  objects[n].mirror_y = 1;
  draw(n);
  expect_box(6, 6, 4, 2, [](int x, int y) { return s(x, 1 - y) ? s(x, 1 - y) : kBack; });
}

TEST_F(TwSprite, ClipWindowCutsColumnsAndRows) {
  const int n = object(0);
  draw(n, 100, 7, 8);  // columns 7..8
  expect_box(7, 6, 2, 2, [](int x, int y) { return s(x + 1, y) ? s(x + 1, y) : kBack; });
  screen.assign(screen.size(), kBack);
  // Clip heights relative to the camera: 1 unit up is row 8 - 1 = 7.
  draw(n, 100, -1000, 1000, 1, -999);
  expect_box(6, 7, 4, 1, [](int x, int) { return s(x, 1); });
  screen.assign(screen.size(), kBack);
  draw(n, 100, -1000, 1000, 999, 2.5);  // down to row 8 - 2: the top row only
  expect_box(6, 6, 4, 1, [](int x, int y) { return s(x, y) ? s(x, y) : kBack; });
  draw(n, 100, -1000, 1000, 999, 1.5);  // down to row 7: both
  expect_box(6, 6, 4, 2, [](int x, int y) { return s(x, y) ? s(x, y) : kBack; });
  screen.assign(screen.size(), kBack);
  draw(n, 100, 20, 30);  // a window beside the sprite
  draw(n, 100, 9, 6);    // an empty window
  expect_box(0, 0, 0, 0, [](int, int) { return 0; });
}

TEST_F(TwSprite, BlendShadeOrPlain) {
  const int blended = object(1), plain = object(0);
  draw(blended);
  expect_box(6, 6, 4, 2, [](int x, int y) { return s(x, y) ? blend1(s(x, y), kBack) : kBack; });
  // A blend table the file did not have draws the sprite unblended.
  objects[blended].blend = 7;
  draw(blended);
  expect_box(6, 6, 4, 2, [](int x, int y) { return s(x, y) ? s(x, y) : kBack; });

  // The colour map only while object shading is on.
  screen.assign(screen.size(), kBack);
  uint8_t map[256];
  for (int i = 0; i < 256; i++) map[i] = uint8_t(100 + i);
  draw(plain, 100, -1000, 1000, 999, -999, map);
  expect_box(6, 6, 4, 2, [](int x, int y) { return s(x, y) ? s(x, y) : kBack; });
  tw_shading.objects = 1;
  draw(plain, 100, -1000, 1000, 999, -999, map);
  expect_box(6, 6, 4, 2, [](int x, int y) { return s(x, y) ? 100 + s(x, y) : kBack; });
}

TEST_F(TwSprite, EdgeSmoothingBlendsTheEndsOfEachRun) {
  const int n = object(3);  // texels 0 5 6 0 8 9 at columns 5..10 of row 7
  tw_shading.smoothing = 1;
  draw(n);
  EXPECT_EQ(picture()[7], " . . . . . . " + std::to_string(blend2(5, kBack)) + " " + std::to_string(blend2(6, kBack)) +
                              " . " + std::to_string(blend2(8, kBack)) + " 9 . . . . .");
  // Without table 2 the sprite is drawn plain.
  ASSERT_TRUE(mk::write_file(jx_test::work_dir() + "/ONE.TAB", mk::transp_tab({mk::table_fn(blend1)})));
  load_transparency_tables("ONE.TAB");
  screen.assign(screen.size(), kBack);
  draw(n);
  EXPECT_EQ(picture()[7], " . . . . . . 5 6 . 8 9 . . . . .");
}

TEST_F(TwSprite, NothingForEmptySpritesAndNearObjects) {
  const int plain = object(0);
  draw(object(2));            // a "NULL" sprite bitmap
  draw(object(4));            // width 0
  draw(plain, 1000);          // 0.4 pixels wide at depth 1000
  draw(plain, 4.9);           // nearer than the near plane
  draw(0);                    // object 0
  draw(TW_OBJECTS);           // no such object
  draw(plain, std::nan(""));  // no depth
  expect_box(0, 0, 0, 0, [](int, int) { return 0; });
  EXPECT_TRUE(boxes().empty()) << last_box();
}
