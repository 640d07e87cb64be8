// The attract sequence: the demo list read from its INI section, its items
// started, ended and drawn in turn.
#include "games/landshell/lsh_attract.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_gl.h"
#include "games/landshell/lsh_briefing.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/io/jx_io.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/pal/jx_pal.h"

namespace landshell {

namespace {

// Size of the buffer a Demo_%02d value is read into; the item then keeps a copy of just the
// string's own length.
enum { kName = 260 };

// The caller owns the copy and releases it with delete[]; text must not be null.
char* copy_text(const char* text) {
  const size_t n = strlen(text);
  char* c = new char[n + 1];
  memcpy(c, text, n + 1);
  return c;
}

bool shown(const DemoList& l) { return l.hooks.menu_shown && l.hooks.menu_shown(); }
// Without a clock hook the elapsed time stays 0, so items end only through expire or when the list
// is switched off.
uint32_t now(const DemoList& l) { return l.hooks.now ? l.hooks.now() : 0; }
void loading_screen(const DemoList& l) {
  if (l.hooks.loading_screen) l.hooks.loading_screen();
}

// The flag makes a second call harmless, which matters because both end_item and demo_list_free
// come here.
void free_picture(DemoList& l) {
  if (!l.picture_loaded) return;
  jx_bit_free(&l.left);
  jx_bit_free(&l.right);
  jx_bit_free(&l.picture);
  l.left = l.right = l.picture = PCX_BITMAP{};
  l.picture_loaded = false;
}

void close_movie(DemoList& l) {
  if (!l.movie_open) return;
  jx_flic_close(&l.movie);
  l.movie = JX_FLIC{};
  l.movie_open = false;
  if (l.hooks.movie_playing) *l.hooks.movie_playing = false;
  // The movie set its own colours: the game's come back.
  if (l.hooks.palette && l.hooks.palette()) jx_pal_set(l.hooks.palette());
}

// A movie without a palette gets a grey ramp: index 100 becomes (100, 100, 100). Alpha is 255
// throughout.
void movie_colours(DemoList& l) {
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) l.colours[i][c] = l.movie.palette ? l.movie.palette->colors[i][c] : uint8_t(i);
    l.colours[i][3] = 255;
  }
}

bool load_picture(DemoList& l, const char* file) {
  if (!jx_bit_load(&l.picture, file, 1)) {
    jx_bit_free(&l.picture);
    l.picture = PCX_BITMAP{};
    return false;
  }
  // Set before the cutting, because free_picture returns early without it and a failed cut would
  // leak the bitmaps.
  l.picture_loaded = true;
  if (!picture_part(l.left, l.picture, 0, 256, &l.left_have) ||
      !picture_part(l.right, l.picture, 256, 64, &l.right_have)) {
    free_picture(l);
    return false;
  }
  return true;
}

bool open_movie(DemoList& l, const char* file) {
  // Lowered first, so a movie that fails to open doesn't leave the game's ticks halted.
  if (l.hooks.movie_playing) *l.hooks.movie_playing = false;
  l.movie = JX_FLIC{};
  if (!jx_flic_open(&l.movie, file, 2)) {
    l.movie = JX_FLIC{};
    return false;
  }
  l.movie_open = true;
  movie_colours(l);
  if (l.hooks.movie_playing) *l.hooks.movie_playing = true;
  return true;
}

// Only items that started are undone here; a picture or movie that failed to load has already
// cleaned up after itself. Music has no case, so its tune plays on under the items that follow.
void end_item(DemoList& l) {
  if (!l.running) return;
  l.running = false;
  switch (l.items[l.current].type) {
    case DEMO_PICTURE: free_picture(l); break;
    case DEMO_MOVIE: close_movie(l); break;
    case DEMO_RECORDED:
      if (l.hooks.demo_end) l.hooks.demo_end();
      break;
    default: break;
  }
}

void start_demo(DemoList& l, const DemoItem& item) {
  loading_screen(l);
  // CREDITS_TIME serves both as the item's duration and as the mark that turns the credits on.
  if (l.hooks.demo_start) l.hooks.demo_start(item.file, item.time == CREDITS_TIME);
}

// False when the item passes at once (empty, or its file did not open).
bool start_item(DemoList& l) {
  const DemoItem& item = l.items[l.current];
  if (!item.file) return false;
  switch (item.type) {
    case DEMO_MUSIC:
      // When the list loops back to the tune already playing, it carries on instead of starting
      // over.
      if (!l.music || strcmp(l.music, item.file) != 0) {
        if (l.hooks.music_stop) l.hooks.music_stop();
        if (l.hooks.music_load) l.hooks.music_load(item.file);
        delete[] l.music;
        l.music = copy_text(item.file);
      }
      return true;
    case DEMO_PICTURE:
      loading_screen(l);
      return load_picture(l, item.file);
    case DEMO_MOVIE:
      loading_screen(l);
      return open_movie(l, item.file);
    case DEMO_RECORDED:
      start_demo(l, item);
      return true;
    default: return false;
  }
}

