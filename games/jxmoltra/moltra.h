// JXMOLTRA: the space shooter on the tile-world engine, run in the tile-world
// game shell (games/twshell) through its record.
//
// This header is the game's whole interface: the record the shell runs, the
// program resources, the levels file (DATA\LEVELS.TXT: enemy movements, and
// every level's speeds, formation, waves and floor band), the enemies' side of
// the tick (waves, formation, attacks, capture and rescue), the play objects,
// the preferences and the typed cheat code. Everything runs on the main
// thread. Data errors are fatal through the tile world's fatal_error (a box,
// then the program closes); when the exit hook returns, every routine unwinds
// and leaves its tables in a state free_levels and the next load accept.
#pragma once
#include <cstdint>

#include "games/twshell/tws_shell.h"
#include "games/twshell/tws_spawn.h"
#include "tileworld/tw_world.h"

namespace moltra {

// The record the shell runs.
const twshell::Game& game();
// What the frame, the shell's flow and the rules share (score, lives, level
// ...), and the demo recorder the rules draw their numbers and movement bytes
// through; both the game's own, handed to the shell in its record.
extern jxframe::Flow flow;
extern jxframe::DemoRecorder demo;

// Sound effects by number (the slots of the effect table; 1-5 the weapons).
enum Sample : int32_t {
  SAMPLE_WEAPON = 1, SAMPLE_WIN_LEVEL = 6, SAMPLE_ESCAPE = 7, SAMPLE_MENU_ENTER = 8,
  SAMPLE_MENU_CHANGE = 9, SAMPLE_GAME_OVER = 10, SAMPLE_LETTER = 11, SAMPLE_NAME = 12,
  SAMPLE_ENEMY_EXPLODES = 13, SAMPLE_BULLET_EXPLODES = 14, SAMPLE_PLAYER_EXPLODES = 15,
  SAMPLE_NEW_WEAPON = 16, SAMPLE_ENEMY_FALLS = 17, SAMPLE_EXTRA_LIFE = 18, SAMPLE_JUMP = 19,
  SAMPLE_BONUS_LETTER = 20, SAMPLE_BONUS_SCORE = 21, SAMPLE_ENEMY_WAVE = 22, SAMPLE_TRY_CAPTURE = 23,
  SAMPLE_CAPTURED = 24, SAMPLE_JOIN_FIGHTER = 25, SAMPLE_FIGHTER_DESTROYED = 26,
  SAMPLE_CHEAT_CODE = 27, SAMPLE_ENEMY_HIT = 28, SAMPLE_BONUS_LEVEL = 29, SAMPLE_WAVE_DESTROYED = 30,
};
// The program's resources: the "JXMOLTRA" window menu in every language and
// string 101, the resource archive's name.
void install_resources();
// The program: resources, then the shell's program main.
int main(int argc, char** argv);

// ---- Random numbers of the rules ----

// Every random decision of the rules draws through rules_rand (the demo
// recorder's generator); rules_rand_used_up tells that a playback has no
// recorded number left. Tests put fixed sequences in their place.
extern int32_t (*rules_rand)();
extern bool (*rules_rand_used_up)();

// ---- Levels file ----

enum {
  LEVELS = 50,          // levels 1..49
  MOVEMENTS = 100,      // movements 0..99
  MOVEMENT_FRAMES = 20, // at most 19 used
  GROUPS = 30,          // at most 29 groups a level
  FORCES_ROWS = 4,
  FORCES_LENGTH = 8,
  FLOOR_LINES = 6,
  FLOOR_LENGTH = 14,
  LEVEL_LINE = 20,      // buffer of a forces or floor line
  WAVE_TEXT = 1000,     // buffer of a wave text; at most 990 characters
  WAVE_TEXT_MAX = 990,
  GROUP_FORCES = 40,
  TOKEN = 60,
  SLOTS = 32,
};
enum : int32_t { LEVEL_NORMAL = 1, LEVEL_BONUS = 2 };

// A flight path: where an enemy enters and the frames it flies.
struct Movement {
  uint8_t used;
  int16_t z_place, x_place;  // percent of the field's depth and widened width
  int16_t heading;           // degrees
  int16_t spawn_interval;    // between two enemies of a group, on its spawn clock
  int16_t frame_count;       // 1..19
  int16_t headings[MOVEMENT_FRAMES];    // degrees
  int16_t turn_rates[MOVEMENT_FRAMES];  // tenths of a degree a tick at path speed 100
  int16_t speeds[MOVEMENT_FRAMES];
  int16_t durations[MOVEMENT_FRAMES];   // hundredths of a world unit flown once the heading is reached
};

// One level's keys. Levels from level_count to 49 copy the last level's texts
// without owning them.
struct Level {
  int32_t type;           // '!': LEVEL_NORMAL or LEVEL_BONUS
  int32_t dive_speed;     // '@': percent
  int32_t fire_interval;  // '#': ticks
  int32_t attack_time;    // '$': base time between attacks, 30 or more
  int32_t path_speed;     // '%': percent
  char (*forces)[LEVEL_LINE];  // '^' '&' '*' '(': the formation's rows, null-terminated
  char (*floors)[LEVEL_LINE];  // '=' x 6
  char* waves;                 // ')': the wave text
  bool owns;                   // the three buffers are this level's
};

// A group of the wave text.
struct Group {
  int16_t movement;
  char forces[GROUP_FORCES + 1];  // letters A-Z, '.' an empty place
  int16_t count, entered;
  float spawn_clock;
  uint8_t mirrored;
};

// The reading of a level's wave text.
struct Waves {
  int32_t counter = -1;  // groups read in this level; -1 before its first entry
  int32_t group_count = 0;
  int32_t level = 0;
  char* text = nullptr;     // the work buffer ("enemy wave pointer")
  int32_t position = 0;     // read position in it
  float next_group_clock = 0;
  int32_t enemy_count = 0;  // letters of the groups read at the last reading
  Group* groups = nullptr;  // GROUPS records ("enemy group pointer")
};

extern Level levels[LEVELS];
extern Movement* movements;  // MOVEMENTS records ("enemy movements pointer")
extern int32_t level_count;  // 1 + the complete blocks read
extern Waves waves;

// Reads DATA\LEVELS.TXT (fatal on a bad file; the tables stay for free_levels).
void Levels_Init();
void free_levels();
// The next token of `cursor` (separators ',' and ' ') into token[TOKEN]; ""
// at the end of the text. False after "Token is too long".
bool read_token(const char** cursor, char* token);
// The token as a number (0 when not numeric), within int32.
int32_t token_number(const char* token);
void start_waves(int32_t level);
int waves_done();
// Reads one group; 0 when the text is used up or after a fatal error.
int read_next_wave();

// ---- Play objects ----

enum { SHOT_POOL = 20, ENEMY_POOL = 60, BULLET_POOL = 6, SPARK_BASE = 80 };
constexpr double PARKED = twshell::PARKED;  // x, y and z of a free object

struct PlayObjects {
  int16_t ship = -1, ship_shadow = -1, second_ship = -1, second_shadow = -1;
  int16_t beam[2] = {-1, -1};
  int16_t shots[SHOT_POOL] = {};
  int16_t enemies[ENEMY_POOL] = {};
  int16_t bullets[BULLET_POOL] = {};
  twshell::SpawnPool sparks{{}, SPARK_BASE};  // sparks, smoke and explosion pieces
  bool created = false;
};
extern PlayObjects play;

// Creates the objects in their fixed order, parked (the level must be loaded).
void create_play_objects();
inline bool object_free(int16_t object) { return objects && object >= 0 && objects[object].x == PARKED; }
void park_object(int16_t object);

// ---- Player side (the ship's rules own these; the enemies read and write them) ----

enum : uint8_t { RESCUE_NONE = 0, RESCUE_SPINNING = 1, RESCUE_TO_MIDDLE = 2, RESCUE_DOWN = 3 };

enum : int32_t { NO_EXTRA_LIFE = 99999999, EXTRA_LIVES = 11 };
// Score, lives and the level number are the flow record's (flow.score,
// .lives, .level); the rest of the player's state is here.
struct Player {
  int32_t jumps = 5;
  uint8_t weapon = 0;
  int32_t loop = 0;        // times the last level was passed
  uint8_t keep_speed = 0;  // the x velocity carries into the next level
  float ship_x = 0, ship_y = -10, ship_z = 0;
  float jump_offset = 0;
  float invulnerable = 0;
  float death_countdown = 0;
  uint8_t dead = 0, explosion = 0, double_fighter = 0, captured = 0, rescue = RESCUE_NONE;
  // Extra lives: the score seen last tick and the next threshold.
  int32_t last_score = 0, next_extra_life = NO_EXTRA_LIFE;
  double extra_life_timer = 0;  // 80 when a life is won; the screen runs it down
  int32_t ammunition = 0;       // shots left of weapons 1-4
  float fire_cooldown = 0;      // ticks until the next shot
  uint8_t jumping = 0;
  float jump_phase = 0;
  float x_velocity = 0;  // -9..9
  uint8_t entry = 0;     // the entry flight runs
  uint8_t finished = 0;  // the exit flight runs
  float level_end = 9999;  // level-end countdown; 9999 not started
  float drop_timer = 0;    // weapon pickups
  int32_t drops_left = 0;
  float wave_destroyed_timer = 0;  // 100 after a whole bonus wave was shot; the screen runs it down
  double explosion_x = 0, explosion_y = 0, explosion_z = 0;  // where the ship was hit
};
extern Player player;
// 15,000 ... 5,000,000.
extern const int32_t extra_lives[EXTRA_LIVES];

// The camera: it follows the ship, or the reference x during the flights.
struct Camera {
  double x = 0, y = 14, z = 125;
  double reference_x = 0;  // where the entry flight leads and the exit flight goes
  double target = 0;       // what the camera flew toward in the last tick
  int32_t tilt = 216;      // view tilt, 0..300
};
extern Camera camera;

// The bonus stage result: flying letters of three lines, then the points.
enum { BONUS_LETTERS = 30 };
struct BonusLetter {
  char character = 0;
  float depth = -1;  // -1: empty; a letter arrives at 0
  int16_t x = 0, y = 0;
};
struct Bonus {
  int32_t kills = 0, points = 0;
  float timer = 0;         // 99999 while the letters come, then 100 down to the level's end; 0 idle
  float letter_timer = 0;  // ticks to the next character
  BonusLetter letters[BONUS_LETTERS];  // the first 30 characters shown
  int32_t shown = 0;   // characters of the three lines shown so far
  uint8_t scored = 0;  // the points were added: the timer runs down to the level's end
};
extern Bonus bonus;
// All entered in a bonus stage: the letters begin.
void start_bonus_result();

// Star field (the frame draws and replaces the stars; the tick moves them).
enum { STARS = 250 };
struct Star {
  uint8_t active;
  float x, y;  // around the view axis
  float depth;
  int16_t colour;  // 0..169
};
extern Star* star_field;  // STARS records, null before init_game

// The credits' scroll position during demos (the tick moves it, the frame draws it).
extern float credits_position;

// Ends the level: the exit flight begins.
void finish_level();
void add_score(int32_t points);

// Ship k (0 or 1) is hit: the capture takes it without explosion.
void player_hit(int32_t ship, bool with_explosion);
// Three spark pieces at (x, y, z).
void spawn_explosion(int32_t age_step, int32_t size, double x, double y, double z);

// ---- Enemies: waves, formation, attacks, capture and rescue ----

// The play field, set at every level start from the world.
struct Field {
  double lx = 0, rx = 0, za = 0, zb = 0, mx = 0;
};
extern Field field;
void set_play_field();

// Enemy states (word 0); 0 and above: following a movement.
enum : int16_t {
  TO_SLOT = -1, ONTO_SLOT = -2, SETTLING = -3, IN_FORMATION = -4,
  NO_SLOT = -10, FLYING_OFF = -11,
  ATTACK = -20, DIVE = -21, TURNING = -22, SWEEP = -23,
  CAPTURE_APPROACH = -30, CAPTURE_DESCENT = -31, BEAM = -32,
  CAPTURED_RISING = -40, CAPTURED_RIDING = -41, FREED_SPINNING = -45, FREED_TO_MIDDLE = -46, FREED_DOWN = -47,
};
// Game words of an enemy object.
enum { W_STATE = 0, W_PATH = 1, W_COUNT = 2, W_ANIM = 3, W_HEADING = 4, W_MIRRORED = 5, W_DIVE = 6, W_LETTER = 7 };
// A game word of a packed object, read and written in place (its address is
// not aligned, so no pointer or reference to it is taken).
struct Word {
  World_Object& object;
  int n;
  operator int16_t() const { return object.words[n]; }
  Word& operator=(int32_t v) {
    object.words[n] = int16_t(v);
    return *this;
  }
  Word& operator=(const Word& v) { return *this = int32_t(int16_t(v)); }
  Word& operator++() { return *this = int32_t(object.words[n]) + 1; }
};
// The words of one object, by number.
struct Words {
  World_Object& object;
  Word operator[](int n) const { return Word{object, n}; }
};
Word word(int16_t object, int n);

struct Enemies {
  double phase = 0, centre_x = 0, spacing = 6;  // formation sway
  uint8_t reserved[SLOTS] = {};
  int32_t in_play = 0;
  uint8_t all_entered = 0;
  float attack_timer = 0, attack_time = 30;  // T
  float fire_interval = 0, fire_countdown = 0;
  float max_attackers = 2;
  int32_t attacker_limit = 2, fire_chance = 0, revenge_chance = 0;
  float ramp_timer = 450;
  double shade_phase = 0;
  int32_t beam_placements = 0, beam_sprite = 0, beam_blend = 0;
  bool fire_tick = false;
};
extern Enemies enemies;

// The level being played and its pace (the level start sets them).
struct Play {
  int32_t level = 1;  // start_level copies flow.level
  double time_step = 0.3;
  bool bonus_started = false;  // the bonus result was started at all-entered
};
extern Play state;

double formation_x(int32_t slot);
double formation_z(int32_t slot);
int32_t angle_to_point(double x0, double z0, double x1, double z1);
int32_t mirror_angle(int32_t heading);
int16_t turn_heading(int16_t heading, int32_t target, int32_t step);
int16_t find_free_enemy_object();  // -1 after "No more free enemy objects!"
bool captured_ship_exists();
bool capture_in_progress();
bool attack_or_bullets();
// The enemies' part of one tick.
void update_enemies();
// The difficulty ramp, after the enemies.
void update_ramp();

// Later with the ship's rules: an enemy fires; an enemy rams ship k.
void enemy_fire(int16_t enemy);
void ram_test(int16_t enemy);

// ---- Preferences and cheat code ----

extern int32_t stars;  // [Preferences] Stars, 0 or 1
extern int32_t floor_mode;  // [Preferences] Floor, 0..2
extern bool smoke_trails;
extern uint8_t cheat;  // the ship cannot be destroyed by collisions, bullets or wrecks
void check_cheat_code(uint32_t key);
void toggle_cheat();
// The options page: the message of line 1 (Floor) or 2 (Stars), and Enter on
// it (Floor cycles 1, 2, 0; Stars toggles).
int32_t option_message(int32_t item);
void option_enter(int32_t item);
extern bool floor_dirty;  // the floor band is rebuilt at the next tick
// The flow's hooks: a new game's own values (before its level start), and a
// life lost with lives left (or during a demo).
void new_game();
void restart_life();

// ---- Frame: HUD and screen texts ----

void draw_hud();
void draw_bonus_text();
// The play texts of the screen states: HUD, bonus letters and level caption
// before the shell's pause and game-over texts, the extra-life and
// wave-destroyed texts after them.
void screen_texts(double elapsed);
void late_screen_texts(double elapsed);

// ---- Game memory, tick and frame ----

void init_game(int32_t own_screen, int32_t max_column, int32_t max_row);
void load_level_files(const char* definition, const char* map);
void unload_level_files();
bool level_files_loaded();
void free_game_memory();
void game_shutdown();
void setup_joystick_keys();
void start_level();
void reset_player();
void update_game();
void draw_frame();
void draw_level_view();
// The floor band under the ship from the level's six floor lines, when
// floor_dirty is set (it is then cleared).
void build_floor();
uint32_t state_hash();

}  // namespace moltra
