// Transparency tables, the background picture and the smoothing pass.
#include <cmath>
#include <cstring>
#include <limits>

#include "tileworld/tw_test_util.h"

namespace {

class TwBack : public TwTest {
 protected:
  std::vector<uint8_t> screen;
  void SetUp() override {
    TwTest::SetUp();
    use_screen(640, 480);
  }
  void use_screen(int width, int height, uint8_t fill = 0) {
    screen.assign(size_t(width) * size_t(height), fill);
    tw_view.max_x = width - 1;
    tw_view.max_y = height - 1;
    tw_view.screen = screen.data();
  }
  // Table k blends a and b into a value that tells k, a and b apart.
  static mk::Table numbered_table(int k) {
    return mk::table_fn([k](int a, int b) { return uint8_t(a * 7 + b * 3 + k); });
  }
  static void write_tables(int count) {
    std::vector<mk::Table> tables;
    for (int k = 1; k <= count; k++) tables.push_back(numbered_table(k));
    ASSERT_TRUE(mk::write_file("TRANSP.TAB", mk::transp_tab(tables)));
  }
  // True when the screen shows the resized copy from (row, column) on.
  bool shows(int row, int column) const {
    const TW_BACKGROUND& b = tw_background;
    for (int y = 0; y <= tw_view.max_y; y++)
      if (memcmp(screen.data() + size_t(y) * size_t(tw_view.max_x + 1),
                 b.resized + size_t(row + y) * size_t(b.width) + size_t(column), size_t(tw_view.max_x + 1)) != 0)
        return false;
    return true;
  }
};

mk::Picture numbered(int width, int height) {
  return mk::picture_fn(width, height, [](int x, int y) { return uint8_t(x * 13 + y * 29 + 1); });
}

}  // namespace

