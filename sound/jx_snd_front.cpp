// The front end: start-up, shutdown, the stream buffer and the window hook.
#include <cstring>

#include "os/os_menu.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/error/jx_error.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "sound/jx_snd_local.h"

namespace {

// The state at program start.
JX_SND_STATE fresh_state() {
  // Value-initialisation zeroes the pointers, counts and flags first, so only the fields that
  // start at something else are set below.
  JX_SND_STATE s{};
  s.digital_music = s.sound_effects = 1;
  s.music_volume = s.sound_volume = 75;
  s.module = -1;
  // -1 stands before the first name: in list order the next step adds 1, which gives index 0.
  s.list_index = -1;
  // With 0 here the first play-list load would answer 1 without opening a track.
  s.track_wanted = 1;
  return s;
}

}  // namespace

// Shared by the front end, the play list and the music code. jx_snd_shutdown rebuilds it the same
// way, so jx_snd_init can run again in one process.
JX_SND_STATE g_snd = fresh_state();

namespace {

// The rows keep their numbers: some are never raised.
const char* const kTexts[] = {
    "Could not create DirectSound Object",
    "Could not set cooperate level",
    "Could not release DirectSound Object",
    "Null sound",
    "Unable to set current position",
    "Play error",
    "Stop error",
    "No sound buffer",
    "Could not release sound buffer",
    "Could not set volume",
    "Unable to allocate sound",
    "Unable to load wave",
    "Could not unlock sound buffer",
    "Sound not lock sound buffer",
    "Could not create secondary buffer",
    "Could not create stream buffer",
    "Null pointer to DirectSoundObj",
    "Sound stack overflow",
    "Sound stack underflow",
    "Could not open wave file",
    "This file is not in RIFF format",
    "This file is not on WAVE format",
    "This file is not in MicroSoft PCM format",
    "This file contains an invalid data chunk",
    "Could not get channel status",
    "MP3 List file doesn't exists",
    "No MP3 files in the MP3 list file",
    "Could not set pan",
    nullptr,
};

const char kTerminating[] = "Terminating";

// Reads g_snd.channels and g_snd.bits, so both must be set from the device's caps first. 16-bit
// stereo at 44100 Hz gives 2 * 16 / 8 = 4 bytes a frame and 176400 bytes a second.
OS_WAVE_FORMAT output_format(int32_t rate) {
  const uint16_t align = uint16_t(g_snd.channels * g_snd.bits / 8);
  return OS_WAVE_FORMAT{OS_WAVE_FORMAT_PCM, uint16_t(g_snd.channels), uint32_t(rate), uint32_t(rate) * align, align,
                        uint16_t(g_snd.bits), 0};
}

// A start-up step of the device failed: sound is off for the run.
int device_failed(const char* text) {
  jx_dsp_message_box(text, kTerminating, OS_MB_OK);
  // The -1 overwrites what the settings put there. Handles gathered so far stay in g_snd, and
  // jx_snd_shutdown releases those that are set.
  if (JX_SND_CONFIG* c = g_snd.config) {
    jx_snd_store(c->music_volume, -1);
    jx_snd_store(c->sound_volume, -1);
  }
  return 0;
}

// The Sound popup of the menu bar, greyed or not, by position.
void enable_sound_popup(bool on) {
  const JX_SND_CONFIG* c = g_snd.config;
  // A position of 0 counts as having no Sound popup.
  if (!c || !c->sound_menu_pos) return;
  os_menu_enable(jx_dsp_menu(), uint32_t(c->sound_menu_pos),
                 OS_MF_BYPOSITION | (on ? OS_MF_ENABLED : OS_MF_GRAYED | OS_MF_DISABLED));
  os_menu_redraw(jx_dsp_window());
}

// Returns null on failure for the caller to handle; the block is named only in verbose mode.
void* table(int32_t count, int32_t size, const char* name) {
  void* p = jx_mem_calloc(count, size);
  if (p && g_snd.config && g_snd.config->verbose) jx_mem_name(p, name);
  return p;
}

// A null text skips the box. The flag makes ready() fail in the music code, while the stored
// g_snd.music_volume is left as it was.
void disable_music(const char* text, const char* caption) {
  if (text) jx_dsp_message_box(text, caption, OS_MB_OK);
  g_snd.music_disabled = true;
  if (g_snd.config) jx_snd_store(g_snd.config->music_volume, -1);
}

// The effect and music tables (the fourth game's build has the effect table only).
void allocate_tables() {
  const char kEffectsOff[] = "Sound Effects Disabled";
  g_snd.effects = static_cast<JX_SND_EFFECT**>(table(10, sizeof(JX_SND_EFFECT*), "Sound Effect Array"));
  if (g_snd.effects && !jx_profile_is_vk()) {
    g_snd.effect_volumes = static_cast<int32_t*>(table(10, sizeof(int32_t), "Sound Effect Volume Array"));
    // The two tables stand or fall together: without the volumes the effect table is given back,
    // and the null pointer leads into the common failure branch below.
    if (!g_snd.effect_volumes) {
      jx_mem_free(g_snd.effects);
      g_snd.effects = nullptr;
      jx_dsp_message_box("Sound effect volume buffer allocation error", kEffectsOff, OS_MB_OK);
    }
  } else if (!g_snd.effects) {
    jx_dsp_message_box("Sound effect buffer allocation error", kEffectsOff, OS_MB_OK);
  }
  if (!g_snd.effects) {
    g_snd.effects_disabled = true;
    if (g_snd.config) jx_snd_store(g_snd.config->sound_volume, -1);
    if (!jx_profile_is_vk()) disable_music(nullptr, nullptr);  // no music table either
    return;
  }
  g_snd.effect_capacity = 10;
  if (jx_profile_is_vk()) return;
  g_snd.music = static_cast<JX_SND_MUSIC_ENTRY*>(table(10, sizeof(JX_SND_MUSIC_ENTRY), "Module Type Array"));
  if (!g_snd.music) {
    disable_music("Module list array allocation error", "Music Disabled");
    return;
  }
  // Set last: while the capacity is 0, in_table() refuses every music number.
  g_snd.music_capacity = 10;
}

}  // namespace

