// The rules both games share: the centred-text rule, the credits' scroll
// and the view keys.
#include <gtest/gtest.h>

#include <vector>

#include "games/twshell/tws_shell.h"
#include "tileworld/tw_test_util.h"

namespace {

// The fixture lends its own vector as the key map, so a test holds a key down by writing 1 to its
// entry.
class TwsView : public TwTest {
 protected:
  std::vector<uint8_t> keys = std::vector<uint8_t>(jxframe::KEY_MAP_SIZE, 0);
  void SetUp() override {
    TwTest::SetUp();
    jxframe::attach_key_map(keys.data());
    // scroll_credits moves by half the time step, so each call adds 0.15.
    jxframe::set_time_step(0.3);
  }
  void TearDown() override {
    // Detached here because the vector is destroyed with the fixture.
    jxframe::attach_key_map(nullptr);
    TwTest::TearDown();
  }
};

// Small text keeps width 10 while n * 8 <= 125. For n = 16, 128 is over, so the width is 125 / 16
// + 2 = 9 and the start 80 - 7 * 16 / 2 = 24. At n = 200 the division gives 0, leaving width 2 and
// no advance, hence x = 80.
TEST(TwsCentred, WidthAndStartOfALine) {
  struct Case {
    int n;
    bool large;
    int width;
    double x;
  } cases[] = {
      {0, false, 10, 80},  {1, false, 10, 76},  {15, false, 10, 20},   {16, false, 9, 24},
      {20, false, 8, 20},  {25, false, 7, 17.5}, {10, true, 14, 20},    {11, true, 13, 19.5},
      {200, false, 2, 80}, {200, true, 2, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const int w = twshell::centred_width(c.n, c.large);
    EXPECT_EQ(w, c.width);
    EXPECT_DOUBLE_EQ(twshell::centred_x(c.n, w), c.x);
  }
}

TEST_F(TwsView, CreditsRestartPastTheirEnd) {
  // No credits loaded: past line 5 the scroll starts over, at -150 the first time.
  float s = 99999.0f;
  twshell::scroll_credits(s);
  EXPECT_FLOAT_EQ(s, -150.0f + 0.15f);
  twshell::scroll_credits(s);
  EXPECT_FLOAT_EQ(s, -150.0f + 0.3f);
  // 60 / 12 is exactly 5 and the test is strictly greater, so no restart. 72.1 is beyond it and,
  // not being the 99999 start value, goes to -1500.
  s = 60.0f;  // line 5: still in view
  twshell::scroll_credits(s);
  EXPECT_FLOAT_EQ(s, 60.15f);
  s = 72.1f;
  twshell::scroll_credits(s);
  EXPECT_FLOAT_EQ(s, -1500.0f + 0.15f);
}

// The shift is tilt * -22 / 50 in integers, cut toward zero: 86 gives -1892 / 50 = -37 and 87
// gives -1914 / 50 = -38.
TEST_F(TwsView, ViewKeysTiltAndMoveTheBackground) {
  struct Step {
    int key;  // held this tick (0: none)
    int tilt;
    double background;
    int shift;
  } steps[] = {
      {0, 85, 0, -37},   {78, 86, 0, -37},  {13, 87, 0, -38},  {74, 86, 0, -37}, {12, 85, 0, -37},
      {73, 85, 1, -37},  {73, 85, 2, -37},  {81, 85, 1, -37},
  };
  int32_t tilt = 85;
  double background = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    // Cleared each step so that only one key is held.
    keys.assign(keys.size(), 0);
    if (s.key) keys[size_t(s.key)] = 1;
    twshell::view_keys(tilt, background);
    EXPECT_EQ(tilt, s.tilt);
    EXPECT_EQ(background, s.background);
    EXPECT_EQ(tw_view.shift, s.shift);
  }
  // The tilt stays within 0..300.
  keys.assign(keys.size(), 0);
  keys[78] = 1;
  tilt = 300;
  twshell::view_keys(tilt, background);
  EXPECT_EQ(tilt, 300);
  EXPECT_EQ(tw_view.shift, -132);
  keys[78] = 0;
  keys[74] = 1;
  tilt = 0;
  twshell::view_keys(tilt, background);
  EXPECT_EQ(tilt, 0);
  EXPECT_EQ(tw_view.shift, 0);
}

}  // namespace