// One step of the movie: the next frame when its time came, then the fade;
// false once it is over.
bool movie_draw(DemoList& l, bool playing) {
  JX_FLIC& m = l.movie;
  if (playing && m.current_frame < m.frame_count) {
    if (jx_flic_next_frame(&m, 0) && m.palette_changed) {
      movie_colours(l);
      if (m.palette) jx_pal_set(m.palette);
      m.palette_changed = 0;
    }
    return true;
  }
  const uint8_t black[3] = {0, 0, 0};
  // A positive result means the fade is still under way. The colours are copied again at each step
  // because frames are drawn from l.colours, not from the movie's palette. Without a palette there
  // is no fade and the movie is over at once.
  if (playing && m.palette && jx_pal_fade_to_color(m.palette, 10, 236, black, 10) > 0) {
    movie_colours(l);
    return true;
  }
  jx_flic_clear(&m);
  return false;
}

void draw_movie(DemoList& l) {
  // If the game clears the flag itself, movie_draw reports the movie as over and the item ends at
  // the next update.
  const bool playing = l.hooks.movie_playing ? *l.hooks.movie_playing : true;
  if (!movie_draw(l, playing)) l.expire = true;
  const JX_FLIC& m = l.movie;
  if (!l.hooks.draw_movie || !m.frame || m.width < 1 || m.height < 1) return;
  // Four bytes a pixel: a 32 x 24 frame takes 3072 bytes.
  std::vector<uint8_t> rgba(size_t(m.width) * size_t(m.height) * 4);
  for (size_t i = 0, n = size_t(m.width) * size_t(m.height); i < n; ++i) memcpy(&rgba[4 * i], l.colours[m.frame[i]], 4);
  l.hooks.draw_movie(rgba.data(), m.width, m.height);
}

void draw_picture(DemoList& l) {
  PCX_BITMAP* screen = l.hooks.screen ? l.hooks.screen() : nullptr;
  if (!l.picture_loaded || !screen) return;
  JX_RECT left, right;
  briefing_rects(screen->line_width, screen->line_count, &left, &right);
  // A half the picture doesn't reach is skipped: one 100 pixels wide has nothing from column 256
  // on, so only the left half is drawn.
  if (l.left_have.w > 0 && l.left_have.h > 0) jx_bit_copy(screen, &l.left, &left, &l.left_have, JX_COPY_SCALE);
  if (l.right_have.w > 0 && l.right_have.h > 0) jx_bit_copy(screen, &l.right, &right, &l.right_have, JX_COPY_SCALE);
}

bool read_int(const char* section, const char* key, int* value, const char* file) {
  *value = 0;
  if (!jx_io_ini_read_int(section, key, value, file)) {
    *value = 0;
    return false;
  }
  return true;
}

}  // namespace

DemoList* demo_list_load(const char* file, const char* section, const AttractHooks& hooks) {
  if (!file || !*file || !section || !*section) return nullptr;
  // Opened only to learn whether the file exists; the values are read by name through the INI
  // calls below.
  JX_FILE* f = jx_io_fopen(file, "rb");
  if (!f) return nullptr;
  jx_io_fclose(f);
  int count = 0;
  if (!read_int(section, "NumDemos", &count, file) || count < 0 || count > MAX_DEMO_ITEMS) return nullptr;
  JX_INI_READS reads(file);  // up to three keys an item: the file is read once
  DemoList* l = new DemoList{};
  l->hooks = hooks;
  l->count = count;
  // An empty list still gets one zeroed element. Zeroing also leaves each file null, which marks
  // an item as empty until its name and type have been accepted.
  l->items = new DemoItem[size_t(count ? count : 1)]{};
  l->active = true;
  // The first update steps forward before it starts anything, so -1 leads to item 0.
  l->current = -1;
  for (int n = 1; n <= count; ++n) {
    DemoItem& item = l->items[n - 1];
    char key[16], name[kName] = {};
    snprintf(key, sizeof key, "Type_%02d", n);
    int type = 0, time = 0;
    read_int(section, key, &type, file);
    snprintf(key, sizeof key, "Time_%02d", n);
    read_int(section, key, &time, file);
    item.type = type;
    // The time is later compared as unsigned, where -5 would become a wait of about 49 days.
    item.time = time < 0 ? 0 : time;
    snprintf(key, sizeof key, "Demo_%02d", n);
    if (!jx_io_ini_read_string(section, key, name, kName, file)) {
      // The 64 spare bytes cover the 28 fixed characters of the message and its terminator.
      std::vector<char> text(strlen(key) + strlen(file) + 64);
      snprintf(text.data(), text.size(), "Sorry, I can't find key %s in %s", key, file);
      jx_dsp_message_box(text.data(), nullptr, 0);
      continue;
    }
    if (type < DEMO_MUSIC || type > DEMO_RECORDED) {
      jx_dsp_message_box("Invalid demo type", nullptr, 0);
      continue;
    }
    item.file = copy_text(name);
  }
  return l;
}

