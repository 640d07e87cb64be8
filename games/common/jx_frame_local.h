// Private parts of the frame shared by its sources.
#pragma once
#include <atomic>
#include <cstdint>

#include "games/common/jx_frame.h"

struct mod_module;

namespace jxframe {

// The frame's state for one run (reset at its start).
struct FrameState {
  const Game* game = nullptr;

  // Flags (the display and sound modules write theirs through their records).
  int32_t alive = 1, game_ready = 0, resize_pending = 0;
  int32_t active = 0, display_ready = 0, fullscreen = 0, lowres_mode = 0, highres_mode = 0;
  SoundSettings sound;
  std::atomic<int32_t> pending_ticks{0};
  uint8_t movie_state = MOVIE_NONE;
  std::atomic<int32_t> music_on{0}, current_music{0};
  std::atomic<mod_module*> song{nullptr};  // Game::songs: the loaded module
  double time_step = 0.6;
  int32_t help_used = 0;
  int32_t last_pass_ticks = 0;  // ticks the previous game pass ran
  uint32_t ticks_run = 0;
  bool movie_started = false;  // movie_open ran during this pass
  bool in_pass = false;
  bool fatal = false;

  // [Application] values of DATA\TEXTS.TXT, and the archive's name.
  char start_splash[TEXT_BUFFER] = {}, ini_file[TEXT_BUFFER] = {}, lng_file[TEXT_BUFFER] = {},
       title[TEXT_BUFFER] = {}, class_name[TEXT_BUFFER] = {}, hlp_file[TEXT_BUFFER] = {},
       pal_file[TEXT_BUFFER] = {}, archive_name[TEXT_BUFFER] = {};

  JX_SND_EFFECT* effects[MAX_EFFECTS + 1] = {};  // slot 0 unused
  JX_PLAYER player{};
  JX_PALETTE* palette = nullptr;
  JX_FLIC flic{};
  uint32_t timer_id = 0;
  JX_LANGUAGES* languages = nullptr;
  JX_DISPLAY_CONFIG display{};
  JX_DISPLAY_START display_start{};
  JX_VIDEO_MODE video_mode{};
  PCX_BITMAP screen{};
  uint8_t* key_map = nullptr;  // the game's
};
extern FrameState g_frame;

// Sound: the device with the game's configuration, the effect table, the music.
void sound_start();
void sound_shutdown();
void sound_music_stop();
void sound_refill();  // the timer's music refill
int sound_window_hook(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);

void close_application();
void restore_display();
void reload_language_texts();

}  // namespace jxframe
