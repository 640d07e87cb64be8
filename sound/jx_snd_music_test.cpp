// Music: the table, playing, stopping, pausing and freeing S3M and MP3 music,
// the stream's refill on a scripted play cursor, the switches reaching the
// music, the fourth game's one module, the play list, and all of it while the
// timer refills it (ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform/dsp/jx_dsp.h"
#include "sound/jx_snd_test_rig.h"
#include "sound/mod.h"
#include "sound/mp3.h"
#include "tools/mkdata/mk_s3m.h"
#include "tools/mkdata/mk_wav.h"

namespace {

class Music : public SndRig {
 protected:
  // The sample tune as NAME.
  static void write_s3m(const char* name) { ASSERT_TRUE(mk::write_file(name, mk::s3m_write(mk::s3m_demo_song()))); }
  // A second tune: one long note of the writer's tone.
  static void write_other_s3m(const char* name) {
    mk::S3mSong s;
    s.instruments.push_back(mk::s3m_tone("tone", 64, true));
    mk::S3mPattern& p = s.add_pattern();
    p.at(0, 0) = mk::S3mCell{mk::s3m_note(5, 0), 1, 64, 0, 0};
    s.orders = {0};
    ASSERT_TRUE(mk::write_file(name, mk::s3m_write(s)));
  }
  // `seconds` of the test signal encoded by lame at 44100 Hz stereo.
  static void write_mp3(const char* name, double seconds, uint32_t seed = 1) {
    const std::string wav = std::string(name) + ".wav";
    ASSERT_TRUE(mk::write_file(wav, mk::wav_file(mk::test_signal(44100, 2, int(44100 * seconds), seed), 2, 44100)));
    ASSERT_EQ(jx_test::run("lame --quiet -t -b 128 " + wav + " " + name), 0);
  }
  // Fills the whole stream buffer with a mark no render gives.
  static void mark_stream() {
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(os_sound_buffer_lock(g_snd.stream, 0, 0, &p1, &n1, &p2, &n2, OS_SOUND_LOCK_ENTIRE), OS_SOUND_OK);
    memset(p1, 0x55, n1);
    ASSERT_EQ(os_sound_buffer_unlock(g_snd.stream, p1, n1, p2, n2), OS_SOUND_OK);
  }
  // The blocks of the stream buffer written since the mark.
  static std::vector<int> written_blocks() {
    void *p1, *p2;
    uint32_t n1, n2;
    std::vector<int> blocks;
    EXPECT_EQ(os_sound_buffer_lock(g_snd.stream, 0, 0, &p1, &n1, &p2, &n2, OS_SOUND_LOCK_ENTIRE), OS_SOUND_OK);
    const uint8_t* b = static_cast<const uint8_t*>(p1);
    for (int i = 0; i < 10; ++i) {
      const uint32_t from = uint32_t(i) * g_snd.block_size, to = i == 9 ? g_snd.mix_size : from + g_snd.block_size;
      bool marked = true;
      for (uint32_t k = from; k < to && marked; ++k) marked = b[k] == 0x55;
      if (!marked) blocks.push_back(i);
    }
    os_sound_buffer_unlock(g_snd.stream, p1, n1, p2, n2);
    return blocks;
  }
  static void cursor_to(uint32_t byte) { ASSERT_EQ(os_sound_buffer_set_position(g_snd.stream, byte), OS_SOUND_OK); }
  static std::vector<uint8_t> mix_buffer() { return std::vector<uint8_t>(g_snd.mix, g_snd.mix + g_snd.mix_size); }
  static bool silent(const std::vector<uint8_t>& b, uint8_t silence) {
    for (uint8_t v : b)
      if (v != silence) return false;
    return true;
  }
  // The current song's place and length in frames: {from its start, in all}.
  static std::pair<int32_t, int32_t> song_place() {
    int32_t out[2] = {-1, -1};
    mod_get_length(out);
    return {out[1], out[0] + out[1]};
  }
  static MOD_PARAMS params() {
    MOD_PARAMS p{};
    mod_get_params(&p);
    return p;
  }
};

TEST_F(Music, LoadsByTheNamesKindIntoTheTable) {
  ASSERT_EQ(start(), 1);
  write_s3m("song.s3m");
  write_s3m("both.s3m.mp3");
  jx_test::write_file("bad.s3m", "SCRM but not really a module");
  jx_test::write_file("plain.txt", "text");
  EXPECT_EQ(jx_snd_music_load("song.s3m"), 1);
  // ".S3M" anywhere in the name, looked for first and without regard to case.
  EXPECT_EQ(jx_snd_music_load("BOTH.S3M.mp3"), 2);
  EXPECT_EQ(g_snd.music[1].type, JX_SND_MUSIC_S3M);
  EXPECT_EQ(jx_snd_music_load("plain.txt"), 0);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(jx_snd_music_load("missing.s3m"), 0);
  EXPECT_EQ(jx_snd_music_load("bad.s3m"), 0);
  EXPECT_EQ(jx_snd_music_load((std::string(241, 'x') + ".s3m").c_str()), 0);
  const std::vector<std::string> shown = boxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "Error: File not found missing.s3m");
  EXPECT_EQ(shown[1], "Error: Could not load bad.s3m");
  EXPECT_EQ(shown[2].rfind("Error: File not found xxx", 0), 0u);
  // The table keeps a free entry at its end: the tenth music grows it.
  for (int n = 3; n <= 10; ++n) EXPECT_EQ(jx_snd_music_load("song.s3m"), n);
  EXPECT_EQ(g_snd.music_capacity, 20);
  // A freed entry is taken again.
  EXPECT_EQ(jx_snd_music_free(4), 1);
  EXPECT_EQ(jx_snd_music_free(4), 1);
  EXPECT_EQ(jx_snd_music_load("song.s3m"), 4);
  EXPECT_EQ(jx_snd_music_free(0), 0);
  EXPECT_EQ(jx_snd_music_free(21), 0);
}

