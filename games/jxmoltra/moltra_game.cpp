// JXMOLTRA's record for the shell, its preferences, the cheat code, the play
// objects, the game memory and shutdown.
#include <cctype>
#include <cstring>

#include "games/jxmoltra/moltra.h"
#include "games/jxmoltra/moltra_rules.h"
#include "platform/base/jx_base.h"
#include "platform/input/jx_play.h"
#include "platform/mem/jx_mem.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"

namespace moltra {

int32_t stars = 1;
int32_t floor_mode = 1;
bool smoke_trails = true;
uint8_t cheat = 0;
PlayObjects play;
Player player;
Star* star_field = nullptr;
jxframe::Flow flow;
jxframe::DemoRecorder demo{twshell::DEMO_SIZES, twshell::DEMO_SERVICES};

namespace {

// A playback has drawn every number it recorded.
bool playback_used_up() { return demo.playback && demo.rand_count >= demo.demo_rands; }

int32_t demo_rand() { return demo.rand(); }

}  // namespace

int32_t (*rules_rand)() = demo_rand;
bool (*rules_rand_used_up)() = playback_used_up;

namespace {

const char* const kEffects[] = {
    "snd\\weapon1.wav",  "snd\\weapon2.wav",  "snd\\weapon3.wav",  "snd\\weapon4.wav",  "snd\\weapon5.wav",
    "snd\\winlevel.wav", "snd\\esckey.wav",   "snd\\menenter.wav", "snd\\menchang.wav", "snd\\gameover.wav",
    "snd\\hsletter.wav", "snd\\hsname.wav",   "snd\\eneexplo.wav", "snd\\bulexplo.wav", "snd\\plaexplo.wav",
    "snd\\newweapo.wav", "snd\\enemyfal.wav", "snd\\extralif.wav", "snd\\jump.wav",     "snd\\bonuslet.wav",
    "snd\\bonussco.wav", "snd\\enemywav.wav", "snd\\trycaptu.wav", "snd\\caplayer.wav", "snd\\joinfigh.wav",
    "snd\\destfigh.wav", "snd\\cheatcod.wav", "snd\\enemyhit.wav", "snd\\bonuslev.wav", "snd\\wavedest.wav",
};

const jxframe::Preference kPreferences[] = {
    {"Stars", &stars, 1, 1, 0, 1},
    {"Floor", &floor_mode, 1, 1, 0, 2},
};

// The arrows hold a fading strength. Play reads only right and left, but the
// high-score entry reads up and down: a strength that never faded would spin
// the letter on for good after one press.
const uint8_t kDecayedKeys[] = {OS_SCAN_RIGHT, OS_SCAN_LEFT, OS_SCAN_UP, OS_SCAN_DOWN};

// Joystick controls: the arrows, then the buttons (the fourth is Enter while
// the title menu or a high-score name wants it).
enum {
  kUp = OS_SCAN_CURSOR_UP,
  kDown = OS_SCAN_CURSOR_DOWN,
  kLeft = OS_SCAN_CURSOR_LEFT,
  kRight = OS_SCAN_CURSOR_RIGHT,
  kButton1 = OS_SCAN_I,
  kButton2 = OS_SCAN_O,
  kButton3 = OS_SCAN_SPACE
};
enum { kButton4AtStart = OS_SCAN_B, kButton4Enter = OS_SCAN_ENTER, kButton4Else = OS_SCAN_CURSOR_UP };

void setup_player(JX_PLAYER* p) {
  jx_play_setup(p, 1, kUp, kDown, kLeft, kRight, kButton1, kButton2, kButton3, kButton4AtStart);
}

constexpr char kCheatCode[] = "PEKTRIS";
uint8_t g_cheat_position = 0, g_cheat_last_key = 0;

enum { kPlanets = 10 };
Star* g_planets = nullptr;

bool g_level_loaded = false;

// Buttons 1 and 3 fire, 2 jumps, 4 is Enter while the menu wants it; every
// run repeats: the generator keeps its first state.
constexpr twshell::Rows kRows = {"JXMOLTRA", kEffects, int32_t(sizeof kEffects / sizeof kEffects[0]), kPreferences,
                                 int32_t(sizeof kPreferences / sizeof kPreferences[0]), kDecayedKeys,
                                 int32_t(sizeof kDecayedKeys), {OS_SCAN_SPACE, OS_SCAN_ENTER, OS_SCAN_SPACE, 0},
                                 {OS_SCAN_SPACE, OS_SCAN_ENTER, OS_SCAN_SPACE, OS_SCAN_ENTER}, false};

const twshell::Game kGame = {
    .frame = twshell::frame_rows(kRows, &flow, setup_player, state_hash, spawn_hash),
    .demo = &demo,
    .antialiasing = nullptr,  // no smoothing pass
    .init_game = init_game,
    .game_shutdown = game_shutdown,
    .update_game = update_game,
    .draw_frame = draw_frame,
    .draw_level_view = draw_level_view,
    .key_down = check_cheat_code,
    .toggle_invulnerable = toggle_cheat,
    .samples = {SAMPLE_ESCAPE, SAMPLE_MENU_ENTER, SAMPLE_MENU_CHANGE, SAMPLE_GAME_OVER, SAMPLE_LETTER, SAMPLE_NAME},
    .playback_keeps_lives = true,
    .new_game_tick = false,
    .start_level = start_level,
    .restart_life = restart_life,
    .load_level_files = load_level_files,
    .unload_level_files = unload_level_files,
    .new_game = new_game,
    .menu_changed = setup_joystick_keys,
    .play_texts = screen_texts,
    .end_texts = nullptr,
    .late_texts = late_screen_texts,
    .option_message = option_message,
    .option_enter = option_enter,
};

// A zeroed block of the game's memory; null after the fatal `refused`.
template <typename T = uint8_t>
T* zeroed(int32_t size, const char* name, const char* refused) {
  T* p = static_cast<T*>(named_malloc(size, name));
  if (!p) {
    fatal_error("%s", refused);
    tw_exit(1);
    return nullptr;
  }
  memset(p, 0, size_t(size));
  return p;
}

// The tables of the star field, every record inactive.
void init_stars() {
  star_field = zeroed<Star>(STARS * int32_t(sizeof(Star)), "stars", "Not enough memory for stars");
  if (star_field) g_planets = zeroed<Star>(kPlanets * int32_t(sizeof(Star)), "planets", "Not enough memory for Planets");
}

template <typename T>
void free_block(T*& p) {
  if (p) checked_free(p);
  p = nullptr;
}

int16_t make_object(int16_t sprite) {
  return int16_t(create_object(sprite, PARKED, PARKED, PARKED));
}

}  // namespace

const twshell::Game& game() { return kGame; }

// ---- Cheat code ----

void toggle_cheat() { cheat = cheat ? 0 : 1; }

void check_cheat_code(uint32_t key) {
  const uint8_t k = uint8_t(key);
  if (k == g_cheat_last_key) return;  // a held key repeats
  g_cheat_last_key = k;
  const bool match = toupper(k) == toupper(uint8_t(kCheatCode[g_cheat_position]));
  ++g_cheat_position;
  if (!match) {
    g_cheat_position = 0;
    return;
  }
  if (g_cheat_position == sizeof kCheatCode - 1) {
    g_cheat_position = 0;
    toggle_cheat();
    engine_play_sample(SAMPLE_CHEAT_CODE);
  }
}

// ---- Play objects ----

void park_object(int16_t object) {
  if (objects && object >= 0) position_object(object, PARKED, PARKED, PARKED);
}

void create_play_objects() {
  play = PlayObjects{};
  for (int16_t* o : {&play.ship, &play.ship_shadow, &play.second_ship, &play.second_shadow}) *o = make_object(1);
  for (int16_t& o : play.beam) o = make_object(51);
  for (int16_t& o : play.shots) o = make_object(20);
  for (int16_t& o : play.enemies) o = make_object(1);
  for (int16_t& o : play.bullets) o = make_object(30);
  for (int16_t& o : play.sparks.objects) o = make_object(SPARK_BASE);
  play.created = play.sparks.objects[twshell::SPAWN_POOL - 1] >= 0;
}

void setup_joystick_keys() {
  const bool enter = flow.menu_open;
  jx_play_setup(&jxframe::player(), 1, kUp, kDown, kLeft, kRight, kButton1, kButton2, kButton3,
                enter ? kButton4Enter : kButton4Else);
}

// ---- Game memory ----

void init_game(int32_t, int32_t, int32_t) {
  jxframe::read_preferences(moltra::game().frame);
  smoke_trails = true;
  load_editor_font("data\\font.dat");
  jxframe::attach_key_map(zeroed(jxframe::KEY_MAP_SIZE, "mapa_teclado", "Not enough memory for 'MAPA_TECLADO'"));
  if (!jxframe::key_map()) return;
  cheat = 0;
  g_cheat_position = g_cheat_last_key = 0;
  demo.allocate();
  Levels_Init();
  init_stars();
}

void load_level_files(const char* definition, const char* map) {
  // The flow may hand the level-name buffers themselves.
  if (definition != twshell::tws.level_def)
    snprintf(twshell::tws.level_def, sizeof twshell::tws.level_def, "%s", definition);
  if (map != twshell::tws.level_map) snprintf(twshell::tws.level_map, sizeof twshell::tws.level_map, "%s", map);
  if (Load_Level(definition, map, 1) != 0) {
    fatal_error("Error opening the level file : %s", definition);
    tw_exit(1);
    return;
  }
  load_transparency_tables("data\\transp.tab");
  init_3d_engine();
  tw_shading.cells = tw_shading.objects = 1;
  tw_shading.start = 50;
  tw_shading.step = 0;
  create_play_objects();
  set_viewport(tw_view.max_y, tw_view.max_x);
  g_level_loaded = true;
}

bool level_files_loaded() { return g_level_loaded; }

void unload_level_files() {
  if (!g_level_loaded) return;
  close_3d_engine();
  free_transparency_tables();
  free_level();
  play = PlayObjects{};
  g_level_loaded = false;
}

void free_game_memory() {
  unload_level_files();
  twshell::free_game_messages();
  uint8_t* key_map = jxframe::key_map();
  jxframe::attach_key_map(nullptr);
  if (key_map) checked_free(key_map);
  // The editor font is the engine's: freed here once.
  free_editor_font();
  free_block(star_field);
  free_block(g_planets);
  demo.free();
  free_levels();
}

void game_shutdown() {
  jxframe::write_preferences(moltra::game().frame);
  free_game_memory();
  twshell::free_high_score_names();
  twshell::free_credits();
  twshell::free_game_messages();
}

// ---- Level view and state hash ----

void draw_level_view() { draw_background(0, 0); }

uint32_t state_hash() {
  // Not the key map: the controls are the tick's movement byte, which a
  // recording replays without its keys.
  uint32_t h = jxframe::HASH_START;
  h = jxframe::hash_bytes(h, &cheat, sizeof cheat);
  return hash_rules(h);
}

}  // namespace moltra
