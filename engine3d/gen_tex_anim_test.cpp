// Texture animations, scrolling and mixes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine3d/gen_tex.h"
#include "tests/jx_test_gl.h"

namespace {

// Steps texture animations, scrolling and mixes by hand-picked times and compares the records read
// back with values worked out beforehand. The fixture opens fresh tables for 300 textures and 100
// animations around each test, so numbers start at 0 and tests can compare them outright.
// Animations and mixes are made by name and hold frames or layers that are themselves found by
// texture name, so those textures must exist first. Refused calls are recognised by the text of
// their report, and the tests that expect no report end by checking that the error count is 0.
class TexAnim : public JxGlTest {
 protected:
  // The base fixture comes up before the texture tables and goes down after them, so the tables
  // live entirely inside its lifetime.
  void SetUp() override {
    JxGlTest::SetUp();
    gen_tex_init(300, 100);
  }
  void TearDown() override {
    gen_tex_end();
    gen_tex_parameters_free();
    JxGlTest::TearDown();
  }
  // A 2 x 2 texture of the given alpha kind.
  static int32_t texture(const char* name, uint8_t alpha = 0) {
    gen_bitmap b{};
    gen_bit_create(&b, 2, 2, 32);
    b.alpha = alpha;
    const int32_t n = gen_tex_create_from_bitmap(name, &b, 0);
    gen_bit_free(&b);
    return n;
  }
  static gen_tex_animation animation(int32_t a) {
    gen_tex_animation r{};
    gen_tex_get_animation(a, &r);
    return r;
  }
  // The record starts zeroed because a number out of range copies nothing; such a lookup then
  // reads as an unused entry instead of stack garbage.
  static gen_texture info(int32_t n) {
    gen_texture e{};
    gen_tex_get_info(__FILE__, __LINE__, n, &e);
    return e;
  }
};

TEST_F(TexAnim, StepsWalkTheFrames) {
  const struct {
    std::vector<float> delays;
    std::vector<float> steps;
    int16_t frame;
    float left;
  } rows[] = {
      {{0.2f, 0.3f}, {0.25f}, 1, 0.25f},
      // A long step passes frame 0 and shows frame 1 again.
      {{0.2f, 0.3f}, {0.25f, 0.6f}, 1, 0.15f},
      {{0.25f, 0.5f}, {0.125f, 0.125f}, 1, 0.5f},
      {{0.5f}, {1.2f}, 0, 0.3f},
      {{0.1f, 0.1f, 0.1f}, {0.01f, 0.01f, 0.01f, 0.01f, 0.01f}, 0, 0.05f},
      // Whole turns of the cycle change nothing, however many.
      {{0.25f, 0.25f}, {1e9f}, 0, 0.25f},
      // A frame of no delay is passed over on the way.
      {{0.2f, 0.0f, 0.3f}, {0.25f}, 2, 0.25f},
      // Not stepped: no time passes, or there is no next frame to reach.
      {{0.2f, 0.3f}, {0.0f, -1.0f}, 0, 0.2f},
      {{0.0f, 0.0f}, {0.5f}, 0, 0.0f},
      {{}, {0.5f}, 0, 0.0f},
  };
  // Braced initialisers run left to right, so F0, F1 and F2 take slots in that order. Their
  // different alpha kinds let the comparison below tell the frames apart by more than the OpenGL
  // name.
  const int32_t frame_texture[3] = {texture("F0", 0), texture("F1", 1), texture("F2", 2)};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.delays.size() << " frames, " << r.steps.size() << " steps");
    const int32_t a = gen_tex_create_animation("ANIM", 0);
    ASSERT_GE(a, 0);
    for (size_t i = 0; i < r.delays.size(); i++)
      gen_tex_add_frame_to_animation(a, ("F" + std::to_string(i)).c_str(), r.delays[i]);
    // In the second row 0.25 leaves 0.25 on frame 1; the step of 0.6 uses that up, then the 0.2 of
    // frame 0, and the remaining 0.15 comes off the 0.3 of frame 1, leaving 0.15.
    for (float dt : r.steps) gen_tex_animation_step(dt);
    const gen_tex_animation got = animation(a);
    EXPECT_EQ(got.current_frame, r.frame);
    EXPECT_NEAR(got.time_left, r.left, 1e-5f);
    // The animation has a texture entry of its own, and stepping gives that entry the OpenGL name
    // and alpha kind of the current frame.
    const gen_texture shown = info(got.texture);
    if (!r.delays.empty()) {
      const gen_texture frame = info(frame_texture[r.frame]);
      EXPECT_EQ(std::tuple(shown.gl_name, shown.alpha), std::tuple(frame.gl_name, frame.alpha));
    }
    // Freeing zone 0 drops the animation and its frame textures together. The textures are made
    // again in the same order and take the lowest free slots, so the numbers in frame_texture
    // still hold for the next row.
    gen_tex_free_zone(0);
    texture("F0", 0), texture("F1", 1), texture("F2", 2);
  }
  EXPECT_EQ(error_count(), 0) << errors();
}