TEST_F(Music, PlayStartsOneMusicAtATime) {
  ASSERT_EQ(start(), 1);
  write_s3m("song.s3m");
  const int32_t a = jx_snd_music_load("song.s3m"), b = jx_snd_music_load("song.s3m");
  send(WM_ACTIVATE, WA_ACTIVE);
  EXPECT_EQ(jx_snd_music_play(0), 0);
  EXPECT_EQ(jx_snd_music_play(99), 0);
  active_ = 0;
  ASSERT_EQ(jx_snd_music_play(a), 1);
  EXPECT_EQ(g_snd.current_music, a);
  EXPECT_EQ(active_, 1);  // the window's activation, copied when a music starts
  EXPECT_EQ(buffer_status(g_snd.stream), uint32_t(OS_SOUND_PLAYING | OS_SOUND_LOOPING));
  EXPECT_EQ(params().play_flags, MOD_PLAY | MOD_REPEAT);
  EXPECT_GT(song_place().first, 0);  // one second rendered
  // Another music while one is current: 0, nothing changes.
  EXPECT_EQ(jx_snd_music_play(b), 0);
  EXPECT_EQ(g_snd.current_music, a);
  EXPECT_EQ(jx_snd_music_stop(0), 0);
  EXPECT_EQ(jx_snd_music_stop(a), 1);
  EXPECT_EQ(g_snd.current_music, 0);
  EXPECT_TRUE(silent(mix_buffer(), 0));  // the stream goes on over silence
  EXPECT_EQ(buffer_status(g_snd.stream), uint32_t(OS_SOUND_PLAYING | OS_SOUND_LOOPING));
  EXPECT_EQ(jx_snd_music_stop(a), 0);
  // A free entry within the table becomes current without sound.
  EXPECT_EQ(jx_snd_music_play(5), 1);
  EXPECT_EQ(g_snd.current_music, 5);
}

