// VK's player record in its stored form, the animations and the timed
// messages.
#include <gtest/gtest.h>

#include <cstring>

#include "engine3d/gen_test_fixture.h"
#include "games/vk/vk_anim.h"
#include "games/vk/vk_player_record.h"
#include "games/vk/vk_timed.h"

namespace {

using vk::Player;

// Joins four bytes low byte first and copies the bits into a float, which works at an odd offset
// such as 0x99 and does not depend on the host's byte order.
float f32_at(const uint8_t* b, int at) {
  const uint32_t v = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  float f;
  memcpy(&f, &v, 4);
  return f;
}
int32_t i32_at(const uint8_t* b, int at) {
  const uint32_t v = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  return int32_t(v);
}

TEST(VkPlayerRecord, StoredFieldByFieldAtTheOddOffsets) {
  Player p;
  p.body_object = 7;
  p.eye_height = 68.0f;
  p.level_finished = 1;
  p.level_finished_countdown = 12.5f;
  p.dead = 1;
  p.invulnerable = 1;
  p.toggle_delay = 30.0f;
  p.action = vk::ACTION_DYING;
  p.hurt_protection = 1.1f;
  p.mission_number = 2;
  p.coins_left = 17;
  p.raining = 1;
  p.score = 123456;
  p.fire_released = 1;
  p.tick_counter = 999999;
  snprintf(p.stages_text, sizeof p.stages_text, "%s", "[7 7 6] *");
  p.stages_cursor = 8;
  p.mouse_pitch = -0.04f;
  p.save_point_mission = 1;
  p.search_music_counter = 3;
  uint8_t b[vk::PLAYER_RECORD_SIZE];
  // The fill makes an unwritten byte visible: reserved_7c keeps its default, so 0x7C must read 0
  // and not 0xEE.
  memset(b, 0xEE, sizeof b);
  vk::player_record_write(p, b);
  struct Int {
    int at;
    int32_t want;
  } ints[] = {{0x00, 7}, {0x9D, 3}, {0xA9, 2}, {0xB9, 17}, {0xDD, 123456}, {0xE6, 999999}, {0x14E, 8}};
  for (const Int& c : ints) EXPECT_EQ(i32_at(b, c.at), c.want) << std::hex << c.at;
  struct Float {
    int at;
    float want;
  } floats[] = {{0x10, 68.0f}, {0x7E, 12.5f}, {0x99, 30.0f}, {0xA5, 1.1f}, {0x156, -0.04f}};
  for (const Float& c : floats) EXPECT_EQ(f32_at(b, c.at), c.want) << std::hex << c.at;
  struct Byte {
    int at;
    int want;
  } bytes[] = {{0x7C, 0}, {0x7D, 1}, {0x83, 1}, {0x98, 1}, {0xC1, 1}, {0xE1, 1}, {0x15A, 1}, {0x15B, 3}};
  for (const Byte& c : bytes) EXPECT_EQ(b[c.at], c.want) << std::hex << c.at;
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 0xEA), "[7 7 6] *");

  Player back;
  vk::player_record_read(b, back);
  uint8_t again[vk::PLAYER_RECORD_SIZE];
  vk::player_record_write(back, again);
  // Comparing the two stored forms instead of the structs covers all 348 bytes and leaves out the
  // padding inside Player.
  EXPECT_EQ(memcmp(b, again, sizeof b), 0);
  EXPECT_EQ(back.stages_cursor, 8);
  EXPECT_EQ(back.hurt_protection, 1.1f);
}

// With every byte an 'A' the stored text has no terminator, so reading must put one in the last of
// its 100 bytes, which gives length 99. The cursors -5, 100 and 0x41414141 come back as 0, 99 and
// 99.
TEST(VkPlayerRecord, ReadHoldsTheCursorAndTheTextInside) {
  uint8_t b[vk::PLAYER_RECORD_SIZE];
  memset(b, 'A', sizeof b);
  for (const int32_t cursor : {-5, 100, 0x41414141}) {
    b[0x14E] = uint8_t(cursor);
    b[0x14F] = uint8_t(cursor >> 8);
    b[0x150] = uint8_t(cursor >> 16);
    b[0x151] = uint8_t(cursor >> 24);
    Player p;
    vk::player_record_read(b, p);
    EXPECT_GE(p.stages_cursor, 0);
    EXPECT_LE(p.stages_cursor, 99);
    EXPECT_EQ(strlen(p.stages_text), 99u);
  }
}

class VkAnimation : public GenTest {};