TEST_F(TexAnim, FramesAreRefusedBeyondTheLimitsAndMadeOfKnownTextures) {
  texture("FRAME");
  const int32_t a = gen_tex_create_animation("ANIM", 0);
  for (int i = 0; i < GEN_TEX_MAX_FRAMES; i++) gen_tex_add_frame_to_animation(a, "FRAME", 0.1f);
  gen_tex_add_frame_to_animation(a, "FRAME", 0.1f);
  EXPECT_TRUE(has_error("gen_tex_add_frame_to_animation: too many frames -> 50"));
  EXPECT_EQ(animation(a).frame_count, GEN_TEX_MAX_FRAMES);
  const int32_t b = gen_tex_create_animation("ANIM2", 0);
  gen_tex_add_frame_to_animation(b, "NOSUCH", 0.1f);
  EXPECT_TRUE(has_error("gen_tex_add_frame_to_animation: this texture name doesnt exist -> NOSUCH"));
  gen_tex_add_frame_to_animation(b, "FRAME", -0.5f);
  EXPECT_TRUE(has_error("gen_tex_add_frame_to_animation: negative delay -> -0.500000"));
  EXPECT_EQ(animation(b).frame_count, 0);
  gen_tex_add_frame_to_animation(100, "FRAME", 0.1f);
  EXPECT_TRUE(has_error("gen_tex_add_frame_to_animation: animation out of range -> 100"));
  // Animations 0 and 1 exist, so 2 lies inside the table of 100 but has no record, which gives a
  // different report from 100.
  gen_tex_add_frame_to_animation(2, "FRAME", 0.1f);
  EXPECT_TRUE(has_error("gen_tex_add_frame_to_animation: animation number not in use -> 2"));
  // A name in use makes no animation; the 101st has no record.
  EXPECT_EQ(gen_tex_create_animation("ANIM", 0), -1);
  EXPECT_EQ(gen_tex_animation_check(2, "probe"), 0);
  // The refused name above used up no number, so creation goes on at 2 and fills the table at 99.
  for (int i = 2; i < 100; i++) ASSERT_EQ(gen_tex_create_animation(("A" + std::to_string(i)).c_str(), 0), i);
  EXPECT_EQ(gen_tex_create_animation("LAST", 0), -1);
  EXPECT_TRUE(has_error("gen_tex_create_animation: cant create more animations"));
  // A creation that fails for want of an animation record must not leave a texture entry behind
  // under its name.
  EXPECT_EQ(gen_tex_seek("LAST"), -1);
}

TEST_F(TexAnim, ScrollMovesOffsetsByTimeAndWavesByStep) {
  const int32_t t = texture("SCROLL");
  gen_texture e = info(t);
  e.speed_x = 2.0f;
  e.speed_y = -0.5f;
  gen_tex_set_info(t, &e);
  texture("LAYER");
  const int32_t mix = gen_tex_create_mix("MIX", 0);
  // The same texture may be added twice; each call makes a separate layer with its own speeds and
  // waves.
  gen_tex_mix_add_texture(mix, "LAYER");
  gen_tex_mix_add_texture(mix, "LAYER");
  gen_tex_mix m{};
  gen_tex_get_mix(mix, &m);
  ASSERT_EQ(m.layer_count, 2);
  EXPECT_EQ(std::tuple(m.layers[0].texture, m.layers[0].alpha1, m.layers[0].alpha2), std::tuple(gen_tex_seek("LAYER"), 1.0f, 1.0f));
  m.layers[0].speed1 = 0.1f;
  m.layers[0].change1 = 0.5f;
  m.layers[0].speed2 = -0.0f;  // a negative zero does not move either
  m.layers[0].change2 = 0.5f;
  m.layers[1].speed2 = -0.2f;
  m.layers[1].change2 = 2.0f;
  gen_tex_set_mix(mix, &m);
  // Four steps with a sum of 4.26: offsets follow the sum, 2.0 * 4.26 = 8.52, without wrapping to
  // 0..1, while wave angles advance by their speed once a call, 4 * 0.1 = 0.4, whatever the time.
  const float steps[] = {1.0f, 0.25f, 3.0f, 0.01f};
  for (float dt : steps) gen_tex_scroll_step(dt);
  e = info(t);
  EXPECT_NEAR(e.offset_x, 2.0f * 4.26f, 1e-4f);
  EXPECT_NEAR(e.offset_y, -0.5f * 4.26f, 1e-4f);
  gen_tex_get_mix(mix, &m);
  EXPECT_NEAR(m.layers[0].wave1, 0.5f * std::sin(0.4f), 1e-5f);
  EXPECT_EQ(std::tuple(m.layers[0].angle2, m.layers[0].wave2), std::tuple(0.0f, 0.0f));
  EXPECT_NEAR(m.layers[1].wave2, 2.0f * std::sin(-0.8f), 1e-5f);
  EXPECT_EQ(error_count(), 0) << errors();
}

TEST_F(TexAnim, MixNumbersAreChecked) {
  const int32_t mix = gen_tex_create_mix("MIX", 0);
  EXPECT_EQ(mix, 0);
  EXPECT_EQ(gen_tex_get_num_mixes(), 1);
  gen_tex_mix m{};
  gen_tex_get_mix(1, &m);
  EXPECT_TRUE(has_error("gen_tex_get_mix: texture mix value out of range -> 1"));
  gen_tex_set_mix(-1, &m);
  EXPECT_TRUE(has_error("gen_tex_get_mix: texture mix value out of range -> -1"));
  gen_tex_mix_add_texture(0, "NOSUCH");
  EXPECT_TRUE(has_error("gen_tex_mix_add_texture: this texture name doesnt exist -> NOSUCH"));
  gen_tex_get_mix(0, &m);
  EXPECT_EQ(m.layer_count, 0);
  // A freed mix record is taken again before the table grows.
  gen_tex_free_zone(0);
  // Record 0 is still within the table after the zone is freed, so the report is about use and not
  // about range.
  gen_tex_mix_add_texture(0, "X");
  EXPECT_TRUE(has_error("gen_tex_mix_add_texture: texture mix number not in use -> 0"));
  EXPECT_EQ(gen_tex_create_mix("AGAIN", 0), 0);
  EXPECT_EQ(gen_tex_get_num_mixes(), 1);
  // A name in use makes no mix.
  EXPECT_EQ(gen_tex_create_mix("AGAIN", 0), -1);
}

}  // namespace