TEST_F(Music, AMusicAskedForWhileOffStartsWhenSwitchedOn) {
  ASSERT_EQ(start(), 1);
  write_s3m("song.s3m");
  const int32_t n = jx_snd_music_load("song.s3m");
  EXPECT_EQ(jx_snd_toggle_music(), 0);
  EXPECT_EQ(jx_snd_music_play(n), 0);
  EXPECT_EQ(g_snd.current_music, 0);
  // Setting the volume switches music on and starts what was asked for.
  jx_snd_set_music_volume(50);
  EXPECT_EQ(music_, 1);
  EXPECT_EQ(g_snd.current_music, n);
  MOD_PARAMS p{};
  mod_get_params(&p);
  EXPECT_EQ(p.master_volume, 50 * MOD_FULL_VOLUME / 100);
  EXPECT_EQ(p.format, MOD_FORMAT_STEREO | MOD_FORMAT_16BIT | MOD_FORMAT_SIGNED | MOD_FORMAT_LINEAR);
  // Off pauses it (silence in the stream), on resumes it.
  EXPECT_EQ(jx_snd_toggle_music(), 0);
  EXPECT_EQ(g_snd.current_music, n);
  EXPECT_TRUE(silent(mix_buffer(), 0));
  mod_get_params(&p);
  EXPECT_EQ(p.play_flags, MOD_REPEAT);
  EXPECT_EQ(jx_snd_toggle_music(), 1);
  mod_get_params(&p);
  EXPECT_EQ(p.play_flags, MOD_PLAY | MOD_REPEAT);
  // Quality and pan reach the module.
  send(WM_COMMAND, JX_SND_CMD_QUALITY_HIGH);
  mod_get_params(&p);
  EXPECT_EQ(p.format, MOD_FORMAT_STEREO | MOD_FORMAT_16BIT | MOD_FORMAT_SIGNED | MOD_FORMAT_QUADRATIC);
  const int32_t pans[][2] = {{-100, 0}, {0, 128}, {100, 256}, {-300, 0}, {50, 192}};
  for (const auto& pan : pans) {
    EXPECT_EQ(jx_snd_music_set_pan(n, pan[0]), 1);
    mod_get_params(&p);
    EXPECT_EQ(p.balance, pan[1]) << pan[0];
  }
}

TEST_F(Music, TheRefillRendersTheBlocksTheCursorLeftBehind) {
  struct Step {
    uint32_t cursor;
    std::vector<int> blocks;
    int32_t write_index;
  };
  struct Case {
    std::vector<uint32_t> refused;
    std::vector<Step> steps;
  } cases[] = {
      // 44100 Hz 16-bit stereo: blocks of 17640 bytes.
      {{},
       {{100, {}, 0},                  // the block of the write index: no work
        {3 * 17640 + 8, {0, 1, 2}, 3},
        {8 * 17640, {3, 4, 5, 6, 7}, 8},
        {2 * 17640 + 4, {8, 9}, 0},    // wrapped: only up to the ring's end
        {2 * 17640 + 4, {0, 1}, 2}}},
      // 11025 Hz: blocks of 4408 bytes, the last one 4428; a cursor past nine
      // whole blocks still lies in the last.
      {{44100, 22050},
       {{44096, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 9}, {0, {9}, 0}}},
  };
  write_s3m("song.s3m");
  for (const Case& c : cases) {
    os_sound_test_reset();
    os_sound_test_manual_clock(1);
    for (uint32_t r : c.refused) os_sound_test_refuse_rate(r);
    ASSERT_EQ(start(), 1);
    const int32_t n = jx_snd_music_load("song.s3m");
    ASSERT_EQ(jx_snd_music_play(n), 1);
    for (const Step& s : c.steps) {
      cursor_to(s.cursor);
      mark_stream();
      jx_snd_music_update(n);
      EXPECT_EQ(written_blocks(), s.blocks) << s.cursor;
      EXPECT_EQ(g_snd.write_index, s.write_index) << s.cursor;
    }
    // The refill does nothing for another number, or with nothing current.
    cursor_to(5 * g_snd.block_size);
    mark_stream();
    jx_snd_music_update(0);
    jx_snd_music_update(n + 1);
    EXPECT_TRUE(written_blocks().empty());
    ASSERT_EQ(stop(), 1);
  }
}

TEST_F(Music, TheStreamFollowsTheDeviceCursor) {
  // The played blocks are refilled as the device plays: what the device mixes
  // is the music as the decoder gives it, without gaps or repeats.
  if (!jx_test::need_programs({"lame"})) return;
  ASSERT_EQ(start(), 1);
  write_mp3("song.mp3", 2.0);
  const int32_t n = jx_snd_music_load("song.mp3");
  ASSERT_EQ(jx_snd_music_play(n), 1);
  std::vector<int16_t> heard;
  for (int step = 0; step < 300; ++step) {  // 3 s in 10 ms steps: past the loop
    const std::vector<int16_t> part = mix(441);
    heard.insert(heard.end(), part.begin(), part.end());
    jx_snd_music_update(n);
  }
  mp3_stream* s = mp3_open("song.mp3", MP3_MODE_MEMORY | MP3_MODE_LOOP, MP3_FORMAT{16, 2, 44100});
  ASSERT_NE(s, nullptr);
  mp3_set_volume(s, 75);
  std::vector<int16_t> reference(heard.size());
  mp3_render(s, reference.data(), int32_t(reference.size() * 2));
  mp3_close(s);
  EXPECT_EQ(heard, reference);
}