// A function-local static is built on first use, and C++ makes that construction thread-safe, so
// the order of static initialisation does not matter.
std::recursive_mutex& jx_snd_lock() {
  static std::recursive_mutex lock;
  return lock;
}

// The row counts from 0 in kTexts, so the texts and the JX_SND_ERR values must keep the same
// order. Returning 0 lets a caller report and fail in one statement.
int jx_snd_error(int row) {
  jx_error_raise(g_snd.module, row, g_snd.config);
  return 0;
}

int jx_snd_init(JX_SND_CONFIG* config) {
  std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
  g_snd.module = jx_error_register("Sound", kTexts);
  g_snd.config = config;
  g_snd.window = jx_dsp_window();
  // The window hook records activation even before there is a config, so the game's flag gets the
  // latest value here.
  if (config) jx_snd_store(config->active, g_snd.window_active);

  // Raised only while the settings are read. It drops to 0 again so that a device failure below
  // leaves the front end marked as not started.
  g_snd.inited = 1;
  jx_snd_read_settings();
  g_snd.inited = 0;

  // Greyed while the device starts: a failed step returns early and leaves it grey, success
  // enables it near the end.
  if (config && config->sound_menu_pos) {
    jx_snd_update_menu();
    enable_sound_popup(false);
  }

  if (os_sound_open(&g_snd.device) != OS_SOUND_OK) return device_failed("DirectSoundCreate failed");
  if (os_sound_set_cooperative_level(g_snd.device, jx_dsp_window(), OS_SOUND_PRIORITY) != OS_SOUND_OK)
    return device_failed("SetCooperativeLevel failed");
  OS_SOUND_CAPS caps{};
  if (os_sound_get_caps(g_snd.device, &caps) != OS_SOUND_OK) return device_failed("Get Sound Device description failed");
  // Bits and channels must be known before output_format is first called below.
  g_snd.bits = (caps.flags & OS_SOUND_CAPS_PRIMARY_16BIT) ? 16 : 8;
  g_snd.channels = (caps.flags & OS_SOUND_CAPS_PRIMARY_STEREO) ? 2 : 1;
  // DirectSound wants a primary buffer described without size or format; its format is set
  // separately.
  const OS_SOUND_BUFFER_DESC primary{OS_SOUND_BUF_PRIMARY, 0, nullptr};
  if (os_sound_buffer_create(g_snd.device, &primary, &g_snd.primary) != OS_SOUND_OK)
    return device_failed("CreatePrimarySoundBuffer failed");

  // The highest rate the primary buffer takes (100 Hz when it takes none).
  g_snd.rate = 100;
  for (int32_t rate : {44100, 22050, 11025}) {
    const OS_WAVE_FORMAT f = output_format(rate);
    if (os_sound_buffer_set_format(g_snd.primary, &f) == OS_SOUND_OK) {
      g_snd.rate = rate;
      break;
    }
  }
  const OS_WAVE_FORMAT chosen = output_format(g_snd.rate);
  // After a successful trial this repeats the accepted format; when none was accepted, it is the
  // first time the 100 Hz format is offered.
  os_sound_buffer_set_format(g_snd.primary, &chosen);
  // A looping primary buffer keeps the DirectSound mixer running while no other buffer plays.
  os_sound_buffer_play(g_snd.primary, OS_SOUND_PLAY_LOOPING);

  const bool stream_made = create_buffer(&g_snd.stream);
  jx_snd_music_start_player();

  // One second of output, the same size as the stream buffer, so an offset in one is the same
  // offset in the other.
  g_snd.mix_size = uint32_t(g_snd.rate) * uint32_t(g_snd.channels * g_snd.bits / 8);
  g_snd.mix = static_cast<uint8_t*>(jx_mem_malloc(int32_t(g_snd.mix_size)));
  if (g_snd.mix) {
    if (config && config->verbose) jx_mem_name(g_snd.mix, "DAM output buffer");
    memset(g_snd.mix, 0, g_snd.mix_size);
  }
  // Blocks of whole frames: the last one takes the remainder.
  const uint32_t frame = uint32_t(g_snd.channels * g_snd.bits / 8);
  // At 11025 Hz, 16-bit stereo: 44100 / 10 = 4410, / 4 = 1102, * 4 = 4408. Ten such blocks cover
  // 44080 bytes, and the last takes the other 20.
  g_snd.block_size = g_snd.mix_size / 10 / frame * frame;
  g_snd.write_index = 0;
  // Music cannot play without both buffers.
  if (!stream_made || !g_snd.mix) disable_music(nullptr, nullptr);

  g_snd.inited = 1;
  enable_sound_popup(true);
  // A table that cannot be made switches effects or music off, but the start still counts as done.
  allocate_tables();
  return 1;
}