// Progress grows by 0.018 an update: 55 updates give 0.99, still short of the end, and the 56th
// would give 1.008, so it finishes with the phase held at exactly 1.0 and returns 1.
TEST_F(VkAnimation, OneFrameEndsAtUpdate56) {
  vk::Animation a;
  vk::animation_init(&a);
  EXPECT_EQ(a.speed, 1.0f);
  vk::animation_add_frame(&a, {0, 0.0f, 1.0f, 0.018f});
  vk::animation_start(&a);
  gen_obj_object o{};
  for (int update = 1; update <= 55; ++update) {
    ASSERT_EQ(vk::animation_update(&a, &o), 0) << update;
    EXPECT_NEAR(o.animation_phase, 0.018f * float(update), 1e-4f) << update;
  }
  EXPECT_NEAR(o.animation_phase, 0.99f, 1e-4f);
  EXPECT_EQ(vk::animation_update(&a, &o), 1);
  EXPECT_EQ(o.animation_phase, 1.0f);
  EXPECT_EQ(+a.active, 0);
  // After the end, without a new start: reported, nothing changes.
  EXPECT_EQ(vk::animation_update(&a, &o), 0);
  EXPECT_EQ(o.animation_phase, 1.0f);
  EXPECT_TRUE(has_error("animation_update: animation has not been inited"));
}

// A frame's last number is a share of the way from its start phase to its end phase: 0.5 of the
// way from 0 to 0.99 gives 0.495. The update that completes the first frame already shows the
// second at its start, 0.25, so phase 0.99 is not seen.
TEST_F(VkAnimation, TwoFramesSwitchInTheCompletingUpdateAndAFifthIsRefused) {
  vk::Animation a;
  vk::animation_init(&a);
  vk::animation_add_frame(&a, {2, 0.0f, 0.99f, 0.5f});
  vk::animation_add_frame(&a, {3, 0.25f, 0.75f, 0.5f});
  vk::animation_start(&a);
  gen_obj_object o{};
  EXPECT_EQ(vk::animation_update(&a, &o), 0);
  EXPECT_EQ(o.animation, 2);
  EXPECT_EQ(o.animation_phase, 0.495f);
  EXPECT_EQ(vk::animation_update(&a, &o), 0);  // completes the first
  EXPECT_EQ(o.animation, 3);
  EXPECT_EQ(o.animation_phase, 0.25f);
  EXPECT_EQ(vk::animation_update(&a, &o), 0);
  EXPECT_EQ(o.animation_phase, 0.5f);
  EXPECT_EQ(vk::animation_update(&a, &o), 1);
  EXPECT_EQ(o.animation, 3);
  EXPECT_EQ(o.animation_phase, 0.75f);

  // Played frames still take up places: the first two and these two fill all four, so the next is
  // refused and frames[3] stays animation 5.
  vk::animation_add_frame(&a, {4, 0, 1, 0.1f});
  vk::animation_add_frame(&a, {5, 0, 1, 0.1f});
  EXPECT_EQ(error_count(), 0);
  vk::animation_add_frame(&a, {6, 0, 1, 0.1f});
  EXPECT_TRUE(has_error("animation_add_frame: too many frames 4"));
  EXPECT_EQ(a.frame_count, 4);
  EXPECT_EQ(a.frames[3].animation, 5);
}

class VkTimed : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    // The tables outlive a single test, so each test starts from fresh ones and cannot see
    // messages armed by another.
    vk::message_tables() = vk::MessageTables{};
    vk::timed_messages_reset();
    vk::score_messages_reset();
  }
  // A message still waiting is hidden even though its display time is already above 0.
  static bool shown(int n) {
    const vk::TimedMessage& t = vk::message_tables().timed[n];
    return t.display > 0 && t.delay <= 0;
  }
};

TEST_F(VkTimed, ShownAfterTheDelayForTheDisplayTime) {
  // The delay uses up no display time: at 0.01 a tick, 1.0 of delay hides message 5 for 100 ticks,
  // and its 2.0 of display then lasts 200.
  struct Case {
    int n;
    float display, delay;
    int first_tick, ticks;  // first tick after which it is no longer hidden, ticks shown
  } cases[] = {{6, 4.0f, 0, 0, 400}, {5, 2.0f, 1.0f, 100, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    vk::timed_message(c.n, c.display, c.delay);
    int first = -1, count = 0;
    // Looking before updating makes tick 0 the state right after arming, and 1000 ticks outlast
    // both cases.
    for (int tick = 0; tick < 1000; ++tick) {
      if (shown(c.n)) {
        if (first < 0) first = tick;
        count++;
      }
      vk::timed_messages_update();
    }
    // Rounding of 0.01 steps in floats may take one tick more or less.
    EXPECT_NEAR(first, c.first_tick, 1);
    EXPECT_NEAR(count, c.ticks, 1);
  }
  vk::timed_message(21, 1.0f, 0);
  vk::timed_message(-1, 1.0f, 0);
  EXPECT_TRUE(has_error("timed_message: num message out of range 21"));
  EXPECT_TRUE(has_error("timed_message: num message out of range -1"));
}

TEST_F(VkTimed, ScoreMessagesCountDown) {
  vk::ScoreMessage* s = vk::message_tables().score;
  snprintf(s[0].text, sizeof s[0].text, "%s", "COIN 1000");
  // Half a step is left, so a single update takes the timer below zero and must clear the text.
  s[0].timer = 0.005f;
  vk::score_messages_update(0.01f);
  EXPECT_STREQ(s[0].text, "");
  EXPECT_LE(s[0].timer, 0.0f);
  EXPECT_EQ(s[1].timer, -1.0f);  // empty: not counted
  vk::score_messages_update(0.01f);
  EXPECT_EQ(s[1].timer, -1.0f);
}

}  // namespace
