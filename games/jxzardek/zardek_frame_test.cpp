// JXZARDEK's picture: golden 8-bit frames of the sky (scrolled, and drawn
// once into the background), the camera behind the player, the credits, the
// HUD and the wait message, and the exact texts of a level that lacks what
// the picture needs (JX_GOLDEN_UPDATE=1 rewrites the frames; pcxtoppm shows
// them).
#include <gtest/gtest.h>

#include <string>

#include "games/jxzardek/zardek_rules_test_util.h"
#include "tests/jx_golden.h"
#include "tools/mkdata/mk_zardek.h"
#include "tileworld/tw_back.h"

namespace {

using zardek::demo;
using zardek::flow;

using twshell::tws;
using zardek::zk;

enum { W = 320, H = 200 };

class ZardekFrame : public zardek_test::Rules {
 protected:
  void SetUp() override {
    Rules::SetUp();
    zardek_test::Rules::use_screen(W, H);
    // The background: hills below a sky left at colour 0.
    ASSERT_TRUE(mk::write_pcx(jx_test::work_dir() + "/BACK.PCX", mk::picture_fn(320, 200, [](int x, int y) {
                                return uint8_t(y < 80 + (x / 20) % 5 * 6 ? 0 : 64 + (x / 16 + y / 16) % 8);
                              })));
  }
  void TearDown() override {
    demo.playback = flow.menu_open = false;
    twshell::free_credits();
    twshell::free_game_messages();
    Rules::TearDown();
  }
  // Loaded, the player placed and flown in, the background loaded.
  void start() {
    ASSERT_NO_FATAL_FAILURE(play());
    load_background("BACK.PCX");
    set_viewport(H - 1, W - 1);
  }
  testing::AssertionResult golden(const std::string& name) const {
    static const mk::Palette palette = mk::palette_spectrum();
    return jx_golden::match_indexed("jxzardek/" + name + ".pcx", screen.data(), W, H, W,
                                    reinterpret_cast<const uint8_t(*)[3]>(palette.data()));
  }
  void frame() {
    std::fill(screen.begin(), screen.end(), 0);
    zardek::draw_frame();
  }
};

TEST_F(ZardekFrame, TexturedSkyScrolls) {
  ASSERT_NO_FATAL_FAILURE(start());
  frame();
  EXPECT_TRUE(golden("sky_start"));
  const double x = zk.sky_offset_x, z = zk.sky_offset_z;
  EXPECT_GT(z, 200);  // wrapped to stay positive
  for (int t = 0; t < 500; t++) zardek::update_game();
  // 0.1 texel across and -0.05 in depth a tick.
  EXPECT_NEAR(zk.sky_offset_x, x + 50, 1e-6);
  EXPECT_NEAR(zk.sky_offset_z, z - 25, 1e-6);
  frame();
  EXPECT_TRUE(golden("sky_scrolled"));
  EXPECT_TRUE(boxes().empty()) << last_box();
}

TEST_F(ZardekFrame, FlatSkyIsDrawnOnceIntoTheBackground) {
  zardek::textured_sky = 0;
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(tw_background.changed);
  frame();  // the sky goes into the picture after it was copied: seen from the next frame on
  EXPECT_FALSE(tw_background.changed);
  frame();
  EXPECT_TRUE(golden("sky_flat"));
  // It does not scroll, however the level's scroll values are set: the sky
  // rows stay as they were (the camera where it was).
  const std::vector<uint8_t> before(screen.begin(), screen.begin() + 40 * W);
  for (int t = 0; t < 200; t++) zardek::update_game();
  EXPECT_EQ(zk.sky_offset_x, 0);
  frame();
  EXPECT_EQ(std::vector<uint8_t>(screen.begin(), screen.begin() + 40 * W), before);
}

TEST_F(ZardekFrame, CameraFollowsThePlayer) {
  ASSERT_NO_FATAL_FAILURE(start());
  hold({77});
  for (int t = 0; t < 150; t++) zardek::update_game();
  hold({});
  EXPECT_GT(+objects[zk.player].x, 100);
  EXPECT_EQ(zk.camera_x, +objects[zk.player].x);
  frame();
  EXPECT_TRUE(golden("camera_walked"));
}

TEST_F(ZardekFrame, CreditsFadeInAndOut) {
  jx_test::write_file("CREDITS.TXT", mk::crlf({"#LINE ONE", "#TWENTY CHARACTERS 20", "#", "#LINE FOUR",
                                               "#LINE FIVE", "#LINE SIX", "#LINE SEVEN", "#LINE EIGHT",
                                               "#LINE NINE", "#LINE TEN"}));
  twshell::Load_Credits("CREDITS.TXT");
  ASSERT_NO_FATAL_FAILURE(start());
  demo.playback = true;
  // Lines 1-10 in the window (line 0 is the empty slot): the top and bottom
  // ones fade through blend tables 1-3.
  zk.credits_scroll = 12 * 1.65f;
  frame();
  EXPECT_TRUE(golden("credits"));
  // The menu over a demo hides them.
  flow.menu_open = true;
  std::vector<uint8_t> with = screen;
  frame();
  EXPECT_NE(screen, with);
}

TEST_F(ZardekFrame, Hud) {
  ASSERT_NO_FATAL_FAILURE(start());
  flow.score = 1234567;
  zk.enemy_count = 7;
  flow.lives = 3;
  zk.fire_cooldown = 0;
  std::fill(screen.begin(), screen.end(), 0);
  zardek::draw_hud();
  EXPECT_TRUE(golden("hud"));
  // No lives: neither the picture nor the number; the flame recharging: no sign.
  flow.lives = 0;
  zk.fire_cooldown = -20;
  std::fill(screen.begin(), screen.end(), 0);
  zardek::draw_hud();
  EXPECT_TRUE(golden("hud_no_lives"));
  EXPECT_TRUE(boxes().empty()) << last_box();
}

TEST_F(ZardekFrame, WaitMessage) {
  jx_test::write_file("MESSAGES.TXT", mk::crlf(std::vector<std::string>(40, "#X")) + "#PLEASE WAIT\r\n");
  twshell::Load_Game_Messages("MESSAGES.TXT");
  ASSERT_NO_FATAL_FAILURE(start());
  std::fill(screen.begin(), screen.end(), 0);
  // A shown picture of another size (left by an earlier run at 640 x 480)
  // is not the screen's: the text goes over the screen as it stands.
  tws.shown_world.assign(640 * 480, 7);
  zardek::show_wait_message();
  tws.shown_world.clear();
  EXPECT_TRUE(golden("wait_message"));
}

TEST_F(ZardekFrame, MissingPartsGiveTheirTexts) {
  struct Case {
    int missing;  // a HUD sprite left out of the definition, or 0
    int sky;      // the level's sky picture
    bool hud;
    std::string box;
  } cases[] = {
      {298, 1, true, "Error: you must define sprite number 298 (score word)"},
      {294, 1, true, "Error: you must define sprite number 294 (number of enemies)"},
      {296, 1, true, "Error: you must define sprite number 296 (lives word)"},
      {0, 2, false, "Error: Sky texture must be 256x256 pixels : sky2"},
      {0, 3, false, "Error: Cant find sky sprite: sky3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    os_msgbox_sink_clear();
    mk::Level l = zardek_test::level();
    if (c.missing) {
      const std::string prefix = "&" + std::to_string(c.missing) + "=";
      std::erase_if(l.def.lines, [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    }
    ASSERT_NO_FATAL_FAILURE(load(l));
    zardek::level_table.sky[1] = int16_t(c.sky);
    zk.enemy_count = 3;
    os_msgbox_sink_clear();
    if (c.hud)
      zardek::draw_hud();
    else
      zardek::draw_frame();
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
    zardek::level_table.sky[1] = 1;
  }
}

}  // namespace