// Makes a one-second buffer in the current output format, so the device, bits, channels and rate
// must be settled. Returns 0 after a box on failure; jx_snd_init then goes on without music.
int create_buffer(OS_SOUND_BUFFER** out) {
  if (!g_snd.device) {
    jx_dsp_message_box("m_pDirectSoundObj is NULL in create_buffer()", kTerminating, OS_MB_OK);
    return 0;
  }
  const OS_WAVE_FORMAT f = output_format(g_snd.rate);
  const OS_SOUND_BUFFER_DESC desc{OS_SOUND_BUF_CTRL_PAN | OS_SOUND_BUF_CTRL_VOLUME,
                                  uint32_t(g_snd.rate) * f.block_align, &f};
  if (os_sound_buffer_create(g_snd.device, &desc, out) != OS_SOUND_OK) {
    jx_dsp_message_box("CreateSoundBuffer failed", kTerminating, OS_MB_OK);
    return 0;
  }
  // An 8-bit ring starts at its silence, not at full negative swing.
  if (g_snd.bits == 8) {
    void *p1, *p2;
    uint32_t n1, n2;
    // The whole buffer is locked from offset 0, so nothing wraps and the first part covers it all.
    // A failed lock is not counted as a failure of the buffer.
    if (os_sound_buffer_lock(*out, 0, 0, &p1, &n1, &p2, &n2, OS_SOUND_LOCK_ENTIRE) == OS_SOUND_OK) {
      memset(p1, 128, n1);
      os_sound_buffer_unlock(*out, p1, n1, p2, n2);
    }
  }
  return 1;
}

