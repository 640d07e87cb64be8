// Test fixture of the renderer: a screen of the asked size, and the fixture
// builder's render world loaded with its transparency tables and the editor
// font, the viewport set and the engine started.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/jx_golden.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_test_util.h"

class TwRenderWorld : public TwTest {
 protected:
  std::vector<uint8_t> screen;
  int width = 0, height = 0;

  void TearDown() override {
    close_3d_engine();
    free_editor_font();
    TwTest::TearDown();
  }
  // A cleared screen of width x height as the engine's, and its viewport.
  void use_screen(int w, int h, uint8_t fill = 0) {
    width = w;
    height = h;
    screen.assign(size_t(w) * size_t(h), fill);
    tw_view.screen = screen.data();
    set_viewport(h - 1, w - 1);
  }
  // Writes the tables and the font into the working folder and loads them.
  static void load_tables_and_font() {
    ASSERT_TRUE(mk::write_file(jx_test::work_dir() + "/TRANSP.TAB", mk::transp_tab(mk::render_tables())));
    std::filesystem::create_directories(jx_test::work_dir() + "/data");
    ASSERT_TRUE(mk::write_file(jx_test::work_dir() + "/data/FONT.DAT", mk::editor_font()));
    load_transparency_tables("TRANSP.TAB");
    load_editor_font("data\\font.dat");
  }
  // The render world's files, made once (its seventy pictures through the
  // platform's writer, without waiting for each to reach the disk).
  static const std::vector<std::pair<std::string, mk::Bytes>>& render_files() {
    static const std::vector<std::pair<std::string, mk::Bytes>> files = [] {
      const mk::Level level = mk::render_level();
      std::vector<std::pair<std::string, mk::Bytes>> f;
      os_file_test_sync(0);
      for (const auto& [name, picture] : level.pictures) f.push_back({name, mk::pcx_bytes(picture)});
      os_file_test_sync(1);
      const std::string def = level.def.text();
      f.push_back({"LEVEL.DEF", mk::Bytes(def.begin(), def.end())});
      f.push_back({"LEVEL.MAP", level.map.bytes()});
      return f;
    }();
    return files;
  }
  void start_world(int w, int h) {
    for (const auto& [name, bytes] : render_files()) {
      std::ofstream out(jx_test::work_dir() + "/" + name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      ASSERT_TRUE(out.good()) << name;
    }
    ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0) << last_box();
    load_tables_and_font();
    use_screen(w, h);
    init_3d_engine();
  }
  uint8_t at(int x, int y) const { return screen[size_t(y) * size_t(width) + size_t(x)]; }
  testing::AssertionResult golden(const std::string& name) const {
    static const mk::Palette palette = mk::palette_spectrum();
    return jx_golden::match_indexed(name, screen.data(), width, height, width,
                                    reinterpret_cast<const uint8_t(*)[3]>(palette.data()));
  }
};