TEST_F(Music, StopKeepsTheMp3sPlaceAndRestartsTheS3m) {
  if (!jx_test::need_programs({"lame"})) return;
  ASSERT_EQ(start(), 1);
  write_s3m("song.s3m");
  write_mp3("song.mp3", 3.0);
  const int32_t s3m = jx_snd_music_load("song.s3m"), mp3 = jx_snd_music_load("song.mp3");
  ASSERT_EQ(mp3, 2);
  EXPECT_EQ(g_snd.music[1].type, JX_SND_MUSIC_MP3);
  ASSERT_EQ(jx_snd_music_play(s3m), 1);
  const int32_t one_second = song_place().first;
  for (int i = 0; i < 5; ++i) {
    mix(4410);
    jx_snd_music_update(s3m);
  }
  EXPECT_GT(song_place().first, one_second);
  ASSERT_EQ(jx_snd_music_stop(s3m), 1);
  ASSERT_EQ(jx_snd_music_play(s3m), 1);
  EXPECT_EQ(song_place().first, one_second);  // from its start again
  ASSERT_EQ(jx_snd_music_stop(s3m), 1);
  ASSERT_EQ(jx_snd_music_play(mp3), 1);
  const std::vector<uint8_t> mp3_first = mix_buffer();
  EXPECT_FALSE(silent(mp3_first, 0));
  ASSERT_EQ(jx_snd_music_stop(mp3), 1);
  ASSERT_EQ(jx_snd_music_play(mp3), 1);
  EXPECT_NE(mix_buffer(), mp3_first);  // the second second
  // Pause writes silence; resume renders on.
  ASSERT_EQ(jx_snd_music_pause(mp3, 1), 1);
  EXPECT_TRUE(silent(mix_buffer(), 0));
  ASSERT_EQ(jx_snd_music_pause(mp3, 0), 1);
  EXPECT_FALSE(silent(mix_buffer(), 0));
  EXPECT_EQ(jx_snd_music_pause(0, 1), 0);
  EXPECT_EQ(jx_snd_music_free(mp3), 1);
  EXPECT_EQ(g_snd.current_music, 0);
}

TEST_F(Music, EightBitOutputStopsAndPausesOnItsSilence) {
  if (!jx_test::need_programs({"lame"})) return;
  os_sound_test_set_caps(OS_SOUND_CAPS_PRIMARY_MONO | OS_SOUND_CAPS_PRIMARY_8BIT);
  ASSERT_EQ(start(), 1);
  write_mp3("song.mp3", 1.0);
  const int32_t n = jx_snd_music_load("song.mp3");
  ASSERT_EQ(jx_snd_music_play(n), 1);
  EXPECT_FALSE(silent(mix_buffer(), 128));
  ASSERT_EQ(jx_snd_music_pause(n, 1), 1);
  EXPECT_TRUE(silent(mix_buffer(), 128));
  ASSERT_EQ(jx_snd_music_pause(n, 0), 1);
  EXPECT_FALSE(silent(mix_buffer(), 128));
  ASSERT_EQ(jx_snd_music_stop(n), 1);
  EXPECT_TRUE(silent(mix_buffer(), 128));
  os_sound_test_mix(100);
  EXPECT_TRUE(silent(os_sound_test_take_capture(), 128));
}

