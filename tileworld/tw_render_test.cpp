// The viewport and its tables, and the floor, wall and polygon rasterisers
// against pixels worked out by hand.
#include <cmath>
#include <string>

#include "tileworld/tw_render_test_util.h"

namespace {

// The projection and the row length table for cell size 12.
struct ViewportCase {
  int highest_row, highest_column;
  int scale_x, scale_y, center_x, center_y;
};
const ViewportCase kViewports[] = {
    {479, 639, 398, 396, 320, 240},
    {199, 319, 198, 164, 160, 100},
    {2000, 639, 398, 664, 320, 400},  // more rows than the polygon's tables: 800
    {-5, -1, 0, 0, 0, 0},
};

}  // namespace

using TwViewport = TwTest;

TEST_F(TwViewport, ProjectionFromTheHighestRowAndColumn) {
  for (const ViewportCase& c : kViewports) {
    SCOPED_TRACE(std::to_string(c.highest_row) + " x " + std::to_string(c.highest_column));
    set_viewport(c.highest_row, c.highest_column);
    EXPECT_EQ(tw_view.scale_x, c.scale_x);
    EXPECT_EQ(tw_view.scale_y, c.scale_y);
    EXPECT_EQ(tw_view.center_x, c.center_x);
    EXPECT_EQ(tw_view.center_y, c.center_y);
    EXPECT_LE(tw_view.max_y, TW_MAX_ROW);
  }
}

TEST_F(TwViewport, RowLengthTableForCellSize12) {
  const int kRows[16] = {2, 3, 4, 5, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 13, 14};
  for (auto [row, column] : {std::pair{479, 639}, std::pair{199, 319}}) {
    set_viewport(row, column);
    uint8_t table[TW_ROW_TABLE];
    fill_row_lenght_table(table);
    for (int i = 0; i < 16; i++) EXPECT_EQ(table[i], kRows[i]) << column + 1 << " x " << row + 1 << ", row " << i;
    for (int i = 16; i < TW_ROW_TABLE; i++) EXPECT_GE(table[i], table[i - 1]) << i;
  }
}

using TwEngineStart = TwRenderWorld;

TEST_F(TwEngineStart, InitResetsTheShadingAndCloseFreesOnce) {
  write_level(small_level());
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  use_screen(640, 480);
  tw_shading = {1, 1, 3, 2.5, 1};
  tw_view.shift = 30;
  init_3d_engine();
  EXPECT_EQ(tw_shading.cells, 0);
  EXPECT_EQ(tw_shading.objects, 0);
  EXPECT_EQ(tw_shading.start, 8);
  EXPECT_EQ(tw_shading.step, 1.0);
  EXPECT_EQ(tw_view.shift, 0);
  ASSERT_NE(cua, nullptr);
  ASSERT_NE(row_lenght_table, nullptr);
  EXPECT_EQ(row_lenght_table[15], 14);
  EXPECT_EQ(glyph_sprite_table[uint8_t('A')], 200);
  init_3d_engine();  // again: the old blocks are freed first
  close_3d_engine();
  close_3d_engine();
  EXPECT_EQ(cua, nullptr);
  EXPECT_EQ(row_lenght_table, nullptr);
  EXPECT_TRUE(boxes().empty()) << last_box();
}

TEST_F(TwEngineStart, ViewportResizesTheBackground) {
  ASSERT_TRUE(mk::write_pcx(jx_test::work_dir() + "/SKY.PCX", mk::picture_checker(64, 40, 4, 20, 30)));
  use_screen(640, 480);  // no picture: only the size is recorded
  EXPECT_EQ(tw_background.present, 0);
  EXPECT_EQ(tw_background.want_width, 960);
  EXPECT_EQ(tw_background.want_rows, 720);
  load_background("SKY.PCX");
  EXPECT_EQ(tw_background.present, 0);
  tw_settings.background_hor = 200;
  tw_settings.background_ver = 125;
  use_screen(320, 200);
  EXPECT_EQ(tw_background.width, 640);
  EXPECT_EQ(tw_background.rows, 250);
  // Scales past 32 bits are computed in 64 and refused by the resize.
  tw_settings.background_hor = INT32_MAX;
  use_screen(320, 200);
  EXPECT_EQ(last_box(), "Error: Not enough memory for background");
  EXPECT_EQ(tw_background.present, 0);
}

// ---- Rasterisers ----

namespace {

class TwRaster : public TwRenderWorld {
 protected:
  static constexpr uint8_t kBack = 200;
  const uint8_t* texture = nullptr;
  std::vector<uint8_t> want;