int jx_snd_shutdown() {
  std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
  // With no current music, jx_snd_music_free has nothing to stop and does not rewrite the stream
  // on the way down.
  g_snd.current_music = 0;
  // Must come before the reset below, which puts the default volumes back.
  jx_snd_write_settings();
  // The music goes before the module player and its pool, so the pool is
  // empty when it is destroyed.
  jx_snd_music_shutdown();
  if (g_snd.mix) jx_mem_free(g_snd.mix);
  g_snd.mix = nullptr;
  jx_snd_effects_free_tables();
  // Taken before the reset clears the pointer. It tells whether a device was opened, even if a
  // later start-up step failed.
  const bool had_device = g_snd.device != nullptr;
  // The buffers go before the device that made them.
  if (g_snd.stream) {
    os_sound_buffer_stop(g_snd.stream);
    os_sound_buffer_release(g_snd.stream);
  }
  if (g_snd.primary) os_sound_buffer_release(g_snd.primary);
  if (g_snd.device) os_sound_close(g_snd.device);
  // Back to the program's start, but for the activation the window last had.
  const int32_t active = g_snd.window_active;
  g_snd = fresh_state();
  g_snd.window_active = active;
  return had_device ? 1 : 0;
}

int jx_snd_window_hook(OS_WINDOW*, uint32_t message, OS_WPARAM wparam, OS_LPARAM) {
  switch (message) {
    case WM_ACTIVATE: {
      std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
      g_snd.window_active = int32_t(wparam);
      if (g_snd.config) jx_snd_store(g_snd.config->active, g_snd.window_active);
      // Stopping keeps the play position and the write index, so playing again continues without
      // refilling the ring.
      if (g_snd.stream) {
        if (g_snd.window_active == 0)
          os_sound_buffer_stop(g_snd.stream);
        else
          os_sound_buffer_play(g_snd.stream, OS_SOUND_PLAY_LOOPING);
      }
      break;
    }
    case WM_KEYDOWN:
      if (!g_snd.inited) break;
      if (wparam == VK_F2) jx_snd_toggle_music();
      if (wparam == VK_F3) jx_snd_toggle_effects();
      break;
    case WM_COMMAND:
      // The low word is the command id; the high word tells a menu from an accelerator, so the
      // mask lets both reach the same cases.
      switch (uint32_t(wparam & 0xFFFF)) {
        case JX_SND_CMD_MUSIC: jx_snd_toggle_music(); break;
        case JX_SND_CMD_EFFECTS: jx_snd_toggle_effects(); break;
        // These values are added into the module player's format bits: high quality in 16-bit
        // stereo gives 2 + 17 + 8 = 27.
        case JX_SND_CMD_QUALITY_LOW: jx_snd_set_interpolation(0); break;
        case JX_SND_CMD_QUALITY_MEDIUM: jx_snd_set_interpolation(4); break;
        case JX_SND_CMD_QUALITY_HIGH: jx_snd_set_interpolation(8); break;
        default: break;
      }
      break;
    case WM_ENTERMENULOOP:
      // The display reloads the menu at each language change: the Sound
      // popup's state is put back before it is shown.
      if (g_snd.config && g_snd.config->sound_menu_pos) {
        enable_sound_popup(g_snd.inited != 0);
        jx_snd_update_menu();
      }
      break;
    // Posted by jx_snd_music_update with the music's number in wParam.
    case JX_SND_WM_NEXT_TRACK:
      jx_snd_music_next_track(int32_t(wparam));
      break;
    default:
      break;
  }
  return 1;
}