TEST_F(Music, EachEntryFreesOnlyItsOwnModule) {
  ASSERT_EQ(start(), 1);
  write_s3m("first.s3m");
  write_other_s3m("second.s3m");
  const int32_t first = jx_snd_music_load("first.s3m"), second = jx_snd_music_load("second.s3m");
  // Every S3M number plays slot 0, which holds the module loaded last.
  ASSERT_EQ(jx_snd_music_play(second), 1);
  const int32_t second_length = song_place().second;
  ASSERT_EQ(jx_snd_music_stop(second), 1);
  ASSERT_EQ(jx_snd_music_play(first), 1);
  EXPECT_EQ(song_place().second, second_length);
  ASSERT_EQ(jx_snd_music_stop(first), 1);
  // Freeing the first leaves slot 0 with the second, which still plays.
  EXPECT_EQ(jx_snd_music_free(first), 1);
  ASSERT_EQ(jx_snd_music_play(second), 1);
  EXPECT_EQ(song_place().second, second_length);
  EXPECT_EQ(params().play_flags, MOD_PLAY | MOD_REPEAT);
  EXPECT_EQ(jx_snd_music_free(second), 1);
  EXPECT_EQ(g_snd.slot0, nullptr);
  EXPECT_EQ(mod_select(0), 1);  // empty
  // The first tune is longer: the two were told apart above.
  ASSERT_EQ(jx_snd_music_play(jx_snd_music_load("first.s3m")), 1);
  EXPECT_GT(song_place().second, second_length);
  // Music left loaded and playing is freed before the player's pool goes.
  ASSERT_NE(jx_snd_music_load("second.s3m"), 0);
  os_msgbox_sink_clear();
  EXPECT_EQ(stop(), 1);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Music, TheFourthGamesBuildPlaysOneModule) {
  jx_profile_set(JX_PROFILE_VK);
  ASSERT_EQ(start(), 1);
  write_s3m("song.s3m");
  EXPECT_EQ(jx_snd_song_load("missing.s3m"), nullptr);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Could not open file missing.s3m"});
  mod_module* m = jx_snd_song_load("song.s3m");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(jx_snd_song_play(m), 1);
  EXPECT_EQ(jx_snd_song_play(m), 0);  // one plays already
  const int32_t one_second = song_place().first;
  cursor_to(3 * g_snd.block_size);
  jx_snd_song_update(m);
  EXPECT_EQ(g_snd.write_index, 3);
  EXPECT_GT(song_place().first, one_second);
  // Off stops the module; on plays it from its start.
  EXPECT_EQ(jx_snd_toggle_music(), 0);
  EXPECT_EQ(g_snd.song_playing, 0);
  EXPECT_TRUE(silent(mix_buffer(), 0));
  EXPECT_EQ(jx_snd_toggle_music(), 1);
  EXPECT_EQ(g_snd.song_playing, 1);
  EXPECT_EQ(song_place().first, one_second);  // from its start
  EXPECT_EQ(jx_snd_song_stop(m), 1);
  EXPECT_EQ(jx_snd_song_stop(m), 0);
  EXPECT_EQ(jx_snd_song_free(m), 1);
  EXPECT_EQ(g_snd.song, nullptr);
  // A module left loaded is freed at shutdown, before the pool.
  ASSERT_NE(jx_snd_song_load("song.s3m"), nullptr);
  os_msgbox_sink_clear();
  EXPECT_EQ(stop(), 1);
  EXPECT_TRUE(boxes().empty());
}

TEST(MusicList, TheMinimalStandardGenerator) {
  minstd_seed(1);
  const uint32_t first[] = {16807, 282475249, 1622650073, 984943658, 1144108930, 470211272};
  for (uint32_t v : first) EXPECT_EQ(minstd_next(), v);
  minstd_seed(1);
  for (int i = 0; i < 9999; ++i) minstd_next();
  EXPECT_EQ(minstd_next(), 1043618065u);  // the generator's published check value
  minstd_seed(0);
  EXPECT_EQ(minstd_get_seed(), 1u);
  minstd_seed(0x80000000u);
  EXPECT_EQ(minstd_get_seed(), 1u);
  minstd_seed(0xFFFFFFFFu);
  EXPECT_EQ(minstd_get_seed(), 0x7FFFFFFFu);
  EXPECT_EQ(minstd_next_mod(0), 0u);
}