TEST_F(TwBack, TransparencyTablesLoadInFileOrder) {
  write_tables(5);
  load_transparency_tables("transp.tab");
  ASSERT_EQ(transparency_count, 5);
  for (int k = 1; k <= 5; k++) EXPECT_EQ(memcmp(transparency_table(k), numbered_table(k).data(), 65536), 0) << k;
  EXPECT_EQ(transparency_table(6), nullptr);
  EXPECT_EQ(transparency_table(0), nullptr);
  EXPECT_EQ(default_color_map, transparency_table(5) + 15 * 256);

  // Four tables: no shading table and no default map.
  write_tables(4);
  load_transparency_tables("TRANSP.TAB");
  EXPECT_EQ(transparency_count, 4);
  EXPECT_EQ(default_color_map, nullptr);
  free_transparency_tables();
  EXPECT_EQ(transparency_count, 0);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(TwBack, BadTableFilesAreFatal) {
  mk::Bytes short_file = mk::transp_tab({numbered_table(1), numbered_table(2)});
  short_file.resize(1 + 65536 + 100);
  const mk::Bytes too_many = {21};
  struct Case {
    const char* what;
    mk::Bytes bytes;
    std::string box;
  } cases[] = {
      {"shorter than its count", short_file, "Error: The transparency table file is too short : T.TAB"},
      {"more than 20 tables", too_many, "Error: Wrong count of transparency tables (at most 20) : T.TAB"},
      {"empty", {}, "Error: Wrong count of transparency tables (at most 20) : T.TAB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os_msgbox_sink_clear();
    exits().clear();
    ASSERT_TRUE(mk::write_file("T.TAB", c.bytes));
    load_transparency_tables("T.TAB");
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(exits(), std::vector<int>{1});
    EXPECT_EQ(transparency_count, 0);
  }
  os_msgbox_sink_clear();
  load_transparency_tables("data\\transp.tab");
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Cant open transparency table : data\\transp.tab"});
}

TEST_F(TwBack, NearestPixelScaling) {
  ASSERT_TRUE(mk::write_pcx("B.PCX", numbered(3, 2)));
  // A size asked before any picture is only recorded.
  resize_background(4, 5);
  EXPECT_EQ(tw_background.present, 0);
  load_background("B.PCX");
  EXPECT_EQ(tw_background.loaded, 1);
  EXPECT_EQ(tw_background.present, 0);  // loading does not resize
  resize_background(tw_background.want_rows, tw_background.want_width);
  ASSERT_EQ(tw_background.present, 1);
  EXPECT_EQ(tw_background.changed, 1);
  // Columns: step 3 x 65536 / 5 = 39321 gives 0 0 1 1 2; rows: 2 x 65536 / 4 gives 0 0 1 1.
  const int columns[] = {0, 0, 1, 1, 2}, rows[] = {0, 0, 1, 1};
  const mk::Picture p = numbered(3, 2);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 5; j++) EXPECT_EQ(tw_background.resized[i * 5 + j], p.at(columns[j], rows[i])) << i << "," << j;

  // A second picture waits until the first is freed.
  ASSERT_TRUE(mk::write_pcx("C.PCX", numbered(7, 7)));
  load_background("C.PCX");
  EXPECT_EQ(tw_background.picture.width, 3);
  free_background();
  EXPECT_EQ(tw_background.loaded + tw_background.present, 0);
  EXPECT_EQ(tw_background.resized, nullptr);
  load_background("C.PCX");
  EXPECT_EQ(tw_background.picture.width, 7);
}

TEST_F(TwBack, WindowFollowsTheCamera) {
  // 150 % of 640 x 480 is 960 x 720; the world is 100 x 12 = 1200 units wide.
  ASSERT_TRUE(mk::write_pcx("B.PCX", numbered(64, 48)));
  load_background("B.PCX");
  resize_background(720, 960);
  const double w = 1200, nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double horizontal, vertical;
    int row, column;
  } cases[] = {
      {0, 0, 120, 0},       {w, 0, 120, 319},      {w / 2, 0, 120, 159},   {0, w / 2, 0, 0},
      {0, -w / 2, 240, 0},  {-5000, 0, 120, 0},    {1e9, 1e9, 0, 320},     {0, -1e9, 240, 0},
      {nan, nan, 0, 0},
  };
  for (const Case& c : cases) {
    draw_background(c.horizontal, c.vertical);
    EXPECT_TRUE(shows(c.row, c.column)) << c.horizontal << ", " << c.vertical;
  }

  // A copy smaller than the screen fills only its part of it.
  resize_background(200, 300);
  use_screen(640, 480, 99);
  draw_background(600, 0);
  EXPECT_EQ(memcmp(screen.data(), tw_background.resized, 300), 0);
  EXPECT_EQ(screen[300], 99);
  EXPECT_EQ(memcmp(screen.data() + 199 * 640, tw_background.resized + 199 * 300, 300), 0);
  EXPECT_EQ(screen[200 * 640], 99);
}

TEST_F(TwBack, SmoothingBlendsWithTheNeighbour) {
  write_tables(2);
  load_transparency_tables("TRANSP.TAB");
  const mk::Table t = numbered_table(2);
  use_screen(8, 6);
  for (size_t i = 0; i < screen.size(); i++) screen[i] = uint8_t(i * 5);
  const std::vector<uint8_t> before = screen;
  auto at = [&](const std::vector<uint8_t>& s, int x, int y) { return s[size_t(y * 8 + x)]; };

  // x1 = x0 + 1: one pixel a row, blended with its right neighbour.
  antialias_screen(2, 1, 3, 2, 1, 0);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 8; x++) {
      const bool hit = x == 2 && (y == 1 || y == 2);
      EXPECT_EQ(at(screen, x, y), hit ? t[at(before, 3, y) * 256 + at(before, 2, y)] : at(before, x, y));
    }

  // A vertical pass runs down each column with the pixel below; the rectangle
  // is kept inside the screen.
  screen = before;
  antialias_screen(6, 4, 100, 100, 0, 1);
  EXPECT_EQ(at(screen, 6, 4), t[at(before, 6, 4) * 256 + at(before, 6, 5)]);
  EXPECT_EQ(at(screen, 7, 4), t[at(before, 7, 4) * 256 + at(before, 7, 5)]);
  EXPECT_EQ(at(screen, 7, 5), at(before, 7, 5));
  EXPECT_EQ(at(screen, 5, 4), at(before, 5, 4));

  // Without table 2 nothing changes.
  write_tables(1);
  load_transparency_tables("TRANSP.TAB");
  screen = before;
  antialias_screen(0, 0, 7, 5, 3, 3);
  EXPECT_EQ(screen, before);
}