// Neither demo_end nor music_stop is called, so switch the list off first if a demo or tune must
// stop. An open movie still uses the palette hook and the movie flag here, so both must be valid.
void demo_list_free(DemoList* list) {
  if (!list) return;
  free_picture(*list);
  close_movie(*list);
  for (int32_t i = 0; i < list->count; ++i) delete[] list->items[i].file;
  delete[] list->items;
  delete[] list->music;
  delete list;
}

bool demo_list_active(const DemoList* list) { return list && list->active; }

void demo_list_end_item(DemoList* list) {
  if (list && list->running) list->expire = true;
}

void demo_list_activate(DemoList* list, bool on) {
  if (!list) return;
  DemoList& l = *list;
  if (on) {
    l.active = true;
    if (l.music) {
      if (l.hooks.music_stop) l.hooks.music_stop();
      if (l.hooks.music_load) l.hooks.music_load(l.music);
    }
    // Holds only when the list was already active, since switching it off ends the current item.
    if (l.running && l.items[l.current].type == DEMO_RECORDED) {
      start_demo(l, l.items[l.current]);
      l.start = now(l);
      l.expire = false;
    }
    // After an off, nothing is running and current still names the ended item, so this update
    // moves on to the one after it.
    demo_list_update(list);
  } else {
    // The name in l.music is kept, so that switching on again can reload the tune.
    if (l.music && l.hooks.music_stop) l.hooks.music_stop();
    end_item(l);
    l.expire = false;
    l.active = false;
  }
  if (l.hooks.key_map) l.hooks.key_map();
}

void demo_list_update(DemoList* list) {
  if (!list || !list->active || list->count < 1) return;
  DemoList& l = *list;
  const uint32_t t = now(l);
  // Items that pass at once are tried once round at most in one update.
  for (int32_t tries = 0; tries <= l.count; ++tries) {
    // Unsigned subtraction survives a clock wrap: from 0xFFFFFF00 to 0x150 is 0x250, or 592 ms. An
    // item just started has 0 ms elapsed and leaves the loop here, even with a time of 0.
    if (l.running && !l.expire && t - l.start <= uint32_t(l.items[l.current].time)) break;
    end_item(l);
    l.expire = false;
    int32_t skips = 0;
    do {
      // The skip limit ends this search when the list holds nothing but recorded demos.
      l.current = (l.current + 1) % l.count;
    } while (l.items[l.current].type == DEMO_RECORDED && shown(l) && ++skips < DEMO_MENU_SKIPS);
    // Taken before the item loads, so time spent loading counts toward its duration.
    l.start = t;
    // Only demos left under the menu: nothing starts until the next update.
    if (l.items[l.current].type == DEMO_RECORDED && shown(l)) break;
    // On failure the next pass moves on to the following item within the same update.
    l.running = start_item(l);
  }
  if (!l.running) return;
  switch (l.items[l.current].type) {
    case DEMO_PICTURE: draw_picture(l); break;
    case DEMO_MOVIE: draw_movie(l); break;
    default: break;
  }
}

void draw_movie_on_window(const uint8_t* rgba, int32_t width, int32_t height) {
  if (!gen_gl_is_inited()) return;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[2] < 1 || viewport[3] < 1) return;
  gen_bitmap frame{};
  frame.width = width;
  frame.height = height;
  frame.depth = 32;
  frame.data = const_cast<uint8_t*>(rgba);
  // The bounds are inclusive, hence the -1: a viewport 640 wide spans 0 to 639.
  const gen_gl_bitmap_rect whole{0, viewport[2] - 1, 0, viewport[3] - 1};
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
  gen_gl_draw_bitmap(&frame, &whole);
  // Turned back on only if it was on before, so the caller's depth state is preserved.
  if (depth) glEnable(GL_DEPTH_TEST);
}

}  // namespace landshell