TEST_F(Music, ThePlayListLoadsItsTracksOnTheMainThread) {
  if (!jx_test::need_programs({"lame"})) return;
  ASSERT_EQ(start(), 1);
  write_mp3("one.mp3", 0.3, 1);
  write_mp3("two.mp3", 0.3, 2);
  jx_test::write_file("list.txt", "# my list\r\n\r\none.mp3\r\nnotes.txt\r\nTWO.MP3\r\n");
  EXPECT_EQ(jx_snd_mp3_list_load("none.txt"), 0);
  ASSERT_EQ(jx_snd_mp3_list_load("list.txt"), 2);
  EXPECT_STREQ(g_snd.list[1].name, "TWO.MP3");
  ASSERT_EQ(jx_snd_mp3_list_start(0, 0), 1);
  // The name given is ignored: the list decides.
  const int32_t n = jx_snd_music_load("ignored.s3m");
  ASSERT_EQ(n, 1);
  EXPECT_EQ(g_snd.list_index, 0);
  ASSERT_EQ(jx_snd_music_play(n), 1);
  EXPECT_EQ(g_snd.track_wanted, 0);
  // With no track wanted, stop and free keep the music.
  EXPECT_EQ(jx_snd_music_stop(n), 1);
  EXPECT_EQ(g_snd.current_music, n);
  // The end of the track asks for the next; the refill posts it to the main
  // window and the hook loads it there.
  for (int i = 0; i < 30 && !g_snd.track_wanted; ++i) {
    mix(4410);
    jx_snd_music_update(n);
  }
  ASSERT_EQ(g_snd.track_wanted, 1);
  OS_MSG msg;
  bool posted = false;
  while (os_peek_message(&msg, nullptr, PM_REMOVE)) {
    posted |= msg.message == JX_SND_WM_NEXT_TRACK;
    os_dispatch_message(&msg);
  }
  EXPECT_TRUE(posted);
  EXPECT_EQ(g_snd.list_index, 1);
  EXPECT_EQ(g_snd.list[1].play_count, 1);
  EXPECT_EQ(g_snd.current_music, 1);
  EXPECT_EQ(g_snd.track_wanted, 0);
  // Random order: every name once a round.
  ASSERT_EQ(jx_snd_mp3_list_start(0, 1), 1);
  g_snd.list_seed = 12345;
  const uint32_t program_seed = (minstd_seed(777), minstd_get_seed());
  int counts[2] = {0, 0};
  for (int i = 0; i < 6; ++i) counts[strcmp(jx_snd_mp3_list_next(), "one.mp3") == 0 ? 0 : 1]++;
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(minstd_get_seed(), program_seed);  // the program's generator is left alone
}

// The timer thread refills while the main thread loads, plays, pauses,
// switches and frees music, and SDL's own thread mixes the stream (in real
// time: about a second and a half of playing).
class SoundThreads : public Music {
 protected:
  void SetUp() override {
    Music::SetUp();
    os_sound_test_manual_clock(0);
  }
  static inline std::atomic<int32_t> current{0};
  static inline std::atomic<int> blocks_refilled{0};
  static inline int32_t game_active = 0;
  // The game's timer callback: the refill while the window is active.
  static void on_timer(uint32_t, void*) {
    if (!jx_snd_load(&game_active)) return;
    std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
    const int32_t before = g_snd.write_index;
    jx_snd_music_update(current.load());
    if (g_snd.write_index != before) blocks_refilled++;
  }
};

TEST_F(SoundThreads, MusicWorksWhileTheTimerRefillsIt) {
  cfg_.active = &game_active;
  ASSERT_EQ(start(), 1);
  write_s3m("song.s3m");
  // Without lame (a developer's machine; CI fails) the test is marked skipped
  // and its S3M rounds still run.
  const bool mp3 = jx_test::need_programs({"lame"});
  if (mp3) write_mp3("song.mp3", 1.0);
  send(WM_ACTIVATE, WA_ACTIVE);
  uint32_t timer = jx_dsp_timer_start(on_timer, 10);
  ASSERT_NE(timer, 0u);
  for (int round = 0; round < 3; ++round) {
    const int32_t n = jx_snd_music_load(mp3 && round % 2 ? "song.mp3" : "song.s3m");
    ASSERT_NE(n, 0);
    current = n;
    ASSERT_EQ(jx_snd_music_play(n), 1);
    // Two blocks played out: the refill has work.
    EXPECT_TRUE(os_sound_test_wait_mixed(8820, 5000));
    jx_snd_set_music_volume(40 + round);
    jx_snd_set_interpolation(round % 3 * 4);
    EXPECT_EQ(jx_snd_music_pause(n, 1), 1);
    EXPECT_TRUE(os_sound_test_wait_mixed(1102, 5000));
    EXPECT_EQ(jx_snd_music_pause(n, 0), 1);
    send(WM_KEYDOWN, VK_F2);
    send(WM_ACTIVATE, WA_INACTIVE);
    send(WM_ACTIVATE, WA_ACTIVE);
    send(WM_KEYDOWN, VK_F2);
    EXPECT_TRUE(os_sound_test_wait_mixed(2205, 5000));
    EXPECT_EQ(jx_snd_music_stop(n), 1);
    EXPECT_EQ(jx_snd_music_free(n), 1);
    current = 0;
  }
  jx_dsp_timer_stop(&timer);
  EXPECT_GT(blocks_refilled.load(), 2);
}

}  // namespace