  void SetUp() override {
    TwRenderWorld::SetUp();
    ASSERT_TRUE(tw_tile_buffer_alloc(256 * 64, "test tiles"));
    for (int v = 0; v < 64; v++)
      for (int u = 0; u < 256; u++) tile_buffer[v * 256 + u] = texel(u, v);
    texture = tile_buffer;
    screen_of(16, 12);
  }
  // Texel (u, v) of the test texture: different for every u, v below 16.
  static uint8_t texel(int u, int v) { return uint8_t(1 + u + 16 * v); }
  void screen_of(int w, int h) {
    use_screen(w, h, kBack);
    want = screen;
  }
  void put(int x, int y, uint8_t value) { want[size_t(y) * size_t(width) + size_t(x)] = value; }
  // Row y from x on takes texels (u, v) of the list.
  void put_row(int y, int x, std::initializer_list<int> us, int v) {
    for (int u : us) put(x++, y, texel(u, v));
  }
  // The screen against the wanted one, both shown on a mismatch.
  testing::AssertionResult drawn() const {
    if (screen == want) return testing::AssertionSuccess();
    auto show = [this](const std::vector<uint8_t>& p) {
      std::string s;
      for (int y = 0; y < height; y++, s += '\n')
        for (int x = 0; x < width; x++) s += p[size_t(y * width + x)] == kBack ? " ." : " " + std::to_string(p[size_t(y * width + x)]);
      return s;
    };
    return testing::AssertionFailure() << "drawn:\n" << show(screen) << "wanted:\n" << show(want);
  }
};

}  // namespace

TEST_F(TwRaster, FloorTrapezoidWidensRowByRow) {
  tw_settings.floor_size = 4;
  // Rows 1..3, left edge 2 -> 0, right edge 5 -> 7, v 0 -> 3 in three rows.
  draw_floor_face(2, 0, 5, 7, 1, 3, 256, 256, 0, 3 * 65536, texture, 0, nullptr);
  // u steps by (4 x 65536 - 75000) / pixels: 37428, 26734, 20793.
  put_row(1, 2, {0, 0, 1, 1, 2}, 0);
  put_row(2, 1, {0, 0, 0, 1, 1, 2, 2}, 1);
  put_row(3, 0, {0, 0, 0, 0, 1, 1, 1, 2, 2}, 2);
  EXPECT_TRUE(drawn());

  // The same face given from its last row draws the same.
  screen.assign(screen.size(), kBack);
  draw_floor_face(0, 2, 7, 5, 3, 1, 256, 256, 3 * 65536, 0, texture, 0, nullptr);
  EXPECT_TRUE(drawn());
}

TEST_F(TwRaster, FloorRowsClipAndEqualRowsDrawOneRow) {
  tw_settings.floor_size = 4;
  draw_floor_face(3, 3, 5, 5, 6, 6, 256, 256, 2 * 65536, 2 * 65536, texture, 0, nullptr);
  put_row(6, 3, {0, 0, 1, 2}, 2);
  // Rows above the screen are stepped over; the right end stops at the last column.
  draw_floor_face(-10, -10, 20, 20, -2, 0, 256, 256, 0, 3 * 65536, texture, 0, nullptr);
  // The row runs from x = -10 over 32 pixels: u steps by 187144 / 32 = 5848,
  // so screen column x shows texel (x + 10) x 5848 / 65536.
  const int columns[16] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2};
  for (int x = 0; x < 16; x++) put(x, 0, texel(columns[x], 2));
  // A face wholly below the screen draws nothing.
  draw_floor_face(0, 0, 15, 15, 12, 20, 256, 256, 0, 0, texture, 0, nullptr);
  EXPECT_TRUE(drawn());
}

TEST_F(TwRaster, FloorPerspectiveStepsOneOverDepth) {
  tw_settings.floor_size = 4;
  // Depths 1 and 2 (x 256), v 0 -> 4 over four rows: v = 262144 k / (8 - k).
  draw_floor_face(0, 0, 2, 2, 0, 3, 256, 512, 0, 4 * 65536, texture, 1, nullptr);
  const int v_rows[] = {0, 0, 1, 2};
  for (int y = 0; y < 4; y++) put_row(y, 0, {0, 0, 1, 2}, v_rows[y]);
  EXPECT_TRUE(drawn());
  // Affine: v 0, 1, 2, 3.
  screen.assign(screen.size(), kBack);
  draw_floor_face(0, 0, 2, 2, 0, 3, 256, 512, 0, 4 * 65536, texture, 0, nullptr);
  for (int y = 0; y < 4; y++) put_row(y, 0, {0, 0, 1, 2}, y);
  EXPECT_TRUE(drawn());
}

