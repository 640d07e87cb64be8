// The sound tests' rig: a main window with the main game's menu (the Sound
// popup at position 2, its quality popup at position 3) through the display
// test rig, the sound device on the manual clock, and the main game's sound
// configuration (music and effects on, volumes 75, Medium quality).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "os/os_menu.h"
#include "os/os_sound.h"
#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/dsp/jx_dsp_test_rig.h"
#include "platform/error/jx_error.h"
#include "sound/jx_snd.h"
#include "sound/jx_snd_local.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_wav.h"

// Builds a window, its menu and a sound device on test doubles before each test and takes them
// down afterwards. Sound itself stays off until the test calls start; the test can then send
// messages or mix frames and read the menu, buffers, message boxes or samples. Since cfg_ points
// at the fixture's own integers, whatever the sound code stores in its configuration can be read
// straight from music_volume_ and its neighbours.
class SndRig : public JxDspRig {
 protected:
  void SetUp() override {
    os_sound_test_reset();
    os_sound_test_manual_clock(1);
    jx_error_init(&quiet_);
    rig_install_doubles();
    rig_setup("JXSOUND", "Sound Test", resolutions(), proc, nullptr);
    rig_menu_positions();
    // The rows have to be registered before jx_dsp_menu_load below, which needs them to produce
    // the menu asserted at the end.
    os_menu_resource_clear();
    os_menu_resource_add("MENU", 0, menu_rows());
    ASSERT_EQ(jx_dsp_window_init(&c_), 1);
    inited_ = true;
    jx_dsp_menu_load(&c_);
    ASSERT_NE(jx_dsp_menu(), nullptr);
  }
  // Google Test runs this even when an assertion in SetUp failed, so it must cope with a
  // half-built rig; hence the checks on sound_ and the window.
  void TearDown() override {
    if (sound_) jx_snd_shutdown();
    jx_dsp_deinit();
    if (c_.window) {
      OS_MENU* m = os_get_menu(c_.window);
      // Detached first, so that the window never holds a menu that has already been destroyed.
      os_set_menu(c_.window, nullptr);
      os_menu_destroy(m);
      os_destroy_window(c_.window);
    }
    os_menu_resource_clear();
    rig_teardown();
    jx_error_deinit();
    os_sound_test_reset();
    // The profile is global, so a test that switched to another game would otherwise change the
    // behaviour of the tests after it.
    jx_profile_set(JX_PROFILE_MAIN);
  }

  // Starts sound with the rig's configuration; the result of jx_snd_init.
  int start() {
    // Set before the call, so TearDown shuts sound down even when jx_snd_init reports a failure.
    sound_ = true;
    return jx_snd_init(&cfg_);
  }
  int stop() {
    // Cleared so that TearDown does not shut sound down a second time.
    sound_ = false;
    return jx_snd_shutdown();
  }

  // The window procedure's part: the sound hook, then the display's.
  static OS_LRESULT proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
    // Sound sees each message first, but the display's procedure supplies the result.
    jx_snd_window_hook(w, m, wp, lp);
    return jx_dsp_window_proc(w, m, wp, lp);
  }
  static void send(uint32_t message, OS_WPARAM wp) { os_send_message(jx_dsp_window(), message, wp, 0); }

  static OS_MENU* sound_popup() { return os_menu_submenu(jx_dsp_menu(), 2); }
  static bool checked(uint32_t id) { return (os_menu_state(jx_dsp_menu(), id, OS_MF_BYCOMMAND) & OS_MF_CHECKED) != 0; }
  static bool popup_grey() {
    return (os_menu_state(jx_dsp_menu(), 2, OS_MF_BYPOSITION) & (OS_MF_GRAYED | OS_MF_DISABLED)) != 0;
  }

  static std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const OS_MSGBOX_ENTRY& b : os_msgbox_sink_log()) out.push_back(b.caption + ": " + b.text);
    return out;
  }

  // The mix of `frames` output frames as 16-bit samples (the output is 16-bit).
  static std::vector<int16_t> mix(uint32_t frames) {
    os_sound_test_mix(frames);
    const std::vector<uint8_t> b = os_sound_test_take_capture();
    std::vector<int16_t> v(b.size() / 2);
    // Joins two bytes, low byte first, and reads them as signed: 0x34 0x12 gives 0x1234, and 0xFF
    // 0xFF gives -1.
    for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(uint16_t(b[2 * i] | b[2 * i + 1] << 8));
    return v;
  }
  static int32_t buffer_volume(OS_SOUND_BUFFER* b) {
    // EXPECT records a failed call but carries on, so this start value is what comes back if
    // nothing was written.
    int32_t v = 1;
    EXPECT_EQ(os_sound_buffer_get_volume(b, &v), OS_SOUND_OK);
    return v;
  }
  static uint32_t buffer_status(OS_SOUND_BUFFER* b) {
    uint32_t s = 0;
    EXPECT_EQ(os_sound_buffer_get_status(b, &s), OS_SOUND_OK);
    return s;
  }
  static void write_wav(const std::string& name, const mk::WavSpec& spec, const mk::Bytes& samples) {
    // ASSERT leaves only this helper, so the calling test runs on after a failed write.
    ASSERT_TRUE(mk::write_file(name, mk::wav_bytes(spec, samples)));
  }

  JX_MODULE_INIT quiet_{0};
  int32_t active_ = 0, music_ = 1, effects_ = 1, music_volume_ = 75, sound_volume_ = 75, interpolation_ = 4;
  // The closing 2 and 3 are menu positions counted from 0 and must match menu_rows: Sound follows
  // Game and Display, and the quality popup follows two items and a separator.
  JX_SND_CONFIG cfg_{0, &active_, &music_, &effects_, &music_volume_, &sound_volume_, &interpolation_, 2, 3};
  bool sound_ = false;

 private:
  static JX_RESOLUTION* resolutions() {
    // Static, so the returned pointer stays valid, but also shared by every test in the process.
    // The all-zero row ends the list.
    static JX_RESOLUTION r[] = {{320, 240, JX_RES_LOWRES}, {640, 480, JX_RES_HIGHRES}, {0, 0, 0}};
    return r;
  }
  // Game, Display (Change Resolution at 7) and Sound (the quality popup at 3).
  static const OS_MENU_DEF* menu_rows() {
    // The first number is the nesting depth: a row belongs to the nearest popup above it that is
    // one level shallower, and -1 ends the table. Inserting a row before a popup shifts the
    // positions used by cfg_, sound_popup and popup_grey.
    static const OS_MENU_DEF rows[] = {
        {0, OS_MF_POPUP, 0, "Game"},
        {1, 0, 40000, "Quit"},
        {0, OS_MF_POPUP, 0, "Display"},
        {1, 0, JX_CMD_LOWRES, "Low res"},
        {1, 0, JX_CMD_HIGHRES, "High res"},
        {1, 0, JX_CMD_FULLSCREEN, "Fullscreen\tF4"},
        {1, OS_MF_SEPARATOR, 0, nullptr},
        {1, 0, JX_CMD_HIGH_COLORS, "High Colors"},
        {1, 0, JX_CMD_DEFAULT_SIZE, "Default size"},
        {1, OS_MF_SEPARATOR, 0, nullptr},
        {1, OS_MF_POPUP, 0, "Change Resolution"},
        {2, 0, JX_CMD_PLACEHOLDER, "-"},
        {0, OS_MF_POPUP, 0, "Sound"},
        {1, 0, JX_SND_CMD_MUSIC, "Digital &Music\tF2"},
        {1, 0, JX_SND_CMD_EFFECTS, "Sound &Effects\tF3"},
        {1, OS_MF_SEPARATOR, 0, nullptr},
        {1, OS_MF_POPUP, 0, "Music &Quality"},
        {2, 0, JX_SND_CMD_QUALITY_LOW, "&Low (faster)"},
        {2, 0, JX_SND_CMD_QUALITY_MEDIUM, "&Medium"},
        {2, 0, JX_SND_CMD_QUALITY_HIGH, "&High (slower)"},
        {-1, 0, 0, nullptr},
    };
    return rows;
  }
};