TEST_F(TwRaster, ColourMapOnlyWhileCellShadingIsOn) {
  tw_settings.floor_size = 4;
  uint8_t map[256];
  for (int i = 0; i < 256; i++) map[i] = uint8_t(255 - i);
  draw_floor_face(0, 0, 2, 2, 0, 0, 256, 256, 0, 0, texture, 0, map);
  put_row(0, 0, {0, 0, 1, 2}, 0);
  tw_shading.cells = 1;
  draw_floor_face(0, 0, 2, 2, 1, 1, 256, 256, 0, 0, texture, 0, map);
  // u steps by 187144 / 4 = 46786: texels 0, 0, 1, 2.
  const int columns[4] = {0, 0, 1, 2};
  for (int x = 0; x < 4; x++) put(x, 1, uint8_t(255 - texel(columns[x], 0)));
  EXPECT_TRUE(drawn());
}

TEST_F(TwRaster, StretchedWallColumnFitsTheWholeBitmap) {
  tw_settings.wall_height = 8;
  // Rows 2..5 (+1): A = 7 x 65536 / 5 = 91750: texel rows 0, 1, 2, 4, 5.
  draw_wall_face(2, 2, 5, 5, 1, 1, 10, 10, 0, 0, 8, 8, texture, 0, 0, 0, 0, nullptr, 1);
  int y = 2;
  for (int v : {0, 1, 2, 4, 5}) put(1, y++, texel(0, v));
  // Not stretched, one bitmap row a height unit (projected height 8 = the bitmap's 8 rows).
  draw_wall_face(2, 2, 5, 5, 3, 3, 10, 10, 3 * 65536, 3 * 65536, 8, 8, texture, 0, 0, 0, 0, nullptr, 0);
  for (int v = 0; v < 5; v++) put(3, 2 + v, texel(3, v));
  // A column whose top row lies below its bottom row draws nothing.
  draw_wall_face(7, 7, 5, 5, 5, 5, 10, 10, 0, 0, 8, 8, texture, 0, 0, 0, 0, nullptr, 1);
  EXPECT_TRUE(drawn());
}

TEST_F(TwRaster, BottomAnchoredWallMeetsTheBitmapsBottomRow) {
  tw_settings.wall_height = 8;
  // v starts at (2 - 6) x 65536 + 8 x 65536 - 30000: texel rows 3..7.
  draw_wall_face(2, 2, 5, 5, 0, 0, 10, 10, 0, 0, 8, 8, texture, 0, 0, 0, 1, nullptr, 0);
  for (int v = 3; v < 8; v++) put(0, v - 1, texel(0, v));
  // Two columns, the top falling from row 0 to row 2 and clipped above the screen.
  draw_wall_face(-2, 2, 5, 5, 4, 6, 10, 10, 0, 2 * 65536, 8, 8, texture, 0, 0, 0, 1, nullptr, 0);
  // Column 4 (top -2, u 0): rows 0..6 read v from row 0 on; column 5 (top 0, u 0); column 6 (top 2, u 1).
  for (int y = 0; y <= 6; y++) put(4, y, texel(0, (((-2 - 6) * 65536 + 8 * 65536 - 30000) + (y + 2) * 65536) >> 16));
  for (int y = 0; y <= 6; y++) put(5, y, texel(0, (((0 - 6) * 65536 + 8 * 65536 - 30000) + y * 65536) >> 16));
  for (int y = 2; y <= 6; y++) put(6, y, texel(1, (((2 - 6) * 65536 + 8 * 65536 - 30000) + (y - 2) * 65536) >> 16));
  EXPECT_TRUE(drawn());
}

TEST_F(TwRaster, WallTransparencyAndBlending) {
  tw_settings.wall_height = 8;
  // Texel row 1 of column 0 made transparent.
  tile_buffer[256] = 0;
  ASSERT_TRUE(mk::write_file(jx_test::work_dir() + "/T.TAB",
                             mk::transp_tab({mk::table_fn([](int a, int b) { return uint8_t(a + b * 3); })})));
  load_transparency_tables("T.TAB");
  const uint8_t back = kBack;
  draw_wall_face(0, 0, 2, 2, 0, 0, 10, 10, 0, 0, 8, 8, texture, 0, 1, 0, 0, nullptr, 0);
  put(0, 0, texel(0, 0));
  put(0, 2, texel(0, 2));
  put(0, 3, texel(0, 3));
  draw_wall_face(0, 0, 2, 2, 1, 1, 10, 10, 0, 0, 8, 8, texture, 0, 1, 1, 0, nullptr, 0);  // blended
  put(1, 0, uint8_t(texel(0, 0) + back * 3));
  put(1, 2, uint8_t(texel(0, 2) + back * 3));
  put(1, 3, uint8_t(texel(0, 3) + back * 3));
  draw_wall_face(0, 0, 2, 2, 2, 2, 10, 10, 0, 0, 8, 8, texture, 0, 0, 1, 0, nullptr, 0);  // 0 blended too
  for (int y = 0; y < 4; y++) put(2, y, uint8_t((y == 1 ? 0 : texel(0, y)) + back * 3));
  draw_wall_face(0, 0, 2, 2, 3, 3, 10, 10, 0, 0, 8, 8, texture, 0, 1, 9, 0, nullptr, 0);  // no table 9
  put(3, 0, texel(0, 0));
  put(3, 2, texel(0, 2));
  put(3, 3, texel(0, 3));
  EXPECT_TRUE(drawn());
}

TEST_F(TwRaster, TallWallsStayInsideTheTileBuffer) {
  tw_settings.wall_height = 8;
  screen_of(4, 800);
  // Projected height 1 over 800 rows: texel rows far past the buffer's end,
  // or far before its start when anchored at the bottom; both read the
  // buffer's edge rows instead.
  draw_wall_face(0, 0, 799, 799, 0, 0, 10, 10, 0, 0, 1, 1, texture, 0, 0, 0, 0, nullptr, 0);
  draw_wall_face(0, 0, 798, 798, 1, 1, 10, 10, 0, 0, 1, 1, texture, 0, 0, 0, 1, nullptr, 0);
  draw_wall_face(0, 0, 799, 799, 2, 2, 10, 10, 0, 0, 0, 0, texture, 1, 0, 0, 0, nullptr, 0);  // height 0
  EXPECT_EQ(at(0, 0), texel(0, 0));
  EXPECT_EQ(at(0, 799), 0);  // the guard after the buffer
  EXPECT_EQ(at(1, 0), 0);    // the guard before it
  EXPECT_EQ(at(1, 799), texel(0, 7));
  EXPECT_EQ(at(2, 1), texel(0, 8));
}

TEST_F(TwRaster, PolygonRowsFromItsEdges) {
  TW_POLYGON p{4, {{1, 1, 0, 0}, {5, 1, 4 * 256, 0}, {5, 4, 4 * 256, 3 * 256}, {1, 4, 0, 3 * 256}}};
  draw_polygon(&p, texture, nullptr);
  for (int y = 1; y <= 4; y++) put_row(y, 1, {0, 1, 2, 3, 4}, y - 1);
  EXPECT_TRUE(drawn());
  // Texture coordinates wrap at 256 texels.
  for (TW_VERTEX& v : p.vertex) {
    v.u += 256 * 256;
    v.v -= 512 * 256;
  }
  screen.assign(screen.size(), kBack);
  draw_polygon(&p, texture, nullptr);
  EXPECT_TRUE(drawn());
}

TEST_F(TwRaster, TrianglePolygonAndFlatPolygons) {
  // A triangle: (2,0) (6,4) (2,4); u follows x, v follows y.
  TW_POLYGON t{3, {{2, 0, 0, 0}, {6, 4, 4 * 256, 4 * 256}, {2, 4, 0, 4 * 256}}};
  draw_polygon(&t, texture, nullptr);
  for (int y = 0; y <= 4; y++) {
    std::initializer_list<int> us[] = {{0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}};
    put_row(y, 2, us[y], y);
  }
  // All vertices on one row: nothing.
  TW_POLYGON flat{4, {{1, 8, 0, 0}, {9, 8, 0, 0}, {12, 8, 0, 0}, {3, 8, 0, 0}}};
  draw_polygon(&flat, texture, nullptr);
  EXPECT_TRUE(drawn());
}

TEST_F(TwRaster, TexturesOutsideTheTileBufferAreRefused) {
  const uint8_t outside[256 * 8] = {};
  draw_floor_face(0, 0, 5, 5, 0, 3, 256, 256, 0, 0, outside, 0, nullptr);
  draw_wall_face(0, 0, 5, 5, 0, 3, 10, 10, 0, 0, 8, 8, outside, 0, 0, 0, 0, nullptr, 0);
  TW_POLYGON p{3, {{0, 0, 0, 0}, {5, 5, 0, 0}, {0, 5, 0, 0}}};
  draw_polygon(&p, outside, nullptr);
  EXPECT_TRUE(drawn());
}
